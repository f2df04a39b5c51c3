// The sliding-tile puzzle: the board built from its description (and the
// data it refuses), the seeded shuffle against a reference model of the
// board, clicks at the mouse position and on cell edges, one slide at a
// time, solving, the skip while a tile slides, pause, destruction while a
// tile slides, and the board drawn and read back offscreen.
#include <array>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/descriptionkeys.h"
#include "framework/core/settings.h"
#include "framework/motion/transformmanager.h"
#include "framework/widgets/qfbutton.h"
#include "game/minigames/minigamepuzzleslide.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/render/animsprite.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "tests/game/minigames/described_fixture.h"
#include "tests/support/errorlog.h"

namespace {

// Counts the finales that start and the slides that end.
class SlideProbe : public MinigamePuzzleSlide {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "SlideProbe"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigamePuzzleSlide::IsKindOf(id); }
    void StartFinale(bool skipped) override
    {
        if (!m_completed)
            ++(skipped ? m_skippedFinales : m_solvedFinales);
        MinigamePuzzleSlide::StartFinale(skipped);
    }
    int m_solvedFinales = 0;
    int m_skippedFinales = 0;
};

TWindow* SlideProbeDynamicCreate() { return new SlideProbe(); }
intptr_t SlideProbe::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("SlideProbe", &SlideProbeDynamicCreate);
    return id;
}

// The board: cells of 50 x 40 from (100, 80); tiles 50 x 40 registered at
// their centre (the minigame places them by the corner all the same).
constexpr int kStartX = 100, kStartY = 80, kW = 50, kH = 40;

unsigned int TileColour(int index) { return 0xff000000u | (0x10u * (index + 1)) << 16 | 0x80u << 8 | (0xf0u - 0x0fu * index); }

using Board = std::array<int, 16>;  // tile index per cell, -1 empty

// The board the minigame should reach from `solution` (0-based, -1 empty)
// with a generator seeded `seed`: its own model of cells and neighbours.
Board ReferenceShuffle(Board board, unsigned int seed)
{
    std::mt19937 mt(seed);
    auto emptyNeighbour = [&board](int k) {
        int const r = k / 4, c = k % 4;
        int const order[4][2] = {{r, c - 1}, {r - 1, c}, {r, c + 1}, {r + 1, c}};
        for (auto const& n : order)
            if (n[0] >= 0 && n[0] < 4 && n[1] >= 0 && n[1] < 4 && board[n[0] * 4 + n[1]] < 0)
                return n[0] * 4 + n[1];
        return -1;
    };
    for (int moves = 0; moves < 1000;) {
        unsigned long long const a = mt() >> 5, b = mt() >> 6;
        double const u = static_cast<double>(a * 67108864ull + b) / 9007199254740992.0;
        int const k = static_cast<int>(u * 16);
        int const to = emptyNeighbour(k);
        if (to < 0)
            continue;
        board[to] = board[k];
        board[k] = -1;
        ++moves;
    }
    return board;
}

class SlideTest : public minigametest::DescribedTest {
protected:
    SlideTest() : DescribedTest("slide")
    {
        std::vector<hudtest::FlatFrame> frames;
        for (int i = 0; i < 16; ++i)
            frames.push_back({kW, kH, kW / 2, kH / 2, TileColour(i)});
        WriteAnimation("slide/tiles", frames);
        parts["tilefadetime"] = "tilefadetime = 100";
        parts["slots"] = "slots = { startx = 100, starty = 80, width = 50, height = 40, image = 'slide/tiles', "
                         "movetime = 480 }";
        parts["solution"] = "solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 }";
    }

    SlideProbe* Build(unsigned int now = 0) { return BuildAs<SlideProbe>("SlideProbe", now); }
    // In play (no dialog hook, the skip tutorial seen) after the first tick.
    SlideProbe* BuildPlaying()
    {
        SlideProbe* slide = Build();
        if (slide)
            StartPlaying(slide);
        return slide;
    }

    static Board Tiles(MinigamePuzzleSlide* slide)
    {
        Board board{};
        for (int k = 0; k < 16; ++k)
            board[k] = slide->m_cells[k]->m_tile ? slide->m_cells[k]->m_tile->m_index : -1;
        return board;
    }
    // Lays the tiles out as `board` says, each at its cell's corner.
    static void Arrange(MinigamePuzzleSlide* slide, Board const& board)
    {
        std::map<int, std::shared_ptr<Tile>> pool;
        for (auto const& cell : slide->m_cells)
            if (cell->m_tile)
                pool[cell->m_tile->m_index] = cell->m_tile;
        for (int k = 0; k < 16; ++k)
            slide->m_cells[k]->SetTile(board[k] < 0 ? nullptr : pool[board[k]]);
    }
    static TVec2 Position(Tile const& tile) { return TVec2(tile.m_transform.GetX(), tile.m_transform.GetY()); }
    static TVec2 Corner(int k) { return TVec2(kStartX + kW * (k % 4), kStartY + kH * (k / 4)); }
    static bool At(Tile const& tile, int k)
    {
        TVec2 const p = Position(tile), c = Corner(k);
        return std::abs(p.x - c.x) < 0.01f && std::abs(p.y - c.y) < 0.01f;
    }
    // A click whose stored mouse position is (x, y), the event's point
    // somewhere else.
    static bool Click(MinigamePuzzleSlide* slide, int x, int y, TPoint event = TPoint{0, 0})
    {
        Settings::m_instance->m_mousePosition = TPoint{x, y};
        return slide->OnMouseDown(event);
    }
    static void Wait(MinigamePuzzleSlide* slide, unsigned int ms)
    {
        for (unsigned int t = 0; t < ms; t += 16)
            Frames(slide);
    }

    static constexpr Board kSolved = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1};
    // Solved but for the last tile, which is one slide to the left.
    static constexpr Board kOneToGo = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1, 14};
};

TEST_F(SlideTest, TheTableRowMakesTheBoardAndItsKeysAreKnown)
{
    harness->Run([this](GameHarness&) {
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        modal = PushModal("rows");
        Lua(Description("MinigamePuzzleSlide").c_str());
        TWindow* made = modal->GetChildWindow(str("slide"), -1);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetTypeName(), "MinigamePuzzleSlide");
        EXPECT_TRUE(made->IsKindOf(MinigamePuzzleSlide::ClassId()));
        EXPECT_TRUE(made->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(made->IsKindOf(QFButton::ClassId()));
        EXPECT_EQ(MinigamePuzzleSlide::ClassId(),
                  Manager()->GetWindowTypes().FindWindowType(str("MinigamePuzzleSlide")));

        auto* slide = static_cast<MinigamePuzzleSlide*>(made);
        ASSERT_EQ(slide->m_cells.size(), 16u);
        EXPECT_EQ(slide->m_tileFadeTime, 100u);
        EXPECT_EQ(slide->m_soundSlide, nullptr);
        int tiles = 0;
        for (int k = 0; k < 16; ++k) {
            TileSlot const& cell = *slide->m_cells[k];
            EXPECT_EQ(cell.m_area.left, kStartX + kW * (k % 4));
            EXPECT_EQ(cell.m_area.bottom, kStartY + kH * (k / 4 + 1));
            EXPECT_EQ(cell.m_solutionIndex, k == 15 ? -1 : k);
            EXPECT_EQ(cell.m_left != nullptr, k % 4 > 0);
            EXPECT_EQ(cell.m_down != nullptr, k / 4 < 3);
            if (cell.m_tile) {
                ++tiles;
                EXPECT_TRUE(At(*cell.m_tile, k)) << k;  // every tile rests at a corner
                EXPECT_EQ(cell.m_tile->m_moveTime, 480u);
                EXPECT_EQ(cell.m_tile->m_sprite->GetCurrentFrame(), cell.m_tile->m_index);
            }
        }
        EXPECT_EQ(tiles, 15);

        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigamePuzzleSlide");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "Minigame");
        for (char const* key : {"slots", "solution", "tilefadetime", "soundslide"})
            EXPECT_NE(nbFindDescriptionKey(*schema, key), nullptr) << key;
        EXPECT_NE(nbFindDescriptionSchema("MinigamePuzzleSlide.slots"), nullptr);
    });
}

TEST_F(SlideTest, TheShuffleFollowsTheSeededGeneratorMoveForMove)
{
    // A second solution shows the cells compare against it, not 1..15.
    struct Case {
        unsigned int now;
        char const* solution;
        Board solved;
    } const cases[] = {
        {4242, "solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 }", kSolved},
        {1, "solution = { 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 }",
         {-1, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {987654321, "solution = { 5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 0, 12, 13, 14, 15, 11 }",
         {4, 5, 6, 7, 0, 1, 2, 3, 8, 9, -1, 11, 12, 13, 14, 10}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.now);
        parts["solution"] = c.solution;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigamePuzzleSlide* slide = Build(c.now);
            ASSERT_NE(slide, nullptr);
            ASSERT_FALSE(slide->m_broken);
            Board const expected = ReferenceShuffle(c.solved, c.now);
            EXPECT_EQ(Tiles(slide), expected);
            for (int k = 0; k < 16; ++k) {
                if (slide->m_cells[k]->m_tile) {
                    EXPECT_TRUE(At(*slide->m_cells[k]->m_tile, k)) << k;
                }
            }
        });
    }
}

TEST_F(SlideTest, BoardsThatCannotBePlayedAreReportedAndNotBuilt)
{
    struct Case {
        char const* part;
        char const* value;
        char const* message;
    } const cases[] = {
        {"slots", "", "ERROR: No slots table for MinigamePuzzleSlide!"},
        {"solution", "", "ERROR: No solution table for MinigamePuzzleSlide!"},
        {"solution", "solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }", "has 0 empty cells"},
        // Missing entries read 0: empty.
        {"solution", "solution = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 }", "has 2 empty cells"},
        {"slots", "slots = { startx = 100, starty = 80, width = 0, height = 40, image = 'slide/tiles' }",
         "cells of 0 x 40 pixels"},
        {"slots", "slots = { startx = 100, starty = 80, width = 50, height = -3.5, image = 'slide/tiles' }",
         "cells of 50 x -3 pixels"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        auto const saved = parts;
        parts[c.part] = c.value;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            SlideProbe* slide = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { slide = Build(); });
            ASSERT_NE(slide, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_NE(log.find("minigamepuzzleslide"), std::string::npos) << log;
            EXPECT_TRUE(slide->m_broken);
            EXPECT_TRUE(slide->m_cells.empty());
            slide->m_state = kMinigamePlaying;
            EXPECT_TRUE(slide->OnTaskAnimate());
            EXPECT_FALSE(Click(slide, 110, 90));
        });
        parts = saved;
    }
}

TEST_F(SlideTest, AClickSlidesTheTileUnderTheStoredMouseIntoTheGap)
{
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        ASSERT_EQ(slide->m_state, unsigned(kMinigamePlaying));
        // The gap at cell 1 (row 0, column 1).
        Board const board = {0, -1, 2, 3, 4, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 5};
        Arrange(slide, board);
        struct Case {
            int x, y;
            bool moves;
            char const* what;
        } const cases[] = {
            {kStartX + kW + 10, kStartY + 10, false, "the gap itself"},
            {kStartX + 3 * kW + 10, kStartY + 3 * kH + 10, false, "a tile with no gap beside it"},
            // Right edge of cell 0 is cell 1's, the gap's: nothing moves.
            {kStartX + kW, kStartY + 5, false, "the right edge of cell 0"},
            // Bottom edge of cell 1 is cell 5's, below the gap: it moves.
            {kStartX + kW + 5, kStartY + kH, true, "the bottom edge of the gap"},
            {kStartX - 1, kStartY + 5, false, "left of the board"},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Click(slide, c.x, c.y, TPoint{kStartX + 5, kStartY + 5}), c.moves);
            EXPECT_EQ(Tiles(slide) != board, c.moves);
            if (c.moves) {
                EXPECT_EQ(slide->m_slideState, 2);
                Wait(slide, 600);
                EXPECT_EQ(slide->m_slideState, 1);
                EXPECT_EQ(Tiles(slide)[1], 1);
                EXPECT_TRUE(At(*slide->m_cells[1]->m_tile, 1));
                Arrange(slide, board);
            }
        }
        // The last pixel of cell 0 does move its tile right: the event's
        // point (on the gap) does not count.
        EXPECT_TRUE(Click(slide, kStartX + kW - 1, kStartY + kH - 1, TPoint{kStartX + kW + 5, kStartY + 5}));
        EXPECT_EQ(Tiles(slide)[1], 0);
        EXPECT_EQ(slide->m_solvedFinales, 0);
    });
}

TEST_F(SlideTest, OneSlideAtATimeAndOnlyWhilePlaying)
{
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        Board const board = {0, -1, 2, 3, 4, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 5};
        Arrange(slide, board);
        ASSERT_TRUE(Click(slide, kStartX + 5, kStartY + 5));  // 0 goes right
        Frames(slide, 5);
        Tile const& moving = *slide->m_cells[1]->m_tile;
        EXPECT_GT(Position(moving).x, kStartX + 0.5f);
        EXPECT_LT(Position(moving).x, kStartX + kW - 0.5f);
        // Cell 0 is now the gap: cell 4's tile could go up, but not now.
        EXPECT_FALSE(Click(slide, kStartX + 5, kStartY + kH + 5));
        Wait(slide, 600);
        EXPECT_TRUE(At(moving, 1));
        EXPECT_TRUE(Click(slide, kStartX + 5, kStartY + kH + 5));
        Wait(slide, 600);
        EXPECT_EQ(Tiles(slide)[0], 4);

        // Paused, or in any other state, a click is not taken.
        Arrange(slide, board);
        slide->Pause();
        EXPECT_FALSE(Click(slide, kStartX + 5, kStartY + 5));
        slide->Resume();
        for (unsigned int state : {kMinigameEntering, kMinigameDialog, kMinigameFinale}) {
            slide->m_state = state;
            EXPECT_FALSE(Click(slide, kStartX + 5, kStartY + 5)) << state;
        }
        EXPECT_EQ(Tiles(slide), board);
    });
}

TEST_F(SlideTest, TheLastSlideSolvesTheBoardOnce)
{
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        // A board that stands solved is not noticed until a slide ends.
        Arrange(slide, kSolved);
        Wait(slide, 200);
        EXPECT_EQ(slide->m_solvedFinales, 0);
        EXPECT_FALSE(slide->m_completed);

        Arrange(slide, kOneToGo);
        ASSERT_TRUE(Click(slide, kStartX + 3 * kW + 5, kStartY + 3 * kH + 5));
        EXPECT_EQ(slide->m_solvedFinales, 0);  // not before the slide ends
        Wait(slide, 600);
        EXPECT_EQ(slide->m_solvedFinales, 1);
        EXPECT_EQ(slide->m_skippedFinales, 0);
        EXPECT_TRUE(slide->m_completed);
        EXPECT_FALSE(slide->m_skipped);
        EXPECT_NE(slide->m_state, unsigned(kMinigamePlaying));
        EXPECT_EQ(Tiles(slide), kSolved);
        EXPECT_FALSE(Click(slide, kStartX + 3 * kW + 5, kStartY + 2 * kH + 5));
    });
}

TEST_F(SlideTest, ASkipWhileATileSlidesPlacesEveryTileAndStopsTheSlide)
{
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        Board const board = {0, -1, 2, 3, 4, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 5};
        Arrange(slide, board);
        ASSERT_TRUE(Click(slide, kStartX + 5, kStartY + 5));  // tile 0 slides right over 480 ms
        Frames(slide, 3);
        std::shared_ptr<Tile> const sliding = slide->m_cells[1]->m_tile;
        slide->SkipMinigame();
        EXPECT_EQ(slide->m_skippedFinales, 1);
        EXPECT_TRUE(slide->m_skipped);
        // The board fades out over the tile fade time...
        Wait(slide, 48);
        EXPECT_LT(slide->m_boardSpec.mAlpha, 1.0f);
        EXPECT_GT(slide->m_boardSpec.mAlpha, 0.0f);
        Wait(slide, 80);
        // ... the tiles now stand solved and it fades back in.
        EXPECT_EQ(Tiles(slide), kSolved);
        for (int k = 0; k < 15; ++k)
            EXPECT_TRUE(At(*slide->m_cells[k]->m_tile, k)) << k;
        Wait(slide, 600);
        EXPECT_FLOAT_EQ(slide->m_boardSpec.mAlpha, 1.0f);
        // The slide that ran was dropped: tile 0 stays in cell 0.
        EXPECT_EQ(slide->m_cells[0]->m_tile, sliding);
        EXPECT_TRUE(At(*sliding, 0));
        EXPECT_EQ(slide->m_solvedFinales, 0);
        // A second skip changes nothing.
        slide->StartFinale(true);
        EXPECT_EQ(slide->m_skippedFinales, 1);
    });
}

TEST_F(SlideTest, AZeroFadeTimeEndsBothFadesAtTheNextTicks)
{
    parts["tilefadetime"] = "";
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        slide->SkipMinigame();
        Frames(slide, 2);
        EXPECT_EQ(Tiles(slide), kSolved);
        EXPECT_FLOAT_EQ(slide->m_boardSpec.mAlpha, 1.0f);
    });
}

TEST_F(SlideTest, AfterASkipsFadesTheBoardStaysStill)
{
    // The fade-in is the skip's last animation: nothing on the board runs
    // after it, with a fade time or without one.
    for (char const* fade : {"tilefadetime = 100", ""}) {
        SCOPED_TRACE(fade);
        parts["tilefadetime"] = fade;
        Restart();
        harness->Run([this](GameHarness&) {
            SlideProbe* slide = BuildPlaying();
            ASSERT_NE(slide, nullptr);
            Arrange(slide, kOneToGo);
            slide->SkipMinigame();
            Wait(slide, 300);
            EXPECT_EQ(Tiles(slide), kSolved);
            EXPECT_FLOAT_EQ(slide->m_boardSpec.mAlpha, 1.0f);
            int busy = 0;
            for (int frame = 0; frame < 5000 / 16; ++frame) {
                Frames(slide);
                busy += TransformManager::m_instance->HasTarget(&slide->m_boardTransform);
            }
            EXPECT_EQ(busy, 0);
            EXPECT_EQ(Tiles(slide), kSolved);
        });
    }
}

TEST_F(SlideTest, PauseHoldsASlideAndTheSkipFadeWhereTheyAre)
{
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        Arrange(slide, kOneToGo);
        ASSERT_TRUE(Click(slide, kStartX + 3 * kW + 5, kStartY + 3 * kH + 5));
        Frames(slide, 6);
        Tile const& moving = *slide->m_cells[14]->m_tile;
        slide->Pause();
        TVec2 const held = Position(moving);
        Wait(slide, 1000);
        EXPECT_FLOAT_EQ(Position(moving).x, held.x);
        EXPECT_EQ(slide->m_solvedFinales, 0);
        slide->Resume();
        Wait(slide, 600);
        EXPECT_TRUE(At(moving, 14));
        EXPECT_EQ(slide->m_solvedFinales, 1);
    });
    Restart();
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        slide->SkipMinigame();
        Wait(slide, 48);
        slide->Pause();
        float const held = slide->m_boardSpec.mAlpha;
        ASSERT_GT(held, 0.0f);
        Wait(slide, 500);
        EXPECT_FLOAT_EQ(slide->m_boardSpec.mAlpha, held);
        EXPECT_NE(Tiles(slide), kSolved);
        slide->Resume();
        Wait(slide, 300);
        EXPECT_EQ(Tiles(slide), kSolved);
    });
}

TEST_F(SlideTest, DestroyedWhileATileSlidesNothingIsCalled)
{
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        Arrange(slide, kOneToGo);
        ASSERT_TRUE(Click(slide, kStartX + 3 * kW + 5, kStartY + 3 * kH + 5));
        slide->SkipMinigame();  // the board fade runs as well
        Frames(slide, 2);
        std::size_t const before = TransformManager::m_instance->GetGroupCount();
        slide->GetParent()->OrphanChild(slide);
        delete slide;
        // The tile's slide and the board's fade left with their transforms;
        // a callback into the freed minigame would be caught by the
        // sanitizers (and would crash here).
        EXPECT_LT(TransformManager::m_instance->GetGroupCount(), before);
        Tick(60);
    });
}

TEST_F(SlideTest, TheBoardIsDrawnAtItsCellsUnderTheWindowAndBoardFades)
{
    harness->Run([this](GameHarness&) {
        SlideProbe* slide = BuildPlaying();
        ASSERT_NE(slide, nullptr);
        Wait(slide, 100);
        Arrange(slide, kOneToGo);
        DrawFrame([&] { slide->Draw(); });
        for (int k = 0; k < 16; ++k) {
            int const tile = kOneToGo[k];
            unsigned int const pixel = Pixel(kStartX + kW * (k % 4) + 2, kStartY + kH * (k / 4) + 2);
            EXPECT_EQ(pixel, tile < 0 ? 0u : TileColour(tile) & 0xffffff) << k;
        }
        // Half the board's alpha under the window's full one.
        slide->m_boardSpec.mAlpha = 0.5f;
        DrawFrame([&] { slide->Draw(); });
        unsigned int const half = Pixel(kStartX + 2, kStartY + 2);
        unsigned int const full = TileColour(0) & 0xffffff;
        EXPECT_NEAR(static_cast<int>(half & 0xff), static_cast<int>((full & 0xff) / 2), 2);
    });
}

}  // namespace
