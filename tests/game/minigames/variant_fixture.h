// The piece-and-slot variants' fixture: the puzzle fixture's art, parts,
// mouse and ticks, with the window made from the real window-type table
// under a variant's type name.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/windowtypes.h"
#include "tests/game/minigames/jigsaw_fixture.h"

namespace varianttest {

class VariantTest : public jigsawtest::JigsawTest {
protected:
    // The puzzle of type T built from the parts under `type`, the shuffle
    // (and any deal) seeded; null when none was made.
    template <class T>
    T* BuildAs(char const* type, unsigned int seed = 1)
    {
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        if (!modal) {
            modal = PushModal("varianttest");
            modal->SetWindowSize(800, 600);
        }
        std::srand(seed);
        Lua(Description(type).c_str());
        return dynamic_cast<T*>(modal->GetChildWindow(str("jigsaw"), -1));
    }

    // Built and started in a profile that has seen the skip tutorial, with
    // no dialog hook: in play once the entrance has ended.
    template <class T>
    T* PlayAs(char const* type, unsigned int seed = 1)
    {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        T* made = BuildAs<T>(type, seed);
        if (!made)
            return nullptr;
        made->StartMinigame();
        Frames(made);
        return made;
    }

    // Picks the piece up by a click inside it (5 px from its position), then
    // clicks it down at (x, y).
    static void Carry(MinigameJigsaw* j, MinigameJigsawPiece* piece, int x, int y)
    {
        TVec2 const from = Position(piece);
        Click(j, static_cast<int>(from.x) + 5, static_cast<int>(from.y) + 5);
        Click(j, x, y);
    }

    // The demo's puzzle NAME as the play screen makes it: the shared frames'
    // makers from the game's main script (run inside a function, so that the
    // main loop it returns is dropped), then scripts/minigames/NAME.lua in a
    // fresh modal. The puzzle's window, or null.
    TWindow* OpenDemoPuzzle(std::string const& name)
    {
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        modal = PushModal("demo");
        modal->SetWindowSize(800, 600);
        std::ifstream in(std::filesystem::path(NB_BIN_DIR) / "assets/scripts/mainloop.lua");
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (Script()->DoLuaString(str(("local _ = (function()\n" + text + "\nend)()").c_str())) != 0)
            return nullptr;
        Manager()->RunScript(modal, ("scripts/minigames/" + name + ".lua").c_str());
        return FindChild(modal, name);
    }

    static TWindow* FindChild(TWindow* window, std::string const& name)
    {
        if (TWindow* found = window->GetChildWindow(str(name.c_str()), -1))
            return found;
        for (TWindow* child : window->GetChildren())
            if (TWindow* found = FindChild(child, name))
                return found;
        return nullptr;
    }

    // The puzzle drawn as the game draws a minigame: itself, what it lays
    // over its children, then its shown children.
    static void DrawPuzzle(TWindow* puzzle)
    {
        DrawFrame([&] {
            puzzle->Draw();
            puzzle->PostDraw();
            for (TWindow* child : puzzle->GetChildren())
                if (child->IsVisible())
                    child->Draw();
        });
    }
};

}  // namespace varianttest
