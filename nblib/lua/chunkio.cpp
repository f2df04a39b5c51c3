// Buffered byte input over a chunk reader.
#include "nblib/lua/chunkio.h"

#include <cstring>
#include <new>

#include "nblib/lua/object.h"

namespace nbl {

// Implements the refill and bulk read of ChunkInput, the error guard for chunk loading, and a
// memory reader and string writer. Fill asks the reader for the next block; a null or empty block
// sets ended_ so the reader is not called again. Read drains the Unget bytes first, then copies
// from the current block, refilling as it empties. GuardChunk turns a ChunkError into its pushed
// message plus LUA_ERRSYNTAX, and bad_alloc into LUA_ERRMEM. ReadMemory hands out its whole block
// on the first call.
bool ChunkInput::Fill() {
    if (ended_) return false;
    size_t size = 0;
    const char* block = reader_(L_, data_, &size);
    if (block == nullptr || size == 0) {
        ended_ = true;
        return false;
    }
    p_ = reinterpret_cast<const uint8_t*>(block);
    n_ = size;
    return true;
}

size_t ChunkInput::Read(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n && nback_ > 0) out[done++] = static_cast<uint8_t>(back_[--nback_]);
    while (done < n) {
        if (n_ == 0 && !Fill()) break;
        size_t take = n - done < n_ ? n - done : n_;
        std::memcpy(out + done, p_, take);
        p_ += take;
        n_ -= take;
        done += take;
    }
    return done;
}

Proto* GuardChunk(lua_State* L, const std::function<Proto*()>& body) {
    try {
        return body();
    } catch (const ChunkError& e) {
        lua_pushlstring(L, e.message.data(), e.message.size());
    } catch (const std::bad_alloc&) {
        lua_pushliteral(L, "not enough memory");
        ThrowError(L, LUA_ERRMEM);
    }
    ThrowError(L, LUA_ERRSYNTAX);
}

const char* ReadMemory(lua_State*, void* ud, size_t* size) {
    auto* in = static_cast<MemoryInput*>(ud);
    if (in->done || in->size == 0) {
        *size = 0;
        return nullptr;
    }
    // The second call reports the end, with size 0.
    in->done = true;
    *size = in->size;
    return in->data;
}

int AppendToString(lua_State*, const void* p, size_t n, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
    return 0;
}

}  // namespace nbl
