// Screens built by scripts on a real offscreen frame, with the framework
// tick driven by hand: the fade-in locking the buttons and sliders, the
// command after the fade-out, the one scrim of stacked dialogs, the scrim's
// clip and alpha on read-back pixels, pausing while covered.
#include <gtest/gtest.h>

#include <string>

#include "framework/screens/dialogwindow.h"
#include "framework/screens/gamewindow.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/slider.h"
#include "nblib/window/modalwindow.h"
#include "tests/framework/screens/screens_fixture.h"

namespace frameworktest {
namespace {

class GameWindowTest : public ScreensTest {
protected:
    // When a dialog also names its screen 'gamewindow', Screen() is expected to return the
    // dialog's own screen, as OneScrimForStackedDialogsAndPauseWhileCovered checks with first !=
    // screen.
    GameWindow* Screen(char const* name = "gamewindow") { return Find<GameWindow>(name); }
};

TEST_F(GameWindowTest, FadeInLocksButtonsAndSliders)
{
    // slider1 is nested inside 'panel', so the lock has to reach widgets below the screen's direct
    // children.
    Start("GameWindow{ name = 'gamewindow', fade = true, fadetime = 100, "
          "Window{ name = 'button1' }, Window{ name = 'panel', Window{ name = 'slider1' } } }");
    GameWindow* screen = Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetState(), GameWindow::kFadingIn);
    // Locked, not merely never unlocked.
    ASSERT_EQ(Widgets::enabled.count("button1"), 1u);
    ASSERT_EQ(Widgets::enabled.count("slider1"), 1u);
    EXPECT_FALSE(Widgets::enabled["button1"]);
    EXPECT_FALSE(Widgets::enabled["slider1"]);
    EXPECT_GT(screen->GetFadeAlpha(), 0.99f);
    // Halfway through the 100 ms fade, the alpha must lie strictly between its start and end.
    Tick(50);
    EXPECT_EQ(screen->GetState(), GameWindow::kFadingIn);
    EXPECT_GT(screen->GetFadeAlpha(), 0.0f);
    EXPECT_LT(screen->GetFadeAlpha(), 1.0f);
    TickWhile([&] { return screen->GetState() == GameWindow::kFadingIn; });
    EXPECT_EQ(screen->GetState(), GameWindow::kActive);
    EXPECT_EQ(screen->GetFadeAlpha(), 0.0f);
    EXPECT_TRUE(Widgets::enabled["button1"]);
    EXPECT_TRUE(Widgets::enabled["slider1"]);
}

// The framework's own button and slider, as the game registers them: locked
// through a screen's fade-in, and taking a sliding panel's alpha while it
// moves.
TEST_F(GameWindowTest, RealButtonsAndSlidersFollowTheScreenAndThePanel)
{
    // These two statics route widget locking and fading to GameWindow's own handlers. The
    // registrations let Lua's Button and Slider constructors build the real widget classes.
    GameWindow::ms_enableWidget = &GameWindow::EnableWidget;
    GameWindow::ms_fadeWidget = &GameWindow::FadeWidget;
    manager->AddWindowType(str("Button"), QFButton::ClassId());
    manager->AddWindowType(str("Slider"), Slider::ClassId());
    unsigned char const grey[4] = {128, 128, 128, 255};
    WriteImage("dialogs/dialog.png", 200, 120, grey);
    WriteImage("images/b.png", 20, 20, grey);
    Start("GameWindow{ name = 'gamewindow', fade = true, fadetime = 100, "
          "Button{ name = 'play', x = 10, y = 10, buttongraphics = { 'images/b' }, alphadisabledfade = 0.5 }, "
          "Window{ name = 'panel', Slider{ name = 'level', x = 10, y = 40, w = 200, h = 20 } } }");
    GameWindow* screen = Screen();
    QFButton* button = Find<QFButton>("play");
    Slider* slider = Find<Slider>("level");
    ASSERT_TRUE(screen && button && slider);
    EXPECT_EQ(screen->GetState(), GameWindow::kFadingIn);
    EXPECT_TRUE(button->m_disabled);
    EXPECT_TRUE(slider->IsDisabled());
    TickWhile([&] { return screen->GetState() == GameWindow::kFadingIn; });
    EXPECT_FALSE(button->m_disabled);
    EXPECT_FALSE(slider->IsDisabled());
    // The button faded back up with its own animation.
    TickWhile([&] { return button->m_fadeSpec.mAlpha < 1.0f; });
    EXPECT_FLOAT_EQ(button->m_fadeSpec.mAlpha, 1.0f);

    // The dialog screen's own button and slider are locked while its panel enters. During the move
    // they take the panel's image alpha, read after two ticks.
    Lua("PushModal( 'd1' ) MakeDialog{ GameWindow{ name = 'dialogscreen', w = 800, h = 600, "
        "Button{ name = 'ok', x = 0, y = 0, buttongraphics = { 'images/b' } }, "
        "Slider{ name = 'volume', x = 0, y = 30, w = 200, h = 20 }, "
        "DialogWindow{ name = 'dialog', x = 100, y = 200, "
        "transform = { timeenter = 100, timeenterbounce = 50, timeexit = 80 } } } }");
    Frames(1);
    auto* panel = Find<DialogWindow>("dialog");
    QFButton* ok = Find<QFButton>("ok");
    Slider* volume = Find<Slider>("volume");
    ASSERT_TRUE(panel && ok && volume);
    EXPECT_TRUE(ok->m_disabled);
    EXPECT_TRUE(volume->IsDisabled());
    Tick();
    Tick();
    float const alpha = panel->GetImageAlpha();
    EXPECT_GT(alpha, 0.0f);
    EXPECT_LT(alpha, 1.0f);
    EXPECT_FLOAT_EQ(ok->m_imageSpec.mAlpha, alpha);
    EXPECT_FLOAT_EQ(volume->GetRailAlpha(), alpha);
    // Once the panel is shown, the widgets unlock and the slider's rail is back at full alpha.
    TickWhile([&] { return panel->GetState() == DialogWindow::kEntering; });
    EXPECT_FALSE(ok->m_disabled);
    EXPECT_FALSE(volume->IsDisabled());
    EXPECT_FLOAT_EQ(volume->GetRailAlpha(), 1.0f);
}

TEST_F(GameWindowTest, FadeOutRunsTheCommandOnTheTickAfterTheFade)
{
    // The test runs twice, with and without popchildren. X is reset to 0 first so each round
    // counts its own command run.
    for (bool pop : {false, true}) {
        SCOPED_TRACE(pop);
        Lua("X = 0");
        Start(std::string("GameWindow{ name = 'gamewindow', fade = true, skipintro = true, fadetime = 100, ") +
              (pop ? "popchildren = true, " : "") + "Window{ name = 'button1' } }");
        GameWindow* screen = Screen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetState(), GameWindow::kActive);
        Lua("FadeOut( 'X = X + 1' )");
        EXPECT_EQ(screen->GetState(), GameWindow::kFadingOut);
        EXPECT_FALSE(Widgets::enabled["button1"]);
        // The fade ends in a tick's transform update, after the windows.
        TickWhile([&] { return screen->GetState() == GameWindow::kFadingOut; });
        // The fade has ended, but the command has not run yet; it waits for a later tick.
        EXPECT_EQ(screen->GetState(), GameWindow::kCommandPending);
        EXPECT_EQ(Global("X"), 0);
        Tick();
        // With popchildren, the first tick after the fade only removes the children, and the
        // command runs one tick later.
        if (pop) {
            EXPECT_TRUE(screen->GetChildren().empty());
            EXPECT_EQ(Global("X"), 0);
            Tick();
        }
        EXPECT_EQ(Global("X"), 1);
        // A further tick must not run the command a second time.
        Tick();
        EXPECT_EQ(Global("X"), 1);
        // The title is popped so that the next round's Start builds a fresh screen.
        Lua("PopModal( 'title' )");
        Frames(1);
    }
}

TEST_F(GameWindowTest, FadeOutStoresItsCommandInEveryStateAndAnEmptyOneStaysBlack)
{
    Start("GameWindow{ name = 'gamewindow', fade = true, fadetime = 100 }");
    GameWindow* screen = Screen();
    ASSERT_NE(screen, nullptr);
    // FadeOut during the fade-in only stores the command. The state stays kFadingIn, and after the
    // fade-in nothing is pending.
    Lua("FadeOut( 'early()' )");
    EXPECT_EQ(screen->GetState(), GameWindow::kFadingIn);
    EXPECT_EQ(screen->GetCommand(), str("early()"));
    TickWhile([&] { return screen->GetState() == GameWindow::kFadingIn; });
    EXPECT_EQ(screen->GetState(), GameWindow::kActive);
    EXPECT_FALSE(screen->IsCommandPending());
    // An empty command fades to black, then returns to kActive with the fade left on at full alpha
    // and nothing run.
    Lua("FadeOut( '' )");
    TickWhile([&] { return screen->GetState() == GameWindow::kFadingOut; });
    EXPECT_EQ(screen->GetState(), GameWindow::kActive);
    EXPECT_TRUE(screen->IsFadeOn());
    EXPECT_EQ(screen->GetFadeAlpha(), 1.0f);
}

TEST_F(GameWindowTest, FadeOutGlobalGoesWithItsWindow)
{
    Start("GameWindow{ name = 'gamewindow', fade = true, skipintro = true }");
    // kept holds the window's FadeOut across the window's removal.
    Lua("kept = FadeOut");
    Lua("PopModal( 'title' )");
    Frames(2);
    EXPECT_EQ(Screen(), nullptr);
    Lua("gone = FadeOut == nil and 1 or 0");
    EXPECT_EQ(Global("gone"), 1);
    // A copy kept by a script does nothing.
    Lua("kept( 'X = 5' )");
    // Two ticks give a wrongly kept command time to have run and set X.
    Tick();
    Tick();
    EXPECT_NE(Global("X"), 5);
}

TEST_F(GameWindowTest, OneScrimForStackedDialogsAndPauseWhileCovered)
{
    Start("GameWindow{ name = 'gamewindow', fade = true, skipintro = true }");
    GameWindow* screen = Screen();
    ASSERT_NE(screen, nullptr);
    // This dialog reuses the name 'gamewindow'. Its scrim fades in over 100 while the screen below
    // is paused.
    Lua("PushModal( 'd1' ) MakeDialog{ GameWindow{ name = 'gamewindow', scrim = true, scrimtime = 100 } }");
    Frames(1);
    Tick(0);
    GameWindow* first = Screen();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, screen);
    EXPECT_TRUE(first->IsScrimOn());
    EXPECT_EQ(first->GetState(), GameWindow::kScrimFadingIn);
    EXPECT_TRUE(screen->IsPaused());
    EXPECT_FALSE(first->IsPaused());

    // A second scrimmed dialog stacked on the first gets no scrim of its own and is active at
    // once, so only one scrim darkens the stack.
    Lua("PushModal( 'd2' ) MakeDialog{ GameWindow{ name = 'second', scrim = true } }");
    Frames(1);
    Tick(0);
    GameWindow* second = Screen("second");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsScrimOn());
    EXPECT_EQ(second->GetState(), GameWindow::kActive);
    EXPECT_TRUE(first->IsPaused());
    // The covered dialog's scrim stops where it was.
    float const held = first->GetFadeAlpha();
    Tick(50);
    EXPECT_EQ(first->GetFadeAlpha(), held);

    Lua("PopModal( 'd2' )");
    Frames(1);
    Tick(0);
    EXPECT_FALSE(first->IsPaused());
    EXPECT_TRUE(screen->IsPaused());
    // The uncovered scrim resumes and settles at 0.85, since this dialog set no scrimalpha.
    TickWhile([&] { return first->GetState() == GameWindow::kScrimFadingIn; });
    EXPECT_EQ(first->GetState(), GameWindow::kActive);
    EXPECT_FLOAT_EQ(first->GetFadeAlpha(), 0.85f);
    Lua("PopModal( 'd1' )");
    Frames(1);
    Tick(0);
    EXPECT_FALSE(screen->IsPaused());
}

TEST_F(GameWindowTest, ScrimClipAndAlphaOnScreen)
{
    unsigned char const white[4] = {255, 255, 255, 255};
    // An 8 x 8 white image scaled by 100 covers the 800 x 600 screen, so any unscrimmed pixel
    // reads red 255.
    WriteImage("images/white.png", 8, 8, white, false);
    Start("GameWindow{ name = 'gamewindow', w = 800, h = 600, "
          "Bitmap{ name = 'back', image = 'images/white.png', scale = 100 } }");
    Lua("PushModal( 'd1' ) MakeDialog{ GameWindow{ name = 'gamewindow', w = 800, h = 600, scrim = true, scrimtime = 100, "
        "scrimalpha = 1, scrimright = 512, scrimbottom = 256 } }");
    Frames(1);
    Tick(0);
    GameWindow* scrim = Screen();
    ASSERT_NE(scrim, nullptr);
    EXPECT_TRUE(scrim->IsClippedToScrim());
    Tick(50);
    float const alpha = scrim->GetFadeAlpha();
    EXPECT_NEAR(alpha, 0.5f, 0.05f);
    Draw();
    // At alpha 0.5 inside the clip, red is 255 * 0.5 = 127, hence the tolerance of 3. Pixels at x
    // 513 and y 257, just outside the clip, keep 255.
    int const expected = static_cast<int>(255 * (1 - alpha));
    EXPECT_NEAR(Pixel(100, 100).Red(), expected, 3);
    EXPECT_NEAR(Pixel(511, 255).Red(), expected, 3);
    EXPECT_EQ(Pixel(513, 100).Red(), 255);
    EXPECT_EQ(Pixel(100, 257).Red(), 255);
}

TEST_F(GameWindowTest, AScrimOfNoWidthDoesNotClip)
{
    Start("GameWindow{ name = 'gamewindow' }");
    // scrimleft equal to scrimright gives the clip no width, so the scrim is drawn unclipped. With
    // skipintro it is already at 0.85.
    Lua("PushModal( 'd1' ) MakeDialog{ GameWindow{ name = 'gamewindow', scrim = true, skipintro = true, "
        "scrimleft = 40, scrimright = 40, scrimbottom = 256 } }");
    Frames(1);
    GameWindow* scrim = Screen();
    ASSERT_NE(scrim, nullptr);
    EXPECT_FALSE(scrim->IsClippedToScrim());
    EXPECT_FLOAT_EQ(scrim->GetFadeAlpha(), 0.85f);
}

TEST_F(GameWindowTest, ScrimWalkEndsSafely)
{
    // A "gamewindow" that is no screen: the scrim shows.
    Start("Window{ name = 'gamewindow' }");
    // The walk down to a screen meets the plain Window named 'gamewindow'. It must stop there and
    // still leave this dialog its scrim.
    Lua("PushModal( 'd1' ) MakeDialog{ GameWindow{ name = 'dialog', scrim = true, skipintro = true } }");
    Frames(1);
    GameWindow* dialog = Screen("dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsScrimOn());
}

}  // namespace
}  // namespace frameworktest
