// The journal's goals as the demo writes them, location by location: every
// goal line any area and inventory of the location can make reads as a
// sentence of the staged string table (no name missing, no article doubled
// by a name that carries its own), and the book opened at the location's
// start lists what is still to do. A gathering goal leaves the book once
// its inventory is whole.
#include "tests/game/location_play_fixture.h"

#include "framework/core/frameworkutils.h"
#include "game/minigames/minigamejournal.h"
#include "game/play/ewgameplayinventory.h"

#include <cctype>
#include <regex>
#include <sstream>

namespace {

using locationplay::LocationPlay;

// The lines of a goals page, its markup taken out.
std::vector<std::string> GoalLines(str const& page)
{
    std::string const plain = std::regex_replace(std::string(page.c_str()), std::regex("<br>"), "\n");
    std::string const text = std::regex_replace(plain, std::regex("<[^>]*>"), "");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// What makes a goal line not read as a sentence; empty when it does.
std::string Fault(std::string const& line)
{
    if (line.find('#') != std::string::npos)
        return "a name missing from the string table";
    if (!std::isupper(static_cast<unsigned char>(line.front())))
        return "does not begin with a capital";
    if (line.back() != '.')
        return "does not end with a full stop";
    static std::regex const doubled("\\b(the|a|an) (the|a|an)\\b", std::regex::icase);
    if (std::regex_search(line, doubled))
        return "an article doubled";
    static std::regex const spaces("  | [.,]");
    if (std::regex_search(line, spaces))
        return "stray spaces";
    return {};
}

class JournalGoals : public LocationPlay, public ::testing::WithParamInterface<int> {
protected:
    JournalGoals() { StartAt(GetParam()); }

    // Every goal line the location can show: each area of every scene with
    // the inventories it takes, and each inventory's gathering goal.
    static std::vector<std::string> EveryGoal()
    {
        MinigameJournal* journal = Screen()->m_journal;
        std::vector<JournalInventory> inventories;
        for (auto const& inventory : Screen()->m_inventories) {
            auto* own = dynamic_cast<EWGameplayInventory*>(inventory.get());
            inventories.push_back({inventory->m_name, inventory->m_displayName, own ? own->m_goalText : str()});
        }
        std::vector<JournalArea> areas;
        for (auto const& scene : Screen()->m_scenes)
            for (auto const& area : scene->m_areas) {
                JournalArea view{area->m_actualName, area->m_personification, {}};
                for (JournalInventory const& inventory : inventories)
                    if (area->HasEventForInventory(inventory.name))
                        view.usableInventories.push_back(inventory.name);
                areas.push_back(std::move(view));
            }
        auto lookup = [](str const& id) { return nbStringTableText(id); };
        std::vector<std::string> lines = GoalLines(nbJournalGoals(journal->m_strings, areas, inventories, lookup));
        // A gathering goal two inventories share reads in the singular once
        // one of them is whole and has left the page.
        for (JournalInventory const& inventory : inventories)
            for (std::string const& line : GoalLines(nbJournalGoals(journal->m_strings, {}, {inventory}, lookup)))
                lines.push_back(line);
        return lines;
    }
};

TEST_P(JournalGoals, EveryGoalReadsAsASentenceAndTheBookListsWhatIsToDo)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        ASSERT_TRUE(Settle(game));

        std::vector<std::string> const goals = EveryGoal();
        EXPECT_GE(goals.size(), 2u) << "a gathering goal and a goal of using what was gathered";
        for (std::string const& line : goals)
            EXPECT_EQ(Fault(line), "") << line;

        if (!Screen()->m_hud->m_journal->m_active)
            return;  // location 1 finds the journal first
        std::vector<std::string> const open = GoalLines(str(ReadJournal(game).c_str()));
        ASSERT_FALSE(open.empty()) << "nothing under the goals' header";
        for (std::string const& line : open)
            EXPECT_NE(std::find(goals.begin(), goals.end(), line), goals.end()) << line;
    });
}

INSTANTIATE_TEST_SUITE_P(Demo, JournalGoals, ::testing::Range(1, 10),
                         [](::testing::TestParamInfo<int> const& info) {
                             return "Location" + std::to_string(info.param);
                         });

}  // namespace
