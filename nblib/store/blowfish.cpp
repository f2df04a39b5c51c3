/*
 * Implements the 64-bit block cipher and an ECB string layer over it. The constructor only sizes
 * the 18-word P array and the four 256-word S-boxes, all zero. Init loads them from the class's
 * constant tables and mixes in the key. EncryptString and DecryptString add or remove the padding
 * and pass each 8-byte block to Encrypt or Decrypt as two big-endian words.
 */
#include "nblib/store/blowfish.h"

#include <cstring>
#include <utility>

namespace {

constexpr int kRounds = 16;
constexpr int kBlock = 8;

uint32_t ReadBE32(unsigned char const* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void WriteBE32(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

} // namespace

TBlowfish::TBlowfish() : mP(kRounds + 2, 0) {
    for (auto& s : mS) s.assign(256, 0);
}

// Round function: the four bytes of x, most significant first, index the four S-boxes, and the
// results are combined by add, xor and add, all modulo 2^32.
uint32_t TBlowfish::F(uint32_t x) const {
    uint32_t h = mS[0][x >> 24] + mS[1][(x >> 16) & 0xff];
    return (h ^ mS[2][(x >> 8) & 0xff]) + mS[3][x & 0xff];
}

void TBlowfish::Encrypt(uint32_t* left, uint32_t* right) const {
    uint32_t l = *left, r = *right;
    // Each of the sixteen rounds xors a subkey into l, feeds l through F into r, and swaps the
    // halves. The swap after the loop undoes the last round's swap before the two output subkeys
    // are applied.
    for (int i = 0; i < kRounds; ++i) {
        l ^= mP[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= mP[kRounds];
    l ^= mP[kRounds + 1];
    *left = l;
    *right = r;
}

void TBlowfish::Decrypt(uint32_t* left, uint32_t* right) const {
    uint32_t l = *left, r = *right;
    // Runs the same rounds with the subkeys in reverse order, 17 down to 2, then applies 1 and 0,
    // which undoes Encrypt step by step.
    for (int i = kRounds + 1; i > 1; --i) {
        l ^= mP[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= mP[1];
    l ^= mP[0];
    *left = l;
    *right = r;
}

void TBlowfish::Init(unsigned char const* key, int length) {
    std::memcpy(mP.data(), KP, sizeof KP);
    std::memcpy(mS[0].data(), KS0, sizeof KS0);
    std::memcpy(mS[1].data(), KS1, sizeof KS1);
    std::memcpy(mS[2].data(), KS2, sizeof KS2);
    std::memcpy(mS[3].data(), KS3, sizeof KS3);

    // An empty key leaves the initial values untouched.
    if (key && length > 0) {
        int k = 0;
        for (int i = 0; i < kRounds + 2; ++i) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = (word << 8) | key[k];
                k = (k + 1) % length;
            }
            mP[i] ^= word;
        }
    }

    // Each encryption starts from the previous output and uses the entries already replaced, so
    // the order P, then S0 to S3, matters: 9 + 512 block encryptions in all.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < kRounds + 2; i += 2) {
        Encrypt(&l, &r);
        mP[i] = l;
        mP[i + 1] = r;
    }
    for (auto& s : mS) {
        for (int i = 0; i < 256; i += 2) {
            Encrypt(&l, &r);
            s[i] = l;
            s[i + 1] = r;
        }
    }
}

std::vector<unsigned char> TBlowfish::EncryptString(char const* data, int length, int* outLength) const {
    if (!data || length < 0) length = 0;
    // pad is always 1 to 8: length 13 gives 3, and length 16 gives 8, a whole extra block. Every
    // pad byte holds the pad count.
    int pad = kBlock - length % kBlock;
    std::vector<unsigned char> out(static_cast<size_t>(length) + pad, (unsigned char)pad);
    if (length > 0) std::memcpy(out.data(), data, size_t(length));
    for (size_t at = 0; at < out.size(); at += kBlock) {
        uint32_t l = ReadBE32(&out[at]), r = ReadBE32(&out[at + 4]);
        Encrypt(&l, &r);
        WriteBE32(&out[at], l);
        WriteBE32(&out[at + 4], r);
    }
    if (outLength) *outLength = int(out.size());
    return out;
}

bool TBlowfish::DecryptString(char const* data, int length, std::vector<unsigned char>* out) const {
    out->clear();
    // Rejects bad lengths before deciphering anything.
    if (!data || length <= 0 || length % kBlock != 0) return false;
    std::vector<unsigned char> plain(static_cast<size_t>(length));
    auto const* in = reinterpret_cast<unsigned char const*>(data);
    for (int at = 0; at < length; at += kBlock) {
        uint32_t l = ReadBE32(in + at), r = ReadBE32(in + at + 4);
        Decrypt(&l, &r);
        WriteBE32(&plain[at], l);
        WriteBE32(&plain[at + 4], r);
    }
    // The last byte gives the count, and all that many trailing bytes must equal it. For example,
    // a block ending 03 03 03 loses those 3 bytes.
    unsigned pad = plain[size_t(length) - 1];
    if (pad < 1 || pad > unsigned(kBlock)) return false;
    for (unsigned i = 1; i <= pad; ++i)
        if (plain[size_t(length) - i] != pad) return false;
    plain.resize(size_t(length) - pad);
    *out = std::move(plain);
    return true;
}
