// The story as the staged demo tells it against the road the player walks:
// the story panels count the pieces of the lamp's heart that the locations
// really give, and the menu's questions about a new journey say what it
// costs (Play after a finished journey asks, as New game does).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/settings.h"
#include "framework/shell/storyboard.h"
#include "game/playerdata.h"
#include "nblib/window/text.h"
#include "tests/game/game_fixture.h"

namespace {

namespace fs = std::filesystem;

class StoryRoad : public gametest::GameTest {
protected:
    StoryRoad()
    {
        // The game over the staged demo, not the fixture's own assets.
        harness.reset();
        harness = std::make_unique<GameHarness>(fs::path(NB_BIN_DIR));
    }

    static TWindow* Find(char const* name)
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        return top ? top->GetChildWindow(str(name), -1) : nullptr;
    }
    static bool StepUntil(GameHarness& game, std::function<bool()> const& done, int frames = 300)
    {
        for (int i = 0; i < frames && !done(); ++i)
            if (!game.Step(1))
                return false;
        return done();
    }
    // The question on screen, or "" without one.
    static std::string Question()
    {
        auto* text = dynamic_cast<TText*>(Find("confirmquestion"));
        return text ? std::string(text->GetText().c_str()) : std::string();
    }
    static std::string Text(char const* label)
    {
        Lua((std::string("gText = GetString( '") + label + "' )").c_str());
        return String("gText");
    }
    static void Press(GameHarness& game, char const* name)
    {
        TWindow* button = Find(name);
        ASSERT_NE(button, nullptr) << name;
        TRect r;
        button->GetWindowRect(&r);
        game.ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        game.Settle();
    }
};

// The numbers ("one" to "nine") a text names, in order.
std::vector<int> NumbersIn(std::string text)
{
    static char const* const kWords[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<int> found;
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
            word += text[i];
            continue;
        }
        for (int n = 0; n < 9; ++n)
            if (word == kWords[n])
                found.push_back(n + 1);
        word.clear();
    }
    return found;
}

// Locations 4 to 9 built as the play screen builds them: the pieces of the
// heart they give (a piece freed to be taken, or the casket's last one)
// are the count that the first panel promises and of which the second,
// before the last location, says all but one are home.
TEST_F(StoryRoad, ThePanelsCountThePiecesOfTheHeartTheRoadGives)
{
    harness->Run([&](GameHarness& game) {
        game.Settle();
        Lua(R"lua(
          local read = dofile
          dofile = function( name ) return read( "assets/" .. name ) end
          gPieces = 0
          for number = 4, 9 do
            inventory, room = nil, nil
            read( "assets/scripts/locations/" .. number .. ".lua" )
            for _, held in ipairs( inventory ) do
              if held.name == "heartpiece" then
                gPieces = gPieces + 1
              end
            end
            for _, area in ipairs( room.areas ) do
              if area.name == "jadecoin" then
                gPieces = gPieces + 1
              end
            end
          end
          dofile = read
        )lua");
        int const pieces = static_cast<int>(Number("gPieces"));
        EXPECT_EQ(pieces, 5) << "four freed on the road and the casket's last";

        for (char const* line : {"dlg_panel1_keeper", "dlg_panel1_map"}) {
            SCOPED_TRACE(line);
            EXPECT_EQ(NumbersIn(Text(line)), std::vector<int>{pieces}) << Text(line);
        }
        for (char const* line : {"dlg_panel2_crystal", "panel2_start"}) {
            SCOPED_TRACE(line);
            EXPECT_EQ(NumbersIn(Text(line)), std::vector<int>{pieces - 1}) << Text(line);
        }
    });
}

// Play and New game for a player at the start, one under way and one whose
// journey has ended: the question each asks (none for Play at the start),
// and Yes opens the first story panel.
TEST_F(StoryRoad, PlayAndNewGameAskWhatTheJourneyCosts)
{
    struct Case {
        char const* name;
        char const* profile;  // "fresh", "underway" or "finished"
        char const* step;     // the menu's Play or New game
        char const* question;  // the string of the question, or none
    } const cases[] = {
        {"Play at the start", "fresh", "Play", nullptr},
        {"New game at the start", "fresh", "AskNewGame", "newgame_confirm_fresh"},
        {"New game under way", "underway", "AskNewGame", "newgame_confirm"},
        {"Play after the end", "finished", "Play", "play_again_confirm"},
        {"New game after the end", "finished", "AskNewGame", "newgame_confirm_fresh"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        harness->Run([&](GameHarness& game) {
            game.Settle();
            Lua("CreateNewUser( 'Ann' ) LoadProfile() NewGame()");
            std::string const profile = c.profile;
            if (profile == "underway") {
                Lua("StartAtLocation( 3 )");
            } else if (profile == "finished") {
                // The end of the ninth location keeps the time, then clears
                // the record.
                PlayerData::m_instance->m_totalTime = 1234567;
                PlayerData::m_instance->SaveHighScore();
                PlayerData::m_instance->NewGame();
            }
            Lua("Go( ShowMenu )");
            game.Step(5);
            Lua((std::string("Go( ") + c.step + " )").c_str());
            game.Step(5);
            if (!c.question) {
                EXPECT_EQ(Question(), "");
            } else {
                EXPECT_EQ(Question(), Text(c.question));
                Press(game, "confirmyes");
            }
            EXPECT_TRUE(StepUntil(game, [] { return Find("storyboard") != nullptr; }));
            EXPECT_EQ(Number("gPanel"), 1);
            EXPECT_EQ(PlayerData::m_instance->GetGameState(), 0);
            EXPECT_EQ(PlayerData::m_instance->GetCurrentLocation(true), 0u);
        });
        harness.reset();
        harness = std::make_unique<GameHarness>(fs::path(NB_BIN_DIR));
    }
}

}  // namespace
