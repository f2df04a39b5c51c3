// The demo's minigames as it ships them (scripts/minigames/NAME.lua over the
// staged art), played with the mouse: what lands while the help is up
// counts and the finale waits for play; the torn page sends a wrongly
// dropped piece back.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/minigames/minigamealchemy.h"
#include "game/minigames/minigamealchemygem.h"
#include "game/minigames/minigamealchemyvial.h"
#include "game/minigames/minigamebomb.h"
#include "game/minigames/minigamebombwire.h"
#include "game/minigames/minigamejigsawpiece.h"
#include "game/minigames/minigamejigsawslot.h"
#include "game/minigames/minigamepuzzleslide.h"
#include "game/minigames/minigamepuzzleslidetile.h"
#include "game/minigames/minigametutorial.h"
#include "game/play/gameplayhintpenalty.h"
#include "tests/game/minigames/minigame_fixture.h"
#include "tests/game/minigames/variant_fixture.h"

namespace {

namespace fs = std::filesystem;

class DemoMinigamesTest : public varianttest::VariantTest {
protected:
    DemoMinigamesTest()
    {
        // The whole staged demo, read in place.
        fs::remove_all(root / "assets");
        fs::create_directory_symlink(fs::path(NB_BIN_DIR) / "assets", root / "assets");
    }

    // The demo's minigame NAME, made as the play screen makes it, with the
    // dialog hook recording, past its intro and in play; null otherwise.
    Minigame* Open(char const* name)
    {
        Lua("if not GetCurrentLocation then function GetCurrentLocation() return 1 end end");
        auto* m = dynamic_cast<Minigame*>(OpenDemoPuzzle(name));
        if (!m || m->m_broken)
            return nullptr;
        m->m_dialogHook = &hook.record;
        m->StartMinigame();
        for (int i = 0; i < 300 && m->m_state != kMinigamePlaying; ++i) {
            Tree(m);
            if (m->m_state == kMinigameDialog)
                hook.Close();
        }
        return m->m_state == kMinigamePlaying ? m : nullptr;
    }

    // One tick of the minigame and its children (the buttons, the help).
    static void Tree(TWindow* window)
    {
        Frames(window);
        for (TWindow* child : window->GetChildren())
            child->OnTaskAnimate();
    }
    static void TreeFor(TWindow* window, unsigned int ms)
    {
        for (unsigned int t = 0; t < ms; t += 16)
            Tree(window);
    }
    template <class P>
    static bool TreeUntil(TWindow* window, P const& done, int limit = 600)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Tree(window);
        return done();
    }

    // A point of the screen where `hit` holds, found on a 3-pixel grid.
    template <class Hit>
    static bool Spot(Hit const& hit, TPoint* out)
    {
        for (int y = 1; y < 600; y += 3)
            for (int x = 1; x < 800; x += 3)
                if (hit(TPoint{x, y})) {
                    *out = TPoint{x, y};
                    return true;
                }
        return false;
    }
    // A press with the mouse put there first, as the main loop delivers it.
    static bool PressAt(Minigame* m, TPoint const& point)
    {
        MouseAt(point.x, point.y);
        m->OnMouseMove(point);
        return m->OnMouseDown(point);
    }
    static void ClickAt(MinigameJigsaw* j, TPoint const& point)
    {
        Click(j, point.x, point.y);
    }

    minigametest::RecordingHook hook;
};

// --- The help over a minigame in play ---

TEST_F(DemoMinigamesTest, WhatLandsWhileTheHelpIsUpCountsAndTheFinaleWaitsForPlay)
{
    struct Case {
        char const* name;
        // Plays up to the last move and makes it; the move is still running.
        std::function<bool(Minigame*)> lastMove;
        // The move has taken effect.
        std::function<bool(Minigame*)> counted;
    };
    Case const cases[] = {
        {"alchemy",
         [](Minigame* m) {
             auto* a = static_cast<MinigameAlchemy*>(m);
             // Each vial's place at rest.
             std::map<char, TPoint> vials;
             for (auto const& vial : a->m_vials) {
                 TPoint at;
                 if (!vial->m_index.length() ||
                     !Spot([&](TPoint p) { return vial->HitTest(p, a->m_windowSpec); }, &at))
                     return false;
                 vials[vial->m_index[0]] = at;
             }
             std::vector<TPoint> pours;
             for (auto const& gem : a->m_gems)
                 for (std::size_t i = 0; i < gem->m_needed.length(); ++i)
                     if (vials.count(gem->m_needed[i]))
                         pours.push_back(vials[gem->m_needed[i]]);
             for (std::size_t i = 0; i < pours.size(); ++i) {
                 if (!PressAt(a, pours[i]))
                     return false;
                 if (i + 1 == pours.size())
                     return true;
                 // The mouse off the vials, everything at rest again.
                 MouseAt(5, 5);
                 bool const rest = TreeUntil(a, [&] {
                     for (auto const& vial : a->m_vials)
                         if (vial->IsDropFalling())
                             return false;
                     return !a->m_busy;
                 });
                 if (!rest)
                     return false;
                 TreeFor(a, 500);
             }
             return false;
         },
         [](Minigame* m) {
             auto* a = static_cast<MinigameAlchemy*>(m);
             return a->m_currentGem == a->m_gems.size();
         }},
        {"slide",
         [](Minigame* m) {
             auto* s = static_cast<MinigamePuzzleSlide*>(m);
             // Solved but for one tile, which stands in the gap.
             std::map<int, std::shared_ptr<Tile>> tiles;
             for (auto const& cell : s->m_cells)
                 if (cell->m_tile)
                     tiles[cell->m_tile->m_index] = cell->m_tile;
             TileSlot* gap = nullptr;
             for (auto const& cell : s->m_cells) {
                 cell->SetTile(cell->m_solutionIndex < 0 ? nullptr : tiles[cell->m_solutionIndex]);
                 if (cell->m_solutionIndex < 0)
                     gap = cell.get();
             }
             TileSlot* from = gap ? (gap->m_left ? gap->m_left : gap->m_up) : nullptr;
             if (!from)
                 return false;
             gap->SetTile(from->m_tile);
             from->SetTile(nullptr);
             TPoint const corner = gap->Corner();
             return PressAt(s, TPoint{corner.x + 5, corner.y + 5});
         },
         [](Minigame* m) { return static_cast<MinigamePuzzleSlide*>(m)->IsSolved(); }},
        {"bomb",
         [](Minigame* m) {
             auto* b = static_cast<MinigameBomb*>(m);
             auto& wires = b->m_wires;
             // A point where the wire is the first one hit, as a press sees it.
             auto on = [&](MinigameBombWire* wire, TPoint* at) {
                 return Spot(
                     [&](TPoint p) {
                         for (auto const& w : wires)
                             if (w->HitTest(p, b->m_windowSpec))
                                 return w.get() == wire;
                         return false;
                     },
                     at);
             };
             // Each socket in turn gets its wire; the last swap solves it.
             for (std::size_t k = 0; k < wires.size(); ++k) {
                 std::size_t j = k;
                 while (j < wires.size() && wires[j]->m_index != static_cast<int>(k))
                     ++j;
                 if (j == k || j == wires.size())
                     continue;
                 std::size_t misplaced = 0;
                 for (std::size_t w = 0; w < wires.size(); ++w)
                     misplaced += wires[w]->m_index != static_cast<int>(w);
                 bool const last = misplaced == 2;
                 TPoint first, second;
                 if (!on(wires[k].get(), &first) || !on(wires[j].get(), &second))
                     return false;
                 if (!PressAt(b, first) || !PressAt(b, second))
                     return false;
                 if (last)
                     return true;
                 MouseAt(5, 5);
                 if (!TreeUntil(b, [&] { return b->m_swapping == 0; }))
                     return false;
                 TreeFor(b, 300);
             }
             return false;
         },
         [](Minigame* m) {
             auto* b = static_cast<MinigameBomb*>(m);
             return b->m_swapping == 0 && b->AllHome();
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        hook.shown.clear();
        hook.done = nullptr;
        harness->Run([this, &c](GameHarness&) {
            Minigame* m = Open(c.name);
            ASSERT_NE(m, nullptr);
            ASSERT_NE(m->m_tutorial, nullptr);
            ASSERT_TRUE(c.lastMove(m));
            m->ShowHelp();
            ASSERT_EQ(m->m_state, unsigned(kMinigameDialog));
            std::size_t const asked = hook.shown.size();
            // The move's animations run on under the help and land there.
            TreeFor(m, 4000);
            EXPECT_TRUE(c.counted(m));
            EXPECT_FALSE(m->m_completed);
            EXPECT_EQ(m->m_state, unsigned(kMinigameDialog));
            EXPECT_EQ(hook.shown.size(), asked);
            // The help closes: the finale, then the completion dialog.
            ASSERT_EQ(m->m_tutorial->m_tutorialState, unsigned(MinigameTutorial::kTutorialShown));
            m->m_tutorial->HideMinigameTutorial(str("ok"));
            ASSERT_TRUE(TreeUntil(m, [&] { return m->m_completed; }));
            EXPECT_FALSE(m->m_skipped);
            ASSERT_TRUE(TreeUntil(m, [&] { return hook.shown.size() > asked; }));
            EXPECT_EQ(hook.shown.back(), std::string(m->m_dialogComplete.c_str()));
        });
    }
}

// --- The torn page ---

TEST_F(DemoMinigamesTest, APieceDroppedOnAWrongCellOfTheTornPageGoesBack)
{
    harness->Run([this](GameHarness&) {
        auto* journal = dynamic_cast<MinigameJigsaw*>(Open("journal"));
        ASSERT_NE(journal, nullptr);
        ASSERT_TRUE(TreeUntil(journal, [&] { return journal->m_slideState == 1; }));
        MinigameJigsawPiece* piece = nullptr;
        for (auto const& p : journal->m_pieces)
            if (!p->m_inSlot)
                piece = p.get();
        ASSERT_NE(piece, nullptr);
        TVec2 const home = piece->m_home;
        // A cell that is not its own: an empty one and one that is taken.
        MinigameJigsawSlot* empty = nullptr;
        MinigameJigsawSlot* taken = nullptr;
        for (auto const& slot : journal->m_slots) {
            if (slot->IsCorrectPiece(piece))
                continue;
            (slot->m_pieces.empty() ? empty : taken) = slot.get();
        }
        ASSERT_NE(empty, nullptr);
        for (MinigameJigsawSlot* wrong : {empty, taken}) {
            if (!wrong)
                continue;
            TPoint on;
            ASSERT_TRUE(Spot([&](TPoint p) { return piece->HitTest(p, TDrawSpec()); }, &on));
            ClickAt(journal, on);
            ASSERT_EQ(journal->m_heldPiece, piece);
            TVec2 const cell = wrong->Position();
            ClickAt(journal, TPoint{static_cast<int>(cell.x), static_cast<int>(cell.y)});
            EXPECT_EQ(journal->m_heldPiece, nullptr);
            TreeFor(journal, 800);
            EXPECT_FALSE(piece->m_inSlot);
            EXPECT_FALSE(wrong->HasPiece(piece));
            EXPECT_NEAR(piece->m_transform.GetX(), home.x, 0.5f);
            EXPECT_NEAR(piece->m_transform.GetY(), home.y, 0.5f);
        }
        // No two pieces ever lie on one cell.
        for (auto const& slot : journal->m_slots)
            EXPECT_LE(slot->m_pieces.size(), 1u);
    });
}

}  // namespace

namespace {

// The box round the pixels of the last frame drawn that are not black;
// empty (left > right) when every pixel is.
TRect DrawnBox()
{
    std::vector<unsigned char> rgb(800 * 600 * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    TRect box{800, 600, -1, -1};
    for (int row = 0; row < 600; ++row)
        for (int x = 0; x < 800; ++x) {
            unsigned char const* p = &rgb[(static_cast<size_t>(row) * 800 + x) * 3];
            if (p[0] + p[1] + p[2] < 24)
                continue;
            int const y = 599 - row;  // GL's rows run bottom up
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// The skip bar of every kind of demo puzzle is drawn and fills right at its
// skip button; a skip floats its price up from the pointer.
TEST_F(DemoMinigamesTest, TheSkipBarFillsAtItsButtonAndASkipsPriceFloatsUp)
{
    // The circuit has a table of its own; the chest is one of the
    // piece-and-slot puzzles, the spyglass one of the workshop's.
    for (char const* name : {"circuit", "chest", "spyglass"}) {
        SCOPED_TRACE(name);
        Restart();
        harness->Run([&](GameHarness&) {
            Minigame* m = Open(name);
            ASSERT_NE(m, nullptr);
            ASSERT_NE(m->m_exitButton, nullptr);
            TreeFor(m, 1000);  // the buttons in place
            TRect button;
            m->m_exitButton->GetWindowRect(&button);
            // Before any skip nothing else of the pass shows: the price
            // waits unseen.
            auto bar = [&] {
                DrawFrame([&] { m->PostDraw(); });
                return DrawnBox();
            };
            TRect const empty = bar();
            ASSERT_LE(empty.left, empty.right) << "the bar's frame is drawn";
            m->m_skipElapsed = m->m_skipFillTime / 2;
            TreeFor(m, 100);
            TRect const half = bar();
            // At the button: under it or beside it, a few pixels away at
            // most.
            EXPECT_LE(half.left, button.right + 24) << half.left << ".." << half.right;
            EXPECT_GE(half.right, button.left - 24) << half.left << ".." << half.right;
            EXPECT_LE(half.top, button.bottom + 24) << half.top << ".." << half.bottom;
            EXPECT_GE(half.bottom, button.top - 24) << half.top << ".." << half.bottom;

            // The filled half shows: the fill lies in the frame, redder
            // than the empty frame.
            auto count = [] {
                std::vector<unsigned char> rgb(800 * 600 * 3);
                glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
                size_t lit = 0;
                for (size_t i = 0; i < rgb.size(); i += 3)
                    lit += rgb[i];
                return lit;
            };
            size_t const halfLit = count();
            m->m_skipElapsed = 0;
            TreeFor(m, 100);
            DrawFrame([&] { m->PostDraw(); });
            EXPECT_GT(halfLit, count()) << "the fill";

            // The skip: its price rises from the pointer.
            TPoint const at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
            MouseAt(at.x, at.y);
            m->SkipMinigame();
            Tree(m);
            DrawFrame([&] { m->m_hintPenalty->Draw(m->m_windowSpec); });
            TRect const first = DrawnBox();
            ASSERT_LE(first.left, first.right) << "the price is drawn";
            EXPECT_LE(std::abs(first.left - at.x), 40);
            EXPECT_LE(std::abs(first.top - at.y), 40);
            TreeFor(m, 500);
            DrawFrame([&] { m->m_hintPenalty->Draw(m->m_windowSpec); });
            TRect const later = DrawnBox();
            ASSERT_LE(later.left, later.right) << "still drawn, fading";
            EXPECT_LT(later.top, first.top - 5) << "it rises from " << first.left << "," << first.top << ".."
                                                 << first.right << "," << first.bottom << " (pointer " << at.x
                                                 << "," << at.y << ")";
        });
    }
}


// --- The help button ---

// Pressed, the circuit's Help opens the help over the board; once the help
// has closed, the button looks as it did before the pointer came over it.
TEST_F(DemoMinigamesTest, TheHelpButtonIsNotLeftLitOnceItsHelpCloses)
{
    harness->Run([this](GameHarness&) {
        Minigame* m = Open("circuit");
        ASSERT_NE(m, nullptr);
        QFButton* help = m->m_helpButton;
        ASSERT_NE(help, nullptr);
        TPoint const inside{20, 15};
        help->OnMouseMove(inside);
        EXPECT_TRUE(help->m_hovered);
        help->OnMouseDown(inside);
        help->OnMouseUp(inside);
        ASSERT_EQ(m->m_state, unsigned(kMinigameDialog));
        TreeFor(m, 1000);
        ASSERT_EQ(m->m_tutorial->m_tutorialState, unsigned(MinigameTutorial::kTutorialShown));
        m->m_tutorial->HideMinigameTutorial(str("close"));
        ASSERT_TRUE(TreeUntil(m, [&] { return m->m_state == kMinigamePlaying; }));
        TreeFor(m, 1000);
        EXPECT_EQ(help->m_current, 0u);
        EXPECT_FALSE(help->m_hovered);
        EXPECT_FALSE(help->m_pressed);
        EXPECT_EQ(help->GetMouseState(), TButton::kNormal);
        EXPECT_FALSE(help->m_disabled);
    });
}

}  // namespace
