// The XML animation reader on arbitrary bytes (plain or "ZXML"-packed),
// through a memory file as the engine opens it. The reader writes its
// messages to standard error: run with -close_fd_mask=2 to keep them out of
// the fuzzer's output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/render/animfile.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::vector<unsigned char> file(data, data + size);
    file.push_back(0);
    TFile::AddMemoryFile(str("fuzz.xml"), file.data(), static_cast<unsigned int>(size));
    TAnimationDesc desc;
    nbReadAnimationXml("fuzz.xml", str("fuzz"), &desc);
    if (desc.mFrameCount != static_cast<int>(desc.mFrames.size()))
        __builtin_trap();
    TFile::AddMemoryFile(str("fuzz.xml"), nullptr, 0);
    return 0;
}
