// The pattern matcher: find, gsub and gfind with any subject and pattern
// (split at the first zero byte). Errors are fine; crashes and hangs are not.
// A step limit through the count hook, which long matches answer to, keeps
// backtracking patterns from spending the matcher's whole allowance.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz/lua_fuzz_state.h"

namespace {

int gHooks = 0;

void StepLimit(lua_State* L, lua_Debug*) {
    if (++gHooks > 30) {
        lua_pushstring(L, "step limit");
        lua_error(L);
    }
}

lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = OpenFuzzState(true);
        const char* script =
            "return function(s, p)\n"
            "string.find(s, p)\n"
            "string.find(s, p, 2)\n"
            "string.gsub(s, p, '%0%1')\n"
            "string.gsub(s, p, function(...) return arg[1] end)\n"
            "local n = 0\n"
            "for a in string.gfind(s, p) do n = n + 1 if n > 1000 then break end end\n"
            "end\n";
        if (luaL_loadbuffer(s, script, strlen(script), "=fuzz") != 0 || lua_pcall(s, 0, 1, 0) != 0) abort();
        lua_pushliteral(s, "fuzz_pattern");
        lua_insert(s, -2);
        lua_rawset(s, LUA_REGISTRYINDEX);
        lua_sethook(s, StepLimit, LUA_MASKCOUNT, 1000);
        return s;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = State();
    gHooks = 0;
    const char* d = (const char*)data;
    const char* zero = (const char*)memchr(d, 0, size);
    size_t split = zero ? (size_t)(zero - d) : size / 2;
    lua_pushliteral(L, "fuzz_pattern");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, 0);
        return 0;
    }
    lua_pushlstring(L, d, split);
    size_t rest = zero ? split + 1 : split;
    lua_pushlstring(L, d + rest, size - rest);
    lua_pcall(L, 2, 0, 0);
    lua_settop(L, 0);
    return 0;
}
