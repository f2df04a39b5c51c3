// The piece-and-slot puzzle's fixture: flat-coloured piece and slot
// animations, a puzzle description made from named parts (any of which a
// test may change or leave out), a probe window type that counts the
// finales it starts, a synthetic mouse and hand-driven 16 ms ticks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/settings.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/playerdata.h"
#include "nblib/render/animsprite.h"
#include "nblib/window/windowclass.h"
#include "tests/game/minigames/modal_fixture.h"
#include "tests/support/locationfixture.h"

namespace jigsawtest {
// Counts the finales and the slide completions it is told of.
class JigsawProbe : public MinigameJigsaw {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "JigsawProbe"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameJigsaw::IsKindOf(id); }

    // Counts the finales that start (a completed puzzle starts none).
    void StartFinale(bool skipped) override
    {
        if (!m_completed)
            ++(skipped ? m_skippedFinales : m_solvedFinales);
        MinigameJigsaw::StartFinale(skipped);
    }
    void PieceSlideSkipComplete(TM_Transform* t) override
    {
        ++m_skipArrivals;
        MinigameJigsaw::PieceSlideSkipComplete(t);
    }

    int m_solvedFinales = 0;
    int m_skippedFinales = 0;
    int m_skipArrivals = 0;
};

inline TWindow* JigsawProbeDynamicCreate() { return new JigsawProbe(); }
inline intptr_t JigsawProbe::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("JigsawProbe", &JigsawProbeDynamicCreate);
    return id;
}

// Piece frames: 40 x 40 from their top-left corner (the home), one colour
// each; frame 4 is a small white mark for the pre and post pictures.
constexpr unsigned int kPieceColours[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};
constexpr unsigned int kMarkColour = 0xffffffff;
// Slot frames: 50 x 50 round their centre; frame 1 is the fill.
constexpr unsigned int kSlotColour = 0xff404040;
constexpr unsigned int kFillColour = 0xff808080;
constexpr unsigned int kPostColour = 0xff00ffff;

struct JigsawParts {
    std::map<std::string, std::string> parts = {
        {"base", "modifiers = {}, hintpenalty = { timepenalty = 1000, timefloat = 100, "
                 "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                 "finale = { particlescript = 'gActive = 0', particlelength = 100 }, "
                 "skipbar = { barwidth = 10, timetofillmin = 100000 }"},
        {"keys", "timetoholdpiece = 200, skippiecedelay = 150"},
        {"pieceinfo", "pieceinfo = { image = 'jig/pieces', movetime = 100, timehilight = 100, "
                      "maxalphahilight = 0.5, minalphahilight = 0.25 }"},
        {"slotinfo", "slotinfo = { validdistance = 20 }"},
        // Loose along the bottom, below the board.
        {"pieces", "pieces = { { index = 0, x = 100, y = 400 }, { index = 1, x = 200, y = 400 }, "
                   "{ index = 2, x = 300, y = 400 } }"},
        {"slots", "slots = { slot00 = { x = 150, y = 150, index = { 0 }, sprite = { image = 'jig/slot' } }, "
                  "slot01 = { x = 300, y = 150, index = { 1 }, sprite = { image = 'jig/slot' } }, "
                  "slot02 = { x = 450, y = 150, index = { 2 }, sprite = { image = 'jig/slot' } } }"},
        {"playfield", "playfield = { { x = 0, y = 0, w = 800, h = 300 } }"},
    };

    std::string Description(char const* type = "JigsawProbe") const
    {
        std::string text = std::string("MakeDialog{ ") + type + "{ name = 'jigsaw', x = 0, y = 0, w = 800, h = 600";
        for (auto const& [key, part] : parts)
            if (!part.empty())
                text += ",\n  " + part;
        return text + " } }\n";
    }
};

class JigsawTest : public minigametest::ModalTest, public JigsawParts {
protected:
    JigsawTest()
    {
        WriteMainLoop("");
        std::vector<hudtest::FlatFrame> pieces;
        for (unsigned int colour : kPieceColours)
            pieces.push_back({40, 40, 0, 0, colour});
        pieces.push_back({10, 10, 0, 0, kMarkColour});
        WriteAnimation("jig/pieces", pieces);
        WriteAnimation("jig/slot", {{50, 50, 25, 25, kSlotColour}, {50, 50, 25, 25, kFillColour}});
        WriteAnimation("jig/plainslot", {{50, 50, 25, 25, kSlotColour}});
        locationtest::WriteFlatPng(root / "assets", "jig/post.png", kPostColour, 10, 10);
        locationtest::WriteFlatPng(root / "assets", "jig/flat.png", kSlotColour, 50, 50);
    }

    // Builds the puzzle in a modal of its own, the shuffle seeded; null when
    // none was made.
    JigsawProbe* Build(unsigned int seed = 1)
    {
        Manager()->AddWindowType(str("JigsawProbe"), JigsawProbe::ClassId());
        if (!modal) {
            modal = PushModal("jigsawtest");
            modal->SetWindowSize(800, 600);
        }
        std::srand(seed);
        Lua(Description().c_str());
        TWindow* found = modal->GetChildWindow(str("jigsaw"), -1);
        return found && found->IsKindOf(JigsawProbe::ClassId()) ? static_cast<JigsawProbe*>(found) : nullptr;
    }

    // Built and started in a profile that has seen the skip tutorial, with
    // no dialog hook: in play after the first tick.
    JigsawProbe* BuildPlaying(unsigned int seed = 1)
    {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        JigsawProbe* jigsaw = Build(seed);
        if (!jigsaw)
            return nullptr;
        jigsaw->StartMinigame();
        Frames(jigsaw);
        return jigsaw;
    }

    static void Press(MinigameJigsaw* j, int x, int y)
    {
        MouseAt(x, y);
        j->OnMouseMove(TPoint{x, y});
        j->OnMouseDown(TPoint{x, y});
    }
    static void Release(MinigameJigsaw* j, int x, int y)
    {
        MouseAt(x, y);
        j->OnMouseMove(TPoint{x, y});
        j->OnMouseUp(TPoint{x, y});
    }
    // A click: press and release at once.
    static void Click(MinigameJigsaw* j, int x, int y)
    {
        Press(j, x, y);
        Release(j, x, y);
    }

    // The last frame drawn, as `file` in the folder NB_SCREENSHOT_DIR names,
    // for a person to look at; nothing when it names none.
    static void SaveFrame(std::string const& file)
    {
        char const* dir = std::getenv("NB_SCREENSHOT_DIR");
        if (!dir)
            return;
        TPngSpec spec;
        spec.width = 800;
        spec.height = 600;
        spec.colourType = 2;
        std::vector<unsigned char> rgb(800 * 600 * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 800, 600, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        for (int y = 599; y >= 0; --y)  // GL's rows run bottom up
            spec.samples.insert(spec.samples.end(), rgb.begin() + y * 2400, rgb.begin() + (y + 1) * 2400);
        TBytes const png = MakePng(spec);
        std::ofstream(std::filesystem::path(dir) / file, std::ios::binary)
            .write(reinterpret_cast<char const*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    static MinigameJigsawPiece* Piece(MinigameJigsaw* j, int index)
    {
        for (auto const& p : j->m_pieces)
            if (p->m_index == index)
                return p.get();
        return nullptr;
    }
    static TVec2 Position(MinigameJigsawPiece* p)
    {
        return TVec2(p->m_transform.GetX(), p->m_transform.GetY());
    }
    // Puts the piece last in the list (on top) or first (at the bottom).
    static void Restack(MinigameJigsaw* j, int index, bool top)
    {
        auto& list = j->m_pieces;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i]->m_index != index)
                continue;
            auto piece = list[i];
            list.erase(list.begin() + static_cast<long>(i));
            list.insert(top ? list.end() : list.begin(), piece);
            return;
        }
    }
};

}  // namespace jigsawtest
