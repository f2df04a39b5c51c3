// Chunk loader: any bytes after a chunk header must give a verified function
// or an error, never a crash, a hang or a read outside the input. What loads
// is then run, under a step limit, with the libraries that touch nothing
// outside the state: a verified function may fail but never crash the VM.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"

namespace {

struct Input {
    const std::string* bytes;
    bool done;
};

const char* Read(lua_State*, void* ud, size_t* size) {
    auto* in = static_cast<Input*>(ud);
    if (in->done) {
        *size = 0;
        return nullptr;
    }
    in->done = true;
    *size = in->bytes->size();
    return in->bytes->data();
}

// A valid header in the order chosen by `big`, so the fuzzer spends its time
// on function bodies.
std::string Header(bool big) {
    std::string h("\033Lua\x50", 5);
    h += static_cast<char>(big ? 0 : 1);
    h += std::string("\x04\x04\x04\x06\x08\x09\x09\x08", 8);
    double test = 31415926.5358979;
    uint64_t u;
    std::memcpy(&u, &test, 8);
    for (int i = 0; i < 8; i++) h += static_cast<char>(big ? (u >> (56 - 8 * i)) & 0xFF : (u >> (8 * i)) & 0xFF);
    return h;
}

constexpr int kStepsPerHook = 1000;
constexpr int kMaxHooks = 200;  // 200,000 instructions per run

int gHooks = 0;

void StepLimit(lua_State* L, lua_Debug*) {
    if (++gHooks > kMaxHooks) {
        lua_pushstring(L, "step limit");
        lua_error(L);
    }
}

void OpenLibraries(lua_State* L) {
    luaopen_base(L);
    luaopen_string(L);
    luaopen_table(L);
    luaopen_math(L);
    // Nothing that reads files, writes output or loads more code.
    for (const char* name : {"print", "loadfile", "dofile", "require", "loadstring"}) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_settop(L, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes;
    if (data[0] == 27) {
        bytes.assign(reinterpret_cast<const char*>(data), size);  // a whole chunk, header included
    } else {
        bytes = Header(data[0] & 1) + std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
    }
    lua_State* L = lua_open();
    if (!L) return 0;
    OpenLibraries(L);
    Input in{&bytes, false};
    if (lua_load(L, Read, &in, "=chunk") == 0) {
        gHooks = 0;
        lua_sethook(L, StepLimit, LUA_MASKCOUNT, kStepsPerHook);
        lua_pcall(L, 0, 0, 0);
    }
    lua_close(L);
    return 0;
}
