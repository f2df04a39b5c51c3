// The demo's whole road as a player takes it, through the real program over
// the staged assets (offscreen, fake clock, a fresh user folder, the wave
// driver capturing the sound): the splash, the profile screen, the menu's
// greeting, the options, a new game, the story panels, the map's journeys,
// the locations, the credits and the best times. Locations not staged yet
// are reported on the menu, and the road goes on from the next one with the
// profile set there, as a player who had played it would stand. Screenshots
// of each stage are kept in the build folder (e2e-mainroad/).
#include "tests/game/location_play_fixture.h"

#include "framework/adventure/map.h"
#include "framework/shell/highscore.h"
#include "framework/shell/mainmenu.h"
#include "framework/shell/selectplayer.h"
#include "framework/shell/splashscreen.h"
#include "framework/shell/storyboard.h"
#include "framework/shell/storyboardcell.h"
#include "framework/shell/textscroll.h"
#include "framework/widgets/slider.h"
#include "tests/support/scorerows.h"


namespace {

namespace fs = std::filesystem;
using locationplay::LocationPlay;

class MainRoad : public LocationPlay {
protected:
    MainRoad()
    {
        StartAt(0);
        shots = fs::path(NB_BIN_DIR).parent_path() / "e2e-mainroad";
        fs::create_directories(shots);
    }

    template <class W>
    static W* Find(char const* name)
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        TWindow* w = top ? top->GetChildWindow(str(name), -1) : nullptr;
        return w && w->IsKindOf(W::ClassId()) ? static_cast<W*>(w) : nullptr;
    }
    static std::string TextOf(char const* name)
    {
        TText* text = Find<TText>(name);
        return text ? text->GetText().c_str() : "<none>";
    }
    // Steps until the condition holds, at most `frames` frames.
    template <class F>
    static bool StepUntil(GameHarness& game, F condition, int frames = 2000)
    {
        for (int i = 0; i < frames && !condition(); ++i)
            if (!game.Step(1))
                break;
        return condition();
    }
    static bool Amber(unsigned char const* p) { return p[0] > 170 && p[1] > 90 && p[2] < 140 && p[0] > p[2] + 60; }

    // The splash to its end, or skipped by a key: the menu follows.
    void PassSplash(GameHarness& game, bool watch)
    {
        ASSERT_TRUE(StepUntil(game, [] { return Find<SplashScreen>("splash") != nullptr; }, 10));
        SplashScreen* splash = Find<SplashScreen>("splash");
        if (watch) {
            ASSERT_TRUE(StepUntil(game, [&] { return splash->GetSplashState() == SplashScreen::kPublisher; }, 10));
            game.Step(40);
            Shot(game, "01-branding.png");
            // The jingle starts with the mark's flight: its place in the
            // capture is noted before the frame that starts it.
            jingle = SoundSamples("jingle");
            ASSERT_TRUE(StepUntilNoted(game, [] { return Playing("jingle"); }, 700, &jingleAt));
            EXPECT_GE(splash->GetSplashState(), SplashScreen::kLogoIntro) << "the jingle goes with the mark's flight";
            // The splash keeps the game's clock and the jingle the device's:
            // while it plays, the frames are held to the device's pace, so
            // that the splash does not move on before it is heard whole.
            PaceToDevice(game, true);
            size_t const jingleFrames = jingle.size() * 1000 / 16 / audiotest::kRate + 1;
            size_t frame = 0;
            // The mark whole over the candlelight, its name in amber.
            while (splash->GetSplashState() != SplashScreen::kLogoHold && frame < 600 && game.Step(1))
                ++frame;
            ASSERT_EQ(splash->GetSplashState(), SplashScreen::kLogoHold);
            game.Step(60);
            frame += 60;
            Shot(game, "02-logo.png");
            EXPECT_GT(CountPixels(game, TRect{200, 400, 600, 450}, Amber), 200) << "the name under the mark";
            EXPECT_GT(CountPixels(game, TRect{325, 330, 355, 370}, [](unsigned char const* p) { return p[0] > 220; }), 20)
                << "the flame at the nib";
            EXPECT_GT(splash->GetRecords().size(), 10000u) << "the mark flew together from its pixels";
            EXPECT_NE(TextOf("copyright").find("Quillfen"), std::string::npos) << TextOf("copyright");
            if (frame < jingleFrames)
                game.Step(int(jingleFrames - frame));
            PaceToDevice(game, false);
        } else {
            // A key ends the branding; the next, once the mark flies, the
            // mark.
            game.Step(5);
            game.Key(SDLK_SPACE);
            game.Step(2);
            EXPECT_EQ(splash->GetSplashState(), SplashScreen::kPublisherOutro) << "the key skipped the branding";
            ASSERT_TRUE(StepUntil(game, [&] { return splash->GetSplashState() == SplashScreen::kLogoIntro; }, 100));
            game.Step(5);
            game.Key(SDLK_SPACE);
            game.Step(2);
            EXPECT_EQ(splash->GetSplashState(), SplashScreen::kOutro) << "the key skipped the mark";
        }
        // The menu, or the profile screen over it on a first start.
        ASSERT_TRUE(StepUntil(game, [] { return Find<TMainMenu>("gamewindow") || Find<TSelectPlayer>("gamewindow"); },
                              900))
            << TopName();
    }

    // Waits for the menu to come up and take clicks (its fade-in over).
    static bool MenuReady(GameHarness& game, int frames = 300)
    {
        return StepUntil(game, [] {
            TMainMenu* menu = Find<TMainMenu>("gamewindow");
            return menu && menu->GetState() == GameWindow::kActive;
        }, frames);
    }

    // A new player named on the profile screen (which a first start opens
    // over the menu).
    void CreatePlayer(GameHarness& game, char const* name)
    {
        ASSERT_TRUE(StepUntil(game, [] { return Find<TSelectPlayer>("gamewindow") != nullptr; }, 300));
        game.Step(30);
        game.Type(name);
        game.Step(5);
        Shot(game, "03-profile.png");
        ClickWindow(game, "create");
        ASSERT_TRUE(StepUntil(game, [] { return Find<TSelectPlayer>("gamewindow") == nullptr; }, 100));
    }

    // Waits for the story panel, skips its first cell once when asked
    // (a click on the cell's skip box), and watches it to its end: the map
    // or the credits follow.
    void WatchPanel(GameHarness& game, char const* shot, bool skipOnce)
    {
        ASSERT_TRUE(StepUntil(game, [] { return Find<Storyboard>("storyboard") != nullptr; }, 200)) << TopName();
        Storyboard* story = Find<Storyboard>("storyboard");
        panelsSeen++;
        if (skipOnce) {
            ASSERT_TRUE(StepUntil(game, [&] { return story->GetPhase() == 1 || story->GetPhase() == 0; }, 1200));
            ASSERT_TRUE(StepUntil(game, [&] { return story->GetCurrentIndex() == 0; }, 1200));
            game.Step(60);
            Shot(game, (std::string(shot) + "-cell.png").c_str());
            StoryboardCell& cell = *story->GetCells()[0];
            bool clicked = false;
            for (int y = 0; y < 600 && !clicked; y += 3)
                for (int x = 0; x < 800 && !clicked; x += 3)
                    if (cell.HitTest(TPoint{x, y})) {
                        Click(game, TPoint{x + 1, y + 1});
                        clicked = true;
                    }
            if (story->GetCells().size() > 1) {
                EXPECT_TRUE(clicked) << "the first cell has a skip box";
                EXPECT_NE(story->GetCurrentIndex(), 0) << "the skip moved on";
            }
        }
        ASSERT_TRUE(StepUntil(game, [] { return Find<Storyboard>("storyboard") == nullptr; }, 6000)) << TopName();
    }

    // The map's journey to its end: the location, or the menu's notice when
    // the location is not staged. True when the play screen came.
    bool RideMap(GameHarness& game, char const* shot)
    {
        EXPECT_TRUE(StepUntil(game, [] { return Find<Map>("gamewindow") != nullptr; }, 300)) << TopName();
        if (!Find<Map>("gamewindow"))
            return false;
        // At a location's end the map over the play screen opens the full
        // one: each step finds the map on top again.
        EXPECT_TRUE(StepUntil(game, [] { return Find<Map>("gamewindow") && Find<Map>("gamewindow")->GetMapState() == 2; }, 800));
        game.Step(60);
        Shot(game, shot);
        EXPECT_TRUE(StepUntil(game, [] { return Screen() != nullptr || Find<TMainMenu>("gamewindow") != nullptr; },
                              1500))
            << TopName();
        return Screen() != nullptr;
    }

    static bool Staged(int location)
    {
        return fs::exists(fs::path(NB_BIN_DIR) / "assets/scripts/locations" / (std::to_string(location) + ".lua"));
    }

    // The location in play to its end, played from its data: every object
    // found, every inventory used, every exit walked, the minigames skipped.
    void FinishLocation(GameHarness& game, int location)
    {
        ASSERT_NE(Screen(), nullptr);
        EXPECT_EQ(PlayerData::m_instance->GetCurrentLocation(false), unsigned(location));
        game.Step(60);
        Shot(game, ("location" + std::to_string(location) + ".png").c_str());
        EXPECT_TRUE(PlayThrough(game)) << "location " << location << " played to its end";
        locationsPlayed.push_back(location);
    }

    // Five minutes a place, and a second more for each place before it.
    static unsigned int LevelTime(int location) { return 300000u + 1000u * unsigned(location); }

    // Where a player who had finished the location before would stand: the
    // map to the next one.
    static void StandBefore(int location, unsigned int totalTime)
    {
        PlayerData* player = PlayerData::m_instance;
        player->m_location = static_cast<uint8_t>(location - 1);
        player->m_gameState = 1;
        player->m_totalTime = totalTime;
        player->SaveProfile();
    }

    int panelsSeen = 0;
    std::vector<int> locationsPlayed;
    // Where the capture holds the jingle, the second panel's first line and
    // location 1's music, with the jingle's and the line's own samples.
    size_t jingleAt = 0, voiceAt = 0, musicAt = 0;
    std::vector<float> jingle, voice;
};

// The whole road in one go, on a fresh user folder.
TEST_F(MainRoad, FromTheSplashToTheBestTimes)
{
#ifdef NB_SANITIZED
    GTEST_SKIP() << "too long for a sanitized build: the eighth location's checkpoint plays its end there";
#endif
    harness->Run([&](GameHarness& game) {
        PassSplash(game, true);
        // No player yet: the profile screen comes over the menu.
        CreatePlayer(game, "Wren");
        ASSERT_TRUE(MenuReady(game));
        ASSERT_TRUE(StepUntil(game, [] { return TextOf("welcome") == "Welcome, Wren"; }, 60)) << TextOf("welcome");
        game.Step(30);
        Shot(game, "04-menu.png");
        EXPECT_GT(CountPixels(game, TRect{300, 424, 500, 450}, [](unsigned char const* p) { return p[0] > 200 && p[1] > 160; }),
                  40)
            << "the welcome is drawn";

        // Options: the music slider dragged to the left; Done stores it.
        ClickWindow(game, "options");
        ASSERT_TRUE(StepUntil(game, [] { return Find<Slider>("musiclevelslider") != nullptr; }, 60));
        game.Step(30);
        Slider* music = Find<Slider>("musiclevelslider");
        TRect rail;
        music->GetWindowRect(&rail);
        float const before = music->GetValue();
        int const y = (rail.top + rail.bottom) / 2;
        int const from = rail.left + 18 + static_cast<int>(before * float(rail.right - rail.left - 36));
        game.MoveTo(from, y);
        game.Step(2);
        game.Press(from, y);
        game.Step(2);
        game.MoveTo(rail.left + 60, y);
        game.Step(4);
        game.Release(rail.left + 60, y);
        game.Step(4);
        Shot(game, "05-options.png");
        EXPECT_LT(music->GetValue(), before - 0.2f) << "the slider moved";
        float const level = music->GetValue();
        ClickWindow(game, "done");
        game.Step(20);
        EXPECT_EQ(Settings::m_instance->GetGlobalInt(str("musiclevel"), -1), static_cast<int>(level * 1000));

        // New game, confirmed: the first panel (one skip), the map, location 1.
        ClickWindow(game, "newgame");
        game.Step(20);
        ASSERT_EQ(TopName(), "confirm");
        ClickWindow(game, "confirmyes");
        WatchPanel(game, "06-panel1", true);
        unsigned int total = 0;
        for (int location = 1; location <= 9; ++location) {
            SCOPED_TRACE(location);
            std::string const mapShot = "map" + std::to_string(location) + ".png";
            if (!RideMap(game, mapShot.c_str())) {
                // Not staged: the menu says so; the player stands before
                // the next one.
                EXPECT_FALSE(Staged(location));
                EXPECT_NE(TextOf("notice").find(std::to_string(location)), std::string::npos) << TextOf("notice");
                if (location == 1)
                    Shot(game, "notice.png");
                total = PlayerData::m_instance->m_totalTime + LevelTime(location);
                if (location == 8) {
                    StandBefore(9, total);
                    PlayerData::m_instance->m_gameState = 2;
                } else {
                    StandBefore(location + 1, total);
                }
                if (location == 9) {
                    // The credits as the end of the ninth would roll them.
                    PlayerData::m_instance->SaveHighScore();
                    PlayerData::m_instance->NewGame();
                    Lua("gCreditsFrom = nil PushModal( 'gameplay' ) ReadFile( 'scripts/creditsroll.lua' )");
                    break;
                }
                ASSERT_TRUE(MenuReady(game));
                ClickWindow(game, "play");
            } else {
                unsigned int const before = PlayerData::m_instance->m_totalTime;
                if (location == 1) {
                    MarkSoundChange("location 1");
                    musicAt = soundChanges.back().second;
                }
                FinishLocation(game, location);
                if (location == 9)
                    break;
                // The location's time is booked: the total grows.
                EXPECT_GT(PlayerData::m_instance->m_totalTime, before);
                total = PlayerData::m_instance->m_totalTime;
            }
            if (location == 8) {
                // The keeper's lines over the panel, its music silenced so
                // that the capture there is his voice.
                Silence("music_tale");
                voice = SoundSamples("dlg_panel2_crystal");
                ASSERT_TRUE(StepUntilNoted(game, [] { return Playing("dlg_panel2_crystal"); }, 2000, &voiceAt));
                // The panel's bubbles keep the game's clock and the voice
                // the device's: for the first line the frames are held to
                // the device's pace, so that the line is heard whole
                // however fast they are drawn.
                PaceToDevice(game, true);
                game.Step(int(voice.size() * 1000 / 16 / audiotest::kRate) + 60);
                PaceToDevice(game, false);
                WatchPanel(game, "panel2", false);
                AudioManager::Release(silenced.back());
                silenced.pop_back();
            }
        }
        // The finale, the credits rolling, the best times with the player's.
        WatchPanel(game, "panel3", false);
        ASSERT_TRUE(StepUntil(game, [] { return Find<TextScroll>("gamewindow") != nullptr; }, 200)) << TopName();
        game.Step(600);
        Shot(game, "credits.png");
        ASSERT_TRUE(StepUntil(game, [] { return Find<Highscore>("gamewindow") != nullptr; }, 6000)) << TopName();
        game.Step(40);
        Shot(game, "scores.png");
        // The player's total time stands at its rank among the defaults',
        // and its row is drawn there.
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back({TextOf(("textname" + std::to_string(i)).c_str()),
                            TextOf(("textscore" + std::to_string(i)).c_str())});
        unsigned int const kept = static_cast<unsigned int>(Settings::m_instance->GetCurrentScore());
        EXPECT_GE(kept, total);
        unsigned int const defaults[] = {2300000, 2825000, 3340000, 3855000, 4370000};
        int const rank = static_cast<int>(std::count_if(std::begin(defaults), std::end(defaults),
                                                        [&](unsigned int d) { return d < kept; }));
        if (rank < 5) {
            EXPECT_EQ(rows[rank].first, "Wren");
            TWindow* row = Find<TText>(("textname" + std::to_string(rank)).c_str());
            ASSERT_NE(row, nullptr);
            TRect r;
            row->GetWindowRect(&r);
            EXPECT_GT(CountPixels(game, TRect{r.left, r.top, r.left + 80, r.bottom},
                            [](unsigned char const* p) { return p[0] < 110 && p[1] < 90; }),
                      15)
                << "the player's row is drawn";
        } else {
            for (auto const& row : rows)
                EXPECT_NE(row.first, "Wren");
        }
        for (auto const& row : rows)
            EXPECT_NE(row.second, "00:00:00") << "no empty time among the rows: " << row.first;
        EXPECT_NE(TextOf("yourtime").find("Wren"), std::string::npos) << TextOf("yourtime");
        EXPECT_EQ(panelsSeen, 3);
        ClickWindow(game, "scoresmenu");
        ASSERT_TRUE(MenuReady(game));
        Quit(game);
    });
    // The capture holds the splash's jingle, the keeper's voice over the
    // second panel and location 1's music.
    std::vector<float> const left = audiotest::ReadLeft(capture.string());
    size_t const second = audiotest::kRate;
    // Kept beside the shots to be listened to.
    std::error_code copied;
    fs::copy_file(capture, shots / "capture.wav", fs::copy_options::overwrite_existing, copied);
    ASSERT_GT(jingle.size(), second);
    EXPECT_GT(Follows(left, jingleAt, jingle, 2 * second), 0.6) << "the jingle is heard";
    ASSERT_GT(voice.size(), second);
    EXPECT_GT(Follows(left, voiceAt, voice, 8 * second), 0.6) << "the keeper's voice is heard at " << voiceAt;
    ASSERT_GT(musicAt, 0u);
    std::vector<double> const music = Envelope(left, musicAt, 20 * second, second / 20);
    ASSERT_FALSE(music.empty());
    EXPECT_GT(*std::max_element(music.begin(), music.end()), 0.02) << "location 1's music is heard";

    // What the road leaves in the user folder (the preferences, the scores),
    // kept beside the shots: the fuzz targets' seeds come from there.
    std::error_code ec;
    fs::copy(harness->UserFolder(), shots / "userfolder",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

// A player who leaves in the middle of a location finds it again after a
// restart, through the menu's Play.
TEST_F(MainRoad, PlayRestoresALocationLeftHalfPlayed)
{
    if (!Staged(1))
        GTEST_SKIP() << "location 1 is not staged";
    harness->Run([&](GameHarness& game) {
        PassSplash(game, false);
        CreatePlayer(game, "Ash");
        ASSERT_TRUE(MenuReady(game));
        StandBefore(1, 0);
        ClickWindow(game, "play");
        ASSERT_TRUE(RideMap(game, "restore-map.png"));
        // The wick is found; then the game is left.
        ASSERT_TRUE(Settle(game));
        ClickSpot(game, "item_hammer_2");
        ASSERT_TRUE(Settle(game));
        ASSERT_TRUE(Item("item_hammer_2")->IsFound());
        Quit(game);
    });
    harness->Run([&](GameHarness& game) {
        PassSplash(game, false);
        ASSERT_TRUE(MenuReady(game));
        EXPECT_EQ(TextOf("welcome"), "Welcome, Ash");
        EXPECT_EQ(PlayerData::m_instance->GetGameState(), 3);
        ClickWindow(game, "play");
        ASSERT_TRUE(StepUntil(game, [] { return Screen() != nullptr; }, 100)) << TopName();
        game.Step(40);
        Shot(game, "restored.png");
        EXPECT_TRUE(Item("item_hammer_2")->IsFound()) << "the wick found before the restart";
    });
}

// The profile screen: a second player starts afresh (not with the first
// one's progress), selecting a player brings theirs back, and a player is
// deleted only once the question is answered.
TEST_F(MainRoad, ProfilesAreMadeSelectedAndDeletedAfterAQuestion)
{
    harness->Run([&](GameHarness& game) {
        PassSplash(game, false);
        CreatePlayer(game, "Ash");
        ASSERT_TRUE(MenuReady(game));
        PlayerData::m_instance->m_totalTime = 777000;
        PlayerData::m_instance->m_location = 3;
        PlayerData::m_instance->SaveProfile();
        auto openProfiles = [&] {
            ClickWindow(game, "profiles");
            ASSERT_TRUE(StepUntil(game, [] { return Find<TSelectPlayer>("gamewindow") != nullptr; }, 100));
            game.Step(30);
        };
        openProfiles();
        CreatePlayer(game, "Bee");
        ASSERT_TRUE(MenuReady(game));
        EXPECT_EQ(TextOf("welcome"), "Welcome, Bee");
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, 0u) << "a new player starts afresh";
        EXPECT_EQ(PlayerData::m_instance->m_location, 0);

        openProfiles();
        ClickWindow(game, "button0");
        ClickWindow(game, "select");
        ASSERT_TRUE(MenuReady(game));
        EXPECT_EQ(TextOf("welcome"), "Welcome, Ash");
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, 777000u) << "Ash's progress is back";

        openProfiles();
        ClickWindow(game, "button1");
        ClickWindow(game, "delete");
        game.Step(20);
        ASSERT_EQ(TopName(), "confirm");
        Shot(game, "profile-delete.png");
        EXPECT_EQ(Settings::m_instance->GetNumUsers(), 2u) << "nothing deleted before the answer";
        ClickWindow(game, "confirmno");
        game.Step(10);
        EXPECT_EQ(Settings::m_instance->GetNumUsers(), 2u);
        ClickWindow(game, "delete");
        game.Step(20);
        ClickWindow(game, "confirmyes");
        game.Step(20);
        EXPECT_EQ(Settings::m_instance->GetNumUsers(), 1u);
        EXPECT_EQ(std::string(Settings::m_instance->GetCurrentUserName().c_str()), "Ash");
    });
}

// The current player 0 deleted: the next one, now player 0, finishes the
// road; the best times show that player's own time under that player's
// name, and nothing of the deleted player. The profiles are made, chosen and
// deleted on the profile screen; the road is taken up at the ninth location,
// whose end comes at once (its play to the end is the checkpoint's below),
// and the credits are skipped to the times, as a player may.
TEST_F(MainRoad, TheNextPlayerAfterADeletedFirstOneFinishesUnderTheirOwnName)
{
#ifdef NB_SANITIZED
    GTEST_SKIP() << "too long for a sanitized build";
#endif
    if (!Staged(9))
        GTEST_SKIP() << "location 9 is not staged yet";
    harness->Run([&](GameHarness& game) {
        auto openProfiles = [&] {
            ClickWindow(game, "profiles");
            ASSERT_TRUE(StepUntil(game, [] { return Find<TSelectPlayer>("gamewindow") != nullptr; }, 100));
            game.Step(30);
        };
        PassSplash(game, false);
        CreatePlayer(game, "Ash");
        ASSERT_TRUE(MenuReady(game));
        // Ash's time, better than any the next player can make here.
        PlayerData::m_instance->m_totalTime = 500000;
        PlayerData::m_instance->SaveHighScore();
        openProfiles();
        CreatePlayer(game, "Bee");
        ASSERT_TRUE(MenuReady(game));
        openProfiles();
        ClickWindow(game, "button0");
        ClickWindow(game, "select");
        ASSERT_TRUE(MenuReady(game));
        ASSERT_EQ(Settings::m_instance->GetCurrentUser(), 0);
        ASSERT_EQ(TextOf("welcome"), "Welcome, Ash");

        openProfiles();
        ClickWindow(game, "button0");
        ClickWindow(game, "delete");
        game.Step(20);
        ASSERT_EQ(TopName(), "confirm");
        Shot(game, "first-deleted-question.png");
        ClickWindow(game, "confirmyes");
        game.Step(20);
        Shot(game, "first-deleted-list.png");
        ASSERT_EQ(Settings::m_instance->GetNumUsers(), 1u);
        ClickWindow(game, "back");
        ASSERT_TRUE(MenuReady(game));
        ASSERT_TRUE(StepUntil(game, [] { return TextOf("welcome") == "Welcome, Bee"; }, 60)) << TextOf("welcome");
        EXPECT_EQ(Settings::m_instance->GetCurrentScore(), 0) << "Bee has no time yet";

        StandBefore(9, 1200000);
        ClickWindow(game, "play");
        ASSERT_TRUE(RideMap(game, "first-deleted-map9.png"));
        ASSERT_TRUE(Settle(game));
        Screen()->m_levelTime = 300000;
        Screen()->LevelComplete();
        WatchPanel(game, "first-deleted-panel3", true);
        ASSERT_TRUE(StepUntil(game, [] { return Find<TextScroll>("gamewindow") != nullptr; }, 300)) << TopName();
        game.Step(60);
        ClickWindow(game, "skip");
        ASSERT_TRUE(StepUntil(game, [] { return Find<Highscore>("gamewindow") != nullptr; }, 600)) << TopName();
        game.Step(40);
        Shot(game, "first-deleted-scores.png");
        EXPECT_EQ(Settings::m_instance->GetCurrentScore(), 1500000) << "Bee's time is kept under Bee";
        EXPECT_NE(TextOf("yourtime").find("Bee"), std::string::npos) << TextOf("yourtime");
        // Bee's 25 minutes rank first among the defaults, under Bee's name.
        EXPECT_EQ(TextOf("textname0"), "Bee");
        for (int i = 0; i < 5; ++i)
            EXPECT_NE(TextOf(("textname" + std::to_string(i)).c_str()), "Ash");
        EXPECT_EQ(testsupport::ScoreRows(*Settings::m_instance->GetHiscores()), "Bee=1500000")
            << "the deleted player's time went with the player";
        ClickWindow(game, "scoresmenu");
        ASSERT_TRUE(MenuReady(game));
        Quit(game);
    });
    // What the road leaves, kept beside the shots to be started again.
    std::error_code ec;
    fs::copy(harness->UserFolder(), shots / "first-deleted-userfolder",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

// A profile set at a location reaches the next hop: the map after the
// second and the fifth, the second panel after the eighth, then the ninth
// and the credits. The eighth's is the road a sanitized build plays.
class Checkpoint : public MainRoad, public ::testing::WithParamInterface<int> {};

TEST_P(Checkpoint, ReachesItsNextHop)
{
    int const location = GetParam();
#ifdef NB_SANITIZED
    if (location != 8)
        GTEST_SKIP() << "a sanitized build plays the eighth location's checkpoint only";
#endif
    if (!Staged(location))
        GTEST_SKIP() << "location " << location << " is not staged yet: its checkpoint waits";
    harness->Run([&](GameHarness& game) {
        PassSplash(game, false);
        if (Find<TSelectPlayer>("gamewindow") || Settings::m_instance->GetNumUsers() == 0)
            CreatePlayer(game, "Checkpoint");
        ASSERT_TRUE(MenuReady(game));
        StandBefore(location, 1200000);
        ClickWindow(game, "play");
        ASSERT_TRUE(RideMap(game, ("checkpoint" + std::to_string(location) + "-map.png").c_str()));
        FinishLocation(game, location);
        if (location == 8) {
            WatchPanel(game, "checkpoint8-panel2", false);
            ASSERT_TRUE(RideMap(game, "checkpoint8-map9.png"));
            FinishLocation(game, 9);
            WatchPanel(game, "checkpoint8-panel3", false);
            EXPECT_TRUE(StepUntil(game, [] { return Find<TextScroll>("gamewindow") != nullptr; }, 200));
        } else {
            EXPECT_TRUE(StepUntil(game, [] { return Find<Map>("gamewindow") != nullptr; }, 300)) << TopName();
            EXPECT_EQ(PlayerData::m_instance->GetCurrentLocation(false), unsigned(location + 1));
        }
        // Escape as the map takes over: the question stays until answered.
        Quit(game);
    });
}

INSTANTIATE_TEST_SUITE_P(MainRoad, Checkpoint, ::testing::Values(2, 5, 8),
                         [](::testing::TestParamInfo<int> const& info) {
                             return "Location" + std::to_string(info.param);
                         });

}  // namespace
