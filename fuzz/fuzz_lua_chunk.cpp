// Chunk loader: any bytes after a chunk header must give a verified function
// or an error, never a crash, a hang or a read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "nblib/lua/lua.h"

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
    Input in{&bytes, false};
    lua_load(L, Read, &in, "=chunk");
    lua_close(L);
    return 0;
}
