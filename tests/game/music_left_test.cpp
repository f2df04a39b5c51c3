// Screens that lower the music while they play (a story panel's level, the
// map's zoom, the play screen under the keeper's line) left early through
// the pause dialog's "Main menu": the menu's music is back at the chosen
// level, and stays there. The real program over the staged demo, started
// as a player starts it (the splash makes the volume groups).
#include "framework/adventure/map.h"
#include "framework/audio/volumegroup.h"
#include "tests/game/location_play_fixture.h"

namespace {

using locationplay::LocationPlay;

class MusicLeftEarly : public LocationPlay {
protected:
    MusicLeftEarly() { StartAt(0); }

    static GroupVolume* Group(int id) { return AudioManager::m_instance->FindGroup(id); }
    // The music group's volume against its chosen level (a root: level x
    // fade factor).
    static float MusicShare() { return Group(1001)->GetEffectiveVolume() / Group(1001)->GetLevel(); }
    static bool OnMenu()
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        return TopName() == "main" && top && top->GetChildWindow(str("gamewindow"), -1) &&
               !top->GetChildWindow(str("splash"), -1);
    }
    // Steps until the condition holds; false after limit frames.
    template <class F>
    static bool StepUntil(GameHarness& game, F done, int limit = 1500)
    {
        for (int i = 0; i < limit && !done(); ++i)
            if (!game.Step(1))
                return false;
        return done();
    }
    // The pause dialog by the screen's button, then its "Main menu".
    void LeaveForTheMenu(GameHarness& game, char const* button)
    {
        ClickWindow(game, button);
        ASSERT_TRUE(StepUntil(game, [] { return TopName() == "pausedialog"; }, 200)) << TopName();
        game.Step(20);
        ClickWindow(game, "pausemenu");
        ASSERT_TRUE(StepUntil(game, OnMenu, 400)) << TopName();
    }
};

TEST_F(MusicLeftEarly, TheMenusMusicIsAtTheChosenLevel)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        ASSERT_TRUE(StepUntil(game, OnMenu, 3000)) << "the splash hands over to the menu";
        Settings::m_instance->SetGlobalInt(str("musiclevel"), 800);
        AudioManager::m_instance->SetGroupVolume(1001, 0.8f);
        ASSERT_NEAR(MusicShare(), 1.0f, 1e-4f);

        struct Case {
            char const* what;
            char const* start;  // Lua that opens the screen
            char const* button;  // its way to the pause dialog
            std::function<bool()> lowered;  // the moment the music goes down
            int frames;  // then frames to part way down (and past the screen's own fade-in)
        } const cases[] = {
            {"a story panel", "ShowStory( 1 )", "menu",
             [] { return Group(1002)->IsFading() || Group(1001)->IsFading(); }, 30},
            {"the map during its zoom", "ShowMap()", "menu", [] { return MusicShare() < 0.9f; }, 4},
            {"a location during the keeper's line", "StartAtLocation( 1 ) PlayLocation()", "pause",
             [] { return Screen() && Screen()->m_state == Gameplay::kStateDialog && MusicShare() < 0.9f; }, 4},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            Lua(c.start);
            ASSERT_TRUE(StepUntil(game, c.lowered, 2000)) << "the music is lowered";
            game.Step(c.frames);
            Shot(game, (std::string("music-left-") + c.button + ".png").c_str());
            ASSERT_NO_FATAL_FAILURE(LeaveForTheMenu(game, c.button));
            game.Step(200);  // any ramp still running would have ended
            EXPECT_NEAR(MusicShare(), 1.0f, 1e-4f);
            EXPECT_FLOAT_EQ(Group(1001)->GetLevel(), 0.8f) << "the chosen level, as Options shows it";
            EXPECT_NEAR(Group(1002)->GetEffectiveVolume(), 0.8f, 1e-4f) << "the panels' group is back too";
            EXPECT_FALSE(Group(1001)->IsFading());
        }
    });
}

}  // namespace
