// zxml: the "ZXML" container from the command line.
//
//   zxml pack IN OUT     pack the text of IN into a container
//   zxml unpack IN OUT   unpack a container back to its text

#include "nblib/files/zxml.h"
#include "tools/zxml/wholefile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "pack") != 0 && std::strcmp(argv[1], "unpack") != 0)) {
        std::fprintf(stderr, "usage: zxml pack|unpack IN OUT\n");
        return 2;
    }
    bool pack = std::strcmp(argv[1], "pack") == 0;
    std::vector<char> in;
    if (!nbToolReadFile(argv[2], &in)) return 1;

    std::vector<char> out;
    if (pack) {
        if (!nbZxmlPack(in.data(), in.size(), &out)) {
            std::fprintf(stderr, "zxml: cannot pack %s (%zu bytes)\n", argv[2], in.size());
            return 1;
        }
    } else if (!nbZxmlUnpack(in.data(), in.size(), &out)) {
        std::fprintf(stderr, "zxml: %s is not a valid container\n", argv[2]);
        return 1;
    }
    return nbToolWriteFile(argv[3], out.data(), out.size()) ? 0 : 1;
}
