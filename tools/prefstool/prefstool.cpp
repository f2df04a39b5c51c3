// prefstool dump FILE: prints every install key, slot and value of a
// preference file. Text values are printed quoted, others as hexadecimal.
#include "nblib/store/prefs.h"
#include "../hiscoretool/toolkey.h"

#include <cstdio>
#include <string>
#include <vector>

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
    str key;
    std::vector<unsigned char> bytes;
    int status = 0;
    if (!nbToolDumpArgs(argc, argv, "prefstool", &key, &bytes, &status)) return status;
    // Read-only, through the literal-path form of resource names, so that
    // the old XML form is listed too.
    TPrefs prefs(false, key, str((std::string("::") + argv[argc - 1]).c_str()), str());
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
    if (prefs.IsWrongKey()) {
        std::printf("(wrong key: the file was written with another key)\n");
        return 1;
    }
    if (prefs.IsRestored()) {
        std::printf("(cut short or damaged: listed from %s.prev, the form its last save replaced)\n", argv[argc - 1]);
        return 1;
    }
    if (prefs.IsDamaged()) {
        std::printf("(damaged: the listing stops where the damage begins)\n");
        return 1;
    }
    return 0;
}
