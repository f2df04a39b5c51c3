// The demo's story panel as the build stages it, through the game harness:
// the keeper's three cells appear, each comes up in colour and speaks its
// line with the keeper's own voice, and the panel ends itself, fading out
// and closing its dialog. NB_STORYBOARD_SHOTS names a folder for frames of
// it at several moments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/audio/audiomanager.h"
#include "framework/shell/storyboard.h"
#include "framework/shell/storyboardbubble.h"
#include "framework/shell/storyboardcell.h"
#include "nblib/script/script.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "tests/support/gameharness.h"

namespace {

TScript* Script() { return TWindowManager::GetInstance()->GetScript()->GetScript(); }

Storyboard* FindStoryboard()
{
    TModalWindow* top = TWindowManager::GetInstance()->GetTopModalWindow();
    TWindow* w = top ? top->GetChildWindow(str("storyboard"), -1) : nullptr;
    return w && w->IsKindOf(Storyboard::ClassId()) ? static_cast<Storyboard*>(w) : nullptr;
}

void Shot(GameHarness& game, char const* name)
{
    if (char const* folder = std::getenv("NB_STORYBOARD_SHOTS"))
        game.GrabFrame(std::string(folder) + "/" + name + ".png");
}

TEST(StoryDemo, TheKeepersPanelPlaysEachLineAndClosesItself)
{
    // Over location 1, where no screen of the road replaces it.
    setenv("EMBERWICK_LOCATION", "1", 1);
    GameHarness harness(NB_BIN_DIR);
    testing::internal::CaptureStderr();
    harness.Run([](GameHarness& game) {
        game.Settle();
        ASSERT_EQ(Script()->DoLuaString(str("PushModal( 'scripts/storydemo.lua' ) ReadFile( 'scripts/storydemo.lua' )")), 0);
        game.Step(2);
        Storyboard* story = FindStoryboard();
        ASSERT_NE(story, nullptr);
        ASSERT_EQ(story->GetCells().size(), 3u);
        ASSERT_NE(story->GetIntroText(), nullptr);
        game.Step(40);
        Shot(game, "demo-caption");

        // Each cell in turn talks with its voice, which ends by itself.
        char const* const moments[] = {"demo-keeper", "demo-plant", "demo-bush"};
        for (size_t i = 0; i < 3; ++i) {
            StoryboardCell& cell = *story->GetCells()[i];
            int frames = 0;
            while (cell.m_state != StoryboardCell::kTalking && frames++ < 2000)
                game.Step(1);
            ASSERT_EQ(cell.m_state, StoryboardCell::kTalking) << i;
            game.Step(60);
            Shot(game, moments[i]);
            ASSERT_EQ(cell.m_bubbles.size(), 1u);
            Sound* voice = AudioManager::m_instance->GetSound(cell.m_bubbles[0]->GetSoundId());
            EXPECT_TRUE(voice && voice->m_asset) << "the keeper's voice " << i;
            frames = 0;
            while (cell.m_state == StoryboardCell::kTalking && frames++ < 3000)
                game.Step(1);
            EXPECT_NE(cell.m_state, StoryboardCell::kTalking) << "the voice's end moved it on " << i;
        }
        // The closing caption, then the panel fades out and its dialog closes.
        int frames = 0;
        while (FindStoryboard() && story->GetPhase() != Storyboard::kClosingCaption && frames++ < 1000)
            game.Step(1);
        char const* const ends[] = {"demo-end0", "demo-end1", "demo-end2", "demo-end3"};
        for (char const* end : ends) {
            game.Step(15);
            Shot(game, end);
        }
        frames = 0;
        while (FindStoryboard() && frames++ < 1000)
            game.Step(1);
        EXPECT_EQ(FindStoryboard(), nullptr) << "closed by ContinueForward";
    });
    unsetenv("EMBERWICK_LOCATION");
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("StoryboardBubble"), std::string::npos) << log;
}

}  // namespace
