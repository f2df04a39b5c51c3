// MinigameGridCircuit: the water-circuit puzzle. Buttons with bulbs
// (MinigameGridCircuitSensor) stand on a grid four columns wide, joined by
// pipes (MinigameGridCircuitPipe) along rows, columns and both diagonals.
// Pressing a dry button lights it and sends water along its eight lines to
// the edge of the board, wetting every button on the way; pressing a wet
// (or lit) one flashes its bulb and empties the board. Lighting
// "numbertolight" bulbs wins. A skip fades the board out and back in with
// the stored solution lit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigamegridcircuitpipe.h"
#include "game/minigames/minigamegridcircuitsensor.h"
#include "nblib/render/drawspec.h"

class SoundEffect;
class TSprite;

TWindow* MinigameGridCircuitDynamicCreate();

// The circuit's own state beside the base's m_state. 0 is never used.
enum : int {
    kCircuitWaiting = 1,  // waiting for a press
    kCircuitFlowing = 2,  // water lines running
    kCircuitFlowed = 3,   // every line has reached the edge
    kCircuitFailing = 4,  // a bulb flashes before the board empties
};

class MinigameGridCircuit : public Minigame {
public:
    static intptr_t ClassId();
    // The grid is always this wide.
    static constexpr unsigned int kColumns = 4;

    MinigameGridCircuit();
    ~MinigameGridCircuit() override;
    char const* GetTypeName() const override { return "MinigameGridCircuit"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Minigame's set-up, the overlay, the location script's pieces, the
    // pipes and sensors wired into the grid.
    void PostChildrenInit(TWindowStyle& style) override;
    // Minigame's drawing, the pipes, the overlay, the sensors.
    void Draw() override;
    // Hover, the step after a flow, the failure flash; then Minigame's.
    bool OnTaskAnimate() override;
    // A press on a button while waiting: water, or a failure.
    bool OnMouseDown(TPoint const& point) override;
    void StartMinigame() override;
    void Pause() override;
    void Resume() override;
    // A skip stops the water and fades the board out to show the solution.
    void StartFinale(bool skipped) override;

    // --- Not virtual ---

    // Water has reached `sensor` travelling in `direction`.
    void WaterComplete(MinigameGridCircuitSensor* sensor, int direction);
    // The sensor's bulb flashes, then the board empties.
    void StartFail(MinigameGridCircuitSensor* sensor);
    // An empty board, waiting for a press.
    void ResetAll();
    // The skip's fade-out has ended: the solution, fading in.
    void SkipFadeComplete(TM_Transform* transform);

    static void CallbackWaterComplete(void* context, MinigameGridCircuitSensor* next, int direction);
    static void CallbackSkipFadeComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order ---

    int m_circuitState = kCircuitWaiting;
    // Over the pipes, under the buttons; follows only the window's fade.
    std::shared_ptr<TSprite> m_overlaySprite;
    MinigameGridCircuitSensor* m_failingSensor = nullptr;  // not owned
    unsigned int m_numberToLight = 0;
    // Bulbs lit by play since the last reset.
    unsigned int m_litCount = 0;
    unsigned int m_failStepTime = 0;
    unsigned int m_failTimer = 0;
    unsigned int m_failFlashCount = 0;
    unsigned int m_flashCounter = 0;
    unsigned int m_skipFadeTime = 0;
    // The lines of the last press still running.
    unsigned int m_linesInFlight = 0;
    // Pipes and sensors are drawn with it over the window's: its alpha is
    // the skip fade.
    TDrawSpec m_boardSpec;
    TM_Transform2D m_boardTransform;
    std::shared_ptr<SoundEffect> m_soundWater;
    // In the order of "water01", "water02", ...
    std::vector<std::shared_ptr<MinigameGridCircuitPipe>> m_pipes;
    // In the order of "button01", "button02", ...
    std::vector<std::shared_ptr<MinigameGridCircuitSensor>> m_sensors;
    // Sensor numbers from 1.
    std::vector<unsigned int> m_correctButtons;

private:
    // Checks that the lists make a grid and links every pipe to the two
    // sensors at its ends; false, with nothing linked, when they do not.
    bool WireGrid();
    // The skip's picture: the solution lit with all its lines full.
    void ShowSolution();
};
