// Shared fixture of the interpreter's core suite.
#ifndef TESTS_LUA_CORE_SUPPORT_H
#define TESTS_LUA_CORE_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nblib/lua/lua.h"
#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

// A state opened for one test and closed at its end.
class LuaTest : public ::testing::Test {
protected:
    lua_State* L = nullptr;
    void SetUp() override { L = lua_open(); }
    void TearDown() override {
        if (L) lua_close(L);
    }
    // Wide text from ASCII.
    static std::vector<unsigned short> W(const char* s) {
        std::vector<unsigned short> w;
        for (; *s; s++) w.push_back(static_cast<unsigned char>(*s));
        return w;
    }
    void PushW(const char* s) {
        auto w = W(s);
        lua_pushlwstring(L, w.data(), w.size());
    }
    void FullCollect() { lua_setgcthreshold(L, 0); }
};

#endif
