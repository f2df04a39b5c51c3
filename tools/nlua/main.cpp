// nlua: runs a script file or a string with the base, coroutine, string,
// table and math libraries open.
//
//   nlua FILE [ARGS...]   the script sees its arguments in the table `arg'
//   nlua -e STRING        runs the string
//
// An uncaught error prints "nlua: " and the message to stderr and exits 1.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"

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

void OpenLibs(lua_State* L) {
    lua_CFunction openers[] = {luaopen_base, luaopen_table, luaopen_string, luaopen_math};
    for (lua_CFunction f : openers) {
        f(L);
        lua_settop(L, 0);
    }
}

int Usage() {
    fprintf(stderr, "usage: nlua FILE [ARGS...] | nlua -e STRING\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    lua_State* L = lua_open();
    if (!L) {
        fprintf(stderr, "nlua: cannot create state: not enough memory\n");
        return 1;
    }
    OpenLibs(L);
    int status;
    if (strcmp(argv[1], "-e") == 0) {
        if (argc < 3) {
            lua_close(L);
            return Usage();
        }
        status = luaL_loadbuffer(L, argv[2], strlen(argv[2]), "=(command line)");
    } else {
        lua_newtable(L);  // arg: [0] the script, then its arguments
        for (int i = 1; i < argc; i++) {
            lua_pushstring(L, argv[i]);
            lua_rawseti(L, -2, i - 1);
        }
        lua_pushliteral(L, "n");
        lua_pushnumber(L, argc - 2);
        lua_rawset(L, -3);
        lua_pushliteral(L, "arg");
        lua_insert(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        status = LoadPath(L, argv[1]);
    }
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    int rc = Report(L, status);
    fflush(stdout);
    lua_close(L);
    return rc;
}
