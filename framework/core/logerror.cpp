#include "framework/core/logerror.h"

#include <cstring>

#include "nblib/base/debug.h"
#include "nblib/script/script.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"

namespace {

// The last component of a source path written with either separator.
char const* FileName(char const* path)
{
    char const* name = path;
    for (char const* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

bool gFatalSeen = false;

}  // namespace

void LogError(char const* message, str file, int line, bool fatal)
{
    // A message that already says "ERROR:" is not said to be one twice.
    char const* text = message ? message : "";
    char const* prefix = std::strncmp(text, "ERROR:", 6) == 0 ? "" : "ERROR:";
    WriteDbg("%s%s   FILE:%s LINE:%d", prefix, text, FileName(file.c_str()), line);
    if (!fatal)
        return;
    gFatalSeen = true;
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    TScript* script = link ? link->GetScript() : nullptr;
    if (script)
        script->DoLuaString(str("PostMessage( CreateNamedMessage( kQuitNow, \"quit\" ) )"));
}

bool LogErrorFatalSeen()
{
    return gFatalSeen;
}

void LogErrorResetFatal()
{
    gFatalSeen = false;
}
