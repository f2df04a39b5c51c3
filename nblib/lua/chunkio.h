// Buffered byte input over a chunk reader, shared by the source compiler and
// the precompiled-chunk loader.
#ifndef NBLIB_LUA_CHUNKIO_H
#define NBLIB_LUA_CHUNKIO_H

#include <cstddef>
#include <cstdint>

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

}  // namespace nbl

#endif
