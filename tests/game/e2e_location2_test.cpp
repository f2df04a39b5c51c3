// The demo's second location, the harbour, played by a player from a fresh
// start there (EMBERWICK_LOCATION=2): the real program over the staged
// assets (offscreen, fake clock, openal-soft's wave driver capturing the
// sound), clicks whose points come from the location script and the
// objects' masks. Screenshots of each stage are kept in the build folder
// (e2e-location/, named loc2-*).
#include "tests/game/location_play_fixture.h"

namespace {

using locationplay::LocationPlay;

// The location test's fixture, opening location 2 as a new game.
class Harbour : public LocationPlay {
protected:
    Harbour() { setenv("EMBERWICK_LOCATION", "2", 1); }
    ~Harbour() override { unsetenv("EMBERWICK_LOCATION"); }

    // The time the player is charged so far: the level's and the total.
    static int64_t Charged()
    {
        return int64_t(Screen()->m_levelTime) + int64_t(PlayerData::m_instance->m_totalTime);
    }

    // The safe opened by clicks on its drums, each turned on until it shows
    // its symbol of the combination; the finale, the keeper's line.
    void OpenTheSafe(GameHarness& game, MinigameSafe* safe)
    {
        ASSERT_EQ(safe->m_keySections.size(), safe->m_combination.size());
        ASSERT_FALSE(safe->m_keySections.empty());
        EXPECT_FALSE(Area("jadecoin")->IsActive()) << "the safe is shut";
        for (std::size_t i = 0; i < safe->m_keySections.size(); ++i) {
            MinigameSafeKeySection& drum = *safe->m_keySections[i];
            TPoint const middle = Centre(drum.m_symbols[drum.GetSymbol()]->GetRect(drum.m_spec, -1));
            unsigned int clicks = 0;
            while (drum.GetSymbol() != safe->m_combination[i] && clicks <= drum.GetNumberOfSymbols()) {
                Click(game, middle);
                ++clicks;
                for (int k = 0; k < 60 && drum.IsTurning(); ++k)
                    game.Step(1);
                if (i == 1 && clicks == 1)
                    Shot(game, "loc2-03-safe-turning.png");
            }
            EXPECT_EQ(drum.GetSymbol(), safe->m_combination[i]) << "drum " << i;
        }
        game.Step(2);
        EXPECT_TRUE(safe->m_completed);
        EXPECT_FALSE(safe->m_skipped);
        game.Step(40);
        Shot(game, "loc2-04-safe-open.png");
        // Solved, the time it took comes off.
        int64_t const before = Charged();
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_LT(Charged(), before) << "the solved safe's bonus";
        EXPECT_TRUE(Area("safe")->m_flags & GameplayArea::kComplete);
        ASSERT_TRUE(Area("jadecoin")->IsActive()) << "the opened safe waits";
        safeOpened = true;

        // The opened safe clicked: the jade coin rises out of it.
        ClickSpot(game, "jadecoin");
        for (int i = 0; i < 60 && Screen()->m_state != Gameplay::kStateMinigame; ++i)
            game.Step(1);
        Minigame* coin = Screen()->GetActiveMinigame();
        ASSERT_TRUE(coin && coin->IsKindOf(MinigameJadeCoin::ClassId()));
        WatchTheCoin(game, static_cast<MinigameJadeCoin*>(coin));
    }

    // The jade coin: no input, one line from the keeper, then gone.
    void WatchTheCoin(GameHarness& game, MinigameJadeCoin* coin)
    {
        game.Step(60);
        Shot(game, "loc2-05-jadecoin.png");
        for (int i = 0; i < 600 && !Screen()->m_minigameDialogCallback; ++i)
            game.Step(1);
        ASSERT_NE(Screen()->m_minigameDialogCallback, nullptr) << "the keeper speaks";
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_TRUE(coin->m_completed);
        EXPECT_FALSE(coin->IsVisible()) << "nothing of the coin's window stays over the office";
        EXPECT_TRUE(Area("jadecoin")->m_flags & GameplayArea::kComplete);
        coinSeen = true;
    }

    // The jigsaw paused from its menu button and resumed, then skipped once
    // its bar has filled: the penalty is charged, no bonus given.
    void SkipTheJigsaw(GameHarness& game, MinigameJigsaw* jigsaw)
    {
        ASSERT_NE(jigsaw->m_exitButton, nullptr);
        EXPECT_TRUE(jigsaw->m_exitButton->m_disabled) << "no skip before the bar is full";
        game.Step(30);
        ClickWindow(game, "menu", jigsaw);
        game.Step(20);
        ASSERT_EQ(TopName(), "pausedialog");
        EXPECT_TRUE(jigsaw->m_paused);
        ClickWindow(game, "resume");
        game.Step(20);
        ASSERT_EQ(TopName(), "gameplay");
        EXPECT_FALSE(jigsaw->m_paused);
        int64_t const before = Charged();
        SkipMinigame(game, jigsaw);
        EXPECT_TRUE(jigsaw->m_completed);
        int64_t const skipped = Charged();
        EXPECT_GE(skipped, before + 30000) << "the skip's penalty";
        Shot(game, "loc2-06-jigsaw-skipped.png");
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_GE(Charged(), skipped) << "no bonus for a skipped puzzle";
        for (auto const& piece : jigsaw->m_pieces)
            EXPECT_TRUE(piece->m_inSlot) << piece->m_index;
        EXPECT_TRUE(Area("jigsaw")->m_flags & GameplayArea::kComplete);
        Shot(game, "loc2-07-quay.png");
        jigsawSkipped = true;
    }

    bool safeOpened = false, coinSeen = false, jigsawSkipped = false;
};

// The whole location from its data: every hidden object found, the compass
// set in the binnacle and the bell hung on its post, the safe opened by
// computed clicks (then the jade coin), the jigsaw skipped; the torn page
// mended and the location complete. The capture holds the office's music
// and the keeper's voice.
TEST_F(Harbour, TheHarbourIsPlayedThroughFromAFreshStart)
{
    size_t voiceAt = 0;
    std::vector<float> voice;  // the recorded line, read while the game's files are open
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr) << "the location opens on the play screen";
        EXPECT_EQ(SceneName(), "office");
        // The keeper's first line, voiced: where the capture stands as it
        // begins, the music held back while he speaks so that the capture
        // there is his voice.
        GroupVolume* music = AudioManager::m_instance->FindGroup(1001);
        ASSERT_NE(music, nullptr);
        float const musicLevel = music->GetLevel();
        AudioManager::m_instance->SetGroupVolume(1001, 0.0f);
        voice = SoundSamples("dlg_harbourintro");
        // The line is spoken once his dialogue has slid in: noted before the
        // frame that starts it, then four seconds of frames held to the
        // device's pace, however fast or slowly they are drawn.
        ASSERT_TRUE(StepUntilNoted(game, [] { return Playing("dlg_harbourintro"); }, 1200, &voiceAt))
            << "the keeper greets aloud";
        EXPECT_EQ(Screen()->m_state, unsigned(Gameplay::kStateDialog)) << "the keeper greets";
        PaceToDevice(game, true);
        game.Step(40);
        Shot(game, "loc2-01-office.png");
        game.Step(4 * 1000 / 16 - 40);
        PaceToDevice(game, false);
        ASSERT_TRUE(Settle(game));
        AudioManager::m_instance->SetGroupVolume(1001, musicLevel);
        game.Step(60);
        Shot(game, "loc2-02-office-play.png");
        EXPECT_GT(BrightAround(game, TPoint{400, 240}, 200, 60, 8), 200) << "the office by day is bright";

        std::vector<std::string> items;
        for (auto const& scene : Screen()->m_scenes)
            for (auto const& item : scene->m_items)
                items.push_back(item->m_name.c_str());
        EXPECT_GE(items.size(), 10u);

        EXPECT_TRUE(PlayThrough(game, [&](GameHarness& g, Minigame* active) {
            if (active->IsKindOf(MinigameSafe::ClassId()))
                OpenTheSafe(g, static_cast<MinigameSafe*>(active));
            else if (active->IsKindOf(MinigameJigsaw::ClassId()))
                SkipTheJigsaw(g, static_cast<MinigameJigsaw*>(active));
        }));
        EXPECT_TRUE(safeOpened);
        EXPECT_TRUE(coinSeen);
        EXPECT_TRUE(jigsawSkipped);
        EXPECT_GT(piecesPlaced, 0) << "the torn page was put together";
        game.Step(60);
        Shot(game, "loc2-08-map.png");
        EXPECT_EQ(PlayerData::m_instance->m_location, 2) << "the harbour is behind the player";
        // The journey to the next location follows, over the play screen.
        EXPECT_EQ(TopName(), "scripts/map.lua");
        TModalWindow* top = Manager()->GetTopModalWindow();
        ASSERT_NE(top, nullptr);
        EXPECT_NE(top->GetChildWindow(str("gamewindow"), -1), nullptr) << "the map";
    });

    // The office's squeezebox (its chord's F sharp) is heard, and where
    // the keeper greets the player, his voice: the capture's loudness
    // follows the recorded line's syllables.
    std::vector<float> const left = audiotest::ReadLeft(capture.string());
    ASSERT_GT(left.size(), size_t(audiotest::kRate) * 4);
    size_t const window = audiotest::kRate / 20;
    double music = 0;
    for (size_t at = 0; at + window <= left.size(); at += window)
        music = std::max(music, audiotest::Level(left, at, window, 369.99));
    EXPECT_GT(music, 0.005) << "the office's music is heard";
    ASSERT_GT(voice.size(), size_t(audiotest::kRate));
    EXPECT_GT(Follows(left, voiceAt, voice, 2 * size_t(audiotest::kRate)), 0.6) << "the keeper's greeting is heard";
}

// The picture puzzle on the quay, as a new player meets it: the keeper's
// line read, the one-time note about skipping closed, every piece dragged
// from where it lies to its cell, the puzzle whole (its bonus comes off the
// time), the keeper's last line, and the quay in play again with the box
// shown done; the box, done, starts nothing again.
TEST_F(Harbour, TheQuaysJigsawIsSolvedByDragging)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        // Opened by the switch, the profile has learned location 1's tips and
        // notes; this player has yet to meet the note about skipping.
        PlayerData::m_instance->m_tutorialsShown &= ~(1u << 7);
        ASSERT_TRUE(Settle(game));
        Walk(game, "officedoor", "quay");
        Shot(game, "loc2-quay.png");
        bool noteSeen = false;
        Minigame* active = EnterStation(game, "jigsaw", &noteSeen, "loc2-jigsaw");
        ASSERT_NE(active, nullptr);
        ASSERT_TRUE(active->IsKindOf(MinigameJigsaw::ClassId()));
        auto* jigsaw = static_cast<MinigameJigsaw*>(active);
        EXPECT_EQ(jigsaw->m_pieces.size(), 9u);
        EXPECT_EQ(jigsaw->m_slots.size(), 9u);
        EXPECT_TRUE(noteSeen) << "a fresh profile is told about skipping";
        game.Step(20);

        // Each piece from where it lies to its own cell: pressed, carried
        // past the hold time, let go over the cell.
        for (std::size_t s = 0; s < jigsaw->m_slots.size(); ++s) {
            MinigameJigsawSlot* slot = jigsaw->m_slots[s].get();
            MinigameJigsawPiece* piece = nullptr;
            for (auto const& p : jigsaw->m_pieces)
                if (slot->IsCorrectPiece(p.get()))
                    piece = p.get();
            ASSERT_NE(piece, nullptr) << "slot " << s;
            TPoint const from{static_cast<int>(piece->m_transform.GetX()), static_cast<int>(piece->m_transform.GetY())};
            TPoint const to{static_cast<int>(slot->Position().x), static_cast<int>(slot->Position().y)};
            game.MoveTo(from.x, from.y);
            game.Step(2);
            game.Press(from.x, from.y);
            game.Step(2);
            EXPECT_EQ(jigsaw->m_heldPiece, piece) << "slot " << s;
            for (int k = 1; k <= 10; ++k) {
                game.MoveTo(from.x + (to.x - from.x) * k / 10, from.y + (to.y - from.y) * k / 10);
                game.Step(2);
            }
            game.Step(20);
            if (s == 4)
                Shot(game, "loc2-jigsaw-carrying.png");
            game.Release(to.x, to.y);
            for (int i = 0; i < 60 && (jigsaw->m_slideState != 1 || !piece->m_inSlot); ++i)
                game.Step(1);
            EXPECT_TRUE(piece->m_inSlot) << "slot " << s;
            EXPECT_TRUE(slot->HasPiece(piece)) << "slot " << s;
        }
        EXPECT_TRUE(jigsaw->m_completed);
        EXPECT_FALSE(jigsaw->m_skipped);
        game.Step(40);
        Shot(game, "loc2-jigsaw-finale.png");

        int64_t const before = Charged();
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_LT(Charged(), before) << "the solved puzzle's bonus";
        EXPECT_EQ(jigsaw->m_state, unsigned(kMinigameDone));
        EXPECT_EQ(SceneName(), "quay");
        EXPECT_TRUE(Area("jigsaw")->m_flags & GameplayArea::kComplete);
        ClickSpot(game, "jigsaw");
        game.Step(10);
        EXPECT_NE(Screen()->m_state, unsigned(Gameplay::kStateMinigame));
        Walk(game, "quaydoor", "office");
    });
}

}  // namespace
