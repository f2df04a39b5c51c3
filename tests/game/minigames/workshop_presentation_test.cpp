// How the workshop's puzzles present themselves as the demo ships them
// (scripts/minigames/NAME.lua over the frames of scripts/mainloop.lua): the
// help notes of the piece-and-slot puzzles keep their text on the note,
// inside its frame and above its button; every completion line stands
// centred; the harbour's jigsaw deals its pieces among its places anew,
// never in the order the places are listed.
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/widgets/textobject.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigametutorial.h"
#include "nblib/render/textsprite.h"
#include "tests/game/minigames/variant_fixture.h"

namespace {

namespace fs = std::filesystem;

class WorkshopPresentationTest : public varianttest::VariantTest {
protected:
    WorkshopPresentationTest()
    {
        // The whole staged demo, read in place.
        fs::remove_all(root / "assets");
        fs::create_directory_symlink(fs::path(NB_BIN_DIR) / "assets", root / "assets");
    }

    // Ticks of the puzzle and its children until the condition holds (at
    // most about six seconds of them).
    template <class P>
    static bool TicksUntil(TWindow* puzzle, P const& done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            Frames(puzzle);
            for (TWindow* child : puzzle->GetChildren())
                child->OnTaskAnimate();
        }
        return done();
    }

    // The frame just drawn, rows from the top, as 0xRRGGBB.
    static std::vector<unsigned int> Frame()
    {
        std::vector<unsigned char> rgba(800 * 600 * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<unsigned int> rgb(800 * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                unsigned char const* p = &rgba[static_cast<size_t>(((599 - y) * 800 + x) * 4)];
                rgb[static_cast<size_t>(y * 800 + x)] = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
            }
        return rgb;
    }
};

// Each piece-and-slot puzzle's help: the note drawn with its text and
// without it; every pixel the text changes lies inside the note's frame
// (16 pixels in from the picture's edge, where the frame and its corner
// leaves end) and above the note's button.
TEST_F(WorkshopPresentationTest, PieceAndSlotHelpNotesKeepTheirTextInsideTheFrame)
{
    for (char const* name : {"chest", "gears", "jar", "tiles", "tangram"}) {
        SCOPED_TRACE(name);
        Restart();
        harness->Run([&](GameHarness&) {
            auto* puzzle = dynamic_cast<MinigameJigsaw*>(OpenDemoPuzzle(name));
            ASSERT_NE(puzzle, nullptr);
            puzzle->StartMinigame();
            ASSERT_TRUE(TicksUntil(puzzle, [&] { return puzzle->m_state == kMinigamePlaying; }));
            auto* note = dynamic_cast<MinigameTutorial*>(FindChild(puzzle, "tutorial"));
            ASSERT_NE(note, nullptr);
            TWindow* ok = FindChild(note, "ok");
            ASSERT_NE(ok, nullptr);
            puzzle->ShowHelp();
            ASSERT_TRUE(TicksUntil(puzzle, [&] { return note->m_tutorialState == MinigameTutorial::kTutorialShown; }));

            auto drawn = [&](bool text) {
                note->m_textSprite->mVisible = text;
                DrawFrame([&] { note->Draw(); });
                return Frame();
            };
            std::vector<unsigned int> const without = drawn(false);
            std::vector<unsigned int> const with = drawn(true);
            DrawPuzzle(puzzle);
            SaveFrame(std::string(name) + "-help.png");

            TRect const picture = note->m_dialogSprite->GetRect(TDrawSpec(), 0);
            ASSERT_EQ(picture.right - picture.left, 400);
            TRect okRect;
            ok->GetWindowRect(&okRect);
            int lit = 0, outside = 0, onButton = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) {
                    size_t const i = static_cast<size_t>(y * 800 + x);
                    if (with[i] == without[i])
                        continue;
                    ++lit;
                    outside += x < picture.left + 16 || x >= picture.right - 16 || y < picture.top + 16 ||
                               y >= picture.bottom - 16;
                    onButton += y >= okRect.top - 4;
                }
            EXPECT_GT(lit, 400) << "the help's text is drawn";
            EXPECT_EQ(outside, 0) << "text on or past the frame of the note at " << picture.left << ", "
                                  << picture.top;
            EXPECT_EQ(onButton, 0) << "text down on the button's row";
        });
    }
}

// Every workshop puzzle's completion line ("Every wish granted!" and the
// others), drawn alone at full strength, stands centred on the screen near
// its top.
TEST_F(WorkshopPresentationTest, EachCompletionLineIsCentred)
{
    for (char const* name : {"alchemy", "bomb", "jigsaw", "meditate", "safe", "slide", "spyglass", "chest", "gears",
                             "jar", "tiles", "tangram"}) {
        SCOPED_TRACE(name);
        Restart();
        harness->Run([&](GameHarness&) {
            auto* puzzle = dynamic_cast<Minigame*>(OpenDemoPuzzle(name));
            ASSERT_NE(puzzle, nullptr);
            ASSERT_NE(puzzle->m_finaleText, nullptr);
            puzzle->m_finaleText->m_textSprite->mDrawSpec.mAlpha = 1.0f;
            DrawFrame([&] { puzzle->m_finaleText->Draw(TDrawSpec()); });
            std::vector<unsigned int> const frame = Frame();
            SaveFrame(std::string(name) + "-bonus.png");
            int left = 800, right = -1, top = 600, lit = 0;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) {
                    unsigned int const p = frame[static_cast<size_t>(y * 800 + x)];
                    if (std::max({p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff}) < 64)
                        continue;
                    ++lit;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                }
            EXPECT_GT(lit, 100) << "the line is drawn";
            EXPECT_NEAR(left + right, 799, 24) << "from " << left << " to " << right;
            EXPECT_LT(top, 150);
        });
    }
}

// The jigsaw opened at several moments: each deal puts the nine pieces on
// the nine places, none on the place listed with its own number (which
// would lay the picture out in reading order down the sides), and the
// deals differ from one opening to the next.
TEST_F(WorkshopPresentationTest, TheJigsawDealsItsPiecesAnewAndNeverInTheListedOrder)
{
    // The places as the script lists them, down the left side, down the
    // right and along the bottom.
    std::vector<std::pair<int, int>> const listed = {{112, 120}, {112, 265}, {112, 410}, {688, 120}, {688, 265},
                                                     {688, 410}, {290, 470}, {400, 470}, {510, 470}};
    std::set<std::vector<std::pair<int, int>>> deals;
    for (int moment : {0, 16, 4250, 90000, 123457}) {
        SCOPED_TRACE(moment);
        Restart();
        harness->Run([&](GameHarness&) {
            // The clock the deal reads, held at the moment.
            Lua(("GetTimer = function() return " + std::to_string(moment) + " end").c_str());
            auto* puzzle = dynamic_cast<MinigameJigsaw*>(OpenDemoPuzzle("jigsaw"));
            ASSERT_NE(puzzle, nullptr);
            ASSERT_EQ(puzzle->m_pieces.size(), listed.size());
            std::vector<std::pair<int, int>> deal(listed.size());
            for (auto const& piece : puzzle->m_pieces) {
                ASSERT_LT(static_cast<size_t>(piece->m_index), listed.size());
                TVec2 const at = Position(piece.get());
                deal[static_cast<size_t>(piece->m_index)] = {static_cast<int>(at.x), static_cast<int>(at.y)};
            }
            std::vector<std::pair<int, int>> sortedDeal = deal, sortedListed = listed;
            std::sort(sortedDeal.begin(), sortedDeal.end());
            std::sort(sortedListed.begin(), sortedListed.end());
            EXPECT_EQ(sortedDeal, sortedListed) << "one piece on each place";
            for (size_t k = 0; k < listed.size(); ++k)
                EXPECT_NE(deal[k], listed[k]) << "piece " << k << " lies on its own listed place";
            deals.insert(deal);
        });
    }
    EXPECT_GE(deals.size(), 4u) << "the deal hardly changes with the moment";
}

}  // namespace
