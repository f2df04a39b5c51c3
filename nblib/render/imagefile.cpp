// Sizes shared by the decoders and the texture loader.
#include "nblib/render/imagefile.h"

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
