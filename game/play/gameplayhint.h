// GameplayHint: the hint meter of the heads-up display. A vertical gauge
// whose fill level is a pixel row of its image: the fill frame is drawn from
// that row down to the bottom of the fill rectangle, and the row moves from
// the rectangle's bottom (empty) to its top (full) over the charge time. A
// full meter pulses and lights up under the mouse; taking a hint drains it;
// every object found brings it closer to full and plays a short particle
// bonus. All motion runs through the transform manager on draw specs that
// are never drawn themselves (the level and the bonus progress).
//
// The heads-up display owns it, updates, draws, pauses and resumes it, and
// keeps its level as the first byte of its saved record.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/screens/particlefunctions.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/luaparticlesystem.h"

class TAnimatedSprite;
class TLuaTable;
class TM_Transform;

class GameplayHint {
public:
    // The states of m_state.
    enum {
        kStateEmpty = 1,     // the next update charges from empty
        kStateMoving = 2,    // the level moves (charging or draining)
        kStateFull = 3,      // the next update starts the pulse
        kStatePulsing = 4,   // full and pulsing
    };
    // The meter's frames.
    enum { kFrameBackground = 0, kFrameFill = 1, kFrameGlow = 2, kFrameHilight = 3 };

    // Builds the meter from the display's "hint" table. Without its "bounds"
    // or "sourcerect" table the meter reports a fatal error and stays broken:
    // every later call does nothing.
    explicit GameplayHint(TLuaTable* table);
    ~GameplayHint();
    GameplayHint(GameplayHint const&) = delete;
    GameplayHint& operator=(GameplayHint const&) = delete;

    // One tick: the state machine, the hover over a full meter (mouse in
    // display coordinates) and the bonus particles.
    void Update(TPoint const& mouse);
    void Draw(TDrawSpec const& spec);

    // Full: the meter is full at once. Not full: the next update charges it
    // from empty (a full meter's glow fades out).
    void Charge(bool full);
    // Charges from the current level to full in the proportional time.
    void ContinueCharge();
    // Drains the meter; it stays empty until Charge(false).
    void RemoveCharge();
    // An object was found: while the level moves it jumps up by what the
    // charge covers in m_timeDecrease, and the bonus plays.
    void DecreaseHintTime();

    void Pause();
    void Resume();

    // The point in the mouse-sensitive bounds: left and top edges in, right
    // and bottom out.
    bool IsOver(TPoint const& point) const;
    // Full, pulsing or not: a click on it gives a hint.
    bool IsCharged() const { return m_state == kStateFull || m_state == kStatePulsing; }

    // One byte: the fill row's low 8 bits.
    void GetSaveData(std::vector<unsigned char>& data) const;
    // Restores the level from that byte: full at the full row, else charging
    // on from the row (kept within the fill rectangle).
    void SetSaveData(unsigned char const* data);

    static void CallbackPulseComplete(void* context, TM_Transform* transform);
    static void CallbackRechargeComplete(void* context, TM_Transform* transform);
    static void CallbackBonusComplete(void* context, TM_Transform* transform);

    bool m_hover = false;
    unsigned int m_state = kStateEmpty;
    unsigned int m_timeToCharge = 0;
    unsigned int m_timePulse = 0;
    unsigned int m_timeHilight = 0;
    unsigned int m_timeToDrain = 0;
    unsigned int m_timeDecrease = 0;
    unsigned int m_timeBonus = 0;
    float m_alphaMinPulse = 0;
    std::shared_ptr<TAnimatedSprite> m_sprite;
    TRect m_bounds{0, 0, 0, 0};      // mouse-sensitive, display coordinates
    TRect m_sourceRect{0, 0, 0, 0};  // the fill in the image: top full, bottom empty
    TDrawSpec m_glowSpec;
    TDrawSpec m_hilightSpec;
    TDrawSpec m_levelSpec;  // y: the fill row
    TDrawSpec m_bonusSpec;  // x: the bonus progress, 0 to 1
    TM_Transform2D m_glowTransform;
    TM_Transform2D m_hilightTransform;
    TM_Transform2D m_levelTransform;
    TM_Transform2D m_bonusTransform;
    Callback* m_chargedCallback = nullptr;  // not owned
    TLuaParticleSystem m_particles;
    ParticleVector m_progressSource;  // "dProgress"
    // Set up without its tables: nothing is drawn, nothing moves.
    bool m_broken = false;

private:
    // The fill row the sprite draws from.
    int FillRow() const;
    void SetFillRow(int row);
    // The fill rectangle's height in rows; 0 or less when it has none.
    int FillHeight() const { return m_sourceRect.bottom - m_sourceRect.top; }
    // Stops any level move, then moves the level to the full row over the
    // time, linear, ending in CallbackRechargeComplete; state 2.
    void StartLevelMove(float from, unsigned int duration);
};
