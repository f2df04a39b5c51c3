/*
 * Checks TBlowfish against known ECB vectors, both block by block and through the string form, and
 * then checks its padding rules. Keys and blocks are written as hex and turned into bytes by
 * FromHex. BE32 reads four bytes as one big-endian half, which is the order Encrypt and Decrypt
 * work on. EncryptString always appends between 1 and 8 pad bytes. DecryptString must refuse bad
 * pads and impossible lengths, and on failure it leaves its output empty.
 */
#include "nblib/store/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes two hex digits per byte, and a lone trailing digit is dropped; for example "ABC" gives the
// single byte 0xAB.
std::vector<unsigned char> FromHex(std::string const& hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back((unsigned char)std::stoul(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Bytes 01 02 03 04 give 0x01020304, matching the order in which the vectors write each half.
uint32_t BE32(unsigned char const* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Vector {
    std::string key;   // hexadecimal key bytes
    std::string plain; // one block, hexadecimal
    std::string cipher;
};

// Published ECB vectors of the cipher (big-endian halves).
Vector const kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    // Text key and text block.
    {"6162636465666768696A6B6C6D6E6F707172737475767778797A", "424C4F5746495348", "324ED0FEF413A203"},
};

} // namespace

TEST(Blowfish, PublishedVectors) {
    for (auto const& v : kVectors) {
        SCOPED_TRACE(v.key + " " + v.plain);
        auto key = FromHex(v.key);
        auto plain = FromHex(v.plain);
        auto cipher = FromHex(v.cipher);
        TBlowfish bf;
        bf.Init(key.data(), int(key.size()));
        uint32_t l = BE32(plain.data()), r = BE32(plain.data() + 4);
        bf.Encrypt(&l, &r);
        EXPECT_EQ(l, BE32(cipher.data()));
        EXPECT_EQ(r, BE32(cipher.data() + 4));
        // Decrypting the cipher halves must give back the plain halves exactly, so each vector
        // checks both directions.
        bf.Decrypt(&l, &r);
        EXPECT_EQ(l, BE32(plain.data()));
        EXPECT_EQ(r, BE32(plain.data() + 4));

        // The string form reads the block in the same byte order.
        int n = 0;
        auto out = bf.EncryptString(reinterpret_cast<char const*>(plain.data()), 8, &n);
        // A full 8-byte input still gets a whole extra pad block, so the output is 16 bytes; only
        // its first 8 are compared with the vector.
        ASSERT_EQ(n, 16);
        EXPECT_TRUE(std::equal(cipher.begin(), cipher.end(), out.begin()));
    }
}

TEST(Blowfish, PaddingLengths) {
    TBlowfish bf;
    unsigned char key[] = {1, 2, 3, 4, 5};
    bf.Init(key, sizeof key);
    for (int n : {0, 1, 7, 8, 9, 13, 16}) {
        std::string text(size_t(n), 'x');
        int e = 0;
        auto cipher = bf.EncryptString(text.data(), n, &e);
        // The pad always brings the text up to the next multiple of 8: 0 or 7 bytes give 8, while
        // 8, 9 or 13 give 16, and 16 gives 24.
        EXPECT_EQ(e, (n / 8 + 1) * 8) << n;
        EXPECT_EQ(cipher.size(), size_t(e));
        std::vector<unsigned char> plain;
        ASSERT_TRUE(bf.DecryptString(reinterpret_cast<char const*>(cipher.data()), e, &plain));
        EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
    }
}

TEST(Blowfish, EmptyInputIsOneBlockOfEights) {
    TBlowfish bf;
    unsigned char key[] = {9};
    bf.Init(key, 1);
    int e = 0;
    // Null with a length of zero is accepted, and the single block is all padding, so both
    // decrypted halves hold four bytes of 8.
    auto cipher = bf.EncryptString(nullptr, 0, &e);
    ASSERT_EQ(e, 8);
    uint32_t l = BE32(cipher.data()), r = BE32(cipher.data() + 4);
    bf.Decrypt(&l, &r);
    EXPECT_EQ(l, 0x08080808u);
    EXPECT_EQ(r, 0x08080808u);
}

TEST(Blowfish, DecryptRejectsBadPaddingAndLengths) {
    TBlowfish bf;
    unsigned char key[] = {'k', 'e', 'y'};
    bf.Init(key, 3);

    // Blocks whose plain text ends in a bad pad: 0, 9, 0xFF, and 3 with an
    // unequal byte before it.
    std::vector<std::vector<unsigned char>> badPlain = {
        {1, 2, 3, 4, 5, 6, 7, 0},
        {1, 2, 3, 4, 5, 6, 7, 9},
        {1, 2, 3, 4, 5, 6, 7, 0xFF},
        {1, 2, 3, 4, 5, 3, 4, 3},
    };
    // Each bad block is encrypted by hand and laid out big-endian, so that DecryptString sees real
    // cipher text whose plain ending is invalid. The output starts with one byte so that the test
    // can show a refusal clears it.
    for (auto const& p : badPlain) {
        uint32_t l = BE32(p.data()), r = BE32(p.data() + 4);
        bf.Encrypt(&l, &r);
        unsigned char block[8];
        for (int i = 0; i < 4; ++i) {
            block[i] = (unsigned char)(l >> (24 - 8 * i));
            block[4 + i] = (unsigned char)(r >> (24 - 8 * i));
        }
        std::vector<unsigned char> out{42};
        EXPECT_FALSE(bf.DecryptString(reinterpret_cast<char const*>(block), 8, &out));
        EXPECT_TRUE(out.empty());
    }

    // Lengths that cannot be cipher text, given exactly that many bytes so
    // that a read past the input shows under the sanitizers.
    auto cipher = bf.EncryptString("hello", 5, nullptr);
    // Lengths 0, 1 and 7 are either empty or not a multiple of 8.
    for (int n : {0, 1, 7}) {
        std::vector<char> cut(cipher.begin(), cipher.begin() + n);
        std::vector<unsigned char> out;
        EXPECT_FALSE(bf.DecryptString(cut.data(), n, &out)) << n;
    }
    std::vector<unsigned char> out;
    // A null input given a length of 8 is refused as well.
    EXPECT_FALSE(bf.DecryptString(nullptr, 8, &out));
}
