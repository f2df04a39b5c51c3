// Text drawn on real offscreen frames and into textures: colours, the
// rolled-over link, scrolling and clipping on the box font; bold, outline,
// underline and caret widths on the converted DejaVu font; the font cache;
// the statistics overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "nblib/render/mvecfont.h"
#include "nblib/render/rendererseams.h"
#include "nblib/render/texture.h"
#include "tests/render/renderfixture.h"
#include "tests/render/textfonts.h"

namespace {

class TextDraw : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        textfonts::ServeFonts();
    }
    void TearDown() override
    {
        for (TTextGraphic* g : mGraphics)
            TTextGraphic::Destroy(g);
        textfonts::ForgetFonts();
        RenderTest::TearDown();
    }

    TTextGraphic& Make(std::string const& text, char const* font, unsigned int size, TColor colour,
                       unsigned int width = 400, unsigned int height = 200)
    {
        mGraphics.push_back(TTextGraphic::Create(str(text.c_str()), width, height, 0, font, size, colour));
        return *mGraphics.back();
    }

    // Black screen, then the graphic at (x, y).
    void Show(TTextGraphic& g, float x, float y, float scale = 1, float alpha = 1, unsigned int clip = 600)
    {
        ClearScreen(TColor{0, 0, 0, 1});
        Frame([&] {
            mRenderer->SetBlendMode(TRenderer::kBlendNormal);
            g.Draw(TVec2(x, y), clip, scale, 0, alpha, nullptr);
        });
    }

    // Summed channel (0 red, 1 green, 2 blue) of a row, in pixels of full
    // coverage.
    double RowSum(int y, int x0, int x1, int channel)
    {
        double sum = 0;
        for (TColor32 p : mGL->Pixels(x0, y, x1 - x0, 1))
            sum += (channel == 0 ? p.Red() : channel == 1 ? p.Green() : p.Blue()) / 255.0;
        return sum;
    }
    // The first and last rows with anything drawn in a column range.
    std::pair<int, int> DrawnRows(int x0, int x1, int y0 = 0, int y1 = kHeight)
    {
        int first = -1, last = -1;
        for (int y = y0; y < y1; ++y) {
            if (RowSum(y, x0, x1, 0) + RowSum(y, x0, x1, 1) + RowSum(y, x0, x1, 2) > 0.01) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return {first, last};
    }
    double AreaSum(int x0, int y0, int x1, int y1, int channel)
    {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            sum += RowSum(y, x0, x1, channel);
        return sum;
    }

    std::vector<TTextGraphic*> mGraphics;
};

TEST_F(TextDraw, ColoursAndTheRolledOverLink)
{
    TTextGraphic& g = Make("AB <a id='more' color='#ff0000'>more</a> CD", "fonts/box.mvec", 20, TColor{0, 0, 1, 1});
    Show(g, 100, 100);
    // 'A' covers pixels 101..109 and rows 103..115; "more" starts at 122.5.
    EXPECT_EQ(Pixel(105, 110).mValue & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pixel(127, 110).mValue & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pixel(105, 120).mValue & 0xFFFFFF, 0u);
    TPoint over{30, 10};
    ASSERT_TRUE(g.Rollover(&over, 0));
    Show(g, 100, 100);
    EXPECT_EQ(Pixel(127, 110).mValue & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(105, 110).mValue & 0xFFFFFF, 0x0000FFu);
    // Alpha multiplies the text colour.
    g.Rollover(nullptr, 0);
    Show(g, 100, 100, 1, 0.5f);
    EXPECT_NEAR(Pixel(105, 110).Blue(), 127, 2);
    // A negative scale and a scale of 0 draw nothing.
    Show(g, 100, 100, -1);
    EXPECT_EQ(DrawnRows(90, 300).first, -1);
    Show(g, 100, 100, 0);
    EXPECT_EQ(DrawnRows(90, 300).first, -1);
}

TEST_F(TextDraw, ScrollMovesLinesUpAndTheClipSkipsThem)
{
    TTextGraphic& g = Make("A<br>B<br>C", "fonts/box.mvec", 20, TColor{1, 1, 1, 1});
    Show(g, 50, 100);
    auto unscrolled = DrawnRows(50, 60);
    ASSERT_GE(unscrolled.first, 100);
    EXPECT_EQ(unscrolled.second - unscrolled.first, 40 + 12); // three boxes, 20 apart

    g.mScroll = 1.5f;
    Show(g, 50, 100);
    auto scrolled = DrawnRows(50, 60);
    // Line 1 comes first, 10 pixels above line 0's unscrolled place.
    EXPECT_EQ(scrolled.first, unscrolled.first - 10);
    EXPECT_EQ(scrolled.second - scrolled.first, 20 + 12);

    // A line whose bottom passes the clip is skipped.
    g.mScroll = 0;
    Show(g, 50, 100, 1, 1, 30);
    auto clipped = DrawnRows(50, 60);
    EXPECT_EQ(clipped.first, unscrolled.first);
    EXPECT_EQ(clipped.second - clipped.first, 12);
}

TEST_F(TextDraw, RotationTurnsTheLine)
{
    TTextGraphic& g = Make("ABCD", "fonts/box.mvec", 20, TColor{1, 1, 1, 1});
    g.SetRotation(90, 0, 0);
    Show(g, 200, 200);
    // The line runs down from the origin instead of to the right.
    EXPECT_GT(AreaSum(170, 200, 200, 240, 0), 100);
    EXPECT_LT(AreaSum(205, 190, 260, 205, 0), 1);
}

// Stroke widths on DejaVu at size 40: bold adds 0.5 pixel on each side of
// every contour; an outline of 2 around it is 2.5 wide, beneath the bold.
TEST_F(TextDraw, BoldAndOutlineWidths)
{
    TTextGraphic& plain = Make("l", "__DEFAULT", 40, TColor{1, 0, 0, 1});
    Show(plain, 100, 100);
    auto rows = DrawnRows(90, 160);
    ASSERT_GT(rows.second - rows.first, 20);
    int const middle = (rows.first + rows.second) / 2;
    double const stem = RowSum(middle, 90, 160, 0);
    EXPECT_GT(stem, 3);

    TTextGraphic& bold = Make("<b>l</b>", "__DEFAULT", 40, TColor{1, 0, 0, 1});
    Show(bold, 100, 100);
    EXPECT_NEAR(RowSum(middle, 90, 160, 0) - stem, 1.0, 0.3);

    TTextGraphic& outlined = Make("<outline color='#0000ff'><b>l</b>", "__DEFAULT", 40, TColor{1, 0, 0, 1});
    Show(outlined, 100, 100);
    double const red = RowSum(middle, 90, 160, 0);
    double const blue = RowSum(middle, 90, 160, 2);
    EXPECT_NEAR(red, stem + 1.0, 0.4);
    EXPECT_NEAR(blue, 4.0, 0.6);
    // The outline alone is 2 pixels on each side.
    TTextGraphic& outline = Make("<outline color='#0000ff'>l", "__DEFAULT", 40, TColor{1, 0, 0, 1});
    Show(outline, 100, 100);
    EXPECT_NEAR(RowSum(middle, 90, 160, 2), 4.0, 0.6);
    EXPECT_NEAR(RowSum(middle, 90, 160, 0), stem, 0.4);
}

TEST_F(TextDraw, UnderlineAndCaret)
{
    TTextGraphic& plain = Make("ll", "__DEFAULT", 40, TColor{1, 1, 1, 1});
    Show(plain, 100, 100);
    int const baseline = 100 + plain.GetLines()[0]->mBaseline / 4;
    double const below = AreaSum(95, baseline + 1, 160, baseline + 4, 0);
    double const total = AreaSum(95, 95, 180, 160, 0);
    EXPECT_LT(below, 0.5);

    TTextGraphic& underlined = Make("<u>ll</u>", "__DEFAULT", 40, TColor{1, 1, 1, 1});
    Show(underlined, 100, 100);
    // A bar of 0.75 pixel about 2 pixels under the baseline, as long as the
    // run's advances.
    double const bar = AreaSum(95, baseline + 1, 160, baseline + 4, 0);
    float const width = plain.GetLines()[0]->mRuns[0].mXEnd - 1.0f;
    EXPECT_NEAR(bar, 0.75 * width, 0.2 * width);

    TTextGraphic& caret = Make("ll<cursor>", "__DEFAULT", 40, TColor{1, 1, 1, 1});
    Show(caret, 100, 100);
    // A caret three units wide, from the descent to the ascent.
    EXPECT_GT(AreaSum(95, 95, 180, 160, 0) - total, 10);
}

TEST_F(TextDraw, IntoATexture)
{
    TTextGraphic& g = Make("AB", "fonts/box.mvec", 20, TColor{1, 1, 1, 0.5f}, 64, 32);
    auto read = [](std::shared_ptr<TTexture> const& t, int x, int y) {
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        EXPECT_TRUE(t->Lock(&pixels, &pitch));
        TColor32 p = pixels ? pixels[y * pitch + x] : TColor32();
        t->Unlock();
        return p;
    };
    auto blended = TTexture::Create(64, 32, true);
    ASSERT_TRUE(blended);
    g.Draw(TVec2(0, 0), 32, 1, 0, 1, blended);
    // Read back after Draw: the pixels were uploaded, the texture unlocked.
    TColor32 p = read(blended, 5, 10);
    EXPECT_NEAR(p.Red(), 127, 2);
    EXPECT_EQ(p.Alpha(), 0);

    g.SetNoBlend();
    auto copied = TTexture::Create(64, 32, true);
    g.Draw(TVec2(0, 0), 32, 1, 0, 1, copied);
    p = read(copied, 5, 10);
    EXPECT_EQ(p.Red(), 255);
    EXPECT_NEAR(p.Alpha(), 127, 2);
    EXPECT_EQ(read(copied, 40, 10).mValue, 0u);
}

TEST_F(TextDraw, FontCacheFallsBackOnce)
{
    TFontData* cache = TFontData::GetInstance();
    TMvecFont* fallback = cache->GetMvec(str("fonts/default.mvec"));
    unsigned int opens = cache->GetOpenCount();
    TMvecFont* missing = cache->GetMvec(str("fonts/missing.mvec"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetGlyphCount(), fallback->GetGlyphCount());
    EXPECT_EQ(cache->GetOpenCount(), opens + 2); // the face, then the fallback
    EXPECT_EQ(cache->GetMvec(str("fonts/missing.mvec")), missing);
    EXPECT_EQ(cache->GetOpenCount(), opens + 2);
    // A name leaving its folder is never opened.
    EXPECT_NE(cache->GetMvec(str("../fonts/box.mvec")), nullptr);
    EXPECT_EQ(cache->GetOpenCount(), opens + 3);
    // The default name is the built-in font, opened from nothing.
    TMvecFont* builtin = cache->GetMvec(str("__DEFAULT"));
    EXPECT_GE(builtin->GetGlyphCount(), 200);
    EXPECT_EQ(cache->GetOpenCount(), opens + 3);

    // Without a fallback file the built-in font stands in.
    textfonts::ServeFonts(false);
    TMvecFont* none = TFontData::GetInstance()->GetMvec(str("fonts/missing.mvec"));
    EXPECT_EQ(none->GetGlyphCount(), TFontData::GetInstance()->GetMvec(str("__DEFAULT"))->GetGlyphCount());
}

TEST_F(TextDraw, DamagedFontFallsBackWithOneReport)
{
    // The fallback font has a "W".
    testing::internal::CaptureStderr();
    Show(Make("WW", "fonts/garbage.mvec", 20, TColor{1, 1, 1, 1}), 100, 100);
    Show(Make("WW", "fonts/garbage.mvec", 20, TColor{1, 1, 1, 1}), 100, 100);
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(DrawnRows(0, kWidth).first, -1);
    EXPECT_EQ(TFontData::GetInstance()->GetMvec(str("fonts/garbage.mvec"))->GetGlyphCount(),
              TFontData::GetInstance()->GetMvec(str("fonts/default.mvec"))->GetGlyphCount());
    char const report[] = "Font fonts/garbage.mvec is damaged";
    size_t const first = log.find(report);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(report, first + 1), std::string::npos) << log;
}

// Alt+F1: the statistics in red over the black panel.
TEST_F(TextDraw, StatisticsOverlayText)
{
    ClearScreen(TColor{1, 1, 1, 1});
    TRendererSeams().ToggleHUD(); // what Alt+F1 reaches

    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->EndDraw(false);
    int red = 0, black = 0;
    for (TColor32 p : mGL->Pixels(0, 0, 300, 64)) {
        red += p.Red() > 200 && p.Green() < 60 && p.Blue() < 60;
        black += (p.mValue & 0xFFFFFF) == 0;
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(black, 300 * 64 / 2);
    EXPECT_EQ(Pixel(400, 100).mValue & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_NE(mRenderer->GetStatisticsText(), nullptr);
    EXPECT_EQ(mRenderer->GetStatisticsText()->GetLineCount(), 4);
}

} // namespace
