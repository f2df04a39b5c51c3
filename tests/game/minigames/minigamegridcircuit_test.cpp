// The water circuit: building from a description and a location script
// (the reports of what is missing, the grid's wiring against the numbering
// rule, lists that make no grid), presses and streams on a fake clock, the
// failure flash, the win, the skip with its solution, and refused image
// formats.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/motion/transformmanager.h"
#include "framework/widgets/qfbutton.h"
#include "game/windowtypes.h"
#include "nblib/render/animsprite.h"
#include "nblib/window/windowmanager.h"
#include "tests/game/minigames/circuit_fixture.h"
#include "tests/support/errorlog.h"

namespace {

using circuittest::CircuitProbe;
using circuittest::CircuitTest;

// A cell of the grid, from 0.
struct Cell {
    int row, column;
};
Cell CellOf(unsigned int k) { return Cell{static_cast<int>((k - 1) / 4), static_cast<int>((k - 1) % 4)}; }

// The two cells a pipe joins, by its number from 0, worked out from the
// layout rule: three pipes along each row, then ten to the row below in a
// fixed order (column, and v vertical, r down-right, l down-left).
std::pair<Cell, Cell> PipeEnds(std::size_t p)
{
    int const row = static_cast<int>(p / 13);
    int const q = static_cast<int>(p % 13);
    if (q < 3)
        return {Cell{row, q}, Cell{row, q + 1}};
    static struct {
        int column;
        char kind;
    } const gap[10] = {{0, 'v'}, {0, 'r'}, {1, 'l'}, {1, 'v'}, {1, 'r'},
                       {2, 'l'}, {2, 'v'}, {2, 'r'}, {3, 'l'}, {3, 'v'}};
    auto const& g = gap[q - 3];
    int const below = g.kind == 'v' ? g.column : g.kind == 'r' ? g.column + 1 : g.column - 1;
    return {Cell{row, g.column}, Cell{row + 1, below}};
}

// The step of each direction: 0 up, clockwise to 7 up-left.
int const kRowStep[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
int const kColumnStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};

TEST_F(CircuitTest, TheTableRowMakesTheCircuitWhichKnowsOnlyItsOwnKinds)
{
    harness->Run([this](GameHarness&) {
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        modal = PushModal("rows");
        Lua(Description("MinigameGridCircuit").c_str());
        TWindow* made = modal->GetChildWindow(str("circuit"), -1);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetTypeName(), "MinigameGridCircuit");
        EXPECT_TRUE(made->IsKindOf(MinigameGridCircuit::ClassId()));
        EXPECT_TRUE(made->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(made->IsKindOf(QFButton::ClassId()));
        EXPECT_FALSE(made->IsKindOf(CircuitProbe::ClassId()));
    });
}

TEST_F(CircuitTest, EverySlotOfEverySensorFollowsTheNumberingRule)
{
    for (unsigned int rows : {2u, 4u, 1u}) {
        SCOPED_TRACE(rows);
        WriteLocation(rows);
        Restart();
        harness->Run([this, rows](GameHarness&) {
            MinigameGridCircuit* c = Build();
            ASSERT_NE(c, nullptr);
            ASSERT_FALSE(c->m_broken);
            ASSERT_EQ(c->m_sensors.size(), 4 * rows);
            ASSERT_EQ(c->m_pipes.size(), 13 * rows - 10);
            // What every slot should hold, from the pipes' ends.
            std::vector<std::vector<std::pair<MinigameGridCircuitSensor*, MinigameGridCircuitPipe*>>> expected(
                c->m_sensors.size(), std::vector<std::pair<MinigameGridCircuitSensor*, MinigameGridCircuitPipe*>>(8));
            for (std::size_t p = 0; p < c->m_pipes.size(); ++p) {
                auto const [a, b] = PipeEnds(p);
                std::size_t const ia = static_cast<std::size_t>(a.row * 4 + a.column);
                std::size_t const ib = static_cast<std::size_t>(b.row * 4 + b.column);
                for (int d = 0; d < 8; ++d) {
                    if (a.row + kRowStep[d] == b.row && a.column + kColumnStep[d] == b.column) {
                        expected[ia][static_cast<std::size_t>(d)] = {c->m_sensors[ib].get(), c->m_pipes[p].get()};
                        expected[ib][static_cast<std::size_t>((d + 4) % 8)] = {c->m_sensors[ia].get(),
                                                                                c->m_pipes[p].get()};
                    }
                }
            }
            for (std::size_t s = 0; s < c->m_sensors.size(); ++s) {
                int neighbours = 0;
                for (std::size_t d = 0; d < 8; ++d) {
                    EXPECT_EQ(c->m_sensors[s]->m_neighbours[d], expected[s][d].first) << "sensor " << s + 1 << " d " << d;
                    EXPECT_EQ(c->m_sensors[s]->m_pipes[d], expected[s][d].second) << "sensor " << s + 1 << " d " << d;
                    neighbours += c->m_sensors[s]->m_neighbours[d] != nullptr;
                }
                // Each neighbour in the grid is linked: corners have 3 (or
                // 1 in a single row), inner sensors 8.
                Cell const cell = CellOf(static_cast<unsigned int>(s + 1));
                int inGrid = 0;
                for (int d = 0; d < 8; ++d) {
                    int const r = cell.row + kRowStep[d], col = cell.column + kColumnStep[d];
                    inGrid += r >= 0 && r < static_cast<int>(rows) && col >= 0 && col < 4;
                }
                EXPECT_EQ(neighbours, inGrid) << "sensor " << s + 1;
            }
        });
    }
}

TEST_F(CircuitTest, ListsThatMakeNoGridAreRejectedUnwired)
{
    struct Case {
        unsigned int buttons, bulbs, water;
        char const* message;
    } const cases[] = {
        {8, 8, 15, "do not make a grid"},   // a gap's pipes cut short
        {8, 8, 17, "do not make a grid"},   // a pipe too many
        {6, 6, 3, "do not make a grid"},    // half a row
        {4, 4, 16, "do not make a grid"},   // pipes for rows that are not there
        {0, 0, 0, "do not make a grid"},    // nothing at all
        {8, 7, 16, "ERROR: No matching lightbulb/index for MinigameGridCircuit!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.buttons) + " " + std::to_string(c.water));
        WriteLocation(c.buttons, c.bulbs, c.water);
        Restart();
        harness->Run([this, &c](GameHarness&) {
            CircuitProbe* circuit = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { circuit = Build(); });
            ASSERT_NE(circuit, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_TRUE(circuit->m_broken);
            for (auto const& sensor : circuit->m_sensors)
                for (auto* neighbour : sensor->m_neighbours)
                    EXPECT_EQ(neighbour, nullptr);
            // Broken: no tick work, no presses.
            circuit->m_state = kMinigamePlaying;
            EXPECT_TRUE(circuit->OnTaskAnimate());
            EXPECT_FALSE(Press(circuit, 1));
        });
    }
}

TEST_F(CircuitTest, TheFirstMissingTableIsReportedAndTheSetUpStops)
{
    struct Case {
        char const* part;
        char const* replacement;
        std::string location;
        char const* message;
    } const cases[] = {
        {"overlay", "", "", "ERROR: No overlay table for MinigameGridCircuit."},
        {"locationscript", "locationscript = 'gc/none.lua'", "",
         "ERROR: Failed running locationscript in MinigameGridCircuit!"},
        // A name leaving the assets folder is not run.
        {"locationscript", "locationscript = '../assets/gc/location.lua'", "",
         "ERROR: Failed running locationscript in MinigameGridCircuit!"},
        {"", "", "other = {}", "ERROR: No pieces table for MinigameGridCircuit!"},
        {"", "", "pieces = { buttons = {}, water = {} }", "ERROR: No lightbulbs table for MinigameGridCircuit!"},
        {"", "", "pieces = { lightbulbs = {}, water = {} }", "ERROR: No button table for MinigameGridCircuit!"},
        {"", "", "pieces = { lightbulbs = {}, buttons = {} }", "ERROR: No water table for MinigameGridCircuit!"},
        {"correctbuttons", "", "", "ERROR: No correctbuttons table for MinigameGridCircuit!"},
        {"pipe", "", "", "ERROR: No pipe table for MinigameGridCircuit!"},
        {"sensor", "", "", "ERROR: No sensor table for MinigameGridCircuit!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        CircuitParts saved = *this;
        if (*c.part)
            parts[c.part] = c.replacement;
        if (!c.location.empty())
            WriteAsset("gc/location.lua", c.location);
        else
            WriteLocation(4);
        Restart();
        harness->Run([this, &c](GameHarness&) {
            CircuitProbe* circuit = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { circuit = Build(); });
            ASSERT_NE(circuit, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_EQ(log.find("MinigameGridCircuit"), log.rfind("MinigameGridCircuit")) << log;
            EXPECT_NE(log.find("minigamegridcircuit"), std::string::npos) << log;
            EXPECT_TRUE(circuit->m_broken);
            EXPECT_TRUE(circuit->m_sensors.empty());
        });
        static_cast<CircuitParts&>(*this) = saved;
    }
}

TEST_F(CircuitTest, ADryPressStartsEveryLineAndTheStreamsRunPipeByPipeToTheEdge)
{
    parts["numbers"] = "numbertolight = 2, timefail = 250, failflashcount = 2";
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(Press(c, 4 * 4 + 1)) << "outside every button";

        // Sensor 1, top-left: right, down-right and down, three pipes each.
        ASSERT_TRUE(Press(c, 1));
        EXPECT_EQ(Sensor(c, 1)->m_lightState, 1);
        EXPECT_EQ(c->m_circuitState, kCircuitFlowing);
        EXPECT_EQ(c->m_linesInFlight, 3u);
        int active = 0;
        for (auto const& pipe : c->m_pipes)
            active += pipe->m_active;
        EXPECT_EQ(active, 3);
        // Presses while water flows are refused, even on a dry button.
        EXPECT_FALSE(Press(c, 7));

        // The streams end inside the transform manager's update; the
        // circuit takes the end on its own tick after that.
        int const ms = TicksUntilFlowed(c);
        // Three pipes of 100 ms each; each next pipe starts on the update
        // after the one that ended the last.
        EXPECT_GE(ms, 300);
        EXPECT_LE(ms, 3 * (100 + 32) + 16);
        EXPECT_EQ(c->m_circuitState, kCircuitFlowed);
        EXPECT_FALSE(Press(c, 7)) << "not before the circuit's tick";
        c->OnTaskAnimate();
        EXPECT_EQ(c->m_circuitState, kCircuitWaiting);
        EXPECT_EQ(c->m_litCount, 1u);
        EXPECT_EQ(c->m_solvedFinales, 0);

        // The wet sensors are exactly those on the three lines.
        std::set<unsigned int> const wet = {1, 2, 3, 4, 5, 9, 13, 6, 11, 16};
        for (unsigned int k = 1; k <= 16; ++k)
            EXPECT_EQ(Sensor(c, k)->m_waterPassed, wet.count(k) == 1) << k;
        active = 0;
        for (auto const& pipe : c->m_pipes)
            active += pipe->m_active;
        EXPECT_EQ(active, 9);

        // Sensor 7 is dry: its lines run 1 to 2 pipes; the win comes on
        // the tick after the last stream, not at the press.
        ASSERT_TRUE(Press(c, 7));
        EXPECT_EQ(c->m_linesInFlight, 8u);
        ASSERT_GE(TicksUntilFlowed(c), 0);
        EXPECT_EQ(c->m_solvedFinales, 0) << "not at the press, nor inside the update";
        c->OnTaskAnimate();
        EXPECT_EQ(c->m_solvedFinales, 1);
        EXPECT_EQ(c->m_state, kMinigameFinale);
        EXPECT_EQ(c->m_circuitState, kCircuitFlowed);
        // One more tick: the count goes one past and the board waits.
        Frames(c);
        EXPECT_EQ(c->m_litCount, 3u);
        EXPECT_EQ(c->m_circuitState, kCircuitWaiting);
        EXPECT_EQ(c->m_solvedFinales, 1);
        EXPECT_FALSE(Press(c, 16)) << "no presses in the finale";
    });
}

TEST_F(CircuitTest, AWetPressFlashesTheBulbThenEmptiesTheBoard)
{
    struct Case {
        unsigned int flashes, step;
        std::vector<int> shownAt;  // ms after the press at which frame 2 comes on
        int resetAt;
    } const cases[] = {
        // Steps end on the first tick at or past the step time (256 ms).
        {2, 250, {0, 512, 1024}, 1280},
        {0, 250, {0}, 256},
        // Every tick is a step.
        {1, 0, {0, 32}, 48},
    };
    for (auto const& k : cases) {
        SCOPED_TRACE(std::to_string(k.flashes) + " x " + std::to_string(k.step));
        parts["numbers"] = "numbertolight = 4, failflashcount = " + std::to_string(k.flashes) +
                           ", timefail = " + std::to_string(k.step);
        Restart();
        harness->Run([this, &k](GameHarness&) {
            CircuitProbe* c = BuildPlaying();
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(Press(c, 1));
            MsUntil(c, [&] { return c->m_circuitState == kCircuitWaiting; });
            // Sensor 2 is wet: the press fails at once.
            ASSERT_TRUE(Press(c, 2));
            EXPECT_EQ(Sensor(c, 2)->m_lightState, 2);
            EXPECT_EQ(c->m_circuitState, kCircuitFailing);
            std::vector<int> shown = {0};
            int reset = -1;
            int previous = 2;
            for (int ms = 16; ms <= 3000; ms += 16) {
                Frames(c);
                if (c->m_circuitState == kCircuitWaiting) {
                    reset = ms;
                    break;
                }
                EXPECT_FALSE(Press(c, 16)) << "presses during the flash are refused";
                int const state = Sensor(c, 2)->m_lightState;
                if (state == 2 && previous != 2)
                    shown.push_back(ms);
                previous = state;
            }
            EXPECT_EQ(shown, k.shownAt);
            EXPECT_EQ(reset, k.resetAt);
            for (auto const& sensor : c->m_sensors) {
                EXPECT_FALSE(sensor->m_waterPassed);
                EXPECT_EQ(sensor->m_lightState, 0);
            }
            for (auto const& pipe : c->m_pipes)
                EXPECT_FALSE(pipe->m_active);
            EXPECT_EQ(c->m_litCount, 0u);
            // Playable again.
            EXPECT_TRUE(Press(c, 2));
            EXPECT_EQ(c->m_circuitState, kCircuitFlowing);
        });
    }
}

TEST_F(CircuitTest, ALitBulbPressedAgainFailsToo)
{
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Press(c, 6));
        MsUntil(c, [&] { return c->m_circuitState == kCircuitWaiting; });
        ASSERT_TRUE(Press(c, 6));
        EXPECT_EQ(c->m_circuitState, kCircuitFailing);
        EXPECT_EQ(Sensor(c, 6)->m_lightState, 2);
    });
}

TEST_F(CircuitTest, AStreamThatMeetsALitBulbFailsAndLeavesNoRecordBehind)
{
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        // Lit by hand and still dry: a press on 1 sends water into it.
        Sensor(c, 3)->SetLightState(1);
        ASSERT_TRUE(Press(c, 1));
        MsUntil(c, [&] { return c->m_circuitState != kCircuitFlowing; });
        EXPECT_EQ(c->m_circuitState, kCircuitFailing);
        EXPECT_EQ(c->m_failingSensor, Sensor(c, 3));
        MsUntil(c, [&] { return c->m_circuitState == kCircuitWaiting; });
        // The stopped streams' records went with the reset, and the next
        // press counts only its own lines.
        for (auto const& sensor : c->m_sensors)
            EXPECT_TRUE(sensor->m_pendingFills.empty());
        ASSERT_TRUE(Press(c, 1));
        EXPECT_EQ(c->m_linesInFlight, 3u);
        EXPECT_GE(MsUntil(c, [&] { return c->m_circuitState == kCircuitWaiting; }), 0);
    });
}

TEST_F(CircuitTest, SolvedByPlayWithFourBulbsThatDoNotSeeEachOther)
{
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        for (unsigned int k : {2u, 8u, 9u, 15u}) {
            ASSERT_TRUE(Press(c, k)) << k;
            ASSERT_GE(MsUntil(c, [&] { return c->m_circuitState != kCircuitFlowing; }), 0);
            Frames(c);
        }
        EXPECT_EQ(c->m_solvedFinales, 1);
        EXPECT_EQ(c->m_skippedFinales, 0);
        EXPECT_FALSE(c->m_skipped);
        // Four bulbs, one to a row: every button is wet.
        for (auto const& sensor : c->m_sensors)
            EXPECT_TRUE(sensor->m_waterPassed);
    });
}

TEST_F(CircuitTest, WithNothingToLightOnlyASkipEndsThePuzzle)
{
    parts["numbers"] = "numbertolight = 0, timeskipfade = 100";
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        for (unsigned int k : {2u, 8u, 9u, 15u}) {
            ASSERT_TRUE(Press(c, k)) << k;
            MsUntil(c, [&] { return c->m_circuitState == kCircuitWaiting; });
        }
        EXPECT_EQ(c->m_solvedFinales, 0);
        EXPECT_EQ(c->m_state, kMinigamePlaying);
        c->SkipMinigame();
        EXPECT_EQ(c->m_skippedFinales, 1);
        EXPECT_TRUE(c->m_skipped);
    });
}

TEST_F(CircuitTest, ASkipFadesTheBoardAndShowsTheSolutionWithItsLinesFull)
{
    // Out-of-range numbers are ignored.
    parts["correctbuttons"] = "correctbuttons = { 2, 8, 99, 0, 9, 15 }";
    parts["numbers"] = "numbertolight = 4, timeskipfade = 200";
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        // A lit bulb that is not in the solution goes out.
        ASSERT_TRUE(Press(c, 1));
        MsUntil(c, [&] { return c->m_circuitState == kCircuitWaiting; });
        c->SkipMinigame();
        EXPECT_EQ(c->m_skippedFinales, 1);
        Frames(c, 6);
        EXPECT_GT(c->m_boardSpec.mAlpha, 0.0f);
        EXPECT_LT(c->m_boardSpec.mAlpha, 1.0f);
        EXPECT_EQ(Sensor(c, 1)->m_lightState, 1) << "still fading out";
        MsUntil(c, [&] { return Sensor(c, 1)->m_lightState == 0; });
        EXPECT_LT(c->m_boardSpec.mAlpha, 0.1f);
        Frames(c, 20);
        EXPECT_FLOAT_EQ(c->m_boardSpec.mAlpha, 1.0f);

        std::set<unsigned int> const solution = {2, 8, 9, 15};
        for (unsigned int k = 1; k <= 16; ++k)
            EXPECT_EQ(Sensor(c, k)->m_lightState, solution.count(k) ? 1 : 0) << k;
        // A pipe is full exactly when a lit bulb lies on its line.
        for (std::size_t p = 0; p < c->m_pipes.size(); ++p) {
            auto const [a, b] = PipeEnds(p);
            int const dr = b.row - a.row, dc = b.column - a.column;
            bool onLine = false;
            for (unsigned int k : solution) {
                Cell const q = CellOf(k);
                // q = a + t (dr, dc) for some whole t.
                int const qr = q.row - a.row, qc = q.column - a.column;
                onLine |= qr * dc == qc * dr && (dr ? qr % dr == 0 : qc % dc == 0);
            }
            MinigameGridCircuitPipe const& pipe = *c->m_pipes[p];
            EXPECT_EQ(pipe.m_active, onLine) << "pipe " << p + 1;
            if (onLine) {
                TRect const& r = pipe.m_sprite->mDrawSpec.mSrcRect;
                EXPECT_EQ(r.left, 0);
                EXPECT_EQ(r.top, 0);
                EXPECT_EQ(r.right, circuittest::kPipeSize);
                EXPECT_EQ(r.bottom, circuittest::kPipeSize);
            }
        }
        EXPECT_EQ(c->m_skippedFinales, 1);
        EXPECT_EQ(c->m_solvedFinales, 0);
    });
}

TEST_F(CircuitTest, ASkipWhileWaterFlowsStopsTheStreamsAndGivesOneSkippedFinale)
{
    parts["numbers"] = "numbertolight = 1, timeskipfade = 50";
    parts["correctbuttons"] = "correctbuttons = {}";
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Press(c, 1));
        Frames(c, 3);
        c->SkipMinigame();
        for (auto const& sensor : c->m_sensors)
            EXPECT_TRUE(sensor->m_pendingFills.empty());
        Frames(c, 100);
        // The winning stream never ended: no solved finale, no failure.
        EXPECT_EQ(c->m_skippedFinales, 1);
        EXPECT_EQ(c->m_solvedFinales, 0);
        EXPECT_TRUE(c->m_skipped);
        EXPECT_NE(c->m_circuitState, kCircuitFailing);
        // An empty solution leaves an empty board.
        for (auto const& pipe : c->m_pipes)
            EXPECT_FALSE(pipe->m_active);
    });
}

TEST_F(CircuitTest, HoverShowsOnlyWhileWaiting)
{
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        auto frame = [&](unsigned int k) { return Sensor(c, k)->m_buttonSprite->GetCurrentFrame(); };
        Settings::m_instance->m_mousePosition = TPoint{circuittest::ButtonX(6) + 5, circuittest::ButtonY(6) + 5};
        Frames(c);
        EXPECT_EQ(frame(6), 1);
        EXPECT_EQ(frame(5), 0);
        ASSERT_TRUE(Press(c, 6));
        Frames(c);
        EXPECT_EQ(frame(6), 0) << "not while water flows";
        MsUntil(c, [&] { return c->m_circuitState == kCircuitWaiting; });
        Frames(c);
        EXPECT_EQ(frame(6), 1);
    });
}

TEST_F(CircuitTest, ARefusedImageFormatIsLoggedAndTheBoardStillPlays)
{
    // The pipes get no image (0 x 0): water still passes through them.
    parts["pipe"] = "pipe = { timefill = 50, image = 'gc/pipe%s.png' }";
    parts["numbers"] = "numbertolight = 1";
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = nullptr;
        std::string const log = testsupport::ErrorLogOf([&] { c = BuildPlaying(); });
        ASSERT_NE(c, nullptr);
        EXPECT_NE(log.find("gc/pipe%s.png"), std::string::npos) << log;
        EXPECT_FALSE(c->m_broken);
        EXPECT_EQ(c->m_pipes[0]->m_imageName, str(""));
        ASSERT_TRUE(Press(c, 1));
        EXPECT_GE(MsUntil(c, [&] { return c->m_circuitState != kCircuitFlowing; }), 150);
        Frames(c);
        EXPECT_EQ(c->m_solvedFinales, 1);
    });
}

TEST_F(CircuitTest, AFormatWithASecondConversionGivesTheSensorNoImage)
{
    parts["sensor"] = "sensor = { buttonimage = 'gc/button', lightbulbimage = 'gc/bulb%d%d' }";
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = nullptr;
        std::string const log = testsupport::ErrorLogOf([&] { c = BuildPlaying(); });
        ASSERT_NE(c, nullptr);
        EXPECT_NE(log.find("gc/bulb%d%d"), std::string::npos) << log;
        EXPECT_EQ(Sensor(c, 1)->m_lightbulbImage, str(""));
        EXPECT_EQ(Sensor(c, 1)->m_lightbulbSprite->GetAnimatedTexture(), nullptr);
        EXPECT_TRUE(Press(c, 1));
    });
}

// Destroyed mid-flow and mid-fade: the board's and the pipes' transforms
// leave the manager with their callbacks, so nothing reaches the freed
// circuit later (the sanitizers would also see such a call).
TEST_F(CircuitTest, DestroyedMidFlowNothingIsCalled)
{
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Press(c, 6));
        Frames(c, 2);
        std::vector<TM_Transform*> transforms{&c->m_boardTransform};
        for (auto const& pipe : c->m_pipes)
            transforms.push_back(&pipe->m_revealTransform);
        TransformManager* manager = TransformManager::m_instance;
        ASSERT_TRUE(std::any_of(transforms.begin() + 1, transforms.end(),
                                [&](TM_Transform* t) { return manager->HasTarget(t); }));
        c->SkipMinigame();
        Frames(c, 2);  // the skip fade is running too
        ASSERT_TRUE(manager->HasTarget(&c->m_boardTransform));
        std::size_t const before = manager->GetGroupCount();
        c->GetParent()->OrphanChild(c);
        delete c;
        for (TM_Transform* t : transforms)
            EXPECT_FALSE(manager->HasTarget(t));
        EXPECT_LT(manager->GetGroupCount(), before);
        Tick(60);
    });
}

TEST_F(CircuitTest, ASkipDuringTheFailureFlashShowsTheSolutionAndTheBoardThenStaysStill)
{
    // A long finale: the board is watched for five seconds of it.
    parts["base"] = "modifiers = {}, hintpenalty = { timepenalty = 1000, timefloat = 100, "
                    "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                    "finale = { particlescript = 'gActive = 0', particlelength = 8000 }, "
                    "skipbar = { barwidth = 10, timetofillmin = 100000 }";
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Press(c, 1));
        MsUntil(c, [&] { return c->m_circuitState == kCircuitWaiting; });
        // Sensor 2 is wet and in the solution: its flash would go on over
        // the solution's bulb and then empty the board.
        ASSERT_TRUE(Press(c, 2));
        ASSERT_EQ(c->m_circuitState, kCircuitFailing);
        Frames(c, 2);
        c->SkipMinigame();
        EXPECT_NE(c->m_circuitState, kCircuitFailing);
        FramesFor(c, 500);  // fade out and back in (200 ms each)
        EXPECT_FLOAT_EQ(c->m_boardSpec.mAlpha, 1.0f);
        EXPECT_FALSE(TransformManager::m_instance->HasTarget(&c->m_boardTransform));
        std::set<unsigned int> const solution = {2, 8, 9, 15};
        int changed = 0;
        for (int frame = 0; frame < 5000 / 16; ++frame) {
            Frames(c);
            for (unsigned int k = 1; k <= 16; ++k)
                changed += Sensor(c, k)->m_lightState != (solution.count(k) ? 1 : 0);
            changed += TransformManager::m_instance->HasTarget(&c->m_boardTransform);
        }
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(c->m_skippedFinales, 1);
        EXPECT_EQ(c->m_solvedFinales, 0);
    });
}

// Paused while water flows, the pipes' fills hold where they are and no
// stream ends, however long the pause; resumed, they run on to the edge.
TEST_F(CircuitTest, APauseHoldsTheFlowingWaterAndAResumeLetsItRunOn)
{
    harness->Run([this](GameHarness&) {
        CircuitProbe* c = BuildPlaying();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(Press(c, 1));
        ASSERT_EQ(c->m_circuitState, kCircuitFlowing);
        Tick(2);
        std::vector<TVec3> before;
        for (auto const& pipe : c->m_pipes)
            before.push_back(pipe->FillTransform()->GetXYZ());

        c->Pause();
        EXPECT_TRUE(c->m_paused);
        EXPECT_EQ(TicksUntilFlowed(c, 100), -1) << "no stream ends while paused";
        for (size_t i = 0; i < c->m_pipes.size(); ++i) {
            TVec3 const now = c->m_pipes[i]->FillTransform()->GetXYZ();
            EXPECT_EQ(now.x, before[i].x) << i;
            EXPECT_EQ(now.y, before[i].y) << i;
        }
        EXPECT_EQ(c->m_linesInFlight, 3u);

        c->Resume();
        EXPECT_FALSE(c->m_paused);
        EXPECT_GE(TicksUntilFlowed(c), 0) << "the streams run on";
        c->OnTaskAnimate();
        EXPECT_EQ(c->m_circuitState, kCircuitWaiting);
        EXPECT_EQ(c->m_litCount, 1u);
    });
}

}  // namespace
