// MinigameGridCircuitSensor: one node of the circuit board, a button with
// its light bulb. It knows its neighbour and the pipe to it in each of eight
// directions (0 up, then clockwise to 7 up-left), fills those pipes and
// hands each fill's end back through the record it was given. It takes no
// decision about the puzzle: the circuit does.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"

class MinigameGridCircuitPipe;
class TAnimatedSprite;
class TLuaTable;
class TM_Transform;

class MinigameGridCircuitSensor {
public:
    static constexpr int kDirections = 8;

    // What to call when a fill has ended: function(context, sensor,
    // direction). The sensor that takes it owns it until then.
    struct FillInfo {
        void* context = nullptr;
        void (*function)(void* context, MinigameGridCircuitSensor* sensor, int direction) = nullptr;
        MinigameGridCircuitSensor* sensor = nullptr;
        int direction = 0;
    };

    // Both sprites at frame 0 at the tables' ("x", "y"); the image names
    // are the "sensor" table's formats with the index. No texture yet.
    MinigameGridCircuitSensor(TLuaTable* button, TLuaTable* lightbulb, TLuaTable* sensor, unsigned int index);
    // Frees the pending records uncalled.
    ~MinigameGridCircuitSensor();
    MinigameGridCircuitSensor(MinigameGridCircuitSensor const&) = delete;
    MinigameGridCircuitSensor& operator=(MinigameGridCircuitSensor const&) = delete;

    // Slot `direction` (0 to 7) holds the neighbour and the pipe to it.
    void AddPipeAndSensor(int direction, MinigameGridCircuitSensor* neighbour, MinigameGridCircuitPipe* pipe);
    void LoadAssets();
    // The bulb's frame: 0 off, 1 lit, 2 failed.
    void SetLightState(int state);
    // Dry and dark; the links and pending records stay.
    void Reset();
    // Frees every pending record uncalled (the fills they wait for were
    // stopped).
    void DropPendingFills();
    // The button shows frame 1 while the mouse is over one of its pixels.
    void Update(TDrawSpec const& spec, TPoint const& mouse);
    // Whether the point hits the button (alpha 127 or more). Changes nothing.
    bool OnMouseDown(TDrawSpec const& spec, TPoint const& point);
    // The button, then the bulb over it.
    void Draw(TDrawSpec const& spec);
    // Marks the sensor wet and fills the pipe in that direction from the
    // side the water enters. False, with the record freed, when there is no
    // pipe; otherwise an animated fill's record is kept until its end.
    bool FillPipe(int direction, std::unique_ptr<FillInfo> record, bool animate);
    // A pipe's fill has ended: the oldest record of its direction is
    // removed, called and freed.
    void FillPipeComplete(TM_Transform* transform);

    static void CallbackFillPipeComplete(void* self, TM_Transform* transform);

    // --- Fields, in this order ---

    bool m_waterPassed = false;
    std::shared_ptr<TAnimatedSprite> m_lightbulbSprite;
    std::shared_ptr<TAnimatedSprite> m_buttonSprite;
    int m_lightState = 0;
    str m_lightbulbImage;
    str m_buttonImage;
    std::vector<MinigameGridCircuitSensor*> m_neighbours;  // not owned
    std::vector<MinigameGridCircuitPipe*> m_pipes;         // not owned
    std::vector<std::unique_ptr<FillInfo>> m_pendingFills;
    // Handed to every pipe this sensor fills.
    Callback m_fillCompleteCallback;
};
