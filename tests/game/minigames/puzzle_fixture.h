// What the alchemy's and the bomb's suites share: the puzzle built from a
// description in a modal of its own (through the game's window-type rows),
// started in a profile that has seen the skip tutorial, hand-driven 16 ms
// ticks with the puzzle's own per-tick work, a synthetic mouse and a fresh
// engine for the next case of a table.
#pragma once

#include <memory>
#include <string>

#include "framework/core/settings.h"
#include "game/minigames/minigame.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/window/windowmanager.h"
#include "tests/game/minigames/modal_fixture.h"

namespace puzzletest {
class PuzzleTest : public minigametest::ModalTest {
protected:
    // The window named `name` that the description makes, of class M; null
    // when none is made.
    template <class M>
    M* BuildFrom(std::string const& description, char const* name)
    {
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        if (!modal) {
            modal = PushModal("puzzletest");
            modal->SetWindowSize(800, 600);
        }
        Lua(description.c_str());
        TWindow* found = modal->GetChildWindow(str(name), -1);
        return found && found->IsKindOf(M::ClassId()) ? static_cast<M*>(found) : nullptr;
    }
    // Started, with no dialog hook: in play after the first tick, or null.
    template <class M>
    static M* StartPlaying(M* made)
    {
        if (!made)
            return nullptr;
        made->StartMinigame();
        Frames(made);
        return made->m_state == kMinigamePlaying ? made : nullptr;
    }
    static void SkipTutorialSeen() { PlayerData::m_instance->m_tutorialsShown = 0x80; }
};

}  // namespace puzzletest
