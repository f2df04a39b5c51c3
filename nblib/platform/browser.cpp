#include "nblib/platform/browser.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "nblib/base/debug.h"

extern char** environ;

bool nbIsBrowsableUrl(char const* url) {
    if (!url) return false;
    static char const* const schemes[] = {"http:", "https:", "mailto:"};
    for (char const* scheme : schemes) {
        size_t n = strlen(scheme);
        if (strncasecmp(url, scheme, n) == 0 && url[n] != '\0') return true;
    }
    return false;
}

bool nbLaunchWith(char const* program, char const* url) {
    if (!nbIsBrowsableUrl(url)) {
        WriteDbg("OpenBrowser: refused address %s", url ? url : "(null)");
        return false;
    }
    // The address is one argument of its own; it starts with a scheme, so the
    // program never takes it for an option.
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        WriteDbg("OpenBrowser: cannot start %s", program);
        return false;
    }
    // The opener may run a while; nobody waits for it but the reaper.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

bool nbOpenBrowser(char const* url) {
    return nbLaunchWith("xdg-open", url);
}
