// The puzzle's pieces and slots on their own: the in-slot fade and when the
// slide's callback comes, return moves, the extra pictures, pause; the
// slots' correctness rules, what they take, locks, the point and
// rectangle tests and the fill.
#include <memory>
#include <string>

#include "framework/motion/transformmanager.h"
#include "nblib/render/animsprite.h"
#include "tests/game/minigames/jigsaw_fixture.h"

namespace {

using jigsawtest::JigsawTest;

class JigsawPartsTest : public JigsawTest {
protected:
    static std::shared_ptr<MinigameJigsawPiece> MakePiece(std::string const& info, std::string const& entry)
    {
        auto piece = std::make_shared<MinigameJigsawPiece>();
        std::unique_ptr<TLuaTable> i = Table(info);
        std::unique_ptr<TLuaTable> e = Table(entry);
        piece->Initialize(i.get(), e.get());
        return piece;
    }
    static std::shared_ptr<MinigameJigsawSlot> MakeSlot(std::string const& info, std::string const& entry)
    {
        auto slot = std::make_shared<MinigameJigsawSlot>();
        std::unique_ptr<TLuaTable> i = Table(info);
        std::unique_ptr<TLuaTable> e = Table(entry);
        slot->Initialize(i.get(), e.get());
        return slot;
    }
    static std::shared_ptr<MinigameJigsawPiece> PieceOf(int index)
    {
        return MakePiece("{ image = 'jig/pieces', movetime = 100 }",
                         "{ index = " + std::to_string(index) + ", x = 0, y = 0 }");
    }
};

TEST_F(JigsawPartsTest, AHiddenPieceSlidesInThenFadesAndIsHeardAfterTheFade)
{
    harness->Run([](GameHarness&) {
        auto piece = MakePiece("{ image = 'jig/pieces', movetime = 100, hidewheninslot = true }",
                               "{ index = 0, x = 0, y = 0 }");
        auto slot = MakeSlot("{}", "{ x = 200, y = 0 }");
        hudtest::CallbackProbe arrived;
        slot->ReceivePiece(piece.get(), &arrived.record, false, 0);
        EXPECT_TRUE(piece->m_moving);
        Tick();
        Run(96);
        EXPECT_NEAR(piece->m_transform.GetX(), 200, 1);      // all but slid in
        EXPECT_EQ(piece->m_transform.GetAlpha(), 1.0f);      // not fading yet
        EXPECT_EQ(arrived.calls, 0);
        Run(112);
        EXPECT_EQ(piece->m_transform.GetAlpha(), 0.0f);
        Tick();
        EXPECT_EQ(arrived.calls, 1);  // after the fade
        EXPECT_FALSE(piece->m_moving);

        // Leaving: visible again only after the move time.
        slot->ReleasePiece(piece.get());
        EXPECT_FALSE(piece->m_inSlot);
        Tick();
        Run(96);
        EXPECT_EQ(piece->m_transform.GetAlpha(), 0.0f);
        Run(112);
        EXPECT_EQ(piece->m_transform.GetAlpha(), 1.0f);
    });
}

TEST_F(JigsawPartsTest, AReturnGoesToTheNewHomeAndTheLatestCallbackHearsIt)
{
    harness->Run([](GameHarness&) {
        auto piece = PieceOf(1);
        piece->SetPosition(TVec2(50, 60));
        piece->SetNewHome(TVec2(300, 200), false);
        EXPECT_EQ(piece->m_transform.GetX(), 50);  // the home moved, not the piece
        hudtest::CallbackProbe first, second;
        piece->ReturnToHome(&first.record, 0);
        piece->ReturnToHome(&second.record, 50);  // replaces the first unheard
        Tick();
        Run(200);
        EXPECT_NEAR(piece->m_transform.GetX(), 300, 0.01);
        EXPECT_NEAR(piece->m_transform.GetY(), 200, 0.01);
        EXPECT_EQ(first.calls, 0);
        EXPECT_EQ(second.calls, 1);

        // Paused, the move holds; the hilight would run on.
        piece->SetNewHome(TVec2(0, 0), false);
        piece->ReturnToHome(nullptr, 0);
        Tick();
        Run(48);
        piece->Pause();
        float const x = piece->m_transform.GetX();
        Run(300);
        EXPECT_EQ(piece->m_transform.GetX(), x);
        piece->Resume();
        Run(100);
        EXPECT_NEAR(piece->m_transform.GetX(), 0, 0.01);
    });
}

TEST_F(JigsawPartsTest, ThePreAndPostPicturesAreExtraFrames)
{
    harness->Run([](GameHarness&) {
        struct Case {
            char const* info;
            unsigned int at5;   // what (5, 5) shows after Draw (the mark frame is 10 x 10)
            unsigned int at30;  // and (30, 30), outside the mark
            unsigned int post5; // (5, 5) after PostDraw alone
        } const cases[] = {
            {"", 0xff0000, 0xff0000, 0x000000},
            // Drawn under the piece: the piece covers it.
            {"indexpreoffset = 4", 0xff0000, 0xff0000, 0x000000},
            {"indexpostoffset = 4", 0xff0000, 0xff0000, 0xffffff},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.info);
            auto piece = MakePiece(std::string("{ image = 'jig/pieces', ") + c.info + " }", "{ index = 0 }");
            DrawFrame([&] { piece->Draw(TDrawSpec()); });
            EXPECT_EQ(Pixel(5, 5), c.at5);
            EXPECT_EQ(Pixel(30, 30), c.at30);
            EXPECT_EQ(piece->m_sprite->GetCurrentFrame(), 0);
            DrawFrame([&] { piece->PostDraw(TDrawSpec()); });
            EXPECT_EQ(Pixel(5, 5), c.post5);
            EXPECT_EQ(piece->m_sprite->GetCurrentFrame(), 0);
        }
        // The pre picture shows where the piece does not cover it: a piece
        // frame smaller than the mark.
        auto piece = MakePiece("{ image = 'jig/pieces', indexpreoffset = -4 }", "{ index = 4 }");
        DrawFrame([&] { piece->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(5, 5), 0xffffffu);
        EXPECT_EQ(Pixel(30, 30), 0xff0000u);
    });
}

TEST_F(JigsawPartsTest, WhichPiecesASlotCountsAsCorrectAndTakes)
{
    harness->Run([](GameHarness&) {
        auto p0 = PieceOf(0);
        auto p1 = PieceOf(1);
        struct Case {
            char const* info;
            char const* entry;
            bool emptyCorrect;  // HasCorrectPiece while empty
            bool correct0, correct1;
            bool take0, take1;  // while empty
        } const cases[] = {
            {"{}", "{ index = { -1 } }", true, false, false, true, true},
            {"{}", "{}", false, false, false, true, true},
            {"{}", "{ index = { 1 }, correctindex = { 0 } }", false, true, false, true, true},
            {"{ rejectincorrectpieces = true }", "{ index = { 0 } }", false, true, false, true, false},
            {"{}", "{ index = { 0.9, 1.7 } }", false, true, true, true, true},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.entry);
            auto slot = MakeSlot(c.info, c.entry);
            EXPECT_EQ(slot->HasCorrectPiece(), c.emptyCorrect);
            EXPECT_EQ(slot->IsCorrectPiece(p0.get()), c.correct0);
            EXPECT_EQ(slot->IsCorrectPiece(p1.get()), c.correct1);
            EXPECT_EQ(slot->CanReceivePiece(p0.get()), c.take0);
            EXPECT_EQ(slot->CanReceivePiece(p1.get()), c.take1);
        }

        // One piece at a time unless several are allowed; a right and a
        // wrong piece together are not correct.
        for (bool multiple : {false, true}) {
            auto slot = MakeSlot(multiple ? "{ allowmultiplepieces = true }" : "{}", "{ index = { 0 } }");
            slot->ReceivePiece(p0.get(), nullptr, false, 0);
            EXPECT_TRUE(slot->HasCorrectPiece());
            EXPECT_EQ(slot->CanReceivePiece(p1.get()), multiple);
            EXPECT_EQ(slot->GetPiece(), p0.get());
            EXPECT_TRUE(slot->HasPiece(nullptr));
            if (multiple) {
                slot->ReceivePiece(p1.get(), nullptr, false, 0);
                EXPECT_FALSE(slot->HasCorrectPiece());
            }
            slot->ReleaseAllPieces();
            EXPECT_FALSE(slot->HasPiece(nullptr));
            EXPECT_FALSE(p0->m_inSlot);
            EXPECT_FALSE(p1->m_inSlot);
        }
    });
}

TEST_F(JigsawPartsTest, ALockedSlotKeepsItsPiecesAndItsFill)
{
    harness->Run([](GameHarness&) {
        auto piece = PieceOf(0);
        auto slot = MakeSlot("{ pieceholdtimefade = 50 }", "{ index = { 0 }, sprite = { image = 'jig/slot' } }");
        slot->ReceivePiece(piece.get(), nullptr, true, 0);
        EXPECT_TRUE(slot->m_locked);
        Tick();
        Run(100);
        EXPECT_EQ(slot->m_fillSpec.mAlpha, 1.0f);
        slot->ReleasePiece(piece.get());
        slot->ReleaseAllPieces();
        Run(100);
        EXPECT_TRUE(slot->HasPiece(piece.get()));
        EXPECT_TRUE(piece->m_inSlot);
        EXPECT_EQ(slot->m_fillSpec.mAlpha, 1.0f);

        // Every receive sets the lock to what it is given.
        slot->ReceivePiece(PieceOf(1).get(), nullptr, false, 0);
        EXPECT_FALSE(slot->m_locked);
        slot->ReleasePiece(piece.get());
        EXPECT_FALSE(slot->HasPiece(piece.get()));
        Tick();
        Run(60);
        EXPECT_EQ(slot->m_fillSpec.mAlpha, 0.0f);

        // A plain picture has no fill: none fades in.
        auto plain = MakeSlot("{ pieceholdtimefade = 50 }", "{ sprite = { image = 'jig/flat.png' } }");
        plain->ReceivePiece(piece.get(), nullptr, false, 0);
        EXPECT_FALSE(TransformManager::m_instance->HasTarget(&plain->m_fillTransform));
        EXPECT_NE(plain->m_sprite->mTexture, nullptr);
        EXPECT_TRUE(plain->m_sprite->mDrawSpec.mFlags & kDrawUseCenter);
    });
}

TEST_F(JigsawPartsTest, ThePointAndRectangleTests)
{
    harness->Run([](GameHarness&) {
        TDrawSpec const window;
        // By distance: the edge is in, half a pixel beyond is out; the
        // window's draw spec plays no part.
        auto near = MakeSlot("{ validdistance = 10 }", "{ x = 100, y = 100 }");
        EXPECT_TRUE(near->HitTest(TPoint{110, 100}, window));
        EXPECT_TRUE(near->HitTest(TPoint{106, 108}, window));
        EXPECT_FALSE(near->HitTest(TPoint{111, 100}, window));
        EXPECT_TRUE(near->HitTest(TPoint{110, 100}, TDrawSpec(TVec2(500, 500))));

        // By pixels, scaled: the 50 px picture round (100, 100).
        auto pixels = MakeSlot("{ scalespritecollision = 0.5 }", "{ x = 100, y = 100, sprite = { image = 'jig/slot' } }");
        EXPECT_TRUE(pixels->HitTest(TPoint{110, 110}, window));
        EXPECT_FALSE(pixels->HitTest(TPoint{120, 100}, window));  // inside unscaled, outside at half
        auto whole = MakeSlot("{}", "{ x = 100, y = 100, sprite = { image = 'jig/slot' } }");
        EXPECT_TRUE(whole->HitTest(TPoint{120, 100}, window));
        EXPECT_FALSE(whole->HitTest(TPoint{126, 100}, window));
        // Without a picture only the distance can hit.
        auto bare = MakeSlot("{}", "{ x = 100, y = 100 }");
        EXPECT_FALSE(bare->HitTest(TPoint{100, 100}, window));

        // Rectangles (the scale is not applied): the slot covers 75..125;
        // a 40 px piece at x covers x..x+40.
        auto scaled = MakeSlot("{ scalespritecollision = 0.1 }", "{ x = 100, y = 100, sprite = { image = 'jig/slot' } }");
        auto piece = PieceOf(0);
        struct Case {
            float x;
            bool hit;
        } const cases[] = {{85, true}, {35, true}, {125, true}, {126, false}, {34, false}};
        for (Case const& c : cases) {
            SCOPED_TRACE(c.x);
            EXPECT_EQ(scaled->HitTest(piece.get(), window, TDrawSpec(TVec2(c.x, 90))), c.hit);
        }
    });
}

}  // namespace
