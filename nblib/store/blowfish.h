// TBlowfish: the 64-bit block cipher with its standard key schedule, used in
// ECB mode with a byte padding that fills the last block (1 to 8 bytes, each
// holding the pad count). Blocks are read as two big-endian 32-bit halves.
#pragma once

#include <cstdint>
#include <vector>

class TBlowfish {
public:
    TBlowfish();

    // Standard key schedule over length key bytes (taken cyclically).
    void Init(unsigned char const* key, int length);

    // One block, in place: left and right are the big-endian halves.
    void Encrypt(uint32_t* left, uint32_t* right) const;
    void Decrypt(uint32_t* left, uint32_t* right) const;

    // Pads and enciphers length bytes; outLength (when given) receives the
    // padded length, which is also the size of the result.
    std::vector<unsigned char> EncryptString(char const* data, int length, int* outLength = nullptr) const;

    // Deciphers length bytes and strips the padding. False, with out emptied,
    // when the length is not a positive multiple of 8 or the padding is not
    // 1 to 8 equal bytes of that count (a wrong key or damaged data).
    bool DecryptString(char const* data, int length, std::vector<unsigned char>* out) const;

    // Bytes written by the last successful TEncrypt operation.
    uint32_t mLastSize = 0;

    static const uint32_t KP[18];
    static const uint32_t KS0[256];
    static const uint32_t KS1[256];
    static const uint32_t KS2[256];
    static const uint32_t KS3[256];

private:
    uint32_t F(uint32_t x) const;

    std::vector<uint32_t> mS[4];
    std::vector<uint32_t> mP;
};
