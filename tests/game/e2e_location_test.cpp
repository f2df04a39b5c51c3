// The demo's first location played through by a player: the real program
// over the staged assets (offscreen, fake clock, openal-soft's wave driver
// capturing the sound), clicks whose points come from the location script
// and the objects' masks. Screenshots of each stage are kept in the build
// folder (e2e-location/).
#include "tests/game/location_play_fixture.h"

namespace {

namespace fs = std::filesystem;
using locationplay::LocationPlay;
using locationplay::Spot;
using locationplay::MaskPoint;

TEST_F(LocationPlay, TheLocationPlaysThrough)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr) << "the demo opens on the play screen";
        EXPECT_EQ(PlayerData::m_instance->m_tutorialsShown, 0);
        // The first tip, once it has faded in, over the scene (not black).
        for (int i = 0; i < 600 && TutorialShown().empty(); ++i)
            game.Step(1);
        game.Step(30);
        EXPECT_EQ(SceneName(), "study");
        Shot(game, "01-start.png");
        EXPECT_GT(BrightAround(game, TPoint{400, 240}, 200, 40, 8), 100) << "the scene shows";

        // The first tip: the wick is found through it. The study's door
        // stays shut while the lantern's parts are still to find here.
        ASSERT_TRUE(Settle(game));
        ASSERT_TRUE(Item("item_hammer_2")->IsFound());
        EXPECT_EQ(SceneName(), "study");
        EXPECT_FALSE(Area("area_grampsoffice")->IsActive());
        Find(game, "handle");
        Find(game, "lanternbase");
        int const dialogsBefore = dialogsSeen;
        ClickSpot(game, "chimney");
        // The lantern is whole: its event speaks and opens the door, which
        // the exit tip takes; in the garden the tips have the lantern taken
        // from the bar and hung on its post: the post is done, the light
        // comes, and the spyglass's parts come into play.
        ASSERT_TRUE(Settle(game));
        EXPECT_GT(dialogsSeen, dialogsBefore);
        EXPECT_EQ(SceneName(), "garden");
        // The door's name comes up on its box.
        TPoint const door = MaskPoint(SpotOf("gardendoor"));
        game.MoveTo(door.x, door.y);
        for (int i = 0; i < 120 && Screen()->m_toolTip->m_state != ToolTip::kShown; ++i)
            game.Step(1);
        Shot(game, "02-tooltip.png");
        EXPECT_EQ(Screen()->m_toolTip->m_state, ToolTip::kShown);
        EXPECT_GE(Screen()->m_toolTip->m_background[0].color.Alpha(), 200) << "the box";
        Use(game, "lantern", "hook");
        EXPECT_TRUE(Area("hook")->m_flags & GameplayArea::kComplete);
        EXPECT_TRUE(Inventory("telescope")->m_flags & GameplayInventory::kActive);
        Shot(game, "04-lantern-hung.png");
        // Parked beyond either end of the tray (as the bar's slides leave
        // it), an object lies under the bar, not over the gauge's niche or
        // the pause plate (the gauge itself, left of x 94, moves).
        {
            GameplayInventory* telescope = Inventory("telescope");
            GameplayHud* hud = Screen()->m_hud;
            int const w = static_cast<int>(telescope->m_imageTransform->m_width);
            int const gap = static_cast<int>(hud->m_minGap);
            int const y = static_cast<int>(hud->m_vertPlacement);
            TVec2 const home = telescope->m_homePosition;
            auto sample = [&](int x) {
                std::vector<unsigned int> seen;
                unsigned char rgba[4];
                for (int py = y - 30; py <= y + 30; py += 3)
                    for (int px = std::max(x - w / 2, 94); px <= x + w / 2; px += 3)
                        seen.push_back(game.ReadPixel(px, py, rgba) ? rgba[0] << 16 | rgba[1] << 8 | rgba[2] : 0);
                return seen;
            };
            for (int x : {hud->m_bounds.left - w - gap, hud->m_bounds.right + w + gap}) {
                std::vector<unsigned int> const before = sample(x);
                telescope->SetPosition(x, y);
                game.Step(2);
                EXPECT_EQ(sample(x), before) << "parked at " << x;
            }
            telescope->SetPosition(static_cast<int>(home.x), static_cast<int>(home.y));
            game.Step(2);
        }

        TakeHint(game);
        Find(game, "spyglasstube");
        EXPECT_EQ(Screen()->m_hud->m_partsFound, 5u);
        Quit(game);
    });
    std::vector<std::string> const tipsInOrder = {"tutorial_item", "tutorial_portal", "tutorial_inventory",
                                                  "tutorial_itemonarea"};
    ASSERT_GE(tipsAnswered.size(), tipsInOrder.size());
    EXPECT_EQ(std::vector<std::string>(tipsAnswered.begin(), tipsAnswered.begin() + 4), tipsInOrder);

    {
        harness->Run([&](GameHarness& game) {
            ASSERT_NE(Screen(), nullptr);
            game.Step(40);
            ASSERT_TRUE(Settle(game));
            // The record is back: the scene, the objects found, the bar.
            EXPECT_EQ(SceneName(), "garden");
            for (char const* found : {"item_hammer_2", "handle", "lanternbase", "chimney", "spyglasstube"}) {
                EXPECT_TRUE(Item(found)->IsFound()) << found;
                EXPECT_FALSE(Item(found)->IsActive()) << found;
            }
            EXPECT_FALSE(Item("tripod")->IsFound());
            EXPECT_EQ(Screen()->m_hud->m_partsFound, 5u);
            EXPECT_TRUE(Area("hook")->m_flags & GameplayArea::kComplete);
            Shot(game, "07-restored.png");

            Find(game, "tripod");
            Walk(game, "gardendoor", "study");
            Find(game, "eyepiece");
            // The keeper's journal: it flies into the bar's journal button,
            // whose tip has the book opened and closed again.
            Find(game, "journalbook");
            ASSERT_TRUE(Settle(game));
            EXPECT_TRUE(Screen()->m_hud->m_journal->m_active);
            EXPECT_TRUE(journalRead);
            ClickSpot(game, "lens");
            ASSERT_TRUE(Settle(game));
            EXPECT_TRUE(Inventory("telescope")->IsComplete());
            Walk(game, "area_grampsoffice", "garden");
            Shot(game, "08-spyglass.png");
            ASSERT_NE(Settings::m_instance, nullptr);
            // The penalties charged so far are in the total already.
            unsigned int const penalties = PlayerData::m_instance->m_totalTime;
            unsigned int levelTime = 0;
            // The last use ends the level, and the screen goes with it.
            ASSERT_TRUE(Settle(game));
            ASSERT_TRUE(Inventory("telescope")->IsComplete());
            Click(game, HomeOf(Inventory("telescope")));
            game.Step(20);
            ASSERT_NE(Screen()->m_equippedInventory, nullptr);
            ClickSpot(game, "stand");
            // The keeper's last words bring the page the wind tore out; the
            // level ends once it is found and mended.
            ASSERT_TRUE(Settle(game));
            ClickSpot(game, "tornpage");
            // Frame by frame, so the level time is read up to its end: the
            // closing dialogue is read for 40 frames, then clicked away.
            int reading = 0;
            bool ended = false;
            unsigned int levelTimeAtPuzzle = 0;
            for (int i = 0; i < 4000 && Screen(); ++i) {
                if (Screen()->m_state == Gameplay::kStateJournalMinigame && Screen()->m_journal) {
                    // The torn page comes before the map.
                    if (!levelTimeAtPuzzle)
                        levelTimeAtPuzzle = Screen()->m_levelTime;
                    PlayJournalPuzzle(game, Screen()->m_journal, &reading);
                } else if (Screen()->m_state == Gameplay::kStateDialog && ++reading >= 40) {
                    reading = 0;
                    Click(game, TPoint{400, 300});
                } else {
                    game.Step(1);
                }
                // The level's time as it stood when the level ended.
                if (Screen() && !ended) {
                    levelTime = Screen()->m_levelTime;
                    ended = Screen()->m_levelComplete;
                }
            }
            game.Step(60);
            Shot(game, "09-map.png");
            EXPECT_GT(levelTimeAtPuzzle, 0u) << "the journal's puzzle was played";
            EXPECT_EQ(piecesPlaced, 5) << "five loose pieces, one in place from the start";
            PlayerData* player = PlayerData::m_instance;
            EXPECT_EQ(player->m_location, 1);
            // Within the one frame in which the level ends, less the
            // completion bonus the solved puzzle earned (60 s in the style).
            double const bonus = 60000.0;
            EXPECT_NEAR(double(player->m_totalTime), std::max(0.0, double(levelTime + penalties) - bonus), 16.0);
            EXPECT_LT(PlayerData::m_instance->LoadGame(nullptr, 0), 2) << "no saved game is left";
            // The journey to the next location follows, over the play screen.
            EXPECT_EQ(TopName(), "scripts/map.lua");
            TModalWindow* top = Manager()->GetTopModalWindow();
            ASSERT_NE(top, nullptr);
            EXPECT_NE(top->GetChildWindow(str("map"), -1), nullptr) << "the map";
            EXPECT_EQ(player->m_gameState, 1);
        });
    }

    // The capture (of the second start: the driver begins its file anew
    // each time) holds the study's music (its low A pad) and the find's
    // chime.
    std::vector<float> const left = audiotest::ReadLeft(capture.string());
    ASSERT_GT(left.size(), size_t(audiotest::kRate));
    size_t const window = audiotest::kRate / 20;
    double music = 0, chime = 0;
    for (size_t at = 0; at + window <= left.size(); at += window) {
        music = std::max(music, audiotest::Level(left, at, window, 220.0));
        chime = std::max(chime, audiotest::Level(left, at, window, 1975.53));
    }
    EXPECT_GT(music, 0.01) << "the music is heard";
    EXPECT_GT(chime, 0.01) << "the find sound is heard";
}

TEST_F(LocationPlay, PauseOpensItsDialogAndResumeGoesBackToPlay)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        // The effects are silenced: the capture holds the music alone.
        SilenceAllButTheMusic();
        game.Step(40);
        ASSERT_NE(Screen(), nullptr);
        MarkSoundChange("pause");
        ClickWindow(game, "pause");
        game.Step(20);
        ASSERT_EQ(TopName(), "pausedialog");
        EXPECT_TRUE(Screen() == nullptr);  // covered: the play screen is below
        Shot(game, "pause.png");
        MarkSoundChange("resume");
        ClickWindow(game, "resume");
        game.Step(20);
        ASSERT_EQ(TopName(), "gameplay");
        ASSERT_NE(Screen(), nullptr);
        EXPECT_FALSE(Screen()->m_paused);

        // The leave dialog pauses the play too, and "No" resumes it; then
        // the scene changes (the study's door stays shut until the lantern
        // is whole, so the screen is sent to the garden).
        game.Step(30);
        MarkSoundChange("leave dialog");
        game.Key(SDLK_ESCAPE);
        game.Step(90);
        ASSERT_EQ(TopName(), "quitverify");
        MarkSoundChange("resume after leaving");
        ClickWindow(game, "no");
        game.Step(40);
        ASSERT_TRUE(Settle(game));
        ASSERT_EQ(SceneName(), "study");
        MarkSoundChange("scene change");
        Screen()->ShowScene(str("garden"));
        game.Step(60);
        EXPECT_EQ(SceneName(), "garden");
        for (unsigned int id : silenced)
            AudioManager::Release(id);
    });
    ExpectNoClicksAtSoundChanges();
}

// The workshop's chest, gears, jar, tiles and tangram, each opened from its
// station in turn: its kind of puzzle in play after the keeper's line, a
// frame of it, then skipped once its bar has filled, its closing line read
// and the workshop back in play with the station shown done.
TEST_F(LocationPlay, TheWorkshopsOtherPuzzlesOpenFromTheirStationsAndAreSkipped)
{
    struct Station {
        char const* name;
        intptr_t kind;
    } const stations[] = {{"chest", MinigameChest::ClassId()}, {"gears", MinigameGears::ClassId()},
                          {"jar", MinigameJar::ClassId()},     {"tiles", MinigameMahjong::ClassId()},
                          {"tangram", MinigameTangram::ClassId()}};
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        ASSERT_TRUE(Settle(game));
        Walk(game, "workshophatch", "workshop");
        for (Station const& station : stations) {
            SCOPED_TRACE(station.name);
            bool noteSeen = false;
            Minigame* puzzle = EnterStation(game, station.name, &noteSeen, station.name);
            ASSERT_NE(puzzle, nullptr);
            EXPECT_TRUE(puzzle->IsKindOf(station.kind));
            EXPECT_FALSE(puzzle->m_broken);
            game.Step(40);
            Shot(game, (std::string(station.name) + "-play.png").c_str());
            ASSERT_NE(puzzle->m_exitButton, nullptr);
            puzzle->m_skipElapsed = puzzle->m_skipFillTime - 50;
            for (int i = 0; i < 60 && puzzle->m_exitButton->m_disabled; ++i)
                game.Step(1);
            ASSERT_FALSE(puzzle->m_exitButton->m_disabled);
            game.Step(30);
            ClickWindow(game, "exit", puzzle);
            EXPECT_TRUE(puzzle->m_skipped);
            game.Step(60);
            Shot(game, (std::string(station.name) + "-skipped.png").c_str());
            CloseMinigame(game);
            ASSERT_TRUE(Settle(game));
            EXPECT_EQ(puzzle->m_state, unsigned(kMinigameDone));
            EXPECT_EQ(SceneName(), "workshop");
            EXPECT_TRUE(Area(station.name)->m_flags & GameplayArea::kComplete);
        }
        Shot(game, "workshop-variantsdone.png");
    });
}

// The meditation game on the workshop's shelf, played to its end: each time
// the sage waits, his wish read from the frame he shows and the statue that
// holds it clicked on the screen; a wrong statue first does nothing. Three
// wishes, all different, end it unskipped.
TEST_F(LocationPlay, TheWorkshopMeditationIsPlayedToItsEnd)
{
    harness->Run([&](GameHarness& game) {
        bool noteSeen = false;
        Minigame* active = OpenStation(game, "meditate", &noteSeen, "meditate");
        ASSERT_NE(active, nullptr);
        ASSERT_TRUE(active->IsKindOf(MinigameMeditate::ClassId()));
        auto* meditate = static_cast<MinigameMeditate*>(active);
        ASSERT_EQ(meditate->m_statues.size(), 4u);
        ASSERT_EQ(meditate->m_matchesLeft, 3u);
        // Statue k's disc, where its image is, on the screen.
        auto const disc = [](unsigned int k) { return TPoint{175 + 150 * static_cast<int>(k), 382}; };
        for (int turn = 0; turn < 3; ++turn) {
            for (int i = 0; i < 400 && meditate->m_grampsState != MinigameMeditate::kGrampsWaiting; ++i)
                game.Step(1);
            ASSERT_EQ(meditate->m_grampsState, unsigned(MinigameMeditate::kGrampsWaiting)) << turn;
            unsigned int const wanted = meditate->m_target - 1;
            if (turn == 0) {
                game.MoveTo(disc(wanted).x, disc(wanted).y);
                game.Step(20);
                Shot(game, "meditate-play.png");
                Click(game, disc((wanted + 1) % 4));
                EXPECT_EQ(meditate->m_matchesLeft, 3u) << "a wrong statue";
                EXPECT_EQ(meditate->m_grampsState, unsigned(MinigameMeditate::kGrampsWaiting));
            }
            Click(game, disc(wanted));
            EXPECT_EQ(meditate->m_matchesLeft, 2u - static_cast<unsigned int>(turn)) << turn;
        }
        EXPECT_TRUE(meditate->m_completed);
        EXPECT_FALSE(meditate->m_skipped);
        std::vector<unsigned int> wishes = meditate->m_usedTargets;
        std::sort(wishes.begin(), wishes.end());
        EXPECT_EQ(std::unique(wishes.begin(), wishes.end()), wishes.end());
        game.Step(40);
        Shot(game, "meditate-finale.png");
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_EQ(meditate->m_state, unsigned(kMinigameDone));
        EXPECT_TRUE(Area("meditate")->m_flags & GameplayArea::kComplete);
    });
}

// The water circuit on the workshop's shelf, as a new player meets it: down
// through the hatch, the circuit clicked, the keeper's line read, the note
// about skipping closed, the help opened and closed, a wet button pressed
// (its lamp flashes and the board empties), then the four buttons of the
// solution clicked, the keeper's last line, and the workshop in play again
// with the circuit shown done.
TEST_F(LocationPlay, TheWorkshopCircuitIsSolvedByClickingItsSolution)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        ASSERT_TRUE(Settle(game));
        Walk(game, "workshophatch", "workshop");
        ClickSpot(game, "circuit");
        Gameplay* screen = Screen();
        ASSERT_NE(screen, nullptr);
        for (int i = 0; i < 60 && screen->m_state != Gameplay::kStateMinigame; ++i)
            game.Step(1);
        Minigame* active = screen->GetActiveMinigame();
        ASSERT_TRUE(active && active->IsKindOf(MinigameGridCircuit::ClassId()));
        auto* circuit = static_cast<MinigameGridCircuit*>(active);
        EXPECT_EQ(circuit->m_sensors.size(), 16u);
        EXPECT_EQ(circuit->m_pipes.size(), 42u);
        bool introSeen = false, noteSeen = false;
        // The note first: its button lies where the dialog is clicked.
        for (int i = 0; i < 900 && circuit->m_state != kMinigamePlaying; ++i) {
            if (circuit->m_tutorialSkip &&
                circuit->m_tutorialSkip->m_tutorialState != MinigameTutorial::kTutorialHidden) {
                noteSeen = true;
                if (circuit->m_tutorialSkip->m_tutorialState == MinigameTutorial::kTutorialShown)
                    ClickWindow(game, "skiptutorialclose");
                else
                    game.Step(1);
            } else if (screen->m_minigameDialogCallback) {
                game.Step(40);
                if (!introSeen)
                    Shot(game, "circuit-intro.png");
                introSeen = true;
                if (screen->m_minigameDialogCallback)
                    Click(game, TPoint{400, 300});
            } else {
                game.Step(1);
            }
        }
        ASSERT_EQ(circuit->m_state, unsigned(kMinigamePlaying));
        EXPECT_TRUE(introSeen);
        EXPECT_TRUE(noteSeen) << "a fresh profile is told about skipping";
        game.Step(30);
        Shot(game, "circuit-board.png");

        // The help (the circuit's own button: the jigsaw has one too), and
        // back.
        TRect rect;
        ASSERT_NE(circuit->m_helpButton, nullptr);
        circuit->m_helpButton->GetWindowRect(&rect);
        Click(game, Centre(rect));
        for (int i = 0; i < 120 && circuit->m_tutorial->m_tutorialState != MinigameTutorial::kTutorialShown; ++i)
            game.Step(1);
        Shot(game, "circuit-help.png");
        ClickWindow(game, "helpclose");
        for (int i = 0; i < 120 && circuit->m_state != kMinigamePlaying; ++i)
            game.Step(1);
        ASSERT_EQ(circuit->m_state, unsigned(kMinigamePlaying));

        auto button = [&](unsigned int k) {
            TVec2 const at = circuit->m_sensors.at(k - 1)->m_buttonSprite->mDrawSpec.Position();
            return TPoint{static_cast<int>(at.x), static_cast<int>(at.y)};
        };
        auto waiting = [&] {
            for (int i = 0; i < 600 && circuit->m_circuitState != kCircuitWaiting; ++i)
                game.Step(1);
            return circuit->m_circuitState == kCircuitWaiting;
        };
        // A mistake first: 1 wets 2, which then fails and empties the board.
        Click(game, button(1));
        ASSERT_TRUE(waiting());
        Click(game, button(2));
        EXPECT_EQ(circuit->m_circuitState, kCircuitFailing);
        Shot(game, "circuit-fail.png");
        ASSERT_TRUE(waiting());
        for (auto const& sensor : circuit->m_sensors)
            EXPECT_FALSE(sensor->m_waterPassed);

        // The solution.
        for (unsigned int k : {2u, 8u, 9u, 15u}) {
            ASSERT_TRUE(waiting()) << k;
            Click(game, button(k));
            EXPECT_EQ(circuit->m_sensors[k - 1]->m_lightState, 1) << k;
            if (k == 9) {
                game.Step(10);
                Shot(game, "circuit-flowing.png");
            }
        }
        for (int i = 0; i < 600 && !circuit->m_completed; ++i)
            game.Step(1);
        EXPECT_TRUE(circuit->m_completed);
        EXPECT_FALSE(circuit->m_skipped);
        game.Step(30);
        Shot(game, "circuit-finale.png");

        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_EQ(circuit->m_state, unsigned(kMinigameDone));
        EXPECT_EQ(SceneName(), "workshop");
        EXPECT_TRUE(Area("circuit")->m_flags & GameplayArea::kComplete);
        Shot(game, "workshop-circuitdone.png");
    });
}

// The workshop's bomb case, as a new player meets it: clicked, its notes
// read, one swap of wires by hand, then left to its skip once the bar has
// filled (the penalty, no bonus). The station ends done and the workshop
// is back in play.
TEST_F(LocationPlay, TheWorkshopBombIsSkipped)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        ASSERT_TRUE(Settle(game));
        Walk(game, "workshophatch", "workshop");
        Shot(game, "workshop-bomb.png");

        // A station clicked, its intro dialog and notes read: the minigame
        // in play, or null.
        auto open = [&](char const* area) -> Minigame* {
            ClickSpot(game, area);
            Gameplay* screen = Screen();
            for (int i = 0; i < 60 && screen->m_state != Gameplay::kStateMinigame; ++i)
                game.Step(1);
            Minigame* active = screen->GetActiveMinigame();
            for (int i = 0; active && i < 900 && active->m_state != kMinigamePlaying; ++i) {
                if (screen->m_minigameDialogCallback) {
                    game.Step(40);
                    Click(game, TPoint{400, 300});
                } else if (active->m_tutorialSkip &&
                           active->m_tutorialSkip->m_tutorialState == MinigameTutorial::kTutorialShown) {
                    ClickWindow(game, active->m_tutorialSkip->GetChildWindow(str("tutorialskipok"), -1));
                } else {
                    game.Step(1);
                }
            }
            return active && active->m_state == kMinigamePlaying ? active : nullptr;
        };

        Minigame* opened = open("bomb");
        ASSERT_TRUE(opened && opened->IsKindOf(MinigameBomb::ClassId()));
        auto* bomb = static_cast<MinigameBomb*>(opened);
        ASSERT_EQ(bomb->m_wires.size(), 5u);
        EXPECT_FALSE(bomb->AllHome());
        // One swap by hand first: two wires change sockets.
        MinigameBombWire* first = bomb->m_wires[0].get();
        TVec3 const from = first->Position();
        Click(game, TPoint{static_cast<int>(bomb->m_wires[0]->Position().x), 400});
        Click(game, TPoint{static_cast<int>(bomb->m_wires[3]->Position().x), 400});
        EXPECT_EQ(bomb->m_swapping, 1u);
        game.Step(20);
        Shot(game, "bomb-swap.png");
        for (int i = 0; i < 200 && bomb->m_swapping; ++i)
            game.Step(1);
        EXPECT_NE(first->Position().x, from.x);

        bomb->m_skipElapsed = bomb->m_skipFillTime - 50;
        for (int i = 0; i < 60 && bomb->m_exitButton->m_disabled; ++i)
            game.Step(1);
        ASSERT_FALSE(bomb->m_exitButton->m_disabled);
        game.Step(30);
        ClickWindow(game, bomb->m_exitButton);
        EXPECT_TRUE(bomb->m_completed);
        EXPECT_TRUE(bomb->m_skipped);
        game.Step(150);
        Shot(game, "bomb-skipped.png");
        // Every wire in its home socket (the sockets lie 90 apart from 220).
        for (auto const& wire : bomb->m_wires)
            EXPECT_FLOAT_EQ(wire->Position().x, 220.0f + 90.0f * static_cast<float>(wire->m_index)) << wire->m_index;
        unsigned int const before = Screen()->m_levelTime;
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_GE(Screen()->m_levelTime, before) << "no bonus for a skip";
        EXPECT_TRUE(Area("bomb")->m_flags & GameplayArea::kComplete);
        EXPECT_EQ(SceneName(), "workshop");
        Shot(game, "workshop-bombdone.png");
    });
}

}  // namespace

// The spyglass skipped once its bar has filled: the finale runs with the
// targets left unfound, no bonus, and the workshop is back in play.
TEST_F(LocationPlay, TheWorkshopSpyglassSkippedReturnsToPlay)
{
    harness->Run([&](GameHarness& game) {
        bool noteSeen = false;
        Minigame* active = OpenStation(game, "spyglass", &noteSeen, false);
        ASSERT_NE(active, nullptr);
        ASSERT_TRUE(active->IsKindOf(MinigameSpyglass::ClassId()));
        auto* spyglass = static_cast<MinigameSpyglass*>(active);
        EXPECT_FALSE(spyglass->m_targets.empty());
        game.MoveTo(300, 200);
        game.Step(20);
        Shot(game, "spyglass-looking.png");
        spyglass->m_skipElapsed = spyglass->m_skipFillTime - 50;
        for (int i = 0; i < 60 && spyglass->m_exitButton->m_disabled; ++i)
            game.Step(1);
        ASSERT_FALSE(spyglass->m_exitButton->m_disabled);
        game.Step(30);
        ClickWindow(game, "exit", spyglass);
        EXPECT_TRUE(spyglass->m_completed);
        EXPECT_TRUE(spyglass->m_skipped);
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_EQ(spyglass->m_state, unsigned(kMinigameDone));
        EXPECT_TRUE(Area("spyglass")->m_flags & GameplayArea::kComplete);
        EXPECT_EQ(SceneName(), "workshop");
    });
}

// Location 1 played from its data alone, as any location can be: every
// item found, every whole object used, the workshop's minigames skipped,
// the torn page mended; the location ends and the next is the player's.
TEST_F(LocationPlay, TheLocationIsPlayedThroughFromItsData)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        EXPECT_TRUE(PlayThrough(game));
        EXPECT_EQ(PlayerData::m_instance->m_location, 1);
        EXPECT_GT(piecesPlaced, 0) << "the torn page was put together";
        game.Step(30);
        Shot(game, "data-complete.png");
    });
}
