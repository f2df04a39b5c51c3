// hiscoretool dump FILE: deciphers a high-score file and prints its document.
// The passwords of account records are not shown: their values are masked.
#include "nblib/store/hiscore.h"
#include "toolkey.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every pass="..." attribute value becomes "********". The writer escapes
// quotes inside values, so a value ends at the next quote.
std::string MaskPasswords(std::string text) {
    std::string const mark = "pass=\"";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        if (at > 0 && !std::isspace(static_cast<unsigned char>(text[at - 1]))) continue;
        std::size_t const start = at + mark.size();
        std::size_t const end = text.find('"', start);
        if (end == std::string::npos) break;
        if (end > start) text.replace(start, end - start, "********");
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    str key;
    std::vector<unsigned char> bytes;
    int status = 0;
    if (!nbToolDumpArgs(argc, argv, "hiscoretool", &key, &bytes, &status)) return status;
    str document;
    bool checksumOk = false;
    bool wrongKey = false;
    if (!TNbHiscores::DecodeFile(key, bytes.data(), bytes.size(), &document, &checksumOk, &wrongKey)) {
        std::fprintf(stderr, "%s: %s\n", argv[argc - 1],
                     bytes.size() < 9 ? "too short to be a high-score file"
                     : wrongKey       ? "wrong key: nothing in it deciphers with this key"
                     : checksumOk     ? "does not decipher with this key"
                                      : "damaged: the checksum does not match");
        return 1;
    }
    std::string const shown = MaskPasswords(document.c_str());
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    return 0;
}
