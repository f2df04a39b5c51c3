// The tangram puzzle: the type's row and kinds, the triangle tests of a
// piece (containment as a table of corners, and same-triangle overlap), the
// triangle list ending at its first gap, the carried piece hanging from its
// frame's middle, the drop rules (playfield triangle, main triangle, a
// placed piece's triangle, the next slot, the origin slot) as a table,
// completion, and the missing tables that break the window.
#include <string>

#include "framework/core/descriptionkeys.h"
#include "game/minigames/minigametangram.h"
#include "tests/game/minigames/variant_fixture.h"
#include "tests/support/errorlog.h"

namespace {

using varianttest::VariantTest;

// Positions come back as floats, so a hundredth of a pixel is tolerated.
bool Near(TVec2 a, TVec2 b) { return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f; }

// Builds one triangle table, corners a, b and c, in description syntax.
std::string Tri(int ax, int ay, int bx, int by, int cx, int cy)
{
    return "{ ax = " + std::to_string(ax) + ", ay = " + std::to_string(ay) + ", bx = " + std::to_string(bx) +
           ", by = " + std::to_string(by) + ", cx = " + std::to_string(cx) + ", cy = " + std::to_string(cy) + " }";
}

// The left half of a 200 px tall tent, and the right half, from the origin.
std::string const kLeft = Tri(0, 0, -100, 200, 0, 200);
std::string const kRight = Tri(0, 0, 0, 200, 100, 200);

// A loose piece at (x, 420) with a single triangle under the key triangle00; extra adds fields
// inside the piece table.
std::string PieceText(int index, int x, std::string const& triangle, std::string const& extra = "")
{
    return "{ index = " + std::to_string(index) + ", x = " + std::to_string(x) +
           ", y = 420, triangles = { triangle00 = " + triangle + " }" + extra + " }";
}

// index lists the one piece the slot names, and trianglepoint is where a dropped piece's triangles
// are moved; extra, such as a startindex, goes inside the slot table.
std::string Slot(int n, int x, int y, int px, int py, std::string const& extra = "")
{
    return "slot0" + std::to_string(n) + " = { x = " + std::to_string(x) + ", y = " + std::to_string(y) +
           ", index = { " + std::to_string(n) + " }, trianglepoint = { x = " + std::to_string(px) +
           ", y = " + std::to_string(py) + " }" + extra + " }";
}

// The board: the main triangle (301, 47), (97, 353), (509, 356) (corners off
// the round numbers, so that no test ray meets one of its corners); drops
// count inside (300, 0), (0, 400), (600, 400); the loose pieces lie below
// it. A piece shows its origin 20 px up and left of the mouse (its frame is
// 40 x 40 from its origin), so a slot at S is hit with the mouse at S + 20.
class TangramTest : public VariantTest {
protected:
    TangramTest()
    {
        parts["pieces"] = "pieces = { " + PieceText(0, 100, kLeft) + ", " + PieceText(1, 300, kRight) + " }";
        // Both slots move triangles to (300, 150), so the left half lands on (300, 150), (200,
        // 350), (300, 350), well inside the main triangle.
        parts["slots"] = "slots = { " + Slot(0, 300, 150, 300, 150) + ", " + Slot(1, 350, 200, 300, 150) + " }";
        parts["triangles"] = "maintriangle = " + Tri(301, 47, 97, 353, 509, 356) +
                             ", playfieldtriangle = " + Tri(300, 0, 0, 400, 600, 400);
    }
    // Pieces of a tangram are MinigameTangramPiece, so the jigsaw helper's result is downcast.
    static MinigameTangramPiece* TPiece(MinigameJigsaw* j, int index)
    {
        return static_cast<MinigameTangramPiece*>(Piece(j, index));
    }
};

TEST(TangramPiece, ContainmentInTheMainTriangle)
{
    Triangle const main{{50, 0}, {0, 100}, {100, 100}};
    struct Case {
        char const* name;
        std::vector<Triangle> triangles;
        bool contained;
    } const cases[] = {
        {"no triangle", {}, true},
        {"well inside", {{{50, 20}, {30, 90}, {70, 90}}}, true},
        {"a corner on the lower edge counts inside", {{{50, 100}, {45, 60}, {40, 95}}}, true},
        {"a corner on the right-hand edge counts outside", {{{75, 50}, {50, 60}, {50, 90}}}, false},
        {"one of two sticks out", {{{50, 20}, {30, 90}, {70, 90}}, {{50, 20}, {30, 90}, {120, 90}}}, false},
    };
    for (Case const& c : cases) {
        MinigameTangramPiece piece;
        piece.m_triangles = c.triangles;
        EXPECT_EQ(piece.IsContained(&main), c.contained) << c.name;
    }
}

TEST(TangramPiece, OnlyTheVeryTriangleOverlaps)
{
    MinigameTangramPiece placed;
    placed.m_triangles = {{{0, 0}, {-100, 200}, {0, 200}}};
    struct Case {
        char const* name;
        Triangle triangle;
        bool overlaps;
    } const cases[] = {
        {"the same corners", {{0, 0}, {-100, 200}, {0, 200}}, true},
        {"the same corners in another order", {{0, 200}, {0, 0}, {-100, 200}}, true},
        {"two corners shared, area shared", {{0, 0}, {-100, 200}, {0, 150}}, false},
        {"inside it", {{-10, 150}, {-50, 190}, {-5, 190}}, false},
    };
    for (Case const& c : cases) {
        MinigameTangramPiece carried;
        carried.m_triangles = {c.triangle};
        // Overlap is checked against a lone triangle and against a piece, both ways round, with
        // the same answer.
        EXPECT_EQ(placed.Overlaps(&c.triangle), c.overlaps) << c.name;
        EXPECT_EQ(placed.Overlaps(&carried), c.overlaps) << c.name;
        EXPECT_EQ(carried.Overlaps(&placed), c.overlaps) << c.name;
    }
    // Moving keeps the shape and remembers where it went.
    MinigameTangramPiece moved;
    moved.m_triangles = placed.m_triangles;
    // Offsets are not cumulative: the second call moves from the first's place to the new one, so
    // b = (-100, 200) + (310, 140) = (210, 340).
    moved.MoveToOffset(TPoint{300, 150});
    moved.MoveToOffset(TPoint{310, 140});
    EXPECT_EQ(moved.m_triangles[0].b.x, 210);
    EXPECT_EQ(moved.m_triangles[0].b.y, 340);
    EXPECT_EQ(moved.m_offset.x, 310);
}

TEST_F(TangramTest, TheRowMakesATangramThatReadsItsTriangles)
{
    // Frames 60 x 40 round (20, 10): the rectangle (-20, -10)-(40, 30).
    WriteAnimation("tan/wide", {{60, 40, 20, 10, 0xffff0000}, {60, 40, 20, 10, 0xff00ff00}});
    parts["pieceinfo"] = "pieceinfo = { image = 'tan/wide', movetime = 100 }";
    // triangle02 is missing, so reading stops after triangle01 and triangle03 is never read.
    parts["pieces"] = "pieces = { { index = 0, x = 100, y = 450, triangles = { triangle00 = " + kLeft +
                      ", triangle01 = " + kRight + ", triangle03 = " + kLeft + " } }, { index = 1, x = 250, y = 450 } }";
    parts["triangles"] = "maintriangle = " + Tri(301, 47, 97, 353, 509, 356) +
                         ", playfieldtriangle = " + Tri(0, 0, 0, 10, 10, 0);
    harness->Run([this](GameHarness&) {
        MinigameTangram* tangram = PlayAs<MinigameTangram>("MinigameTangram");
        ASSERT_NE(tangram, nullptr);
        EXPECT_STREQ(tangram->GetTypeName(), "MinigameTangram");
        EXPECT_EQ(MinigameTangram::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameTangram")));
        EXPECT_TRUE(tangram->IsKindOf(MinigameTangram::ClassId()));
        EXPECT_TRUE(tangram->IsKindOf(MinigameJigsaw::ClassId()));
        EXPECT_TRUE(tangram->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(tangram->m_broken);
        EXPECT_EQ(tangram->m_mainTriangle.c.x, 509);
        EXPECT_EQ(tangram->m_playfieldTriangle.b.y, 10);
        auto* slot = static_cast<MinigameTangramSlot*>(tangram->m_slots[1].get());
        EXPECT_EQ(slot->m_trianglePoint.x, 300);
        EXPECT_EQ(slot->m_trianglePoint.y, 150);
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameTangram");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "MinigameJigsaw");
        EXPECT_NE(nbFindDescriptionSchema("MinigameTangram.slot"), nullptr);

        // The gap after triangle01 ends the list; a piece may have none.
        MinigameTangramPiece* piece = TPiece(tangram, 0);
        ASSERT_EQ(piece->m_triangles.size(), 2u);
        EXPECT_EQ(piece->m_triangles[1].c.x, 100);
        EXPECT_TRUE(TPiece(tangram, 1)->m_triangles.empty());
        // The frame's middle is (10, 10) from the origin, and the offset is its negative.
        EXPECT_TRUE(Near(piece->m_centreOffset, TVec2(-10, -10)));

        // Carried, the frame's middle is at the mouse; put down outside the
        // playfield its origin stays where it was shown.
        Click(tangram, 100, 450);
        ASSERT_EQ(tangram->m_heldPiece, piece);
        tangram->OnMouseMove(TPoint{300, 200});
        // The held position is relative to the piece's origin: 300 - 100 - 10 = 190 and 200 - 450
        // - 10 = -260.
        EXPECT_TRUE(Near(tangram->m_heldSpec.Position(), TVec2(300 - 100 - 10, 200 - 450 - 10)));
        // The playfield triangle here is only 10 px across, so (300, 200) is outside it and the
        // piece is left where it was shown, the mouse plus the centre offset.
        Click(tangram, 300, 200);
        EXPECT_EQ(tangram->m_heldPiece, nullptr);
        EXPECT_TRUE(Near(piece->m_home, TVec2(290, 190)));
        EXPECT_TRUE(Near(Position(piece), TVec2(290, 190)));
    });
}

TEST_F(TangramTest, TheDropRules)
{
    struct Case {
        char const* name;
        std::string pieces;  // empty: the fixture's
        std::string slots;   // empty: the fixture's
        int carried;
        TPoint mouse;
        int ends;  // the slot that holds the carried piece at the end, -1 none
    } const cases[] = {
        {"outside the playfield triangle, over a slot: stays", "",
         "slots = { " + Slot(0, 300, 150, 300, 150) + ", " + Slot(1, 520, 150, 300, 150) + " }", 0, {540, 170}, -1},
        {"fits the main triangle: taken", "", "", 0, {320, 170}, 0},
        {"sticks out: refused, the next slot takes it", "",
         "slots = { " + Slot(0, 300, 150, 450, 300) + ", " + Slot(1, 300, 150, 300, 150) + " }", 0, {320, 170}, 1},
        {"repeats a placed triangle: refused",
         "pieces = { " + PieceText(0, 100, kLeft) + ", " + PieceText(1, 300, Tri(0, 200, 0, 0, -100, 200)) + " }",
         "slots = { " + Slot(0, 300, 150, 300, 150, ", startindex = 1") + ", " + Slot(1, 350, 200, 300, 150) + " }",
         0, {370, 220}, -1},
        {"only shares area with a placed triangle: taken",
         "pieces = { " + PieceText(0, 100, kLeft) + ", " + PieceText(1, 300, Tri(0, 0, -100, 200, 0, 150)) + " }",
         "slots = { " + Slot(0, 300, 150, 300, 150, ", startindex = 1") + ", " + Slot(1, 350, 200, 300, 150) + " }",
         0, {370, 220}, 1},
        {"taken out and refused: back into its slot", "",
         "slots = { " + Slot(0, 300, 150, 300, 150, ", startindex = 0") + ", " + Slot(1, 350, 200, 450, 300) + " }",
         0, {370, 220}, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        jigsawtest::JigsawParts saved = *this;
        if (!c.pieces.empty())
            parts["pieces"] = c.pieces;
        if (!c.slots.empty())
            parts["slots"] = c.slots;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameTangram* tangram = PlayAs<MinigameTangram>("MinigameTangram");
            ASSERT_NE(tangram, nullptr);
            // Let the pieces settle into their start slots before one is carried.
            FramesFor(tangram, 200);
            MinigameTangramPiece* piece = TPiece(tangram, c.carried);
            // A piece that starts in a slot has its triangles there.
            for (auto const& slot : tangram->m_slots) {
                auto* s = static_cast<MinigameTangramSlot*>(slot.get());
                for (auto const& p : tangram->m_pieces)
                    if (s->HasPiece(p.get()))
                        EXPECT_EQ(static_cast<MinigameTangramPiece*>(p.get())->m_offset.x, s->m_trianglePoint.x);
            }
            Carry(tangram, piece, c.mouse.x, c.mouse.y);
            // Carry ends with the piece put down, whatever the drop decides.
            EXPECT_EQ(tangram->m_heldPiece, nullptr);
            FramesFor(tangram, 200);
            for (std::size_t s = 0; s < tangram->m_slots.size(); ++s)
                EXPECT_EQ(tangram->m_slots[s]->HasPiece(piece), static_cast<int>(s) == c.ends) << s;
            if (c.ends < 0) {
                // Left where it was shown.
                EXPECT_TRUE(Near(piece->m_home, TVec2(c.mouse.x - 20.0f, c.mouse.y - 20.0f)));
            } else {
                // Its triangles lie at the slot's point.
                auto* slot = static_cast<MinigameTangramSlot*>(tangram->m_slots[static_cast<std::size_t>(c.ends)].get());
                EXPECT_EQ(piece->m_offset.x, slot->m_trianglePoint.x);
                EXPECT_EQ(piece->m_offset.y, slot->m_trianglePoint.y);
                EXPECT_EQ(piece->m_triangles[0].a.x, slot->m_trianglePoint.x);
                EXPECT_EQ(piece->m_triangles[0].a.y, slot->m_trianglePoint.y);
            }
        });
        static_cast<jigsawtest::JigsawParts&>(*this) = saved;
    }
}

TEST_F(TangramTest, SolvedWhenEveryPieceRestsInASlotWhicheverItTook)
{
    // Each slot names the other piece: correctness plays no part.
    parts["slots"] = "slots = { " + Slot(0, 300, 150, 300, 150) + ", " + Slot(1, 350, 200, 300, 150) + " }";
    parts["pieces"] = "pieces = { " + PieceText(1, 100, kLeft) + ", " + PieceText(0, 300, kRight) + " }";
    harness->Run([this](GameHarness&) {
        MinigameTangram* tangram = PlayAs<MinigameTangram>("MinigameTangram");
        ASSERT_NE(tangram, nullptr);
        // The mouse is 20 px past slot 0, so piece 1 lands there though slot 0 names piece 0.
        Carry(tangram, Piece(tangram, 1), 320, 170);
        FramesFor(tangram, 200);
        // Piece 0 is still loose, so one filled slot is not enough.
        EXPECT_FALSE(tangram->m_completed);
        Carry(tangram, Piece(tangram, 0), 370, 220);
        FramesFor(tangram, 200);
        EXPECT_TRUE(tangram->m_slots[1]->HasPiece(Piece(tangram, 0)));
        EXPECT_TRUE(tangram->m_completed);
        EXPECT_FALSE(tangram->m_skipped);
    });
}

TEST_F(TangramTest, AMissingTableIsReportedAndBreaksTheTangram)
{
    struct Case {
        char const* part;
        std::string value;
        char const* message;
    } const cases[] = {
        {"triangles", "playfieldtriangle = " + Tri(300, 0, 0, 400, 600, 400),
         "ERROR: No maintriangle table for MinigameTangram!"},
        {"triangles", "maintriangle = " + Tri(301, 47, 97, 353, 509, 356),
         "ERROR: No playfieldtriangle table for MinigameTangram!"},
        {"slots", "slots = { " + Slot(0, 300, 150, 300, 150) + ", slot01 = { x = 350, y = 200 } }",
         "ERORR: No trianglepoint table for MinigameTangramSlot!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        jigsawtest::JigsawParts saved = *this;
        parts[c.part] = c.value;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameTangram* tangram = nullptr;
            std::string const log =
                testsupport::ErrorLogOf([&] { tangram = BuildAs<MinigameTangram>("MinigameTangram"); });
            ASSERT_NE(tangram, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_TRUE(tangram->m_broken);
            // Forced into play, the broken tangram still animates, and a click on piece 0's place
            // at (100, 420) picks nothing up.
            tangram->m_state = kMinigamePlaying;
            EXPECT_TRUE(tangram->OnTaskAnimate());
            EXPECT_FALSE(tangram->OnMouseDown(TPoint{105, 425}));
            EXPECT_EQ(tangram->m_heldPiece, nullptr);
        });
        static_cast<jigsawtest::JigsawParts&>(*this) = saved;
    }
}

}  // namespace
