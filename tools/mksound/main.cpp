// mksound DESCRIPTION OUTPUT.ogg: makes an Ogg Vorbis file from a sound
// description (see mksound.h for the language).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/mksound/mksound.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: mksound DESCRIPTION OUTPUT.ogg\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "mksound: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<unsigned char> ogg;
    std::string error;
    if (!nbMakeSound(text.str(), &ogg, &error)) {
        fprintf(stderr, "mksound: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(ogg.data()), std::streamsize(ogg.size()));
    out.close();
    if (!out) {
        fprintf(stderr, "mksound: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
