// Sizes shared by the decoders and the texture loader.
#include "nblib/render/imagefile.h"

#include <cstdlib>
#include <cstring>

#include "nblib/render/texturedata.h"

unsigned int nbPowerOfTwo(unsigned int n)
{
    unsigned int p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

int nbImageSide(int width, int height)
{
    int larger = width > height ? width : height;
    return static_cast<int>(nbPowerOfTwo(larger > 0 ? static_cast<unsigned int>(larger) : 0u));
}

unsigned char* nbNewImageBuffer(unsigned int width, unsigned int height, int* side, bool writesImage)
{
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    int s = nbImageSide(static_cast<int>(width), static_cast<int>(height));
    size_t rowBytes = static_cast<size_t>(s) * 4;
    if (!writesImage) {
        auto* pixels = static_cast<unsigned char*>(calloc(rowBytes, static_cast<size_t>(s)));
        if (pixels)
            *side = s;
        return pixels;
    }
    // Memory the heap hands back from an earlier picture is already made;
    // clearing just the margins spares a pass over the picture itself.
    auto* pixels = static_cast<unsigned char*>(malloc(rowBytes * static_cast<size_t>(s)));
    if (!pixels)
        return nullptr;
    size_t imageBytes = static_cast<size_t>(width) * 4;
    if (imageBytes < rowBytes) {
        for (size_t y = 0; y < height; ++y)
            memset(pixels + y * rowBytes + imageBytes, 0, rowBytes - imageBytes);
    }
    memset(pixels + height * rowBytes, 0, (static_cast<size_t>(s) - height) * rowBytes);
    *side = s;
    return pixels;
}
