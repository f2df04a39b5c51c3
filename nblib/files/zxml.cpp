/*
 * Builds and opens the "ZXML" container with zlib. The two header lengths are read and written
 * byte by byte in little-endian order, so the format does not depend on the host's byte order.
 * nbZxmlUnpack checks the magic, the header size, that the packed length fits the data, and the
 * declared size limit before inflating into a buffer of the declared size. nbZxmlPack compresses
 * after a 12-byte gap, fills in the header afterwards and trims the buffer to the bytes written.
 */
#include "nblib/files/zxml.h"

#include "nblib/base/debug.h"

#include <zlib.h>

#include <cstring>

namespace {

// For example, the bytes 0x10 0x27 0x00 0x00 read as 0x2710, which is 10000.
uint32_t ReadLE32(unsigned char const* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteLE32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xff);
}

} // namespace

bool nbIsZxml(void const* data, size_t length) {
    return data && length >= 4 && std::memcmp(data, "ZXML", 4) == 0;
}

// Only the compressed length counts, so a packed length of 100 gives 112.
size_t nbZxmlContainerLength(void const* data) {
    return kZxmlHeaderSize + ReadLE32(static_cast<unsigned char const*>(data) + 4);
}

bool nbZxmlUnpack(void const* data, size_t length, std::vector<char>* out) {
    out->clear();
    if (!nbIsZxml(data, length) || length < kZxmlHeaderSize) {
        WriteDbg("ZXML: %zu bytes hold no container header", length);
        return false;
    }
    auto const* p = static_cast<unsigned char const*>(data);
    uint32_t packed = ReadLE32(p + 4);
    uint32_t unpacked = ReadLE32(p + 8);
    // length is at least kZxmlHeaderSize here, so the subtraction cannot wrap, and both sides are
    // widened to 64 bits.
    if (uint64_t(packed) > uint64_t(length - kZxmlHeaderSize)) {
        WriteDbg("ZXML: compressed length %u runs past the end of the data (%zu bytes)", packed, length);
        return false;
    }
    if (unpacked > kZxmlMaxUnpacked) {
        WriteDbg("ZXML: unpacked length %u is above the limit of %u bytes", unpacked, kZxmlMaxUnpacked);
        return false;
    }
    // At least one byte, so the buffer has storage even for an empty text. produced still starts
    // at the declared size, so uncompress fails when the stream inflates to more than the header
    // declares.
    std::vector<char> text(unpacked ? unpacked : 1);
    uLongf produced = unpacked;
    int rc = uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, p + kZxmlHeaderSize, packed);
    if (rc != Z_OK) {
        WriteDbg("ZXML: data does not inflate (zlib error %d)", rc);
        return false;
    }
    // Shrunk to the bytes zlib wrote.
    text.resize(produced);
    *out = std::move(text);
    return true;
}

bool nbZxmlPack(void const* data, size_t length, std::vector<char>* out) {
    out->clear();
    if (length > kZxmlMaxUnpacked) return false;
    // compressBound gives zlib's worst case, so compress has room for any input; afterwards packed
    // holds the actual size.
    uLongf packed = compressBound(uLong(length));
    std::vector<char> buffer(kZxmlHeaderSize + packed);
    int rc = compress(reinterpret_cast<Bytef*>(buffer.data() + kZxmlHeaderSize), &packed,
                      static_cast<Bytef const*>(data), uLong(length));
    // On failure out stays empty from the clear above.
    if (rc != Z_OK) return false;
    std::memcpy(buffer.data(), "ZXML", 4);
    WriteLE32(buffer.data() + 4, uint32_t(packed));
    WriteLE32(buffer.data() + 8, uint32_t(length));
    buffer.resize(kZxmlHeaderSize + packed);
    *out = std::move(buffer);
    return true;
}
