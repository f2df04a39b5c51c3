#include "toolkey.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

str nbToolKey(int& argc, char** argv) {
    std::string key;
    bool fromFile = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--key-file") != 0) continue;
        std::ifstream in(argv[i + 1]);
        if (!in) {
            std::fprintf(stderr, "cannot read the key file %s\n", argv[i + 1]);
            return str();
        }
        std::getline(in, key);
        if (!key.empty() && key.back() == '\r') key.pop_back();
        fromFile = true;
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        break;
    }
    if (!fromFile) {
        char const* env = std::getenv("NB_ENCRYPTIONKEY");
        if (env) key = env;
    }
    if (key.empty()) std::fprintf(stderr, "no key: give --key-file PATH or set NB_ENCRYPTIONKEY\n");
    return str(key.c_str());
}
