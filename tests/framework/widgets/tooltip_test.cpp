// The tool tip: placement beside the pointer inside its rectangle, the wait,
// display time and fades on a hand-driven 16 ms frame time, and the box and
// text on real frames read back from the offscreen driver.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/motion/deltatime.h"
#include "framework/widgets/tooltip.h"
#include "framework/motion/transformmanager.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "tests/render/renderfixture.h"
#include "tests/render/textfonts.h"
#include "tests/support/errorlog.h"

namespace {

class ToolTipTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        textfonts::ServeFonts();
        ASSERT_TRUE(textfonts::ServeStagedSans(sans)) << "the build stages assets/fonts/sans.mvec";
        script = std::make_unique<TScript>(nullptr);
        new DeltaTime();
        new TransformManager();
        DeltaTime::m_instance->UpdateTime(now);
    }
    void TearDown() override
    {
        tip.reset();
        TransformManager::Destroy();
        DeltaTime::Destroy();
        script.reset();
        textfonts::ForgetFonts();
        RenderTest::TearDown();
    }

    void Make(std::string const& table)
    {
        script->DoLuaString(str(("gDesc = " + table).c_str()));
        TLuaTable* description = script->GetGlobalTable(str("gDesc"));
        tip = std::make_unique<ToolTip>(description);
        delete description;
    }

    // One framework tick: the frame time moves on 16 ms, then the fades.
    void Tick()
    {
        now += 16;
        DeltaTime::m_instance->UpdateTime(now);
        TransformManager::m_instance->Update();
    }

    // Ticks with a show call after each until the state is reached; the
    // number of calls made, or -1 when it is not reached in the limit.
    int ShowUntil(char const* text, int state, int limit = 200)
    {
        for (int i = 1; i <= limit; ++i) {
            Tick();
            tip->ShowToolTip(str(text), TPoint{400, 300}, false);
            if (tip->m_state == state)
                return i;
        }
        return -1;
    }

    TRect Box() const
    {
        return TRect{static_cast<int>(tip->m_background[0].x), static_cast<int>(tip->m_background[0].y),
                     static_cast<int>(tip->m_background[2].x), static_cast<int>(tip->m_background[2].y)};
    }

    std::vector<char> sans;
    std::unique_ptr<TScript> script;
    std::unique_ptr<ToolTip> tip;
    unsigned int now = 1000;
};

// Box font at 25: ten letters are 100 pixels wide.
constexpr char kTenLetters[] = "AAAAAAAAAA";
std::string const kBoxTip = "{ font = { 'fonts/box.mvec', 25, { 1, 1, 1, 1 } }, w = 300, h = 100,"
                            "  minx = 0, miny = 0, maxx = 800, maxy = 600, timefade = 100, ";

TEST_F(ToolTipTest, PlacementKeepsTheBoxBesideThePointAndInsideTheRectangle)
{
    struct Case {
        char const* extra;
        TPoint point;
        int x;               // centre, or INT_MIN when not checked
        int left, top, right, bottom;  // edges checked when not INT_MIN
    };
    int const any = INT_MIN;
    Case const cases[] = {
        {"position = 2, borderwidth = 5", {790, 300}, 745, any, any, 800, any},
        {"position = 0", {50, 10}, any, 0, 0, any, any},  // the box font is 25 high
        {"position = 1 + 4, borderwidth = 3, borderheight = 2", {10, 590}, any, 0, any, any, 600},
        {"position = 1 + 4, borderwidth = 3", {795, 5}, any, any, 0, 800, any},
        {"position = 1 + 4", {400, 300}, 400, 350, any, 450, any},
        {"position = 8, borderheight = 4", {100, 590}, any, any, any, 100, 600},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.extra);
        Make(kBoxTip + c.extra + " }");
        tip->ShowToolTip(str(kTenLetters), c.point, true);
        TRect const text = tip->m_textSprite->GetTextBounds(TDrawSpec());
        ASSERT_NEAR(text.right - text.left, 100, 1);
        TRect const box = Box();
        EXPECT_EQ(tip->m_state, ToolTip::kFadingIn);
        if (c.x != any) {
            EXPECT_FLOAT_EQ(tip->m_transform->GetX(), static_cast<float>(c.x));
        }
        if (c.left != any) {
            EXPECT_EQ(box.left, c.left);
        }
        if (c.top != any) {
            EXPECT_EQ(box.top, c.top);
        }
        if (c.right != any) {
            EXPECT_EQ(box.right, c.right);
        }
        if (c.bottom != any) {
            EXPECT_EQ(box.bottom, c.bottom);
        }
        // Corners in order: top-left, top-right, bottom-right, bottom-left.
        EXPECT_EQ(tip->m_background[1].x, tip->m_background[2].x);
        EXPECT_EQ(tip->m_background[3].y, tip->m_background[2].y);
        EXPECT_EQ(tip->m_background[3].x, tip->m_background[0].x);
    }
}

TEST_F(ToolTipTest, WaitShowTimeOutAndDismissal)
{
    Make(kBoxTip + "position = 1, timeinitialwait = 500, timevisible = 200 }");
    // 32 calls of 16 ms reach 512; the 33rd lays the tip out.
    EXPECT_EQ(ShowUntil(kTenLetters, ToolTip::kFadingIn), 33);
    EXPECT_EQ(tip->m_timer, 512u);
    EXPECT_EQ(tip->m_text, str(kTenLetters));
    int const fade = ShowUntil(kTenLetters, ToolTip::kShown);
    EXPECT_GE(fade, 6);
    EXPECT_LE(fade, 8);
    // The fade ended in the tick; the call after it already counted.
    EXPECT_EQ(tip->m_timer, 16u);
    EXPECT_FLOAT_EQ(tip->m_transform->GetAlpha(), 1.0f);

    // Shown for 200 ms (13 calls reach 208), then the next call fades it out
    // and dismisses it.
    EXPECT_EQ(ShowUntil(kTenLetters, ToolTip::kFadingOut), 13);
    EXPECT_TRUE(tip->m_dismissed);
    EXPECT_GT(ShowUntil(kTenLetters, ToolTip::kHidden), 0);
    // Dismissed: it stays away however long the pointer rests.
    EXPECT_EQ(ShowUntil(kTenLetters, ToolTip::kFadingIn, 100), -1);
    EXPECT_EQ(tip->m_timer, 0u);

    // Leaving clears the dismissal; it waits the full time again.
    tip->HideToolTip(false);
    EXPECT_FALSE(tip->m_dismissed);
    EXPECT_EQ(ShowUntil(kTenLetters, ToolTip::kFadingIn), 33);
}

TEST_F(ToolTipTest, NoDisplayLimitAndANewText)
{
    Make(kBoxTip + "position = 1, timeinitialwait = 100 }");
    ASSERT_GT(ShowUntil("AB", ToolTip::kShown), 0);
    EXPECT_EQ(ShowUntil("AB", ToolTip::kFadingOut, 300), -1);
    EXPECT_EQ(tip->m_state, ToolTip::kShown);

    // A new text fades the old one out, waits again and then shows.
    Tick();
    tip->ShowToolTip(str("CD"), TPoint{400, 300}, false);
    EXPECT_EQ(tip->m_state, ToolTip::kFadingOut);
    EXPECT_EQ(tip->m_text, str("AB"));
    EXPECT_GT(ShowUntil("CD", ToolTip::kHidden), 0);
    EXPECT_FALSE(tip->m_dismissed);
    // 100 ms of wait is 7 calls (the first came with the end of the fade),
    // the 8th shows.
    EXPECT_EQ(ShowUntil("CD", ToolTip::kFadingIn), 7);
    EXPECT_EQ(tip->m_text, str("CD"));
}

TEST_F(ToolTipTest, AShowAfterAnImmediateHideFadesFromTheKeptAlpha)
{
    Make(kBoxTip + "position = 1 }");
    tip->ShowToolTip(str("AB"), TPoint{400, 300}, true);
    for (int i = 0; i < 4; ++i)
        Tick();
    float const kept = tip->m_transform->GetAlpha();
    ASSERT_GT(kept, 0.1f);
    ASSERT_LT(kept, 0.9f);
    tip->HideToolTip(true);
    EXPECT_EQ(tip->m_state, ToolTip::kHidden);
    EXPECT_TRUE(tip->m_dismissed);
    EXPECT_FALSE(TransformManager::m_instance->HasTarget(tip->m_transform.get()));
    EXPECT_FLOAT_EQ(tip->m_transform->GetAlpha(), kept);
    // Hidden and dismissed, a non-immediate show does nothing.
    tip->ShowToolTip(str("AB"), TPoint{400, 300}, false);
    EXPECT_EQ(tip->m_state, ToolTip::kHidden);

    tip->ShowToolTip(str("AB"), TPoint{400, 300}, true);
    EXPECT_EQ(tip->m_state, ToolTip::kFadingIn);
    Tick();
    EXPECT_GE(tip->m_transform->GetAlpha(), kept);
    // An immediate show of the same text while fading in changes nothing;
    // another text fades out.
    tip->ShowToolTip(str("AB"), TPoint{400, 300}, true);
    EXPECT_EQ(tip->m_state, ToolTip::kFadingIn);
    tip->ShowToolTip(str("CD"), TPoint{400, 300}, true);
    EXPECT_EQ(tip->m_state, ToolTip::kFadingOut);
}

TEST_F(ToolTipTest, BoxOpacityFollowsTheText)
{
    struct Case {
        float scrim, alpha;
        unsigned int byte;
    };
    // Above 1 the box is held opaque instead of wrapping to nearly clear.
    Case const cases[] = {{0.5f, 1.0f, 127}, {1.0f, 0.5f, 127}, {1.0f, 1.0f, 255}, {4.0f, 1.0f, 255},
                          {2.0f, 0.75f, 255}, {1.0f, 0.0f, 0}};
    for (Case const& c : cases) {
        Make(kBoxTip + "backgroundcolor = { 0, 0, 1, 1 }, alphascrimmax = " + std::to_string(c.scrim) + " }");
        tip->ShowToolTip(str("AB"), TPoint{400, 300}, true);
        tip->m_rootSprite->mDrawSpec.mAlpha = c.alpha;
        tip->Update(0);
        for (TTransformedLitVert const& v : tip->m_background) {
            EXPECT_EQ(v.color.Alpha(), c.byte) << c.scrim << " " << c.alpha;
            EXPECT_EQ(v.color.Blue(), 255);
        }
    }
    // A hidden tip leaves the box alone.
    tip->HideToolTip(true);
    tip->m_background[0].color.SetAlpha(9);
    tip->Update(0);
    EXPECT_EQ(tip->m_background[0].color.Alpha(), 9);
}

TEST_F(ToolTipTest, BoxAndCentredTextOnScreenMidFade)
{
    Make("{ font = { 'fonts/sans.mvec', 30, { 1, 1, 1, 1 } }, fontdropshadow = { 'fonts/sans.mvec', 30, { 0, 0, 1, 1 } },"
         "  dropshadowthickness = 3, w = 300, h = 60, position = 1 + 4, borderwidth = 20, borderheight = 10,"
         "  minx = 0, miny = 0, maxx = 800, maxy = 600, timefade = 160, alphascrimmax = 1,"
         "  backgroundcolor = { 1, 0, 0, 1 } }");
    ASSERT_TRUE(tip->m_shadowSprite);
    EXPECT_EQ(tip->m_rootSprite->mChildren.front(), tip->m_shadowSprite);
    EXPECT_EQ(tip->m_rootSprite->mChildren.back(), tip->m_textSprite);
    tip->ShowToolTip(str("Lantern"), TPoint{400, 300}, true);
    for (int i = 0; i < 5 || tip->m_transform->GetAlpha() < 0.4f; ++i)
        Tick();
    float const alpha = tip->m_transform->GetAlpha();
    ASSERT_GT(alpha, 0.3f);
    ASSERT_LT(alpha, 0.7f);
    tip->Update(0);

    ClearScreen(TColor{0, 0, 0, 1});
    Frame([&] {
        mRenderer->SetBlendMode(TRenderer::kBlendNormal);
        tip->Draw();
    });
    TRect const box = Box();
    // The box's inside, clear of the text: red at the fade's opacity.
    TColor32 const corner = Pixel(box.left + 3, box.top + 3);
    EXPECT_NEAR(corner.Red(), 255 * alpha, 8);
    EXPECT_EQ(corner.Green(), 0);
    EXPECT_EQ(Pixel(box.left - 3, box.top - 3).Red(), 0);
    EXPECT_EQ(Pixel(box.right + 2, box.bottom + 2).Red(), 0);

    // The text (green comes only from the white text) centred on (400, 300).
    std::vector<TColor32> pixels = mGL->Pixels(0, 0, kWidth, kHeight);
    TRect ink{kWidth, kHeight, -1, -1};
    unsigned int peak = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned int g = pixels[static_cast<size_t>(y * kWidth + x)].Green();
            peak = std::max(peak, g);
            if (g > 20) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 400, 3);
    EXPECT_NEAR(peak, 255 * alpha, 20);
    EXPECT_GT(ink.left, box.left);
    EXPECT_LT(ink.right, box.right);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LE(ink.bottom, box.bottom);
}

TEST_F(ToolTipTest, WithoutAFontTheTipNeverShows)
{
    std::string const said = testsupport::ErrorLogOf([&] { Make("{ position = 2, timeinitialwait = 0 }"); });
    EXPECT_NE(said.find("ERROR:fontTable"), std::string::npos) << said;
    EXPECT_FALSE(tip->m_textSprite);
    tip->ShowToolTip(str("AB"), TPoint{10, 10}, true);
    tip->ShowToolTip(str("AB"), TPoint{10, 10}, false);
    EXPECT_EQ(tip->m_state, ToolTip::kHidden);
    Frame([&] { tip->Draw(); });
}

TEST_F(ToolTipTest, DestroyingTheTipRemovesItsFade)
{
    Make(kBoxTip + "position = 1 }");
    tip->ShowToolTip(str("AB"), TPoint{400, 300}, true);
    TM_Transform* transform = tip->m_transform.get();
    EXPECT_TRUE(TransformManager::m_instance->HasTarget(transform));
    tip.reset();
    EXPECT_EQ(TransformManager::m_instance->GetGroupCount(), 0u);
    Tick();
}

}  // namespace
