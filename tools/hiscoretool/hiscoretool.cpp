// hiscoretool dump FILE: deciphers a high-score file and prints its document.
#include "nblib/store/hiscore.h"
#include "toolkey.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    str key = nbToolKey(argc, argv);
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fprintf(stderr, "usage: hiscoretool [--key-file PATH] dump FILE\n");
        return 2;
    }
    if (key.length() == 0) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    str document;
    bool checksumOk = false;
    if (!TNbHiscores::DecodeFile(key, bytes.data(), bytes.size(), &document, &checksumOk)) {
        std::fprintf(stderr, "%s: %s\n", argv[2],
                     bytes.size() < 9 ? "too short to be a high-score file"
                     : checksumOk     ? "does not decipher with this key"
                                      : "checksum does not match (damaged, or another key)");
        return 1;
    }
    std::fwrite(document.c_str(), 1, document.length(), stdout);
    return 0;
}
