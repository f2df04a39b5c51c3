// Animated textures on real offscreen frames: sheets and descriptions made
// with anmtool's writer and registered as memory files.
#pragma once

#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "nblib/base/colour.h"
#include "nblib/render/animfile.h"
#include "nblib/render/renderer.h"
#include "tests/render/imagewriters.h"
#include "tests/render/renderfixture.h"
#include "tools/anmtool/anmwrite.h"

constexpr unsigned int kAnimBlack = 0xFF000000u;
constexpr unsigned int kAnimRed = 0xFFFF0000u;
constexpr unsigned int kAnimGreen = 0xFF00FF00u;
constexpr unsigned int kAnimBlue = 0xFF0000FFu;
constexpr unsigned int kAnimWhite = 0xFFFFFFFFu;
constexpr unsigned int kAnimYellow = 0xFFFFFF00u;

// A frame for Frame(): its rectangle and registration point.
inline TAnimFrame AnimFrame(int x, int y, int w, int h, int regX, int regY)
{
    TAnimFrame f;
    f.mX = x, f.mY = y, f.mW = w, f.mH = h, f.mRegX = regX, f.mRegY = regY;
    return f;
}

// An RGBA sheet whose pixel (x, y) is colour(x, y).
inline TBytes AnimSheet(int w, int h, std::function<TColor32(int, int)> const& colour)
{
    TPngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            TColor32 c = colour(x, y);
            spec.samples.insert(spec.samples.end(), {c.Red(), c.Green(), c.Blue(), c.Alpha()});
        }
    }
    return MakePng(spec);
}

inline TBytes AnmFile(TAnimationDesc desc, int version = 2)
{
    desc.Measure();
    std::vector<unsigned char> bytes = nbAnmBytes(desc, version);
    return TBytes(bytes.begin(), bytes.end());
}

inline TBytes XmlFile(TAnimationDesc desc)
{
    desc.Measure();
    std::string text = nbAnimXmlText(desc);
    return TBytes(text.begin(), text.end());
}

class AnimTest : public RenderTest {
protected:
    // One black frame with drawing by point sampling.
    template <class F>
    void DrawBlack(F const& draw)
    {
        ClearScreen(TColor{0, 0, 0, 1});
        Frame([&] {
            mRenderer->SetFilteringMode(TRenderer::kFilterPoint);
            draw();
        });
    }

    unsigned int At(int x, int y) const { return Pixel(x, y).mValue; }

    TMemoryFiles mFiles;
};
