/*
 * Builds a new vector font on a fresh heap copy of the built-in font image on each call.
 */
#include "nblib/render/builtinfont.h"

#include <algorithm>

#include "nblib/render/mvecfont.h"

TMvecFont* nbNewBuiltinFont()
{
    auto* image = new unsigned char[gBuiltinFontSize];
    std::copy(gBuiltinFont, gBuiltinFont + gBuiltinFontSize, image);
    return new TMvecFont(image, gBuiltinFontSize);
}
