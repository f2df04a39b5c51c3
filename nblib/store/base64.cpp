/*
 * Converts bytes to and from Base64 text, three bytes to four characters. Encoding indexes the
 * alphabet directly. Decoding maps each character through a 256-entry table built at compile time.
 * Decoding rejects nothing; padding only decides how many bytes each group of four yields.
 */
#include "nblib/store/base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both values lie outside 0-63, so a table lookup tells the pad and an invalid character apart
// from a digit.
constexpr unsigned char kPad = 64;
constexpr unsigned char kInvalid = 255;

// Character value for decoding: 0-63 for the alphabet, 64 for '=', 255 for
// anything else (bytes from 0x80 up included).
constexpr std::array<unsigned char, 256> MakeDecodeTable() {
    std::array<unsigned char, 256> t{};
    for (auto& v : t) v = kInvalid;
    for (int i = 0; i < 64; ++i) t[(unsigned char)kAlphabet[i]] = (unsigned char)i;
    t['='] = kPad;
    return t;
}

constexpr auto kDecode = MakeDecodeTable();

} // namespace

// For example, n = 4 gives (4 + 2) / 3 = 2 groups, which is 8 characters.
unsigned long Base64EncodeGetLength(unsigned long n) { return 4 * ((n + 2) / 3); }

// An upper bound: 8 characters give 6. Base64Decode returns fewer when padding ends the input.
unsigned long Base64DecodeGetLength(unsigned long n) { return 3 * ((n + 3) / 4); }

unsigned long Base64Encode(void* out, void const* in, unsigned long n) {
    auto* o = static_cast<char*>(out);
    auto const* p = static_cast<unsigned char const*>(in);
    unsigned long w = 0;
    // Each pass packs up to three bytes big-endian into the low 24 bits of v and emits four 6-bit
    // digits, with missing bytes left as zero bits. For example, the single byte 0x4D gives v =
    // 0x4D0000, digits 19 and 16, then two '=': "TQ==".
    for (unsigned long i = 0; i < n; i += 3) {
        unsigned long left = n - i;
        unsigned v = unsigned(p[i]) << 16;
        if (left > 1) v |= unsigned(p[i + 1]) << 8;
        if (left > 2) v |= p[i + 2];
        o[w++] = kAlphabet[(v >> 18) & 63];
        o[w++] = kAlphabet[(v >> 12) & 63];
        o[w++] = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        o[w++] = left > 2 ? kAlphabet[v & 63] : '=';
    }
    return w;
}

unsigned long Base64Decode(void* out, void const* in, unsigned long n) {
    auto* o = static_cast<unsigned char*>(out);
    auto const* p = static_cast<unsigned char const*>(in);
    unsigned long count = 0;
    for (unsigned long i = 0; i < n; i += 4) {
        // Characters past the end count as '='.
        unsigned char c[4];
        // Filling missing characters with the pad lets a short final group take the same path as a
        // padded one.
        for (int k = 0; k < 4; ++k) c[k] = i + k < n ? kDecode[p[i + k]] : kPad;
        unsigned char b[3] = {
            (unsigned char)((c[0] << 2) | (c[1] >> 4)),
            (unsigned char)((c[1] << 4) | (c[2] >> 2)),
            (unsigned char)((c[2] << 6) | c[3]),
        };
        // Two '=' yield one byte and one '=' yields two. A '=' only in the third position, with a
        // digit in the fourth, still yields three. For example, "TQ" (n = 2) is read as "TQ==":
        // (19 << 2) | (16 >> 4) = 0x4D, one byte.
        int produced = 3;
        if (c[3] == kPad) produced = c[2] == kPad ? 1 : 2;
        // Only the produced bytes are written, so count may stay below Base64DecodeGetLength(n).
        for (int k = 0; k < produced; ++k) o[count + k] = b[k];
        count += produced;
    }
    return count;
}
