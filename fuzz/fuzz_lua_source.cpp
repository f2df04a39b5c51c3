// Source loader: any bytes, as a narrow source and as a UTF-16 one, must
// give a compiled function or a syntax error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "nblib/lua/lua.h"

namespace {

struct Input {
    const char* data;
    size_t size;
    size_t pos;
};

// Hands the input out in small pieces so block boundaries are exercised.
const char* Read(lua_State*, void* ud, size_t* size) {
    auto* in = static_cast<Input*>(ud);
    if (in->pos >= in->size) {
        *size = 0;
        return nullptr;
    }
    size_t n = in->size - in->pos < 7 ? in->size - in->pos : 7;
    const char* p = in->data + in->pos;
    in->pos += n;
    *size = n;
    return p;
}

void LoadOnce(lua_State* L, const std::string& bytes) {
    Input in{bytes.data(), bytes.size(), 0};
    lua_load(L, Read, &in, "=fuzz");
    lua_settop(L, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = lua_open();
    if (!L) return 0;
    std::string src(reinterpret_cast<const char*>(data), size);
    if (!src.empty() && src[0] == '\033') src[0] = ' ';  // sources only; chunks have their own target
    LoadOnce(L, src);
    LoadOnce(L, "\xFF\xFE" + src);  // the same bytes read as UTF-16 LE units
    lua_close(L);
    return 0;
}
