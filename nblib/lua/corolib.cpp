// The coroutine library: create, wrap, resume, yield, status.
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lualib.h"

int nbl_opencoroutine(lua_State* L);

namespace {

// Moves narg values to co and resumes it; the count of results moved back,
// or -1 with the error message on the top.
int AuxResume(lua_State* L, lua_State* co, int narg) {
    // The stack space is checked in co, the coroutine, but the error is raised in L, the caller,
    // so the message goes to whoever called resume.
    if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");
    lua_xmove(L, co, narg);
    // On success every value left on co's stack (the yielded or returned values) is moved back. On
    // failure only the top value, the error message, is moved.
    int status = lua_resume(co, narg);
    if (status == 0) {
        int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres)) luaL_error(L, "too many results to resume");
        lua_xmove(co, L, nres);
        return nres;
    }
    lua_xmove(co, L, 1);
    return -1;
}

int Resume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    // The coroutine in argument 1 is not passed on, so there are gettop - 1 arguments.
    int r = AuxResume(L, co, lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    // Puts true below the r results. For example, with r = 2 the stack ... a b true becomes ...
    // true a b.
    lua_insert(L, -(r + 1));
    return r + 1;
}

int WrapCall(lua_State* L) {
    // The thread comes from upvalue 1, set by Wrap, so every argument goes to the coroutine.
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    int r = AuxResume(L, co, lua_gettop(L));
    if (r < 0) {
        if (lua_type(L, -1) == LUA_TSTRING) {  // add the position of the call
            // Prefixes the message with the position of the caller at level 1, but only when the
            // error value is a string.
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return r;
}

int Create(lua_State* L) {
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    // The function is copied and moved into the new thread, so it is waiting there for the first
    // resume. The thread stays on L as the result.
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    return 1;
}

int Wrap(lua_State* L) {
    Create(L);
    // Create leaves the thread on top, and the closure captures it as the upvalue that WrapCall
    // reads.
    lua_pushcclosure(L, WrapCall, 1);
    return 1;
}

int Yield(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

int Status(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    lua_Debug ar;
    // A coroutine counts as dead only when it is not suspended, has no active frame and has an
    // empty stack. A new coroutine still holds its function, so it reports "suspended".
    if (L == co)
        lua_pushliteral(L, "running");
    else if (!lua_issuspended(co) && lua_getstack(co, 0, &ar) == 0 && lua_gettop(co) == 0)
        lua_pushliteral(L, "dead");
    else
        lua_pushliteral(L, "suspended");
    return 1;
}

const luaL_reg kCoFuncs[] = {
    {"create", Create}, {"wrap", Wrap}, {"resume", Resume}, {"yield", Yield}, {"status", Status}, {NULL, NULL},
};

}  // namespace

int nbl_opencoroutine(lua_State* L) {
    luaL_openlib(L, LUA_COLIBNAME, kCoFuncs, 0);
    return 1;
}
