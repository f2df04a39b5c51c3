// An animation description for the widgets' animated images: a strip of
// equal frames side by side in one image file, as anmtool writes it.
#pragma once

#include <string>

#include "tools/anmtool/anmwrite.h"

inline std::string StripAnimationXml(char const* image, int frames, int w, int h)
{
    TAnimationDesc desc;
    desc.mImageFile = str(image);
    for (int i = 0; i < frames; ++i) {
        TAnimFrame f;
        f.mX = i * w, f.mY = 0, f.mW = w, f.mH = h;
        desc.mFrames.push_back(f);
    }
    desc.Measure();
    return nbAnimXmlText(desc);
}
