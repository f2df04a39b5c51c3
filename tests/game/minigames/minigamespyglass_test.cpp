// The spyglass search: the mask's corners for the clear view (insets either
// way, the cut-off row), the viewfinder following the mouse in every state,
// the in-view frame, finding in order with the shutter and found dialogs,
// an empty list of targets, the reports of missing tables, and the mask
// read back from offscreen frames.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/descriptionkeys.h"
#include "framework/core/settings.h"
#include "game/minigames/minigamespyglass.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/render/animsprite.h"
#include "tests/game/minigames/minigame_fixture.h"
#include "tests/game/minigames/minigamecase_fixture.h"
#include "tests/support/errorlog.h"

namespace {

using minigametest::RecordingHook;

// The scene (the window image) and the targets; the viewfinder is 100 x 80
// round its centre, frame 0 green and frame 1 red, with its middle rows
// (10 to 70) clear.
constexpr unsigned int kSceneColour = 0xffc0c0c0;
// One flat colour per target image, t1 to t3 in order; the mask test reads the first one,
// darkened, where the due target lies.
constexpr unsigned int kTargetColours[] = {0xffff0000, 0xff0000ff, 0xffffff00};

// Named description fragments joined into the "spy" row; a test changes or clears one entry before
// the harness starts, and copying the struct saves and restores the whole set.
struct SpyParts : minigamecase::Parts {
    SpyParts()
    {
        // The viewfinder's w and h give the clear view's size (m_clear is 80 x 60 right after
        // building), maxy is the row the eyepiece may not pass, and dialogsonfound lists find
        // counts: with three sightings the first find opens spy_dialog_found1 and the third gives
        // way to the finale.
        parts = {
        {"base", "modifiers = { windowfadetime = 0 }, windowsprite = { sprite = 'spy/scene.png', xcenter = 400, "
                 "ycenter = 300 }, hintpenalty = { timepenalty = 1000, timefloat = 100, "
                 "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                 "finale = { particlescript = 'gActive = 0', particlelength = 100 }, "
                 "skipbar = { barwidth = 10, timetofillmin = 100000 }"},
        {"viewfinder", "viewfinder = { image = 'spy/finder', alpha = 0.5, w = 80, h = 60 }"},
        {"maxy", "maxy = 400"},
        {"sightings", "sightings = { { image = 'spy/t1.png', x = 100, y = 100 }, "
                      "{ image = 'spy/t2.png', x = 300, y = 200 }, { image = 'spy/t3.png', x = 500, y = 300 } }"},
        {"dialogsonfound", "dialogsonfound = { 1, 3, 257 }"},
        {"soundshutter", "soundshutter = { sounds = { 'shutter' } }"},
        };
    }
};

// Inherits the fragments, so a test body can edit parts before harness->Run builds the window from
// them.
class SpyglassTest : public minigamecase::MinigameCaseTest, public SpyParts {
protected:
    SpyglassTest()
    {
        WriteMainLoop("");
        // The second frame is the one the viewfinder shows while it touches the due target; both
        // frames share the same size and registration point, so switching frames never moves the
        // clear view.
        WriteAnimation("spy/finder", {{100, 80, 50, 40, 0xff00ff00, 10, 70, 0}, {100, 80, 50, 40, 0xffff0000, 10, 70, 0}});
        // 800 x 600, so the mask's right-hand vertices sit at x 800.
        locationtest::WriteFlatPng(root / "assets", "spy/scene.png", kSceneColour, 800, 600);
        // Each target is 20 x 20 from its sighting's x, y: the first covers 100 to 120 each way,
        // which the click at (119, 119) and the edge cases at 50 and 160 depend on.
        for (int i = 0; i < 3; ++i)
            locationtest::WriteFlatPng(root / "assets", "spy/t" + std::to_string(i + 1) + ".png", kTargetColours[i],
                                       20, 20);
        // Without the sound file m_soundShutter would not be set, which the first test checks.
        WriteSounds({"shutter"});
    }

    // Returns null when the row cannot be turned into a window, so callers assert on it.
    MinigameSpyglass* Build() { return BuildFrom<MinigameSpyglass>(Description("MinigameSpyglass", "spy"), "spy"); }
    // Started with the hook: the intro dialog closed, in play.
    MinigameSpyglass* BuildPlaying(RecordingHook& hook)
    {
        MinigameSpyglass* spy = Build();
        if (!spy)
            return nullptr;
        // Set before StartMinigame so the intro dialog goes to the recorder instead of waiting on
        // input.
        spy->m_dialogHook = &hook.record;
        spy->StartMinigame();
        // Two frames bring the window to its intro dialog, which the hook has caught.
        Frames(spy, 2);
        hook.Close();
        // Cleared so a test counts only dialogs opened by finds.
        hook.shown.clear();
        Frames(spy);
        // Null also when the search did not reach play after the intro, so one ASSERT_NE covers
        // both failures.
        return spy->m_state == kMinigamePlaying ? spy : nullptr;
    }
};

TEST_F(SpyglassTest, TheTableRowMakesTheSearchWhichKnowsItsKinds)
{
    harness->Run([this](GameHarness&) {
        MinigameSpyglass* spy = Build();
        ASSERT_NE(spy, nullptr);
        EXPECT_STREQ(spy->GetTypeName(), "MinigameSpyglass");
        EXPECT_TRUE(spy->IsKindOf(TWindow::ClassId()));
        // The type must be registered under the same name that the description uses.
        EXPECT_EQ(MinigameSpyglass::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameSpyglass")));
        EXPECT_EQ(spy->m_targets.size(), 3u);
        // The due target is always the front of m_targets; finds remove from the front.
        EXPECT_EQ(spy->CurrentTarget(), spy->m_targets[0].get());
        EXPECT_EQ(spy->m_foundDialogs, (std::vector<unsigned int>{1, 3, 257}));
        EXPECT_EQ(spy->m_maxY, 400);
        // Before any frame m_clear holds only the configured size at the origin; the first animate
        // moves it round the mouse.
        EXPECT_EQ(spy->m_clear.right, 80);
        EXPECT_EQ(spy->m_clear.bottom, 60);
        EXPECT_NE(spy->m_soundShutter, nullptr);
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameSpyglass");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "Minigame");
        for (char const* nested : {"MinigameSpyglass.viewfinder", "MinigameSpyglass.sighting"})
            EXPECT_NE(nbFindDescriptionSchema(nested), nullptr) << nested;
    });
}

TEST_F(SpyglassTest, TheFirstMissingTableIsReported)
{
    struct Case {
        char const* part;
        char const* message;
    } const cases[] = {
        {"viewfinder", "Cannot find 'viewfinder' table in MinigameSpyglass!"},
        {"sightings", "Cannot find 'sightings' table in MinigameSpyglass!"},
    };
    // Each case clears one fragment, then restores the full set so the next case starts from the
    // fixture.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.part);
        SpyParts saved = *this;
        // An empty fragment leaves the table out of the row entirely, unlike an empty table.
        parts[c.part].clear();
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameSpyglass* spy = nullptr;
            // ErrorLogOf gathers whatever the build logs, so the message can be searched for.
            std::string const log = testsupport::ErrorLogOf([&] { spy = Build(); });
            ASSERT_NE(spy, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_TRUE(spy->m_broken);
            // Empty even when only the viewfinder is missing and the sightings are present: a
            // missing table leaves the search with nothing to find.
            EXPECT_TRUE(spy->m_targets.empty());
            // Forced into play, a broken window still animates (true) but ignores clicks and never
            // completes.
            spy->m_state = kMinigamePlaying;
            EXPECT_TRUE(spy->OnTaskAnimate());
            EXPECT_FALSE(spy->OnMouseDown(TPoint{110, 110}));
            EXPECT_FALSE(spy->m_completed);
        });
        static_cast<SpyParts&>(*this) = saved;
    }
}

TEST_F(SpyglassTest, TheMaskFramesTheClearViewRoundTheViewfinder)
{
    // Frame 0 is 100 wide with its registration point at (50, 40); the
    // mouse stands at (400, 300).
    struct Case {
        char const* name;
        int w, h, maxY;
        int left, top, right, bottom, y1, y2;
    } const cases[] = {
        {"narrower than the frame: inside it", 80, 60, 475, 360, 270, 440, 330, 270, 330},
        {"wider than the frame: out of it", 120, 90, 475, 340, 250, 460, 340, 250, 340},
        {"an odd difference rounds toward zero", 81, 60, 475, 359, 269, 440, 329, 269, 329},
        {"taller than the frame: cut off at the row", 80, 120, 300, 360, 230, 440, 350, 230, 300},
        {"the pointer below the bay: the frame rests on its row", 80, 60, 200, 360, 130, 440, 190, 130, 190},
    };
    harness->Run([&](GameHarness&) {
        MinigameSpyglass* spy = Build();
        ASSERT_NE(spy, nullptr);
        MouseAt(400, 300);
        // Cases share one window: each sets size and row and lets the frames recompute the
        // rectangle from them.
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            spy->m_clear = TRect{0, 0, c.w, c.h};
            spy->m_maxY = c.maxY;
            // In the entering state too, and twice: the size is kept.
            Frames(spy, 2);
            // Case one: the frame spans x 350 to 450, and the inset (100 - 80) / 2 = 10 gives left
            // 360 and right 440; with 81 the inset 19 / 2 truncates to 9, giving 359 and 440. Case
            // four: maxy 300 lifts the frame to rows 220 to 300, so bottom stays top + h = 350
            // while y2 is cut to 300.
            EXPECT_EQ(spy->m_clear.left, c.left);
            EXPECT_EQ(spy->m_clear.top, c.top);
            EXPECT_EQ(spy->m_clear.right, c.right);
            EXPECT_EQ(spy->m_clear.bottom, c.bottom);
            float const l = static_cast<float>(c.left), r = static_cast<float>(c.right);
            float const y1 = static_cast<float>(c.y1), y2 = static_cast<float>(c.y2);
            // Twelve corners of four quads that darken rows 0 to 475 outside the rectangle l..r by
            // y1..y2: a strip left of it, the part above it, the part below it and a strip right
            // of it.
            float const expected[12][2] = {{0, 0},  {l, 0},   {0, 475}, {l, 475}, {r, 0},   {l, y1},
                                           {r, y1}, {l, y2},  {r, y2},  {r, 475}, {800, 0}, {800, 475}};
            for (int v = 0; v < 12; ++v) {
                EXPECT_EQ(spy->m_maskVertices[v].x, expected[v][0]) << "vertex " << v;
                EXPECT_EQ(spy->m_maskVertices[v].y, expected[v][1]) << "vertex " << v;
            }
        }
        // After the last case the frame's bottom rests on row 200, so its 40 px registration point
        // puts the centre at 160, though the mouse is at 300.
        EXPECT_EQ(spy->m_viewfinder->mDrawSpec.Position().x, 400.0f);
        EXPECT_EQ(spy->m_viewfinder->mDrawSpec.Position().y, 160.0f);
        // Two triangles per quad, in the order left, above, below, right; 24 indices over the 12
        // vertices.
        std::vector<unsigned short> const indices(spy->m_maskIndices, spy->m_maskIndices + 24);
        EXPECT_EQ(indices, (std::vector<unsigned short>{0, 1, 2, 1, 2, 3, 1, 4, 5, 4, 5, 6, 7, 8, 3, 8, 3, 9, 4, 10,
                                                        9, 10, 9, 11}));
        // The darkness follows the window's fade.
        spy->m_windowSpec.mAlpha = 0.5f;
        spy->OnTaskAnimate();
        // 63 matches 255 x 0.5 x 0.5 truncated, the viewfinder's alpha times the window's; the
        // colour itself stays black.
        EXPECT_EQ(spy->m_maskVertices[7].color.Alpha(), 63);
        EXPECT_EQ(spy->m_maskVertices[7].color.Red(), 0);
    });
}

TEST_F(SpyglassTest, TargetsAreFoundInOrderWithTheirDialogsAndTheLastEndsIt)
{
    harness->Run([this](GameHarness&) {
        RecordingHook hook;
        MinigameSpyglass* spy = BuildPlaying(hook);
        ASSERT_NE(spy, nullptr);
        // Only the due target answers, and the answer is always false.
        EXPECT_FALSE(spy->OnMouseDown(TPoint{310, 210}));
        EXPECT_EQ(spy->m_targets.size(), 3u);
        // The first target's last pixel still counts as a hit.
        EXPECT_FALSE(spy->OnMouseDown(TPoint{119, 119}));
        EXPECT_EQ(spy->m_targets.size(), 2u);
        // The count of finds is what dialogsonfound is matched against; 1 is listed.
        EXPECT_EQ(spy->m_foundCount, 1);
        ASSERT_EQ(hook.shown.size(), 1u);
        EXPECT_EQ(hook.shown[0], "spy_dialog_found1");
        EXPECT_EQ(spy->m_state, kMinigameDialog);
        EXPECT_FALSE(spy->OnMouseDown(TPoint{310, 210})) << "not while the dialog is up";
        EXPECT_EQ(spy->m_targets.size(), 2u);
        hook.Close();
        // One frame after the dialog closes returns the search to play.
        Frames(spy);

        spy->Pause();
        EXPECT_FALSE(spy->OnMouseDown(TPoint{300, 200})) << "a paused search still takes clicks";
        spy->Resume();
        // The click made while paused took the second target; its count, 2, is not listed, hence
        // no dialog.
        EXPECT_EQ(spy->m_targets.size(), 1u);
        EXPECT_EQ(hook.shown.size(), 1u) << "no dialog after the second find";

        // A dialog named for the last find gives way to the finale.
        EXPECT_FALSE(spy->OnMouseDown(TPoint{505, 305}));
        EXPECT_TRUE(spy->m_targets.empty());
        EXPECT_EQ(spy->CurrentTarget(), nullptr);
        EXPECT_EQ(hook.shown.size(), 1u);
        EXPECT_EQ(spy->m_state, kMinigameFinale);
        EXPECT_TRUE(spy->m_completed);
        EXPECT_FALSE(spy->m_skipped);
        // After the finale has run, clicks still answer false and change nothing.
        Frames(spy, 3);
        EXPECT_FALSE(spy->OnMouseDown(TPoint{505, 305}));
    });
}

TEST_F(SpyglassTest, TheViewfinderShowsItsSecondFrameWhileTouchingTheDueTarget)
{
    harness->Run([this](GameHarness&) {
        RecordingHook hook;
        MinigameSpyglass* spy = BuildPlaying(hook);
        ASSERT_NE(spy, nullptr);
        struct Case {
            // Frame 0 is 100 x 80 round (50, 40): at x 50 it spans 0 to 100 and its right edge
            // meets the target at 100, so edges that only touch count as touching.
            int x, y, frame;
        } const cases[] = {
            {50, 110, 1},   // the frame's right edge on the target's left
            {49, 110, 0},   // one short
            {110, 160, 1},  // its top edge on the target's bottom
            {110, 161, 0},
            {310, 210, 0},  // on a target not yet due
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
            MouseAt(c.x, c.y);
            Frames(spy);
            EXPECT_EQ(spy->m_viewfinder->GetCurrentFrame(), c.frame);
        }
        // Paused it still follows; outside play it keeps its frame.
        MouseAt(110, 110);
        spy->Pause();
        Frames(spy);
        EXPECT_EQ(spy->m_viewfinder->GetCurrentFrame(), 1);
        spy->Resume();
        // Forced into the dialog state while over the target: the position follows the mouse to
        // 700 but the frame stays 1, far from any target.
        spy->m_state = kMinigameDialog;
        MouseAt(700, 400);
        Frames(spy);
        EXPECT_EQ(spy->m_viewfinder->GetCurrentFrame(), 1);
        EXPECT_EQ(spy->m_viewfinder->mDrawSpec.Position().x, 700.0f);
    });
}

TEST_F(SpyglassTest, NoTargetsEndTheSearchOnTheFirstPlayingTick)
{
    // An empty table is present, so the window is not broken; it simply has nothing to find.
    parts["sightings"] = "sightings = {}";
    harness->Run([this](GameHarness&) {
        RecordingHook hook;
        MinigameSpyglass* spy = Build();
        ASSERT_NE(spy, nullptr);
        spy->m_dialogHook = &hook.record;
        spy->StartMinigame();
        Frames(spy, 2);
        // The entering and intro-dialog frames do not count as play, so the empty list is not
        // acted on yet.
        EXPECT_FALSE(spy->m_completed) << "not before play";
        hook.Close();
        // The first playing frame finds the list empty and ends the search without a skip.
        Frames(spy);
        EXPECT_TRUE(spy->m_completed);
        EXPECT_FALSE(spy->m_skipped);
        EXPECT_EQ(spy->m_state, kMinigameFinale);
        EXPECT_FALSE(spy->OnMouseDown(TPoint{110, 110}));
    });
}

TEST_F(SpyglassTest, TheMaskDarkensAllButTheClearViewDownToItsRow)
{
    // A clear view taller than the frame: it reaches below it, to the row.
    parts["maxy"] = "maxy = 310";
    parts["viewfinder"] = "viewfinder = { image = 'spy/finder', alpha = 0.5, w = 80, h = 100 }";
    harness->Run([this](GameHarness&) {
        RecordingHook hook;
        MinigameSpyglass* spy = BuildPlaying(hook);
        ASSERT_NE(spy, nullptr);
        MouseAt(400, 250);
        Frames(spy);
        DrawFrame([&] { spy->Draw(); });
        // Pixel compares only the colour channels, so the alpha byte is masked off.
        unsigned int const scene = kSceneColour & 0xffffff;
        unsigned int const dark = 0x606060;  // half of c0
        // Allows 2 per channel for rounding in the blend of the half-dark mask.
        auto near = [](unsigned int a, unsigned int b) {
            for (int shift : {0, 8, 16}) {
                int const d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
                if (d < -2 || d > 2)
                    return false;
            }
            return true;
        };
        // The frame covers rows 210 to 290, clear from 220 to 280; the clear
        // view runs from 220 to 320, cut at row 310.
        EXPECT_EQ(Pixel(400, 250), scene);
        EXPECT_EQ(Pixel(400, 300), scene) << "the clear view below the frame";
        EXPECT_TRUE(near(Pixel(400, 315), dark)) << std::hex << Pixel(400, 315) << " below the row";
        EXPECT_TRUE(near(Pixel(200, 100), dark)) << std::hex << Pixel(200, 100);
        // The first target is drawn, and the mask halves its red channel from ff to 80.
        EXPECT_TRUE(near(Pixel(110, 110), 0x800000)) << std::hex << Pixel(110, 110) << " the due target, darkened";
        // The viewfinder's rim outside the view is darkened too.
        EXPECT_TRUE(near(Pixel(400, 215), 0x008000)) << std::hex << Pixel(400, 215);
        EXPECT_EQ(Pixel(400, 500), scene) << "the mask ends at row 475";
        // The low byte is the darkened scene's 0x60; a drawn second target would have put its own
        // colour in that channel.
        EXPECT_EQ(Pixel(300, 200) & 0xff, 0x60u) << "targets not yet due are not drawn";

        // The pointer down among the buttons: the eyepiece stays over the
        // bay, its frame ending on the row.
        MouseAt(400, 560);
        Frames(spy);
        DrawFrame([&] { spy->Draw(); });
        EXPECT_EQ(Pixel(400, 540), scene) << std::hex << Pixel(400, 540);
        EXPECT_EQ(Pixel(400, 290), scene) << "the clear middle near the bay's foot";
        // Row 235 lies between the lifted frame's top at 230 and the clear view's top at 240.
        EXPECT_TRUE(near(Pixel(400, 235), 0x008000)) << std::hex << Pixel(400, 235) << " its rim, darkened";
    });
}

}  // namespace
