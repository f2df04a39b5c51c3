// The compact locations 4 to 9 played through by a player, each started on
// its own with EMBERWICK_LOCATION=N: the real program over the staged
// assets (offscreen, fake clock, openal-soft's wave driver), clicks whose
// points come from the location's data and the objects' masks. In each the
// journal's book is read, the room's six things found (the tray's goal then
// leaves the book), the tray set to work and every minigame met either
// solved by moves computed from its state or skipped (both across the set);
// a solved one takes its bonus off the time, a skipped one does not. The
// last one done, what it set going shows in the room and the piece of the
// lamp's heart it freed is taken (location 9's casket gives the last piece
// in its minigame); locations 4 to 7 end with the torn page found and
// mended. A PNG of each stage is kept in the build folder (e2e-location/,
// named compactNN-...).
#include "tests/game/location_play_fixture.h"
#include "tests/game/slot_answer.h"

#include "framework/adventure/gameplaylayer.h"
#include "framework/core/frameworkutils.h"

namespace {

using locationplay::LocationPlay;

enum class Way { kSolve, kSkip };

struct Stage {
    char const* minigame;  // also the name of the area that starts it
    intptr_t (*kind)();
    Way way;
};

struct Case {
    int location;
    std::vector<Stage> stages;
    bool tornPage;  // the journal's puzzle ends the location
    bool heartPiece;  // the last minigame frees a piece of the heart to take
    std::vector<char const*> shown;  // layers that show once the last is done
    // A part of the room beside what turns once the last is done, which a
    // piece turning in place leaves alone over its whole turn (empty: none).
    TRect besideTurning = {0, 0, 0, 0};
};

void PrintTo(Case const& c, std::ostream* out) { *out << "location " << c.location; }

std::vector<Case> const kCases = {
    {4, {{"bomb", &MinigameBomb::ClassId, Way::kSolve}}, true, true, {"lensflash"}},
    {5, {{"circuit", &MinigameGridCircuit::ClassId, Way::kSolve}}, true, true, {"lamps"}},
    // The millstone turns over the painted one, its shelf and hoist above.
    {6, {{"gears", &MinigameGears::ClassId, Way::kSkip}, {"jar", &MinigameJar::ClassId, Way::kSolve}}, true, true,
     {"millstone", "charmglow"}, {0, 100, 240, 250}},
    {7, {{"tangram", &MinigameTangram::ClassId, Way::kSolve}, {"chest", &MinigameChest::ClassId, Way::kSkip}}, true,
     true, {}},
    {8, {{"tiles", &MinigameMahjong::ClassId, Way::kSkip}}, false, false, {}},
    {9, {{"meditate", &MinigameMeditate::ClassId, Way::kSolve}, {"jadecoin", &MinigameJadeCoin::ClassId, Way::kSolve}},
     false, false, {}},
};

class CompactPlay : public LocationPlay, public ::testing::WithParamInterface<Case> {
protected:
    CompactPlay()
    {
        char name[16];
        std::snprintf(name, sizeof name, "compact%02d", GetParam().location);
        prefix = name;
        setenv("EMBERWICK_LOCATION", std::to_string(GetParam().location).c_str(), 1);
    }
    ~CompactPlay() override { unsetenv("EMBERWICK_LOCATION"); }

    void Shot(GameHarness& game, std::string const& stage)
    {
        LocationPlay::Shot(game, (prefix + "-" + stage + ".png").c_str());
    }

    // The time played so far, the level's and the player's before it.
    static unsigned int Played()
    {
        return PlayerData::m_instance->m_totalTime + (Screen() ? Screen()->m_levelTime : 0);
    }

    // The area clicked (with the tray, when it is carried): its minigame
    // once the opening line and notes are read, in play (the jade coin asks
    // for nothing and is returned as soon as it runs); null when none came.
    Minigame* OpenAt(GameHarness& game, char const* area)
    {
        ClickSpot(game, area);
        Gameplay* screen = Screen();
        for (int i = 0; i < 300 && screen->m_state != Gameplay::kStateMinigame; ++i)
            game.Step(1);
        Minigame* active = screen->GetActiveMinigame();
        if (!active || active->IsKindOf(MinigameJadeCoin::ClassId()))
            return active;
        bool noteSeen = false;
        return OpenMinigame(game, &noteSeen, nullptr);
    }

    // The room's six things found by their masks, which fills the tray.
    void GatherTray(GameHarness& game)
    {
        std::vector<std::string> things;
        for (auto const& item : Screen()->m_currentScene->m_items)
            if (item->m_inventoryName == str("tray"))
                things.push_back(item->m_name.c_str());
        ASSERT_EQ(things.size(), 6u);
        for (std::string const& thing : things)
            Find(game, thing.c_str());
        ASSERT_TRUE(Inventory("tray")->IsComplete());
    }

    // --- Solutions, each computed from the minigame's state ---

    // Socket by socket from the left, the wire that belongs there is
    // swapped in with the one that sits there: picked (its place the
    // selected one), then the other.
    void SolveBomb(GameHarness& game, MinigameBomb* bomb)
    {
        auto const x = [&](std::size_t k) { return static_cast<int>(bomb->m_wires[k]->Position().x); };
        for (int swaps = 0; swaps < 20 && !bomb->AllHome(); ++swaps) {
            std::size_t k = 0;
            while (bomb->m_wires[k]->m_index == static_cast<int>(k))
                ++k;
            std::size_t j = 0;
            while (j < bomb->m_wires.size() && bomb->m_wires[j]->m_index != static_cast<int>(k))
                ++j;
            ASSERT_LT(j, bomb->m_wires.size()) << "no wire for socket " << k;
            Click(game, TPoint{x(k), 400});
            if (bomb->m_selected != static_cast<int>(k)) {
                game.Step(10);  // not taken yet: again
                continue;
            }
            Click(game, TPoint{x(j), 400});
            for (int i = 0; i < 200 && bomb->m_swapping; ++i)
                game.Step(1);
        }
        EXPECT_TRUE(bomb->AllHome());
    }
    // The board's solution: the four buttons whose water runs apart, each
    // pressed once the water before it has settled.
    void SolveCircuit(GameHarness& game, MinigameGridCircuit* circuit)
    {
        for (unsigned int k : {2u, 8u, 9u, 15u}) {
            for (int i = 0; i < 600 && circuit->m_circuitState != kCircuitWaiting; ++i)
                game.Step(1);
            ASSERT_EQ(circuit->m_circuitState, kCircuitWaiting) << k;
            TVec2 const at = circuit->m_sensors.at(k - 1)->m_buttonSprite->mDrawSpec.Position();
            Click(game, TPoint{static_cast<int>(at.x), static_cast<int>(at.y)});
        }
        for (int i = 0; i < 600 && !circuit->m_completed; ++i)
            game.Step(1);
    }
    // Each piece carried to its slot by two clicks.
    void SolvePieces(GameHarness& game, MinigameJigsaw* puzzle)
    {
        slotanswer::CarryPiecesHome(puzzle, [&](MinigameJigsawPiece* piece, MinigameJigsawSlot* slot, TVec2 from,
                                                TVec2 to) {
            Click(game, TPoint{static_cast<int>(from.x), static_cast<int>(from.y)});
            ASSERT_EQ(puzzle->m_heldPiece, piece) << "piece " << piece->m_index;
            Click(game, TPoint{static_cast<int>(to.x), static_cast<int>(to.y)});
            game.Step(25);
            EXPECT_TRUE(slot->HasPiece(piece)) << "piece " << piece->m_index;
        });
    }
    // Each time the sage waits, the statue that holds his wish is clicked.
    void SolveMeditation(GameHarness& game, MinigameMeditate* meditate)
    {
        auto const disc = [](unsigned int k) { return TPoint{175 + 150 * static_cast<int>(k), 382}; };
        for (int turn = 0; turn < 8 && !meditate->m_completed; ++turn) {
            for (int i = 0; i < 400 && meditate->m_grampsState != MinigameMeditate::kGrampsWaiting; ++i)
                game.Step(1);
            ASSERT_EQ(meditate->m_grampsState, unsigned(MinigameMeditate::kGrampsWaiting)) << turn;
            Click(game, disc(meditate->m_target - 1));
        }
    }
    void Solve(GameHarness& game, Minigame* minigame)
    {
        if (minigame->IsKindOf(MinigameBomb::ClassId()))
            SolveBomb(game, static_cast<MinigameBomb*>(minigame));
        else if (minigame->IsKindOf(MinigameGridCircuit::ClassId()))
            SolveCircuit(game, static_cast<MinigameGridCircuit*>(minigame));
        else if (minigame->IsKindOf(MinigameMeditate::ClassId()))
            SolveMeditation(game, static_cast<MinigameMeditate*>(minigame));
        else if (auto* pieces = dynamic_cast<MinigameJigsaw*>(minigame))
            SolvePieces(game, pieces);
        // The jade coin asks for nothing: it is shown, and the keeper speaks.
        for (int i = 0; i < 600 && !minigame->m_completed && !Screen()->m_minigameDialogCallback; ++i)
            game.Step(1);
    }

    static GameplayLayer* Layer(char const* name)
    {
        for (auto const& layer : Screen()->m_currentScene->m_layers)
            if (layer->m_name == str(name))
                return layer.get();
        return nullptr;
    }

    std::string prefix;
};

TEST_P(CompactPlay, IsPlayedFromItsStartToItsEnd)
{
    Case const& c = GetParam();
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        ASSERT_EQ(PlayerData::m_instance->GetCurrentLocation(false), unsigned(c.location));
        ASSERT_TRUE(Settle(game));
        EXPECT_EQ(SceneName(), "room");
        EXPECT_GT(dialogsSeen, 0) << "the keeper's opening line";
        Shot(game, "start");
        EXPECT_GT(BrightAround(game, TPoint{400, 240}, 200, 40, 8), 100) << "the room shows";

        // The journal from location 1 is at hand: its book opens on the
        // goals, the tray's own among them, and closes.
        ASSERT_TRUE(Screen()->m_hud->m_journal->m_active);
        char goal[32];
        std::snprintf(goal, sizeof goal, "goal_loc%02d_one", c.location);
        std::string const gather = nbStringTableText(str(goal)).c_str();
        std::string page = ReadJournal(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_NE(page.find(gather), std::string::npos) << page;

        GatherTray(game);
        ASSERT_TRUE(Settle(game));
        Shot(game, "trayfull");
        // Gathered: the goal of gathering leaves the book.
        page = ReadJournal(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_EQ(page.find(gather), std::string::npos) << page;
        GameplayArea* const takesTray = Area(c.stages.back().minigame);
        if (takesTray->IsActive()) {
            std::string const use = nbStringTableText(takesTray->m_actualName).c_str();
            EXPECT_NE(page.find(use), std::string::npos) << "where the tray goes: " << page;
        }
        for (char const* shown : c.shown) {
            ASSERT_NE(Layer(shown), nullptr) << shown;
            EXPECT_FALSE(Layer(shown)->IsActive()) << shown << " waits for the last minigame";
        }

        for (std::size_t s = 0; s < c.stages.size(); ++s) {
            Stage const& stage = c.stages[s];
            SCOPED_TRACE(stage.minigame);
            bool const last = s + 1 == c.stages.size();
            ASSERT_NE(Area(stage.minigame), nullptr);
            ASSERT_TRUE(Area(stage.minigame)->IsActive());
            if (!last) {
                EXPECT_FALSE(Area(c.stages[s + 1].minigame)->IsActive()) << "the next waits for this one";
            }
            // The last station takes the tray; an earlier one is clicked.
            if (last) {
                Click(game, HomeOf(Inventory("tray")));
                game.Step(20);
                ASSERT_NE(Screen()->m_equippedInventory, nullptr);
            }
            Minigame* minigame = OpenAt(game, stage.minigame);
            ASSERT_NE(minigame, nullptr);
            EXPECT_TRUE(minigame->IsKindOf(stage.kind()));
            EXPECT_FALSE(minigame->m_broken);
            game.Step(40);
            Shot(game, std::string(stage.minigame) + "-play");

            // Enough played that the bonus comes off this level's time.
            Screen()->m_levelTime = 600000;
            if (stage.way == Way::kSolve)
                Solve(game, minigame);
            else
                SkipMinigame(game, minigame);
            // The coin is done once the keeper has spoken (below).
            EXPECT_TRUE(minigame->m_completed || minigame->IsKindOf(MinigameJadeCoin::ClassId()));
            EXPECT_EQ(minigame->m_skipped, stage.way == Way::kSkip);
            game.Step(40);
            Shot(game, std::string(stage.minigame) + (stage.way == Way::kSkip ? "-skipped" : "-solved"));
            unsigned int const before = Played();
            CloseMinigame(game);
            if (Screen()) {  // its windows live as long as the play screen
                EXPECT_TRUE(minigame->m_completed);
            }
            if (stage.way == Way::kSolve) {
                EXPECT_LT(Played(), before) << "the bonus came off the time";
            } else {
                EXPECT_GE(Played(), before) << "no bonus for a skip";
            }
            if (!last || c.tornPage || c.heartPiece) {
                ASSERT_TRUE(Settle(game));
                EXPECT_TRUE(Area(stage.minigame)->m_flags & GameplayArea::kComplete);
                Shot(game, std::string(stage.minigame) + "-done");
            }
        }

        for (char const* shown : c.shown)
            EXPECT_TRUE(Layer(shown)->IsActive()) << shown;
        if (c.besideTurning.right > c.besideTurning.left) {
            // Over a whole turn (frames of 16 ms) the room beside it keeps
            // its first look: the piece turns about its own middle, not
            // round a corner out over the room.
            auto const first = RectPixels(game, c.besideTurning);
            ASSERT_FALSE(first.empty());
            int worst = 0;
            for (int frames = 0; frames < 600; frames += 30) {
                game.Step(30);
                auto const now = RectPixels(game, c.besideTurning);
                ASSERT_EQ(now.size(), first.size());
                int changed = 0;
                for (std::size_t i = 0; i < now.size(); ++i)
                    changed += std::abs(now[i][0] - first[i][0]) + std::abs(now[i][1] - first[i][1]) +
                                   std::abs(now[i][2] - first[i][2]) >
                               48;
                worst = std::max(worst, changed);
            }
            Shot(game, "turning");
            EXPECT_LT(worst, 20) << "pixels beside the turning piece changed";
        }
        if (c.heartPiece) {
            // Taken (the last thing of location 8, whose end comes with it).
            ASSERT_NE(Item("heartpiece"), nullptr);
            EXPECT_TRUE(Item("heartpiece")->IsActive());
            // The room may still be busy with what the station set going.
            for (int tries = 0; tries < 5 && !Item("heartpiece")->IsFound(); ++tries) {
                ASSERT_TRUE(Settle(game));
                ClickSpot(game, "heartpiece");
                game.Step(10);
            }
            EXPECT_TRUE(Item("heartpiece")->IsFound());
        }
        if (c.tornPage) {
            // The wind takes the journal's page: found, and mended in the
            // journal's puzzle, which ends the location.
            ASSERT_NE(Item("tornpage"), nullptr);
            EXPECT_TRUE(Item("tornpage")->IsActive());
            ASSERT_TRUE(PlayThrough(game));
            EXPECT_TRUE(puzzleShot) << "the journal's puzzle was played";
            EXPECT_EQ(piecesPlaced, 5) << "five loose pieces, one in place from the start";
        } else {
            // The keeper's last line first, up for its voice and for its
            // reading time.
            for (int i = 0; i < 1200 && Screen() && !Screen()->m_levelComplete; ++i)
                game.Step(1);
        }
        game.Step(60);
        Shot(game, "complete");
        // The location is done: the next is the player's (after the last,
        // a new game waits).
        EXPECT_EQ(PlayerData::m_instance->GetCurrentLocation(false), c.location < 9 ? unsigned(c.location) + 1 : 1u);
    });
}

// The circuit's Help pressed with the mouse, through the program's own
// routing of the pointer: its help shown and closed with its own button,
// the pointer then over the board. The Help button looks as it did before
// the pointer ever came to it: neither lit nor pressed; nor is it lit while
// the help is up or fades out.
using CompactHelp = CompactPlay;

TEST_P(CompactHelp, TheHelpButtonIsNotLeftLitOnceItsHelpCloses)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        ASSERT_TRUE(Settle(game));
        GatherTray(game);
        ASSERT_TRUE(Settle(game));
        Click(game, HomeOf(Inventory("tray")));
        game.Step(20);
        Minigame* circuit = OpenAt(game, "circuit");
        ASSERT_NE(circuit, nullptr);
        QFButton* help = circuit->m_helpButton;
        ASSERT_NE(help, nullptr);
        TRect rect;
        help->GetWindowRect(&rect);
        TPoint const board{400, 250};
        // The button's look, as the sum of its pixels' channels.
        auto const look = [&] {
            long sum = 0;
            for (auto const& p : RectPixels(game, TRect{rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4}))
                sum += p[0] + p[1] + p[2];
            return sum;
        };
        game.MoveTo(board.x, board.y);
        game.Step(40);
        long const before = look();
        game.MoveTo(Centre(rect).x, Centre(rect).y);
        game.Step(20);
        long const lit = look();
        EXPECT_NE(lit, before) << "the pointer over it lights it";

        Click(game, Centre(rect));
        for (int i = 0; i < 300 && circuit->m_tutorial->m_tutorialState != MinigameTutorial::kTutorialShown; ++i)
            game.Step(1);
        ASSERT_EQ(circuit->m_tutorial->m_tutorialState, unsigned(MinigameTutorial::kTutorialShown));
        // Under the help it is dimmed, not lit, and stays so while the help
        // fades out.
        game.Step(30);
        EXPECT_LT(look(), before) << "dimmed under the help";
        ClickWindow(game, "helpclose", circuit);
        for (int i = 0; i < 300 && circuit->m_state != kMinigamePlaying; ++i) {
            EXPECT_EQ(help->m_current, 0u) << "frame " << i << " of the help's fade";
            game.Step(1);
        }
        ASSERT_EQ(circuit->m_state, unsigned(kMinigamePlaying));
        game.MoveTo(board.x, board.y);
        game.Step(40);
        Shot(game, "circuit-help-closed");
        EXPECT_FALSE(help->m_hovered);
        EXPECT_FALSE(help->m_pressed);
        EXPECT_FALSE(help->m_disabled);
        EXPECT_EQ(help->m_current, 0u);
        EXPECT_EQ(look(), before);
    });
}

INSTANTIATE_TEST_SUITE_P(Circuit, CompactHelp, ::testing::Values(kCases[1]),
                         [](::testing::TestParamInfo<Case> const&) { return std::string("Location5"); });

INSTANTIATE_TEST_SUITE_P(Compact, CompactPlay, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<Case> const& info) {
                             return "Location" + std::to_string(info.param.location);
                         });

}  // namespace
