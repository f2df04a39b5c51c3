// Window styles: lookups with the default-style fall-back and their value
// conversions, and the position and size encoding of the layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nblib/lua/lua.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/window.h"
#include "nblib/window/windowstyle.h"

namespace {

class StyleTest : public testing::Test {
protected:
    // The script is created first and L is read from it, so the order of the two fields below
    // matters for this initialiser.
    StyleTest() : script(std::make_unique<TScript>(nullptr)), L(script->GetState()) {}

    // A handle on the value of a Lua expression.
    std::unique_ptr<TLuaTable> Value(std::string const& expression)
    {
        // The chunk is prefixed with "return" so the expression's value is what it leaves behind;
        // a failed run is reported with the expression but does not stop the test.
        EXPECT_EQ(script->DoLuaString(str(("return " + expression).c_str()), -1, 1), 0) << expression;
        // The handle is built on L right after the chunk ran, so it takes the value the chunk
        // returned.
        return std::make_unique<TLuaTable>(L);
    }
    void Run(char const* text) { ASSERT_EQ(script->DoLuaString(str(text)), 0) << text; }

    // Declared before L so it is constructed first; L is taken from it.
    std::unique_ptr<TScript> script;
    lua_State* L;
};

TEST_F(StyleTest, MissingKeysFallBackToTheDefaultStyleChainOnly)
{
    // The default style is a chain: font is on the default itself, colour one parent down and deep
    // two parents down, so a lookup must walk every parent of gCurrentDefaultStyle.
    Run("gCurrentDefaultStyle = { font = 'body', parent = { colour = {1, 0.5}, parent = { deep = 7 } } }");
    auto table = Value("{ name = 'own', w = 'abc', label = 12, parent = { only = 1 } }");
    TWindowStyle style(table.get());
    // Kept to check at the end that no lookup leaves values on the Lua stack.
    int const top = lua_gettop(L);

    EXPECT_TRUE(style.GetString(str("name"), str()) == str("own"));
    EXPECT_TRUE(style.GetString(str("font"), str()) == str("body"));
    EXPECT_EQ(style.GetNumber(str("deep"), 0), 7);
    // colour has only two entries, so b and a come out 0, not the 9 of the default: a present
    // colour never takes the default's parts.
    TColor const c = style.GetColor(str("colour"), TColor{9, 9, 9, 9});
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0);
    EXPECT_EQ(c.a, 0);
    // The style's own parent is not followed.
    EXPECT_EQ(style.GetNumber(str("only"), -1), -1);
    // A present value converts, whatever the default.
    EXPECT_EQ(style.GetNumber(str("w"), 5), 0);
    // A number under a string lookup converts to its text: 12 gives "12".
    EXPECT_TRUE(style.GetString(str("label"), str()) == str("12"));
    EXPECT_TRUE(style.GetString(str("missing"), str("dflt")) == str("dflt"));
    // Only a table gives a table handle.
    for (char const* notTable : {"missing", "name", "label", "font"})
        EXPECT_EQ(style.GetTable(str(notTable)), nullptr) << notTable;
    // GetTable hands back a new handle, taken over by the unique_ptr here.
    std::unique_ptr<TLuaTable> found(style.GetTable(str("parent")));
    EXPECT_NE(found, nullptr);
    // Every lookup above, found or not, leaves the stack as it was.
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(StyleTest, BooleansFromOtherTypesAreFalseAndReported)
{
    // Only Lua booleans and numbers are read as truth values: 1 is true, 0 is false, and a missing
    // key takes the default.
    auto table = Value("{ yes = true, no = false, one = 1, zero = 0, text = 'on', sub = {} }");
    TWindowStyle style(table.get());
    EXPECT_TRUE(style.GetBool(str("yes"), false));
    EXPECT_FALSE(style.GetBool(str("no"), true));
    EXPECT_TRUE(style.GetBool(str("one"), false));
    EXPECT_FALSE(style.GetBool(str("zero"), true));
    EXPECT_TRUE(style.GetBool(str("missing"), true));

    // A string or a table is read as false whatever the default, and each such read writes a
    // complaint to stderr.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(style.GetBool(str("text"), true));
    EXPECT_FALSE(style.GetBool(str("sub"), true));
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PopBool used on lua string on"), std::string::npos) << err;
    // 5 is Lua's type code for a table, so this is the complaint for sub.
    EXPECT_NE(err.find("(type: 5)"), std::string::npos) << err;
}

TEST_F(StyleTest, AStyleThatIsNotATableReadsTheGlobals)
{
    // With a style that is not a table, lookups land in the globals, so x reads 42.
    Run("x = 42");
    auto notTable = Value("'text'");
    TWindowStyle style(notTable.get());
    EXPECT_EQ(style.GetNumber(str("x"), 0), 42);
}

// The position and size encoding: one window in a parent of 800 x 600.
struct LayoutCase {
    // The Lua source of the style table for one child.
    char const* style;
    // The rectangle expected for the child: left, top, width and height.
    int x, y, w, h;
};

TEST_F(StyleTest, PositionAndSizeEncoding)
{
    // Worked from an 800 x 600 parent: 80000 centres, so x is (800 - 200) / 2 = 300; 160000 - 50
    // is 50 in from the right, 750; a negative x counts from the right, 800 - 30 = 770, unless
    // align is 0; align 1 centres on x (400 - 50), align 2 puts the right edge at x (400 - 100); a
    // width of 160000 reaches the right edge, 800 - 10 = 790; a negative width reaches left from
    // x, 300 - 100 = 200.
    LayoutCase const cases[] = {
        {"{x = 80000, w = 200, h = 10}", 300, 0, 200, 10},
        {"{x = 80000 + 10, w = 200, h = 10}", 310, 0, 200, 10},
        {"{x = 160000 - 50, w = 20, h = 10}", 750, 0, 20, 10},
        {"{x = -30, w = 100, h = 10}", 770, 0, 100, 10},
        {"{x = -30, w = 100, h = 10, align = 0}", -30, 0, 100, 10},
        {"{x = 400, w = 100, h = 10, align = 1}", 350, 0, 100, 10},
        {"{x = 400, w = 100, h = 10, align = 2}", 300, 0, 100, 10},
        {"{x = 400, w = 100, h = 10, align = 3}", 350, 0, 100, 10},  // the centre bit wins
        {"{x = 10, w = 160000, h = 10}", 10, 0, 790, 10},
        {"{x = 10, w = 160000 - 10, h = 10}", 10, 0, 780, 10},
        {"{x = 80000, w = 160000, h = 10}", 0, 0, 800, 10},
        {"{x = 80000 + 50, w = 160000, h = 10}", 100, 0, 700, 10},
        {"{x = 80000 - 50, w = 160000, h = 10}", 0, 0, 700, 10},
        {"{x = 300, w = -100, h = 10}", 200, 0, 100, 10},
        {"{y = 80000, w = 10, h = 100}", 0, 250, 10, 100},
        {"{y = 400, w = 10, h = 100, align = 4}", 0, 350, 10, 100},
        {"{y = 160000 - 10, w = 10, h = 10, align = 8}", 0, 580, 10, 10},
        {"{y = -100, w = 10, h = -50}", 0, 450, 10, 50},
        // A position that needs the size waits for it.
        {"{x = 80000, h = 10}", 0, 0, 0, 0},
        {"{x = -5, h = 10}", 0, 0, 0, 0},
    };
    // A fresh parent per case, so no case sees a rectangle left by another.
    for (LayoutCase const& c : cases) {
        TWindow parent;
        parent.SetWindowSize(800, 600);
        auto* child = new TWindow();
        parent.AdoptChild(child, true);
        auto table = Value(c.style);
        TWindowStyle style(table.get());
        child->SizeAndPositionFromStyle(style);
        TRect const& r = child->GetRect();
        // Compared as vectors so a failure prints all four values with the style that made them.
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right - r.left, r.bottom - r.top}),
                  (std::vector<int>{c.x, c.y, c.w, c.h}))
            << c.style;
    }
}

TEST_F(StyleTest, EncodedPositionsWaitForAParentSize)
{
    TWindow parent;
    auto* child = new TWindow();
    parent.AdoptChild(child, true);
    auto table = Value("{x = 80000, w = 200, h = 10}");
    TWindowStyle style(table.get());
    child->SizeAndPositionFromStyle(style);
    // The parent has no size yet, so the centred x cannot be worked out and the child stays empty.
    EXPECT_EQ(child->GetWindowWidth(), 0);

    // Plain values need no parent size.
    auto plain = Value("{x = 5, y = 6, w = 20, h = 30}");
    TWindowStyle plainStyle(plain.get());
    child->SizeAndPositionFromStyle(plainStyle);
    EXPECT_EQ(child->GetRect().left, 5);
    EXPECT_EQ(child->GetWindowHeight(), 30);
}

TEST_F(StyleTest, WhatTheWindowHasWinsOnTheSecondPass)
{
    TWindow parent;
    parent.SetWindowSize(800, 600);
    auto* kept = new TWindow();
    parent.AdoptChild(kept, true);
    // The window is given a left of 7 and a top of 0 before the style is applied.
    kept->SetWindowPos(7, 0);
    auto table = Value("{x = 100, y = 50, w = 20, h = 20}");
    TWindowStyle style(table.get());
    kept->SizeAndPositionFromStyle(style);
    EXPECT_EQ(kept->GetRect().left, 7);   // a left it already had
    EXPECT_EQ(kept->GetRect().top, 50);   // a top of 0 takes the style
}

TEST_F(StyleTest, InitNamesAndPlacesAndPostChildrenInitFitsThenPlacesTheRest)
{
    TWindow parent;
    parent.SetWindowSize(800, 600);
    auto* box = new TWindow();
    parent.AdoptChild(box, true);
    // fit = true leaves the size to the children; x = 160000 - 10 with align 2 puts the right edge
    // 10 in from the parent's right.
    auto table = Value("{name = 'box', fit = true, x = 160000 - 10, y = 20, align = 2}");
    TWindowStyle style(table.get());
    box->Init(style);
    EXPECT_TRUE(box->GetName() == str("box"));
    // Init names the window but gives it no width: fitting waits for the children.
    EXPECT_EQ(box->GetWindowWidth(), 0);

    auto* child = new TWindow();
    box->AdoptChild(child, true);
    child->SetWindowSize(50, 40);
    box->PostChildrenInit(style);
    EXPECT_EQ(box->GetWindowWidth(), 50);
    EXPECT_EQ(box->GetWindowHeight(), 40);
    // Fitted to its 50 x 40 child, then placed: its right edge is 800 - 10 = 790.
    EXPECT_EQ(box->GetRect().right, 790);
}

}  // namespace
