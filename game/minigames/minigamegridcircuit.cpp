/*
 * The water-circuit puzzle: PostChildrenInit builds pipes and sensors (a button with its bulb)
 * from a location script and style tables, and WireGrid links them into a grid. OnMouseDown sends
 * water from a pressed button along each direction. Each fill started with a record reports back
 * to WaterComplete, which carries the stream on in the same direction, fails on a bulb that is not
 * off, and ends the flow once every line reaches an edge. OnTaskAnimate then counts a lit bulb and
 * may start the finale, or steps the failure flash until ResetAll empties the board.
 */
#include "game/minigames/minigamegridcircuit.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "nblib/files/file.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

char const* const kSourceFile = "minigamegridcircuit";

// A saturating add for counters and timers: a = UINT_MAX - 3 with b = 10 gives UINT_MAX, not 6.
unsigned int AddClamped(unsigned int a, unsigned int b) { return a > UINT_MAX - b ? UINT_MAX : a + b; }

// Zero without a DeltaTime instance, so the fail timer and the sound then stand still.
unsigned int FrameTime() { return DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0; }

// The direction opposite to d.
int Opposite(int d) { return (d + 4) % MinigameGridCircuitSensor::kDirections; }

}  // namespace

// The factory handed to the window-class registration in ClassId under the name
// "MinigameGridCircuit".
TWindow* MinigameGridCircuitDynamicCreate() { return new MinigameGridCircuit(); }

intptr_t MinigameGridCircuit::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameGridCircuit", &MinigameGridCircuitDynamicCreate);
    return id;
}

// The board transform animates m_boardSpec, which Draw combines with the window's spec for pipes
// and sensors only.
MinigameGridCircuit::MinigameGridCircuit() : m_overlaySprite(TSprite::Create(0)), m_boardTransform(m_boardSpec)
{
    m_boardSpec.mCenter = TVec2(0, 0);
}

// The sensors go before the pipes: their pending records are freed uncalled,
// and the pipes' transforms then leave the transform manager.
MinigameGridCircuit::~MinigameGridCircuit() = default;

// --- Building ---

void MinigameGridCircuit::PostChildrenInit(TWindowStyle& style)
{
    // Minigame's set-up runs directly; a failure there leaves m_broken set and stops.
    Minigame::PostChildrenInit(style);
    if (m_broken)
        return;
    // Every failure logs fatally, marks the window broken and returns, keeping whatever was built
    // so far; Draw, OnTaskAnimate and OnMouseDown then do nothing.
    auto fail = [this](char const* message, int line) {
        LogError(message, str(kSourceFile), line, true);
        m_broken = true;
    };

    {
        nbHeldTable overlay;
        if (!(overlay = nbStyleTable(style, "overlay")))
            return fail("ERROR: No overlay table for MinigameGridCircuit.", 46);
        str const image = overlay->GetString("sprite", str(""));
        if (image.length())
            m_overlaySprite->SetTexture(TTexture::Get(image, 0));
        m_overlaySprite->mDrawSpec.SetPosition(static_cast<float>(overlay->GetNumber("x", 0)),
                                               static_cast<float>(overlay->GetNumber("y", 0)));
        m_overlaySprite->mDrawSpec.mCenter = TVec2(0, 0);
        m_overlaySprite->mDrawSpec.mFlags |= kDrawUseCenter;
    }

    // The location script runs in a state of its own, closed at the end of
    // the set-up; its tables are released before it.
    str const locationScript = style.GetString(str("locationscript"), str(""));
    // LuaInit must come before RunScript and the global lookups.
    TScript script(nullptr);
    script.LuaInit();
    struct {
        nbHeldTable pieces, lightbulbs, buttons, water, correctButtons, pipe, sensor, soundWater;
    } t;
    // A name from data stays inside the assets.
    if (!nbIsContainedName(locationScript) || !script.RunScript(locationScript))
        return fail("ERROR: Failed running locationscript in MinigameGridCircuit!", 59);
    // pieces comes from the script's globals, and its three sub-tables are required;
    // correctbuttons and pipe come from the style.
    if (!(t.pieces = script.GetGlobalTable(str("pieces"))))
        return fail("ERROR: No pieces table for MinigameGridCircuit!", 64);
    if (!(t.lightbulbs = nbOnlyTable(t.pieces->GetTable("lightbulbs"))))
        return fail("ERROR: No lightbulbs table for MinigameGridCircuit!", 69);
    if (!(t.buttons = nbOnlyTable(t.pieces->GetTable("buttons"))))
        return fail("ERROR: No button table for MinigameGridCircuit!", 74);
    if (!(t.water = nbOnlyTable(t.pieces->GetTable("water"))))
        return fail("ERROR: No water table for MinigameGridCircuit!", 79);
    if (!(t.correctButtons = nbStyleTable(style, "correctbuttons")))
        return fail("ERROR: No correctbuttons table for MinigameGridCircuit!", 84);
    if (!(t.pipe = nbStyleTable(style, "pipe")))
        return fail("ERROR: No pipe table for MinigameGridCircuit!", 92);

    // Pipes are read water01, water02 and on until the first missing number, so a gap ends the
    // list; each pipe gets its number from 1. WireGrid takes them in this order.
    for (unsigned int n = 1;; ++n) {
        nbHeldTable entry;
        if (!(entry = nbOnlyTable(t.water->GetTable(str::getFormatted("water%02d", n).c_str()))))
            break;
        m_pipes.push_back(std::make_shared<MinigameGridCircuitPipe>(entry, t.pipe, n));
    }

    // The sensor table is checked only after the pipes are built; a failure here keeps them.
    if (!(t.sensor = nbStyleTable(style, "sensor")))
        return fail("ERROR: No sensor table for MinigameGridCircuit!", 113);
    // Buttons are read the same way until the first missing buttonNN; each needs a lightbulb of
    // the same number, or the set-up fails.
    for (unsigned int n = 1;; ++n) {
        nbHeldTable button, lightbulb;
        if (!(button = nbOnlyTable(t.buttons->GetTable(str::getFormatted("button%02d", n).c_str()))))
            break;
        if (!(lightbulb = nbOnlyTable(t.lightbulbs->GetTable(str::getFormatted("lightbulb%02d", n).c_str()))))
            return fail("ERROR: No matching lightbulb/index for MinigameGridCircuit!", 125);
        m_sensors.push_back(std::make_shared<MinigameGridCircuitSensor>(button, lightbulb, t.sensor, n));
    }

    // Optional; every use of m_soundWater checks for it.
    if ((t.soundWater = nbStyleTable(style, "soundwater")))
        m_soundWater = SoundEffect::Create(t.soundWater);

    // Absent keys give 0: with numbertolight 0 play never starts the finale, and with timefail 0
    // every tick is a flash step.
    m_numberToLight = LuaBind::ToUnsigned(style.GetNumber(str("numbertolight"), 0));
    m_failStepTime = LuaBind::ToUnsigned(style.GetNumber(str("timefail"), 0));
    m_failFlashCount = LuaBind::ToUnsigned(style.GetNumber(str("failflashcount"), 0));
    m_skipFadeTime = LuaBind::ToUnsigned(style.GetNumber(str("timeskipfade"), 0));

    // Button numbers count from 1; ShowSolution compares them with index + 1.
    int const length = t.correctButtons->GetSize();
    for (int i = 1; i <= length; ++i)
        m_correctButtons.push_back(LuaBind::ToUnsigned(t.correctButtons->GetNumber(static_cast<double>(i), 0)));

    // Runs last, once both lists are complete; a count mismatch fails the whole set-up.
    if (!WireGrid())
        return fail("ERROR: The buttons and water entries of MinigameGridCircuit do not make a grid!", __LINE__);
}

bool MinigameGridCircuit::WireGrid()
{
    // R rows of four sensors need 3 pipes in each row and 10 between
    // neighbouring rows: 13R - 10. Anything else would read past a list or
    // leave sensors that start no line.
    std::size_t const sensors = m_sensors.size();
    // Example: 16 sensors give 4 rows and need 13 * 4 - 10 = 42 pipes; 15 sensors or 41 pipes are
    // refused.
    std::size_t const rows = sensors / kColumns;
    if (rows == 0 || sensors % kColumns != 0 || m_pipes.size() != 13 * rows - 10)
        return false;

    std::size_t next = 0;
    // Takes pipes in list order and links both ends, each end seeing the other in the opposite
    // direction; the two sensors share the one pipe.
    auto join = [&](std::size_t from, std::size_t to, int direction) {
        MinigameGridCircuitPipe* pipe = m_pipes[next++].get();
        m_sensors[from]->AddPipeAndSensor(direction, m_sensors[to].get(), pipe);
        m_sensors[to]->AddPipeAndSensor(Opposite(direction), m_sensors[from].get(), pipe);
    };
    // Per row: the links to the next column (direction 2), then for each column the links to the
    // row below, one column back (5), straight down (4) and one column on (3). The water entries
    // must be listed in this order.
    for (std::size_t r = 0; r < rows; ++r) {
        std::size_t const s = r * kColumns;  // this row's first sensor
        for (std::size_t c = 0; c + 1 < kColumns; ++c)
            join(s + c, s + c + 1, 2);
        // The last row has no row below to link to.
        if (r + 1 == rows)
            break;
        std::size_t const t = s + kColumns;  // the next row's first
        for (std::size_t c = 0; c < kColumns; ++c) {
            // The first column has no column back, and the last none further on.
            if (c >= 1)
                join(s + c, t + c - 1, 5);
            join(s + c, t + c, 4);
            if (c + 1 < kColumns)
                join(s + c, t + c + 1, 3);
        }
    }
    return true;
}

// --- Drawing ---

void MinigameGridCircuit::Draw()
{
    if (m_broken)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // Opens a 2D pass only if none is open, and ends only the one it opened.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    // Pipes and sensors use the board spec combined with the window's, so the skip fade reaches
    // them; the overlay uses the window spec alone.
    TDrawSpec const board = m_boardSpec.Combine(m_windowSpec);
    Minigame::Draw();
    // Pipes, then the overlay, then buttons and bulbs on top.
    for (auto const& pipe : m_pipes)
        pipe->Draw(board);
    m_overlaySprite->Draw(m_windowSpec, -1);
    for (auto const& sensor : m_sensors)
        sensor->Draw(board);
    if (opened)
        renderer->End2d();
}

// --- Per tick ---

bool MinigameGridCircuit::OnTaskAnimate()
{
    if (m_broken)
        return true;
    unsigned int const t = FrameTime();
    TPoint hover{0, 0};
    // Hover follows the mouse only while waiting; in other states the sensors are updated with (0,
    // 0).
    if (m_circuitState == kCircuitWaiting && Settings::m_instance)
        hover = Settings::m_instance->m_mousePosition;

    // The step after a flow waits while a dialog is up; once the finale runs
    // it only brings the board back to waiting.
    if (m_circuitState == kCircuitFlowed && (m_state == kMinigamePlaying || m_completed)) {
        // Each completed flow counts one bulb. Example: with numbertolight 3 the third flow starts
        // the finale and the others return to waiting; after completion a flow only returns to
        // waiting.
        m_litCount = AddClamped(m_litCount, 1);
        if (!m_completed && m_litCount == m_numberToLight)
            StartFinale(false);
        else
            m_circuitState = kCircuitWaiting;
    }

    if (m_circuitState == kCircuitFailing) {
        m_failTimer = AddClamped(m_failTimer, t);
        // Each step of m_failStepTime toggles the failed bulb; the timer restarts at 0, dropping
        // any time left over from that tick.
        if (m_failTimer >= m_failStepTime) {
            m_failTimer = 0;
            // With no failing sensor the board empties at the first step.
            if (!m_failingSensor) {
                ResetAll();
            } else if (m_failingSensor->m_lightState == 2) {
                m_failingSensor->SetLightState(0);
                // Example, failflashcount 2, after StartFail shows the bulb: off, on (count 1),
                // off, on (count 2), off, then ResetAll, so the failure shows three times in all.
                if (m_flashCounter == m_failFlashCount)
                    ResetAll();
            } else {
                m_failingSensor->SetLightState(2);
                m_flashCounter = AddClamped(m_flashCounter, 1);
            }
        }
    }

    // Sensors and pipes update every tick, whatever the state, after the state changes above.
    for (auto const& sensor : m_sensors)
        sensor->Update(m_windowSpec, hover);
    for (auto const& pipe : m_pipes)
        pipe->Update();
    if (m_soundWater)
        m_soundWater->Update(t);
    return Minigame::OnTaskAnimate();
}

// --- Play ---

bool MinigameGridCircuit::OnMouseDown(TPoint const& point)
{
    // Presses are taken only in live play with the board waiting, so a press cannot start a second
    // flow over a running one.
    if (m_broken || m_paused || m_state != kMinigamePlaying || m_circuitState != kCircuitWaiting)
        return false;
    MinigameGridCircuitSensor* pressed = nullptr;
    for (auto const& sensor : m_sensors) {
        // The first sensor in list order that takes the press wins.
        if (sensor->OnMouseDown(m_windowSpec, point)) {
            pressed = sensor.get();
            break;
        }
    }
    if (!pressed)
        return false;
    // Pressing a button the water has already passed fails at once, at that button.
    if (pressed->m_waterPassed) {
        StartFail(pressed);
        return true;
    }

    // Counts only the lines whose first fill started with a callback record; directions with no
    // neighbour are still filled but not waited for.
    m_linesInFlight = 0;
    for (int d = 0; d < MinigameGridCircuitSensor::kDirections; ++d) {
        MinigameGridCircuitSensor* neighbour = pressed->m_neighbours[static_cast<std::size_t>(d)];
        if (!neighbour) {
            pressed->FillPipe(d, nullptr, true);
            continue;
        }
        // The record tells WaterComplete, through the static callback, which sensor the water
        // reaches and which way it goes; ownership moves into FillPipe.
        auto record = std::make_unique<MinigameGridCircuitSensor::FillInfo>(
            MinigameGridCircuitSensor::FillInfo{this, &MinigameGridCircuit::CallbackWaterComplete, neighbour, d});
        if (pressed->FillPipe(d, std::move(record), true))
            ++m_linesInFlight;
    }
    // The pressed bulb lights now, so a stream that later reaches it fails there.
    pressed->SetLightState(1);
    // A press that starts no line has nothing to wait for.
    m_circuitState = m_linesInFlight ? kCircuitFlowing : kCircuitFlowed;
    if (m_soundWater)
        m_soundWater->Play(nullptr);
    return true;
}

void MinigameGridCircuit::WaterComplete(MinigameGridCircuitSensor* sensor, int direction)
{
    // After the finale has started nothing of a stream counts any more.
    if (m_broken || m_completed || m_circuitState != kCircuitFlowing || !sensor)
        return;
    // Water reaching any bulb that is not off, lit or failed, fails there.
    if (sensor->m_lightState != 0) {
        StartFail(sensor);
        return;
    }
    // The stream goes on in the same direction; a fill started with a record calls back again, so
    // the line stays in flight.
    if (MinigameGridCircuitSensor* next = sensor->m_neighbours[static_cast<std::size_t>(direction)]) {
        auto record = std::make_unique<MinigameGridCircuitSensor::FillInfo>(
            MinigameGridCircuitSensor::FillInfo{this, &MinigameGridCircuit::CallbackWaterComplete, next, direction});
        if (sensor->FillPipe(direction, std::move(record), true))
            return;
    } else {
        // With no neighbour the last pipe fills without a record, and the line ends here.
        sensor->FillPipe(direction, nullptr, true);
    }
    // The stream has reached the edge.
    if (m_linesInFlight > 0)
        --m_linesInFlight;
    // The last line to end hands the count to OnTaskAnimate through kCircuitFlowed.
    if (m_linesInFlight == 0)
        m_circuitState = kCircuitFlowed;
}

void MinigameGridCircuit::StartFail(MinigameGridCircuitSensor* sensor)
{
    // All pipes stop before the flash; the flash itself runs in OnTaskAnimate, from a timer of 0.
    for (auto const& pipe : m_pipes)
        pipe->Stop();
    sensor->SetLightState(2);
    m_circuitState = kCircuitFailing;
    m_failTimer = 0;
    m_failingSensor = sensor;
}

void MinigameGridCircuit::ResetAll()
{
    // Fills still running are stopped first: their records are freed
    // below and must never be answered.
    for (auto const& pipe : m_pipes) {
        pipe->Stop();
        pipe->Reset();
    }
    for (auto const& sensor : m_sensors) {
        sensor->Reset();
        sensor->DropPendingFills();
    }
    // Leaves the state and every counter as they are at the start.
    m_circuitState = kCircuitWaiting;
    m_litCount = 0;
    m_failingSensor = nullptr;
    m_flashCounter = 0;
    m_failTimer = 0;
    m_linesInFlight = 0;
}

// --- The flow ---

void MinigameGridCircuit::StartMinigame()
{
    // Assets load only for a built board, then ResetAll starts it from waiting with every counter
    // cleared; Minigame::StartMinigame runs either way.
    if (!m_broken) {
        for (auto const& pipe : m_pipes)
            pipe->LoadAssets();
        for (auto const& sensor : m_sensors)
            sensor->LoadAssets();
        ResetAll();
        // The loading time is not a frame.
        if (DeltaTime::m_instance)
            DeltaTime::m_instance->ResetTime();
    }
    Minigame::StartMinigame();
}

void MinigameGridCircuit::Pause()
{
    Minigame::Pause();
    // The pipes and the sound pause with the base; the sensors get no pause call here.
    for (auto const& pipe : m_pipes)
        pipe->Pause();
    if (m_soundWater)
        m_soundWater->Pause();
}

void MinigameGridCircuit::Resume()
{
    Minigame::Resume();
    for (auto const& pipe : m_pipes)
        pipe->Resume();
    if (m_soundWater)
        m_soundWater->Resume();
}

void MinigameGridCircuit::StartFinale(bool skipped)
{
    // A second call does nothing.
    if (m_completed)
        return;
    if (skipped) {
        // The water stops where it is: no stream may end the flow, light a
        // bulb or fail over the solution.
        for (auto const& pipe : m_pipes)
            pipe->Stop();
        for (auto const& sensor : m_sensors)
            sensor->DropPendingFills();
        // Nor may a failure flash go on over it and empty the board.
        m_circuitState = kCircuitWaiting;
        m_failingSensor = nullptr;
        m_flashCounter = 0;
        m_failTimer = 0;
        m_linesInFlight = 0;
        // Any running board motion is cancelled, so the fade starts from the board's current alpha
        // and its callback is the only one pending.
        nbCancelTransform(m_boardTransform);
        nbRunSet(m_boardTransform,
                 {new TM_Alpha(m_skipFadeTime, 0.0f, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro,
                               true)},
                 &MinigameGridCircuit::CallbackSkipFadeComplete, this);
    }
    Minigame::StartFinale(skipped);
}

void MinigameGridCircuit::SkipFadeComplete(TM_Transform*)
{
    // Fades back in over the same time while the board, now faded out, is cleared and the solution
    // drawn.
    nbRunSet(m_boardTransform, {new TM_Alpha(m_skipFadeTime, 1.0f, TM_Instruction::ms_useCurrent, 0,
                                             TM_Instruction::ms_introOutro, true)});
    for (auto const& sensor : m_sensors)
        sensor->Reset();
    for (auto const& pipe : m_pipes)
        pipe->Reset();
    ShowSolution();
}

void MinigameGridCircuit::ShowSolution()
{
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
        // Only sensors listed in correctbuttons: index i is button i + 1, so {2, 7} lights the
        // sensors at indices 1 and 6.
        if (std::find(m_correctButtons.begin(), m_correctButtons.end(), i + 1) == m_correctButtons.end())
            continue;
        MinigameGridCircuitSensor* lit = m_sensors[i].get();
        for (int d = 0; d < MinigameGridCircuitSensor::kDirections; ++d) {
            // A line is never longer than the list.
            MinigameGridCircuitSensor* at = lit;
            // Fills every pipe from the lit sensor to the grid's edge in each direction, with no
            // record and false as last argument, unlike play.
            for (std::size_t steps = 0; at && steps <= m_sensors.size(); ++steps) {
                at->FillPipe(d, nullptr, false);
                at = at->m_neighbours[static_cast<std::size_t>(d)];
            }
        }
        // The bulb lights after its lines are filled.
        lit->SetLightState(1);
    }
}

// The static entry for the fill records: the context is the minigame stored in FillInfo.
void MinigameGridCircuit::CallbackWaterComplete(void* context, MinigameGridCircuitSensor* next, int direction)
{
    static_cast<MinigameGridCircuit*>(context)->WaterComplete(next, direction);
}

// The static entry for the fade's completion: the context is the this passed to nbRunSet.
void MinigameGridCircuit::CallbackSkipFadeComplete(void* context, TM_Transform* transform)
{
    static_cast<MinigameGridCircuit*>(context)->SkipFadeComplete(transform);
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// The key names must match those PostChildrenInit reads; the nested names link the sub-tables to
// their schemas.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameGridCircuit", "Minigame",
    "The water circuit: light bulbs so that no two share a row, column or diagonal of the grid.",
    {{"overlay", K::Table, true, "the image over the pipes and under the buttons", "MinigameGridCircuit.overlay"},
     {"locationscript", K::String, false,
      "script defining the global table \"pieces\" (buttons, bulbs and water positions)"},
     {"correctbuttons", K::Table, true, "button numbers from 1 lit by a skip, a list of numbers"},
     {"pipe", K::Table, true, "what all pipes share", "MinigameGridCircuit.pipe"},
     {"sensor", K::Table, true, "what all buttons and bulbs share", "MinigameGridCircuit.sensor"},
     {"soundwater", K::Table, false, "sound effect: water starts from a pressed button"},
     {"numbertolight", K::Number, false, "bulbs to light by play to solve the puzzle"},
     {"timefail", K::Number, false, "each step of the failure flash, ms"},
     {"failflashcount", K::Number, false, "extra showings of the failed bulb before the board empties"},
     {"timeskipfade", K::Number, false, "the board's fade-out and its fade-in on a skip, each, ms"}}});

nbDescriptionSchemaRegistrar const s_overlayKeys({
    "MinigameGridCircuit.overlay", nullptr, "The image drawn over the pipes.",
    {{"sprite", K::String, false, "image file"},
     {"x", K::Number, false, "left of the image, pixels"},
     {"y", K::Number, false, "top of the image, pixels"}}});

nbDescriptionSchemaRegistrar const s_pipeKeys({
    "MinigameGridCircuit.pipe", nullptr, "What every pipe of the circuit shares.",
    {{"timefill", K::Number, false, "time water takes through one pipe, ms"},
     {"image", K::String, false, "image file; one integer conversion takes the pipe's number (\"pipe%02d.png\"), a name without % is every pipe's"}}});

nbDescriptionSchemaRegistrar const s_sensorKeys({
    "MinigameGridCircuit.sensor", nullptr, "What every button and bulb of the circuit shares.",
    {{"lightbulbimage", K::String, false,
      "bulb animation (frames: off, lit, failed); one integer conversion takes the button's number"},
     {"buttonimage", K::String, false,
      "button animation (frames: at rest, under the mouse); one integer conversion takes the button's number"}}});

}  // namespace
