// Moments of the demo's minigames played through the real program with the
// mouse (the game harness, SDL's own event queue): the torn page of
// location 1 with its start piece taken out and carried, the alchemy's help
// opened while a drop falls, and the tiles and the water circuit skipped and
// watched afterwards. Each minigame is opened by its location's event, as
// the location's end or its station would; screenshots of each moment are
// kept in the build folder (e2e-location/mg-*.png).
#include "tests/game/location_play_fixture.h"

#include "game/minigames/minigamealchemygem.h"
#include "game/minigames/minigamealchemyvial.h"
#include "game/minigames/minigamegridcircuitsensor.h"
#include "game/minigames/minigamejournal.h"
#include "game/minigames/minigamepuzzleslidetile.h"

namespace {

using locationplay::LocationPlay;

class MinigameMoments : public LocationPlay {
protected:
    // The location's start read, every tip learned: the play screen in play.
    void Begin(GameHarness& game)
    {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        PlayerData::m_instance->m_tutorialsShown = 0xff;
        ASSERT_TRUE(Settle(game));
    }
    // The location's event that opens a minigame, run as its station would:
    // the minigame once in play.
    Minigame* OpenBy(GameHarness& game, char const* event, char const* shots)
    {
        Screen()->m_pendingEvent = str(event);
        EXPECT_TRUE(Settle(game, 1500, true)) << event;
        bool noteSeen = false;
        return OpenMinigame(game, &noteSeen, shots);
    }
    // A point where the sprite (drawn under spec) is opaque, looked for on
    // a 3-pixel grid round its position.
    static bool OnSprite(TSprite& sprite, TDrawSpec const& spec, TPoint* out)
    {
        TVec2 const at = sprite.mDrawSpec.Position();
        for (int dy = -60; dy <= 60; dy += 3)
            for (int dx = -60; dx <= 60; dx += 3) {
                TPoint const p{static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy};
                if (sprite.HitTest(p, spec, 127, -1)) {
                    *out = p;
                    return true;
                }
            }
        return false;
    }
    // Steps while watching: how many of the samples found the board moving.
    template <class Moving>
    static int Watch(GameHarness& game, unsigned int ms, Moving const& moving)
    {
        int moved = 0;
        for (unsigned int t = 0; t < ms; t += 16) {
            game.Step(1);
            moved += moving() ? 1 : 0;
        }
        return moved;
    }
};

TEST_F(MinigameMoments, TheTornPagesStartPieceIsCarriedAtThePointer)
{
    harness->Run([&](GameHarness& game) {
        Begin(game);
        // The location's end: its torn page.
        ASSERT_TRUE(Screen()->ShowJournalMinigame());
        MinigameJournal* journal = Screen()->m_journal;
        ASSERT_NE(journal, nullptr);
        for (int i = 0; i < 900 && journal->m_state != kMinigamePlaying; ++i) {
            if (Screen()->m_minigameDialogCallback) {
                game.Step(40);
                Click(game, TPoint{400, 300});
            } else {
                game.Step(1);
            }
        }
        ASSERT_EQ(journal->m_state, kMinigamePlaying);
        for (int i = 0; i < 100 && journal->m_slideState != 1; ++i)
            game.Step(1);
        MinigameJigsawPiece* start = nullptr;
        MinigameJigsawSlot* its = nullptr;
        for (auto const& slot : journal->m_slots)
            if (!slot->m_pieces.empty()) {
                its = slot.get();
                start = slot->m_pieces.front();
            }
        ASSERT_NE(start, nullptr) << "the page has a piece in place at the start";
        Shot(game, "mg-journal-start.png");

        // Pressed on it and dragged up the right page, off the cells.
        TPoint on;
        ASSERT_TRUE(OnSprite(*start->m_sprite, TDrawSpec(), &on));
        game.MoveTo(on.x, on.y);
        game.Step(2);
        game.Press(on.x, on.y);
        game.Step(2);
        ASSERT_EQ(journal->m_heldPiece, start);
        TPoint const to{700, 470};
        for (int k = 1; k <= 10; ++k) {
            game.MoveTo(on.x + (to.x - on.x) * k / 10, on.y + (to.y - on.y) * k / 10);
            game.Step(2);
        }
        game.Step(10);
        Shot(game, "mg-journal-carry.png");
        // Drawn with its home point (the corner it is placed by) under the
        // pointer, not hundreds of pixels away.
        TVec2 const drawn = TVec2(start->m_transform.GetX(), start->m_transform.GetY());
        TVec2 const offset = journal->m_heldSpec.Position();
        EXPECT_NEAR(drawn.x + offset.x, static_cast<float>(to.x), 1.0f);
        EXPECT_NEAR(drawn.y + offset.y, static_cast<float>(to.y), 1.0f);
        // Let go on the board but on no cell: it slides back into its own.
        game.Release(to.x, to.y);
        game.Step(2);
        EXPECT_EQ(journal->m_heldPiece, nullptr);
        for (int i = 0; i < 100 && journal->m_slideState != 1; ++i)
            game.Step(1);
        game.Step(20);
        EXPECT_TRUE(its->HasPiece(start));
        Shot(game, "mg-journal-dropped.png");

        // A loose piece dropped on a cell that is not its own comes back.
        MinigameJigsawPiece* loose = nullptr;
        MinigameJigsawSlot* wrong = nullptr;
        for (auto const& piece : journal->m_pieces)
            if (!piece->m_inSlot)
                loose = piece.get();
        ASSERT_NE(loose, nullptr);
        for (auto const& slot : journal->m_slots)
            if (slot->m_pieces.empty() && !slot->IsCorrectPiece(loose))
                wrong = slot.get();
        ASSERT_NE(wrong, nullptr);
        TVec2 const home = loose->m_home;
        ASSERT_TRUE(OnSprite(*loose->m_sprite, TDrawSpec(), &on));
        Click(game, on);
        ASSERT_EQ(journal->m_heldPiece, loose);
        TPoint const cell{static_cast<int>(wrong->Position().x), static_cast<int>(wrong->Position().y)};
        game.MoveTo(cell.x, cell.y);
        game.Step(4);
        Click(game, cell);
        game.Step(40);
        EXPECT_FALSE(loose->m_inSlot);
        EXPECT_NEAR(loose->m_transform.GetX(), home.x, 0.5f);
        EXPECT_NEAR(loose->m_transform.GetY(), home.y, 0.5f);
        Shot(game, "mg-journal-wrongdrop.png");
    });
}

TEST_F(MinigameMoments, TheAlchemysHelpOpenedDuringAPourLetsTheDropCount)
{
    StartAt(3);
    harness->Run([&](GameHarness& game) {
        Begin(game);
        auto* alchemy = dynamic_cast<MinigameAlchemy*>(OpenBy(game, "playalchemy", nullptr));
        ASSERT_NE(alchemy, nullptr);
        MinigameAlchemyGem* gem = alchemy->CurrentGem();
        ASSERT_NE(gem, nullptr);
        char const letter = gem->m_needed[0];
        int x = 0;
        for (auto const& vial : alchemy->m_vials)
            if (vial->m_index.length() == 1 && vial->m_index[0] == letter)
                x = static_cast<int>(vial->m_body->mDrawSpec.Position().x);
        ASSERT_NE(x, 0);
        Click(game, TPoint{x, 320});
        ASSERT_EQ(alchemy->m_busy, 1);
        // The help, while the vial tilts and the drop is still to fall.
        ClickWindow(game, "help", alchemy);
        EXPECT_EQ(alchemy->m_state, unsigned(kMinigameDialog));
        game.Step(12);
        Shot(game, "mg-alchemy-help-pour.png");
        for (int i = 0; i < 300 && (alchemy->m_busy || alchemy->m_selectedVial); ++i)
            game.Step(1);
        EXPECT_EQ(gem->m_added.length(), 1u) << "the drop that landed under the help counts";
        EXPECT_EQ(alchemy->m_state, unsigned(kMinigameDialog));
        Shot(game, "mg-alchemy-help-landed.png");
        game.Step(20);
        ClickWindow(game, "tutorialok", alchemy);
        for (int i = 0; i < 100 && alchemy->m_state != kMinigamePlaying; ++i)
            game.Step(1);
        EXPECT_EQ(alchemy->m_state, unsigned(kMinigamePlaying));
        game.Step(10);
        Shot(game, "mg-alchemy-after-help.png");
    });
}

TEST_F(MinigameMoments, TheTilesSkippedStayStill)
{
    StartAt(3);
    harness->Run([&](GameHarness& game) {
        Begin(game);
        auto* slide = dynamic_cast<MinigamePuzzleSlide*>(OpenBy(game, "playslide", nullptr));
        ASSERT_NE(slide, nullptr);
        SkipMinigame(game, slide);
        game.Step(40);  // both fades are over
        Shot(game, "mg-tiles-skipped.png");
        std::vector<TVec2> placed;
        for (auto const& cell : slide->m_cells)
            placed.push_back(cell->m_tile ? TVec2(cell->m_tile->m_transform.GetX(), cell->m_tile->m_transform.GetY()) : TVec2());
        int const moved = Watch(game, 5000, [&] {
            bool busy = TransformManager::m_instance->HasTarget(&slide->m_boardTransform);
            for (std::size_t k = 0; k < slide->m_cells.size(); ++k)
                if (TileSlot* cell = slide->m_cells[k].get(); cell->m_tile)
                    busy |= TransformManager::m_instance->HasTarget(&cell->m_tile->m_transform) ||
                            cell->m_tile->m_transform.GetX() != placed[k].x ||
                            cell->m_tile->m_transform.GetY() != placed[k].y;
            return busy;
        });
        EXPECT_EQ(moved, 0);
        EXPECT_TRUE(slide->IsSolved());
        Shot(game, "mg-tiles-5s-later.png");
    });
}

TEST_F(MinigameMoments, TheCircuitSkippedDuringAFailureStaysStill)
{
    StartAt(5);
    harness->Run([&](GameHarness& game) {
        Begin(game);
        auto* circuit = dynamic_cast<MinigameGridCircuit*>(OpenBy(game, "playcircuit", nullptr));
        ASSERT_NE(circuit, nullptr);
        // A button pressed, then one its water reached: the failure flash.
        auto press = [&](MinigameGridCircuitSensor* sensor) {
            TPoint on;
            ASSERT_TRUE(OnSprite(*sensor->m_buttonSprite, circuit->m_windowSpec, &on));
            Click(game, on);
        };
        MinigameGridCircuitSensor* first = circuit->m_sensors.front().get();
        press(first);
        for (int i = 0; i < 600 && circuit->m_circuitState != kCircuitWaiting; ++i)
            game.Step(1);
        MinigameGridCircuitSensor* wet = nullptr;
        for (auto const& sensor : circuit->m_sensors)
            if (sensor.get() != first && sensor->m_waterPassed)
                wet = sensor.get();
        ASSERT_NE(wet, nullptr);
        press(wet);
        ASSERT_EQ(circuit->m_circuitState, kCircuitFailing);
        Shot(game, "mg-circuit-failing.png");
        SkipMinigame(game, circuit);
        game.Step(60);  // both fades are over
        Shot(game, "mg-circuit-skipped.png");
        std::vector<int> lights;
        for (auto const& sensor : circuit->m_sensors)
            lights.push_back(sensor->m_lightState);
        int const moved = Watch(game, 5000, [&] {
            bool busy = TransformManager::m_instance->HasTarget(&circuit->m_boardTransform);
            for (std::size_t k = 0; k < circuit->m_sensors.size(); ++k)
                busy |= circuit->m_sensors[k]->m_lightState != lights[k];
            return busy;
        });
        EXPECT_EQ(moved, 0);
        EXPECT_NE(std::count(lights.begin(), lights.end(), 1), 0) << "the solution is lit";
        Shot(game, "mg-circuit-5s-later.png");
    });
}

}  // namespace
