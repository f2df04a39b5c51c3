// string.unpack with any data, format and start position, and string.pack
// and string.lualex with the same text: errors are fine, crashes are not.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "fuzz/lua_fuzz_state.h"

namespace {

// The state is opened once and shared by every input; each call empties its stack before
// returning.
lua_State* State() {
    static lua_State* L = OpenFuzzState();
    return L;
}

void CallString(lua_State* L, const char* name, int nargs) {
    lua_pushliteral(L, "string");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    // Moves the fetched function beneath the nargs arguments already pushed, as pcall expects, so
    // callers push arguments first.
    lua_insert(L, -(nargs + 1));
    lua_pcall(L, nargs, 0, 0);
    lua_settop(L, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    lua_State* L = State();
    const char* d = (const char*)data;
    // Read as signed, so 0xFF gives start -1 and 0x80 gives -128.
    int start = (int)(signed char)data[0];
    d++;
    size--;
    const char* zero = (const char*)memchr(d, 0, size);
    // Without a zero byte the rest is halved: 9 bytes give format d[0..3] and data d[4..8]; with
    // one, the zero itself belongs to neither part.
    size_t split = zero ? (size_t)(zero - d) : size / 2;
    size_t rest = zero ? split + 1 : split;

    lua_pushlstring(L, d + rest, size - rest);  // data
    lua_pushlstring(L, d, split);               // format
    lua_pushnumber(L, start);
    CallString(L, "unpack", 3);

    lua_pushlstring(L, d, split);
    // Odd slots get numbers -70000.5, -210001.5 and -350002.5; even slots get the data.
    for (int i = 0; i < 6; i++) {
        if (i & 1) lua_pushnumber(L, -70000.5 * i);
        else lua_pushlstring(L, d + rest, size - rest);
    }
    CallString(L, "pack", 7);

    lua_pushlstring(L, d, size);
    lua_pushnumber(L, start & 1);
    CallString(L, "lualex", 2);
    return 0;
}
