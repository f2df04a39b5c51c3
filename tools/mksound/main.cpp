// mksound DESCRIPTION OUTPUT.ogg: makes an Ogg Vorbis file from a sound
// description (see mksound.h for the language).
// mksound --wave INPUT.wav OUTPUT.ogg: encodes a recording, such as a voice
// line spoken at build time.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/mksound/mksound.h"

int main(int argc, char** argv) {
    bool const wave = argc == 4 && std::strcmp(argv[1], "--wave") == 0;
    if (argc != 3 && !wave) {
        fprintf(stderr, "usage: mksound DESCRIPTION OUTPUT.ogg\n       mksound --wave INPUT.wav OUTPUT.ogg\n");
        return 2;
    }
    char const* input = argv[argc - 2];
    char const* output = argv[argc - 1];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        fprintf(stderr, "mksound: cannot read %s\n", input);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<unsigned char> ogg;
    std::string error;
    std::string const bytes = text.str();
    bool const made = wave ? nbEncodeWave(std::vector<unsigned char>(bytes.begin(), bytes.end()), &ogg, &error)
                           : nbMakeSound(bytes, &ogg, &error);
    if (!made) {
        fprintf(stderr, "mksound: %s: %s\n", input, error.c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(ogg.data()), std::streamsize(ogg.size()));
    out.close();
    if (!out) {
        fprintf(stderr, "mksound: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
