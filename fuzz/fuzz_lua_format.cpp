// string.format with any format and a few arguments of each kind: a Lua
// error is fine, a crash, a sanitizer report or a hang is not.
#include <stddef.h>
#include <stdint.h>

#include "fuzz/lua_fuzz_state.h"

namespace {

lua_State* State() {
    static lua_State* L = OpenFuzzState();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = State();
    lua_pushliteral(L, "string");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushliteral(L, "format");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    // the first byte chooses the kinds of the arguments, the rest is the format
    unsigned kinds = size > 0 ? data[0] : 0;
    const char* fmt = size > 0 ? (const char*)data + 1 : "";
    lua_pushlstring(L, fmt, size > 0 ? size - 1 : 0);
    for (int i = 0; i < 4; i++) {
        switch ((kinds >> (2 * i)) & 3) {
            case 0: lua_pushnumber(L, 3.5e300 * (i - 1)); break;
            case 1: lua_pushnumber(L, -123456789); break;
            case 2: lua_pushstring(L, "a string argument"); break;
            default: lua_pushnil(L); break;
        }
    }
    lua_pcall(L, 5, 1, 0);
    lua_settop(L, 0);
    return 0;
}
