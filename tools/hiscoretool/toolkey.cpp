#include "toolkey.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Takes "--key-file PATH" out of argv (adjusting argc) and returns the key.
str ToolKey(int& argc, char** argv) {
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

} // namespace

bool nbToolDumpArgs(int argc, char** argv, char const* tool, str* key, std::vector<unsigned char>* bytes,
                    int* status) {
    *key = ToolKey(argc, argv);
    *status = 2;
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fprintf(stderr, "usage: %s [--key-file PATH] dump FILE\n", tool);
        return false;
    }
    if (key->length() == 0) return false;
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        *status = 1;
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    *status = 0;
    return true;
}
