// The workshop's puzzles as the demo ships them (scripts/minigames/NAME.lua
// over the frames of scripts/mainloop.lua): every button of a puzzle and of
// its notes draws its picture once, as the drawn button's own, and so fades
// while it is disabled. A picture given to the engine's button as well
// ("graphics") is drawn a second time under it, and without the fade.
#include <filesystem>
#include <string>
#include <vector>

#include "framework/widgets/qfbutton.h"
#include "game/minigames/minigame.h"
#include "tests/game/minigames/variant_fixture.h"

namespace {

namespace fs = std::filesystem;

class WorkshopButtonsTest : public varianttest::VariantTest {
protected:
    WorkshopButtonsTest()
    {
        // The whole staged demo, read in place.
        fs::remove_all(root / "assets");
        fs::create_directory_symlink(fs::path(NB_BIN_DIR) / "assets", root / "assets");
    }
};

TEST_F(WorkshopButtonsTest, EachPuzzlesButtonsDrawTheirPictureOnceAndFadeWhenDisabled)
{
    struct Case {
        char const* puzzle;
        std::vector<char const*> buttons;
    };
    std::vector<char const*> const framed = {"help", "exit", "menu", "tutorialok", "tutorialskipok"};
    std::vector<char const*> const variant = {"help", "exit", "ok"};
    Case const cases[] = {
        {"alchemy", framed}, {"bomb", framed}, {"jigsaw", framed}, {"meditate", framed},
        {"safe", framed},    {"slide", framed}, {"spyglass", framed},
        {"chest", variant},  {"gears", variant}, {"jar", variant}, {"tiles", variant}, {"tangram", variant},
        {"journal", {"journalprevious", "journalnext", "journalclose", "help", "exit", "ok"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.puzzle);
        Restart();
        harness->Run([&](GameHarness&) {
            // The journal asks the play screen which location's page it mends.
            Lua("if not GetCurrentLocation then function GetCurrentLocation() return 1 end end");
            auto* puzzle = dynamic_cast<Minigame*>(OpenDemoPuzzle(c.puzzle));
            ASSERT_NE(puzzle, nullptr);
            for (char const* name : c.buttons) {
                SCOPED_TRACE(name);
                auto* button = dynamic_cast<QFButton*>(FindChild(puzzle, name));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->m_images.size(), 3u);
                // The engine's button keeps its pictures as child windows.
                EXPECT_EQ(button->GetChildWindow(str("image0"), -1), nullptr);
                std::string const role = name;
                if (role == "help" || role == "exit" || role == "menu") {
                    EXPECT_LT(button->m_disabledAlpha, 1.0f);
                }
            }
        });
    }
}

}  // namespace
