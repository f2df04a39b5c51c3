// Text drawn from the glyph atlas against the same text drawn as spans of
// lines, on real offscreen frames: over fonts, sizes, quarter-pixel places,
// bold, outline, italic, underline, caret, rotation, colours, fades and the
// additive blend, every channel of every pixel agrees within one level. The
// atlas fills its pages, adds pages and empties the oldest without changing
// a pixel; a page of text reaches the driver in one draw; and a text drawn
// as before sends the quads it sent before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nblib/render/glyphatlas.h"
#include "nblib/render/minivecdraw.h"
#include "tests/render/renderfixture.h"
#include "tests/render/textfonts.h"

namespace {

struct Case {
    char const* name;
    char const* font;
    std::string text;
    unsigned int size;
    TColor colour;
    float x, y;
    float degrees = 0;
    float alpha = 1;
    TColor background = TColor{1, 1, 1, 1};
    TRenderer::EBlendMode blend = TRenderer::kBlendNormal;
    bool rollover = false;
};

class GlyphAtlas : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        textfonts::ServeFonts();
        ASSERT_TRUE(textfonts::ServeStagedFont(mSerif, "serif")) << "the build stages assets/fonts/serif.mvec";
    }
    void TearDown() override
    {
        TGlyphAtlas::SetPageLimits(1024, 4);
        textfonts::ForgetFonts();
        RenderTest::TearDown();
    }

    // The whole frame after drawing the text over the background, through
    // the atlas or as lines.
    std::vector<TColor32> Drawn(TTextGraphic& g, Case const& c, bool atlas)
    {
        ClearScreen(c.background);
        Frame([&] {
            TNbMiniVecDraw* draw = TNbMiniVecDraw::CreateInstance();
            draw->mUseAtlas = atlas;
            mRenderer->SetBlendMode(c.blend);
            g.Draw(TVec2(c.x, c.y), kHeight, 1, 0, c.alpha, nullptr);
            mRenderer->SetBlendMode(TRenderer::kBlendNormal);
            draw->mUseAtlas = true;
        });
        return mGL->Pixels(0, 0, kWidth, kHeight);
    }

    // Draws the case both ways; returns the pixels the text changed.
    int ExpectSamePixels(TTextGraphic& g, Case const& c)
    {
        std::vector<TColor32> lines = Drawn(g, c, false);
        std::vector<TColor32> atlas = Drawn(g, c, true);
        TColor32 const background(c.background);
        int changed = 0, wrong = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            TColor32 const a = lines[i], b = atlas[i];
            changed += (a.mValue & 0xFFFFFF) != (background.mValue & 0xFFFFFF);
            int const worst = std::max({std::abs(a.Red() - b.Red()), std::abs(a.Green() - b.Green()),
                                        std::abs(a.Blue() - b.Blue())});
            if (worst > 1 && wrong++ < 3)
                ADD_FAILURE() << c.name << ": pixel (" << i % kWidth << ", " << i / kWidth << ") lines "
                              << std::hex << a.mValue << ", atlas " << b.mValue;
        }
        EXPECT_EQ(wrong, 0) << c.name;
        return changed;
    }

    std::vector<char> mSerif;
};

TEST_F(GlyphAtlas, PixelsAreThoseOfTheSpans)
{
    std::string const pangram = "The quick brown fox jumps over the lazy dog, 0123456789 &@%?!";
    Case const cases[] = {
        {"default 16 on whole pixels", "__DEFAULT", pangram, 16, TColor{0, 0, 0, 1}, 10, 10},
        {"quarter-pixel places", "__DEFAULT", pangram, 16, TColor{0.1f, 0.2f, 0.6f, 1}, 10.25f, 20.5f},
        {"three-quarter places, half-transparent red over blue", "__DEFAULT", pangram, 13,
         TColor{1, 0, 0, 0.5f}, 30.75f, 41.25f, 0, 1, TColor{0, 0, 1, 1}},
        {"small", "__DEFAULT", pangram, 9, TColor{0.3f, 0.3f, 0.3f, 1}, 5.5f, 7.75f},
        {"large", "__DEFAULT", "Wg&Q", 72, TColor{0.2f, 0.5f, 0.1f, 1}, 20.25f, 30},
        {"bold", "__DEFAULT", "<b>Bold words</b> and plain ones", 20, TColor{0, 0.6f, 0, 1}, 12.5f, 14.25f},
        {"outline", "__DEFAULT", "<outline color='#0000ff' size='2'>Outlined text</outline>", 24,
         TColor{1, 1, 0, 1}, 16, 16.5f, 0, 1, TColor{0.2f, 0.2f, 0.2f, 1}},
        {"outline under bold", "__DEFAULT", "<outline color='#ff00ff'><b>Both strokes</b></outline>", 28,
         TColor{1, 1, 1, 1}, 8.75f, 9, 0, 1, TColor{0.1f, 0.3f, 0.1f, 1}},
        {"italic, underline and caret", "__DEFAULT", "<i>Leaning</i> then <u>underlined</u> here<cursor>", 22,
         TColor{0.5f, 0, 0.5f, 1}, 10, 10.25f},
        {"turned 30 degrees", "__DEFAULT", pangram, 18, TColor{0, 0, 0, 1}, 200.5f, 100, 30},
        {"turned 90 degrees, bold", "__DEFAULT", "<b>Downwards</b> text", 20, TColor{0.7f, 0.1f, 0.1f, 1}, 400,
         50.25f, 90},
        {"serif, faded", "fonts/serif.mvec", pangram, 18, TColor{0, 0, 0.4f, 1}, 10.5f, 10, 0, 0.3f},
        {"box font", "fonts/box.mvec", "Boxes gg", 20, TColor{0, 0.5f, 0.5f, 1}, 11.25f, 12.75f},
        {"additive", "__DEFAULT", pangram, 16, TColor{0.8f, 0.4f, 0.2f, 0.7f}, 10.25f, 10.5f, 0, 1,
         TColor{0.1f, 0.1f, 0.3f, 1}, TRenderer::kBlendAdditiveAlpha},
        {"rolled-over link in its colour", "__DEFAULT", "A <a id='more' color='#ff0000'>link</a> to roll over",
         20, TColor{0, 0, 1, 1}, 10, 10, 0, 1, TColor{1, 1, 1, 1}, TRenderer::kBlendNormal, true},
        {"colour with its own alpha", "__DEFAULT", "<font color='#208040a0'>See-through</font> text", 26,
         TColor{0, 0, 0, 1}, 14.5f, 15.5f, 0, 0.8f},
        {"glyphs too large for a page mixed with small ones", "__DEFAULT", "a<font size='560'>W</font>b", 30,
         TColor{0, 0, 0, 0.8f}, 0, -100},
    };
    for (Case const& c : cases) {
        TTextGraphic* g = TTextGraphic::Create(str(c.text.c_str()), 780, 580, 0, c.font, c.size, c.colour);
        if (c.degrees != 0)
            g->SetRotation(c.degrees, 0, 0);
        if (c.rollover) {
            TPoint over{40, 10};
            EXPECT_TRUE(g->Rollover(&over, 0)) << c.name;
        }
        EXPECT_GT(ExpectSamePixels(*g, c), 50) << c.name << ": the text is on the frame";
        TTextGraphic::Destroy(g);
    }
    EXPECT_GE(TNbMiniVecDraw::GetInstance()->GetAtlas().GetPageCount(), 1);
}

// Pages of 64 x 64, one or two at most: a line of distinct glyphs fills
// them within one draw, so pages are emptied while quads drawn from them
// wait in the rasteriser or in the renderer's batch; drawing the line again
// brings the emptied glyphs back.
TEST_F(GlyphAtlas, FillsAddsAndEmptiesPagesWithoutChangingThePixels)
{
    for (int pages : {1, 2}) {
        SCOPED_TRACE(pages);
        TNbMiniVecDraw::DeleteInstance();
        TGlyphAtlas::SetPageLimits(64, pages);
        Case const c{"small pages", "__DEFAULT",
                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789", 24,
                     TColor{0.1f, 0.1f, 0.5f, 1}, 5.25f, 20.5f};
        TTextGraphic* g = TTextGraphic::Create(str(c.text.c_str()), 790, 580, 0, c.font, c.size, c.colour);
        TGlyphAtlas const& atlas = TNbMiniVecDraw::CreateInstance()->GetAtlas();
        EXPECT_GT(ExpectSamePixels(*g, c), 500);
        EXPECT_EQ(atlas.GetPageCount(), pages);
        unsigned long const evicted = atlas.GetEvictionCount();
        EXPECT_GT(evicted, 0u);
        EXPECT_GT(ExpectSamePixels(*g, c), 500);
        EXPECT_GT(atlas.GetEvictionCount(), evicted);
        // A short text that fits stays where it is: no more evictions.
        Case const small{"fits", "__DEFAULT", "fit", 24, TColor{0, 0, 0, 1}, 5, 20};
        TTextGraphic* fits = TTextGraphic::Create(str(small.text.c_str()), 790, 580, 0, small.font, small.size,
                                                  small.colour);
        ExpectSamePixels(*fits, small);
        unsigned long const settled = atlas.GetEvictionCount();
        ExpectSamePixels(*fits, small);
        EXPECT_EQ(atlas.GetEvictionCount(), settled);
        TTextGraphic::Destroy(fits);
        TTextGraphic::Destroy(g);
    }
}

// Twenty lines of sixty characters reach the driver in one call.
TEST_F(GlyphAtlas, APageOfTextIsOneDraw)
{
    std::string text;
    for (int line = 0; line < 20; ++line)
        text += "Sixty characters of text on every line of this little page.<br>";
    TTextGraphic* g = TTextGraphic::Create(str(text.c_str()), 700, 560, 0, "__DEFAULT", 14, TColor{0, 0, 0, 1});
    Case const c{"page", "__DEFAULT", text, 14, TColor{0, 0, 0, 1}, 10, 10};
    Drawn(*g, c, true);
    Drawn(*g, c, true);
    EXPECT_EQ(mRenderer->GetDrawStatistics().drawCalls, 1u);
    // A quad a glyph; the blanks draw nothing.
    EXPECT_EQ(mRenderer->GetDrawStatistics().quads, 20u * 49u);
    TTextGraphic::Destroy(g);
}

} // namespace

namespace {

// A text drawn as the frame before sends the quads it sent then; any change
// of what it is drawn from draws it afresh, and what it shows is what a
// fresh draw shows.
TEST_F(GlyphAtlas, AnUnchangedTextSendsItsQuadsAgain)
{
    TTextGraphic* g = TTextGraphic::Create(str("Drawn <a id='l' color='#ff0000'>again</a><br>and again"), 400, 200,
                                           0, "__DEFAULT", 20, TColor{0, 0, 0, 1});
    TNbMiniVecDraw* draw = TNbMiniVecDraw::CreateInstance();
    TVec2 place(20, 20);
    float alpha = 1;
    bool moveViewport = false;
    auto show = [&] {
        ClearScreen(TColor{1, 1, 1, 1});
        Frame([&] {
            if (moveViewport)
                mRenderer->PushViewport(TRect{10, 10, kWidth, kHeight});
            g->Draw(place, kHeight, 1, 0, alpha, nullptr);
            if (moveViewport)
                mRenderer->PopViewport();
        });
        return mGL->Pixels(0, 0, kWidth, kHeight);
    };
    // Drawn again until the recording holds only renditions the atlas had.
    auto settle = [&] {
        std::vector<TColor32> first = show();
        unsigned long const replays = draw->GetReplayCount();
        std::vector<TColor32> again = show();
        std::vector<TColor32> replayed = show();
        EXPECT_GT(draw->GetReplayCount(), replays);
        EXPECT_TRUE(first == again && again == replayed);
        return replayed;
    };
    std::vector<TColor32> shown = settle();

    struct Change {
        char const* name;
        std::function<void()> apply;
    } const changes[] = {
        {"text", [&] { g->SetText(str("Drawn <a id='l' color='#ff0000'>again</a><br>and anew")); }},
        {"colour", [&] { g->SetColor(TColor{0, 0, 1, 1}); }},
        {"fade", [&] { alpha = 0.5f; }},
        {"a quarter pixel", [&] { place.x += 0.25f; }},
        {"turn", [&] { g->SetRotation(10, 0, 0); }},
        {"highlight", [&] {
             TPoint over{70, 10};
             EXPECT_TRUE(g->Rollover(&over, 0));
         }},
        {"scroll", [&] { g->mScroll = 1; }},
        {"viewport", [&] { moveViewport = true; }},
        {"atlas dropped", [&] { TNbMiniVecDraw::ReleaseAtlases(); }},
    };
    for (Change const& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        unsigned long const replays = draw->GetReplayCount();
        std::vector<TColor32> const changed = show();
        EXPECT_EQ(draw->GetReplayCount(), replays);
        if (std::string(change.name) != "atlas dropped") {
            EXPECT_FALSE(changed == shown);
        }
        shown = settle();
        EXPECT_TRUE(shown == changed);
    }

    // Turned by the same angle, the text keeps its lines and is sent as
    // before.
    unsigned long const layouts = g->GetLayoutCount();
    unsigned long const replays = draw->GetReplayCount();
    g->SetRotation(10, 0, 0);
    EXPECT_TRUE(show() == shown);
    EXPECT_EQ(g->GetLayoutCount(), layouts);
    EXPECT_EQ(draw->GetReplayCount(), replays + 1);
    TTextGraphic::Destroy(g);
}

} // namespace
