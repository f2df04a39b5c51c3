// prefstool dump FILE: prints every install key, slot and value of a
// preference file. Text values are printed quoted, others as hexadecimal.
#include "nblib/store/prefs.h"
#include "../hiscoretool/toolkey.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PrintValue(TPrefs::TBytes const& value) {
    bool text = !value.empty() && value.back() == 0;
    for (std::size_t i = 0; text && i + 1 < value.size(); ++i)
        if (value[i] < 0x20 || value[i] == 0x7F) text = false;
    if (text) {
        std::printf("\"%s\"\n", reinterpret_cast<char const*>(value.data()));
        return;
    }
    std::printf("[%zu bytes]", value.size());
    for (unsigned char b : value) std::printf(" %02x", b);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    str key = nbToolKey(argc, argv);
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fprintf(stderr, "usage: prefstool [--key-file PATH] dump FILE\n");
        return 2;
    }
    if (key.length() == 0) return 2;
    std::FILE* probe = std::fopen(argv[2], "rb");
    if (!probe) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::fclose(probe);
    TPrefs prefs(false, key, str((std::string("::") + argv[2]).c_str()), str());
    for (auto const& [installKey, slots] : prefs.GetSets()) {
        std::printf("install key \"%s\": %zu slot(s)\n", installKey.c_str(), slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (i == 0)
                std::printf("  global\n");
            else
                std::printf("  user %zu\n", i - 1);
            for (auto const& [name, value] : slots[i]) {
                std::printf("    %s = ", name.c_str());
                PrintValue(value);
            }
        }
    }
    if (prefs.IsDamaged()) {
        std::printf("(damaged: the listing stops where the damage begins)\n");
        return 1;
    }
    return 0;
}
