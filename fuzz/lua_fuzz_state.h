#pragma once
// The script state the string-library fuzz targets share: the base and string
// libraries (and the table library when asked for), with an empty stack.

#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"

inline lua_State* OpenFuzzState(bool withTable = false) {
    lua_State* s = lua_open();
    luaopen_base(s);
    luaopen_string(s);
    if (withTable) luaopen_table(s);
    lua_settop(s, 0);
    return s;
}
