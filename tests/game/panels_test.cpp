// The demo's three story panels (StoryPanel of scripts/storypanel.lua over
// scripts/illustrated_panels/1.lua .. 3.lua) as the build stages them,
// through the game harness with a main script of the test's own that only
// waits: each panel loads with nothing reported, shows each cell grey and
// then in colour inside its rectangle, speaks with the keeper's voice,
// calls StoryboardComplete() and ContinueForward() at its end; a click on a
// cell's skip box moves the story on; the menu button reaches the main
// flow. The wave driver captures what is played; frames of each stage land
// in the build folder (panels/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/shell/storyboard.h"
#include "framework/shell/storyboardbubble.h"
#include "framework/shell/storyboardcell.h"
#include "framework/widgets/qfbutton.h"
#include "nblib/platform/platform.h"
#include "nblib/sound/soundbackend.h"
#include "nblib/sound/soundmanager.h"
#include "tests/framework/audio/audio_wave_fixture.h"
#include "tests/game/game_fixture.h"
#include "tests/support/errorlog.h"
#include "tests/support/wavedriver.h"

namespace {

namespace fs = std::filesystem;

// Waits for the panels' calls and notes them; a button's press is noted by
// name. ContinueForward leaves the panel as the main flow does.
char const* const kPanelsMainLoop = R"lua(
gComplete, gContinued, gPressed = 0, 0, ""
-- Under a modal of the play screen's name the program adds no title extras.
PushModal( "gameplay" )
function StoryboardComplete()
  gComplete = gComplete + 1
end
function ContinueForward()
  gContinued = gContinued + 1
  StoryboardButtonPress( "PopModal( 'story' )" )
end
return function()
  while true do
    local m = WaitForMessage()
    if m and m.type == kButtonPress then
      gPressed = m.name
    end
  end
end
)lua";

class Panels : public gametest::GameTest {
protected:
    Panels()
    {
        // The staged demo but for its main script: every entry linked in.
        fs::path const staged = fs::path(NB_BIN_DIR) / "assets";
        fs::remove_all(root / "assets");
        fs::create_directories(root / "assets" / "scripts");
        for (auto const& entry : fs::directory_iterator(staged))
            if (entry.path().filename() != "scripts")
                fs::create_symlink(entry.path(), root / "assets" / entry.path().filename());
        for (auto const& entry : fs::directory_iterator(staged / "scripts"))
            if (entry.path().filename() != "mainloop.lua")
                fs::create_symlink(entry.path(), root / "assets" / "scripts" / entry.path().filename());
        WriteMainLoop(kPanelsMainLoop);

        shots = fs::path(NB_BIN_DIR).parent_path() / "panels";
        fs::create_directories(shots);
        capture = root / "capture.wav";
        // After the harness, which chooses the null driver.
        setenv("ALSOFT_CONF", testsupport::WriteWaveConfig(root, capture.string(), "wave", false).c_str(), 1);
    }

    static Storyboard* Story()
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        TWindow* w = top ? top->GetChildWindow(str("storyboard"), -1) : nullptr;
        return w && w->IsKindOf(Storyboard::ClassId()) ? static_cast<Storyboard*>(w) : nullptr;
    }

    // Opens panel n as the main flow does.
    static void Open(std::string const& n)
    {
        Lua(("ReadFile( 'scripts/storypanel.lua' ) PushModal( 'story' ) MakeDialog{ StoryPanel( " + n + " ) }").c_str());
    }

    // Every listed sound but the story's voices is loaded now, stopped and
    // left without its data (later Adds share it and play silently): the
    // capture then holds the voices alone.
    static void SilenceAllButTheVoices()
    {
        std::ifstream in(fs::path(NB_BIN_DIR) / "assets" / AudioManager::ms_soundDataFileName);
        std::string name, id;
        std::getline(in, name, ',');  // the count
        while (std::getline(in, name, ',') && std::getline(in, id, ',')) {
            if (name.rfind("dlg_panel", 0) == 0)
                continue;
            unsigned int const sound = AudioManager::m_instance->Add(str(name.c_str()), false);
            AudioManager::m_instance->Stop(sound);
            AudioManager::m_instance->GetSound(sound)->m_asset->GetData()->mSource.reset();
        }
    }

    // Steps until the cell is in the state, at most `limit` frames.
    bool StepUntil(StoryboardCell const& cell, int state, int limit = 4000)
    {
        for (int i = 0; cell.m_state != state && i < limit; ++i)
            harness->Step(1);
        return cell.m_state == state;
    }

    // The most colourful of a grid of pixels over the middle of the cell's
    // home rectangle (the bubbles lie along its top or bottom, the skip box
    // in its bottom-right corner): max - min of the channels.
    int Saturation(StoryboardCell const& cell)
    {
        TRect const& r = cell.m_home;
        int most = 0;
        for (int i = 1; i < 16; ++i)
            for (int j = 3; j < 7; ++j) {
                unsigned char p[4];
                int const x = r.left + (r.right - r.left) * i / 16, y = r.top + (r.bottom - r.top) * j / 10;
                if (!harness->ReadPixel(x, y, p))
                    return -1;
                most = std::max(most, std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}));
            }
        return most;
    }

    void Shot(std::string const& name) { harness->GrabFrame(shots / (name + ".png")); }

    fs::path shots, capture;
};

class EachPanel : public Panels, public ::testing::WithParamInterface<char const*> {};

// The whole panel, left alone: the opening caption, each cell in turn in
// colour (the others grey), the keeper's voice heard, the end.
TEST_P(EachPanel, PlaysEveryCellInColourWithItsVoiceAndContinuesAtItsEnd)
{
    std::string const n = GetParam();
    std::string const log = testsupport::ErrorLogOf([&] {
        harness->Run([&](GameHarness& game) {
            game.Settle();
            SilenceAllButTheVoices();
            Open(n);
            game.Step(2);
            Storyboard* story = Story();
            ASSERT_NE(story, nullptr);
            auto const& cells = story->GetCells();
            ASSERT_GE(cells.size(), 3u);
            ASSERT_LE(cells.size(), 4u);
            ASSERT_NE(story->GetIntroText(), nullptr) << "every panel opens with a caption";
            EXPECT_TRUE(story->GetOutroText() || story->GetEndTimer() == 0) << "continues by a caption or the delay";
            ASSERT_NE(story->GetPlaylist(), nullptr);
            game.Step(20);
            Shot("panel" + n + "-caption");
            size_t const quietFrom = CaptureAt();

            size_t heardFrom = 0, heardTo = 0;
            for (size_t i = 0; i < cells.size(); ++i) {
                StoryboardCell const& cell = *cells[i];
                SCOPED_TRACE(cell.m_name.c_str());
                // Every cell speaks, but one that a crossfade brings into its
                // predecessor's place: a skip of the chain passes over it,
                // and would take a line of its own with it.
                if (i > 0 && cells[i - 1]->m_crossfade) {
                    EXPECT_TRUE(cell.m_bubbles.empty());
                } else {
                    ASSERT_FALSE(cell.m_bubbles.empty());
                }
                // The first cell's voice starts as it talks: the capture is
                // quiet before the frame in which it began, and from there the
                // frames keep the device's pace until it has been heard.
                if (i == 0) {
                    ASSERT_TRUE(StepUntilNoted(game, [&] { return cell.m_state == StoryboardCell::kTalking; }, 4000,
                                               &heardFrom));
                    PaceToDevice(game, true);
                }
                ASSERT_TRUE(StepUntil(cell, StoryboardCell::kTalking));
                game.Step(50);  // grown, and the bubble faded in
                Shot("panel" + n + "-" + cell.m_name.c_str());
                EXPECT_GT(Saturation(cell), 40) << "in colour inside its rectangle";
                // The next cell waits its turn in grey, unless it crossfades
                // in later in this one's place.
                if (i + 1 < cells.size() && !cell.m_crossfade) {
                    ASSERT_EQ(cells[i + 1]->m_state, StoryboardCell::kGreyShown);
                    EXPECT_LT(Saturation(*cells[i + 1]), 16) << "grey";
                }
                for (auto const& bubble : cell.m_bubbles) {
                    Sound* voice = AudioManager::m_instance->GetSound(bubble->GetSoundId());
                    EXPECT_TRUE(voice && voice->m_asset) << "a voice of the build";
                }
                int frames = 0;
                while (cell.m_state == StoryboardCell::kTalking && frames++ < 6000)
                    game.Step(1);
                ASSERT_NE(cell.m_state, StoryboardCell::kTalking) << "the voices' ends moved it on";
                if (i == 0) {
                    heardTo = CaptureAt();
                    PaceToDevice(game, false);
                }
            }
            // The closing caption over the darkening page, or the wait.
            int frames = 0;
            while (story->GetPhase() == Storyboard::kProgression && frames++ < 3000)
                game.Step(1);
            game.Step(40);
            Shot("panel" + n + "-end");
            frames = 0;
            while (Number("gContinued") == 0 && frames++ < 3000)
                game.Step(1);
            EXPECT_EQ(Number("gComplete"), 1);
            EXPECT_EQ(Number("gContinued"), 1);
            frames = 0;
            while (Story() && frames++ < 500)
                game.Step(1);
            EXPECT_EQ(Story(), nullptr) << "left through StoryboardButtonPress";
            game.Step(5);

            // Silent until the first cell spoke, its voice heard after.
            std::vector<float> const left = audiotest::ReadLeft(capture.string());
            auto loudest = [&](size_t from, size_t to) {
                float most = 0;
                for (size_t s = from; s < std::min(to, left.size()); ++s)
                    most = std::max(most, std::fabs(left[s]));
                return most;
            };
            ASSERT_LT(heardFrom, heardTo);
            EXPECT_LT(loudest(quietFrom, heardFrom), 0.01f) << "nothing but the voices plays";
            EXPECT_GT(loudest(heardFrom, heardTo), 0.05f) << "the keeper's voice is in the capture";
        });
    });
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Story, EachPanel, ::testing::Values("1", "2", "3"),
                         [](auto const& info) { return std::string("Panel") + info.param; });

// Panel 1's first cell is talking: a click beside its skip box changes
// nothing; one inside it jumps over the crossfade pair (the storm and the
// dark cliff) to the keeper, and the panel still ends as it should, every
// line of the cells after the pair spoken: the skip cuts only the storm's
// own. The menu button's press reaches the main flow.
TEST_F(Panels, ASkipJumpsOverTheCrossfadePairAndTheMenuButtonReachesTheMainFlow)
{
    std::string const log = testsupport::ErrorLogOf([&] {
        harness->Run([&](GameHarness& game) {
            game.Settle();
            Open("1");
            game.Step(2);
            Storyboard* story = Story();
            ASSERT_NE(story, nullptr);
            auto const& cells = story->GetCells();
            ASSERT_EQ(cells.size(), 4u);
            ASSERT_TRUE(cells[0]->m_crossfade);
            EXPECT_EQ(cells[1]->m_state, StoryboardCell::kGone) << "shown only when the storm hands over";
            EXPECT_EQ(cells[3]->m_skipText, nullptr) << "the last cell cannot be skipped";

            // The storm talks while the others still appear; the focus
            // comes back to it once they all have.
            ASSERT_TRUE(StepUntil(*cells[0], StoryboardCell::kTalking));
            for (int i = 0; story->GetPhase() != Storyboard::kProgression && i < 1000; ++i)
                game.Step(1);
            ASSERT_EQ(story->GetCurrentIndex(), 0);
            ASSERT_EQ(cells[0]->m_state, StoryboardCell::kTalking);
            TRect const box = cells[0]->m_skipRect;
            ASSERT_LT(box.left, box.right);
            game.ClickAt(box.left - 20, (box.top + box.bottom) / 2);
            game.Settle();
            EXPECT_EQ(cells[0]->m_state, StoryboardCell::kTalking) << "a click beside the box is swallowed";
            EXPECT_EQ(story->GetCurrentIndex(), 0);

            game.MoveTo((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            game.Step(3);
            Shot("panel1-skipbox");
            game.ClickAt((box.left + box.right) / 2, (box.top + box.bottom) / 2);
            game.Settle();
            EXPECT_EQ(cells[1]->m_state, StoryboardCell::kNormal) << "the pair's last cell, at once";
            EXPECT_EQ(story->GetCurrentIndex(), 2);
            EXPECT_EQ(cells[2]->m_state, StoryboardCell::kGreyToColor);
            game.Step(60);
            Shot("panel1-skipped");

            game.ClickAt(750, 574);
            game.Settle();
            EXPECT_EQ(String("gPressed"), "menu");

            // The lines still to come: each is heard before the panel ends.
            std::vector<std::string> lines, heard;
            for (size_t i = 2; i < cells.size(); ++i)
                for (auto const& bubble : cells[i]->m_bubbles)
                    lines.push_back(bubble->GetVoiceName().c_str());
            ASSERT_GE(lines.size(), 3u);
            int frames = 0;
            while (Number("gContinued") == 0 && frames++ < 20000) {
                game.Step(1);
                for (size_t i = 2; i < cells.size(); ++i)
                    for (auto const& bubble : cells[i]->m_bubbles) {
                        std::string const line = bubble->GetVoiceName().c_str();
                        if (bubble->IsVoicePlaying() && std::find(heard.begin(), heard.end(), line) == heard.end())
                            heard.push_back(line);
                    }
            }
            EXPECT_EQ(heard, lines) << "a line after the skipped pair went unspoken";
            EXPECT_EQ(Number("gComplete"), 1);
            EXPECT_EQ(Number("gContinued"), 1);
        });
    });
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
