// Feeds arbitrary bytes to mksound's recording encoder, which reads the
// voice lines a speech program writes at build time (RIFF/WAVE files).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mksound/mksound.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // Long inputs only make the encoder slow, not its reading more thorough.
    if (size > 64 * 1024)
        return 0;
    std::vector<unsigned char> const wave(data, data + size);
    std::vector<unsigned char> ogg;
    std::string error;
    nbEncodeWave(wave, &ogg, &error);
    return 0;
}
