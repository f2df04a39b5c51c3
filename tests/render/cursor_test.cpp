// The software cursor: placed by its hot spot, magenta keyed out unless the
// hardware cursor option is on, and drawn even from a "simple" image.
#include <gtest/gtest.h>

#include "nblib/files/file.h"
#include "nblib/platform/cursorimage.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"
#include "tests/render/renderfixture.h"

namespace {

// 8 x 8: a magenta border around a white inside.
std::shared_ptr<TTexture> CursorImage()
{
    std::shared_ptr<TTexture> t = TTexture::Create(8, 8, false);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!t || !t->Lock(&pixels, &pitch))
        return nullptr;
    for (unsigned int y = 0; y < 8; ++y)
        for (unsigned int x = 0; x < 8; ++x)
            pixels[y * pitch + x] =
                (x == 0 || y == 0 || x == 7 || y == 7) ? TColor32(0xFFFF00FFu) : TColor32(0xFFFFFFFFu);
    t->Unlock();
    return t;
}

}  // namespace

TEST_F(RenderTest, SoftwareCursorByItsHotSpot)
{
    struct Case {
        char const* hardware;
        bool simple;
        unsigned int border;  // what the magenta border leaves on a black frame
    } cases[] = {
        {"0", false, 0xFF000000u},
        {"0", true, 0xFF000000u},
        {"1", false, 0xFFFF00FFu},
    };
    for (Case const& c : cases) {
        mRenderer->SetOption(str("mac_use_hw_cursors"), str(c.hardware));
        std::shared_ptr<TTexture> image = CursorImage();
        ASSERT_TRUE(image);
        if (c.simple)
            image->GetTextureData()->mFlags |= kTexSimple;
        // With no platform the pointer reads (0, 0): a hot spot of (-96, -96)
        // puts the image where a pointer at (100, 100) and a hot spot of
        // (4, 4) would, its top-left pixel at (97, 97).
        mHandler->SetCursor(image, TPoint{-96, -96}, false);
        ClearScreen(TColor{0, 0, 0, 1});
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ASSERT_TRUE(mRenderer->Begin2d());
        mRenderer->SetFilteringMode(TRenderer::kFilterPoint);
        mHandler->DrawCursor();
        mRenderer->End2d();
        mRenderer->EndDraw(false);

        EXPECT_EQ(Pixel(97, 97).mValue, c.border) << c.hardware << c.simple;
        EXPECT_EQ(Pixel(98, 98).mValue, 0xFFFFFFFFu) << c.hardware << c.simple;
        EXPECT_EQ(Pixel(103, 103).mValue, 0xFFFFFFFFu) << c.hardware << c.simple;
        EXPECT_EQ(Pixel(96, 96).mValue, 0xFF000000u) << c.hardware << c.simple;
        EXPECT_EQ(Pixel(105, 105).mValue, 0xFF000000u) << c.hardware << c.simple;
        // The image keeps its "simple" flag for everyone else.
        EXPECT_EQ((image->GetTextureData()->mFlags & kTexSimple) != 0, c.simple);
    }

    // No cursor: nothing is drawn.
    mHandler->SetCursor(nullptr, TPoint{}, false);
    ClearScreen(TColor{0, 0, 0, 1});
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ASSERT_TRUE(mRenderer->Begin2d());
    mHandler->DrawCursor();
    mRenderer->End2d();
    mRenderer->EndDraw(false);
    EXPECT_EQ(Pixel(100, 100).mValue, 0xFF000000u);
}

// The engine's own arrow through the software cursor: its background is
// keyed out, so the frame shows through around the arrow.
TEST_F(RenderTest, BuiltInArrowShowsTheFrameAroundIt)
{
    if (!TFile::Exists(str(kSystemCursorName)))
        TFile::AddMemoryFile(str(kSystemCursorName), const_cast<unsigned char*>(kSystemCursorPng),
                             kSystemCursorPngSize);
    std::shared_ptr<TTexture> arrow = TTexture::GetSimple(str(kSystemCursorName));
    ASSERT_TRUE(arrow);
    mRenderer->SetOption(str("mac_use_hw_cursors"), str("0"));
    // The pointer reads (0, 0) here: a hot spot of (-99, -99) puts the
    // image's top-left pixel at (100, 100).
    mHandler->SetCursor(arrow, TPoint{-99, -99}, false);
    ClearScreen(TColor{0, 0, 1, 1});
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ASSERT_TRUE(mRenderer->Begin2d());
    mHandler->DrawCursor();
    mRenderer->End2d();
    mRenderer->EndDraw(false);
    // The arrow's far corner region is background: blue, not black.
    EXPECT_EQ(Pixel(100 + 28, 100 + 4).mValue, 0xFF0000FFu);
    EXPECT_EQ(Pixel(100 + 4, 100 + 28).mValue, 0xFF0000FFu);
    // The arrow itself is drawn near its tip.
    EXPECT_NE(Pixel(100 + 2, 100 + 6).mValue, 0xFF0000FFu);
    mHandler->SetCursor(nullptr, TPoint{}, false);
}
