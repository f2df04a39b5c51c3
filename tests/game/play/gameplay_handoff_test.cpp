// The play screen's hand-offs: the minigame completion bonus, a minigame
// finished, skipped or left, its dialogues, the journal as a book and as
// the puzzle that ends a location, the location's completion by its number,
// and leaving through an event's action.
#include <filesystem>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplaylayer.h"
#include "framework/adventure/gameplayscene.h"
#include "nblib/store/atomic_save.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"
#include "tests/game/play/gameplay_visit_fixture.h"
#include "tests/support/scorerows.h"

namespace gameplaytest {
namespace {

using minigametest::FindJournalDouble;
using minigametest::FindMinigameDouble;

// The commands the play screen runs, recorded in the window script.
char const kStubs[] =
    "gCalls = ''\n"
    "function DisplayDialog(t) gCalls = gCalls .. 'DisplayDialog ' .. t[1] .. ' ' .. t.body .. ';' end\n"
    "function SwapWithStoryboard(s) gCalls = gCalls .. 'SwapWithStoryboard ' .. s .. ';' end\n"
    "function SwapToModal(s) gCalls = gCalls .. 'SwapToModal ' .. s .. ';' end\n";

// Adds one helper that brings a fresh screen into the "safe" minigame; the pointers come back
// through references because a helper holding ASSERT macros must return void.
class HandoffTest : public VisitTest {
protected:
    // The screen in play, and the event that starts the "safe" minigame run.
    void StartSafe(Gameplay*& screen, minigametest::MinigameDouble*& safe)
    {
        screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        safe = FindMinigameDouble(screen, "safe");
        ASSERT_NE(safe, nullptr);
        // Queued rather than activated directly, so the single frame that follows is what picks
        // the event up and starts its minigame.
        screen->m_pendingEvent = str("gemcomplete");
        Frames(screen);
        ASSERT_EQ(screen->m_state, unsigned(Gameplay::kStateMinigame));
        ASSERT_EQ(screen->GetActiveMinigame(), safe);
    }
};

// The bonus comes off the level time first, and what the level time cannot cover comes off the
// total, neither going below zero. For example, 10000 level time against a 30000 bonus leaves 0
// and takes the other 20000 from a total of 100000, giving 80000. With a total of only 5000, both
// end at 0.
TEST_F(VisitTest, TheCompletionBonus)
{
    harness->Run([this](GameHarness&) {
        Gameplay* screen = Open();
        ASSERT_NE(screen, nullptr);
        struct Case {
            unsigned int level, total, bonus;
            unsigned int level2, total2;
        } const cases[] = {
            {90000, 0, 30000, 60000, 0},
            {10000, 100000, 30000, 0, 80000},
            {10000, 5000, 30000, 0, 0},
            {30000, 7, 30000, 0, 7},
        };
        // One screen serves all cases; each sets both times and the bonus afresh, so no case
        // depends on the one before.
        for (Case const& c : cases) {
            screen->m_levelTime = c.level;
            PlayerData::m_instance->m_totalTime = c.total;
            screen->m_completionBonus = c.bonus;
            screen->ApplyMinigameCompletionBonus();
            EXPECT_EQ(screen->m_levelTime, c.level2) << c.level;
            EXPECT_EQ(PlayerData::m_instance->m_totalTime, c.total2) << c.level;
        }
    });
}

// Finished pays the bonus and carries on with the event, skipped carries on without the bonus, and
// left does neither.
TEST_F(HandoffTest, AMinigameFinishedSkippedOrLeft)
{
    struct Case {
        char const* what;
        bool completed, skipped;
        bool bonus, eventDone;
    } const cases[] = {
        {"finished", true, false, true, true},
        {"skipped", true, true, false, true},
        {"left", false, false, false, false},
    };
    // Each case gets its own harness run, so each starts with a fresh screen and minigame double.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        harness->Run([&](GameHarness&) {
            Gameplay* screen = nullptr;
            minigametest::MinigameDouble* safe = nullptr;
            // StartSafe's ASSERTs only return from the helper; wrapping the call stops this body
            // as well when one of them fails.
            ASSERT_NO_FATAL_FAILURE(StartSafe(screen, safe));

            screen->m_levelTime = 100000;
            safe->Finish(c.completed, c.skipped);
            Frames(screen);
            unsigned int const bonus = screen->m_completionBonus;
            // The finishing frame adds its 16 ms tick to the level time, so a finished minigame
            // gives 100016 minus the bonus and the other two give 100016.
            EXPECT_EQ(screen->m_levelTime, 100000u + 16u - (c.bonus ? bonus : 0u));
            EXPECT_EQ(screen->GetActiveMinigame(), nullptr);
            GameplayLayer* lamp = screen->GetScene(str("hall"))->GetLayer(str("lamp"));
            EXPECT_EQ(lamp->IsActive(), c.eventDone);
            EXPECT_TRUE(screen->m_pendingEvent.length() == 0);
            if (!c.eventDone) {
                // Dropped: back to play, and the event starts the minigame again.
                EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
                EXPECT_EQ(screen->m_selectedArea, nullptr);
                // True from ActivateEvent and the same double active again show that the dropped
                // event was not used up.
                EXPECT_TRUE(screen->ActivateEvent(str("gemcomplete"), false, false));
                EXPECT_EQ(screen->GetActiveMinigame(), safe);
            }
        });
    }
}

// The event a finished minigame carries on with changes the scene, the
// area it was started on completes, and the visit is saved in the new scene.
TEST_F(HandoffTest, AMinigamesEventChangesTheScene)
{
    harness->Run([this](GameHarness&) {
        // Appended before the screen opens, so the location script it loads already holds this
        // event; its action names the attic scene.
        AppendToLocation("table.insert(events, { name = 'safetoattic', minigame = 'safe', action = 'attic' })");
        MakePlayer("ann");
        Gameplay* screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        minigametest::MinigameDouble* safe = FindMinigameDouble(screen, "safe");
        ASSERT_NE(safe, nullptr);
        GameplayArea* chest = screen->GetScene(str("hall"))->GetArea(str("chest"));
        // Selected by hand so the minigame's completion has an area to complete; the check on the
        // chest's flags below depends on it.
        screen->m_selectedArea = chest;
        screen->m_pendingEvent = str("safetoattic");
        Frames(screen);
        ASSERT_EQ(screen->m_state, unsigned(Gameplay::kStateMinigame));

        safe->Finish(true, false);
        Frames(screen);
        // The first frame after finishing starts the scene change rather than going straight back
        // to play.
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateSceneChange));
        ASSERT_TRUE(FramesUntil(screen, Gameplay::kStatePlay));
        EXPECT_EQ(screen->m_currentScene, screen->GetScene(str("attic")));
        EXPECT_TRUE(chest->m_flags & GameplayArea::kComplete);
        screen->OnCommand();
        // Closing and opening again within the same run gives a new screen, so the attic it
        // settles in must come from the visit the first screen stored.
        Close();
        screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        EXPECT_EQ(screen->m_currentScene, screen->GetScene(str("attic"))) << "the saved visit";
    });
}

TEST_F(HandoffTest, AMinigamesDialogueEndsAtTheMinigame)
{
    harness->Run([this](GameHarness&) {
        Gameplay* screen = nullptr;
        minigametest::MinigameDouble* safe = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartSafe(screen, safe));
        ASSERT_TRUE(safe->ShowDialog(str("intro")));
        // The screen keeps a pointer to the double's own callback, so the end of the dialogue is
        // routed to the minigame.
        EXPECT_EQ(screen->m_minigameDialogCallback, &safe->m_dialogDone);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateMinigame)) << "the minigame keeps the screen";
        // Ending the dialogue calls that callback exactly once and then clears the pointer,
        // without the screen leaving the minigame state.
        screen->DialogComplete(nullptr);
        EXPECT_EQ(safe->m_dialogsClosed, 1);
        EXPECT_EQ(screen->m_minigameDialogCallback, nullptr);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateMinigame));
    });
}

TEST_F(VisitTest, TheJournalAsABook)
{
    Play([this](Gameplay* screen) {
        minigametest::MinigameJournalDouble* journal = FindJournalDouble(screen);
        ASSERT_NE(journal, nullptr);
        screen->m_journalEntries = {str("entry_journal")};
        screen->m_levelTime = 4000;
        PlayerData::m_instance->m_totalTime = 1000;
        PlayerData::m_instance->m_tutorialsShown = 0;
        screen->ShowJournalDialog();
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateJournalDialog));
        EXPECT_TRUE(journal->m_bookMode);
        // The 4000 of level time plus the 1000 of total time reach the journal as 5000 played.
        EXPECT_EQ(journal->m_timePlayed, 5000);
        EXPECT_EQ(journal->m_journalEntries, std::vector<str>{str("entry_journal")});
        EXPECT_EQ(journal->m_inventories, screen->m_hud->m_inventories);
        EXPECT_FALSE(journal->m_areas.empty());
        // With no tutorials shown before, opening the journal sets only bit 5 of the mask.
        EXPECT_EQ(PlayerData::m_instance->m_tutorialsShown, 1u << 5);
        Frames(screen, 10);
        // In play, ten frames would add 160 ms; the journal dialog state keeps the clock still.
        EXPECT_EQ(screen->m_levelTime, 4000u) << "the level time stands still";
        // Marking the double done is what the next frame looks for to return the screen to play.
        journal->m_state = kMinigameDone;
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
    });
}

// Locations 3 and 7 get the puzzle, 8 does not, and neither does a location 3 written without its
// minigame scripts. The result of ShowJournalMinigame and the screen's state agree in each case.
TEST_F(VisitTest, TheJournalPuzzleOnlyInTheFirstSevenLocations)
{
    struct Case {
        int location;
        bool minigames;  // the location runs its minigame scripts
        bool shown;
    } const cases[] = {{3, true, true}, {7, true, true}, {8, true, false}, {3, false, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.location);
        LocationOptions options;
        options.location = c.location;
        if (!c.minigames)
            options.omitScriptGlobal = "minigames";
        // Rewritten for each case, since the location number and the omitted script global differ.
        Write(options);
        harness->Run([&](GameHarness&) {
            Gameplay* screen = Open(options);
            ASSERT_NE(screen, nullptr);
            Settle(screen);
            EXPECT_EQ(screen->ShowJournalMinigame(), c.shown);
            EXPECT_EQ(screen->m_state, unsigned(c.shown ? Gameplay::kStateJournalMinigame : Gameplay::kStatePlay));
            if (c.shown) {
                // Its end completes the location.
                minigametest::MinigameJournalDouble* journal = FindJournalDouble(screen);
                ASSERT_NE(journal, nullptr);
                journal->m_state = kMinigameDone;
                Frames(screen);
                EXPECT_TRUE(screen->m_levelComplete);
            }
        });
    }
}

// A location opened for a player "ann", settled, with its record saved.
class CompletionTest : public VisitTest {
protected:
    // Returns null without settling when the screen cannot be built. Otherwise the screen is
    // settled and saved once, so a profile record exists before the test acts.
    Gameplay* OpenWithRecord(LocationOptions const& options)
    {
        MakePlayer("ann");
        // The stubs go in before the screen opens, so each command the screen runs is added to
        // gCalls instead of acting.
        Lua(kStubs);
        Gameplay* screen = Open(options);
        if (!screen)
            return nullptr;
        Settle(screen);
        screen->SaveGame();
        EXPECT_TRUE(HasRecord());
        return screen;
    }
    // The stores a run left behind removed: the next start makes its player
    // 0 anew, instead of adding one after the players of earlier runs.
    void ForgetEarlierRuns()
    {
        // With no user folder there is nothing to remove.
        std::filesystem::path const user = harness->UserFolder();
        if (user.empty())
            return;
        for (auto const& entry : std::filesystem::directory_iterator(user))
            std::filesystem::remove_all(entry.path());
    }
};

// Each case ends with 5000 of level time and 1000 of total time. Location 3 moves to the map with
// byte 3 and a total of 6000, location 8 swaps to the storyboard with byte 8, and location 9 rolls
// the credits with byte, state and total all back at 0.
TEST_F(CompletionTest, ALocationsCompletionByItsNumber)
{
    struct Case {
        int location;
        char const* calls;
        unsigned int locationByte, gameState, totalTime;
    } const cases[] = {
        {3, "DisplayDialog scripts/map.lua skipintro;", 3, 1, 6000},
        {8, "SwapWithStoryboard gameplay;", 8, 2, 6000},
        {9, "SwapToModal scripts/creditsroll.lua;", 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.location);
        LocationOptions options;
        options.location = c.location;
        Write(options);
        harness->Run([&](GameHarness&) {
            Gameplay* screen = OpenWithRecord(options);
            ASSERT_NE(screen, nullptr);
            screen->m_levelTime = 5000;
            PlayerData::m_instance->m_totalTime = 1000;
            screen->LevelComplete();
            Frames(screen, 5);
            EXPECT_EQ(String("gCalls"), c.calls);
            EXPECT_EQ(PlayerData::m_instance->m_location, c.locationByte);
            EXPECT_EQ(PlayerData::m_instance->m_gameState, c.gameState);
            EXPECT_EQ(PlayerData::m_instance->m_totalTime, c.totalTime);
            // Completing a location removes its record in every case.
            EXPECT_FALSE(HasRecord());
            EXPECT_TRUE(screen->m_levelComplete);
            // Saving on the way out writes the profile, never the record.
            screen->SaveGame();
            EXPECT_FALSE(HasRecord());
        });
    }
}

TEST_F(VisitTest, LeavingThroughAnEventsActionKeepsNoRecord)
{
    harness->Run([this](GameHarness&) {
        MakePlayer("ann");
        Lua(kStubs);
        Gameplay* screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        screen->SaveGame();
        ASSERT_TRUE(HasRecord());
        // The record is already gone when ActivateEvent returns, before any frame runs.
        EXPECT_TRUE(screen->ActivateEvent(str("leave"), false, false));
        EXPECT_FALSE(HasRecord());
        // One past the byte the open set for the default location.
        EXPECT_EQ(PlayerData::m_instance->m_location, 3u);
        Frames(screen, 5);
        // Leaving queues only the map, with no dialogue in front of it, unlike a completion of
        // location 3.
        EXPECT_EQ(String("gCalls"), "SwapToModal scripts/map.lua;");
        screen->SaveGame();
        EXPECT_FALSE(HasRecord()) << "the next location must not read this one's record";
    });
}

// What the next start finds of player 0: its profile record, the size of
// its saved game and its best time.
struct StoredProgress {
    std::vector<unsigned char> record;
    int gameSize = 0;
    int best = 0;
};

// Reads the stores afresh, as the next start would, rather than asking the PlayerData in memory.
StoredProgress ReadStoredProgress()
{
    StoredProgress out;
    TPrefs prefs(false);
    // Filled with 0xEE first, so a record that is missing does not read back as zeros.
    out.record.assign(8, 0xEE);
    prefs.GetBinary(str("playerdata"), out.record.data(), 8, 0);
    // Called with no buffer, so only the returned size is used; the checks below treat a size of
    // at most 1 as no saved game.
    out.gameSize = prefs.GetBinary(str("gamedata"), nullptr, 0, 0);
    TNbHiscores scores(false);
    std::string const rows = testsupport::ScoreRows(scores);
    std::size_t const at = rows.find("ann=");
    if (at != std::string::npos)
        out.best = std::atoi(rows.c_str() + at + 4);
    return out;
}

// For each ending, the run is cut after 0, 1, 2 and more saves. Whatever the cut, the stores must
// describe either the state before the ending or the state after it.
TEST_F(CompletionTest, AStopAtAnySaveOfALocationsEndLeavesAConsistentStart)
{
    struct Case {
        char const* what;
        int location;
        bool leave;
    } const cases[] = {
        {"location 3 complete", 3, false},
        {"location 9 complete, the game finished", 9, false},
        {"location 3 left through an event", 3, true},
    };
    for (Case const& c : cases) {
        bool finished = false;
        // Stops once a cut came after the last save, since higher cuts change nothing; at most 8
        // are tried, and the check after the loop requires that this point was reached.
        for (int stop = 0; !finished && stop < 8; ++stop) {
            SCOPED_TRACE(std::string(c.what) + ", stopped after save " + std::to_string(stop));
            LocationOptions options;
            options.location = c.location;
            Write(options);
            // Cleared before each run, so the player made in it is player 0, whose stores
            // ReadStoredProgress reads.
            ForgetEarlierRuns();
            harness->Run([&](GameHarness&) {
                Gameplay* screen = OpenWithRecord(options);
                ASSERT_NE(screen, nullptr);
                // Player 0 is the one whose stores are read back below.
                ASSERT_EQ(Settings::m_instance->GetCurrentUser(), 0);
                PlayerData::m_instance->m_totalTime = 1000;
                screen->m_levelTime = 5000;

                nbStopSavesAfter(stop);
                if (c.leave)
                    screen->ActivateEvent(str("leave"), false, false);
                else
                    screen->LevelComplete();
                // Fewer saves done than the cut allowed means the ending ran all of its saves
                // under this cut. The cut is then set to -1 before the stores are read.
                finished = nbSavesDone() < stop;
                nbStopSavesAfter(-1);

                StoredProgress const after = ReadStoredProgress();
                // Byte 4 holds the location index: the location minus one before the ending, and
                // the location after it.
                unsigned int const index = after.record[4];
                if (index == static_cast<unsigned int>(c.location - 1)) {
                    // Before the change: the location goes on from its record.
                    EXPECT_EQ(after.record[6], 3);
                    EXPECT_GT(after.gameSize, 1) << "the location's record is gone while the profile stands there";
                    EXPECT_FALSE(finished);
                } else if (c.location == 9 && !c.leave) {
                    // A new game, and the finished game's time kept.
                    EXPECT_EQ(after.record, std::vector<unsigned char>(8, 0));
                    EXPECT_LE(after.gameSize, 1);
                    // The 1000 of total time plus the 5000 of level time, kept as ann's best.
                    EXPECT_EQ(after.best, 6000);
                } else {
                    // Past the location, without its record.
                    EXPECT_EQ(index, static_cast<unsigned int>(c.location));
                    EXPECT_LE(after.gameSize, 1);
                }
                // If the best time was not stored, the profile must still sit at location 9's
                // index. This checks that the game never moves on to a new start after losing the
                // finished game's time.
                if (c.location == 9 && !c.leave && after.best == 0) {
                    EXPECT_EQ(index, 8u) << "the game moved on without its time";
                }
            });
        }
        EXPECT_TRUE(finished) << c.what;
    }
}

}  // namespace
}  // namespace gameplaytest
