// Loading and dumping chunks through the compiler.
#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

using namespace nbl;

int lua_load(lua_State* L, lua_Chunkreader, void*, const char*) {
    lua_pushstring(L, "no compiler in this build");
    return LUA_ERRSYNTAX;
}

int lua_dump(lua_State*, lua_Chunkwriter, void*) { return 1; }
