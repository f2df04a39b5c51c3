/*
 * Exercises TEncrypt through its size-query protocol. A call with a null buffer reports the size
 * needed, a second call fills a buffer of exactly that size, and success shows as a return of 0
 * with GetLastSize holding the bytes written. The tests cover padding for lengths 0 to 40, the
 * base64 form with its trailing NUL, how keys are fitted, and failure lines on stderr. They also
 * cover DecryptStr and the global TConfig cheat-mode check, which decrypts a code against the
 * computer id.
 */
#include "nblib/store/encrypt.h"

#include "nblib/base/config.h"
#include "nblib/store/base64.h"
#include "nblib/store/cheat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Deterministic bytes that wrap through all 256 values: byte i is (i*37 + seed*11 + 5) & 0xff, so
// seed 0 starts with 5, then 42.
std::string Bytes(int n, int seed) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((i * 37 + seed * 11 + 5) & 0xff);
    return s;
}

// Runs both steps of the protocol; the second call must return 0, and GetLastSize must repeat the
// size the query gave.
std::vector<char> Encrypt(TEncrypt& e, std::string const& plain, bool base64) {
    unsigned need = e.EncryptBinary(plain.data(), unsigned(plain.size()), nullptr, 0, base64);
    std::vector<char> out(need);
    EXPECT_EQ(e.EncryptBinary(plain.data(), unsigned(plain.size()), out.data(), need, base64), 0u);
    EXPECT_EQ(e.GetLastSize(), need);
    return out;
}

// Decrypts as callers do: size first, then into a buffer of that size.
std::string Decrypt(TEncrypt& e, std::vector<char> const& cipher, unsigned length, bool base64) {
    unsigned need = e.DecryptBinary(cipher.data(), length, nullptr, 0, base64);
    std::vector<char> out(need);
    // A need of 0, from empty plain text or a failed decryption, skips the second call and yields
    // an empty string.
    if (need) {
        EXPECT_EQ(e.DecryptBinary(cipher.data(), length, out.data(), need, base64), 0u);
    }
    return std::string(out.begin(), out.end());
}

} // namespace

TEST(Encrypt, EveryLengthRoundTrips) {
    TEncrypt e("Zq3vT9pLm2Xa");
    for (int n = 0; n <= 40; ++n) {
        std::string plain = Bytes(n, n);
        auto raw = Encrypt(e, plain, false);
        // Padding always reaches the next multiple of 8 and adds a whole block when n already is
        // one: n=0 gives 8, n=8 gives 16, n=13 gives 16.
        EXPECT_EQ(raw.size(), size_t((n / 8 + 1) * 8)) << n;
        EXPECT_EQ(Decrypt(e, raw, unsigned(raw.size()), false), plain) << n;

        auto text = Encrypt(e, plain, true);
        // The base64 output carries a NUL beyond the encoded length, so decryption is handed the
        // size minus one.
        ASSERT_EQ(text.size(), Base64EncodeGetLength(raw.size()) + 1) << n;
        EXPECT_EQ(text.back(), '\0');
        EXPECT_EQ(Decrypt(e, text, unsigned(text.size() - 1), true), plain) << n;
    }
}

TEST(Encrypt, SizesAndBuffers) {
    TEncrypt e("abcdefghijkl");
    char const plain[13] = "thirteen byt";
    // Too small a buffer is reported by the size and left untouched.
    std::vector<char> small(15, '#');
    // A 15-byte buffer for a 16-byte result makes the call return the needed size instead of 0,
    // and it writes nothing.
    EXPECT_EQ(e.EncryptBinary(plain, 13, small.data(), 15, false), 16u);
    EXPECT_EQ(std::string(small.begin(), small.end()), std::string(15, '#'));
    // A null buffer is a size query whatever length comes with it.
    EXPECT_EQ(e.EncryptBinary(plain, 13, nullptr, 100, false), 16u);
    // In base64 the 16 cipher bytes become 24 characters plus the NUL, hence 25.
    EXPECT_EQ(e.EncryptBinary(plain, 13, nullptr, 0, true), 25u);
    EXPECT_EQ(e.EncryptBinary(plain, 8, nullptr, 0, false), 16u);
    EXPECT_EQ(e.EncryptBinary(plain, 0, nullptr, 0, false), 8u);

    std::vector<char> exact(16);
    EXPECT_EQ(e.EncryptBinary(plain, 13, exact.data(), 16, false), 0u);
    EXPECT_EQ(e.GetLastSize(), 16u);
    // The query reports the original 13 bytes, not the padded 16, so the padding length is
    // recovered from the data.
    EXPECT_EQ(e.DecryptBinary(exact.data(), 16, nullptr, 0, false), 13u);
    std::vector<char> back(12);
    // One byte short of the plain length fails as it did for encryption, by returning the needed
    // 13.
    EXPECT_EQ(e.DecryptBinary(exact.data(), 16, back.data(), 12, false), 13u);
    back.resize(13);
    EXPECT_EQ(e.DecryptBinary(exact.data(), 16, back.data(), 13, false), 0u);
    EXPECT_EQ(e.GetLastSize(), 13u);
    EXPECT_EQ(std::memcmp(back.data(), plain, 13), 0);
}

TEST(Encrypt, KeyFitting) {
    struct Case {
        char const* a;
        char const* b;
        bool same;
    } const cases[] = {
        {"short", "shortAAAAAAA", true},                // filled with 'A'
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIAAA", true}, // cut, and 9-11 ignored
        {"abcdefghiXYZ", "abcdefghiQQQ", true},         // only 9 characters count
        {"", "AAAAAAAAAAAA", true},
        {"abcdefghiXYZ", "abcdefghjXYZ", false},
        {"key1", "key2", false},
    };
    std::string plain = "the same plain text";
    for (auto const& c : cases) {
        TEncrypt ea(c.a), eb(c.b);
        // Equal cipher text stands for an equal effective key. Short keys are filled with 'A' to
        // twelve characters and long ones are cut, so an empty key matches twelve 'A's. Only the
        // first nine characters make a difference.
        EXPECT_EQ(Encrypt(ea, plain, false) == Encrypt(eb, plain, false), c.same) << c.a << " / " << c.b;
    }
}

TEST(Encrypt, WrongKeyOrDamagedDataGivesEmptyAndDebugLine) {
    TEncrypt good("Zq3vT9pLm2Xa"), wrong("Hb8sW1nRk4Ye");
    std::string plain = "a secret worth keeping";
    auto raw = Encrypt(good, plain, false);

    struct Case {
        char const* what;
        TEncrypt* key;
        std::vector<char> data;
        unsigned length;
    };
    // Each case must fail: a foreign key, a cut at the first block, a cut inside a block, no data
    // at all, and below, a bit flipped in the last block.
    std::vector<Case> cases = {
        {"wrong key", &wrong, raw, unsigned(raw.size())},
        {"cut to a block boundary", &good, raw, 8},
        {"cut inside a block", &good, raw, unsigned(raw.size() - 3)},
        {"empty", &good, raw, 0},
    };
    auto flipped = raw;
    flipped.back() ^= 0x40;
    cases.push_back({"last block damaged", &good, flipped, unsigned(flipped.size())});

    for (auto& c : cases) {
        // Hand over exactly length bytes so that reading past them shows.
        std::vector<char> exact(c.data.begin(), c.data.begin() + c.length);
        testing::internal::CaptureStderr();
        // Failure shows as a size of 0 from the query, together with a line containing "does not
        // decrypt" on stderr.
        unsigned need = c.key->DecryptBinary(exact.data(), c.length, nullptr, 0, false);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(need, 0u) << c.what;
        EXPECT_NE(err.find("does not decrypt"), std::string::npos) << c.what;
        // The key itself never appears in the output.
        EXPECT_EQ(err.find("Zq3vT9pLm"), std::string::npos);
        EXPECT_EQ(err.find("Hb8sW1nRk"), std::string::npos);
    }
}

TEST(Encrypt, DecryptStr) {
    TEncrypt e("Zq3vT9pLm2Xa");
    std::string plain = "4F3A-99C1";
    auto text = Encrypt(e, plain, true);
    // DecryptStr takes NUL-ended base64 text, decodes and decrypts it, and returns the plain text.
    EXPECT_STREQ(e.DecryptStr(str(text.data())).c_str(), plain.c_str());

    // The plain text ends at its first NUL.
    std::string withNul("ab\0cd", 5);
    text = Encrypt(e, withNul, true);
    EXPECT_STREQ(e.DecryptStr(str(text.data())).c_str(), "ab");

    testing::internal::CaptureStderr();
    // Bad base64 and empty input both give an empty string; stderr is captured only to keep their
    // failure lines out of the output.
    EXPECT_EQ(e.DecryptStr(str("not base64 at all!")).length(), 0u);
    EXPECT_EQ(e.DecryptStr(str()).length(), 0u);
    testing::internal::GetCapturedStderr();
}

TEST(Encrypt, CheatCodeUnlocksOnlyForThisComputer) {
    // TConfig is global, so it is cleared here and again at the end, where the decrypter installed
    // by nbInstallCheatMode is also removed.
    TConfig::Clear();
    nbInstallCheatMode();
    str key("Zq3vT9pLm2Xa");
    TConfig::SetConfig(str(TConfig::kComputerId), str("0123456789ABCDEF0123456789ABCDEF"));

    // A valid cheat code is the base64 encryption, under the configured key, of the computer id it
    // unlocks.
    auto codeFor = [&](std::string const& id) {
        TEncrypt e(key);
        auto text = Encrypt(e, id, true);
        return str(text.data());
    };
    // The code arrives before the key: nothing is decided until both exist.
    TConfig::SetConfig(str(TConfig::kCheatCode), codeFor("0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_STREQ(TConfig::GetConfig(str(TConfig::kCheatMode), str("unset")).c_str(), "unset");
    TConfig::SetConfig(str(TConfig::kEncryptionKey), key);
    EXPECT_STREQ(TConfig::GetConfig(str(TConfig::kCheatMode), str()).c_str(), "1");

    TConfig::SetConfig(str(TConfig::kCheatCode), codeFor("another machine"));
    // A code made for another id decrypts but does not match the configured id, so cheat mode
    // becomes 0.
    EXPECT_STREQ(TConfig::GetConfig(str(TConfig::kCheatMode), str()).c_str(), "0");

    testing::internal::CaptureStderr();
    TConfig::SetConfig(str(TConfig::kCheatCode), str("garbage"));
    testing::internal::GetCapturedStderr();
    // Text that does not decrypt leaves cheat mode at 0.
    EXPECT_STREQ(TConfig::GetConfig(str(TConfig::kCheatMode), str()).c_str(), "0");
    TConfig::SetCheatDecrypter(nullptr);
    TConfig::Clear();
}
