// A texture painted pixel by pixel, for the suites that draw or hit-test
// known pictures.
#pragma once

#include <memory>

#include "nblib/base/colour.h"
#include "nblib/render/texture.h"

namespace testsupport {

// A w x h texture whose pixel (x, y) is colour(x, y) (a TColor32 or a packed
// 32-bit value); null when it cannot be made or locked.
template <class Colour>
std::shared_ptr<TTexture> Painted(unsigned int w, unsigned int h, Colour colour)
{
    std::shared_ptr<TTexture> t = TTexture::Create(w, h, true);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!t || !t->Lock(&pixels, &pitch))
        return nullptr;
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x)
            pixels[y * pitch + x] = TColor32(colour(x, y));
    t->Unlock();
    return t;
}

}  // namespace testsupport
