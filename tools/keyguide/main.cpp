// keyguide: the authoring guide's tables of description keys, from the same
// registry the load check reads. Linked with every library whole, so every
// window type's registrar is in, even of types nothing here calls.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/core/descriptionkeys.h"
#include "tools/keyguide/keyguide.h"

namespace {

char const* const kUsage =
    "usage: keyguide                 print the tables of every registered window type and nested table\n"
    "       keyguide --names         print the registered schemas' names, one a line\n"
    "       keyguide --check FILE    exit 1 when FILE's generated part differs from the registry\n"
    "       keyguide --write FILE    replace FILE's generated part with the registry's tables\n"
    "The generated part lies between the lines\n  %s\nand\n  %s\n";

int Usage(FILE* to, int status)
{
    std::fprintf(to, kUsage, kKeyGuideBegin, kKeyGuideEnd);
    return status;
}

bool ReadWhole(char const* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return !in.bad();
}

// Written beside the file and renamed over it, so a failed write leaves the
// old guide whole.
bool WriteWhole(char const* path, std::string const& text)
{
    std::string const temporary = std::string(path) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int CheckOrWrite(char const* path, bool write)
{
    std::string document;
    if (!ReadWhole(path, &document)) {
        std::fprintf(stderr, "keyguide: cannot read %s\n", path);
        return 2;
    }
    std::string section;
    if (!nbKeyGuideSection(document, &section)) {
        std::fprintf(stderr, "keyguide: %s has no generated part: it needs the lines\n  %s\nand\n  %s\n", path,
                     kKeyGuideBegin, kKeyGuideEnd);
        return 2;
    }
    std::string const fresh = nbKeyGuideMarkdown();
    if (section == fresh)
        return 0;
    if (!write) {
        std::fprintf(stderr,
                     "keyguide: %s: the tables of window types and keys differ from what the load check knows.\n"
                     "Refresh them with: cmake --build build --target keyguide-refresh\n"
                     "(or: build/bin/keyguide --write %s)\n",
                     path, path);
        return 1;
    }
    std::string result;
    nbKeyGuideReplace(document, fresh, &result);
    if (!WriteWhole(path, result)) {
        std::fprintf(stderr, "keyguide: cannot write %s\n", path);
        return 2;
    }
    std::printf("keyguide: %s refreshed\n", path);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        std::fputs(nbKeyGuideMarkdown().c_str(), stdout);
        return 0;
    }
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")))
        return Usage(stdout, 0);
    if (argc == 2 && !std::strcmp(argv[1], "--names")) {
        for (TDescriptionSchema const* schema : nbDescriptionSchemas())
            std::printf("%s\n", schema->name);
        return 0;
    }
    if (argc == 3 && !std::strcmp(argv[1], "--check"))
        return CheckOrWrite(argv[2], false);
    if (argc == 3 && !std::strcmp(argv[1], "--write"))
        return CheckOrWrite(argv[2], true);
    return Usage(stderr, 2);
}
