// Feeds arbitrary bytes to the three image decoders through a memory file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/render/imagefile.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the decoder; the rest is the file.
    std::vector<unsigned char> file(data + 1, data + size);
    file.push_back(0);
    TFile::AddMemoryFile(str("fuzz.img"), file.data(), static_cast<unsigned int>(size - 1));
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, side = 0, alpha = 0;
    unsigned long key = 0;
    switch (data[0] % 3) {
    case 0:
        if (EzPngLoadImage("fuzz.img", &pixels, &width, &height, &side, &key, &alpha))
            EzPngFreeImage(pixels);
        break;
    case 1:
        if (EzJpegLoadImage("fuzz.img", &pixels, &width, &height, &side))
            EzJpegFreeImage(pixels);
        break;
    default:
        if (EzJp2LoadImage("fuzz.img", &pixels, &width, &height, &side, &alpha))
            EzJp2FreeImage(pixels);
        break;
    }
    TFile::AddMemoryFile(str("fuzz.img"), nullptr, 0);
    return 0;
}
