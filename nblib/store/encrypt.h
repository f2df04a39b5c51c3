// TEncrypt: Blowfish (ECB, byte padding) keyed from a 12-character key
// string, normally the configuration value "encryptionkey". Output is raw
// bytes or Base64 text. The key is never written anywhere.
#pragma once

#include "nblib/base/str.h"

#include <memory>
#include <vector>

class TBlowfish;

class TEncrypt {
public:
    // The key is fitted to 12 characters (filled with 'A' or cut), its last
    // three become "AAA", and its Base64 decoding (9 bytes) keys the cipher.
    explicit TEncrypt(str key);
    ~TEncrypt();
    TEncrypt(TEncrypt const&) = delete;
    TEncrypt& operator=(TEncrypt const&) = delete;

    // 0 on success; otherwise the size out must have (nothing is written).
    // With base64 the output is text with a terminating NUL.
    unsigned int EncryptBinary(void const* in, unsigned int length, void* out, unsigned int outSize, bool base64);

    // 0 on success; otherwise the size out must have. Data that does not
    // decrypt with a sound padding (wrong key, damaged or cut data) gives an
    // empty result and a debug line.
    unsigned int DecryptBinary(void const* in, unsigned int length, void* out, unsigned int outSize, bool base64);

    // The raw enciphered bytes of length bytes of in, ciphered once.
    std::vector<unsigned char> EncryptBytes(void const* in, unsigned int length);

    // The plain bytes of length raw enciphered bytes. False, with out empty,
    // when they do not decrypt or decrypt to nothing.
    bool DecryptBytes(void const* in, unsigned int length, std::vector<unsigned char>& out);

    // Base64 text to the plain string (up to its first NUL); empty on failure.
    str DecryptStr(str text);

    // Bytes written by the last successful EncryptBinary or DecryptBinary.
    unsigned int GetLastSize() const;

private:
    std::unique_ptr<TBlowfish> mBlowfish;
};
