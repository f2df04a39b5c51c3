// The storyboard screen as the game's scripts open it: a panel script in a
// temporary assets folder, framework ticks by hand and voices ended by hand.
// The cells' first appearances and the moving focus with their timing,
// crossfade cells, skipping (also along a crossfade chain, never on the last
// run), the game script's calls at the end with and without a closing
// caption, the music, the foreground messages, the globals of a screen
// swapped for another, the fatal reports of a broken panel, and what the
// page looks like at several moments (pixels read back).
#include <gtest/gtest.h>

#include <string>

#include "framework/audio/playlist.h"
#include "framework/audio/soundeffect.h"
#include "framework/widgets/textobject.h"
#include "nblib/render/sprite.h"
#include "nblib/script/message.h"
#include "tests/framework/shell/storyboard_fixture.h"
#include "tests/support/errorlog.h"

namespace storyboardtest {
namespace {

using S = StoryboardCell;

class ScreenTest : public StoryboardTest {
protected:
    // Plays the current cell to its end: talking, each voice ended.
    void TalkThrough(StoryboardCell& cell)
    {
        TickUntil([&] { return cell.m_state == S::kTalking; });
        ASSERT_EQ(cell.m_state, S::kTalking);
        for (int i = 0; i < 8 && cell.m_state == S::kTalking; ++i) {
            Tick();
            EndVoice(cell);
        }
        Tick();
        // Finished, or already sent on when the panel has no end delay.
        ASSERT_NE(cell.m_state, S::kTalking);
    }
    // The centre of the current cell's skip box.
    TPoint SkipPoint(StoryboardCell& cell)
    {
        TRect const& r = cell.m_skipRect;
        return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

TEST_F(ScreenTest, CellsAppearOneAfterAnotherThenTheFocusMovesWhenACellHasFinished)
{
    WritePanel("1", Panel(3));
    Open(Description("introdelay = 500, introtime = 1000, cellenddelay = 200"));
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(story->GetCells().size(), 3u);
    EXPECT_EQ(story->GetPhase(), Storyboard::kAppearing);
    // The first active tick: the first cell comes up in colour.
    EXPECT_EQ(Cell(0).m_state, S::kColorIntro);
    EXPECT_EQ(Cell(1).m_state, S::kWaiting);
    // The second on the tick after the 500 ms countdown (32 ticks) ran out.
    for (int i = 0; i < 32; ++i)
        Tick();
    EXPECT_EQ(Cell(1).m_state, S::kWaiting);
    Tick();
    EXPECT_EQ(Cell(1).m_state, S::kGreyIntro);
    for (int i = 0; i < 32; ++i)
        Tick();
    EXPECT_EQ(Cell(2).m_state, S::kWaiting);
    Tick();
    EXPECT_EQ(Cell(2).m_state, S::kGreyIntro);
    // Phase 1 on the tick after the 1000 ms countdown (63 ticks).
    for (int i = 0; i < 63; ++i)
        Tick();
    EXPECT_EQ(story->GetPhase(), Storyboard::kAppearing);
    Tick();
    EXPECT_EQ(story->GetPhase(), Storyboard::kProgression);
    EXPECT_EQ(story->GetCurrentIndex(), 0);
    EXPECT_EQ(Cell(1).m_state, S::kGreyShown);

    // The focus waits for the cell to finish, then cellenddelay more.
    for (int i = 0; i < 40; ++i)
        Tick();
    EXPECT_EQ(story->GetCurrentIndex(), 0) << "still talking";
    TalkThrough(Cell(0));
    int const waited = TickUntil([&] { return story->GetCurrentIndex() != 0; });
    EXPECT_GE(waited * 16, 200 - 32);
    EXPECT_LE(waited * 16, 200 + 16);
    EXPECT_EQ(story->GetCurrentIndex(), 1);
    EXPECT_EQ(Cell(1).m_state, S::kGreyToColor);
    TickUntil([&] { return Cell(0).m_state == S::kNormal; });
    EXPECT_EQ(Cell(0).m_state, S::kNormal);
}

TEST_F(ScreenTest, TheEndCallsTheGameScriptInOrderAndContinuesAfterEndDelay)
{
    WritePanel("1", Panel(1));
    Open(Description("enddelay = 300"));
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    TalkThrough(Cell(0));
    Tick();
    EXPECT_EQ(Global("gComplete"), 1);
    EXPECT_EQ(story->GetPhase(), Storyboard::kEnding);
    EXPECT_EQ(Global("gContinue"), 0) << "the last cell is still finished (5)";
    TickUntil([&] { return Global("gContinue") > 0; });
    EXPECT_EQ(Global("gContinue"), 1);
    EXPECT_EQ(story->GetEndTimer(), 304u) << "counted from the tick the cell left state 5";
    EXPECT_EQ(story->GetCurrentIndex(), -1);
    EXPECT_EQ(std::string(script->GetGlobalString(str("gOrder")).c_str()), "SC");
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(Global("gContinue"), 1) << "once";
}

TEST_F(ScreenTest, WithEndDelayZeroThePanelNeverContinuesByItself)
{
    WritePanel("1", Panel(1));
    Open(Description(""));
    TalkThrough(Cell(0));
    for (int i = 0; i < 200; ++i)
        Tick();
    EXPECT_EQ(Global("gComplete"), 1);
    EXPECT_EQ(Global("gContinue"), 0);
}

TEST_F(ScreenTest, CaptionsHoldTheCellsThenEndThePanelOverTheDarkeningPage)
{
    WritePanel("1", Panel(1));
    Open(Description("enddelay = 100",
                     "timecellscrimfade = 200, text = { info = { fadetime = 160, tablestring = 'panel%s' },"
                     " text = { x = 100, y = 500, w = 600, h = 60, font = { 'fonts/sans.mvec', 24, { 1, 1, 1, 1 } } },"
                     " panel1 = { starttext = 'Long ago', endtext = 'And so' } }"));
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    ASSERT_NE(story->GetIntroText(), nullptr);
    ASSERT_NE(story->GetOutroText(), nullptr);
    EXPECT_EQ(story->GetPhase(), Storyboard::kOpeningCaption);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Cell(0).m_state, S::kWaiting) << "the cells wait for the caption";
    TickUntil([&] { return story->GetPhase() != Storyboard::kOpeningCaption; });
    EXPECT_EQ(story->GetPhase(), Storyboard::kAppearing);
    Tick();
    EXPECT_EQ(Cell(0).m_state, S::kColorIntro);

    TalkThrough(Cell(0));
    Tick();
    EXPECT_EQ(Global("gComplete"), 1);
    EXPECT_EQ(story->GetPhase(), Storyboard::kClosingCaption);
    EXPECT_EQ(Global("gContinue"), 0);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_GT(story->GetScrimAlpha(), 0.0f) << "the page darkens";
    Shot("storyboard-closing");
    EXPECT_TRUE(Near(700, 300, kBlack)) << "darkening only darkens: " << std::hex << Pixel(700, 300).mValue;
    TickUntil([&] { return Global("gContinue") > 0; });
    EXPECT_EQ(std::string(script->GetGlobalString(str("gOrder")).c_str()), "SC");
}

TEST_F(ScreenTest, CaptionKeysComeOnlyFromAFormatOfOneName)
{
    for (char const* format : {"panel%d", "%s%s", "panel%n", "panel"}) {
        WritePanel("1", Panel(1));
        std::string log = testsupport::ErrorLogOf([&] {
            Open(Description("", std::string("text = { info = { tablestring = '") + format +
                                     "' }, text = {}, panel1 = { starttext = 'x' } }"));
        });
        ASSERT_NE(Story(), nullptr) << format;
        EXPECT_EQ(Story()->GetIntroText(), nullptr) << format;
        EXPECT_NE(log.find("not a format of one name"), std::string::npos) << format;
        Close();
    }
}

TEST_F(ScreenTest, ACrossfadeCellShowsOnlyWhenItsPredecessorHandsOver)
{
    WritePanel("1", Panel(3, "c1,"));
    Open(Description("introdelay = 100, introtime = 100"));
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(Cell(1).m_state, S::kGone);
    TickUntil([&] { return story->GetPhase() == Storyboard::kProgression; });
    EXPECT_EQ(Cell(1).m_state, S::kGone) << "passed over by the appearing phase";
    EXPECT_EQ(Cell(2).m_state, S::kGreyShown);
    TalkThrough(Cell(0));
    EXPECT_EQ(story->GetCurrentIndex(), 1);
    EXPECT_EQ(Cell(0).m_state, S::kFadingAway);
    EXPECT_EQ(Cell(1).m_state, S::kFadingIn);
    TickUntil([&] { return Cell(0).m_state == S::kGone; });
    EXPECT_EQ(Cell(0).m_state, S::kGone);
    EXPECT_EQ(Cell(1).m_state, S::kTalking);
}

TEST_F(ScreenTest, SkippingFinishesTheCellAndMovesTheFocusAtOnce)
{
    WritePanel("1", Panel(3));
    Open(Description("introdelay = 0, introtime = 0, cellenddelay = 5000"));
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    TickUntil([&] { return Cell(0).m_state == S::kTalking; });
    Tick();
    EXPECT_TRUE(story->OnMouseDown(TPoint{5, 5})) << "swallowed";
    EXPECT_EQ(story->GetCurrentIndex(), 0);
    EXPECT_EQ(Cell(0).m_state, S::kTalking);
    EXPECT_TRUE(story->OnMouseDown(SkipPoint(Cell(0))));
    EXPECT_EQ(story->GetCurrentIndex(), 1);
    EXPECT_EQ(Cell(0).m_state, S::kFinished);
    EXPECT_EQ(Cell(1).m_state, S::kGreyToColor);
    TickUntil([&] { return Cell(0).m_state == S::kNormal; });
    EXPECT_EQ(Cell(0).m_state, S::kNormal);

    // The last cell cannot be skipped.
    TickUntil([&] { return Cell(1).m_state == S::kTalking; });
    Tick();
    EXPECT_TRUE(story->OnMouseDown(SkipPoint(Cell(1))));
    TickUntil([&] { return Cell(2).m_state == S::kTalking; });
    Tick();
    EXPECT_FALSE(Cell(2).m_skipText) << "the last run has no skip box";
    EXPECT_FALSE(Cell(2).HitTest(SkipPoint(Cell(1))));
    EXPECT_TRUE(story->OnMouseDown(TPoint{700, 500}));
    EXPECT_EQ(Cell(2).m_state, S::kTalking);

    // No current cell: the click is not handled.
    TalkThrough(Cell(2));
    Tick();
    story->ContinueForward();
    EXPECT_EQ(story->GetCurrentIndex(), -1);
    EXPECT_FALSE(story->OnMouseDown(TPoint{100, 100}));
}

TEST_F(ScreenTest, ASkipOnACrossfadeChainJumpsToItsEndAndTheLastRunKeepsNoSkipBox)
{
    // c1 and c2 crossfade on to c3; c4 and c5 are the last run.
    WritePanel("1", Panel(5, "c1,c2,c4,"));
    Open(Description("introdelay = 0, introtime = 0"));
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(Cell(0).m_skipText);
    EXPECT_TRUE(Cell(2).m_skipText);
    EXPECT_FALSE(Cell(3).m_skipText);
    EXPECT_FALSE(Cell(4).m_skipText);
    TickUntil([&] { return Cell(0).m_state == S::kTalking; });
    Tick();
    ASSERT_TRUE(story->OnMouseDown(SkipPoint(Cell(0))));
    EXPECT_EQ(Cell(0).m_state, S::kFadingAway);
    EXPECT_EQ(Cell(1).m_state, S::kGone) << "passed over";
    EXPECT_EQ(Cell(2).m_state, S::kNormal) << "the chain's end, straight to normal";
    EXPECT_EQ(story->GetCurrentIndex(), 3);
    EXPECT_EQ(Cell(3).m_state, S::kGreyToColor);
}

TEST_F(ScreenTest, MusicAndSoundEffectsStartWithThePanelAndItsCells)
{
    std::string panel = Panel(1);
    panel.replace(panel.rfind('}'), 1, "sounds = { { sounds = { 'chime' } } } }");
    WritePanel("1", panel);
    Open(Description("", "playlistvolume = 0.5, playlistfadetime = 100,"
                         " playlist = { playlisttrack = 'track', groupid = { 1000 } }"));
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    ASSERT_NE(story->GetPlaylist(), nullptr);
    EXPECT_TRUE(story->GetPlaylist()->IsPlaying());
    EXPECT_EQ(AudioManager::m_instance->GetStatus(str("track")), AudioManager::kPlaying);
    ASSERT_EQ(Cell(0).m_soundEffects.size(), 1u);
    Tick();
    Tick();
    EXPECT_EQ(AudioManager::m_instance->GetStatus(str("chime")), AudioManager::kPlaying)
        << "the colour intro plays the cell's sounds";

    // Leaving: the music fades, the base fades out and drops the cells.
    Lua("StoryboardButtonPress( 'gLeft = 1' )");
    TickUntil([&] { return Global("gLeft") == 1; });
    EXPECT_EQ(Global("gLeft"), 1);
    EXPECT_TRUE(story->GetCells().empty());
    EXPECT_EQ(story->GetPlaylist(), nullptr);
}

TEST_F(ScreenTest, LeavingTheForegroundFiresTheMenuButtonAndComingBackKeepsAPausedPanelPaused)
{
    WritePanel("1", Panel(2));
    Open(Description("introdelay = 100"),
         "Button{ name = 'menu', x = 700, y = 10, w = 40, h = 40,"
         " command = function() gMenu = (gMenu or 0) + 1; PausePanel() end }");
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    Post(TMessage::kAppBackground);
    EXPECT_EQ(Global("gMenu"), 1);
    EXPECT_TRUE(story->IsPanelPaused());
    Post(TMessage::kAppBackground);
    EXPECT_EQ(Global("gMenu"), 1) << "not while paused";
    unsigned int const phase = story->GetPhase();
    Post(TMessage::kAppForeground);
    EXPECT_TRUE(story->IsPanelPaused());
    for (int i = 0; i < 20; ++i)
        Tick();
    EXPECT_EQ(Cell(1).m_state, S::kWaiting) << "paused: nothing advances";
    EXPECT_EQ(story->GetPhase(), phase);
    Lua("ResumePanel()");
    EXPECT_FALSE(story->IsPanelPaused());
    TickUntil([&] { return Cell(1).m_state != S::kWaiting; });
    EXPECT_EQ(Cell(1).m_state, S::kGreyIntro);
}

TEST_F(ScreenTest, WithoutAMenuButtonLosingTheForegroundChangesNothing)
{
    WritePanel("1", Panel(1));
    Open(Description(""));
    Post(TMessage::kAppBackground);
    EXPECT_FALSE(Story()->IsPanelPaused());
    EXPECT_EQ(Global("gMenu"), 0);
}

TEST_F(ScreenTest, AStoryboardSwappedForAnotherLeavesTheNewOnesGlobals)
{
    WritePanel("1", Panel(1));
    WritePanel("2", Panel(2));
    Open(Description(""));
    Storyboard* first = Story();
    ASSERT_NE(first, nullptr);
    // The script swaps the modal's contents: the next panel is built
    // before the first one goes.
    WriteAsset("scripts/story2.lua",
               "MakeDialog{ Storyboard{ name = 'second', x = 0, y = 0, w = 800, h = 600, " +
                   Description("").replace(0, 17, "panelnumber = '2'") + " } }\n");
    Scan();
    Lua("SwapToModal( 'scripts/story2.lua' )");
    Frames(2);
    Tick();
    EXPECT_EQ(Story(), nullptr) << "the first one is gone";
    Storyboard* second = Find<Storyboard>("second");
    ASSERT_NE(second, nullptr);
    Lua("PausePanel()");
    EXPECT_TRUE(second->IsPanelPaused());
    Lua("ResumePanel()");
    EXPECT_FALSE(second->IsPanelPaused());
}

TEST_F(ScreenTest, ABrokenPanelIsAFatalReportAndBuildsNothing)
{
    struct Case {
        char const* number;
        std::string script;
        std::string description;
        char const* message;
    } const cases[] = {
        {"1", Panel(1), "panelnumber = '../1', " + CellInfo() + ", panel = {}", "scripts/illustrated_panels/../1.lua"},
        {"9", Panel(1), "panelnumber = '3', " + CellInfo() + ", panel = {}", "scripts/illustrated_panels/3.lua"},
        {"1", Panel(1), CellInfo(), "panelModTable"},
        {"1", Panel(1), "panel = {}", "cellInfoTable"},
        {"1", "x = 1", "panel = {}, " + CellInfo(), "cellProgressionTable"},
        {"1", "cellprogression = {}", "panel = {}, " + CellInfo(), "No storyboard cell"},
        {"1", "cellprogression = { initial = 'c1', c1 = { nextcell = 'c2' }, c2 = { nextcell = 'c1' } }\n" +
                  CellTable("c1", 0, 0) + CellTable("c2", 300, 0),
         "panel = {}, " + CellInfo(), "'c1' comes back"},
        {"1", "cellprogression = { initial = 'c1', c1 = { nextcell = 'c2' } }\n" + CellTable("c1", 0, 0) +
                  CellTable("c2", 300, 0),
         "panel = {}, " + CellInfo(), "No cellprogression entry for storyboard cell 'c2'"},
        {"1", "cellprogression = { initial = 'c1', c1 = {} }", "panel = {}, " + CellInfo(),
         "No table for storyboard cell 'c1'"},
        // A cell's slip is reported by the key list, naming the panel script,
        // the cell and the key, and the panel ends by the same words.
        {"1", "cellprogression = { initial = 'c1', c1 = {} }\n" + CellTable("c1", 0, 0) +
                  "\nc1.bound, c1.bounds = c1.bounds, nil\n",
         "panel = {}, " + CellInfo(),
         "ERROR:scripts/illustrated_panels/1.lua: c1: missing required key \"bounds\" (table: the cell rectangle {x, "
         "y, w, h}, pixels): the panel cannot be shown"},
        {"1", "cellprogression = { initial = 'c1', c1 = {} }\n" + CellTable("c1", 0, 0) +
                  "\nc1.bound, c1.bounds = c1.bounds, nil\n",
         "panel = {}, " + CellInfo(),
         "ERROR:scripts/illustrated_panels/1.lua: c1: unknown key \"bound\" (did you mean \"bounds\"?)"},
        {"1", Panel(1), "panel = {}, " + CellInfo() + ", text = {}", "Cannot find info table for text in Storyboard!"},
        {"1", Panel(1), "panel = {}, " + CellInfo() + ", text = { info = {} }",
         "Cannot find text table for text in Storyboard!"},
    };
    for (Case const& c : cases) {
        WritePanel(c.number, c.script);
        std::string const log = testsupport::ErrorLogOf([&] { Open(c.description); });
        EXPECT_NE(log.find(c.message), std::string::npos) << c.message << "\n" << log;
        Storyboard* story = Story();
        ASSERT_NE(story, nullptr);
        for (int i = 0; i < 5; ++i)
            Tick();
        Draw();
        EXPECT_FALSE(story->OnMouseDown(TPoint{10, 10}) && story->GetCells().empty());
        Close();
    }
}

// --- What the page looks like ---

TEST_F(ScreenTest, ThePageShowsGreyCellsTheColourCellClippedItsBubbleAndItsSkipBox)
{
    // c1's colour layer is wider than the cell: the clip cuts it.
    std::string panel = Panel(3);
    size_t const at = panel.find("base = { image = 'images/red.png', x = 0");
    panel.replace(at, std::string("base = { image = 'images/red.png', x = 0").size(),
                  "base = { image = 'images/wide.png', x = -40");
    WritePanel("1", panel);
    unsigned char const wide[4] = {220, 30, 30, 255};
    WriteImage("images/wide.png", 280, 150, wide);
    Open(Description("introdelay = 0, introtime = 0"));
    Storyboard* story = Story();
    ASSERT_NE(story, nullptr);
    TickUntil([&] { return Cell(2).m_state == S::kGreyShown && Cell(0).m_state == S::kTalking; });
    Tick();
    Tick();
    Shot("storyboard-talking");

    // A grey cell (c2 at 280, 40).
    EXPECT_TRUE(Near(380, 110, kGrey)) << std::hex << Pixel(380, 110).mValue;
    // Black page between cells.
    EXPECT_TRUE(Near(5, 590, kBlack));
    // The talking cell in colour, clipped to its grey picture's rectangle.
    StoryboardCell& c1 = Cell(0);
    TRect const clip = c1.m_greySprite->GetRect(c1.m_greyController->m_sprite->mDrawSpec, -1);
    int const midY = (clip.top + clip.bottom) / 2;
    EXPECT_TRUE(Near(clip.left + 4, midY + 30, kRed)) << std::hex << Pixel(clip.left + 4, midY + 30).mValue;
    ASSERT_GT(clip.left, 6);
    EXPECT_FALSE(Near(clip.left - 5, midY + 30, kRed)) << "the layer reaches here but is clipped";
    // The skip box: black at the cell's bottom-right, inside the hit area.
    TRect const& skip = c1.m_skipRect;
    EXPECT_TRUE(Near(skip.left + 1, skip.top + 1, kBlack))
        << std::hex << Pixel(skip.left + 1, skip.top + 1).mValue;
    EXPECT_EQ(skip.right, clip.right + 2);
    // The first bubble's text: dark strokes on the red inside its bounds.
    std::shared_ptr<TSprite> const text = c1.m_bubbles[0]->GetTextSprite();
    TRect const bubble = text->GetRect(c1.m_bubbleController->m_sprite->mDrawSpec, -1);
    int dark = 0;
    for (TColor32 const& p : mGL->Pixels(bubble.left, bubble.top, bubble.right - bubble.left, bubble.bottom - bubble.top))
        if (p.Red() < 100 && p.Green() < 100)
            ++dark;
    EXPECT_GT(dark, 20) << "the bubble's text shows";

    // Later: the focus on c2, c1 back to normal size in colour.
    c1.Finish();
    TickUntil([&] { return Cell(1).m_state == S::kTalking && c1.m_state == S::kNormal; });
    Tick();
    Shot("storyboard-second");
    EXPECT_TRUE(Near(120, 150, kRed)) << std::hex << Pixel(120, 150).mValue;
    EXPECT_TRUE(Near(120, 200, kBlack)) << "below the cell at its normal size";
}

}  // namespace
}  // namespace storyboardtest
