/*
 * TEncrypt wraps TBlowfish: it turns a text key into cipher key bytes and encrypts or decrypts raw
 * buffers, byte vectors and Base64 text. The buffer calls follow a two-step size protocol. A null
 * or too-small out returns the size needed and writes nothing. A call that writes returns 0 and
 * stores the byte count in the cipher's mLastSize, which GetLastSize reads.
 */
#include "nblib/store/encrypt.h"

#include "nblib/base/debug.h"
#include "nblib/store/base64.h"
#include "nblib/store/blowfish.h"

#include <cstring>
#include <vector>

namespace {

constexpr unsigned kKeyLength = 12;

} // namespace

// The key text is cut or padded with 'A' to 12 characters, which decode as Base64 to 9 bytes. For
// example, "abc" becomes "abcAAAAAAAAA".
TEncrypt::TEncrypt(str key) : mBlowfish(std::make_unique<TBlowfish>()) {
    char text[kKeyLength];
    std::memset(text, 'A', sizeof text);
    unsigned n = key.length();
    std::memcpy(text, key.c_str(), n < kKeyLength ? n : kKeyLength);
    // Only the first nine characters carry key material.
    text[9] = text[10] = text[11] = 'A';

    unsigned char bytes[9];
    Base64Decode(bytes, text, kKeyLength);
    mBlowfish->Init(bytes, sizeof bytes);
    mBlowfish->mLastSize = 0;
}

TEncrypt::~TEncrypt() = default;

unsigned int TEncrypt::GetLastSize() const { return mBlowfish->mLastSize; }

unsigned int TEncrypt::EncryptBinary(void const* in, unsigned int length, void* out, unsigned int outSize,
                                     bool base64) {
    int e = 0;
    std::vector<unsigned char> cipher = mBlowfish->EncryptString(static_cast<char const*>(in), int(length), &e);
    if (!base64) {
        if (!out || outSize < unsigned(e)) return unsigned(e);
        std::memcpy(out, cipher.data(), cipher.size());
        mBlowfish->mLastSize = unsigned(e);
        return 0;
    }
    // The extra 1 is for the terminating NUL. For example, 5 input bytes pad to 8, encode to 12
    // characters and need 13; mLastSize includes the NUL.
    unsigned need = unsigned(Base64EncodeGetLength(unsigned(e))) + 1;
    if (!out || outSize < need) return need;
    unsigned long w = Base64Encode(out, cipher.data(), cipher.size());
    static_cast<char*>(out)[w] = 0;
    mBlowfish->mLastSize = need;
    return 0;
}

unsigned int TEncrypt::DecryptBinary(void const* in, unsigned int length, void* out, unsigned int outSize,
                                     bool base64) {
    char const* cipher = static_cast<char const*>(in);
    std::vector<unsigned char> decoded;
    // The Base64 text is decoded first. cipher then points into decoded, which stays alive through
    // the DecryptString call below.
    if (base64) {
        decoded.resize(Base64DecodeGetLength(length));
        unsigned long n = in ? Base64Decode(decoded.data(), in, length) : 0;
        decoded.resize(n);
        cipher = reinterpret_cast<char const*>(decoded.data());
        length = unsigned(n);
    }
    std::vector<unsigned char> plain;
    // A failed decryption is only logged: plain stays empty, so the call goes on with zero bytes
    // and returns 0.
    if (!mBlowfish->DecryptString(cipher, int(length), &plain))
        WriteDbg("TEncrypt: data does not decrypt with this key (%u bytes)", length);
    unsigned d = unsigned(plain.size());
    if (!out || outSize < d) return d;
    if (d) std::memcpy(out, plain.data(), d);
    mBlowfish->mLastSize = d;
    return 0;
}

std::vector<unsigned char> TEncrypt::EncryptBytes(void const* in, unsigned int length) {
    std::vector<unsigned char> cipher = mBlowfish->EncryptString(static_cast<char const*>(in), int(length));
    mBlowfish->mLastSize = unsigned(cipher.size());
    return cipher;
}

bool TEncrypt::DecryptBytes(void const* in, unsigned int length, std::vector<unsigned char>& out) {
    if (!mBlowfish->DecryptString(static_cast<char const*>(in), int(length), &out))
        WriteDbg("TEncrypt: data does not decrypt with this key (%u bytes)", length);
    // An empty result counts as failure even with valid padding, as when the input was a single
    // block of padding.
    if (out.empty()) return false;
    mBlowfish->mLastSize = unsigned(out.size());
    return true;
}

str TEncrypt::DecryptStr(str text) {
    // The first call only measures; a size of 0, from empty or undecipherable text, gives an empty
    // string.
    unsigned size = DecryptBinary(text.c_str(), text.length(), nullptr, 0, true);
    if (size < 1) return str();
    std::vector<char> buffer(size);
    DecryptBinary(text.c_str(), text.length(), buffer.data(), size, true);
    // strnlen stops at the first NUL, so plain text holding a NUL is cut there.
    return str(buffer.data(), strnlen(buffer.data(), size));
}
