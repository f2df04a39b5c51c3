// The older XML form of the preference file, built around a document: the
// document enciphered as Base64 in "data1", its check number in "data2"
// (plus checkOffset, to make a wrong one). Shared by the store's tests and
// its fuzz target.
#pragma once

#include <vector>

#include "nblib/base/str.h"
#include "nblib/files/xml.h"
#include "nblib/store/encrypt.h"

inline str LegacyPrefsFile(str key, str const& document, int checkOffset = 0)
{
    TEncrypt cipher(key);
    unsigned int n = cipher.EncryptBinary(document.c_str(), document.length() + 1, nullptr, 0, true);
    std::vector<char> base64(n);
    cipher.EncryptBinary(document.c_str(), document.length() + 1, base64.data(), n, true);
    unsigned int check = 0;
    for (unsigned int i = 0; i < document.length(); ++i)
        check ^= static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(document[i]))) << (8 * (i % 4));
    TXmlNode file;
    file.CreateChild("data1")->SetAttribute("data", base64.data());
    file.CreateChild("data2")->SetAttribute("data", static_cast<int>(check) + checkOffset);
    return file.AsString();
}
