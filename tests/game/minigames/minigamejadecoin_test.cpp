// The jade-coin reward: its one completion dialog after intro + visible +
// outro, the fade and the done state (with and without a dialog hook), help
// closed during the flight, pause, the particle inputs, the hidden window
// at the end, and the coin's pixels read back from offscreen frames.
#include <map>
#include <memory>
#include <string>

#include "framework/core/descriptionkeys.h"
#include "framework/motion/transformmanager.h"
#include "game/minigames/minigamejadecoin.h"
#include "game/minigames/minigametutorial.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "tests/game/minigames/minigame_fixture.h"
#include "tests/game/minigames/minigamecase_fixture.h"
#include "tests/support/errorlog.h"

namespace {

using minigametest::ProbeParts;
using minigametest::RecordingHook;

// Pixel reads back colour without the top byte, so every comparison below masks it off with
// 0xffffff.
constexpr unsigned int kCoinColour = 0xff20c060;
// The scrim image is a flat 800 by 600 picture, so any pixel the coin leaves uncovered reads as
// this colour.
constexpr unsigned int kScrimColour = 0xff202020;

// The named description pieces a coin is built from. A test empties one entry to drop that table,
// and copying the whole struct saves and restores the set.
struct CoinParts : minigamecase::Parts {
    CoinParts()
    {
        // The times part sums to 320 + 480 + 160 = 960 ms from start to the completion dialog. The
        // place part sends the coin from (100, 100) to (400, 300) at scale up to 1 with no rocking
        // or bobbing, so its path is a plain line.
        parts = {
        {"base", "modifiers = { windowfadetime = 100, scrimfadetime = 100, scrimfademax = 1 }, "
                 "scrim = 'coin/scrim.png', dialogcomplete = '_done', dialogintro = '_intro', "
                 "hintpenalty = { timepenalty = 1000, timefloat = 100, "
                 "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                 "finale = { particlescript = 'gActive = 0', particlelength = 100 }, "
                 "skipbar = { barwidth = 10, timetofillmin = 100000 }"},
        {"times", "timeintro = 320, timevisible = 480, timeoutro = 160, timerotationcoin = 200, timebobcoin = 300"},
        {"place", "positionstartx = 100, positionstarty = 100, positionendx = 400, positionendy = 300, "
                  "maxscalecoin = 1, rotationcoin = 0, bobcoinx = 0, bobcoiny = 0"},
        {"particlescript", "particlescript = 'gActive = 1'"},
        {"bitmap", "bitmap = { image = 'coin/coin' }"},
        {"soundhovercoin", "soundhovercoin = { sounds = { 'hover' } }"},
        {"tutorial", ProbeParts::Overlay("tutorial", "Help.")},
        };
    }
};

// Inherits CoinParts so the case fixture's description is assembled from this object's parts,
// which the tests may edit before Restart.
class JadeCoinTest : public minigamecase::MinigameCaseTest, public CoinParts {
protected:
    JadeCoinTest()
    {
        // An empty main loop, so no script runs beside the coin.
        WriteMainLoop("");
        // Two frames: a bitmap of one frame is read as a list of pictures.
        WriteAnimation("coin/coin", {{40, 40, 20, 20, kCoinColour}, {40, 40, 20, 20, kCoinColour}});
        // Full-screen scrim, so every pixel outside the coin reads as the scrim colour.
        locationtest::WriteFlatPng(root / "assets", "coin/scrim.png", kScrimColour, 800, 600);
        // Art for the tutorial overlay that the tutorial part names.
        minigametest::WriteProbeArt(root / "assets");
        CopyStaged("fonts/sans.mvec");
        // The sound that soundhovercoin's table lists, so that table loads.
        WriteSounds({"hover"});
    }

    // Builds the coin from the MinigameJadeCoin description named "coin". The tests assert the
    // result is not null before using it.
    MinigameJadeCoin* Build()
    {
        return BuildFrom<MinigameJadeCoin>(Description("MinigameJadeCoin", "coin"), "coin");
    }
};

// Checks the window type registration, and that values from the parts reach the fields: timeintro
// 320, timebobcoin 300, positionendx 400.
TEST_F(JadeCoinTest, TheTableRowMakesTheCoinWhichKnowsItsKinds)
{
    harness->Run([this](GameHarness&) {
        MinigameJadeCoin* coin = Build();
        ASSERT_NE(coin, nullptr);
        EXPECT_STREQ(coin->GetTypeName(), "MinigameJadeCoin");
        EXPECT_TRUE(coin->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(coin->IsKindOf(MinigameTutorial::ClassId()));
        EXPECT_EQ(MinigameJadeCoin::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameJadeCoin")));
        EXPECT_FALSE(coin->m_broken);
        EXPECT_EQ(coin->m_timeIntro, 320u);
        EXPECT_EQ(coin->m_timeBob, 300u);
        EXPECT_EQ(coin->m_endPosition.x, 400.0f);
        ASSERT_NE(coin->m_coin, nullptr);
        ASSERT_NE(coin->m_hoverSound, nullptr);
        // The inputs are registered before the description that reads them.
        EXPECT_EQ(coin->m_particles.GetDataSource(0), &coin->m_locusSource);
        EXPECT_EQ(coin->m_particles.GetDataSource(1), &coin->m_sizeSource);
        EXPECT_EQ(coin->m_particles.GetDataSource(2), &coin->m_alphaSource);
        // The schema's base is Minigame, so the coin's description takes the Minigame keys as well
        // as its own, such as soundhovercoin.
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameJadeCoin");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "Minigame");
        EXPECT_NE(nbFindDescriptionKey(*schema, "soundhovercoin"), nullptr);
    });
}

// Each of the two required tables is dropped in turn. Building must log a fatal message and still
// return a coin, marked broken, that never reaches done.
TEST_F(JadeCoinTest, AMissingTableIsFatalAndLeavesACoinThatDoesNothing)
{
    struct Case {
        char const* part;
        char const* message;
    } const cases[] = {
        {"bitmap", "Cannot find 'bitmap' table for MinigameJadeCoin!"},
        {"soundhovercoin", "Cannot find 'soundhovercoin' table for MinigameJadeCoin!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.part);
        // Save the parts here and restore them at the end of the loop, so the next case and the
        // next test see all the tables again.
        CoinParts saved = *this;
        parts[c.part].clear();
        // Restart comes after the part is emptied and before Run, so the build reads the shortened
        // description.
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameJadeCoin* coin = nullptr;
            // Captures whatever the build writes to the error log.
            std::string const log = testsupport::ErrorLogOf([&] { coin = Build(); });
            ASSERT_NE(coin, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_TRUE(coin->m_broken);
            EXPECT_EQ(coin->m_hoverSound, nullptr);
            coin->StartMinigame();
            // 100 frames is 1600 ms, past the 960 ms a working coin needs to open its dialog, and
            // a DialogComplete follows. A broken coin still must not finish.
            Frames(coin, 100);
            coin->DialogComplete(nullptr);
            Frames(coin, 20);
            EXPECT_NE(coin->m_state, kMinigameDone);
        });
        static_cast<CoinParts&>(*this) = saved;
    }
}

// With a dialog hook, exactly one dialog opens, at the summed time. Closing it starts the fade,
// and the fade ends in done.
TEST_F(JadeCoinTest, OneDialogAtTheSummedTimeThenTheFadeAndDone)
{
    harness->Run([this](GameHarness&) {
        MinigameJadeCoin* coin = Build();
        ASSERT_NE(coin, nullptr);
        RecordingHook hook;
        coin->m_dialogHook = &hook.record;
        coin->StartMinigame();
        unsigned int const start = Now();
        EXPECT_TRUE(coin->IsVisible());

        FramesUntil(coin, [&] { return !hook.shown.empty(); });
        unsigned int const opened = Now() - start;
        // 320 + 480 + 160 ms, on 16 ms ticks.
        EXPECT_GE(opened, 960u);
        // The 48 ms margin allows up to three extra 16 ms ticks past 960.
        EXPECT_LE(opened, 960u + 48u);
        ASSERT_EQ(hook.shown.size(), 1u) << "no intro dialog before it";
        // The description's name "coin" followed by the dialogcomplete suffix "_done".
        EXPECT_EQ(hook.shown[0], "coin_done");
        EXPECT_EQ(coin->m_state, kMinigameDialog);
        // While the dialog is open, a click on the coin's end position is not taken.
        EXPECT_FALSE(coin->OnMouseDown(TPoint{400, 300})) << "no input";

        // The window faded in long ago, yet the state stayed at entering
        // until the dialog: there was no intro and no play.
        Frames(coin, 100);
        EXPECT_EQ(hook.shown.size(), 1u) << "the rocking and bobbing loops open nothing";
        // Closing the dialog starts the fade. After 4 frames (64 ms) alpha is below 1 but the
        // state is not yet done, since the fade times in the base part are 100 ms.
        ASSERT_TRUE(hook.Close());
        Frames(coin, 4);
        EXPECT_LT(coin->m_coinSpec.mAlpha, 1.0f);
        EXPECT_NE(coin->m_state, kMinigameDone);
        FramesUntil(coin, [&] { return coin->m_state == kMinigameDone; }, 40);
        EXPECT_EQ(coin->m_state, kMinigameDone);
        EXPECT_TRUE(coin->m_completed);
        EXPECT_FALSE(coin->m_skipped);
        EXPECT_FALSE(coin->IsVisible()) << "its scrim must not stay over the play screen";
        EXPECT_EQ(hook.shown.size(), 1u);
    });
}

// Without a hook, nothing waits for a dialog, so the coin reaches done by itself. That takes at
// least 960 + 160 ms, with four ticks of slack.
TEST_F(JadeCoinTest, WithoutADialogHookTheCoinGoesStraightOn)
{
    harness->Run([this](GameHarness&) {
        MinigameJadeCoin* coin = Build();
        ASSERT_NE(coin, nullptr);
        coin->StartMinigame();
        unsigned int const start = Now();
        FramesUntil(coin, [&] { return coin->m_state == kMinigameDone; });
        EXPECT_EQ(coin->m_state, kMinigameDone);
        unsigned int const took = Now() - start;
        EXPECT_GE(took, 960u + 160u);
        EXPECT_LE(took, 960u + 160u + 64u);
        EXPECT_EQ(coin->m_state, kMinigameDone);
    });
}

// Closing help mid-flight starts the fade once the overlay has gone. The 960 ms dialog time, which
// still passes within the 80 frames after done, must then open nothing.
TEST_F(JadeCoinTest, HelpClosedDuringTheFlightSendsTheCoinAwayOnce)
{
    harness->Run([this](GameHarness&) {
        MinigameJadeCoin* coin = Build();
        ASSERT_NE(coin, nullptr);
        ASSERT_NE(coin->m_tutorial, nullptr);
        RecordingHook hook;
        coin->m_dialogHook = &hook.record;
        coin->StartMinigame();
        Frames(coin, 10);
        coin->ShowHelp();
        FramesUntil(coin, [&] { return coin->m_tutorial->m_tutorialState == MinigameTutorial::kTutorialShown; });
        coin->m_tutorial->HideMinigameTutorial(str("close"));
        // The overlay fades out, then the coin.
        FramesUntil(coin, [&] { return coin->m_fading; }, 40);
        ASSERT_TRUE(coin->m_fading);
        FramesUntil(coin, [&] { return coin->m_state == kMinigameDone; }, 200);
        EXPECT_EQ(coin->m_state, kMinigameDone);
        // The appearance's end, still to come, opens nothing over the end.
        Frames(coin, 80);
        EXPECT_TRUE(hook.shown.empty());
        EXPECT_EQ(coin->m_state, kMinigameDone);
        // A second close is not a second fade.
        coin->DialogComplete(nullptr);
        EXPECT_EQ(coin->m_state, kMinigameDone);
    });
}

// Pausing for 30 frames (480 ms) freezes the coin and the particle inputs, and moves the dialog
// back by the same 480 ms.
TEST_F(JadeCoinTest, PauseHoldsTheCoinAndItsInputsAndPutsOffTheDialog)
{
    harness->Run([this](GameHarness&) {
        MinigameJadeCoin* coin = Build();
        ASSERT_NE(coin, nullptr);
        RecordingHook hook;
        coin->m_dialogHook = &hook.record;
        coin->StartMinigame();
        unsigned int const start = Now();
        Frames(coin, 10);
        TVec2 const position = coin->m_coinSpec.Position();
        float const locusX = coin->m_locusSource.m_value.x;
        EXPECT_EQ(locusX, position.x) << "the locus follows the coin";
        // The coin frame is 40 wide and maxscalecoin is 1, so the drawn size grows toward 40 and
        // stays below it during the intro.
        EXPECT_GT(coin->m_sizeSource.m_value.x, 0.0f);
        EXPECT_LT(coin->m_sizeSource.m_value.x, 40.0f) << "the drawn size grows with the scale";

        coin->Pause();
        Frames(coin, 30);
        EXPECT_EQ(coin->m_coinSpec.Position().x, position.x);
        EXPECT_EQ(coin->m_locusSource.m_value.x, locusX);
        coin->Resume();

        FramesUntil(coin, [&] { return !hook.shown.empty(); });
        unsigned int const opened = Now() - start;
        EXPECT_GE(opened, 960u + 30 * 16u) << "the pause put the dialog off";
        EXPECT_LE(opened, 960u + 30 * 16u + 48u);
        // When the dialog opens, the flight is over: the coin sits at positionendx 400, full size
        // 40 and full alpha.
        EXPECT_NEAR(coin->m_coinSpec.Position().x, 400.0f, 0.01f);
        EXPECT_NEAR(coin->m_sizeSource.m_value.x, 40.0f, 0.01f);
        EXPECT_NEAR(coin->m_alphaSource.m_value.x, 1.0f, 0.001f);
    });
}

// Checks the coin's pixels against the scrim during and after the flight, how the window fade
// affects the coin, and that a hidden window draws nothing.
TEST_F(JadeCoinTest, TheCoinIsDrawnOverTheScrimAndIgnoresTheWindowFade)
{
    harness->Run([this](GameHarness&) {
        MinigameJadeCoin* coin = Build();
        ASSERT_NE(coin, nullptr);
        coin->StartMinigame();
        // Mid-flight: half way along, part grown, part faded in.
        Frames(coin, 10);
        TVec2 const middle = coin->m_coinSpec.Position();
        EXPECT_GT(middle.x, 100.0f);
        EXPECT_LT(middle.x, 400.0f);
        DrawFrame([&] { coin->Draw(); });
        unsigned int const inFlight = Pixel(static_cast<int>(middle.x), static_cast<int>(middle.y));
        EXPECT_NE(inFlight, kScrimColour & 0xffffff) << "the coin shows mid-flight";
        EXPECT_NE(inFlight, kCoinColour & 0xffffff) << "not yet at full strength";
        EXPECT_EQ(Pixel(static_cast<int>(middle.x) + 30, static_cast<int>(middle.y)), kScrimColour & 0xffffff)
            << "not yet at full size";

        // 25 more frames make 560 ms, past the intro, so the coin rests at (400, 300) at full
        // size.
        Frames(coin, 25);
        // The window's fade does not touch the coin.
        coin->m_windowSpec.mAlpha = 0.0f;
        DrawFrame([&] { coin->Draw(); });
        EXPECT_EQ(Pixel(400, 300), kCoinColour & 0xffffff);
        // The 40 by 40 frame anchored at (20, 20) covers 380 to 419 on each axis. (415, 315) is
        // inside it and (425, 300) is not.
        EXPECT_EQ(Pixel(415, 315), kCoinColour & 0xffffff);
        EXPECT_EQ(Pixel(425, 300), kScrimColour & 0xffffff);

        // A hidden window draws nothing.
        coin->SetFlags(coin->GetFlags() & ~TWindow::kVisible);
        DrawFrame([&] { coin->Draw(); });
        EXPECT_EQ(Pixel(400, 300), 0x000000u);
    });
}

}  // namespace
