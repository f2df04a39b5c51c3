// hiscoretool dump FILE: deciphers a high-score file and prints its document.
#include "nblib/store/hiscore.h"
#include "toolkey.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    str key;
    std::vector<unsigned char> bytes;
    int status = 0;
    if (!nbToolDumpArgs(argc, argv, "hiscoretool", &key, &bytes, &status)) return status;
    str document;
    bool checksumOk = false;
    if (!TNbHiscores::DecodeFile(key, bytes.data(), bytes.size(), &document, &checksumOk)) {
        std::fprintf(stderr, "%s: %s\n", argv[argc - 1],
                     bytes.size() < 9 ? "too short to be a high-score file"
                     : checksumOk     ? "does not decipher with this key"
                                      : "checksum does not match (damaged, or another key)");
        return 1;
    }
    std::fwrite(document.c_str(), 1, document.length(), stdout);
    return 0;
}
