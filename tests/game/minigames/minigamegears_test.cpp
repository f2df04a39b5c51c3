// The gears puzzle: the type's row and kinds, the drop rules of the allow
// tables (as a table of cases), the bars and overlay drawn between the
// placed and the loose gears, the finale's turning and sliding with its
// timing after a skip (and a skip delay longer than the finale), pause, and
// the missing tables that break the window.
#include <cmath>
#include <string>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "game/minigames/minigamegears.h"
#include "nblib/render/sprite.h"
#include "tests/game/minigames/variant_fixture.h"
#include "tests/support/errorlog.h"
#include "tests/support/locationfixture.h"

namespace {

using varianttest::VariantTest;

// Pixel checks mask these with 0xffffff, so only their low three bytes are compared against the
// drawing.
constexpr unsigned int kBarColour = 0xff604020;
constexpr unsigned int kOverlayColour = 0xff2080a0;

// Four gears along the bottom, four places at y 150.
class GearsTest : public VariantTest {
protected:
    GearsTest()
    {
        // The bar image is 100 by 20; the drawing test samples (120, 260) and (520, 260), inside
        // the bars that the layers table places at x 100 and 500, y 250.
        locationtest::WriteFlatPng(root / "assets", "gears/bar.png", kBarColour, 100, 20);
        locationtest::WriteFlatPng(root / "assets", "gears/overlay.png", kOverlayColour, 20, 20);
        // The gears start at x 100 to 400 along y 400, away from the places at y 150, so each
        // starts loose unless a test's Slots text gives a place its startindex.
        parts["pieces"] = "pieces = { { index = 0, x = 100, y = 400 }, { index = 1, x = 200, y = 400 }, "
                          "{ index = 2, x = 300, y = 400 }, { index = 3, x = 400, y = 400 } }";
        // With no extras, no place starts filled, and the places come out at x 150, 300, 450 and
        // 600.
        parts["slots"] = Slots("", "", "", "");
        parts["layers"] = "layers = { leftbar = { image = 'gears/bar.png', x = 100, y = 250 }, "
                          "rightbar = { image = 'gears/bar.png', x = 500, y = 250 }, "
                          "overlay = { image = 'gears/overlay.png', x = 140, y = 140 } }";
        // Every place lists every gear, so unless a case replaces this table, slotallows refuses
        // nothing and the outcome turns on pieceallows.
        parts["slotallows"] = "slotallows = { slot00 = { 0, 1, 2, 3 }, slot01 = { 0, 1, 2, 3 }, "
                              "slot02 = { 0, 1, 2, 3 }, slot03 = { 0, 1, 2, 3 } }";
        parts["pieceallows"] = "pieceallows = {}";
        // The left bar ends 40 to the left of its start at 100, and the right bar ends 40 to the
        // right of its start at 500 (60 and 540 in the finale tests); skipdelaytime is read back
        // as m_skipDelayTime.
        parts["finalekeys"] = "barfinalemovex = -40, barfinalemovey = 0, skipdelaytime = 600, "
                              "soundgearsturning = { sounds = { 'none' }, initialdelay = 100000 }";
    }
    // Four places; each extra is added to its slot's table ("startindex = 5").
    static std::string Slots(std::string const& a, std::string const& b, std::string const& c, std::string const& d)
    {
        // Copied into an array so the loop can pick slot s's extra by index.
        std::string const extra[] = {a, b, c, d};
        std::string text = "slots = { ";
        // For s = 2 and an extra of "startindex = 3", the loop appends "slot02 = { x = 450, y =
        // 150, index = { 2 }, startindex = 3 }, ", so the last place's separator stays before the
        // closing brace.
        for (int s = 0; s < 4; ++s)
            text += "slot0" + std::to_string(s) + " = { x = " + std::to_string(150 + 150 * s) +
                    ", y = 150, index = { " + std::to_string(s) + " }" + (extra[s].empty() ? "" : ", " + extra[s]) +
                    " }, ";
        return text + "}";
    }
    // Needs parts["base"] to hold the text "particlelength = 100", which is twenty characters, the
    // count passed to replace; if find returns npos, std::string::replace throws
    // std::out_of_range.
    void FinaleLength(int ms)
    {
        parts["base"].replace(parts["base"].find("particlelength = 100"), 20,
                              "particlelength = " + std::to_string(ms));
    }
};

TEST_F(GearsTest, TheRowMakesGearsThatReadTheirTables)
{
    // Non-whole entries are cut toward zero: 2.7 reads as 2 and -3.2 as -3.
    parts["slotallows"] = "slotallows = { slot00 = { 1, 2.7, -3.2 }, slot01 = 'none', slot03 = { 5, nil, 6 } }";
    harness->Run([this](GameHarness&) {
        MinigameGears* gears = BuildAs<MinigameGears>("MinigameGears");
        ASSERT_NE(gears, nullptr);
        EXPECT_STREQ(gears->GetTypeName(), "MinigameGears");
        EXPECT_EQ(MinigameGears::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameGears")));
        EXPECT_TRUE(gears->IsKindOf(MinigameGears::ClassId()));
        // The gears are a jigsaw underneath, and the description schema checked below names
        // MinigameJigsaw as its base too.
        EXPECT_TRUE(gears->IsKindOf(MinigameJigsaw::ClassId()));
        EXPECT_TRUE(gears->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(gears->m_broken);
        ASSERT_EQ(gears->m_slotAllows.size(), 4u);
        EXPECT_EQ(gears->m_slotAllows[0], (std::vector<int>{1, 2, -3}));
        EXPECT_TRUE(gears->m_slotAllows[1].empty());  // not a table
        EXPECT_TRUE(gears->m_slotAllows[2].empty());  // absent
        // From 1 to the table's length, a hole reading 0.
        EXPECT_EQ(gears->m_slotAllows[3], (std::vector<int>{5, 0, 6}));
        EXPECT_EQ(gears->m_skipDelayTime, 600u);
        EXPECT_EQ(gears->m_barFinalMove.x, -40.0f);
        EXPECT_NE(gears->m_soundGearsTurning, nullptr);
        // The bars start at the x given by leftbar and rightbar in layers; the finale tests
        // measure their slide from these.
        EXPECT_EQ(gears->m_leftBarSprite->mDrawSpec.Position().x, 100.0f);
        EXPECT_EQ(gears->m_rightBarSprite->mDrawSpec.Position().x, 500.0f);
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameGears");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "MinigameJigsaw");
        // Each key must be found in the gears' own schema, under the same lower-case names the
        // description text uses.
        for (char const* key : {"layers", "slotallows", "pieceallows", "skipdelaytime", "barfinalemovex"})
            EXPECT_NE(nbFindDescriptionKey(*schema, key), nullptr) << key;
    });
}

TEST_F(GearsTest, TheAllowTablesDecideWhichPlaceTakesAGear)
{
    // Gear 2 is carried from its home onto a place (or taken out of one and
    // dropped on another); where it lies once the slides are over.
    struct Case {
        char const* name;
        std::string slots;
        // An empty string keeps the constructor's table, in which every place takes every gear.
        char const* slotallows;  // empty: every gear everywhere
        char const* pieceallows;
        char const* slotinfo;
        // With from set, the case's Slots text must put gear 2 there by startindex = 2; the loop
        // asserts this before the carry.
        int from;    // the place it is taken from, -1 its home
        int target;  // the place it is dropped on
        // -1 means gear 2 ends loose. In the last case the refused gear returns to place 1, the
        // place it was taken from, although slotallows and pieceallows are both empty.
        int ends;    // the place that holds it at the end, -1 none
    } const cases[] = {
        {"an occupied place refuses, even one that takes several",
         GearsTest::Slots("", "startindex = 0", "", ""), "", "pieceallows = { piece02 = { slot01 = {} } }",
         "validdistance = 20, allowmultiplepieces = true", -1, 1, -1},
        {"the place's list lacks the gear", GearsTest::Slots("", "", "", ""),
         "slotallows = { slot01 = { 0, 1, 3 } }", "pieceallows = { piece02 = { slot01 = {} } }", "validdistance = 20",
         -1, 1, -1},
        {"no entry for the gear in pieceallows", GearsTest::Slots("", "", "", ""), "",
         "pieceallows = { piece01 = { slot01 = {} } }", "validdistance = 20", -1, 1, -1},
        {"the gear's entry has no rules for the place", GearsTest::Slots("", "", "", ""), "",
         "pieceallows = { piece02 = { slot02 = {} } }", "validdistance = 20", -1, 1, -1},
        {"the inner neighbour holds a listed gear", GearsTest::Slots("", "", "startindex = 3", ""), "",
         "pieceallows = { piece02 = { slot01 = { slot02 = { 3 } } } }", "validdistance = 20", -1, 1, 1},
        {"the inner neighbour holds a gear not listed", GearsTest::Slots("", "", "startindex = 3", ""), "",
         "pieceallows = { piece02 = { slot01 = { slot02 = { 0, 1 } } } }", "validdistance = 20", -1, 1, -1},
        {"an occupied inner place without a list refuses", GearsTest::Slots("", "", "startindex = 3", ""), "",
         "pieceallows = { piece02 = { slot01 = {} } }", "validdistance = 20", -1, 1, -1},
        {"the end places are never asked", GearsTest::Slots("startindex = 0", "", "", "startindex = 3"), "",
         "pieceallows = { piece02 = { slot01 = {} } }", "validdistance = 20", -1, 1, 1},
        {"an inner place two away is asked too", GearsTest::Slots("", "startindex = 0", "", ""), "",
         "pieceallows = { piece02 = { slot03 = { slot01 = { 1 } } } }", "validdistance = 20", -1, 3, -1},
        {"the slots' own refusal plays no part", GearsTest::Slots("", "", "", ""), "",
         "pieceallows = { piece02 = { slot01 = {} } }", "validdistance = 20, rejectincorrectpieces = true", -1, 1, 1},
        {"taken out and refused: back without a test", GearsTest::Slots("", "startindex = 2", "", ""),
         "slotallows = {}", "pieceallows = {}", "validdistance = 20", 1, 2, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits parts, so the JigsawParts base is copied here and written back after the
        // run; without this, one case's slots or allow tables would carry into the next.
        jigsawtest::JigsawParts saved = *this;
        parts["slots"] = c.slots;
        if (*c.slotallows)
            parts["slotallows"] = c.slotallows;
        parts["pieceallows"] = c.pieceallows;
        parts["slotinfo"] = std::string("slotinfo = { ") + c.slotinfo + " }";
        // Restart comes after the edits, so the run below builds from the changed parts.
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameGears* gears = PlayAs<MinigameGears>("MinigameGears");
            ASSERT_NE(gears, nullptr);
            FramesFor(gears, 200);
            MinigameJigsawPiece* gear = Piece(gears, 2);
            if (c.from >= 0)
                ASSERT_TRUE(gears->m_slots[static_cast<std::size_t>(c.from)]->HasPiece(gear));
            // The drop point is the target place's centre; target 3, for example, gives (600,
            // 150), well inside validdistance 20.
            Carry(gears, gear, 150 + 150 * c.target, 150);
            // The hand is empty after every drop, whether it is taken or refused.
            EXPECT_EQ(gears->m_heldPiece, nullptr);
            FramesFor(gears, 200);
            // Only the place named by ends may hold gear 2; with ends -1, no place may.
            for (std::size_t s = 0; s < gears->m_slots.size(); ++s)
                EXPECT_EQ(gears->m_slots[s]->HasPiece(gear), static_cast<int>(s) == c.ends) << s;
        });
        static_cast<jigsawtest::JigsawParts&>(*this) = saved;
    }
}

TEST_F(GearsTest, WithTwoPlacesNoNeighbourIsAsked)
{
    // With two places, both are first and last, so no place counts as inner: slot00 is full, yet
    // the empty rule for slot01 still takes gear 2.
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 0 }, "
                     "slot01 = { x = 300, y = 150, index = { 1 } } }";
    parts["pieceallows"] = "pieceallows = { piece02 = { slot01 = {} } }";
    harness->Run([this](GameHarness&) {
        MinigameGears* gears = PlayAs<MinigameGears>("MinigameGears");
        ASSERT_NE(gears, nullptr);
        Carry(gears, Piece(gears, 2), 300, 150);
        EXPECT_TRUE(gears->m_slots[1]->HasPiece(Piece(gears, 2)));
    });
}

TEST_F(GearsTest, BarsAndOverlayLieOverThePlacedGearsAndUnderTheLooseOnes)
{
    // Gear 0 placed at (150, 150) under the overlay at (160, 160); gear 1
    // loose over both from (175, 175).
    parts["pieces"] = "pieces = { { index = 0, x = 100, y = 400 }, { index = 1, x = 175, y = 175 } }";
    // The overlay at (160, 160) overlaps both the placed gear at (150, 150) and the loose gear at
    // (175, 175), so the samples at (165, 165), (155, 155) and (177, 177) show which lies over
    // which.
    parts["layers"] = "layers = { leftbar = { image = 'gears/bar.png', x = 100, y = 250 }, "
                      "rightbar = { image = 'gears/bar.png', x = 500, y = 250 }, "
                      "overlay = { image = 'gears/overlay.png', x = 160, y = 160 } }";
    // slot01 waits for gear 1: not solved, the bars stay.
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 0 }, "
                     "slot01 = { x = 450, y = 150, index = { 1 } } }";
    harness->Run([this](GameHarness&) {
        MinigameGears* gears = PlayAs<MinigameGears>("MinigameGears");
        ASSERT_NE(gears, nullptr);
        FramesFor(gears, 200);
        // Checked so that the pixel tests see the playing layout rather than a finale.
        ASSERT_FALSE(gears->m_completed);
        DrawFrame([&] { gears->Draw(); });
        EXPECT_EQ(Pixel(165, 165), kOverlayColour & 0xffffff) << "the overlay over the placed gear";
        EXPECT_EQ(Pixel(155, 155), jigsawtest::kPieceColours[0] & 0xffffff) << "the placed gear";
        EXPECT_EQ(Pixel(177, 177), jigsawtest::kPieceColours[1] & 0xffffff) << "the loose gear over the overlay";
        EXPECT_EQ(Pixel(120, 260), kBarColour & 0xffffff) << "the left bar";
        EXPECT_EQ(Pixel(520, 260), kBarColour & 0xffffff) << "the right bar";
    });
}

TEST_F(GearsTest, AtTheFinaleTheGearsTurnAlternatelyAndTheBarsSlideApart)
{
    // The finale lasts 1000 ms: after one frame and 496 ms it is about half done. The 300 ms pause
    // does not count toward it, so 600 ms more after the resume carries it past the end.
    FinaleLength(1000);
    harness->Run([this](GameHarness&) {
        MinigameGears* gears = PlayAs<MinigameGears>("MinigameGears");
        ASSERT_NE(gears, nullptr);
        // A countdown of -1 means the turning sound is not scheduled; StartFinale schedules it.
        EXPECT_EQ(gears->m_soundGearsTurning->GetCountdown(), -1);
        gears->StartFinale(false);
        EXPECT_GE(gears->m_soundGearsTurning->GetCountdown(), 0);
        Frames(gears);
        FramesFor(gears, 496);
        // Half-way: turning, and pausing holds every motion.
        float const turning = gears->m_pieces[0]->m_transform.GetZrotation();
        float const bar = gears->m_leftBarTransform.GetX();
        // Half-way, the first gear's rotation lies between 0.2 and 0.8 of the value 1 that it
        // reaches at the end.
        EXPECT_GT(turning, 0.2f);
        EXPECT_LT(turning, 0.8f);
        gears->Pause();
        FramesFor(gears, 300);
        EXPECT_EQ(gears->m_pieces[0]->m_transform.GetZrotation(), turning);
        EXPECT_EQ(gears->m_leftBarTransform.GetX(), bar);
        gears->Resume();
        FramesFor(gears, 600);
        // One turn each, alternating in list order (not slot order).
        for (std::size_t k = 0; k < gears->m_pieces.size(); ++k)
            EXPECT_FLOAT_EQ(gears->m_pieces[k]->m_transform.GetZrotation(), k % 2 ? -1.0f : 1.0f) << k;
        // 100 plus barfinalemovex -40 gives 60. The right bar moves the opposite way, 500 + 40 =
        // 540, and y stays at 250.
        EXPECT_FLOAT_EQ(gears->m_leftBarTransform.GetX(), 60.0f);
        EXPECT_FLOAT_EQ(gears->m_rightBarTransform.GetX(), 540.0f);
        EXPECT_FLOAT_EQ(gears->m_leftBarTransform.GetY(), 250.0f);
        // A second finale changes nothing.
        gears->StartFinale(true);
        EXPECT_FALSE(gears->m_skipped);
    });
}

TEST(GearsFinaleTiming, TheSkipDelayIsHeldWithinTheFinale)
{
    struct Case {
        // The cases show that when skipped, the delay is skipDelay capped at length, and otherwise
        // 0; the duration is length minus delay. For example, 2000 and 600 skipped give 600 and
        // 1400.
        unsigned int length, skipDelay;
        bool skipped;
        unsigned int delay, duration;
    } const cases[] = {
        {2000, 600, true, 600, 1400},
        {2000, 600, false, 0, 2000},
        {2000, 3000, true, 2000, 0},  // would wrap to some 49 days
        {2000, 2000, true, 2000, 0},
        {0, 600, true, 0, 0},
    };
    for (Case const& c : cases) {
        // Both outputs start at 1, so each case also proves they are written, even when the result
        // is 0.
        unsigned int delay = 1, duration = 1;
        MinigameGears::FinaleTiming(c.length, c.skipDelay, c.skipped, &delay, &duration);
        EXPECT_EQ(delay, c.delay) << c.length << "/" << c.skipDelay;
        EXPECT_EQ(duration, c.duration) << c.length << "/" << c.skipDelay;
    }
}

TEST_F(GearsTest, AfterASkipTheMotionsWaitAndStillEndWithTheFinale)
{
    // For a delay of 600, 580 ms is just before the motions start. For 3000, the delay is capped
    // at the 2000 ms finale, so nothing moves through 1980 ms and everything lands at the end with
    // no slide.
    struct Case {
        char const* delay;
        unsigned int still;  // nothing has moved this long after the skip
        unsigned int done;   // everything is in place this long after it
    } const cases[] = {{"600", 580, 2020}, {"3000", 1980, 2040}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.delay);
        jigsawtest::JigsawParts saved = *this;
        // The finale lasts 2000 ms, and the finale keys are replaced so that only the bar move and
        // the skip delay are set.
        FinaleLength(2000);
        parts["finalekeys"] = std::string("barfinalemovex = -40, skipdelaytime = ") + c.delay;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameGears* gears = PlayAs<MinigameGears>("MinigameGears");
            ASSERT_NE(gears, nullptr);
            gears->SkipMinigame();
            // One frame runs before start is taken, so the times count from the frame after the
            // skip.
            Frames(gears);
            unsigned int const start = Now();
            while (Now() - start < c.still)
                Frames(gears);
            EXPECT_EQ(gears->m_leftBarTransform.GetX(), 100.0f);
            for (auto const& piece : gears->m_pieces)
                EXPECT_EQ(piece->m_transform.GetZrotation(), 0.0f);
            // Only the 600 ms delay leaves a slide to watch: at 1300 ms it is 700 ms into a 1400
            // ms slide, so the left bar is near 80, halfway from 100 to 60.
            if (std::string(c.delay) == "600") {
                while (Now() - start < 1300)
                    Frames(gears);
                EXPECT_LT(gears->m_leftBarTransform.GetX(), 90.0f);
                EXPECT_GT(gears->m_leftBarTransform.GetX(), 70.0f);
            }
            while (Now() - start < c.done)
                Frames(gears);
            EXPECT_FLOAT_EQ(gears->m_leftBarTransform.GetX(), 60.0f);
            EXPECT_FLOAT_EQ(gears->m_rightBarTransform.GetX(), 540.0f);
            for (std::size_t k = 0; k < gears->m_pieces.size(); ++k)
                EXPECT_FLOAT_EQ(gears->m_pieces[k]->m_transform.GetZrotation(), k % 2 ? -1.0f : 1.0f) << k;
            // The skip still placed every gear.
            for (auto const& slot : gears->m_slots)
                EXPECT_TRUE(slot->HasCorrectPiece());
        });
        static_cast<jigsawtest::JigsawParts&>(*this) = saved;
    }
}

TEST_F(GearsTest, TheFirstMissingTableIsReportedAndBreaksTheGears)
{
    struct Case {
        char const* part;
        char const* value;
        char const* message;
    } const cases[] = {
        {"slotallows", "", "ERROR: No slotallows table for MinigameGears!"},
        {"pieceallows", "", "ERROR: No pieceallows table for MinigameGears!"},
        {"layers", "", "ERROR: No layers table for MinigameGears!"},
        {"layers", "layers = { rightbar = {}, overlay = {} }", "ERROR: No leftbar table in layers for MinigameGears!"},
        {"layers", "layers = { leftbar = {}, overlay = {} }", "ERROR: No rightbar table in layers for MinigameGears!"},
        {"layers", "layers = { leftbar = {}, rightbar = {} }", "ERROR: No overlay table in layers for MinigameGears!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        jigsawtest::JigsawParts saved = *this;
        parts[c.part] = c.value;
        // Clearing layers as well leaves two tables missing; the log must still name only
        // slotallows, the first one checked.
        if (std::string(c.part) == "slotallows")
            parts["layers"].clear();  // only the first is reported
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameGears* gears = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { gears = BuildAs<MinigameGears>("MinigameGears"); });
            ASSERT_NE(gears, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            // The text appears once only when find and rfind land on the same place, so no second
            // table is reported.
            EXPECT_EQ(log.find("for MinigameGears!"), log.rfind("for MinigameGears!")) << log;
            EXPECT_TRUE(gears->m_broken);
            EXPECT_TRUE(gears->m_slotAllows.empty());
            EXPECT_EQ(gears->m_soundGearsTurning, nullptr);
            // The state is set by hand so that the tick and the press below run as they would in
            // play, on a window that is broken.
            gears->m_state = kMinigamePlaying;
            EXPECT_TRUE(gears->OnTaskAnimate());
            // (110, 410) lies on gear 0, which starts at (100, 400). The broken gears refuse the
            // press, and the pixel there stays 0 after drawing.
            EXPECT_FALSE(gears->OnMouseDown(TPoint{110, 410}));
            EXPECT_EQ(gears->m_heldPiece, nullptr);
            DrawFrame([&] { gears->Draw(); });
            EXPECT_EQ(Pixel(110, 410), 0u);
        });
        static_cast<jigsawtest::JigsawParts&>(*this) = saved;
    }
}

}  // namespace
