// The standard libraries of the script language. Each opener leaves its
// library table on the stack.
#ifndef NBLIB_LUA_LUALIB_H
#define NBLIB_LUA_LUALIB_H

#include "nblib/lua/lua.h"

#define LUA_COLIBNAME "coroutine"
#define LUA_TABLIBNAME "table"
#define LUA_STRLIBNAME "string"
#define LUA_MATHLIBNAME "math"

// The base functions and, as a second table, the coroutine library.
int luaopen_base(lua_State* L);
int luaopen_table(lua_State* L);
// Also makes the library the default metatable of narrow strings.
int luaopen_string(lua_State* L);
// Also sets the global "__pow" to the power function.
int luaopen_math(lua_State* L);

#endif
