// What the minigame fixtures share: the HUD parts' fixture with a modal of
// its own for the windows a test makes from descriptions, ticks of 16 ms
// driven by hand, and the mouse placed where (and when) a press or release
// happens.
#pragma once

#include <memory>

#include "framework/core/settings.h"
#include "nblib/window/modalwindow.h"
#include "tests/game/play/hud_fixture.h"

namespace minigametest {

class ModalTest : public hudtest::HudTest {
protected:
    // A fresh engine for the next case of a table.
    void Restart()
    {
        modal = nullptr;
        harness.reset();
        harness = std::make_unique<GameHarness>(root);
    }

    // Ticks with the window's own per-tick work after the transform
    // manager's, as the framework runs them.
    static void Frames(TWindow* window, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            Tick();
            window->OnTaskAnimate();
        }
    }
    // Frames until ms have passed.
    static void FramesFor(TWindow* window, unsigned int ms)
    {
        for (unsigned int t = 0; t < ms; t += 16)
            Frames(window);
    }

    // The pointer at (x, y) by a mouse event of the frame clock's now, as
    // the main loop records each one.
    static void MouseAt(int x, int y)
    {
        Settings::m_instance->m_mousePosition = TPoint{x, y};
        Settings::m_instance->m_mouseEventTime = Now();
    }

    TModalWindow* modal = nullptr;
};

}  // namespace minigametest
