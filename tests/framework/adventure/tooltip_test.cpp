// The inventory tool tip: the text mask check, line breaking, the box's
// layout, the show and hide states on 16 ms ticks, and the rendered box on
// real frames read back from the offscreen driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplaytooltip.h"
#include "framework/core/windowmanager.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "tests/framework/adventure/scenes_fixture.h"
#include "tests/render/textfonts.h"

namespace scenestest {
namespace {

// The box font at size 20: every character 8 pixels wide, a space 4.
std::string const kFont = "font = { 'fonts/box.mvec', 20, { 1, 1, 1, 1 } }, w = 600, h = 200";

class ToolTipTest : public ScenesTest {
protected:
    void SetUp() override
    {
        ScenesTest::SetUp();
        textfonts::ServeFonts();
    }
    void TearDown() override
    {
        tip.reset();
        inventories.clear();
        items.clear();
        textfonts::ForgetFonts();
        ScenesTest::TearDown();
    }

    void Make(std::string const& keys)
    {
        std::unique_ptr<TLuaTable> table = Table("{ " + kFont + ", " + keys + " }");
        tip = std::make_unique<GameplayToolTip>(table.get());
    }
    GameplayInventory* Inventory(std::string const& name, float x, float y)
    {
        std::unique_ptr<TLuaTable> table = Table("{ name = '" + name + "', actualname = '" + name + "' }");
        inventories.push_back(std::make_unique<GameplayInventory>(table.get(), nullptr));
        inventories.back()->SetPosition(static_cast<int>(x), static_cast<int>(y));
        return inventories.back().get();
    }
    GameplayItem* Item(std::string const& image)
    {
        std::unique_ptr<TLuaTable> table = Table("{ image = '" + image + "', inventoryparts = { 1 } }");
        items.push_back(std::make_unique<GameplayItem>(table.get(), nullptr));
        return items.back().get();
    }
    std::shared_ptr<TAnimatedTexture> Animation(std::string const& name)
    {
        return TAnimatedTexture::Get(str(name.c_str()), str(), str());
    }
    // The title's text width as the box font lays it out.
    unsigned int TitleWidth() { return Width(tip->m_title->GetTextBounds(TDrawSpec())); }
    unsigned int TitleHeight()
    {
        TRect const r = tip->m_title->GetTextBounds(TDrawSpec());
        return static_cast<unsigned int>(r.bottom - r.top);
    }
    static unsigned int Width(TRect const& r) { return static_cast<unsigned int>(r.right - r.left); }
    std::string Title() { return tip->m_title->GetText().c_str(); }
    TVec2 Position() { return TVec2(tip->m_transform->GetX(), tip->m_transform->GetY()); }

    // Ticks with a show call after each until the state is reached; the
    // number of calls made, or -1 within the limit.
    int ShowUntil(GameplayInventory* inventory, unsigned int state, int limit = 300)
    {
        for (int i = 1; i <= limit; ++i) {
            Tick();
            tip->ShowToolTip(inventory, {}, false);
            if (tip->m_state == state)
                return i;
        }
        return -1;
    }

    std::unique_ptr<GameplayToolTip> tip;
    std::vector<std::unique_ptr<GameplayInventory>> inventories;
    std::vector<std::unique_ptr<GameplayItem>> items;
};

TEST_F(ToolTipTest, TextMaskFromDataIsKeptOnlyWithOneName)
{
    struct Case {
        char const* mask;
        char const* kept;
        char const* shown;  // with the name "Key"
    } const cases[] = {
        {"%s", "%s", "Key"},
        {"Find the %s!", "Find the %s!", "Find the Key!"},
        {"%s: 100%%", "%s: 100%%", "Key: 100%"},
        {"%%%s%%", "%%%s%%", "%Key%"},
        {"%d", "%s", "Key"},
        {"%s and %s", "%s", "Key"},
        {"%n%s", "%s", "Key"},
        {"%5s", "%s", "Key"},
        {"no name", "%s", "Key"},
        {"%s %", "%s", "Key"},
        {"", "%s", "Key"},
    };
    for (Case const& c : cases) {
        str const kept = GameplayToolTip::CheckTextMask(str(c.mask));
        EXPECT_STREQ(kept.c_str(), c.kept) << c.mask;
        EXPECT_STREQ(GameplayToolTip::ApplyTextMask(kept, str("Key")).c_str(), c.shown) << c.mask;
    }
    // A name holding conversions is text, not a mask.
    EXPECT_STREQ(GameplayToolTip::ApplyTextMask(str("<%s>"), str("%s%n")).c_str(), "<%s%n>");

    Make("textmask = '%x %s'");
    EXPECT_STREQ(tip->m_textMask.c_str(), "%s");
    Make("");
    EXPECT_STREQ(tip->m_textMask.c_str(), "%s");
}

TEST_F(ToolTipTest, CreateMinWidthPicksTheNarrowestWidestLine)
{
    Make("");
    struct Case {
        char const* text;
        unsigned int breaks;
        char const* best;
    } const cases[] = {
        // 32 | 28 beats 44 | 16.
        {"AAAA B CC", 1, "AAAA<br>B CC"},
        {"A BB CCCC", 1, "A BB<br>CCCC"},
        // Both breaks give 28: the earliest stays.
        {"AA B AA", 1, "AA<br>B AA"},
        // Two breaks: 32 | 20 | 32 beats the 44-wide alternatives.
        {"AAAA B C DDDD", 2, "AAAA<br>B C<br>DDDD"},
        // More breaks than spaces places what it can.
        {"AA BB", 3, "AA<br>BB"},
        {"ABCDEF", 1, "ABCDEF"},
        {"", 2, ""},
    };
    for (Case const& c : cases)
        EXPECT_STREQ(tip->CreateMinWidth(str(c.text), c.breaks, tip->m_title).c_str(), c.best) << c.text;
}

TEST_F(ToolTipTest, BoxHoldsTheItemRowAboveTheTitle)
{
    WriteAnimation("anims/small", {kRed, kGreen}, 10, 12);
    WriteAnimation("anims/wide", {kRed, kGreen}, 20, 8);
    Scan();
    Make("borderwidth = 5, borderheight = 3, distancebetweenitems = 4");
    auto const small = Animation("anims/small");
    auto const wide = Animation("anims/wide");

    // Items wider than the title: the row sets the width, no extra space.
    tip->Layout(str("AB"), {small, wide});
    unsigned int const th = TitleHeight();
    EXPECT_LE(TitleWidth(), 17u);
    unsigned int const itemBlock = 12 + 6;
    EXPECT_EQ(tip->m_boxWidth, 44u);  // 2 x 5 + 10 + 4 + 20 + 4, less the last gap
    EXPECT_EQ(tip->m_boxHeight, itemBlock + th + 6);
    ASSERT_EQ(tip->m_itemSprites.size(), 2u);
    EXPECT_EQ(tip->m_itemSprites[0]->GetCurrentFrame(), 1);
    EXPECT_FLOAT_EQ(tip->m_itemSprites[0]->mDrawSpec.mMatrix.m[2][0], 10.0f);
    EXPECT_FLOAT_EQ(tip->m_itemSprites[1]->mDrawSpec.mMatrix.m[2][0], 29.0f);
    EXPECT_FLOAT_EQ(tip->m_itemSprites[1]->mDrawSpec.mMatrix.m[2][1], 9.0f);
    EXPECT_FLOAT_EQ(tip->m_title->mDrawSpec.mMatrix.m[2][0], 22.0f);
    EXPECT_FLOAT_EQ(tip->m_title->mDrawSpec.mMatrix.m[2][1], itemBlock + (th + 6) * 0.5f);
    // The anchor is the bottom middle of the box.
    EXPECT_EQ(tip->m_sprite->mDrawSpec.mCenter, TVec2(22, static_cast<float>(tip->m_boxHeight)));
    EXPECT_FLOAT_EQ(tip->m_vertices[3].x, 44.0f);
    EXPECT_FLOAT_EQ(tip->m_vertices[3].y, static_cast<float>(tip->m_boxHeight));

    // A wider title spreads the items: (W - 44) / 3 more before, between
    // and after them.
    tip->Layout(str("ABCDEFGHIJ"), {small, wide});
    unsigned int const W = TitleWidth() + 10;
    EXPECT_EQ(tip->m_boxWidth, W);
    float const extra = static_cast<float>((W - 44) / 3);
    EXPECT_FLOAT_EQ(tip->m_itemSprites[0]->mDrawSpec.mMatrix.m[2][0], 5 + extra + 5.0f);
    EXPECT_FLOAT_EQ(tip->m_itemSprites[1]->mDrawSpec.mMatrix.m[2][0], 5 + extra + 10 + 4 + extra + 10.0f);
    EXPECT_EQ(tip->m_scale, 1.0f);
}

TEST_F(ToolTipTest, BoxWithoutItemsOrWiderThanTheDisplay)
{
    // A gap wider than both borders leaves an item block of width 0, not a
    // wrapped one: the title alone sets the width.
    Make("borderwidth = 2, borderheight = 3, distancebetweenitems = 30");
    tip->Layout(str("ABC"), {});
    unsigned int const th = TitleHeight();
    EXPECT_EQ(tip->m_boxWidth, TitleWidth() + 4u);
    EXPECT_EQ(tip->m_boxHeight, 6u + th + 6u);

    // A title of 120 characters is 960 wide: the box is held to the 800 x 600
    // display, the one size a render target can have, so it renders.
    Make("w = 1200");
    tip->Layout(str(std::string(120, 'W').c_str()), {});
    EXPECT_EQ(tip->m_boxWidth, 800u);
    EXPECT_EQ(tip->m_scale, 1.0f);
    tip->m_state = GameplayToolTip::kFadingIn;
    EXPECT_TRUE(tip->CreateTextures());
    ASSERT_NE(tip->m_sprite->mTexture, nullptr);
    EXPECT_EQ(tip->m_sprite->mTexture->GetWidth(), 800u);
}

TEST_F(ToolTipTest, TitleBreaksUntilItFitsAndStopsWhenItCannot)
{
    struct Case {
        char const* keys;
        char const* title;
        char const* laid;
    } const cases[] = {
        // 64 wide against 40: one break brings it to 32.
        {"minimumwidth = 40", "AAAA B CC", "AAAA<br>B CC"},
        // Fits as it is.
        {"minimumwidth = 70", "AAAA B CC", "AAAA B CC"},
        // Each line adds its allowance: 64 > 50 + 10, one break, then 32 fits.
        {"minimumwidth = 50, widthperline = 10", "AAAA B CC", "AAAA<br>B CC"},
        // Nothing brings "AAAA" under 20 and the allowance per line is 0:
        // breaking ends once no space is left.
        {"minimumwidth = 20", "AAAA B CC", "AAAA<br>B<br>CC"},
        {"minimumwidth = 20", "AAAAAAAA", "AAAAAAAA"},
    };
    for (Case const& c : cases) {
        Make(c.keys);
        tip->Layout(str(c.title), {});
        EXPECT_EQ(Title(), c.laid) << c.keys << " " << c.title;
    }
    // Many spaces: at most four lines are made.
    Make("minimumwidth = 1");
    tip->Layout(str("A A A A A A A A A A A A A A A A"), {});
    EXPECT_LE(tip->m_title->GetLineCount(), 4);
    EXPECT_GE(tip->m_title->GetLineCount(), 2);
}

TEST_F(ToolTipTest, WaitShowTimeOutAndRetire)
{
    Make("x = 400, y = 300, timeintro = 160, timeoutro = 160, timeinitialwait = 500, timevisible = 1000");
    GameplayInventory* key = Inventory("key", 100, 550);
    EXPECT_EQ(tip->m_state, GameplayToolTip::kHidden);
    // 32 calls add 512 ms; the 33rd finds the wait over and lays it out.
    EXPECT_EQ(ShowUntil(key, GameplayToolTip::kFadingIn), 33);
    EXPECT_EQ(tip->m_inventory, key);
    // It grows out of the inventory towards its resting place.
    Tick();
    EXPECT_NEAR(Position().x, 100.0f, 3.0f);
    EXPECT_NEAR(Position().y, 550.0f, 3.0f);
    EXPECT_LT(tip->m_transform->GetXscale(), 0.01f);
    EXPECT_EQ(ShowUntil(key, GameplayToolTip::kShown), 10);
    EXPECT_EQ(Position(), TVec2(400, 300));
    EXPECT_EQ(tip->m_transform->GetXscale(), 1.0f);
    EXPECT_NEAR(tip->m_transform->GetAlpha(), 1.0f, 1e-6);
    // Up for the visible time, then it shrinks back into the inventory.
    int const up = ShowUntil(key, GameplayToolTip::kFadingOut);
    EXPECT_GE(up, 62);
    EXPECT_LE(up, 64);
    EXPECT_TRUE(tip->m_retired);
    EXPECT_EQ(ShowUntil(key, GameplayToolTip::kHidden), 11);
    EXPECT_EQ(Position(), TVec2(100, 550));
    // Retired: the pointer staying brings nothing back.
    EXPECT_EQ(ShowUntil(key, GameplayToolTip::kFadingIn, 100), -1);
    // One frame over no inventory clears the mark; a new wait starts.
    tip->HideToolTip(false);
    EXPECT_FALSE(tip->m_retired);
    EXPECT_EQ(ShowUntil(key, GameplayToolTip::kFadingIn), 33);
}

TEST_F(ToolTipTest, ClickSkipsTheWaitAndOtherInventoriesHideIt)
{
    Make("timeintro = 160, timeoutro = 160, timeinitialwait = 500");
    GameplayInventory* key = Inventory("key", 100, 550);
    GameplayInventory* map = Inventory("map", 300, 550);
    tip->ShowToolTip(key, {}, true);
    EXPECT_EQ(tip->m_state, GameplayToolTip::kFadingIn);
    // With no visible time it stays while the pointer stays.
    EXPECT_EQ(ShowUntil(key, GameplayToolTip::kShown), 11);
    EXPECT_EQ(ShowUntil(key, GameplayToolTip::kFadingOut, 200), -1);
    // Another inventory: it shrinks back into the first one, then waits
    // afresh for the second.
    tip->ShowToolTip(map, {}, false);
    EXPECT_EQ(tip->m_state, GameplayToolTip::kFadingOut);
    EXPECT_FALSE(tip->m_retired);
    EXPECT_EQ(ShowUntil(map, GameplayToolTip::kHidden), 11);
    EXPECT_EQ(Position(), TVec2(100, 550));
    // The frame that ended the fade already counted towards the wait.
    EXPECT_EQ(ShowUntil(map, GameplayToolTip::kFadingIn), 32);
    EXPECT_EQ(tip->m_inventory, map);

    // Hidden at once: no animation is left to bring it back, and it is
    // retired until the next hide call.
    tip->HideToolTip(true);
    EXPECT_EQ(tip->m_state, GameplayToolTip::kHidden);
    EXPECT_TRUE(tip->m_retired);
    Ticks(20);
    EXPECT_EQ(tip->m_state, GameplayToolTip::kHidden);
    tip->ShowToolTip(map, {}, true);
    EXPECT_EQ(tip->m_state, GameplayToolTip::kHidden);
    tip->HideToolTip(false);
    tip->ShowToolTip(map, {}, true);
    EXPECT_EQ(tip->m_state, GameplayToolTip::kFadingIn);
}

TEST_F(ToolTipTest, WithoutAFontItNeverShows)
{
    std::unique_ptr<TLuaTable> table = Table("{ timeinitialwait = 0, backgroundcolor = { 0, 0, 1, 1 } }");
    tip = std::make_unique<GameplayToolTip>(table.get());
    EXPECT_EQ(tip->m_title, nullptr);
    GameplayInventory* key = Inventory("key", 100, 550);
    for (int i = 0; i < 5; ++i) {
        Tick();
        tip->ShowToolTip(key, {}, i == 0);
    }
    EXPECT_EQ(tip->m_state, GameplayToolTip::kHidden);
    DrawOnBlack([&] { tip->Draw(); });
    EXPECT_EQ(At(100, 540), kBlackPixel);
}

TEST_F(ToolTipTest, RenderedBoxShowsBackgroundTitleAndShadowedItems)
{
    WriteAnimation("anims/gem", {kRed, kGreen}, 10, 10);
    Scan();
    Make("x = 400, y = 300, timeintro = 32, borderwidth = 10, borderheight = 10, distancebetweenitems = 6,"
         " backgroundcolor = { 0, 0, 1, 1 }, itemdropshadowcolor = { 0, 0, 0, 1 },"
         " itemdropshadowoffsetx = 3, itemdropshadowoffsety = 2");
    GameplayInventory* key = Inventory("GEMSTONE", 100, 550);
    GameplayItem* gem = Item("anims/gem");
    tip->ShowToolTip(key, {gem, gem}, true);
    ASSERT_NE(tip->m_sprite->mTexture, nullptr);
    Ticks(4);
    ASSERT_EQ(tip->m_state, GameplayToolTip::kShown);
    DrawOnBlack([&] { tip->Draw(); });

    // "GEMSTONE" is 64 wide, so the box 84; the items' block is 2 x 10 +
    // 2 x (10 + 6) less a gap = 46, so (84 - 46) / 3 = 12 more before each
    // (a pixel more of text makes no difference).
    unsigned int const W = tip->m_boxWidth, H = tip->m_boxHeight;
    ASSERT_GE(W, 84u);
    ASSERT_LE(W, 85u);
    int const left = 400 - static_cast<int>(W / 2), top = 300 - static_cast<int>(H);
    // Background in the corners.
    EXPECT_EQ(At(left + 1, top + 1), kBluePixel);
    EXPECT_EQ(At(left + static_cast<int>(W) - 2, top + static_cast<int>(H) - 2), kBluePixel);
    EXPECT_EQ(At(left - 1, top + 1), kBlackPixel);
    // Item one: frame 1 (green) over 10 + extra, 10 wide, rows 10..20; its
    // black shadow 3 right and 2 down.
    int const x0 = left + 10 + static_cast<int>((W - 46) / 3);
    EXPECT_EQ(At(x0 + 5, top + 15), kGreenPixel);
    EXPECT_EQ(At(x0 + 11, top + 15), kBlackPixel);
    EXPECT_EQ(At(x0 + 5, top + 21), kBlackPixel);
    EXPECT_EQ(At(x0 + 1, top + 21), kBluePixel);
    EXPECT_EQ(At(x0 + 14, top + 15), kBluePixel);
    // Item two lies 10 + 6 + extra further right.
    EXPECT_EQ(At(x0 + 16 + static_cast<int>((W - 46) / 3) + 5, top + 15), kGreenPixel);
    // The title: white boxes centred in the text block.
    int const textMiddle = top + 30 + static_cast<int>((H - 30) / 2);
    EXPECT_EQ(At(400, textMiddle), 0xFFFFFFFFu);
    EXPECT_EQ(At(left + 2, textMiddle), kBluePixel);
}

}  // namespace
}  // namespace scenestest
