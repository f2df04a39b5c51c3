// Areas, scenes, the heads-up display and the tool tip over real pictures:
// the bitmap fixture's offscreen frame, assets folder, frame time and
// transform manager, with flat-coloured animations written by the test (a
// row of frames on one sheet, registration point at each frame's centre)
// and masks of chosen alpha. Tick(dt) is one hand-driven framework tick.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "nblib/render/animfile.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/renderer.h"
#include "tests/framework/widgets/bitmap_fixture.h"
#include "tests/render/imagewriters.h"
#include "tools/anmtool/anmwrite.h"

namespace scenestest {

using Rgba = std::array<unsigned char, 4>;

inline Rgba const kRed{255, 0, 0, 255};
inline Rgba const kGreen{0, 255, 0, 255};
inline Rgba const kBlue{0, 0, 255, 255};
inline Rgba const kYellow{255, 255, 0, 255};
inline Rgba const kWhite{255, 255, 255, 255};
inline Rgba const kClear{0, 0, 0, 0};

constexpr unsigned int kBlackPixel = 0xFF000000u;
constexpr unsigned int kRedPixel = 0xFFFF0000u;
constexpr unsigned int kGreenPixel = 0xFF00FF00u;
constexpr unsigned int kBluePixel = 0xFF0000FFu;
constexpr unsigned int kYellowPixel = 0xFFFFFF00u;

class ScenesTest : public frameworktest::BitmapTest {
protected:
    void SetUp() override
    {
        frameworktest::BitmapTest::SetUp();
        // Particle textures load through the asset map.
        TTexture::RegisterLoader();
    }

    // A PNG below the assets folder whose pixel (x, y) is colour(x, y).
    void WritePng(std::string const& name, int w, int h, std::function<Rgba(int, int)> const& colour)
    {
        TPngSpec spec;
        spec.width = w;
        spec.height = h;
        spec.colourType = 6;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba const c = colour(x, y);
                spec.samples.insert(spec.samples.end(), c.begin(), c.end());
            }
        WriteBytes(name, MakePng(spec));
    }
    // An animation "name" of flat frames w x h, one per colour, one below
    // the other on the sheet "name.png"; every registration point is the
    // frame centre.
    void WriteAnimation(std::string const& name, std::vector<Rgba> const& frames, int w, int h)
    {
        int const count = static_cast<int>(frames.size());
        WritePng(name + ".png", w, h * count, [&](int, int y) { return frames[static_cast<size_t>(y / h)]; });
        TAnimationDesc desc;
        std::string const file = name.substr(name.find_last_of('/') + 1) + ".png";
        desc.mImageFile = str(file.c_str());
        desc.mRegX = w / 2;
        desc.mRegY = h / 2;
        for (int i = 0; i < count; ++i) {
            TAnimFrame f;
            f.mY = i * h;
            f.mW = w;
            f.mH = h;
            f.mRegX = w / 2;
            f.mRegY = h / 2;
            desc.mFrames.push_back(f);
        }
        desc.Measure();
        std::vector<unsigned char> const bytes = nbAnmBytes(desc, 2);
        WriteBytes(name + ".anm", TBytes(bytes.begin(), bytes.end()));
    }
    // A white mask w x h of one alpha everywhere.
    void WriteMask(std::string const& name, int w, int h, unsigned char alpha)
    {
        WritePng(name, w, h, [&](int, int) { return Rgba{255, 255, 255, alpha}; });
    }

    // One framework tick dt ms after the last: the frame time, then the
    // transform manager.
    void Tick(unsigned int dt = 16)
    {
        time->UpdateTime(time->m_now + dt);
        manager2->Update();
    }
    void Ticks(int count, unsigned int dt = 16)
    {
        for (int i = 0; i < count; ++i)
            Tick(dt);
    }

    // One frame on black: draw() runs in 2D drawing with point sampling.
    void DrawOnBlack(std::function<void()> const& draw)
    {
        TRenderer* r = TRenderer::GetInstance();
        ASSERT_TRUE(r->BeginDraw(false));
        ASSERT_TRUE(r->Begin2d());
        r->FillRect(TURect{0, 0, 800, 600}, TColor{0, 0, 0, 1});
        r->SetFilteringMode(TRenderer::kFilterPoint);
        draw();
        if (r->In2d())
            r->End2d();
        r->EndDraw(false);
    }
    unsigned int At(int x, int y) { return Pixel(x, y).mValue; }

private:
    void WriteBytes(std::string const& name, TBytes const& bytes)
    {
        size_t const slash = name.find_last_of('/');
        if (slash != std::string::npos)
            Folder(name.substr(0, slash));
        std::ofstream out(mRoot + "/assets/" + name, std::ios::binary);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

}  // namespace scenestest
