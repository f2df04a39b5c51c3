// A script state for tests, with helpers to run text and read the stack.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "nblib/lua/lua.h"
#include "nblib/script/script.h"

struct ScriptTest : testing::Test {
    ScriptTest() : script(new TScript(nullptr)), L(script->GetState()) {}
    ~ScriptTest() override { delete script; }

    // Runs text that must succeed.
    void Run(char const* text) { ASSERT_EQ(script->DoLuaString(text), 0) << text; }
    // Runs text and returns everything written to the debug output.
    std::string RunCapturing(char const* text, int* status = nullptr)
    {
        testing::internal::CaptureStderr();
        int const s = script->DoLuaString(text);
        if (status)
            *status = s;
        return testing::internal::GetCapturedStderr();
    }
    // Pushes a global.
    void PushGlobal(char const* name)
    {
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
    }

    TScript* script;
    lua_State* L;
};
