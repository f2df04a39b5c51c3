// The image window: its size follows the texture, its style keys, its
// opacity, and what it draws on an offscreen frame.
#include <gtest/gtest.h>

#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/image.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowstyle.h"

#include "e2e_fixture.h"

using namespace e2e;

namespace {

unsigned char const kGreen[4] = {0, 255, 0, 255};

// Before each test, writes two green images: a.png at 100 by 50 with no alpha channel and b.png at
// 400 by 300 with one. It then scans so the engine can load both.
class ImageTest : public ScriptWindowTest {
protected:
    void SetUp() override {
        ScriptWindowTest::SetUp();
        WriteImage("images/a.png", 100, 50, kGreen, false);
        WriteImage("images/b.png", 400, 300, kGreen);
        Scan();
    }
    // An image made from a description written in Lua.
    TImage* Make(std::string const& description) {
        lua_State* L = script->GetState();
        std::string const text = "return " + description;
        // The description runs as a Lua chunk that returns its table. A load or run error gives
        // null instead of an image.
        if (luaL_loadbuffer(L, text.c_str(), text.size(), "description") != 0 || lua_pcall(L, 0, 1, 0) != 0)
            return nullptr;
        TLuaTable table(L);
        TWindowStyle style(&table);
        auto* image = new TImage(true);
        // The screen adopts the image before Init reads the style, so the tests never delete the
        // images they make.
        screen->AdoptChild(image, true);
        image->Init(style);
        return image;
    }
};

// Sizes traced from a.png's 100 by 50: scale 1.5 gives 150 by 75, and turning the image swaps this
// to 75 by 150. Setting w and h overrides the texture size. With autoscale on the 400 by 300
// b.png, scale 2 gives the 800 by 600 window size and scale 0.5 gives 200 by 150. A mask alone
// loads no texture and leaves the window 0 by 0.
TEST_F(ImageTest, SizeFollowsTheTextureScaleAndTurn) {
    struct Case {
        char const* description;
        int width, height;
    } const cases[] = {
        {"{ image = 'images/a.png' }", 100, 50},
        {"{ image = 'images/a.png', scale = 1.5 }", 150, 75},
        {"{ image = 'images/a.png', scale = 1.5, rotate = true }", 75, 150},
        {"{ image = 'images/a.png', w = 30, h = 20 }", 30, 20},
        {"{ image = 'images/b.png', autoscale = true }", 800, 600},
        {"{ image = 'images/b.png', autoscale = true, scale = 2 }", 800, 600},
        {"{ image = 'images/b.png', autoscale = true, scale = 0.5 }", 200, 150},
        {"{ mask = 'images/a.png' }", 0, 0},
    };
    for (Case const& c : cases) {
        TImage* image = Make(c.description);
        ASSERT_NE(image, nullptr) << c.description;
        EXPECT_EQ(image->GetWindowWidth(), c.width) << c.description;
        EXPECT_EQ(image->GetWindowHeight(), c.height) << c.description;
    }
    EXPECT_EQ(Make("{ mask = 'images/a.png' }")->GetTexture(), nullptr);
}

// Both flips together give draw flags 3. A texture without alpha keeps the window opaque only
// while its alpha is 1, and a texture with alpha is never opaque. An image with no texture starts
// opaque but loses that on its first SetAlpha.
TEST_F(ImageTest, OpaqueUntilAlphaIsAskedFor) {
    TImage* plain = Make("{ image = 'images/a.png', hflip = true, vflip = true }");
    EXPECT_NE(plain->GetFlags() & TWindow::kOpaque, 0u);
    EXPECT_NE(plain->GetFlags() & TWindow::kRenderTargetPass, 0u);
    EXPECT_EQ(plain->GetDrawFlags(), 3u);
    plain->SetAlpha(0.5f);
    EXPECT_EQ(plain->GetFlags() & TWindow::kOpaque, 0u);
    plain->SetAlpha(1.0f);
    EXPECT_NE(plain->GetFlags() & TWindow::kOpaque, 0u);

    TImage* blended = Make("{ image = 'images/a.png', alpha = true }");
    ASSERT_TRUE(blended->GetTexture()->HasAlpha());
    EXPECT_EQ(blended->GetFlags() & TWindow::kOpaque, 0u);
    blended->SetAlpha(1.0f);
    EXPECT_EQ(blended->GetFlags() & TWindow::kOpaque, 0u);

    TImage empty(false);
    EXPECT_NE(empty.GetFlags() & TWindow::kOpaque, 0u);
    EXPECT_EQ(empty.GetFlags() & TWindow::kRenderTargetPass, 0u);
    empty.SetAlpha(1.0f);
    EXPECT_EQ(empty.GetFlags() & TWindow::kOpaque, 0u);
}

TEST_F(ImageTest, TurnedImageFillsItsWindow) {
    // Halving 100 by 50 gives 50 by 25, and turning gives 25 by 50. So the point 20 across and 45
    // down is inside the image, while 35 across lies beyond its 25-pixel width.
    TImage* image = Make("{ image = 'images/a.png', x = 100, y = 100, scale = 0.5, rotate = true }");
    ASSERT_EQ(image->GetWindowWidth(), 25);
    ASSERT_EQ(image->GetWindowHeight(), 50);
    Draw();
    TColor32 const inside = Pixel(100 + 20, 100 + 45);
    TColor32 const beside = Pixel(100 + 35, 100 + 10);
    EXPECT_EQ(inside.Green(), 255);
    EXPECT_EQ(inside.Red(), 0);
    EXPECT_EQ(beside.Green(), 0);
}

} // namespace
