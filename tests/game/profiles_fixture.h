// The real program over the staged demo from a first start (no location
// chosen), for the tests of the profile screen as a player meets it. Frames
// are kept in the build folder (e2e-profiles/).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "framework/shell/selectplayer.h"
#include "tests/game/game_fixture.h"

namespace gametest {

class StagedDemoTest : public GameTest {
protected:
    StagedDemoTest()
    {
        unsetenv("EMBERWICK_LOCATION");
        // The fixture's harness goes first: its end gives the clock back.
        harness.reset();
        harness = std::make_unique<GameHarness>(fs::path(NB_BIN_DIR));
        shots = fs::path(NB_BIN_DIR).parent_path() / "e2e-profiles";
        fs::create_directories(shots);
    }

    // A child of the top modal window, by name.
    static TWindow* Window(char const* name)
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        return top ? top->GetChildWindow(str(name), -1) : nullptr;
    }
    // The profile screen, while it is the game window.
    static TSelectPlayer* ProfileScreen()
    {
        TWindow* w = Window("gamewindow");
        return w && w->IsKindOf(TSelectPlayer::ClassId()) ? static_cast<TSelectPlayer*>(w) : nullptr;
    }

    fs::path shots;
};

}  // namespace gametest
