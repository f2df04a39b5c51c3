// The water circuit's fixture: flat-coloured buttons (two frames), bulbs
// (three) and pipes, a location script written for a grid of any number of
// rows, a circuit description made from named parts (any of which a test
// may change or leave out), a probe type that counts its finales, and
// hand-driven 16 ms ticks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/settings.h"
#include "game/minigames/minigamegridcircuit.h"
#include "game/playerdata.h"
#include "nblib/window/windowclass.h"
#include "tests/game/minigames/modal_fixture.h"

namespace circuittest {
class CircuitProbe : public MinigameGridCircuit {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "CircuitProbe"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameGridCircuit::IsKindOf(id); }

    void StartFinale(bool skipped) override
    {
        if (!m_completed)
            ++(skipped ? m_skippedFinales : m_solvedFinales);
        MinigameGridCircuit::StartFinale(skipped);
    }

    int m_solvedFinales = 0;
    int m_skippedFinales = 0;
};

inline TWindow* CircuitProbeDynamicCreate() { return new CircuitProbe(); }
inline intptr_t CircuitProbe::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("CircuitProbe", &CircuitProbeDynamicCreate);
    return id;
}

// Buttons 30 x 30 and bulbs 16 x 16 from their top-left corners; the
// button's second frame is its hover picture, the bulb's frames off, lit,
// failed. Pipes are 40 x 40, top half one colour, bottom half another.
constexpr unsigned int kButtonColour = 0xff806040;
constexpr unsigned int kButtonHover = 0xffa08060;
constexpr unsigned int kBulbOff = 0xff303030;
constexpr unsigned int kBulbLit = 0xffffff00;
constexpr unsigned int kBulbFailed = 0xffff0000;
constexpr unsigned int kPipeTop = 0xff0000ff;
constexpr unsigned int kPipeBottom = 0xff00ff00;
constexpr int kPipeSize = 40;

// Where sensor k (from 1) stands: a 120 pixel pitch.
inline int ButtonX(unsigned int k) { return 100 + static_cast<int>((k - 1) % 4) * 120; }
inline int ButtonY(unsigned int k) { return 40 + static_cast<int>((k - 1) / 4) * 110; }

// The location script: `buttons` buttons, `bulbs` bulbs and `water` pipe
// entries (each list numbered from 1).
inline std::string LocationScript(unsigned int buttons, unsigned int bulbs, unsigned int water)
{
    std::string text = "pieces = { buttons = {";
    char line[128];
    for (unsigned int k = 1; k <= buttons; ++k) {
        std::snprintf(line, sizeof line, " button%02u = { x = %d, y = %d },", k, ButtonX(k), ButtonY(k));
        text += line;
    }
    text += " }, lightbulbs = {";
    for (unsigned int k = 1; k <= bulbs; ++k) {
        std::snprintf(line, sizeof line, " lightbulb%02u = { x = %d, y = %d },", k, ButtonX(k) + 35, ButtonY(k));
        text += line;
    }
    text += " }, water = {";
    for (unsigned int n = 1; n <= water; ++n) {
        std::snprintf(line, sizeof line, " water%02u = { x = %u, y = 500 },", n, n * 2);
        text += line;
    }
    return text + " } }\n";
}

struct CircuitParts {
    std::map<std::string, std::string> parts = {
        {"base", "modifiers = {}, hintpenalty = { timepenalty = 1000, timefloat = 100, "
                 "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                 "finale = { particlescript = 'gActive = 0', particlelength = 100 }, "
                 "skipbar = { barwidth = 10, timetofillmin = 100000 }"},
        {"overlay", "overlay = { sprite = 'gc/overlay.png', x = 10, y = 20 }"},
        {"locationscript", "locationscript = 'gc/location.lua'"},
        {"correctbuttons", "correctbuttons = { 2, 8, 9, 15 }"},
        {"pipe", "pipe = { timefill = 100, image = 'gc/pipe.png' }"},
        {"sensor", "sensor = { buttonimage = 'gc/button', lightbulbimage = 'gc/bulb' }"},
        {"numbers", "numbertolight = 4, timefail = 250, failflashcount = 2, timeskipfade = 200"},
    };

    std::string Description(char const* type = "CircuitProbe") const
    {
        std::string text = std::string("MakeDialog{ ") + type + "{ name = 'circuit', x = 0, y = 0, w = 800, h = 600";
        for (auto const& [key, part] : parts)
            if (!part.empty())
                text += ",\n  " + part;
        return text + " } }\n";
    }
};

class CircuitTest : public minigametest::ModalTest, public CircuitParts {
protected:
    CircuitTest()
    {
        WriteMainLoop("");
        WriteAnimation("gc/button", {{30, 30, 0, 0, kButtonColour}, {30, 30, 0, 0, kButtonHover}});
        WriteAnimation("gc/bulb", {{16, 16, 0, 0, kBulbOff}, {16, 16, 0, 0, kBulbLit}, {16, 16, 0, 0, kBulbFailed}});
        WriteAnimation("gc/pipe", {{kPipeSize, kPipeSize, 0, 0, kPipeBottom, 0, kPipeSize / 2, kPipeTop}});
        WriteFlat("gc/overlay.png", 0xff102030, 8, 8);
        WriteLocation(4);
    }

    void WriteFlat(std::string const& name, unsigned int colour, int w, int h)
    {
        locationtest::WriteFlatPng(root / "assets", name, colour, w, h);
    }
    // A grid of `rows` full rows.
    void WriteLocation(unsigned int rows) { WriteLocation(4 * rows, 4 * rows, rows ? 13 * rows - 10 : 0); }
    void WriteLocation(unsigned int buttons, unsigned int bulbs, unsigned int water)
    {
        WriteAsset("gc/location.lua", LocationScript(buttons, bulbs, water));
    }

    CircuitProbe* Build()
    {
        Manager()->AddWindowType(str("CircuitProbe"), CircuitProbe::ClassId());
        if (!modal) {
            modal = PushModal("circuittest");
            modal->SetWindowSize(800, 600);
        }
        Lua(Description().c_str());
        TWindow* found = modal->GetChildWindow(str("circuit"), -1);
        return found && found->IsKindOf(CircuitProbe::ClassId()) ? static_cast<CircuitProbe*>(found) : nullptr;
    }

    // Built and started in a profile that has seen the skip tutorial, with
    // no dialog hook: in play after the first tick.
    CircuitProbe* BuildPlaying()
    {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        CircuitProbe* circuit = Build();
        if (!circuit)
            return nullptr;
        circuit->StartMinigame();
        Frames(circuit);
        return circuit->m_state == kMinigamePlaying ? circuit : nullptr;
    }

    // Frames until the condition holds; the milliseconds that took, or -1.
    template <class P>
    static int MsUntil(TWindow* window, P const& done, int limit = 1000)
    {
        for (int i = 0; i <= limit; ++i) {
            if (done())
                return i * 16;
            Frames(window);
        }
        return -1;
    }

    // Framework ticks without the circuit's own until every stream has
    // ended; the milliseconds that took, or -1.
    static int TicksUntilFlowed(MinigameGridCircuit* c, int limit = 1000)
    {
        for (int i = 1; i <= limit; ++i) {
            Tick();
            if (c->m_circuitState != kCircuitFlowing)
                return i * 16;
        }
        return -1;
    }

    // A press in the middle of sensor k's button.
    static bool Press(MinigameGridCircuit* c, unsigned int k)
    {
        TPoint const point{ButtonX(k) + 15, ButtonY(k) + 15};
        Settings::m_instance->m_mousePosition = point;
        return c->OnMouseDown(point);
    }
    static MinigameGridCircuitSensor* Sensor(MinigameGridCircuit* c, unsigned int k)
    {
        return c->m_sensors.at(k - 1).get();
    }
};

}  // namespace circuittest
