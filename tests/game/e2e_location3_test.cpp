// The demo's third location played through by a player, from a fresh start
// at it (EMBERWICK_LOCATION=3): the apothecary's cellar by furnace light and
// his herb garden in the rain. Every hidden object is found by clicks whose
// points come from the location script and the objects' masks, the bellows
// bring the furnace's blaze, the herbs in the still open the alchemy
// (solved by the moves its gems ask for), the tiled picture's sliding
// puzzle is skipped, and the torn page ends the location. Screenshots of
// each stage are kept in the build folder (e2e-location/loc3-*.png).
#include "tests/game/location_play_fixture.h"

#include "framework/adventure/gameplaylayer.h"
#include "framework/adventure/gameplayparticle.h"
#include "framework/audio/volumegroup.h"
#include "framework/dialogue/characterdialogcontroller.h"

namespace {

namespace fs = std::filesystem;
using locationplay::LocationPlay;

class ApothecaryPlay : public LocationPlay {
protected:
    ApothecaryPlay() { setenv("EMBERWICK_LOCATION", "3", 1); }
    ~ApothecaryPlay() override { unsetenv("EMBERWICK_LOCATION"); }

    // The tips were learned in location 1: a player arriving here has seen
    // them all.
    static void TipsLearned() { PlayerData::m_instance->m_tutorialsShown = 0x7f; }

    static GameplayLayer* Layer(char const* name)
    {
        for (auto const& scene : Screen()->m_scenes)
            if (GameplayLayer* layer = scene->GetLayer(str(name)))
                return layer;
        return nullptr;
    }
    static GameplayParticle* Particles(char const* name)
    {
        for (auto const& scene : Screen()->m_scenes)
            for (auto const& particle : scene->m_particles)
                if (particle->m_name == str(name))
                    return particle.get();
        return nullptr;
    }

    // Every item of the scene shown whose inventory is in play and that is
    // still to find, found in the script's order.
    void FindEverythingHere(GameHarness& game)
    {
        for (auto const& scene : Screen()->m_scenes) {
            if (scene.get() != Screen()->m_currentScene)
                continue;
            std::vector<std::string> names;
            for (auto const& item : scene->m_items)
                if (item->IsActive() && !item->IsFound())
                    names.push_back(item->m_name.c_str());
            for (std::string const& name : names)
                Find(game, name.c_str());
        }
    }
};

TEST_F(ApothecaryPlay, TheLocationPlaysThroughWithAlchemySolvedAndTheTilesSkipped)
{
    size_t voiceAt = 0;
    std::vector<float> voice;  // the recorded line, read while the game's files are open
    // The location's data loads and plays without a report.
    ::testing::internal::CaptureStderr();
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr) << "the switch opens location 3 on the play screen";
        TipsLearned();
        EXPECT_EQ(PlayerData::m_instance->GetCurrentLocation(false), 3u);
        EXPECT_EQ(SceneName(), "cellar");
        ASSERT_TRUE(Settle(game));
        EXPECT_GE(dialogsSeen, 1) << "the keeper's first words";
        Shot(game, "loc3-01-cellar.png");
        EXPECT_GT(BrightAround(game, TPoint{400, 240}, 200, 40, 8), 100) << "the scene shows";

        // The furnace, clicked while low, has the keeper say so aloud (the
        // voice's place in the capture is noted here, the music held back
        // while he speaks so that the capture there is his voice).
        GroupVolume* music = AudioManager::m_instance->FindGroup(1001);
        ASSERT_NE(music, nullptr);
        float const musicLevel = music->GetLevel();
        AudioManager::m_instance->SetGroupVolume(1001, 0.0f);
        game.Step(2);
        voice = SoundSamples("dlg_furnacelow");
        // The line is spoken once the dialogue has slid in: noted before the
        // frame that starts it, then four seconds of frames held to the
        // device's pace, however fast or slowly they are drawn.
        TPoint const furnace = MaskPoint(SpotOf("furnace"));
        game.MoveTo(furnace.x, furnace.y);
        game.Step(2);
        game.ClickAt(furnace.x, furnace.y);
        ASSERT_TRUE(StepUntilNoted(game, [] { return Playing("dlg_furnacelow"); }, 600, &voiceAt))
            << "the keeper speaks aloud";
        EXPECT_EQ(Screen()->m_state, Gameplay::kStateDialog);
        PaceToDevice(game, true);
        game.Step(4 * 1000 / 16);
        PaceToDevice(game, false);
        ASSERT_TRUE(Settle(game));
        AudioManager::m_instance->SetGroupVolume(1001, musicLevel);

        // The parts of the bellows and the herbs, in both places.
        FindEverythingHere(game);
        Walk(game, "cellardoor", "herbgarden");
        Shot(game, "loc3-02-garden.png");
        // The rain falls: the sky a few frames later is not the sky before.
        {
            ASSERT_NE(Layer("rain"), nullptr);
            EXPECT_TRUE(Layer("rain")->IsActive());
            auto sky = [&] { return RectPixels(game, TRect{100, 40, 500, 140}); };
            auto const before = sky();
            game.Step(4);
            EXPECT_NE(sky(), before) << "the rain falls";
            ASSERT_NE(Particles("raindrops"), nullptr);
            EXPECT_TRUE(Particles("raindrops")->IsActive());
        }
        FindEverythingHere(game);
        EXPECT_TRUE(Inventory("bellows")->IsComplete());
        EXPECT_TRUE(Inventory("herbs")->IsComplete());
        Walk(game, "gardenhatch", "cellar");

        // The bellows on the furnace: the blaze lights the cellar and its
        // sparks fly; the still can take the herbs.
        int const before = BrightAround(game, TPoint{220, 300}, 120, 150, 6);
        EXPECT_FALSE(Layer("blaze")->IsActive());
        Use(game, "bellows", "furnace");
        EXPECT_TRUE(Area("furnace")->m_flags & GameplayArea::kComplete);
        EXPECT_TRUE(Layer("blaze")->IsActive());
        EXPECT_TRUE(Particles("sparks")->IsActive());
        EXPECT_TRUE(Area("alembic")->IsActive());
        game.Step(60);
        Shot(game, "loc3-03-blaze.png");
        EXPECT_GT(BrightAround(game, TPoint{220, 300}, 120, 150, 6), before + 20) << "the furnace lights the cellar";

        // The herbs in the still: the alchemy, solved by pouring for each gem
        // the letters it needs from the vial that carries each.
        Minigame* opened = Use(game, "herbs", "alembic", "loc3-alchemy");
        ASSERT_TRUE(opened && opened->IsKindOf(MinigameAlchemy::ClassId()));
        auto* alchemy = static_cast<MinigameAlchemy*>(opened);
        ASSERT_EQ(alchemy->m_gems.size(), 3u);
        ASSERT_EQ(alchemy->m_vials.size(), 3u);
        int pours = 0;
        for (auto const& gem : alchemy->m_gems) {
            std::string const needed = gem->m_needed.c_str();
            for (char letter : needed) {
                int x = 0;
                for (auto const& vial : alchemy->m_vials)
                    if (vial->m_index.length() == 1 && vial->m_index[0] == letter)
                        x = static_cast<int>(vial->m_body->mDrawSpec.Position().x);
                ASSERT_NE(x, 0) << letter;
                Click(game, TPoint{x, 320});
                ASSERT_EQ(alchemy->m_busy, 1) << letter;
                if (++pours == 2) {
                    game.Step(22);
                    Shot(game, "loc3-04-alchemy-pour.png");
                }
                for (int i = 0; i < 300 && (alchemy->m_busy || alchemy->m_selectedVial); ++i)
                    game.Step(1);
            }
        }
        EXPECT_TRUE(alchemy->m_completed);
        EXPECT_FALSE(alchemy->m_skipped);
        for (auto const& gem : alchemy->m_gems)
            EXPECT_EQ(gem->m_state, MinigameAlchemyGem::kGemComplete);
        game.Step(40);
        Shot(game, "loc3-05-alchemy-solved.png");
        Screen()->m_levelTime = 600000;
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_LT(Screen()->m_levelTime, 600000u) << "the bonus came off the time";
        EXPECT_TRUE(Area("alembic")->m_flags & GameplayArea::kComplete);
        EXPECT_TRUE(Area("mosaic")->IsActive());

        // The tiled picture: one tile slid by hand, then skipped once the bar
        // has filled; the board comes back solved, and no bonus.
        Walk(game, "cellardoor", "herbgarden");
        bool noteSeen = false;
        opened = EnterStation(game, "mosaic", &noteSeen, "loc3-slide");
        ASSERT_TRUE(opened && opened->IsKindOf(MinigamePuzzleSlide::ClassId()));
        auto* slide = static_cast<MinigamePuzzleSlide*>(opened);
        ASSERT_EQ(slide->m_cells.size(), 16u);
        game.Step(20);
        std::size_t from = 0;
        while (from < 16 && !slide->m_cells[from]->HitTest(slide->m_cells[from]->Corner()))
            ++from;
        ASSERT_LT(from, 16u);
        TileSlot* gap = slide->m_cells[from]->EmptyNeighbour();
        std::shared_ptr<Tile> const tile = slide->m_cells[from]->m_tile;
        TRect const cell = slide->m_cells[from]->m_area;
        Click(game, TPoint{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        EXPECT_EQ(gap->m_tile, tile);
        for (int i = 0; i < 60 && slide->m_slideState != 1; ++i)
            game.Step(1);
        Shot(game, "loc3-06-slide.png");
        slide->m_skipElapsed = slide->m_skipFillTime - 50;
        for (int i = 0; i < 60 && slide->m_exitButton->m_disabled; ++i)
            game.Step(1);
        ASSERT_FALSE(slide->m_exitButton->m_disabled);
        game.Step(30);
        ClickWindow(game, slide->m_exitButton);
        EXPECT_TRUE(slide->m_completed);
        EXPECT_TRUE(slide->m_skipped);
        for (int i = 0; i < 120 && !slide->IsSolved(); ++i)
            game.Step(1);
        EXPECT_TRUE(slide->IsSolved());
        unsigned int const beforeClose = Screen()->m_levelTime;
        CloseMinigame(game);
        ASSERT_TRUE(Settle(game));
        EXPECT_GE(Screen()->m_levelTime, beforeClose) << "no bonus for a skip";
        EXPECT_TRUE(Area("mosaic")->m_flags & GameplayArea::kComplete);
        EXPECT_TRUE(Item("tornpage03")->IsActive());
        Shot(game, "loc3-07-tiles-done.png");

        // Every object but the page is found by now.
        for (auto const& scene : Screen()->m_scenes)
            for (auto const& item : scene->m_items)
                EXPECT_TRUE(item->IsFound() || item->m_name == str("tornpage03")) << item->m_name.c_str();

        // The torn page: found, its puzzle mended piece by piece, and the
        // location ends.
        ClickSpot(game, "tornpage03");
        int reading = 0;
        for (int i = 0; i < 4000 && Screen() && !Screen()->m_levelComplete; ++i) {
            if (Screen()->m_state == Gameplay::kStateJournalMinigame && Screen()->m_journal)
                PlayJournalPuzzle(game, Screen()->m_journal, &reading);
            else if (Screen()->m_state == Gameplay::kStateDialog && ++reading >= 40) {
                reading = 0;
                Click(game, TPoint{400, 300});
            } else {
                game.Step(1);
            }
        }
        EXPECT_TRUE(puzzleShot) << "the journal's puzzle was played";
        EXPECT_EQ(piecesPlaced, 5) << "five loose pieces, one in place from the start";
        game.Step(60);
        Shot(game, "loc3-08-map.png");
        EXPECT_EQ(PlayerData::m_instance->m_location, 3) << "on to location 4";
        // The journey to the next location follows, over the play screen.
        EXPECT_EQ(TopName(), "scripts/map.lua");
        TModalWindow* top = Manager()->GetTopModalWindow();
        ASSERT_NE(top, nullptr);
        EXPECT_NE(top->GetChildWindow(str("gamewindow"), -1), nullptr) << "the map";
    });

    std::string const errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("ERROR"), std::string::npos) << errors;

    // The capture holds the cellar's music (its C drone) and, where the
    // keeper spoke about the furnace, his voice: the capture's loudness
    // follows the recorded line's syllables.
    std::vector<float> const left = audiotest::ReadLeft(capture.string());
    ASSERT_GT(left.size(), size_t(audiotest::kRate));
    size_t const window = audiotest::kRate / 20;
    double music = 0;
    for (size_t at = 0; at + window <= left.size(); at += window)
        music = std::max(music, audiotest::Level(left, at, window, 130.81));
    EXPECT_GT(music, 0.01) << "the music is heard";

    ASSERT_GT(voice.size(), size_t(audiotest::kRate));
    EXPECT_GT(Follows(left, voiceAt, voice, 60 * (audiotest::kRate / 40)), 0.6) << "the keeper's voice is heard";
}

}  // namespace
