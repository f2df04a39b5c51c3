/*
 * Finds the engine's folders on a Linux-style system and creates the data folders when they are
 * missing. Locate reads $HOME or the password database, $XDG_DATA_HOME and $XDG_DESKTOP_DIR. It
 * builds <data>/<publisher>/<game>/user and common through MakeDataFolder and takes the working
 * folder from FindWorkDir. Apply then copies all four into TFile's static folders. The override
 * from SetWorkDirOverride lives in one file-level string that FindWorkDir checks first, so it must
 * be set before Locate runs to have any effect.
 */
#include "nblib/files/datafolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"

namespace {

// Shared by SetWorkDirOverride and FindWorkDir; empty means no override.
str gWorkDirOverride;

bool IsFolder(str const& path)
{
    struct stat st;
    return path.length() > 0 && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

str ExecutableFolder()
{
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length n.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return str();
    str path(buffer, (unsigned long)n);
    // The last '/' splits off the executable's name: "/opt/game/bin/run" gives "/opt/game/bin",
    // and a name directly under the root gives "/".
    unsigned int slash = path.find('/', str::kBackward, 0);
    return slash == str::npos || slash == 0 ? str("/") : path.substr(0, int(slash));
}

str HomeFolder()
{
    // A relative or missing $HOME is ignored, and the password database entry for the real user is
    // used instead.
    char const* home = getenv("HOME");
    if (home && home[0] == '/')
        return str(home);
    passwd const* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? str(pw->pw_dir) : str();
}

// Makes the folder and its missing parents; the new ones get the mode (the
// umask still applies).
bool MakeFolders(str const& path, mode_t mode)
{
    // Recursion stops at the first folder that exists, so only the missing tail of the path is
    // created, from the top down.
    if (IsFolder(path))
        return true;
    unsigned int slash = path.find('/', str::kBackward, 0);
    if (slash != str::npos && slash > 0 && !MakeFolders(path.substr(0, int(slash)), mode))
        return false;
    // EEXIST with a folder there means another process made it between the check and mkdir; a
    // plain file of that name still fails.
    return mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && IsFolder(path));
}

str MakeDataFolder(str const& path, mode_t mode)
{
    if (MakeFolders(path, mode))
        return path;
    WriteDbg("Data folder %s cannot be made", path.c_str());
    return str();
}

}  // namespace

void TDataFolders::SetWorkDirOverride(str folder)
{
    gWorkDirOverride = folder;
}

str TDataFolders::FindWorkDir()
{
    if (gWorkDirOverride.length() > 0)
        return gWorkDirOverride;
    char const* env = getenv("KELVANE_RESOURCES");
    if (env && env[0])
        return str(env);
    str exe = ExecutableFolder();
    if (IsFolder(exe + str("/assets")))
        return exe;
    str parent = exe + str("/..");
    if (IsFolder(parent + str("/assets")))
        return parent;
#ifdef NB_SOURCE_TREE
    if (IsFolder(str(NB_SOURCE_TREE "/assets")))
        return str(NB_SOURCE_TREE);
#endif
    return str();
}

str TDataFolders::GameFolderName(str productName)
{
    // Any non-empty value of the fix setting counts as set, and an empty configured name still
    // falls back to the product name.
    bool fixed = TConfig::GetConfig(str(TConfig::kFixDataFolders), str()).length() > 0;
    str game = TConfig::GetConfig(str(TConfig::kGameName), str());
    return fixed && game.length() > 0 ? game : productName;
}

str TDataFolders::PublisherFolderName()
{
    bool fixed = TConfig::GetConfig(str(TConfig::kFixDataFolders), str()).length() > 0;
    str publisher = TConfig::GetConfig(str(TConfig::kPublisherName), str());
    return fixed && publisher.length() > 0 ? publisher : str("Nimbrel");
}

TDataFolders TDataFolders::Locate(str gameFolder, str publisherFolder)
{
    TDataFolders folders;
    str home = HomeFolder();
    char const* xdgData = getenv("XDG_DATA_HOME");
    // A relative $XDG_DATA_HOME is ignored. With neither it nor a home folder, no data folders are
    // made and mUserDir and mCommonDir stay empty.
    str data = xdgData && xdgData[0] == '/' ? str(xdgData)
             : home.length() > 0            ? home + str("/.local/share")
                                            : str();
    if (data.length() > 0 && gameFolder.length() > 0) {
        // The data home itself is private, as the XDG layout asks.
        str game = MakeDataFolder(data, 0700);
        // The game folder is tried only when the data home exists. If either fails, user and
        // common both stay empty; after that, each of the two is made on its own.
        if (game.length() > 0)
            game = MakeDataFolder(data + str("/") + publisherFolder + str("/") + gameFolder, 0755);
        if (game.length() > 0) {
            folders.mUserDir = MakeDataFolder(game + str("/user"), 0700);
            folders.mCommonDir = MakeDataFolder(game + str("/common"), 0755);
        }
    }
    char const* desktop = getenv("XDG_DESKTOP_DIR");
    if (desktop && desktop[0] == '/')
        folders.mDesktopDir = str(desktop);
    else if (home.length() > 0)
        folders.mDesktopDir = home + str("/Desktop");
    folders.mWorkDir = FindWorkDir();
    return folders;
}

void TDataFolders::Apply() const
{
    TFile::mWorkDir = mWorkDir;
    TFile::mUserDir = mUserDir;
    TFile::mCommonDir = mCommonDir;
    TFile::mDesktopDir = mDesktopDir;
}
