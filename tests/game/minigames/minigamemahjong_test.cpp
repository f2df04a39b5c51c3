// The tile-matching puzzle: the type's row and kinds, the order of the tiles
// (top to bottom, right to left) at the start and after slides, the deal of
// the loose tiles' homes, and the empty puzzle.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "framework/core/descriptionkeys.h"
#include "game/minigames/minigamemahjong.h"
#include "tests/game/minigames/variant_fixture.h"

namespace {

using varianttest::VariantTest;

using Home = std::pair<int, int>;

Home HomeOf(MinigameJigsawPiece const& piece)
{
    return {static_cast<int>(std::lround(piece.m_home.x)), static_cast<int>(std::lround(piece.m_home.y))};
}

std::vector<Home> Homes(MinigameJigsaw const& j)
{
    std::vector<Home> homes;
    for (auto const& piece : j.m_pieces)
        homes.push_back(HomeOf(*piece));
    return homes;
}

TEST_F(VariantTest, TilesAreOrderedTopToBottomThenRightToLeft)
{
    parts["pieces"] = "pieces = { { index = 0, x = 100, y = 200 }, { index = 1, x = 300, y = 200 }, "
                      "{ index = 2, x = 200, y = 100 } }";
    harness->Run([this](GameHarness&) {
        MinigameMahjong* mahjong = BuildAs<MinigameMahjong>("MinigameMahjong");
        ASSERT_NE(mahjong, nullptr);
        EXPECT_STREQ(mahjong->GetTypeName(), "MinigameMahjong");
        EXPECT_TRUE(mahjong->IsKindOf(MinigameMahjong::ClassId()));
        EXPECT_TRUE(mahjong->IsKindOf(MinigameJigsaw::ClassId()));
        EXPECT_TRUE(mahjong->IsKindOf(TWindow::ClassId()));
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameMahjong");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "MinigameJigsaw");

        PlayerData::m_instance->m_tutorialsShown = 0x80;
        mahjong->StartMinigame();
        std::vector<Home> const expected = {{200, 100}, {300, 200}, {100, 200}};
        EXPECT_EQ(Homes(*mahjong), expected);
        // The last in the list lies on top: the tile at (100, 200) is taken
        // where it overlaps its right-hand neighbour.
        Frames(mahjong);
        MinigameJigsawPiece* left = mahjong->m_pieces.back().get();
        left->SetNewHome(TVec2(280, 200), true);
        mahjong->m_pieces.front()->SetNewHome(TVec2(200, 100), true);
        Click(mahjong, 305, 210);
        EXPECT_EQ(mahjong->m_heldPiece, left);
    });
}

TEST_F(VariantTest, TheDealGivesTheLooseTilesTheScriptsPlacesInARandomOrder)
{
    // Four loose tiles; a fifth starts in a slot and keeps its place.
    parts["pieces"] = "pieces = { { index = 0, x = 100, y = 400 }, { index = 1, x = 200, y = 400 }, "
                      "{ index = 2, x = 300, y = 450 }, { index = 3, x = 400, y = 450 }, "
                      "{ index = 4, x = 700, y = 500 } }";
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 4 }, startindex = 4 } }";
    std::multiset<Home> const places = {{100, 400}, {200, 400}, {300, 450}, {400, 450}};
    std::set<std::vector<int>> deals;
    for (unsigned int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<int> deal[2];
        for (int run = 0; run < 2; ++run) {
            Restart();
            harness->Run([&, this](GameHarness&) {
                MinigameMahjong* mahjong = BuildAs<MinigameMahjong>("MinigameMahjong", seed);
                ASSERT_NE(mahjong, nullptr);
                std::multiset<Home> loose;
                for (int index = 0; index < 5; ++index) {
                    MinigameJigsawPiece* piece = Piece(mahjong, index);
                    ASSERT_NE(piece, nullptr);
                    if (index == 4) {
                        EXPECT_TRUE(piece->m_inSlot);
                        EXPECT_EQ(HomeOf(*piece), Home(150, 150));
                        continue;
                    }
                    // Moved there at once.
                    EXPECT_EQ(Position(piece).x, piece->m_home.x);
                    EXPECT_EQ(Position(piece).y, piece->m_home.y);
                    loose.insert(HomeOf(*piece));
                    // Which place each tile got.
                    deal[run].push_back(HomeOf(*piece).first + HomeOf(*piece).second);
                }
                EXPECT_EQ(loose, places);  // every place used once
            });
        }
        EXPECT_EQ(deal[0], deal[1]);  // the same seed deals the same
        deals.insert(deal[0]);
    }
    // Twelve seeds do not all deal alike.
    EXPECT_GT(deals.size(), 3u);
}

TEST_F(VariantTest, TheListIsSortedAgainAfterASlideAndAfterTheSkipsSlides)
{
    parts["pieces"] = "pieces = { { index = 0, x = 100, y = 400 }, { index = 1, x = 200, y = 400 }, "
                      "{ index = 2, x = 300, y = 400 } }";
    // slot00 lies above the row of tiles, slot02 below it.
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 } }, "
                     "slot01 = { x = 300, y = 150, index = { 1 } }, slot02 = { x = 450, y = 550, index = { 2 } } }";
    parts["playfield"] = "playfield = { { x = 0, y = 0, w = 800, h = 600 } }";
    auto sorted = [](MinigameJigsaw const& j) {
        return std::is_sorted(j.m_pieces.begin(), j.m_pieces.end(), &MinigameMahjong::MahjongPieceSort);
    };
    harness->Run([&, this](GameHarness&) {
        MinigameMahjong* mahjong = PlayAs<MinigameMahjong>("MinigameMahjong");
        ASSERT_NE(mahjong, nullptr);
        ASSERT_TRUE(sorted(*mahjong));
        // The first in the list (the row's right-hand tile) goes into the
        // low slot and so to the end of the list.
        MinigameJigsawPiece* moving = mahjong->m_pieces.front().get();
        Carry(mahjong, moving, 450, 550);
        ASSERT_TRUE(mahjong->m_slots[2]->HasPiece(moving));
        FramesFor(mahjong, 150);
        EXPECT_EQ(mahjong->m_slideState, 1);
        EXPECT_EQ(mahjong->m_pieces.back().get(), moving);
        EXPECT_TRUE(sorted(*mahjong));

        // The skip takes every tile to its own slot.
        mahjong->SkipMinigame();
        FramesFor(mahjong, 600);
        EXPECT_EQ(HomeOf(*mahjong->m_pieces.front()), Home(300, 150));
        EXPECT_EQ(HomeOf(*mahjong->m_pieces.back()), Home(450, 550));
        EXPECT_TRUE(sorted(*mahjong));
    });
}

TEST_F(VariantTest, AnEmptyTilePuzzleDealsAndSortsNothing)
{
    parts["pieces"] = "pieces = {}";
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 } } }";
    harness->Run([this](GameHarness&) {
        MinigameMahjong* mahjong = PlayAs<MinigameMahjong>("MinigameMahjong");
        ASSERT_NE(mahjong, nullptr);
        EXPECT_TRUE(mahjong->m_pieces.empty());
        mahjong->PieceSlideComplete(nullptr);
        mahjong->PieceSlideSkipComplete(nullptr);
        EXPECT_TRUE(mahjong->m_pieces.empty());
        EXPECT_EQ(mahjong->m_state, kMinigamePlaying);
    });
}

TEST(MahjongSort, ACoordinateThatIsNoNumberStillGivesAStrictOrder)
{
    auto piece = [](float x, float y) {
        auto p = std::make_shared<MinigameJigsawPiece>();
        p->m_home = TVec2(x, y);
        return p;
    };
    float const nan = std::nanf("");
    auto a = piece(nan, 5);
    auto b = piece(3, nan);
    auto c = piece(3, 5);
    // Irreflexive and asymmetric, NaN counting as the smallest.
    for (auto const& p : {a, b, c})
        EXPECT_FALSE(MinigameMahjong::MahjongPieceSort(p, p));
    EXPECT_TRUE(MinigameMahjong::MahjongPieceSort(b, a));
    EXPECT_FALSE(MinigameMahjong::MahjongPieceSort(a, b));
    EXPECT_TRUE(MinigameMahjong::MahjongPieceSort(c, a));  // same row, c further right
    EXPECT_FALSE(MinigameMahjong::MahjongPieceSort(a, c));
}

}  // namespace
