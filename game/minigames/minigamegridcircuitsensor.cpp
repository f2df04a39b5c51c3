/*
 * A sensor keeps eight slots, each holding a neighbour and the pipe to it. It fills those pipes
 * and queues one FillInfo record per animated fill. Every pipe it fills is given the same
 * Callback, bound to this sensor. When a fill ends, the sensor finds the direction by matching the
 * finishing transform against each pipe's FillTransform, then takes the oldest record for that
 * direction and calls its function. Apart from that it keeps only its wet flag and the button and
 * bulb frames.
 */
#include "game/minigames/minigamegridcircuitsensor.h"

#include <utility>

#include "game/minigames/minigamegridcircuitpipe.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/script/luaobject.h"

namespace {

// An alpha threshold shared by hover and press, so both react to the same pixels.
constexpr int kHitThreshold = 127;

// The edge of the pipe the water enters when it leaves in a direction:
// diagonals fill upwards or downwards.
int EntryEdge(int direction)
{
    // Indexed by direction, 0 up clockwise to 7 up-left. For example, direction 1 (up-right) maps
    // to kPipeFillUp: the water enters at the bottom edge and rises. Callers keep the direction in
    // 0 to 7.
    static int const edges[MinigameGridCircuitSensor::kDirections] = {
        kPipeFillUp, kPipeFillUp, kPipeFillRight, kPipeFillDown,
        kPipeFillDown, kPipeFillDown, kPipeFillLeft, kPipeFillUp};
    return edges[direction];
}

// The "sensor" table's format with the index.
str ImageName(TLuaTable* sensor, char const* key, unsigned int index, char const* what)
{
    // A missing "sensor" table gives an empty name, so LoadAssets sets no texture for that sprite.
    return sensor ? nbCircuitImageName(sensor->GetString(key, str("")), index, what) : str();
}

TVec2 Position(TLuaTable* table)
{
    // A missing table leaves the sprite at the origin.
    if (!table)
        return TVec2(0, 0);
    return TVec2(static_cast<float>(table->GetNumber("x", 0)), static_cast<float>(table->GetNumber("y", 0)));
}

}  // namespace

// The eight slots start null so that AddPipeAndSensor can index them directly, and the fill
// callback is bound to this sensor.
MinigameGridCircuitSensor::MinigameGridCircuitSensor(TLuaTable* button, TLuaTable* lightbulb, TLuaTable* sensor,
                                                     unsigned int index)
    : m_lightbulbSprite(TAnimatedSprite::Create(0)),
      m_buttonSprite(TAnimatedSprite::Create(0)),
      m_lightbulbImage(ImageName(sensor, "lightbulbimage", index, "MinigameGridCircuit lightbulbimage")),
      m_buttonImage(ImageName(sensor, "buttonimage", index, "MinigameGridCircuit buttonimage")),
      m_neighbours(kDirections, nullptr),
      m_pipes(kDirections, nullptr),
      m_fillCompleteCallback{this, &MinigameGridCircuitSensor::CallbackFillPipeComplete}
{
    TVec2 const bulb = Position(lightbulb);
    TVec2 const press = Position(button);
    m_lightbulbSprite->mDrawSpec.SetPosition(bulb.x, bulb.y);
    m_buttonSprite->mDrawSpec.SetPosition(press.x, press.y);
    m_lightbulbSprite->SetCurrentFrame(0);
    m_buttonSprite->SetCurrentFrame(0);
}

MinigameGridCircuitSensor::~MinigameGridCircuitSensor() = default;

void MinigameGridCircuitSensor::AddPipeAndSensor(int direction, MinigameGridCircuitSensor* neighbour,
                                                 MinigameGridCircuitPipe* pipe)
{
    // A direction outside 0 to 7 is ignored and leaves every slot unchanged.
    if (direction < 0 || direction >= kDirections)
        return;
    m_neighbours[static_cast<std::size_t>(direction)] = neighbour;
    m_pipes[static_cast<std::size_t>(direction)] = pipe;
}

void MinigameGridCircuitSensor::LoadAssets()
{
    // When Get returns nothing, the sprite keeps the texture it already had.
    if (m_lightbulbImage.length())
        if (auto texture = TAnimatedTexture::Get(m_lightbulbImage, str(""), str("")))
            m_lightbulbSprite->SetTexture(texture);
    if (m_buttonImage.length())
        if (auto texture = TAnimatedTexture::Get(m_buttonImage, str(""), str("")))
            m_buttonSprite->SetTexture(texture);
    // A new texture starts at its first frame: the bulb keeps its state.
    m_lightbulbSprite->SetCurrentFrame(m_lightState);
}

void MinigameGridCircuitSensor::SetLightState(int state)
{
    m_lightState = state;
    m_lightbulbSprite->SetCurrentFrame(state);
}

void MinigameGridCircuitSensor::Reset()
{
    // The slots and pending records stay, so a fill still running can call back after a reset.
    m_waterPassed = false;
    SetLightState(0);
}

void MinigameGridCircuitSensor::DropPendingFills() { m_pendingFills.clear(); }

void MinigameGridCircuitSensor::Update(TDrawSpec const& spec, TPoint const& mouse)
{
    // Set back to frame 0 on every call, so the hover frame ends as soon as the mouse leaves.
    m_buttonSprite->SetCurrentFrame(0);
    TRect const rect = m_buttonSprite->GetRect(spec, -1);
    // The cheap rectangle test comes before the per-pixel hit test. A point on the right or bottom
    // edge lies outside.
    if (rect.left <= mouse.x && mouse.x < rect.right && rect.top <= mouse.y && mouse.y < rect.bottom &&
        m_buttonSprite->HitTest(mouse, spec, kHitThreshold, -1))
        m_buttonSprite->SetCurrentFrame(1);
}

bool MinigameGridCircuitSensor::OnMouseDown(TDrawSpec const& spec, TPoint const& point)
{
    // Only tests the point; the circuit decides what a press means.
    return m_buttonSprite->HitTest(point, spec, kHitThreshold, -1);
}

void MinigameGridCircuitSensor::Draw(TDrawSpec const& spec)
{
    m_buttonSprite->Draw(spec, -1);
    m_lightbulbSprite->Draw(spec, -1);
}

bool MinigameGridCircuitSensor::FillPipe(int direction, std::unique_ptr<FillInfo> record, bool animate)
{
    // The sensor is marked wet before the checks, so one at the board's edge with no pipe in that
    // direction still counts as passed.
    m_waterPassed = true;
    if (direction < 0 || direction >= kDirections)
        return false;
    MinigameGridCircuitPipe* pipe = m_pipes[static_cast<std::size_t>(direction)];
    if (!pipe)
        return false;
    pipe->Fill(EntryEdge(direction), &m_fillCompleteCallback, animate);
    // An instant fill never ends with a call: its record would only wait
    // for ever.
    if (record && animate)
        m_pendingFills.push_back(std::move(record));
    return true;
}

void MinigameGridCircuitSensor::FillPipeComplete(TM_Transform* transform)
{
    // If no pipe owns the transform, the direction stays 0.
    int direction = 0;
    for (int d = 0; d < kDirections; ++d) {
        MinigameGridCircuitPipe* pipe = m_pipes[static_cast<std::size_t>(d)];
        if (pipe && pipe->FillTransform() == transform) {
            direction = d;
            break;
        }
    }
    // Records are appended, so the first match is the oldest. Two fills in direction 2 are
    // answered in the order they started.
    for (auto it = m_pendingFills.begin(); it != m_pendingFills.end(); ++it) {
        if ((*it)->direction != direction)
            continue;
        std::unique_ptr<FillInfo> record = std::move(*it);
        // The record is taken out before its function runs: the function may call FillPipe here
        // and append, which would invalidate the iterator. The return comes right after the call.
        m_pendingFills.erase(it);
        if (record->function)
            record->function(record->context, record->sensor, direction);
        return;
    }
}

void MinigameGridCircuitSensor::CallbackFillPipeComplete(void* self, TM_Transform* transform)
{
    static_cast<MinigameGridCircuitSensor*>(self)->FillPipeComplete(transform);
}
