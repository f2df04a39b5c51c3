// Buffered byte input over a chunk reader, shared by the source compiler and
// the precompiled-chunk loader.
#ifndef NBLIB_LUA_CHUNKIO_H
#define NBLIB_LUA_CHUNKIO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "nblib/lua/lua.h"

namespace nbl {

// End of input, as Get and Peek return it.
constexpr int EOZ = -1;

// Pulls blocks from a lua_Chunkreader on demand. A null block or a block of
// size 0 ends the input for good: the reader is not called again after that.
class ChunkInput {
public:
    ChunkInput(lua_State* L, lua_Chunkreader reader, void* data) : L_(L), reader_(reader), data_(data) {}
    ChunkInput(const ChunkInput&) = delete;
    ChunkInput& operator=(const ChunkInput&) = delete;

    // Next byte (0..255) or EOZ, consumed.
    int Get() {
        if (nback_ > 0) return back_[--nback_];
        if (n_ == 0 && !Fill()) return EOZ;
        n_--;
        return *p_++;
    }
    // Next byte or EOZ, left in place.
    int Peek() {
        int c = Get();
        Unget(c);
        return c;
    }
    // Puts a byte just read back in front of the input (at most two).
    void Unget(int c) {
        if (c != EOZ && nback_ < 2) back_[nback_++] = c;
    }
    // Reads up to n bytes; returns how many were read (fewer only at the end).
    size_t Read(uint8_t* out, size_t n);

private:
    bool Fill();

    lua_State* L_;
    lua_Chunkreader reader_;
    void* data_;
    const uint8_t* p_ = nullptr;
    size_t n_ = 0;
    bool ended_ = false;
    int back_[2] = {0, 0};
    int nback_ = 0;
};

// A failure while reading or compiling a chunk, with the whole message.
struct ChunkError {
    std::string message;
};

struct Proto;

// Runs body for lua_load: a ChunkError becomes the script error
// LUA_ERRSYNTAX with its message pushed, a failed allocation LUA_ERRMEM.
Proto* GuardChunk(lua_State* L, const std::function<Proto*()>& body);

// A reader handing out bytes held in memory in one block.
struct MemoryInput {
    const char* data;
    size_t size;
    bool done = false;
};
const char* ReadMemory(lua_State* L, void* ud, size_t* size);

// A writer appending to the std::string at ud.
int AppendToString(lua_State* L, const void* p, size_t n, void* ud);

}  // namespace nbl

#endif
