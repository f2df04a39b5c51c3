// The text sprite in the sprite tree: its anchor from the alignment flags,
// the scale, rotation and alpha handed down, and hit tests that ignore the
// text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "nblib/render/textsprite.h"
#include "tests/render/renderfixture.h"
#include "tests/render/textfonts.h"

namespace {

// Fixture joining the rendering fixture's frames with the synthetic fonts, so "ABCD" at size 20 is
// four boxes whose placement can be predicted.
class TextSpriteTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Runs after the base set-up, because ServeFonts drops the font caches and shuts the file
        // system down before it adds its memory files.
        textfonts::ServeFonts();
    }
    void TearDown() override
    {
        // Mirrors SetUp: the cached fonts go first, then the base fixture is torn down.
        textfonts::ForgetFonts();
        RenderTest::TearDown();
    }

    // A 200 x 50 box on the box font at size 20 holding "ABCD", so the alignment flags alone
    // decide where the four boxes sit.
    static std::shared_ptr<TTextSprite> Make(unsigned int flags, TColor colour = TColor{1, 1, 1, 1})
    {
        auto sprite = TTextSprite::Create(200, 50, flags, "fonts/box.mvec", 20, colour, 0);
        sprite->SetText(str("ABCD"));
        return sprite;
    }

    // Clears to opaque black, draws inside one frame with normal blending and returns every screen
    // pixel, so two drawings can be compared whole.
    std::vector<TColor32> Show(std::function<void()> const& draw)
    {
        ClearScreen(TColor{0, 0, 0, 1});
        Frame([&] {
            mRenderer->SetBlendMode(TRenderer::kBlendNormal);
            draw();
        });
        return mGL->Pixels(0, 0, kWidth, kHeight);
    }

    // Bounds of the drawn pixels: left, top, right, bottom (inclusive).
    TRect Drawn()
    {
        // Starts inverted, so a screen with nothing drawn comes back with right == -1, which the
        // hidden-sprite check relies on.
        TRect r{kWidth, kHeight, -1, -1};
        std::vector<TColor32> pixels = mGL->Pixels(0, 0, kWidth, kHeight);
        // Only the low 24 bits are tested, so the alpha byte of the opaque black background does
        // not count as drawn.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixels[static_cast<size_t>(y * kWidth + x)].mValue & 0xFFFFFF) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x);
                    r.bottom = std::max(r.bottom, y);
                }
        return r;
    }
};

TEST_F(TextSpriteTest, AnchorPlacesTheBox)
{
    // Flags 1 | 8 are centre and bottom, so the anchor is half the width and the full height:
    // (100, 50).
    auto sprite = Make(1 | 8);
    EXPECT_FLOAT_EQ(sprite->GetAnchor().x, 100);
    EXPECT_FLOAT_EQ(sprite->GetAnchor().y, 50);
    EXPECT_TRUE(sprite->IsKindOf(TSprite::ClassId()));
    EXPECT_TRUE(sprite->IsKindOf(TTextSprite::ClassId()));
    EXPECT_STREQ(sprite->GetTypeName(), "TTextSprite");
    EXPECT_EQ(sprite->GetText(), str("ABCD"));
    EXPECT_EQ(sprite->GetLineCount(), 1);

    // At (300, 400) the box starts at (200, 350): the same pixels as the
    // graphic drawn there.
    sprite->mDrawSpec = TDrawSpec(TVec2(300, 400));
    std::vector<TColor32> bySprite = Show([&] { sprite->Draw(TDrawSpec()); });
    TRect box = Drawn();
    // Centred text straddles x = 300 and, bottom-aligned, stays inside the box's 350..400 rows.
    EXPECT_NEAR((box.left + box.right) / 2.0, 300, 2);
    EXPECT_LE(box.bottom, 400);
    EXPECT_GE(box.top, 350);
    // The same text drawn straight at the box corner (300 - 100, 400 - 50) must give identical
    // pixels.
    TTextGraphic* graphic = TTextGraphic::Create(str("ABCD"), 200, 50, 1 | 8, "fonts/box.mvec", 20, TColor{1, 1, 1, 1});
    graphic->SetSpriteRender(true);
    std::vector<TColor32> direct = Show([&] { graphic->Draw(TVec2(200, 350), 50, 1, 0, 1, nullptr); });
    TTextGraphic::Destroy(graphic);
    EXPECT_TRUE(bySprite == direct);

    // Centre wins over right, middle over bottom.
    sprite->SetFlags(3);
    EXPECT_FLOAT_EQ(sprite->GetAnchor().x, 100);
    EXPECT_FLOAT_EQ(sprite->GetAnchor().y, 0);
    // Changing the flags lays the line out again: centred, its x is half the 200-pixel width.
    EXPECT_EQ(sprite->GetGraphic()->GetLines()[0]->mX, 100);
    // 12 is middle plus bottom; middle wins, so y is 25, half of 50, and with no horizontal flag x
    // is 0.
    sprite->SetFlags(12);
    EXPECT_FLOAT_EQ(sprite->GetAnchor().x, 0);
    EXPECT_FLOAT_EQ(sprite->GetAnchor().y, 25);
}

TEST_F(TextSpriteTest, ScaleRotationAndAlphaComeFromTheTree)
{
    auto sprite = Make(0);
    Show([&] { sprite->Draw(TDrawSpec(TVec2(100, 100))); });
    TRect plain = Drawn();

    // Alpha 1 and scale 2: height and width should double, within a few pixels of rounding.
    TDrawSpec scaled(TVec2(100, 100), 1.0f, 2.0f);
    Show([&] { sprite->Draw(scaled); });
    TRect big = Drawn();
    EXPECT_NEAR(big.bottom - big.top, 2 * (plain.bottom - plain.top), 2);
    EXPECT_NEAR(big.right - big.left, 2 * (plain.right - plain.left), 3);
    TRect bounds = sprite->GetTextBounds(scaled);
    TRect unscaled = sprite->GetTextBounds(TDrawSpec());
    EXPECT_EQ(bounds.bottom, 2 * unscaled.bottom);
    EXPECT_GT(bounds.right, 2 * unscaled.right - 3);

    TDrawSpec turned(TVec2(400, 100));
    // A quarter turn: the graphic records cosine 0 and sine 1, and the text then runs down the
    // screen, taller than wide.
    turned.mMatrix.Rotate(3.14159265f / 2);
    Show([&] { sprite->Draw(turned); });
    EXPECT_NEAR(sprite->GetGraphic()->GetRotationCosine(), 0, 1e-4);
    EXPECT_NEAR(sprite->GetGraphic()->GetRotationSine(), 1, 1e-4);
    TRect down = Drawn();
    EXPECT_GT(down.bottom - down.top, down.right - down.left);

    // Half the alpha halves the text; a tint does nothing.
    TDrawSpec faded(TVec2(100, 100), 0.5f);
    faded.mColor = TColor{0, 1, 0, 1};
    Show([&] { sprite->Draw(faded); });
    // A spot inside the earlier unfaded text: white at half alpha over black gives about 127, and
    // red and blue near 127 show the green tint was not applied.
    TColor32 p = Pixel(plain.left + 3, plain.bottom - 3);
    EXPECT_NEAR(p.Red(), 127, 2);
    EXPECT_NEAR(p.Blue(), 127, 2);

    // A hidden sprite draws nothing, so Drawn keeps right at -1.
    sprite->mVisible = false;
    Show([&] { sprite->Draw(TDrawSpec(TVec2(100, 100))); });
    EXPECT_EQ(Drawn().right, -1);
}

TEST_F(TextSpriteTest, TextIsNeverHit)
{
    auto sprite = Make(0);
    sprite->mDrawSpec = TDrawSpec(TVec2(100, 100));
    // Points on the drawn text as well as away from it all miss.
    for (TPoint p : {TPoint{100, 100}, TPoint{105, 110}, TPoint{0, 0}, TPoint{150, 120}})
        EXPECT_FALSE(sprite->HitTest(p, TDrawSpec(), 0)) << p.x << "," << p.y;
    // The rectangle comes back with left past right, an empty extent.
    TRect r = sprite->GetRect(TDrawSpec());
    EXPECT_GT(r.left, r.right);

    // No font name falls back to "__DEFAULT", sprite rendering is on from creation, and with no
    // text set there is nothing to scroll.
    auto plain = TTextSprite::Create(100, 20, 0, nullptr, 10, TColor{0, 0, 0, 1}, 0);
    EXPECT_EQ(plain->GetGraphic()->GetFont(), str("__DEFAULT"));
    EXPECT_TRUE(plain->GetGraphic()->GetSpriteRender());
    EXPECT_EQ(plain->GetMaxScroll(TDrawSpec()), 0);
}

} // namespace
