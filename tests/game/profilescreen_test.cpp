// The profile screen as a player meets it, through the real program over the
// staged assets: on a first start it stands over the menu (seen dimmed
// around its panel, not on black), Create is there from the start but faded
// until a name is typed, and the list's slider shows only when there are
// more players than buttons. Frames are kept in the build folder
// (e2e-profiles/).
#include <SDL.h>

#include <filesystem>
#include <string>

#include "framework/core/settings.h"
#include "framework/shell/mainmenu.h"
#include "framework/shell/selectplayer.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/slider.h"
#include "nblib/window/text.h"
#include "tests/game/profiles_fixture.h"

namespace {

namespace fs = std::filesystem;

class ProfileFirstStart : public gametest::StagedDemoTest {
protected:
    static bool Shown(char const* name)
    {
        TWindow* w = Window(name);
        return w && w->IsVisible();
    }
    static TSelectPlayer* Screen() { return ProfileScreen(); }
    static bool MenuActive()
    {
        TWindow* w = Window("gamewindow");
        return w && w->IsKindOf(TMainMenu::ClassId()) && static_cast<TMainMenu*>(w)->GetState() == GameWindow::kActive;
    }
    template <class F>
    static bool StepUntil(GameHarness& game, F condition, int frames)
    {
        for (int i = 0; i < frames && !condition(); ++i)
            if (!game.Step(1))
                break;
        return condition();
    }
    static void Click(GameHarness& game, char const* name)
    {
        TWindow* w = Window(name);
        ASSERT_NE(w, nullptr) << name;
        TRect r;
        w->GetWindowRect(&r);
        int const x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        game.MoveTo(x, y);
        game.Step(2);
        game.ClickAt(x, y);
        game.Step(3);
    }
    template <class F>
    static int Count(GameHarness& game, TRect const& r, F accept)
    {
        return CountPixels(game, r, accept);
    }
    // The rectangle of a window of the top modal on the screen.
    static TRect Rect(char const* name)
    {
        TRect r{};
        if (TWindow* w = Window(name))
            w->GetWindowRect(&r);
        return r;
    }
    void Shot(GameHarness& game, char const* name) { EXPECT_TRUE(game.GrabFrame(shots / name)) << name; }
};

bool NotBlack(unsigned char const* p) { return p[0] + p[1] + p[2] > 40; }
// The amber rim of a button that acts (the faded one's rim is duller).
bool Amber(unsigned char const* p) { return p[0] > 200 && p[1] > 120 && p[2] < 110; }

TEST_F(ProfileFirstStart, TheScreenStandsOverTheMenuWithCreateFadedUntilANameIsTyped)
{
    harness->Run([&](GameHarness& game) {
        // The splash, then the menu with the profile screen over it.
        ASSERT_TRUE(StepUntil(game, [] { return Screen() != nullptr; }, 1500));
        game.Step(40);
        Shot(game, "first-start.png");
        EXPECT_EQ(Screen()->GetButtonCount(), 5u);

        // Around the panel the menu shows through the shade: its second row
        // of buttons under the panel, its title above it. A screen on black
        // has nothing there.
        EXPECT_GT(Count(game, TRect{140, 524, 660, 560}, NotBlack), 300) << "the menu's lower buttons";
        EXPECT_GT(Count(game, TRect{300, 20, 500, 70}, NotBlack), 100) << "the menu's title";
        // ... but dimmed: none of its amber is at full strength.
        EXPECT_EQ(Count(game, TRect{140, 524, 660, 560}, Amber), 0);

        // No player yet: no names, no slider, no Select, Delete or Back; a
        // line says the list is empty.
        for (char const* hidden : {"button0", "button4", "slider", "select", "delete", "back"})
            EXPECT_FALSE(Shown(hidden)) << hidden;
        TWindow* note = Window("listnote");
        ASSERT_TRUE(note && note->IsKindOf(TText::ClassId()));
        EXPECT_EQ(std::string(static_cast<TText*>(note)->GetText().c_str()), "No players yet.");

        // Create stands faded: the real button waits for a name, its faded
        // look is drawn in its place.
        EXPECT_FALSE(Shown("create"));
        TRect const create = Rect("createidle");
        EXPECT_GT(Count(game, create, NotBlack), 1000) << "Create is drawn before a name is typed";
        EXPECT_EQ(Count(game, create, Amber), 0) << "and drawn faded";
        // A click on it makes nobody.
        Click(game, "createidle");
        EXPECT_EQ(Settings::m_instance->GetNumUsers(), 0u);

        Click(game, "newname");
        game.Type("Wren");
        game.MoveTo(400, 590);
        game.Step(20);
        Shot(game, "first-start-typed.png");
        EXPECT_TRUE(Shown("create"));
        EXPECT_GT(Count(game, create, Amber), 40) << "Create lights up once there is a name";

        Click(game, "create");
        ASSERT_TRUE(StepUntil(game, [] { return Screen() == nullptr; }, 100));
        EXPECT_EQ(Settings::m_instance->GetNumUsers(), 1u);
        EXPECT_EQ(std::string(Settings::m_instance->GetCurrentUserName().c_str()), "Wren");
    });
}

// With a few players the spare buttons and the slider stay out of sight;
// with more than the buttons hold the slider is there to scroll them, and
// the chosen player is the one lit.
TEST_F(ProfileFirstStart, TheSliderShowsOnlyWhenThereIsMoreToScroll)
{
    harness->Run([&](GameHarness& game) {
        ASSERT_TRUE(StepUntil(game, [] { return Screen() != nullptr; }, 1500));
        game.Type("Ash");
        game.Step(5);
        Click(game, "create");
        ASSERT_TRUE(StepUntil(game, [] { return MenuActive(); }, 200));

        struct Case {
            int players;
            bool slider;
            char const* shot;
        } const cases[] = {{2, false, "two-players.png"}, {6, true, "six-players.png"}};
        for (Case const& c : cases) {
            SCOPED_TRACE(c.players);
            while (static_cast<int>(Settings::m_instance->GetNumUsers()) < c.players)
                Settings::m_instance->CreateNewUser(
                    str(("Player" + std::to_string(Settings::m_instance->GetNumUsers())).c_str()));
            Click(game, "profiles");
            ASSERT_TRUE(StepUntil(game, [] { return Screen() != nullptr; }, 100));
            game.Step(30);
            Shot(game, c.shot);
            EXPECT_EQ(Shown("slider"), c.slider);
            TRect const slider = Rect("slider");
            EXPECT_EQ(Count(game, slider, Amber) > 0, c.slider) << "the slider's thumb on the screen";
            EXPECT_TRUE(Shown("select"));
            EXPECT_TRUE(Shown("back"));
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(Shown(("button" + std::to_string(i)).c_str()), i < c.players) << i;
            EXPECT_EQ(std::string(static_cast<TText*>(Window("listnote"))->GetText().c_str()), "");

            // The current player (the last one made) is lit, the others
            // dimmed; a press moves the light.
            auto lit = [&](int i) {
                return Count(game, Rect(("button" + std::to_string(i)).c_str()), Amber);
            };
            if (c.players == 2) {
                EXPECT_EQ(lit(0), 0);
                EXPECT_GT(lit(1), 40);
                Click(game, "button0");
                EXPECT_EQ(Screen()->GetCurrentSelectedUser(), 0);
                game.MoveTo(400, 590);
                game.Step(5);
                EXPECT_GT(lit(0), 40) << "the choice moved";
                EXPECT_EQ(lit(1), 0);
            }
            Click(game, "back");
            ASSERT_TRUE(StepUntil(game, [] { return MenuActive(); }, 200));
        }
    });
}

}  // namespace
