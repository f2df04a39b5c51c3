// A fixture for minigames described in parts: the description is a window
// of the type under test named `name`, made of named parts (any of which a
// test may change or leave out, "base" holding the minigame base's own
// keys), built in a modal of its own with the frame clock set when a test
// needs a known seed; hand-driven 16 ms ticks.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "game/minigames/minigame.h"
#include "game/playerdata.h"
#include "tests/game/minigames/modal_fixture.h"

namespace minigametest {
class DescribedTest : public minigametest::ModalTest {
protected:
    explicit DescribedTest(char const* name) : m_name(name) { WriteMainLoop(""); }

    // The base's keys: no art, no dialogs, a skip bar that never fills.
    std::map<std::string, std::string> parts = {
        {"base", "modifiers = {}, hintpenalty = { timepenalty = 1000, timefloat = 100, "
                 "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                 "finale = { particlescript = 'gActive = 0', particlelength = 100 }, "
                 "skipbar = { barwidth = 10, timetofillmin = 100000 }"},
    };

    std::string Description(char const* type) const
    {
        std::string text = std::string("MakeDialog{ ") + type + "{ name = '" + m_name + "', x = 0, y = 0, w = 800, h = 600";
        for (auto const& [key, part] : parts)
            if (!part.empty())
                text += ",\n  " + part;
        return text + " } }\n";
    }

    // The window of type T (registered as T's type name) built in a modal
    // of its own, the frame clock set to `now` unless that is 0; null when
    // none was made.
    template <class T>
    T* BuildAs(char const* type, unsigned int now)
    {
        Manager()->AddWindowType(str(type), T::ClassId());
        if (!modal) {
            modal = PushModal("describedtest");
            modal->SetWindowSize(800, 600);
        }
        if (now != 0)
            DeltaTime::m_instance->m_now = now;
        Lua(Description(type).c_str());
        TWindow* found = modal->GetChildWindow(str(m_name.c_str()), -1);
        return found && found->IsKindOf(T::ClassId()) ? static_cast<T*>(found) : nullptr;
    }
    // Started in a profile that has seen the skip tutorial, with no dialog
    // hook: in play after the first tick.
    static void StartPlaying(Minigame* minigame)
    {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        minigame->StartMinigame();
        Frames(minigame);
    }

    template <class P>
    static bool Until(TWindow* window, P const& done, int limit = 200)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Frames(window);
        return done();
    }

    std::string m_name;
};

}  // namespace minigametest
