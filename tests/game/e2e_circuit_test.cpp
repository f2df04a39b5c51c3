// The demo's water circuit played by a player: the real program over the
// staged assets (offscreen, fake clock), the circuit built from its script
// into the play screen as the location's list would, the intro dialog
// closed, the help read, and the puzzle solved by clicking the four
// buttons of its solution. Screenshots are kept in the build folder
// (e2e-circuit/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/core/settings.h"
#include "game/minigames/minigamegridcircuit.h"
#include "game/minigames/minigametutorial.h"
#include "game/play/gameplay.h"
#include "game/playerdata.h"
#include "nblib/render/animsprite.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "tests/game/game_fixture.h"
#include "tests/support/gameharness.h"

namespace {

namespace fs = std::filesystem;

class CircuitPlay : public gametest::GameTest {
protected:
    CircuitPlay()
    {
        shots = fs::path(NB_BIN_DIR).parent_path() / "e2e-circuit";
        fs::create_directories(shots);
        harness.reset();
        harness = std::make_unique<GameHarness>(fs::path(NB_BIN_DIR));
    }

    static Gameplay* Screen()
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        TWindow* w = top ? top->GetChildWindow(str("playscreen"), -1) : nullptr;
        return w && w->IsKindOf(Gameplay::ClassId()) ? static_cast<Gameplay*>(w) : nullptr;
    }
    void Shot(GameHarness& game, char const* name) { EXPECT_TRUE(game.GrabFrame(shots / name)) << name; }
    static void Click(GameHarness& game, TPoint p)
    {
        game.MoveTo(p.x, p.y);
        game.Step(2);
        game.ClickAt(p.x, p.y);
        game.Step(2);
    }
    // The middle of sensor k's button, where the location script put it.
    static TPoint ButtonOf(MinigameGridCircuit* c, unsigned int k)
    {
        TVec2 const at = c->m_sensors.at(k - 1)->m_buttonSprite->mDrawSpec.Position();
        return TPoint{static_cast<int>(at.x), static_cast<int>(at.y)};
    }
    // Steps until the condition holds; false when it never does.
    template <class P>
    static bool StepUntil(GameHarness& game, P const& done, int limit = 600)
    {
        for (int i = 0; i < limit && !done(); ++i)
            game.Step(1);
        return done();
    }

    fs::path shots;
};

TEST_F(CircuitPlay, TheCircuitIsSolvedByClickingItsSolution)
{
    harness->Run([&](GameHarness& game) {
        MakePlayer("Tester");
        // Every tip has been seen (the skip tutorial too): the help comes up
        // only on asking.
        PlayerData::m_instance->m_tutorialsShown = ~0u;
        ASSERT_TRUE(StepUntil(game, [] { return Screen() != nullptr; }));
        Gameplay* screen = Screen();
        game.Step(30);

        // Built into the play screen from its script, as the location's
        // "minigames" list builds it (the script's text run at once: the
        // screen's own script waits in its loop), and started as an event
        // starts it.
        std::ifstream in(fs::path(NB_BIN_DIR) / "assets/scripts/minigames/circuit.lua");
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        Manager()->DoLuaString(screen, str(text.c_str()));
        TWindow* found = screen->GetChildWindow(str("circuit"), -1);
        ASSERT_TRUE(found && found->IsKindOf(MinigameGridCircuit::ClassId()));
        auto* circuit = static_cast<MinigameGridCircuit*>(found);
        ASSERT_FALSE(circuit->m_broken);
        ASSERT_EQ(circuit->m_sensors.size(), 16u);
        ASSERT_EQ(circuit->m_pipes.size(), 42u);
        // The keeper's lines belong to the location that lists the
        // circuit; without them its dialogs pass at once.
        circuit->m_dialogHook = nullptr;
        screen->m_minigames[str("circuit")] = circuit;
        screen->m_activeMinigame = screen->m_minigames.find(str("circuit"));
        screen->m_state = Gameplay::kStateMinigame;
        circuit->StartMinigame();

        ASSERT_TRUE(StepUntil(game, [&] { return circuit->m_state == kMinigamePlaying; }));
        game.Step(40);
        Shot(game, "02-board.png");

        // The help, and back.
        TWindow* help = circuit->GetChildWindow(str("help"), -1);
        ASSERT_NE(help, nullptr);
        TRect rect;
        help->GetWindowRect(&rect);
        Click(game, TPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        ASSERT_TRUE(StepUntil(game, [&] { return circuit->m_state == kMinigameDialog; }));
        game.Step(60);
        Shot(game, "03-help.png");
        TWindow* close = circuit->GetChildWindow(str("helpclose"), -1);
        ASSERT_NE(close, nullptr);
        close->GetWindowRect(&rect);
        Click(game, TPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        ASSERT_TRUE(StepUntil(game, [&] { return circuit->m_state == kMinigamePlaying; }));
        game.Step(30);

        // The solution, one button at a time once the water has settled.
        unsigned int const solution[] = {2, 8, 9, 15};
        for (unsigned int k : solution) {
            ASSERT_TRUE(StepUntil(game, [&] { return circuit->m_circuitState == kCircuitWaiting; }));
            Click(game, ButtonOf(circuit, k));
            EXPECT_EQ(circuit->m_sensors[k - 1]->m_lightState, 1) << k;
            if (k == 8) {
                game.Step(12);
                Shot(game, "04-flowing.png");
            }
        }
        ASSERT_TRUE(StepUntil(game, [&] { return circuit->m_completed; }));
        EXPECT_FALSE(circuit->m_skipped);
        game.Step(20);
        Shot(game, "05-solved.png");
        for (auto const& sensor : circuit->m_sensors)
            EXPECT_TRUE(sensor->m_waterPassed);

        // The finale runs out; the circuit fades and hands back.
        ASSERT_TRUE(StepUntil(game, [&] { return circuit->m_state == kMinigameDone; }, 1200));
        EXPECT_TRUE(StepUntil(game, [&] { return screen->m_state != Gameplay::kStateMinigame; }));
    });
}

}  // namespace
