// Buffered byte input over a chunk reader.
#include "nblib/lua/chunkio.h"

#include <cstring>

namespace nbl {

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

}  // namespace nbl
