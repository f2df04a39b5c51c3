// Builds a vector font on arbitrary bytes and rasterises every glyph (up to
// a limit) with and without strokes, italic and rotation. No target is
// selected and no renderer exists, so the spans are made and dropped.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "nblib/render/minivecdraw.h"
#include "nblib/render/mvecfont.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto* image = new unsigned char[size ? size : 1];
    std::copy(data, data + size, image);
    TMvecFont font(image, size);
    font.GetAscent();
    font.GetLeading(true);
    font.GetGlyphIndex(size ? data[0] : 0);

    // A rasteriser per input: programs are keyed by address, and this
    // image's addresses may come back for the next input.
    TNbMiniVecDraw draw;
    draw.Calibrate();
    draw.SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
    draw.Start(3.25f, 7.5f, nullptr);
    int count = std::min(font.GetGlyphCount(), 64);
    for (int i = 0; i < count; ++i) {
        draw.mScaleX = draw.mScaleY = 0.5f;
        draw.mStrokeWidth[0] = draw.mStrokeWidth[1] = 0;
        draw.mItalic = false;
        draw.mCos = 1;
        draw.mSin = 0;
        draw.DrawGlyph(font, i, i * 5, 0);
        draw.DrawGlyph(font, i, i * 5, 0); // replayed
        draw.mScaleX = 1.5f;
        draw.mScaleY = 1.5f * font.GetGlyphScaleY(i);
        draw.mStrokeWidth[0] = 1.5f;
        draw.mStrokeWidth[1] = 0.5f;
        draw.mItalic = true;
        draw.mCos = 0.8f;
        draw.mSin = 0.6f;
        draw.DrawGlyph(font, i, -3, 2);
    }
    draw.Stop();
    return 0;
}
