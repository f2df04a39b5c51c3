// The demo as the build stages it, through the game harness: Escape drops
// the quit dialog over a scrim, "No" slides it away, "Yes" ends the game,
// and the profile was saved on the way out; the location's voices and
// music; every screen of the road built without a report. Most start in
// location 1 through the development switch; the road itself is
// e2e_mainroad_test.cpp's.
#include <SDL2/SDL.h>

#include "framework/adventure/gameplayscene.h"
#include "framework/audio/audiomanager.h"
#include "framework/audio/playlist.h"
#include "framework/dialogue/characterdialog.h"
#include "framework/dialogue/characterdialogcontroller.h"
#include "framework/screens/dialogwindow.h"
#include "framework/screens/gamewindow.h"
#include "framework/widgets/qfbutton.h"
#include "framework/core/settings.h"
#include "game/play/gameplay.h"
#include "game/playerdata.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/textsprite.h"
#include "nblib/sound/sound.h"
#include "nblib/script/script.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "tests/support/errorlog.h"
#include "tests/support/gameharness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

TModalWindow* Top() { return TWindowManager::GetInstance()->GetTopModalWindow(); }

template <class W>
W* Find(char const* name)
{
    TWindow* w = Top()->GetChildWindow(str(name), -1);
    return w && w->IsKindOf(W::ClassId()) ? static_cast<W*>(w) : nullptr;
}

// Clicks the middle of a window of the top modal.
void Click(GameHarness& game, TWindow* window)
{
    TPoint origin{0, 0};
    window->ScreenToClient(&origin);
    game.ClickAt(static_cast<int>(window->GetWindowWidth() / 2) - origin.x,
                 static_cast<int>(window->GetWindowHeight() / 2) - origin.y);
    game.Settle();
}

// The development switch for the test's span: the game opens in location 1.
struct InLocationOne {
    InLocationOne() { setenv("EMBERWICK_LOCATION", "1", 1); }
    ~InLocationOne() { unsetenv("EMBERWICK_LOCATION"); }
};

// Frames until the condition holds (at most four seconds of them).
template <class F>
bool StepUntil(GameHarness& game, F condition)
{
    for (int i = 0; i < 250 && !condition(); ++i)
        if (!game.Step(1))
            return condition();
    return condition();
}

TEST(Demo, EscapeAsksBeforeLeavingAndYesEndsTheGameWithTheProfileSaved)
{
    InLocationOne const switched;
    GameHarness harness(NB_BIN_DIR);
    // The switch makes a player and goes straight into the location.
    harness.Run([](GameHarness& game) {
        game.Settle();
        ASSERT_EQ(Top()->GetName(), str("gameplay"));
        EXPECT_GE(Settings::m_instance->GetNumUsers(), 1);
        TModalWindow* play = Top();
        // A mark the way out must save.
        PlayerData::m_instance->m_totalTime = 123456;

        for (char const* answer : {"no", "yes"}) {
            game.Key(SDLK_ESCAPE);
            game.Settle();
            ASSERT_EQ(Top()->GetName(), str("quitverify")) << answer;
            GameWindow* scrim = Find<GameWindow>("quitscrim");
            DialogWindow* panel = Find<DialogWindow>("quitpanel");
            QFButton* button = Find<QFButton>(answer);
            ASSERT_TRUE(scrim && panel && button) << answer;
            EXPECT_TRUE(scrim->IsScrimOn());
            // Dropping in: the buttons wait, the sparks fly, the sound plays.
            EXPECT_EQ(panel->GetState(), DialogWindow::kEntering);
            EXPECT_TRUE(button->m_disabled);
            EXPECT_EQ(AudioManager::m_instance->GetStatus(str("click")), AudioManager::kPlaying);
            game.Step(6);
            ASSERT_TRUE(panel->GetParticleSystem());
            EXPECT_GT(panel->GetParticleSystem()->GetParticleCount(), 0u);
            ASSERT_TRUE(StepUntil(game, [&] { return panel->GetState() == DialogWindow::kShown; }));
            EXPECT_FALSE(button->m_disabled);
            EXPECT_EQ(panel->GetRect().top, 190);

            Click(game, button);
            if (std::string(answer) == "no") {
                // It rises away and the location is on top again.
                EXPECT_EQ(panel->GetState(), DialogWindow::kExiting);
                ASSERT_TRUE(StepUntil(game, [&] { return Top() == play; }));
                EXPECT_FALSE(game.Ended());
            } else {
                EXPECT_TRUE(StepUntil(game, [&] { return game.Ended(); }));
            }
        }
    });

    // What the way out saved: the same player, back in the location.
    harness.Run([](GameHarness& game) {
        game.Settle();
        EXPECT_EQ(Top()->GetName(), str("gameplay"));
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, 123456u);
    });
}

// A start writes no error and each frame rate once. Every line of the
// keeper's has a voice that lasts as long as its words take to say (at most
// four words a second), and his first line stays up while he speaks it.
TEST(Demo, StartsWithoutAnErrorAndTheKeeperSpeaksEachLine)
{
    setenv("KELVANE_SHOWFPS", "1", 1);
    InLocationOne const switched;
    GameHarness harness(NB_BIN_DIR);
    unsigned int elapsed = 0;
    ::testing::internal::CaptureStderr();
    harness.Run([&](GameHarness& game) {
        unsigned int const start = GameHarness::Now();
        game.Settle();
        ASSERT_EQ(Top()->GetName(), str("gameplay"));
        Gameplay* screen = Find<Gameplay>("playscreen");
        ASSERT_TRUE(screen && screen->m_dialogs);
        // The location's nine (two of them about the journal and its torn
        // page), and the minigames' own (the journal's two among them).
        ASSERT_GE(screen->m_dialogs->m_dialogues.size(), 11u);
        for (auto const& [name, dialog] : screen->m_dialogs->m_dialogues) {
            Sound* voice = AudioManager::m_instance->GetSound(dialog->m_voice);
            ASSERT_TRUE(dialog->m_voice != 0 && voice && voice->m_asset) << name.c_str();
            ASSERT_TRUE(dialog->m_textSprite) << name.c_str();
            std::istringstream text(dialog->m_textSprite->GetText().c_str());
            int words = 0;
            for (std::string word; text >> word;)
                ++words;
            EXPECT_GE(words, 5) << name.c_str();
            EXPECT_GE(voice->m_asset->GetSoundLength(), 0.25f * float(words)) << name.c_str();
        }

        // Every scene's music plays in the music group, which the music
        // slider sets and a dialogue turns down.
        for (auto const& scene : screen->m_scenes) {
            ASSERT_TRUE(scene->m_playlist) << scene->m_name.c_str();
            ASSERT_FALSE(scene->m_playlist->GetTracks().empty()) << scene->m_name.c_str();
            for (unsigned int track : scene->m_playlist->GetTracks()) {
                Sound* music = AudioManager::m_instance->GetSound(track);
                ASSERT_TRUE(music) << scene->m_name.c_str();
                EXPECT_EQ(music->m_group, 1001) << scene->m_name.c_str();
            }
        }

        // The study opens with the keeper's first line.
        CharacterDialog* intro = screen->m_dialogs->Find(str("intro"));
        ASSERT_TRUE(StepUntil(game, [&] { return intro->m_speaking; }));
        game.Step(250);
        EXPECT_TRUE(intro->m_speaking && intro->m_bubbleShown) << "four seconds into the line";
        elapsed = GameHarness::Now() - start;
    });
    std::string const log = ::testing::internal::GetCapturedStderr();
    unsetenv("KELVANE_SHOWFPS");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    size_t lines = 0;
    for (size_t at = log.find("fps: "); at != std::string::npos; at = log.find("fps: ", at + 1))
        ++lines;
    EXPECT_GE(lines, 2u) << log;
    EXPECT_LE(lines, elapsed / 1000 + 1) << log;
}

}  // namespace

// The play screen is the focus window and a screen with a message listener:
// leaving the foreground must press its pause button once, not once per way
// the message reaches it.
TEST(Demo, LeavingTheForegroundOpensOnePauseDialog)
{
    InLocationOne const switched;
    GameHarness harness(NB_BIN_DIR);
    harness.Run([](GameHarness& game) {
        game.Settle();
        ASSERT_EQ(Top()->GetName(), str("gameplay"));
        TWindowManager* manager = TWindowManager::GetInstance();
        manager->PostWindowMessage(new TMessage(TMessage::kAppBackground, str("background")));
        game.Settle();
        std::vector<std::string> stack;
        for (TModalWindow* modal : manager->GetModalStack())
            stack.push_back(modal->GetName().c_str());
        EXPECT_EQ(stack, (std::vector<std::string>{"pausedialog", "gameplay", "_screen_"}));
    });
}

// Escape over the pause dialog asks whether to leave; answered No, the
// question's trail of sparks burns out on the pause dialog's own screen,
// and on the play screen once the game is resumed, instead of finding no
// screen to go to.
TEST(Demo, TheQuitQuestionClosedOverThePauseDialogLeavesItsSparksThere)
{
    InLocationOne const switched;
    GameHarness harness(NB_BIN_DIR);
    std::string const log = testsupport::ErrorLogOf([&] {
        harness.Run([](GameHarness& game) {
            // Clicks the middle of the top dialog's button of that name.
            auto press = [&](char const* name) {
                TWindow* button = Top()->GetChildWindow(str(name), -1);
                ASSERT_NE(button, nullptr) << name;
                TRect r;
                button->GetWindowRect(&r);
                game.ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            };
            game.Settle();
            TWindowManager* manager = TWindowManager::GetInstance();
            manager->PostWindowMessage(new TMessage(TMessage::kAppBackground, str("background")));
            game.Settle();
            ASSERT_EQ(Top()->GetName(), str("pausedialog"));
            game.Key(SDLK_ESCAPE);
            for (int i = 0; i < 60 && Top()->GetName() != str("quitverify"); ++i)
                game.Step(1);
            ASSERT_EQ(Top()->GetName(), str("quitverify"));
            game.Step(60);
            press("no");
            for (int i = 0; i < 120 && Top()->GetName() != str("pausedialog"); ++i)
                game.Step(1);
            EXPECT_EQ(Top()->GetName(), str("pausedialog"));
            // Resumed at once, they go on to the play screen under it.
            game.Step(5);
            press("resume");
            game.Settle();
            EXPECT_EQ(Top()->GetName(), str("gameplay"));
        });
    });
    EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
}

namespace {

// A first start of the demo: the splash, then every screen of the road as
// the main flow opens it (the menu, the options, the profiles, the scores,
// the credits, a story panel, the map and the location): the load check and
// every loader find nothing to report in the demo's own content.
TEST(Demo, EveryScreenOfTheRoadReportsNothing)
{
    GameHarness harness(NB_BIN_DIR);
    std::vector<std::string> tops;
    std::string const log = testsupport::ErrorLogOf([&] {
        harness.Run([&](GameHarness& game) {
            game.Settle();
            tops.push_back(Top()->GetChildWindow(str("splash"), -1) ? "splash" : "no splash");
            TScript* script = TWindowManager::GetInstance()->GetScript()->GetScript();
            // Each screen opened by the flow's own function, a few frames
            // drawn, then what it shows on top noted.
            struct {
                char const* open;
                char const* window;
            } const screens[] = {
                {"Go( function() CreateNewUser( 'Checker' ) NewGame() ShowMenu() end )", "gamewindow"},
                {"Go( ShowOptions )", "options"},
                {"PopModal( 'scripts/options.lua' ) Go( ShowProfiles )", "gamewindow"},
                {"PopModal( 'scripts/profiles.lua' ) Go( ShowScores )", "gamewindow"},
                {"Go( ShowCredits )", "gamewindow"},
                {"Go( function() ShowStory( 1 ) end )", "storyboard"},
                {"Go( ShowMap )", "gamewindow"},
                {"Go( PlayLocation )", "playscreen"},
            };
            for (auto const& screen : screens) {
                EXPECT_EQ(script->DoLuaString(str(screen.open)), 0) << screen.open;
                for (int i = 0; i < 40; ++i)
                    if (!game.Step(1))
                        break;
                TModalWindow* top = Top();
                tops.push_back(top && top->GetChildWindow(str(screen.window), -1) ? screen.window : "missing");
            }
        });
    });
    EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
    EXPECT_EQ(tops, (std::vector<std::string>{"splash", "gamewindow", "options", "gamewindow", "gamewindow", "gamewindow",
                                              "storyboard", "gamewindow", "playscreen"}));
}

}  // namespace
