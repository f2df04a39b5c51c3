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
        // No tip holds the scene: once the keeper's first line is read, any
        // object is found by the first click on it, the wick (which once
        // had a tip of its own) no sooner than the others.
        ASSERT_TRUE(Settle(game));
        EXPECT_EQ(SceneName(), "study");
        Shot(game, "01-start.png");
        EXPECT_GT(BrightAround(game, TPoint{400, 240}, 200, 40, 8), 100) << "the scene shows";
        EXPECT_TRUE(TutorialShown().empty());
        Find(game, "handle");
        Find(game, "item_hammer_2");
        // The study's door stays shut while the lantern's parts are still
        // to find here.
        EXPECT_EQ(SceneName(), "study");
        EXPECT_FALSE(Area("area_grampsoffice")->IsActive());
        Find(game, "lanternbase");
        int const dialogsBefore = dialogsSeen;
        ClickSpot(game, "chimney");
        // The lantern is whole: its event speaks and opens the door; in the
        // garden the tip to hang it shows where, once it is carried: the
        // post is done, the light comes, and the spyglass's parts come into
        // play.
        ASSERT_TRUE(Settle(game));
        EXPECT_GT(dialogsSeen, dialogsBefore);
        EXPECT_EQ(SceneName(), "study");
        EXPECT_TRUE(Area("area_grampsoffice")->IsActive());
        Walk(game, "area_grampsoffice", "garden");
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

        // The jar fills while the player looks on: nothing stops play, and
        // the first click on an object still finds it (the spyglass's tube
        // once the hint has pointed at it).
        for (int i = 0; i < 4000 && Screen()->m_hud->m_hint->m_state < 3; ++i)
            game.Step(1);
        EXPECT_GE(Screen()->m_hud->m_hint->m_state, 3u);
        EXPECT_EQ(Screen()->m_state, Gameplay::kStatePlay);
        EXPECT_TRUE(TutorialShown().empty());
        TakeHint(game);
        Find(game, "spyglasstube");
        EXPECT_EQ(Screen()->m_hud->m_partsFound, 5u);
        Quit(game);
    });
    // Only the tips whose moment leaves nothing else to search: carrying
    // the lantern to its post, choosing what the hint is for.
    std::vector<std::string> const tipsInOrder = {"tutorial_itemonarea", "tutorial_hintselect"};
    EXPECT_EQ(tipsAnswered, tipsInOrder);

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

            // The find's chime, listened for below, heard whole: the frames
            // keep the device's pace while it plays.
            PaceToDevice(game, true);
            Find(game, "tripod");
            game.Step(60);
            PaceToDevice(game, false);
            Walk(game, "gardendoor", "study");
            Find(game, "eyepiece");
            // The keeper's journal: it flies into the bar's journal button,
            // which opens the book, closed again with a click beside it.
            Find(game, "journalbook");
            ASSERT_TRUE(Settle(game));
            EXPECT_TRUE(Screen()->m_hud->m_journal->m_active);
            ReadJournal(game);
            ASSERT_TRUE(Settle(game));
            EXPECT_TRUE(journalRead);
            ClickSpot(game, "lens");
            ASSERT_TRUE(Settle(game));
            EXPECT_TRUE(Inventory("telescope")->IsComplete());
            Walk(game, "area_grampsoffice", "garden");
            Shot(game, "08-spyglass.png");
            ASSERT_NE(Settings::m_instance, nullptr);
            // The penalties charged so far are in the total already.
            unsigned int penalties = PlayerData::m_instance->m_totalTime;
            unsigned int levelTime = 0;
            // The last use ends the level, and the screen goes with it.
            ASSERT_TRUE(Settle(game));
            ASSERT_TRUE(Inventory("telescope")->IsComplete());
            Click(game, HomeOf(Inventory("telescope")));
            game.Step(20);
            ASSERT_NE(Screen()->m_equippedInventory, nullptr);
            ClickSpot(game, "stand");
            // Set on its stand the spyglass is looked through: each sight
            // due is clicked where it shows (the middle of the screen points
            // its picture takes), the keeper's words read as they come; the
            // bonus comes off the level's time.
            {
                Gameplay* screen = Screen();
                for (int i = 0; i < 300 && screen->m_state != Gameplay::kStateMinigame; ++i)
                    game.Step(1);
                Minigame* active = screen->GetActiveMinigame();
                ASSERT_TRUE(active && active->IsKindOf(MinigameSpyglass::ClassId()));
                auto* spyglass = static_cast<MinigameSpyglass*>(active);
                for (int i = 0; i < 4000 && !spyglass->m_completed; ++i) {
                    if (screen->m_minigameDialogCallback) {
                        game.Step(40);
                        Click(game, TPoint{400, 300});
                    } else if (spyglass->m_tutorialSkip &&
                               spyglass->m_tutorialSkip->m_tutorialState == MinigameTutorial::kTutorialShown) {
                        ClickWindow(game, "tutorialskipok", spyglass);
                    } else if (spyglass->m_state == kMinigamePlaying && spyglass->CurrentTarget()) {
                        long sx = 0, sy = 0, n = 0;
                        for (int y = 0; y < 480; y += 4)
                            for (int x = 0; x < 800; x += 4)
                                if (spyglass->CurrentTarget()->HitTest(TPoint{x, y}, spyglass->m_windowSpec, -1, -1)) {
                                    sx += x;
                                    sy += y;
                                    ++n;
                                }
                        ASSERT_GT(n, 0) << "the sight due shows";
                        size_t const due = spyglass->m_targets.size();
                        TPoint const at{static_cast<int>(sx / n), static_cast<int>(sy / n)};
                        game.MoveTo(at.x, at.y);
                        game.Step(10);
                        if (due == 2)
                            Shot(game, "spyglass-stand.png");
                        Click(game, at);
                        EXPECT_LT(spyglass->m_targets.size(), due) << "found at " << at.x << "," << at.y;
                    } else {
                        game.Step(1);
                    }
                }
                ASSERT_TRUE(spyglass->m_completed);
                EXPECT_FALSE(spyglass->m_skipped);
                CloseMinigame(game);
                // Its bonus may have come off the time charged so far.
                penalties = PlayerData::m_instance->m_totalTime;
            }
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
            EXPECT_NE(top->GetChildWindow(str("gamewindow"), -1), nullptr) << "the map";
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
        // The second after each change noted is listened to: from here on
        // the fades of the game's clock keep the device's pace.
        PaceToDevice(game, true);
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

}  // namespace

// Location 1 played from its data alone, as any location can be: every
// item found, every whole object used, the spyglass skipped, the torn
// page mended; the location ends and the next is the player's.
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
