// What the suites of the safe, the spyglass and the jade coin share: a
// description made from named parts (any of which a case may change or
// leave out), the minigame built from it in a modal of its own, a fresh
// engine for each case of a table, 16 ms ticks followed by the window's
// and its children's per-tick work, and the mouse.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/core/settings.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "tests/game/minigames/modal_fixture.h"

namespace minigamecase {
struct Parts {
    std::map<std::string, std::string> parts;

    // MakeDialog{ type{ name = name, the full screen, every part } }.
    std::string Description(char const* type, char const* name) const
    {
        std::string text = std::string("MakeDialog{ ") + type + "{ name = '" + name + "', x = 0, y = 0, w = 800, h = 600";
        for (auto const& [key, part] : parts)
            if (!part.empty())
                text += ",\n  " + part;
        return text + " } }\n";
    }
};

class MinigameCaseTest : public minigametest::ModalTest {
protected:
    // The window `name` of the description, built with the game's window
    // types in a profile that has seen the skip tutorial; null when the
    // description made none of type T.
    template <class T>
    T* BuildFrom(std::string const& description, char const* name)
    {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        if (!modal) {
            modal = PushModal("minigamecase");
            modal->SetWindowSize(800, 600);
        }
        Lua(description.c_str());
        TWindow* found = modal->GetChildWindow(str(name), -1);
        return found && found->IsKindOf(T::ClassId()) ? static_cast<T*>(found) : nullptr;
    }
    // Ticks, each followed by the window's and its children's own work.
    static void Frames(TWindow* window, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            Tick();
            window->OnTaskAnimate();
            for (TWindow* child : window->GetChildren())
                child->OnTaskAnimate();
        }
    }
    // Frames until done() holds or the limit; the frames run.
    template <class P>
    static int FramesUntil(TWindow* window, P const& done, int limit = 400)
    {
        int n = 0;
        for (; n < limit && !done(); ++n)
            Frames(window);
        return n;
    }
};

}  // namespace minigamecase
