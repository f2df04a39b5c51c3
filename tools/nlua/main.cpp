// nlua: runs a script file or a string, or runs or checks a script in the
// environment the game gives its screen scripts. `nlua --help' lists the
// options.
//
// An uncaught error prints "nlua: ", the message and the calls it ended to
// stderr and exits 1.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"
#include "nblib/script/script.h"

#if NLUA_LOCATION_CHECK
#include <string>

#include "game/minigames/minigamechecks.h"
#include "game/play/locationcheck.h"
#include "nblib/files/datafolders.h"
#include "nblib/files/file.h"
#endif

namespace {

struct FileSource {
    FILE* f;
    char buff[4096];
};

const char* ReadFile(lua_State*, void* ud, size_t* size) {
    FileSource* src = (FileSource*)ud;
    *size = fread(src->buff, 1, sizeof src->buff, src->f);
    return *size > 0 ? src->buff : NULL;
}

// Loads a script named by a path of the system (not a resource name).
int LoadPath(lua_State* L, const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        lua_pushfstring(L, "cannot read %s: %s", path, strerror(errno));
        return LUA_ERRFILE;
    }
    FileSource src{f, {}};
    lua_pushfstring(L, "@%s", path);
    int status = lua_load(L, ReadFile, &src, lua_tostring(L, -1));
    fclose(f);
    lua_remove(L, -2);
    return status;
}

int Report(lua_State* L, int status) {
    if (status == 0) return 0;
    const char* msg = lua_tostring(L, -1);
    fprintf(stderr, "nlua: %s\n", msg ? msg : "(error object is not a string)");
    fflush(stderr);
    return 1;
}

// The error handler: the message with the calls the error ended.
int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    luaL_traceback(L, msg ? msg : "(error object is not a string)", 1);
    return 1;
}

// Runs the chunk on the top with the traceback handler under it.
int Run(lua_State* L) {
    int const base = lua_gettop(L);
    lua_pushcfunction(L, Traceback);
    lua_insert(L, base);
    int const status = lua_pcall(L, 0, 0, base);
    lua_remove(L, base);
    return status;
}

void OpenLibs(lua_State* L) {
    lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math};
    for (lua_CFunction f : openers) {
        f(L);
        lua_settop(L, 0);
    }
}

// arg: [0] the script, then its arguments, and n.
void SetArguments(lua_State* L, int count, char** args) {
    lua_newtable(L);
    for (int i = 0; i < count; i++) {
        lua_pushstring(L, args[i]);
        lua_rawseti(L, -2, i);
    }
    lua_pushliteral(L, "n");
    lua_pushnumber(L, count - 1);
    lua_rawset(L, -3);
    lua_pushliteral(L, "arg");
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

int RunFile(lua_State* L, int count, char** args) {
    SetArguments(L, count, args);
    int status = LoadPath(L, args[0]);
    if (status == 0) status = Run(L);
    return Report(L, status);
}

#if NLUA_LOCATION_CHECK
// A location script (ASSETS/scripts/locations/N.lua) runs as the play screen
// runs it, over the assets folder it is in, and its tables go through the
// game's load check: every problem is printed; 1 when there was one. The
// checks that need the play screen's style (masks, the bar, sound names)
// are left to the game's own start.
int CheckLocation(char const* path) {
    std::string const file(path);
    std::string const marker = "scripts/locations/";
    size_t const at = file.rfind(marker);
    if (at == std::string::npos) return 0;
    std::string const assets = file.substr(0, at);
    std::string const name = file.substr(at);
    unsigned int number = 0;
    char tail[8] = {};
    if (sscanf(name.c_str() + marker.size(), "%u%7s", &number, tail) != 2 || strcmp(tail, ".lua") != 0) return 0;
    if (assets.size() < 7 || assets.compare(assets.size() - 7, 7, "assets/") != 0) {
        fprintf(stderr, "nlua: %s: not in an assets folder (ASSETS/scripts/locations/N.lua): tables not checked\n",
                path);
        return 0;
    }
    TDataFolders folders;
    folders.mWorkDir = str(assets.substr(0, assets.size() - 7).c_str());
    if (!folders.mWorkDir.length()) folders.mWorkDir = str("./");
    folders.Apply();
    TFile::ScanForResources();
    nbRegisterMinigameChecks();
    TScript script;
    if (!script.RunScript(str(name.c_str()))) {
        fprintf(stderr, "nlua: %s: the script does not run\n", path);
        return 1;
    }
    LocationCheckStyle style;
    style.location = number;
    int problems = 0;
    nbCheckLocation(script, name.c_str(), style, [&](TDescriptionProblem const& problem) {
        ++problems;
        fprintf(stderr, "%s\n", problem.text.c_str());
    });
    return problems ? 1 : 0;
}
#endif

// Compiles each file; every one that fails is reported. A location script
// that compiles has its tables checked too.
int Check(int count, char** files) {
    lua_State* L = lua_open();
    int rc = 0;
    for (int i = 0; i < count; i++) {
        bool const compiled = LoadPath(L, files[i]) == 0;
        if (!compiled) rc = Report(L, 1);
        lua_settop(L, 0);
#if NLUA_LOCATION_CHECK
        if (compiled && CheckLocation(files[i]) != 0) rc = 1;
#endif
    }
    lua_close(L);
    return rc;
}

const char kUsage[] =
    "usage: nlua FILE [ARGS...]\n"
    "       nlua -e STRING\n"
    "       nlua --game FILE [ARGS...]\n"
    "       nlua --check FILE...\n"
    "Runs scripts of the engine's Lua 5.0 dialect.\n"
    "  FILE [ARGS...]      runs FILE with the base, coroutine, string, table and\n"
    "                      math libraries; the script finds its arguments in the\n"
    "                      table `arg' (arg[0] is FILE)\n"
    "  -e STRING           runs STRING the same way\n"
    "  --game FILE [ARGS]  runs FILE in the environment the game gives its screen\n"
    "                      scripts: the base (with coroutine), string and table\n"
    "                      libraries and the engine's base globals (DumpTable,\n"
    "                      toparams, DebugOut, _ALERT); no math library. The\n"
    "                      window functions of the game are not there\n"
    "  --check FILE...     compiles each FILE without running it and reports\n"
    "                      every one that does not compile; a location script\n"
    "                      (ASSETS/scripts/locations/N.lua) is also run as the\n"
    "                      play screen runs it and its tables checked as the\n"
    "                      game's load check does (without the play screen's\n"
    "                      style: masks, the bar and sound names are checked\n"
    "                      when the game loads the location)\n"
    "  --help              shows this text\n"
    "An uncaught error prints \"nlua: \", the message and the calls it ended to\n"
    "standard error; the exit status is then 1.\n";

int Usage(FILE* to, int rc) {
    fputs(kUsage, to);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(stderr, 1);
    if (strcmp(argv[1], "--help") == 0) return Usage(stdout, 0);
    if (strcmp(argv[1], "--check") == 0) return argc < 3 ? Usage(stderr, 1) : Check(argc - 2, argv + 2);
    if (strcmp(argv[1], "--game") == 0) {
        if (argc < 3) return Usage(stderr, 1);
        TScript script;
        int const rc = RunFile(script.GetState(), argc - 2, argv + 2);
        fflush(stdout);
        return rc;
    }
    lua_State* L = lua_open();
    if (!L) {
        fprintf(stderr, "nlua: cannot create state: not enough memory\n");
        return 1;
    }
    OpenLibs(L);
    int rc;
    if (strcmp(argv[1], "-e") == 0) {
        if (argc < 3) {
            lua_close(L);
            return Usage(stderr, 1);
        }
        int status = luaL_loadbuffer(L, argv[2], strlen(argv[2]), "=(command line)");
        if (status == 0) status = Run(L);
        rc = Report(L, status);
    } else {
        rc = RunFile(L, argc - 1, argv + 1);
    }
    fflush(stdout);
    lua_close(L);
    return rc;
}
