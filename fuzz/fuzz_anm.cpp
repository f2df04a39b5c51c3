// The ".anm" animation reader on arbitrary bytes, through a memory file as
// the engine opens it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/render/animfile.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::vector<unsigned char> file(data, data + size);
    file.push_back(0);
    TFile::AddMemoryFile(str("fuzz.anm"), file.data(), static_cast<unsigned int>(size));
    TAnimationDesc desc;
    if (nbReadAnimationAnm("fuzz.anm", &desc)) {
        // An accepted description holds what it says it holds.
        if (desc.mFrameCount != static_cast<int>(desc.mFrames.size()))
            __builtin_trap();
    }
    TFile::AddMemoryFile(str("fuzz.anm"), nullptr, 0);
    return 0;
}
