// The minigame base over the real play screen: the location's "safe" is a
// test minigame built from its script, started by its event, its dialogs
// shown by the play screen's hook, and its end read by the play screen's
// poll (the completion bonus only when not skipped).
#include "tests/game/minigames/minigame_fixture.h"
#include "tests/game/play/gameplay_fixture.h"

namespace minigametest {
namespace {

class MinigamePlayTest : public gameplaytest::GameplayTest, public ProbeParts {
protected:
    MinigamePlayTest()
    {
        WriteProbeArt(root / "assets");
        CopyStaged("fonts/sans.mvec");
        // The location's "safe" becomes the probe, with its two dialogs.
        WriteAsset("scripts/minigames/safe.lua",
                   Description("safe") + "dialogs = { safeintro = { image = 'keeper', text = 'dlg_intro' },\n"
                                         "  safecomplete = { image = 'keeper', text = 'dlg_key' } }\n");
    }

    // The screen in play with the probe started by its event.
    MinigameProbe* Start(Gameplay*& screen)
    {
        Manager()->AddWindowType(str("MinigameProbe"), MinigameProbe::ClassId());
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        screen = Open();
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return nullptr;
        Settle(screen);
        TWindow* found = screen->GetChildWindow(str("safe"), -1);
        EXPECT_TRUE(found && found->IsKindOf(MinigameProbe::ClassId()));
        if (!found || !found->IsKindOf(MinigameProbe::ClassId()))
            return nullptr;
        auto* probe = static_cast<MinigameProbe*>(found);
        EXPECT_NE(probe->m_dialogHook, nullptr);
        screen->m_pendingEvent = str("gemcomplete");
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateMinigame));
        EXPECT_EQ(screen->GetActiveMinigame(), probe);
        return probe;
    }
    // Frames of the screen and the minigame until the condition holds.
    template <class P>
    static bool Until(Gameplay* screen, Minigame* m, P const& done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            Frames(screen);
            m->OnTaskAnimate();
        }
        return done();
    }
};

TEST_F(MinigamePlayTest, SolvedThroughThePlayScreen)
{
    harness->Run([this](GameHarness&) {
        Gameplay* screen = nullptr;
        MinigameProbe* m = Start(screen);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->m_calls.front(), "StartMinigame");
        ASSERT_TRUE(Until(screen, m, [&] { return screen->m_minigameDialogCallback != nullptr; }));
        EXPECT_EQ(m->m_state, unsigned(kMinigameDialog));
        EXPECT_EQ(screen->m_minigameDialogCallback, &m->m_dialogCompleteCallback);
        screen->DialogComplete(nullptr);
        EXPECT_EQ(m->m_state, unsigned(kMinigamePlaying));

        screen->m_completionBonus = 30000;
        screen->m_levelTime = 90000;
        m->StartFinale(false);
        ASSERT_TRUE(Until(screen, m, [&] { return screen->m_minigameDialogCallback != nullptr; }));
        screen->DialogComplete(nullptr);
        ASSERT_TRUE(Until(screen, m, [&] { return screen->m_state != Gameplay::kStateMinigame; }));
        EXPECT_EQ(m->m_state, unsigned(kMinigameDone));
        EXPECT_FALSE(m->IsVisible());
        // The bonus takes 30 s off the level's time (which ran on meanwhile).
        EXPECT_LT(screen->m_levelTime, 65000u) << "the completion bonus";
    });
}

TEST_F(MinigamePlayTest, SkippedThroughThePlayScreen)
{
    harness->Run([this](GameHarness&) {
        Gameplay* screen = nullptr;
        MinigameProbe* m = Start(screen);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(Until(screen, m, [&] { return screen->m_minigameDialogCallback != nullptr; }));
        screen->DialogComplete(nullptr);
        screen->m_completionBonus = 30000;
        screen->m_levelTime = 90000;
        uint32_t const total = PlayerData::m_instance->m_totalTime;
        Lua("SkipMinigame()");
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, total + 60000);
        ASSERT_TRUE(Until(screen, m, [&] { return screen->m_minigameDialogCallback != nullptr; }));
        screen->DialogComplete(nullptr);
        ASSERT_TRUE(Until(screen, m, [&] { return screen->m_state != Gameplay::kStateMinigame; }));
        EXPECT_TRUE(m->m_skipped);
        EXPECT_GE(screen->m_levelTime, 90000u) << "no bonus after a skip";
    });
}

}  // namespace
}  // namespace minigametest
