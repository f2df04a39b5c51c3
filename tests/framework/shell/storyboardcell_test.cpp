// A story cell built from its tables and taken through its sequence: the
// pivot its controllers share, the colour groups, the fatal reports in the
// order of the checks, the panel's sound group written into the script's
// tables, the bubbles one after another, finishing, fading away over a
// return to normal, pausing, and the skip box's hit rectangle.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/audio/soundeffect.h"
#include "framework/motion/transformmanager.h"
#include "framework/shell/storyboardlayout.h"
#include "nblib/render/sprite.h"
#include "tests/framework/shell/storyboard_fixture.h"
#include "tests/support/errorlog.h"

namespace storyboardtest {
namespace {

// Each test gets the StoryboardTest setup with audio started, since cells hold bubbles that
// register and play voices.
class CellTest : public StoryboardTest {
protected:
    void SetUp() override
    {
        StoryboardTest::SetUp();
        StartAudio();
    }
    // Runs the cell's text (defining the global c) and builds it.
    std::unique_ptr<StoryboardCell> Make(std::string const& cell, std::string const& info = CellInfo(),
                                         std::string const& entry = "{}")
    {
        // The three sources run in this order and each defines a global (c, cellinfo, entry),
        // which is then fetched by name. A later Make overwrites them, so each cell reflects only
        // the most recent sources.
        lua.Run(cell);
        lua.Run(info);
        lua.Run("entry = " + entry);
        auto description = lua.Global("c");
        auto cellinfo = lua.Global("cellinfo");
        auto progression = lua.Global("entry");
        return std::make_unique<StoryboardCell>(description.get(), cellinfo.get(), progression.get());
    }
    // Ticks until the cell is in the state (false when it never gets there).
    bool TickTo(StoryboardCell& cell, int state)
    {
        // The predicate both checks and advances: whenever the state is not yet reached, it
        // updates the cell by 16 ms before checking again.
        TickUntil([&] {
            if (cell.m_state == state)
                return true;
            cell.Update(16, true);
            return cell.m_state == state;
        });
        return cell.m_state == state;
    }
};

// CellTable("c", 300, 225, 200, 150, 2) puts home at left 300 and top 225, so bottom is 225 + 150
// = 375. The cell's centre is the pivot measured from home's top-left corner.
TEST_F(CellTest, ControllersShareThePivotAndTheCellsPartsHangUnderThem)
{
    auto cell = Make(CellTable("c", 300, 225, 200, 150, 2));
    TRect const& home = cell->m_home;
    EXPECT_EQ(home.left, 300);
    EXPECT_EQ(home.bottom, 375);
    TVec2 const pivot = nbStoryboardPivot(home, 1.2f);
    EXPECT_FLOAT_EQ(cell->GetCenterX(), pivot.x - 300);
    EXPECT_FLOAT_EQ(cell->GetCenterY(), pivot.y - 225);
    // The grey controller, the bubble controller and the first colour group all stand at the
    // pivot, and each draws about its centre.
    for (auto* controller : {cell->m_greyController.get(), cell->m_bubbleController.get(),
                             cell->m_colorGroups.front().get()}) {
        EXPECT_FLOAT_EQ(controller->m_transform.GetX(), pivot.x) << "bounds start at 0";
        EXPECT_FLOAT_EQ(controller->m_transform.GetY(), pivot.y);
        EXPECT_TRUE(controller->m_sprite->mDrawSpec.mFlags & kDrawUseCenter);
    }
    TVec2 const target = cell->TargetPosition();
    EXPECT_FLOAT_EQ(target.x, pivot.x) << "at home the target is where the controllers stand";
    // Sprites under a controller are offset by minus the centre, so they land back on home while
    // the controller stands at the pivot.
    EXPECT_FLOAT_EQ(cell->m_greySprite->mDrawSpec.Position().x, -cell->GetCenterX());
    EXPECT_FLOAT_EQ(cell->m_colorLayers.front()->m_spec.Position().y, -cell->GetCenterY());
    // Two bubbles each add an image and a text sprite, giving 4 children.
    EXPECT_EQ(cell->m_bubbleController->m_sprite->mChildren.size(), 4u) << "image and text of two bubbles";
    EXPECT_EQ(cell->m_state, StoryboardCell::kWaiting);
    // A waiting cell holds its colour layers paused.
    EXPECT_TRUE(cell->m_colorLayers.front()->IsPaused());
}

// Consecutive layers with the same moving flag share a group, and a rotate table sets the flag as
// a move table does. So a, b (still) form one group, c (moving) starts a second and d (still) a
// third. An empty order still yields one empty group.
TEST_F(CellTest, ColourGroupsFollowRunsOfTheMovingFlag)
{
    struct Case {
        char const* layers;
        std::vector<size_t> sizes;
    } const cases[] = {
        {"order = { 'a', 'b', 'c', 'd' }, a = {}, b = {}, c = { move = {} }, d = {}", {2, 1, 1}},
        {"order = { 'a', 'b' }, a = {}, b = {}", {2}},
        {"order = { 'a', 'b' }, a = { rotate = {} }, b = { move = {} }", {2}},
        {"order = {}", {0}},
    };
    for (Case const& c : cases) {
        auto cell = Make(std::string("c = { bounds = { w = 100, h = 100 }, location = {}, colorlayers = { ") +
                         c.layers + " }, speechbubbles = { order = {} } }");
        ASSERT_EQ(cell->m_colorGroups.size(), c.sizes.size()) << c.layers;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_EQ(cell->m_colorGroups[i]->m_layers.size(), c.sizes[i]) << c.layers << " group " << i;
        // An empty group still takes the sequence's animations.
        cell->StartColorIntro();
        // Reaching talking shows the sequence does not depend on a group having layers.
        EXPECT_TRUE(TickTo(*cell, StoryboardCell::kTalking)) << c.layers;
    }
}

TEST_F(CellTest, MissingTablesAreReportedInTheOrderOfTheChecks)
{
    // all is a cell body with every table present. The last two cases use it so that only the info
    // table can be at fault.
    std::string const all = "bounds = {}, location = {}, colorlayers = { order = { 'a' }, a = {} },"
                            " speechbubbles = { order = { 'b' }, b = { bounds = {}, sound = 'v1' } }";
    struct Case {
        std::string cell;
        std::string info;
        char const* message;
    } const cases[] = {
        {"c = { location = {}, colorlayers = {}, speechbubbles = {} }", CellInfo(), "boundsTable"},
        {"c = { bounds = {}, colorlayers = {} }", CellInfo(), "locationTable"},
        {"c = { bounds = {}, location = {}, speechbubbles = {} }", CellInfo(), "colorTable"},
        {"c = { bounds = {}, location = {}, colorlayers = {} }", CellInfo(), "speechTable"},
        {"c = { bounds = {}, location = {}, colorlayers = {}, speechbubbles = {} }", CellInfo(), "colorOrderTable"},
        {"c = { bounds = {}, location = {}, colorlayers = { order = {} }, speechbubbles = {} }", CellInfo(),
         "speechOrderTable"},
        {"c = { " + all + " }", "cellinfo = {}", "speechInfoTable"},
        {"c = { bounds = {}, location = {}, colorlayers = { order = { 'a', 'x' }, a = {} },"
         " speechbubbles = { order = {} } }",
         CellInfo(), "layerTable"},
        {"c = { bounds = {}, location = {}, colorlayers = { order = {} }, speechbubbles = { order = { 'x' } } }",
         CellInfo(), "speechBubbleTable"},
        {"c = { " + all + " }", "cellinfo = { speechinfo = { font = {} }, skiptext = {} }",
         "No font table for skipText!"},
    };
    // The full list of names, used to check that no report other than the expected one appears.
    char const* const messages[] = {"boundsTable", "locationTable", "colorTable", "speechTable",
                                    "colorOrderTable", "speechOrderTable", "speechInfoTable", "layerTable",
                                    "speechBubbleTable", "No font table for skipText!"};
    for (Case const& c : cases) {
        std::unique_ptr<StoryboardCell> cell;
        std::string const log = testsupport::ErrorLogOf([&] { cell = Make(c.cell, c.info); });
        auto reported = [&log](char const* message) {
            // The ERROR: prefix and the three trailing spaces tie the name to a whole log entry,
            // so a name cannot match inside a longer one.
            return log.find(std::string("ERROR:") + message + "   ") != std::string::npos;
        };
        EXPECT_TRUE(reported(c.message)) << c.message << "\n" << log;
        // Only the first missing table is reported: the checks stop there.
        for (char const* other : messages) {
            if (std::string(other) != c.message) {
                EXPECT_FALSE(reported(other)) << c.message << " / " << other;
            }
        }
        // A partly built cell still draws and ticks without harm.
        cell->Update(16, true);
        Draw();
    }
}

TEST_F(CellTest, ThePanelsSoundGroupIsWrittenIntoTheScriptsSoundTables)
{
    std::string const cell = "c = { bounds = { w = 10, h = 10 }, location = {}, colorlayers = { order = {} },"
                             " speechbubbles = { order = {} },"
                             " sounds = { one = { sounds = { 'chime' }, groupid = 3 }, two = { sounds = { 'chime' } } } }";
    // Info group 7 is written into both sound tables, replacing one's own 3 and filling the
    // other's missing value. Each table yields one sound effect.
    auto grouped = Make(cell, CellInfo(", groupid = 7"));
    EXPECT_EQ(grouped->m_soundEffects.size(), 2u);
    lua.Run("g1 = { c.sounds.one.groupid, c.sounds.two.groupid }");
    auto g1 = lua.Global("g1");
    EXPECT_EQ(g1->GetNumber(1.0, -1), 7);
    EXPECT_EQ(g1->GetNumber(2.0, -1), 7);
    // With the default info the group is 0, and each table keeps what it had.
    auto own = Make(cell);
    // The or -1 turns a missing groupid into -1, showing nothing was written into the second
    // table.
    lua.Run("g2 = { c.sounds.one.groupid, c.sounds.two.groupid or -1 }");
    auto g2 = lua.Global("g2");
    EXPECT_EQ(g2->GetNumber(1.0, 0), 3) << "group 0 leaves each table's own";
    EXPECT_EQ(g2->GetNumber(2.0, 0), -1);
}

TEST_F(CellTest, BubblesFollowOneAnotherAsEachVoiceEnds)
{
    auto cell = Make(CellTable("c", 100, 100, 200, 150, 3));
    ASSERT_TRUE(cell->CreateTextures());
    cell->StartColorIntro();
    EXPECT_EQ(cell->m_state, StoryboardCell::kColorIntro);
    ASSERT_TRUE(TickTo(*cell, StoryboardCell::kTalking));
    // Talking begins with no bubble started yet.
    EXPECT_EQ(cell->m_nextBubble, 0u);
    // With no end delay the first bubble starts in the first talking tick.
    cell->Update(16, true);
    EXPECT_EQ(cell->m_nextBubble, 1u);
    EXPECT_TRUE(cell->m_bubbles[0]->IsVoicePlaying());
    for (int i = 0; i < 10; ++i)
        cell->Update(16, true);
    EXPECT_EQ(cell->m_nextBubble, 1u) << "the voice has not ended";
    // A completion reported through the cell's listener lets the next update start bubble 2 and
    // run bubble 1's outro.
    cell->m_soundListener.OnComplete(nullptr, nullptr);
    cell->Update(16, true);
    EXPECT_EQ(cell->m_nextBubble, 2u);
    EXPECT_FALSE(cell->m_bubbles[0]->IsVoicePlaying()) << "the previous bubble's outro";
    cell->m_soundListener.OnComplete(nullptr, nullptr);
    cell->Update(16, true);
    cell->m_soundListener.OnComplete(nullptr, nullptr);
    // The third completion alone does not change the state; the update that follows moves the cell
    // to finished.
    EXPECT_EQ(cell->m_state, StoryboardCell::kTalking);
    cell->Update(16, true);
    EXPECT_EQ(cell->m_state, StoryboardCell::kFinished);
    EXPECT_TRUE(cell->m_bubbles[2]->IsVoicePlaying()) << "the last bubble stays until the cell ends it";

    // Back to normal: the last bubble's outro at once, the state once the
    // grey controller's animations have ended.
    cell->ScaleToNormal();
    EXPECT_FALSE(cell->m_bubbles[2]->IsVoicePlaying());
    EXPECT_EQ(cell->m_state, StoryboardCell::kFinished);
    ASSERT_TRUE(TickTo(*cell, StoryboardCell::kNormal));
    EXPECT_FLOAT_EQ(cell->m_greyController->m_transform.GetXscale(), 1.0f);
}

// With no bubbles the cell leaves talking once talking time reaches the minimum: 30 updates of 100
// ms make 3000. The 16 ms updates of the intro are not counted.
TEST_F(CellTest, WithoutBubblesTheMinimumTimeCountsTalkingTicksOnly)
{
    auto cell = Make(CellTable("c", 100, 100, 200, 150, 0), CellInfo(", timeminimum = 3000"));
    cell->StartColorIntro();
    ASSERT_TRUE(TickTo(*cell, StoryboardCell::kTalking));
    EXPECT_EQ(cell->m_talkTime, 0u) << "the intro's ticks do not count";
    int ticks = 0;
    // The cap of 400 keeps the loop finite if the state never changes.
    while (cell->m_state == StoryboardCell::kTalking && ticks < 400) {
        cell->Update(100, true);
        ++ticks;
    }
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(cell->m_talkTime, 3000u);

    // With bubbles the minimum has no effect.
    auto talking = Make(CellTable("c", 100, 100, 200, 150, 1), CellInfo(", timeminimum = 3000"));
    talking->StartColorIntro();
    ASSERT_TRUE(TickTo(*talking, StoryboardCell::kTalking));
    // The first update starts the only bubble, its completion ends it, and the next update
    // finishes the cell long before 3000 ms.
    talking->Update(16, true);
    talking->m_soundListener.OnComplete(nullptr, nullptr);
    talking->Update(16, true);
    EXPECT_EQ(talking->m_state, StoryboardCell::kFinished);
}

TEST_F(CellTest, FinishEndsTheShownBubbleAndEveryLaterOne)
{
    // With 4 bubbles, one completion moves the cell to bubble 2.
    auto cell = Make(CellTable("c", 100, 100, 200, 150, 4));
    cell->StartColorIntro();
    ASSERT_TRUE(TickTo(*cell, StoryboardCell::kTalking));
    cell->Update(16, true);
    cell->m_soundListener.OnComplete(nullptr, nullptr);
    cell->Update(16, true);
    ASSERT_EQ(cell->m_nextBubble, 2u) << "bubble 2 of 4 shown";
    AudioManager* audio = AudioManager::m_instance;
    EXPECT_EQ(audio->GetStatus(str("v2")), AudioManager::kPlaying);
    // Finish sets finished, moves the next bubble index past the last (4), and stops the voice
    // still flagged as playing. Bubble 1, already in its outro, keeps sounding.
    cell->Finish();
    EXPECT_EQ(cell->m_state, StoryboardCell::kFinished);
    EXPECT_EQ(cell->m_nextBubble, 4u) << "no bubble left to start";
    EXPECT_NE(audio->GetStatus(str("v2")), AudioManager::kPlaying) << "bubble 2's voice stopped";
    EXPECT_EQ(audio->GetStatus(str("v1")), AudioManager::kPlaying) << "bubble 1 ended by its outro, not stopped";
    for (auto const& bubble : cell->m_bubbles)
        EXPECT_FALSE(bubble->IsVoicePlaying());
    // A completion after Finish starts no further bubble, so v3 never plays.
    cell->m_soundListener.OnComplete(nullptr, nullptr);
    cell->Update(16, true);
    EXPECT_EQ(audio->GetStatus(str("v3")), AudioManager::kStopped) << "never started";

    // Before any bubble: every bubble finishes; waiting, gone and fading
    // cells cannot be finished.
    auto early = Make(CellTable("c", 100, 100, 200, 150, 2));
    // A waiting cell ignores Finish. Once the colour intro has begun, Finish works and skips both
    // bubbles.
    early->Finish();
    EXPECT_EQ(early->m_state, StoryboardCell::kWaiting);
    early->StartColorIntro();
    early->Finish();
    EXPECT_EQ(early->m_state, StoryboardCell::kFinished);
    EXPECT_EQ(early->m_nextBubble, 2u);
}

TEST_F(CellTest, FadingAwayOverAReturnToNormalEndsGone)
{
    auto cell = Make(CellTable("c", 100, 100, 200, 150, 1));
    cell->StartColorIntro();
    ASSERT_TRUE(TickTo(*cell, StoryboardCell::kTalking));
    // Finishing and starting the return to normal before FadeAway lets the fade take over before
    // normal is reached.
    cell->Finish();
    cell->ScaleToNormal();
    Tick();
    cell->FadeAway();
    EXPECT_EQ(cell->m_state, StoryboardCell::kFadingAway);
    int seen = -1;
    // The predicate records whether normal was ever seen on the way to gone.
    TickUntil([&] {
        if (cell->m_state == StoryboardCell::kNormal)
            seen = StoryboardCell::kNormal;
        return cell->m_state == StoryboardCell::kGone;
    });
    EXPECT_EQ(cell->m_state, StoryboardCell::kGone);
    EXPECT_EQ(seen, -1) << "never normal";
    EXPECT_FLOAT_EQ(cell->m_greyController->m_transform.GetAlpha(), 0.0f);
}

TEST_F(CellTest, PauseHoldsTheGreyAndBubbleControllersButNotTheColourGroups)
{
    auto cell = Make(CellTable("c", 100, 100, 200, 150, 1));
    cell->StartGreyIntro();
    // Resuming while the grey cell is shown leaves the colour layers paused.
    ASSERT_TRUE(TickTo(*cell, StoryboardCell::kGreyShown));
    cell->Resume();
    EXPECT_TRUE(cell->m_colorLayers.front()->IsPaused()) << "grey shown: layers stay paused";

    cell->StartGreyToColor();
    Tick();
    // Pause is taken one tick into the turn to colour. The grey controller's scale must then hold
    // while the colour group keeps growing.
    cell->Pause();
    float const grey = cell->m_greyController->m_transform.GetXscale();
    float const colour = cell->m_colorGroups.front()->m_transform.GetXscale();
    Tick();
    Tick();
    EXPECT_FLOAT_EQ(cell->m_greyController->m_transform.GetXscale(), grey);
    EXPECT_GT(cell->m_colorGroups.front()->m_transform.GetXscale(), colour) << "colour groups run on";
    EXPECT_TRUE(cell->m_colorLayers.front()->IsPaused());
    // Resume while turning to colour lets the layers run.
    cell->Resume();
    EXPECT_FALSE(cell->m_colorLayers.front()->IsPaused()) << "turning to colour: layers run";
    ASSERT_TRUE(TickTo(*cell, StoryboardCell::kTalking));
    // When talking begins, the grey controller has reached the active scale of 1.2.
    EXPECT_FLOAT_EQ(cell->m_greyController->m_transform.GetXscale(), 1.2f);
}

TEST_F(CellTest, SkipBoxIsPlacedAtTheFirstTalkingTickAndExcludesItsRightAndBottomEdges)
{
    auto cell = Make(CellTable("c", 100, 100, 200, 150, 1));
    cell->StartColorIntro();
    // Before the first talking tick there is no skip box, so no point hits.
    EXPECT_FALSE(cell->HitTest(TPoint{299, 249})) << "not placed yet";
    ASSERT_TRUE(TickTo(*cell, StoryboardCell::kTalking));
    // The first talking update places the skip box and clears the pending flag.
    cell->Update(16, true);
    EXPECT_FALSE(cell->m_skipTextPending);
    TRect const r = cell->m_skipRect;
    EXPECT_GT(r.right, r.left);
    EXPECT_GT(r.bottom, r.top);
    struct Case {
        int x, y;
        bool in;
    } const cases[] = {{r.left, r.top, true},         {r.right - 1, r.bottom - 1, true}, {r.right, r.top, false},
                       {r.left, r.bottom, false},     {r.left - 1, r.top, false},        {r.left, r.top - 1, false}};
    for (Case const& c : cases)
        EXPECT_EQ(cell->HitTest(TPoint{c.x, c.y}), c.in) << c.x << "," << c.y;
    // Placed once: a later move of the cell leaves it.
    cell->m_location.left += 50;
    cell->m_adjustPending = true;
    cell->Update(16, true);
    EXPECT_EQ(cell->m_skipRect.left, r.left);
    // After HideSkipBox no point hits, not even the box's top-left corner.
    cell->HideSkipBox();
    EXPECT_FALSE(cell->HitTest(TPoint{r.left, r.top}));

    std::string const info = CellInfo();
    // This info has no skiptext table, so no skip box is placed, and points inside and outside the
    // cell both miss.
    auto plain = Make(CellTable("c", 100, 100, 200, 150, 1),
                      "cellinfo = { scaleactive = 1.2, speechinfo = { font = { 'fonts/sans.mvec', 10 } } }");
    plain->StartColorIntro();
    ASSERT_TRUE(TickTo(*plain, StoryboardCell::kTalking));
    plain->Update(16, true);
    EXPECT_FALSE(plain->HitTest(TPoint{150, 150}));
    EXPECT_FALSE(plain->HitTest(TPoint{0, 0}));
}

}  // namespace
}  // namespace storyboardtest
