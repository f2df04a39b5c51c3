// The piece-and-slot puzzle: building from a description (and the reports of
// what is missing), picking up, carrying, dropping by click and by drag,
// the drop rules (board, slots, origin slot, locked slots), completion,
// the skip and its placement, the skip tutorial with a piece on the mouse,
// pause, and the drawing order read back from offscreen frames.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/core/descriptionkeys.h"
#include "framework/motion/transformmanager.h"
#include "framework/widgets/qfbutton.h"
#include "game/windowtypes.h"
#include "nblib/window/windowmanager.h"
#include "tests/game/minigames/jigsaw_fixture.h"
#include "tests/render/imagewriters.h"
#include "tests/support/errorlog.h"
#include "tools/anmtool/anmwrite.h"

namespace {

using jigsawtest::JigsawProbe;
using jigsawtest::JigsawTest;

bool Near(TVec2 a, TVec2 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f; }

TEST_F(JigsawTest, TheTableRowMakesThePuzzleWhichKnowsItsKinds)
{
    harness->Run([this](GameHarness&) {
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        modal = PushModal("rows");
        Lua(Description("MinigameJigsaw").c_str());
        TWindow* made = modal->GetChildWindow(str("jigsaw"), -1);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetTypeName(), "MinigameJigsaw");
        EXPECT_TRUE(made->IsKindOf(MinigameJigsaw::ClassId()));
        EXPECT_TRUE(made->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(made->IsKindOf(QFButton::ClassId()));
        EXPECT_EQ(MinigameJigsaw::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameJigsaw")));

        auto* jigsaw = static_cast<MinigameJigsaw*>(made);
        EXPECT_FALSE(jigsaw->IsVisible());  // hidden until started
        ASSERT_EQ(jigsaw->m_pieces.size(), 3u);
        ASSERT_EQ(jigsaw->m_slots.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            MinigameJigsawPiece* piece = Piece(jigsaw, i);
            ASSERT_NE(piece, nullptr);
            EXPECT_TRUE(Near(piece->m_home, TVec2(100.0f + 100 * i, 400)));
            EXPECT_TRUE(Near(Position(piece), piece->m_home));
            EXPECT_EQ(piece->m_transform.m_width, 40u);
            EXPECT_EQ(piece->m_transform.m_height, 40u);
            EXPECT_EQ(piece->m_sprite->GetCurrentFrame(), i);
        }
        // Slots keep the order of their keys.
        EXPECT_TRUE(Near(jigsaw->m_slots[0]->Position(), TVec2(150, 150)));
        EXPECT_TRUE(Near(jigsaw->m_slots[2]->Position(), TVec2(450, 150)));
        EXPECT_EQ(jigsaw->m_playfield.size(), 1u);
        EXPECT_EQ(jigsaw->m_timeToHoldPiece, 200u);
        EXPECT_EQ(jigsaw->m_skipPieceDelay, 150u);
        EXPECT_EQ(jigsaw->m_slideState, 1);
        EXPECT_EQ(jigsaw->m_soundPlace, nullptr);

        // The keys are registered for the load check and the guide.
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameJigsaw");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "Minigame");
        for (char const* key : {"pieces", "slots", "pieceinfo", "slotinfo", "playfield", "timetoholdpiece"})
            EXPECT_NE(nbFindDescriptionKey(*schema, key), nullptr) << key;
        for (char const* nested : {"MinigameJigsaw.piece", "MinigameJigsaw.pieceinfo", "MinigameJigsaw.slot",
                                   "MinigameJigsaw.slotinfo", "MinigameJigsaw.playfield"})
            EXPECT_NE(nbFindDescriptionSchema(nested), nullptr) << nested;
    });
}

TEST_F(JigsawTest, TheListsReadAsTheirKeysSay)
{
    parts["pieces"] = "pieces = { { index = 0, x = 1.9, y = -2.9 }, { index = 9, x = 5, y = 5 }, 'not a piece' }";
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 } }, slot01 = { x = 300, y = 150 }, "
                     "slot03 = { x = 450, y = 150 }, slot1 = { x = 1, y = 1 } }";
    parts["playfield"] = "playfield = { { x = 10.7, y = 20, w = 30, h = 40 }, 7, { x = 2147483000, w = 10000 } }";
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = Build();
        ASSERT_NE(jigsaw, nullptr);
        // The string element is no piece; the slots stop at the gap.
        ASSERT_EQ(jigsaw->m_pieces.size(), 2u);
        EXPECT_EQ(jigsaw->m_slots.size(), 2u);
        EXPECT_TRUE(Near(Piece(jigsaw, 0)->m_home, TVec2(1.9f, -2.9f)));
        // An index past the image's frames has an empty frame.
        EXPECT_EQ(Piece(jigsaw, 9)->m_transform.m_width, 0u);
        EXPECT_EQ(Piece(jigsaw, 9)->m_transform.m_height, 0u);

        ASSERT_EQ(jigsaw->m_playfield.size(), 2u);
        TRect const r = jigsaw->m_playfield[0];
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.right, 40);
        EXPECT_EQ(r.bottom, 60);
        // An edge past the largest int is held there.
        EXPECT_EQ(jigsaw->m_playfield[1].right, 2147483647);
        // Left and top inside, right and bottom outside.
        EXPECT_TRUE(jigsaw->WithinPlayfieldBounds(TPoint{10, 20}));
        EXPECT_TRUE(jigsaw->WithinPlayfieldBounds(TPoint{39, 59}));
        EXPECT_FALSE(jigsaw->WithinPlayfieldBounds(TPoint{40, 20}));
        EXPECT_FALSE(jigsaw->WithinPlayfieldBounds(TPoint{10, 60}));
    });
}

TEST_F(JigsawTest, TheFirstMissingTableIsReportedAndNothingMoreIsBuilt)
{
    struct Case {
        char const* part;
        char const* message;
        std::size_t pieces;
    } const cases[] = {
        {"pieces", "ERROR: No pieces tabiel in MinigameJigsaw!", 0},
        {"slots", "ERROR: No slots table in MinigameJigsaw!", 0},
        {"pieceinfo", "ERROR: No pieceinfo tabiel in MinigameJigsaw!", 0},
        {"slotinfo", "ERROR: No slotinfo table in MinigameJigsaw!", 0},
        {"playfield", "ERROR: No playfield table in MinigameJigsaw!", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.part);
        JigsawParts saved = *this;
        parts[c.part].clear();
        if (std::string(c.part) == "pieces")
            parts["pieceinfo"].clear();  // the first missing one is reported alone
        Restart();
        harness->Run([this, &c](GameHarness&) {
            JigsawProbe* jigsaw = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { jigsaw = Build(); });
            ASSERT_NE(jigsaw, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            // Only the first missing one.
            EXPECT_EQ(log.find("in MinigameJigsaw!"), log.rfind("in MinigameJigsaw!")) << log;
            EXPECT_NE(log.find("minigamejigsaw"), std::string::npos) << log;
            EXPECT_EQ(jigsaw->m_pieces.size(), c.pieces);
            EXPECT_TRUE(jigsaw->m_slots.empty());
            EXPECT_TRUE(jigsaw->m_broken);
            // A broken puzzle neither ticks nor takes the mouse.
            jigsaw->m_state = kMinigamePlaying;
            EXPECT_TRUE(jigsaw->OnTaskAnimate());
            EXPECT_FALSE(jigsaw->OnMouseDown(TPoint{100, 400}));
            EXPECT_EQ(jigsaw->m_heldPiece, nullptr);
        });
        static_cast<JigsawParts&>(*this) = saved;
    }
}

TEST_F(JigsawTest, AStartIndexNoPieceHasStopsTheBuilding)
{
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 0 }, "
                     "slot01 = { x = 300, y = 150, startindex = 7 }, slot02 = { x = 450, y = 150 } }";
    parts["sounds"] = "sounddrop = { sounds = { 'none' } }";
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = nullptr;
        std::string const log = testsupport::ErrorLogOf([&] { jigsaw = Build(); });
        ASSERT_NE(jigsaw, nullptr);
        EXPECT_NE(log.find("ERROR: Couldn't assign starting index '7'"), std::string::npos) << log;
        // The slot that named it was made; those after it, the board and
        // the sounds were not.
        EXPECT_EQ(jigsaw->m_slots.size(), 2u);
        EXPECT_TRUE(jigsaw->m_playfield.empty());
        EXPECT_EQ(jigsaw->m_soundDrop, nullptr);
        EXPECT_TRUE(jigsaw->m_slots[0]->HasPiece(Piece(jigsaw, 0)));
    });
}

TEST_F(JigsawTest, TwoSlotsStartingWithOneIndexTakeTwoPiecesOrReport)
{
    struct Case {
        char const* pieces;
        bool reported;
    } const cases[] = {
        {"pieces = { { index = 0, x = 100, y = 400 }, { index = 0, x = 200, y = 400 } }", false},
        {"pieces = { { index = 0, x = 100, y = 400 } }", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pieces);
        JigsawParts saved = *this;
        parts["pieces"] = c.pieces;
        parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 0 }, "
                         "slot01 = { x = 300, y = 150, index = { 0 }, startindex = 0 } }";
        Restart();
        harness->Run([this, &c](GameHarness&) {
            JigsawProbe* jigsaw = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { jigsaw = Build(); });
            ASSERT_NE(jigsaw, nullptr);
            EXPECT_EQ(log.find("ERROR: Couldn't assign starting index '0'") != std::string::npos, c.reported);
            ASSERT_EQ(jigsaw->m_slots.size(), 2u);
            // Never one piece in two slots.
            MinigameJigsawPiece* first = jigsaw->m_slots[0]->GetPiece();
            MinigameJigsawPiece* second = jigsaw->m_slots[1]->GetPiece();
            ASSERT_NE(first, nullptr);
            EXPECT_NE(first, second);
            EXPECT_EQ(second == nullptr, c.reported);
        });
        static_cast<JigsawParts&>(*this) = saved;
    }
}

TEST_F(JigsawTest, AClickCarriesAPieceAndAClickOnItsSlotDropsItThere)
{
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        ASSERT_EQ(jigsaw->m_state, kMinigamePlaying);
        MinigameJigsawPiece* piece = Piece(jigsaw, 0);

        Click(jigsaw, 110, 410);  // 10 px into the piece
        ASSERT_EQ(jigsaw->m_heldPiece, piece);
        EXPECT_TRUE(piece->m_pickedUp);
        EXPECT_EQ(jigsaw->m_originSlot, nullptr);
        // Drawn at its home under the carried offset: its home at the mouse.
        EXPECT_TRUE(Near(jigsaw->m_heldSpec.Position(), TVec2(10, 10)));
        Frames(jigsaw, 3);
        jigsaw->OnMouseMove(TPoint{400, 250});
        EXPECT_TRUE(Near(jigsaw->m_heldSpec.Position(), TVec2(300, -150)));
        // A short click leaves it on the mouse.
        EXPECT_EQ(jigsaw->m_heldPiece, piece);

        // 19 px from the slot: within its distance of 20.
        Click(jigsaw, 150 + 19, 150);
        EXPECT_EQ(jigsaw->m_heldPiece, nullptr);
        EXPECT_FALSE(piece->m_pickedUp);
        EXPECT_TRUE(jigsaw->m_slots[0]->HasPiece(piece));
        EXPECT_TRUE(piece->m_inSlot);
        EXPECT_EQ(jigsaw->m_slideState, 2);
        // Input waits for the slide.
        Press(jigsaw, 210, 410);
        EXPECT_EQ(jigsaw->m_heldPiece, nullptr);
        FramesFor(jigsaw, 120);
        EXPECT_EQ(jigsaw->m_slideState, 1);
        EXPECT_TRUE(Near(Position(piece), TVec2(150, 150)));
        EXPECT_TRUE(Near(piece->m_home, TVec2(150, 150)));
        EXPECT_EQ(jigsaw->m_solvedFinales, 0);
    });
}

TEST_F(JigsawTest, AReleaseDropsOnlyAfterAPressLongerThanTheHoldTime)
{
    struct Case {
        char const* hold;
        unsigned int pressed;
        bool dropped;
    } const cases[] = {
        {"200", 304, true},   // 19 ticks: 304 > 200
        {"200", 96, false},   // a click
        {"32", 32, false},    // exactly on the limit
        {"0", 1000, false},   // never
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " / " + std::to_string(c.pressed));
        JigsawParts saved = *this;
        parts["keys"] = std::string("timetoholdpiece = ") + c.hold;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            JigsawProbe* jigsaw = BuildPlaying();
            ASSERT_NE(jigsaw, nullptr);
            Press(jigsaw, 110, 410);
            ASSERT_NE(jigsaw->m_heldPiece, nullptr);
            FramesFor(jigsaw, c.pressed);
            Release(jigsaw, 150, 150);
            EXPECT_EQ(jigsaw->m_heldPiece == nullptr, c.dropped);
            EXPECT_EQ(jigsaw->m_slots[0]->HasPiece(Piece(jigsaw, 0)), c.dropped);
        });
        static_cast<JigsawParts&>(*this) = saved;
    }
}

// A quick click that is handled only after a slow frame is still a click:
// the hold is the time between the press and the release as their events
// report it, not the frame time that passed before the release was seen.
TEST_F(JigsawTest, ASlowFrameBetweenPressAndReleaseTurnsNoClickIntoADrag)
{
    struct Case {
        char const* what;
        unsigned int releasedAfter;  // ms after the press, by the events' times
        bool dropped;
    } const cases[] = {
        {"released 80 ms after the press", 80, false},
        {"held through the frame", 300, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        harness->Run([this, &c](GameHarness&) {
            JigsawProbe* jigsaw = BuildPlaying();
            ASSERT_NE(jigsaw, nullptr);
            Press(jigsaw, 110, 410);
            MinigameJigsawPiece* piece = jigsaw->m_heldPiece;
            ASSERT_NE(piece, nullptr);
            unsigned int const pressed = Now();
            // One frame of 300 ms.
            DeltaTime::m_instance->UpdateTime(pressed + 300);
            TransformManager::m_instance->Update();
            jigsaw->OnTaskAnimate();
            ASSERT_EQ(DeltaTime::m_instance->m_delta, 300u);

            // The release, seen now but stamped when it happened.
            MouseAt(150, 150);
            Settings::m_instance->m_mouseEventTime = pressed + c.releasedAfter;
            jigsaw->OnMouseMove(TPoint{150, 150});
            jigsaw->OnMouseUp(TPoint{150, 150});
            EXPECT_EQ(jigsaw->m_heldPiece, c.dropped ? nullptr : piece);
            EXPECT_EQ(jigsaw->m_slots[0]->HasPiece(piece), c.dropped);
            if (!c.dropped) {
                // The next press puts it down.
                Press(jigsaw, 150, 150);
                EXPECT_EQ(jigsaw->m_heldPiece, nullptr);
                EXPECT_TRUE(jigsaw->m_slots[0]->HasPiece(piece));
            }
        });
    }
}

TEST_F(JigsawTest, TheDropRules)
{
    // Each case: where the piece comes from (a slot or its home), the drop
    // point, and where it ends after the slides.
    struct Case {
        char const* name;
        char const* keys;
        char const* slotinfo;
        bool fromSlot;
        TPoint drop;
        int slot;        // the slot that holds it at the end, -1 none
        TVec2 at;        // where it lies at the end
        int slideState;  // right after the drop
    } const cases[] = {
        {"off the board over a slot: stays there", "", "validdistance = 200", false, {450, 300}, -1, {450, 300}, 1},
        {"on the board, no slot, from home: stays", "", "validdistance = 20", false, {600, 250}, -1, {600, 250}, 1},
        {"on the board, no slot, from home, returning: home", "returnpiecesonmiss = true", "validdistance = 20",
         false, {600, 250}, -1, {200, 400}, 1},
        {"on the board, no slot, from a slot: back in it", "", "validdistance = 20", true, {600, 250}, 0,
         {150, 150}, 2},
        {"two slots in reach: the earlier one", "", "validdistance = 200", false, {300, 150}, 0, {150, 150}, 2},
        {"wrong piece refused, next slot in reach takes it", "", "validdistance = 200, rejectincorrectpieces = true",
         false, {300, 150}, 1, {300, 150}, 2},
        {"just out of reach: stays", "", "validdistance = 20", false, {150 + 21, 150}, -1, {171, 150}, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        JigsawParts saved = *this;
        parts["keys"] = c.keys;
        parts["slotinfo"] = std::string("slotinfo = { ") + c.slotinfo + " }";
        if (c.fromSlot)
            parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 1 }, startindex = 1 }, "
                             "slot01 = { x = 300, y = 150, index = { 0 } } }";
        Restart();
        harness->Run([this, &c](GameHarness&) {
            JigsawProbe* jigsaw = BuildPlaying();
            ASSERT_NE(jigsaw, nullptr);
            FramesFor(jigsaw, 200);  // start pieces in place
            MinigameJigsawPiece* piece = Piece(jigsaw, 1);
            TVec2 const from = Position(piece);
            Click(jigsaw, static_cast<int>(from.x) + 5, static_cast<int>(from.y) + 5);
            ASSERT_EQ(jigsaw->m_heldPiece, piece);
            EXPECT_EQ(jigsaw->m_originSlot != nullptr, c.fromSlot);
            EXPECT_FALSE(piece->m_inSlot);
            Click(jigsaw, c.drop.x, c.drop.y);
            EXPECT_EQ(jigsaw->m_heldPiece, nullptr);
            EXPECT_EQ(jigsaw->m_slideState, c.slideState);
            FramesFor(jigsaw, 200);
            EXPECT_EQ(jigsaw->m_slideState, 1);
            for (std::size_t s = 0; s < jigsaw->m_slots.size(); ++s)
                EXPECT_EQ(jigsaw->m_slots[s]->HasPiece(piece), static_cast<int>(s) == c.slot) << s;
            EXPECT_EQ(piece->m_inSlot, c.slot >= 0);
            EXPECT_TRUE(Near(Position(piece), c.at)) << Position(piece).x << ", " << Position(piece).y;
        });
        static_cast<JigsawParts&>(*this) = saved;
    }
}

TEST_F(JigsawTest, ThePickGoesToTheTopmostPieceAndPassesOverALockedSlot)
{
    // Pieces 0 and 1 both at (150, 150); piece 0 starts locked in the slot.
    parts["keys"] = "lockinitialpieces = true";
    parts["pieces"] = "pieces = { { index = 0, x = 150, y = 150 }, { index = 1, x = 150, y = 150 }, "
                      "{ index = 2, x = 300, y = 400 } }";
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 0 }, "
                     "slot01 = { x = 450, y = 150, index = { 1 } } }";
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        FramesFor(jigsaw, 200);
        MinigameJigsawPiece* locked = Piece(jigsaw, 0);
        MinigameJigsawPiece* loose = Piece(jigsaw, 1);
        ASSERT_TRUE(jigsaw->m_slots[0]->m_locked);

        // The locked piece on top: the pick passes to the one below.
        Restack(jigsaw, 0, true);
        Click(jigsaw, 160, 160);
        EXPECT_EQ(jigsaw->m_heldPiece, loose);
        EXPECT_TRUE(jigsaw->m_slots[0]->HasPiece(locked));
        Click(jigsaw, 600, 250);  // put it down on the board
        FramesFor(jigsaw, 50);

        // Nothing below it: nothing is picked.
        Click(jigsaw, 160, 160);
        EXPECT_EQ(jigsaw->m_heldPiece, nullptr);

        // Of two loose pieces the later one in the list is on top.
        loose->SetNewHome(TVec2(300, 400), true);
        Restack(jigsaw, 2, true);
        Click(jigsaw, 305, 405);
        EXPECT_EQ(jigsaw->m_heldPiece, Piece(jigsaw, 2));
    });
}

TEST_F(JigsawTest, LockCorrectPiecesLocksEveryDropUnlessWrongPiecesAreRefused)
{
    struct Case {
        char const* slotinfo;
        int piece;
        bool taken;
        bool locked;
    } const cases[] = {
        {"validdistance = 20", 0, true, true},
        {"validdistance = 20", 1, true, true},  // wrong, yet locked
        {"validdistance = 20, rejectincorrectpieces = true", 1, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.piece);
        JigsawParts saved = *this;
        parts["keys"] = "lockcorrectpieces = true";
        parts["slotinfo"] = std::string("slotinfo = { ") + c.slotinfo + " }";
        Restart();
        harness->Run([this, &c](GameHarness&) {
            JigsawProbe* jigsaw = BuildPlaying();
            ASSERT_NE(jigsaw, nullptr);
            MinigameJigsawPiece* piece = Piece(jigsaw, c.piece);
            Click(jigsaw, static_cast<int>(piece->m_home.x) + 5, 405);
            Click(jigsaw, 150, 150);
            EXPECT_EQ(jigsaw->m_slots[0]->HasPiece(piece), c.taken);
            EXPECT_EQ(jigsaw->m_slots[0]->m_locked, c.locked);
            FramesFor(jigsaw, 150);
            // A locked piece cannot be taken out again (a refused one lies
            // loose there).
            Click(jigsaw, 155, 155);
            EXPECT_EQ(jigsaw->m_heldPiece == piece, !c.locked);
        });
        static_cast<JigsawParts&>(*this) = saved;
    }
}

TEST_F(JigsawTest, SolvingStartsTheFinaleOnce)
{
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        int const slotX[] = {150, 300, 450};
        for (int i = 0; i < 3; ++i) {
            Click(jigsaw, 105 + 100 * i, 405);
            Click(jigsaw, slotX[i], 150);
            EXPECT_EQ(jigsaw->m_solvedFinales, 0) << i;
            FramesFor(jigsaw, 120);
        }
        EXPECT_EQ(jigsaw->m_solvedFinales, 1);
        EXPECT_TRUE(jigsaw->m_completed);
        EXPECT_FALSE(jigsaw->m_skipped);
        // Checking again starts nothing more.
        jigsaw->CheckPuzzle();
        EXPECT_EQ(jigsaw->m_solvedFinales, 1);
        // The finale's time runs out; without a hook the puzzle finishes.
        FramesFor(jigsaw, 200);
        EXPECT_EQ(jigsaw->m_state, kMinigameDone);
        EXPECT_EQ(jigsaw->m_skippedFinales, 0);
    });
}

TEST_F(JigsawTest, PuzzlesSolvedFromTheStart)
{
    struct Case {
        char const* name;
        char const* slots;
        int finalesAtBuild;  // after the start pieces' slides, before the start
    } const cases[] = {
        {"no slots: found complete when the intro ends", "slots = {}", 0},
        {"start pieces solve it: finale when the last one lands",
         "slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 0 }, "
         "slot01 = { x = 300, y = 150, index = { 1 }, startindex = 1 } }",
         1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        JigsawParts saved = *this;
        parts["slots"] = c.slots;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            PlayerData::m_instance->m_tutorialsShown = 0x80;
            JigsawProbe* jigsaw = Build();
            ASSERT_NE(jigsaw, nullptr);
            EXPECT_EQ(jigsaw->m_solvedFinales, 0);
            FramesFor(jigsaw, 150);
            EXPECT_EQ(jigsaw->m_solvedFinales, c.finalesAtBuild);
            if (c.finalesAtBuild)
                return;
            jigsaw->StartMinigame();
            Frames(jigsaw);
            // The intro's end checked the puzzle before the base went on;
            // the base then finds it completed and finishes it at once.
            EXPECT_EQ(jigsaw->m_solvedFinales, 1);
            EXPECT_TRUE(jigsaw->m_completed);
            EXPECT_EQ(jigsaw->m_state, kMinigameDone);
        });
        static_cast<JigsawParts&>(*this) = saved;
    }
}

TEST_F(JigsawTest, ASkipPlacesThePiecesOneAfterAnother)
{
    // Piece 1 lies wrongly in slot 0 at the start; piece 0 is carried.
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 } }, "
                     "slot01 = { x = 300, y = 150, index = { 1 } }, slot02 = { x = 450, y = 150, index = { 2 } } }";
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        MinigameJigsawPiece* wrong = Piece(jigsaw, 1);
        Click(jigsaw, 205, 405);
        Click(jigsaw, 150, 150);
        FramesFor(jigsaw, 120);
        ASSERT_TRUE(jigsaw->m_slots[0]->HasPiece(wrong));

        MinigameJigsawPiece* carried = Piece(jigsaw, 0);
        Click(jigsaw, 105, 405);
        ASSERT_EQ(jigsaw->m_heldPiece, carried);
        MouseAt(600, 250);
        jigsaw->SkipMinigame();
        // Put down first: no piece stays on the mouse.
        EXPECT_EQ(jigsaw->m_heldPiece, nullptr);
        EXPECT_FALSE(carried->m_pickedUp);
        EXPECT_EQ(jigsaw->m_skippedFinales, 1);
        EXPECT_TRUE(jigsaw->m_skipped);
        EXPECT_FALSE(jigsaw->m_slots[0]->HasPiece(wrong));

        // In list order, 150 ms apart, each taking the 100 ms move.
        std::vector<MinigameJigsawPiece*> order;
        for (auto const& p : jigsaw->m_pieces)
            order.push_back(p.get());
        std::vector<TVec2> start;
        for (MinigameJigsawPiece* p : order)
            start.push_back(Position(p));
        Tick();  // the sets start on the first tick
        auto slotOf = [&](MinigameJigsawPiece* p) { return jigsaw->m_slots[p->m_index]->Position(); };
        Run(120);
        EXPECT_TRUE(Near(Position(order[0]), slotOf(order[0])));
        EXPECT_TRUE(Near(Position(order[1]), start[1]));
        EXPECT_TRUE(Near(Position(order[2]), start[2]));
        Run(150);  // 270
        EXPECT_TRUE(Near(Position(order[1]), slotOf(order[1])));
        EXPECT_TRUE(Near(Position(order[2]), start[2]));
        Run(150);  // 420
        EXPECT_TRUE(Near(Position(order[2]), slotOf(order[2])));
        EXPECT_EQ(jigsaw->m_skipArrivals, 3);
        for (auto const& slot : jigsaw->m_slots)
            EXPECT_TRUE(slot->HasCorrectPiece());
        // A second skip charges nothing and starts no finale.
        jigsaw->SkipMinigame();
        EXPECT_EQ(jigsaw->m_skippedFinales, 1);
    });
}

TEST_F(JigsawTest, TheSkipTutorialPutsACarriedPieceDown)
{
    struct Case {
        char const* name;
        char const* keys;
        bool fromSlot;
        TVec2 at;  // where it lies after the slides
        bool inSlot;
    } const cases[] = {
        {"from a slot: back into it", "", true, {150, 150}, true},
        {"from home: where the mouse is", "", false, {600, 250}, false},
        {"from home, returning: home", "returnpiecesonmiss = true", false, {200, 400}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        JigsawParts saved = *this;
        parts["keys"] = c.keys;
        if (c.fromSlot)
            parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 2 }, startindex = 1 } }";
        Restart();
        harness->Run([this, &c](GameHarness&) {
            JigsawProbe* jigsaw = BuildPlaying();
            ASSERT_NE(jigsaw, nullptr);
            FramesFor(jigsaw, 150);
            MinigameJigsawPiece* piece = Piece(jigsaw, 1);
            TVec2 const from = Position(piece);
            Click(jigsaw, static_cast<int>(from.x) + 5, static_cast<int>(from.y) + 5);
            ASSERT_EQ(jigsaw->m_heldPiece, piece);
            MouseAt(600, 250);
            PlayerData::m_instance->m_tutorialsShown = 0;
            jigsaw->ShowSkipTutorial();
            EXPECT_EQ(jigsaw->m_heldPiece, nullptr);
            EXPECT_EQ(jigsaw->m_originSlot, nullptr);
            EXPECT_FALSE(piece->m_pickedUp);
            EXPECT_EQ(jigsaw->m_slideState, 1);  // unchanged
            EXPECT_TRUE(PlayerData::m_instance->m_tutorialsShown & 0x80);
            FramesFor(jigsaw, 200);
            EXPECT_EQ(piece->m_inSlot, c.inSlot);
            EXPECT_TRUE(Near(Position(piece), c.at)) << Position(piece).x << ", " << Position(piece).y;
        });
        static_cast<JigsawParts&>(*this) = saved;
    }
}

TEST_F(JigsawTest, PauseHoldsTheSlidesAndInput)
{
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        MinigameJigsawPiece* piece = Piece(jigsaw, 0);
        Click(jigsaw, 105, 405);
        Click(jigsaw, 165, 150);  // slides 15 px into the slot
        Tick();
        Run(48);
        jigsaw->Pause();
        TVec2 const stopped = Position(piece);
        EXPECT_FALSE(Near(stopped, TVec2(150, 150)));
        FramesFor(jigsaw, 300);
        EXPECT_TRUE(Near(Position(piece), stopped));
        EXPECT_EQ(jigsaw->m_slideState, 2);
        // Paused: no pick-up.
        jigsaw->m_slideState = 1;
        Click(jigsaw, 205, 405);
        EXPECT_EQ(jigsaw->m_heldPiece, nullptr);
        jigsaw->m_slideState = 2;

        jigsaw->Resume();
        FramesFor(jigsaw, 120);
        EXPECT_TRUE(Near(Position(piece), TVec2(150, 150)));
        EXPECT_EQ(jigsaw->m_slideState, 1);
    });
}

TEST_F(JigsawTest, OnlyTheTopmostHoveredPieceHilights)
{
    parts["pieces"] = "pieces = { { index = 0, x = 100, y = 400 }, { index = 1, x = 110, y = 400 } }";
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        Restack(jigsaw, 1, true);
        MouseAt(120, 410);  // over both
        Frames(jigsaw);
        EXPECT_TRUE(Piece(jigsaw, 1)->m_hilightOn);
        EXPECT_FALSE(Piece(jigsaw, 0)->m_hilightOn);
        FramesFor(jigsaw, 100);
        EXPECT_NEAR(Piece(jigsaw, 1)->m_hilightSpec.mAlpha, 0.5f, 0.02f);
        // The pulse goes down and starts again while hovered.
        FramesFor(jigsaw, 120);
        EXPECT_TRUE(Piece(jigsaw, 1)->m_hilightOn);
        EXPECT_LT(Piece(jigsaw, 1)->m_hilightSpec.mAlpha, 0.5f);

        // Away: it fades out.
        MouseAt(700, 100);
        FramesFor(jigsaw, 150);
        EXPECT_FALSE(Piece(jigsaw, 1)->m_hilightOn);
        EXPECT_EQ(Piece(jigsaw, 1)->m_hilightSpec.mAlpha, 0.0f);

        // A carried piece never hits, so its hilight goes.
        MouseAt(120, 410);
        FramesFor(jigsaw, 50);
        Click(jigsaw, 120, 410);
        ASSERT_EQ(jigsaw->m_heldPiece, Piece(jigsaw, 1));
        FramesFor(jigsaw, 150);
        EXPECT_FALSE(Piece(jigsaw, 1)->m_hilightOn);
        EXPECT_EQ(Piece(jigsaw, 1)->m_hilightSpec.mAlpha, 0.0f);
    });
}

TEST_F(JigsawTest, DrawingOrderReadBack)
{
    // Piece 0 starts in slot 0 at (150, 150) (its 50 px picture round the
    // point, a 10 px post picture on it); piece 1 lies loose over it.
    parts["pieces"] = "pieces = { { index = 0, x = 100, y = 400 }, { index = 1, x = 170, y = 170 }, "
                      "{ index = 2, x = 300, y = 400 } }";
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 }, startindex = 0, "
                     "sprite = { image = 'jig/slot' }, postsprite = { image = 'jig/post.png', x = 5, y = 5 } }, "
                     "slot01 = { x = 450, y = 150, index = { 1 }, sprite = { image = 'jig/slot' } } }";
    parts["slotinfo"] = "slotinfo = { validdistance = 20, pieceholdtimefade = 50 }";
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        FramesFor(jigsaw, 200);
        // Loose pieces come over pieces in slots whatever the list says.
        Restack(jigsaw, 1, false);
        DrawFrame([&] { jigsaw->Draw(); });
        EXPECT_EQ(Pixel(130, 130), 0x808080u) << "the filled slot's fill";
        EXPECT_EQ(Pixel(430, 130), 0x404040u) << "an empty slot";
        EXPECT_EQ(Pixel(160, 160), 0xff0000u) << "the piece in its slot over the slot";
        EXPECT_EQ(Pixel(152, 152), 0x00ffffu) << "the slot's post picture over it";
        EXPECT_EQ(Pixel(180, 180), 0x00ff00u) << "the loose piece over both";
        EXPECT_EQ(Pixel(310, 410), 0x0000ffu) << "another loose piece";

        // Carried: drawn last, with its home point at the mouse.
        Click(jigsaw, 305, 405);
        ASSERT_EQ(jigsaw->m_heldPiece, Piece(jigsaw, 2));
        jigsaw->OnMouseMove(TPoint{160, 160});
        DrawFrame([&] { jigsaw->Draw(); });
        EXPECT_EQ(Pixel(175, 175), 0x0000ffu) << "the carried piece on top";
        EXPECT_EQ(Pixel(165, 165), 0x0000ffu) << "over the piece in the slot";
        EXPECT_EQ(Pixel(310, 410), 0x000000u) << "not at its home";
    });
}

TEST_F(JigsawTest, TheWindowFadeReachesSlotsAndPieces)
{
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        jigsaw->m_windowSpec.mAlpha = 0.0f;
        DrawFrame([&] { jigsaw->Draw(); });
        EXPECT_EQ(Pixel(110, 410), 0u);
        EXPECT_EQ(Pixel(150, 150), 0u);
        jigsaw->m_windowSpec.mAlpha = 1.0f;
        DrawFrame([&] { jigsaw->Draw(); });
        EXPECT_EQ(Pixel(110, 410), 0xff0000u);
        EXPECT_EQ(Pixel(150, 150), 0x404040u);
    });
}

// The demo's study picture cut into six pieces on the demo's dialog panel:
// three in their slots, two loose, one carried and one hovered. The frame
// is written as a PNG where NB_SCREENSHOT_DIR says, for a person to look at.
TEST_F(JigsawTest, ASmallPuzzleOfTheDemosArt)
{
    CopyStaged("location01/study.png", "jig/study.png");
    CopyStaged("images/backdrop.png", "jig/backdrop.png");
    CopyStaged("dialogs/complete.png", "jig/panel.png");
    TAnimationDesc desc;
    desc.mImageFile = str("study.png");
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            TAnimFrame frame;
            frame.mX = 250 + 100 * col;
            frame.mY = 200 + 100 * row;
            frame.mW = frame.mH = 100;
            desc.mFrames.push_back(frame);
        }
    desc.Measure();
    std::vector<unsigned char> const anm = nbAnmBytes(desc, 2);
    WriteAsset("jig/study.anm", std::string(anm.begin(), anm.end()));
    locationtest::WriteFlatPng(root / "assets", "jig/hole.png", 0x80000000, 100, 100);

    parts["base"] = "modifiers = { scrimfademax = 0.8 }, scrim = 'jig/backdrop.png', "
                    "windowsprite = { sprite = 'jig/panel.png', xcenter = 240, ycenter = 170 }, "
                    "hintpenalty = { font = { 'fonts/none', 12 } }, finale = {}, skipbar = {}";
    parts["pieceinfo"] = "pieceinfo = { image = 'jig/study', movetime = 100, timehilight = 200, "
                         "maxalphahilight = 0.5, minalphahilight = 0.3 }";
    parts["pieces"] = "pieces = { { index = 0, x = 180, y = 360 }, { index = 1, x = 300, y = 380 }, "
                      "{ index = 2, x = 420, y = 360 }, { index = 3, x = 540, y = 380 }, "
                      "{ index = 4, x = 180, y = 240 }, { index = 5, x = 540, y = 240 } }";
    std::string slots = "slots = { ";
    for (int i = 0; i < 6; ++i)
        slots += "slot0" + std::to_string(i) + " = { x = " + std::to_string(250 + 100 * (i % 3)) +
                 ", y = " + std::to_string(140 + 100 * (i / 3)) + ", index = { " + std::to_string(i) + " }" +
                 (i == 0 || i == 2 || i == 4 ? ", startindex = " + std::to_string(i) : std::string()) +
                 ", sprite = { image = 'jig/hole.png' } }, ";
    parts["slots"] = slots + "}";
    parts["playfield"] = "playfield = { { x = 250, y = 140, w = 300, h = 200 } }";
    harness->Run([this](GameHarness&) {
        JigsawProbe* jigsaw = BuildPlaying();
        ASSERT_NE(jigsaw, nullptr);
        FramesFor(jigsaw, 300);
        MouseAt(560, 400);  // over piece 3: it hilights
        FramesFor(jigsaw, 200);
        Click(jigsaw, 550, 250);  // piece 5 carried towards its slot
        jigsaw->OnMouseMove(TPoint{470, 262});
        DrawFrame([&] {
            jigsaw->Draw();
            jigsaw->PostDraw();
        });
        // A piece in its slot shows its part of the picture exactly where
        // the slot is; the empty slot is the dark hole over the panel.
        EXPECT_NE(Pixel(260, 150), 0u);
        EXPECT_TRUE(Piece(jigsaw, 3)->m_hilightOn);
        EXPECT_EQ(jigsaw->m_heldPiece, Piece(jigsaw, 5));

        SaveFrame("jigsaw.png");
    });
}

}  // namespace
