// The piece-and-slot variants' fixture: the puzzle fixture's art, parts,
// mouse and ticks, with the window made from the real window-type table
// under a variant's type name.
#pragma once

#include <cstdlib>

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
};

}  // namespace varianttest
