// A location whose last whole object, used on its area, starts a minigame
// and completes that same area in the event it sets off: once the minigame
// is over the screen goes back to play, and the location can be ended.
#include "tests/game/location_play_fixture.h"
#include "tests/game/overlay_assets.h"

namespace {

using locationplay::LocationPlay;

class MinigameOnItsArea : public LocationPlay {
protected:
    MinigameOnItsArea() : overlay(work / "game", std::filesystem::path(NB_BIN_DIR))
    {
        harness.reset();
        harness = std::make_unique<GameHarness>(work / "game");
    }
    gametest::OverlayAssets overlay;
};

TEST_F(MinigameOnItsArea, TheLocationStillEnds)
{
    // Location 1's spyglass: its event completes its stand and names no
    // dialogue here, so nothing but the minigame's end leads back to play.
    overlay.Replace("scripts/locations/1.lua",
                    "minigame = \"spyglass\", dialog = \"done\", areas = { complete = { \"stand\" } }",
                    "minigame = \"spyglass\", areas = { complete = { \"stand\" } }");
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_NE(Screen(), nullptr);
        bool met = false;
        // Played through; the spyglass is skipped, which ends it as solved.
        bool const ended = PlayThrough(game, [&](GameHarness&, Minigame*) { met = true; }, 120);
        EXPECT_TRUE(met) << "the spyglass was met";
        EXPECT_TRUE(ended) << "state " << (Screen() ? Screen()->m_state : -1u);
        EXPECT_EQ(PlayerData::m_instance->m_location, 1);
    });
}

}  // namespace
