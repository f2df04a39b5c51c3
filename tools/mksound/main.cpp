// mksound DESCRIPTION OUTPUT.ogg: makes an Ogg Vorbis file from a sound
// description; the usage text below is the description language.
// mksound --wave INPUT.wav OUTPUT.ogg: encodes a recording, such as a voice
// line spoken at build time.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/mksound/mksound.h"

namespace {

char const kUsage[] =
    "usage: mksound DESCRIPTION OUTPUT.ogg\n"
    "       mksound --wave INPUT.wav OUTPUT.ogg\n"
    "       mksound --help\n"
    "Makes an Ogg Vorbis file from a sound description; the same description\n"
    "always gives the same bytes. A description has one statement a line;\n"
    "'#' starts a comment; values are key=value, times in seconds.\n"
    "  sound rate=44100 channels=1 seconds=S quality=0.4\n"
    "        the sound itself, first: samples a second (1000 to 192000),\n"
    "        channels (1 to 8), its length (seconds=, or frames=N for an\n"
    "        exact count; ten minutes at most) and the encoder's quality\n"
    "        (-0.1 to 1); loop=1 makes a loop: a voice that runs past the\n"
    "        end goes on from the start\n"
    "  tone  freq=F amp=0.5 wave=sine\n"
    "        one frequency; wave is sine, square, saw or triangle\n"
    "  chord freqs=F1,F2,... amp=0.5 wave=sine\n"
    "        several frequencies mixed at the one level\n"
    "  noise amp=0.5 seed=1\n"
    "        white noise; the seed chooses which\n"
    "Every tone, chord and noise also takes:\n"
    "  start=0      when it begins\n"
    "  length=L     how long it lasts (default: to the end of the sound)\n"
    "  channel=C    the one channel it sounds in, from 0 (default: all)\n"
    "  attack=0 decay=0 sustain=1 release=0\n"
    "               its envelope: the rise to full level, the fall to the\n"
    "               sustain level, that level, and the fade at its end\n"
    "The values shown are the defaults. A voice that would write nothing (a\n"
    "channel or a start beyond the sound) is an error; samples that add\n"
    "up beyond full scale are held there (clipped), with a warning.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        fputs(kUsage, stdout);
        return 0;
    }
    bool const wave = argc == 4 && std::strcmp(argv[1], "--wave") == 0;
    if (argc != 3 && !wave) {
        fputs(kUsage, stderr);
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
    std::vector<std::string> warnings;
    bool const made = wave ? nbEncodeWave(std::vector<unsigned char>(bytes.begin(), bytes.end()), &ogg, &error)
                           : nbMakeSound(bytes, &ogg, &error, &warnings);
    for (std::string const& warning : warnings)
        fprintf(stderr, "mksound: %s: warning: %s\n", input, warning.c_str());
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
