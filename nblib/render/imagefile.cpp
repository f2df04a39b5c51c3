// Sizes shared by the decoders and the texture loader.
#include "nblib/render/imagefile.h"

#include <cstdlib>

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

unsigned char* nbNewImageBuffer(unsigned int width, unsigned int height, int* side)
{
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    int s = nbImageSide(static_cast<int>(width), static_cast<int>(height));
    auto* pixels = static_cast<unsigned char*>(calloc(static_cast<size_t>(s) * 4, static_cast<size_t>(s)));
    if (pixels)
        *side = s;
    return pixels;
}
