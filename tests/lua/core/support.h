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
    // `L` is null outside a test. A test may close the state itself and set it to null, which
    // `TearDown` allows for.
    lua_State* L = nullptr;
    void SetUp() override { L = lua_open(); }
    void TearDown() override {
        if (L) lua_close(L);
    }
    // Wide text from ASCII.
    static std::vector<unsigned short> W(const char* s) {
        std::vector<unsigned short> w;
        // The cast to `unsigned char` keeps bytes above 127 in the range 128 to 255 instead of
        // sign-extending them.
        for (; *s; s++) w.push_back(static_cast<unsigned char>(*s));
        return w;
    }
    void PushW(const char* s) {
        auto w = W(s);
        // The length is passed explicitly, so no terminating unit is pushed or needed.
        lua_pushlwstring(L, w.data(), w.size());
    }
    // A threshold of 0 is below any byte count, which forces a collection now.
    void FullCollect() { lua_setgcthreshold(L, 0); }

    // Output of `out(...)` calls: values joined by spaces, one line per call.
    std::string output;

    // Loads and runs source; returns "" or the error message.
    std::string Run(const std::string& src, const char* name = "=test") {
        // The helpers are registered again on every `Run`, so a script that overwrote them earlier
        // gets them back.
        InstallHelpers();
        // The reader hands over the whole source in one block. Its second call returns null, which
        // ends the chunk.
        struct Reader {
            const std::string* s;
            bool done = false;
        } r{&src};
        int status = lua_load(
            L,
            [](lua_State*, void* ud, size_t* size) -> const char* {
                auto* rd = static_cast<Reader*>(ud);
                if (rd->done) return nullptr;
                rd->done = true;
                *size = rd->s->size();
                return rd->s->data();
            },
            &r, name);
        // The chunk runs with no arguments and its results are dropped. A load or runtime error
        // leaves one message on the stack, which is popped below.
        if (status == 0) status = lua_pcall(L, 0, 0, 0);
        if (status == 0) return "";
        std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object)";
        lua_pop(L, 1);
        // An empty message is replaced so that "" always means success.
        return msg.empty() ? "(empty error)" : msg;
    }

    // Runs source that must succeed and returns what it printed.
    std::string Out(const std::string& src) {
        output.clear();
        std::string err = Run(src);
        EXPECT_EQ(err, "") << src;
        return output;
    }

    // A number is converted through a copy because `lua_tostring` turns the slot it reads into a
    // string. Converting argument `i` in place would change the caller's value.
    static std::string Show(lua_State* L, int i) {
        switch (lua_type(L, i)) {
            case LUA_TNIL: return "nil";
            case LUA_TBOOLEAN: return lua_toboolean(L, i) ? "true" : "false";
            case LUA_TNUMBER:
            case LUA_TSTRING: {
                lua_pushvalue(L, i);
                std::string s = lua_tostring(L, -1);
                lua_pop(L, 1);
                return s;
            }
            case LUA_TWSTRING: {
                std::string s = "L\"";
                const unsigned short* w = lua_towstring(L, i);
                // Each wide unit is cut to its low byte, and `lua_strlen` gives the count in
                // units.
                for (size_t k = 0; k < lua_strlen(L, i); k++) s += static_cast<char>(w[k]);
                return s + "\"";
            }
            default: return lua_typename(L, lua_type(L, i));
        }
    }

private:
    void InstallHelpers() {
        lua_pushstring(L, "out");
        // The fixture's address travels as the closure's upvalue, so output from `out` goes to
        // this test's `output`.
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(
            L,
            [](lua_State* l) -> int {
                auto* self = static_cast<LuaTest*>(lua_touserdata(l, lua_upvalueindex(1)));
                int n = lua_gettop(l);
                for (int i = 1; i <= n; i++) {
                    if (i > 1) self->output += " ";
                    self->output += Show(l, i);
                }
                self->output += "\n";
                return 0;
            },
            1);
        lua_settable(L, LUA_GLOBALSINDEX);
        lua_register(L, "raise", [](lua_State* l) -> int { return lua_error(l); });
        lua_register(L, "yield", [](lua_State* l) -> int { return lua_yield(l, lua_gettop(l)); });
        // `lua_settop(l, 2)` pads a missing metatable with nil. After `lua_setmetatable` pops it,
        // the object is the single value returned.
        lua_register(L, "setmeta", [](lua_State* l) -> int {
            lua_settop(l, 2);
            lua_setmetatable(l, 1);
            return 1;
        });
        lua_register(L, "collect", [](lua_State* l) -> int {
            lua_setgcthreshold(l, 0);
            return 0;
        });
        lua_register(L, "pcall", [](lua_State* l) -> int {
            // Argument 1 is called with the rest and keeps all its results. The status is then
            // inserted first as a boolean, and every stack value is returned, including the error
            // message on failure.
            int status = lua_pcall(l, lua_gettop(l) - 1, LUA_MULTRET, 0);
            lua_pushboolean(l, status == 0);
            lua_insert(l, 1);
            return lua_gettop(l);
        });
        lua_register(L, "next", [](lua_State* l) -> int {
            lua_settop(l, 2);
            // When the table is exhausted, `lua_next` pushes nothing, so a single nil is returned.
            if (lua_next(l, 1)) return 2;
            lua_pushnil(l);
            return 1;
        });
    }
};

#endif
