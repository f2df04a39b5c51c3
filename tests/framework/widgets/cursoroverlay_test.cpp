// Overlay cursors: selection by name, drawing on real offscreen frames at the
// mouse position (whole pixels, the shadow underneath), and the system
// pointer following the cursor's own offset while the system cursor shows.
#include <gtest/gtest.h>

#include "framework/widgets/cursoroverlay.h"
#include "framework/core/settings.h"
#include "nblib/render/sprite.h"
#include "tests/framework/core/settings_fixture.h"

namespace {

unsigned char const kRed[4] = {255, 0, 0, 255};
unsigned char const kBlue[4] = {0, 0, 255, 255};

class CursorTest : public frameworktest::SettingsTest {
protected:
    void SetUp() override
    {
        frameworktest::SettingsTest::SetUp();
        WriteImage("images/arrow.png", 10, 10, kRed);
        WriteImage("images/shade.png", 10, 10, kBlue);
        Scan();
        settings = Make();
        settings->m_pointerInWindow = true;
        settings->m_cursorOSShown = false;
        settings->m_mousePosition = TPoint{100, 100};
        controller = new CursorOverlayController();
        manager->AdoptOverlayWindow(controller);
    }
    void TearDown() override
    {
        CursorOverlay::ms_lastXoffset = 0;
        CursorOverlay::ms_lastYoffset = 0;
        frameworktest::SettingsTest::TearDown();
    }
    bool IsRed(int x, int y) { return Pixel(x, y).Red() == 255 && Pixel(x, y).Blue() == 0; }
    bool IsBlue(int x, int y) { return Pixel(x, y).Blue() == 255 && Pixel(x, y).Red() == 0; }
    bool IsBlack(int x, int y) { return Pixel(x, y).Red() == 0 && Pixel(x, y).Blue() == 0; }

    Settings* settings = nullptr;
    CursorOverlayController* controller = nullptr;
};

TEST_F(CursorTest, FirstNameWinsAndTheFirstAddedIsCurrent)
{
    Lua("AddOverlayCursor{ name = 'default', image = 'images/arrow' }"
        "AddOverlayCursor{ name = 'pick', image = 'images/shade' }"
        "AddOverlayCursor{ name = 'default', image = 'images/shade' }");
    ASSERT_EQ(controller->m_cursors.size(), 2u);
    std::shared_ptr<CursorOverlay> current = controller->GetCurrentCursor();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->m_name, str("default"));
    EXPECT_EQ(current->m_sprite->mTexture, controller->m_cursors.front()->m_sprite->mTexture);

    EXPECT_FALSE(controller->SetCurrentCursor(str("missing")));
    EXPECT_EQ(controller->GetCurrentCursor(), current);
    EXPECT_TRUE(controller->SetCurrentCursor(str("pick")));

    // Removing the current one that is last leaves none; whoever holds it
    // keeps a live cursor.
    std::shared_ptr<CursorOverlay> held = controller->GetCurrentCursor();
    Lua("RemoveCursor('pick'); RemoveCursor('nothing')");
    EXPECT_EQ(controller->GetCurrentCursor(), nullptr);
    EXPECT_EQ(held->m_name, str("pick"));
    held->m_spec.mMatrix.m[2][0] = 3;  // an animation of it goes on harmlessly
    Draw();
    EXPECT_TRUE(IsBlack(100, 100));

    // Removing a current cursor with one after it selects that one.
    controller->AddCursorFromTable(nullptr);  // an unnamed cursor
    EXPECT_TRUE(controller->SetCurrentCursor(str("default")));
    controller->RemoveCursor(str("default"));
    ASSERT_TRUE(controller->GetCurrentCursor());
    EXPECT_EQ(controller->GetCurrentCursor()->m_name, str());
}

TEST_F(CursorTest, DrawnAtTheMouseMinusTheCentreOnWholePixels)
{
    Lua("AddOverlayCursor{ name = 'default', image = 'images/arrow', xcenter = 5, ycenter = 3 }");
    Draw();
    EXPECT_TRUE(IsRed(95, 97));
    EXPECT_TRUE(IsRed(104, 106));
    EXPECT_TRUE(IsBlack(94, 97));
    EXPECT_TRUE(IsBlack(95, 96));
    EXPECT_TRUE(IsBlack(105, 106));

    // Between pixels: rounded down, 0 right and 1 up.
    controller->GetCurrentCursor()->m_spec.mMatrix.m[2][0] = 0.7f;
    controller->GetCurrentCursor()->m_spec.mMatrix.m[2][1] = -0.2f;
    Draw();
    EXPECT_TRUE(IsRed(95, 96));
    EXPECT_TRUE(IsBlack(95, 106));
    EXPECT_TRUE(IsRed(104, 105));
    EXPECT_TRUE(IsBlack(105, 105));

    // The mouse moves: the draw task takes the new position the same frame.
    settings->m_mousePosition = TPoint{300, 200};
    Draw();
    EXPECT_TRUE(IsRed(295, 196));
    EXPECT_TRUE(IsBlack(100, 100));

    // Hidden by the show flag, then back with the same cursor.
    Lua("ShowCursor(false)");
    Draw();
    EXPECT_TRUE(IsBlack(295, 196));
    Lua("ShowCursor(true)");
    Draw();
    EXPECT_TRUE(IsRed(295, 196));

    // Pointer outside the window: nothing.
    settings->m_pointerInWindow = false;
    Draw();
    EXPECT_TRUE(IsBlack(295, 196));
}

TEST_F(CursorTest, ShadowLiesUnderTheImage)
{
    Lua("AddOverlayCursor{ name = 'default', image = 'images/arrow', shadow = 'images/shade',"
        " shadowxoffset = 4, shadowyoffset = 4 }");
    Draw();
    EXPECT_TRUE(IsRed(100, 100));
    EXPECT_TRUE(IsRed(109, 109));  // the image covers the shadow
    EXPECT_TRUE(IsBlue(112, 112));
    EXPECT_TRUE(IsBlue(105, 113));
    EXPECT_TRUE(IsBlack(99, 99));
}

TEST_F(CursorTest, SystemPointerFollowsTheOffsetWhileTheSystemCursorShows)
{
    Lua("AddOverlayCursor{ name = 'default', image = 'images/arrow' }");
    settings->m_cursorOSShown = true;
    settings->m_cursorOSPosition = TPoint{50, 60};
    std::shared_ptr<CursorOverlay> cursor = controller->GetCurrentCursor();
    host.calls.clear();
    for (float x : {2.0f, 4.0f, 0.0f}) {
        cursor->m_spec.mMatrix.m[2][0] = x;
        Draw();
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"warp 52,60", "warp 54,60"}));
    EXPECT_TRUE(IsBlack(100, 100));  // the system cursor shows: nothing drawn
    EXPECT_EQ(CursorOverlay::ms_lastXoffset, 0.0f);

    // Outside the window the pointer is never moved.
    settings->m_pointerInWindow = false;
    cursor->m_spec.mMatrix.m[2][0] = 3;
    Draw();
    EXPECT_EQ(host.calls.size(), 2u);
}

TEST_F(CursorTest, GlobalsGoWithTheController)
{
    auto* second = new CursorOverlayController();  // takes the globals over
    Lua("keep = AddOverlayCursor");
    delete second;
    EXPECT_EQ(Global("AddOverlayCursor"), "nil");
    EXPECT_EQ(Global("ShowCursor"), "nil");
    Lua("keep{ name = 'late' }");  // does nothing
    // The draw task went with it: frames go on.
    Draw();
}

}  // namespace

#include "framework/screens/messagelistener.h"

namespace {

bool Take(void* context, TMessage*)
{
    ++*static_cast<int*>(context);
    return true;
}

TEST(MessageListenerTest, ForwardsToItsFunctionAndNeverTakesWithoutAContext)
{
    int calls = 0;
    TMessage message(TMessage::kGeneric, str("x"));
    MessageListener listener(&calls, &Take);
    EXPECT_TRUE(listener.OnMessage(&message));
    EXPECT_EQ(calls, 1);
    MessageListener empty(nullptr, &Take);
    EXPECT_FALSE(empty.OnMessage(&message));
    EXPECT_EQ(calls, 1);
}

TEST(CursorOverlayControllerTest, TypeTest)
{
    EXPECT_NE(CursorOverlayController::ClassId(), TWindow::ClassId());
    TWindow* window = nbCreateWindowFromId(CursorOverlayController::ClassId());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsKindOf(CursorOverlayController::ClassId()));
    EXPECT_TRUE(window->IsKindOf(TWindow::ClassId()));
    EXPECT_STREQ(window->GetTypeName(), "CursorOverlayController");
    delete window;
}

}  // namespace
