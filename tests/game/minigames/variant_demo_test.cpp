// The workshop's five piece-and-slot puzzles as the demo ships them: each
// script (scripts/minigames/NAME.lua) with its staged art builds its window,
// which plays through to its end when every piece is carried to its place,
// and again when skipped. Frames of play and of the finale are written as
// PNGs where NB_SCREENSHOT_DIR says, for a person to look at.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/minigames/minigametangram.h"
#include "tests/game/minigames/variant_fixture.h"
#include "tests/game/slot_answer.h"

namespace {

namespace fs = std::filesystem;

using varianttest::VariantTest;

char const* const kNames[] = {"chest", "gears", "jar", "tiles", "tangram"};

class VariantDemoTest : public VariantTest {
protected:
    // The puzzle's script and everything it names, from the build's staged
    // assets; a fresh engine to read them.
    void Stage(std::string const& name)
    {
        fs::path const staged = fs::path(NB_BIN_DIR) / "assets";
        for (std::string folder : {"minigames/" + name, std::string("minigames/variants")})
            for (auto const& entry : fs::directory_iterator(staged / folder))
                CopyStaged(folder + "/" + entry.path().filename().string());
        for (char const* file : {"fonts/serif.mvec", "dialogs/dialog.png", "hud/invbar_frameleft.png",
                                 "hud/invbar_framecenter.png", "hud/invbar_frameright.png", "hud/invbar_fillleft.png",
                                 "hud/invbar_fillcenter.png", "hud/invbar_fillright.png", "strings.xml"})
            CopyStaged(file);
        CopyStaged("scripts/minigames/" + name + ".lua");
        Restart();
    }

    MinigameJigsaw* Open(std::string const& name)
    {
        auto* puzzle = dynamic_cast<MinigameJigsaw*>(OpenDemoPuzzle(name));
        if (!puzzle || puzzle->m_broken)
            return nullptr;
        puzzle->StartMinigame();
        for (int i = 0; i < 300 && puzzle->m_state != kMinigamePlaying; ++i)
            Tree(puzzle);
        return puzzle;
    }

    // One tick of the puzzle and its children (the buttons, the overlay).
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

    // Each piece carried to its slot by two clicks; every piece ends in a
    // slot.
    static void Solve(MinigameJigsaw* puzzle)
    {
        size_t const carried = slotanswer::CarryPiecesHome(
            puzzle, [&](MinigameJigsawPiece* piece, MinigameJigsawSlot* slot, TVec2 from, TVec2 to) {
                Click(puzzle, static_cast<int>(from.x), static_cast<int>(from.y));
                ASSERT_EQ(puzzle->m_heldPiece, piece) << "piece " << piece->m_index;
                Click(puzzle, static_cast<int>(to.x), static_cast<int>(to.y));
                TreeFor(puzzle, 400);
                EXPECT_TRUE(slot->HasPiece(piece)) << "piece " << piece->m_index;
            });
        EXPECT_EQ(carried, puzzle->m_pieces.size());
    }

    // For each puzzle: staged, opened and in play, then `play`.
    template <class F>
    void ForEachPuzzle(F const& play)
    {
        for (char const* name : kNames) {
            SCOPED_TRACE(name);
            Stage(name);
            harness->Run([this, name, &play](GameHarness&) {
                MinigameJigsaw* puzzle = Open(name);
                ASSERT_NE(puzzle, nullptr);
                ASSERT_EQ(puzzle->m_state, kMinigamePlaying);
                play(puzzle, std::string(name));
            });
        }
    }

    // Ticks on until the minigame is done (after the finale and its fade).
    static bool RunsToItsEnd(MinigameJigsaw* puzzle)
    {
        for (int i = 0; i < 600 && puzzle->m_state != kMinigameDone; ++i)
            Tree(puzzle);
        return puzzle->m_state == kMinigameDone;
    }

    static void Shot(MinigameJigsaw* puzzle, std::string const& file)
    {
        DrawPuzzle(puzzle);
        SaveFrame(file);
    }
};

TEST_F(VariantDemoTest, EachPuzzleIsSolvedByCarryingItsPiecesHome)
{
    ForEachPuzzle([](MinigameJigsaw* puzzle, std::string const& name) {
        TreeFor(puzzle, 500);
        Shot(puzzle, name + "-play.png");
        Solve(puzzle);
        EXPECT_TRUE(puzzle->m_completed);
        EXPECT_FALSE(puzzle->m_skipped);
        TreeFor(puzzle, 700);
        Shot(puzzle, name + "-finale.png");
        EXPECT_TRUE(RunsToItsEnd(puzzle));
    });
}

TEST_F(VariantDemoTest, EachPuzzleCanBeSkipped)
{
    ForEachPuzzle([](MinigameJigsaw* puzzle, std::string const& name) {
        puzzle->SkipMinigame();
        EXPECT_TRUE(puzzle->m_skipped);
        TreeFor(puzzle, 1200);
        Shot(puzzle, name + "-skipped.png");
        for (auto const& slot : puzzle->m_slots)
            EXPECT_TRUE(slot->HasCorrectPiece() || slot->m_pieces.empty());
        EXPECT_TRUE(RunsToItsEnd(puzzle));
    });
}

}  // namespace
