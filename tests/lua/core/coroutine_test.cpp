// Coroutines from the C side: the contract the window script relies on.
#include "support.h"

namespace {

int YieldFortyTwo(lua_State* L) {
    lua_pushnumber(L, 42);
    return lua_yield(L, 1);
}

int Add(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

int Fail(lua_State* L) {
    lua_pushstring(L, "failed here");
    return lua_error(L);
}

int YieldInsidePcall(lua_State* L) {
    lua_pushcfunction(L, YieldFortyTwo);
    int status = lua_pcall(L, 0, 0, 0);
    lua_pushnumber(L, status);
    lua_insert(L, -2);
    return 2;
}

int Recurse(lua_State* L) {
    lua_pushcfunction(L, Recurse);
    lua_call(L, 0, 0);
    return 0;
}

}  // namespace

TEST_F(LuaTest, ResumeMainStateYieldFromCAndPcallWhileSuspended) {
    lua_pushstring(L, "below");  // the engine's own value under the coroutine
    lua_pushcfunction(L, YieldFortyTwo);
    EXPECT_FALSE(lua_issuspended(L));
    ASSERT_EQ(lua_resume(L, 0), 0);
    EXPECT_TRUE(lua_issuspended(L));
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 42);

    // a protected call on the suspended state runs and leaves it suspended
    lua_pushcfunction(L, Add);
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 5);
    lua_pop(L, 1);
    EXPECT_TRUE(lua_issuspended(L));

    // resuming hands the values back as the yield's results; the body ends
    lua_pushstring(L, "back");
    ASSERT_EQ(lua_resume(L, 1), 0);
    EXPECT_FALSE(lua_issuspended(L));
    EXPECT_STREQ(lua_tostring(L, -1), "back");
    EXPECT_STREQ(lua_tostring(L, 1), "below");
}

TEST_F(LuaTest, FailedResumeKillsTheCoroutineButNotTheState) {
    lua_State* co = lua_newthread(L);
    lua_pushcfunction(co, Fail);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "failed here");
    EXPECT_FALSE(lua_issuspended(co));
    lua_pop(co, 1);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "cannot resume dead coroutine");
    lua_settop(co, 0);
    // the thread still runs plain calls
    lua_pushcfunction(co, Add);
    lua_pushnumber(co, 1);
    lua_pushnumber(co, 1);
    ASSERT_EQ(lua_pcall(co, 2, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(co, -1), 2);

    // the main state too
    lua_pushcfunction(L, Fail);
    EXPECT_EQ(lua_resume(L, 0), LUA_ERRRUN);
    lua_pushcfunction(L, Add);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 3);
}

TEST_F(LuaTest, YieldAcrossACallBoundaryIsAnError) {
    lua_pushcfunction(L, YieldInsidePcall);
    ASSERT_EQ(lua_resume(L, 0), 0);
    EXPECT_FALSE(lua_issuspended(L));
    EXPECT_EQ(lua_tonumber(L, -2), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "attempt to yield across metamethod/C-call boundary");
    lua_settop(L, 0);
    // outside any resume
    lua_pushcfunction(L, YieldFortyTwo);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
}

TEST_F(LuaTest, ResumingARunningOrFinishedStateIsRefused) {
    lua_pushcfunction(L, [](lua_State* l) -> int {
        lua_pushcfunction(l, Add);
        int status = lua_resume(l, 0);  // the state is running, not suspended
        lua_pushnumber(l, status);
        return 2;
    });
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -2), "cannot resume non-suspended coroutine");
}

TEST_F(LuaTest, ErrorHandlerSeesTheErrorBeforeUnwinding) {
    lua_pushcfunction(L, [](lua_State* l) -> int {
        lua_pushfstring(l, "handled: %s", lua_tostring(l, 1));
        return 1;
    });
    lua_pushcfunction(L, Fail);
    EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "handled: failed here");
    // an error object of any type travels unchanged
    lua_settop(L, 0);
    lua_pushcfunction(L, [](lua_State* l) -> int {
        lua_newtable(l);
        return lua_error(l);
    });
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_TRUE(lua_istable(L, -1));
}

TEST_F(LuaTest, UnprotectedErrorsGoToThePanicFunction) {
    static int panics = 0;
    lua_atpanic(L, [](lua_State*) -> int {
        panics++;
        return 0;
    });
    lua_pushcfunction(L, Fail);
    lua_call(L, 0, 2);  // no protected run: the call returns nils
    EXPECT_EQ(panics, 1);
    EXPECT_EQ(lua_gettop(L), 2);
    EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(LuaTest, CStackLimit) {
    lua_pushcfunction(L, Recurse);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "C stack overflow");
    // the state works afterwards
    lua_pushcfunction(L, Add);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 1);
    ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0);
}

// The window script's use of its state: a chunk hands back a function that
// becomes the state's own coroutine; it waits (yields from C) for work; the
// program runs plain calls while it waits and hands it closures to run.
TEST_F(LuaTest, WindowScriptFlow) {
    lua_register(L, "wait", [](lua_State* l) -> int { return lua_yield(l, 0); });
    ASSERT_EQ(Run("function GetClosure(f, ...) return function() return f(arg[1], arg[2]) end end"), "");
    // the chunk's result is a function: it becomes the main coroutine
    ASSERT_EQ(Run("main = function() while true do local job = wait() if job then job() end end end"), "");
    lua_pushstring(L, "main");
    lua_gettable(L, LUA_GLOBALSINDEX);
    ASSERT_EQ(lua_resume(L, 0), 0);
    ASSERT_TRUE(lua_issuspended(L));

    // a plain protected call while suspended builds the closure to inject
    lua_pushstring(L, "GetClosure");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "out");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "injected");
    lua_pushnumber(L, 6);
    ASSERT_EQ(lua_pcall(L, 3, 1, 0), 0);
    ASSERT_TRUE(lua_isfunction(L, -1));
    EXPECT_TRUE(lua_issuspended(L));

    // the closure is handed to the waiting script as the result of wait()
    output.clear();
    ASSERT_EQ(lua_resume(L, 1), 0);
    EXPECT_EQ(output, "injected 6\n");
    EXPECT_TRUE(lua_issuspended(L));

    // task steps resume with nothing: the script keeps waiting
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(lua_resume(L, 0), 0);
        EXPECT_TRUE(lua_issuspended(L));
    }

    // an injected job that fails kills the coroutine; the state stays usable
    ASSERT_EQ(Run("function failing() local x = nil .. 1 end"), "");
    lua_pushstring(L, "failing");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(lua_resume(L, 1), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("attempt to concatenate a nil value"), std::string::npos);
    EXPECT_FALSE(lua_issuspended(L));
    lua_settop(L, 0);
    EXPECT_EQ(Out("out('after')"), "after\n");
    // and a new main coroutine can start
    lua_pushstring(L, "main");
    lua_gettable(L, LUA_GLOBALSINDEX);
    ASSERT_EQ(lua_resume(L, 0), 0);
    EXPECT_TRUE(lua_issuspended(L));
}
