// MinigameBombWire: one wire of the bomb (MinigameBomb). The body is a frame
// of an animated image shared by all wires (the frame is the wire's home
// socket), the plug tip sits under the bomb panel and the LED says whether
// the wire is home. Hovered or selected, the wire rises and glows; swapped,
// it is lifted out, carried sideways and dropped into the other socket.
//
// The bomb decides when a wire is hovered, selected, swapped and home, and
// draws it; the wire owns its look and motion. Held by shared pointers; no
// virtual operations.
#pragma once

#include <memory>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

class TAnimatedSprite;
class TLuaTable;
class TSprite;

class MinigameBombWire {
public:
    // The state bits.
    enum : unsigned int {
        kHighlighted = 1,  // the highlight was started and not yet ended
        kSelected = 2,
        kTravelling = 4,
    };

    // `wire` is the wire's own table ("index", "x", "y"), `info` the one all
    // wires share; both stay the caller's.
    MinigameBombWire(TLuaTable* wire, TLuaTable* info);
    MinigameBombWire(MinigameBombWire const&) = delete;
    MinigameBombWire& operator=(MinigameBombWire const&) = delete;

    void LoadAssets();
    void ReleaseAssets();

    // The body's pixels (alpha 127 or more) under `parent`; neither the tip,
    // the LED nor the highlight offset counts.
    bool HitTest(TPoint const& point, TDrawSpec const& parent);
    // The mouse is over the wire this tick.
    void Rollover();
    void Selected();
    void UnSelected();
    // The LED: home, or not.
    void CorrectSlot();
    void InCorrectSlot();

    // Starts or ends the highlight from this tick's hover mark.
    void Update();
    void StartRollover();
    void EndRollover();
    // The fade-in or one pulse has ended: the next pulse.
    void RolloverComplete(TM_Transform* transform);

    // Lift, carry to target's x, drop, starting after `delay` ms; the wire
    // keeps its own y. Ends selection and highlight.
    void StartTravel(TVec3 const& target, unsigned int delay);
    // The two wires travel to each other's socket; this one calls `done`
    // (not owned) once its travel is over.
    void SwapWithWire(MinigameBombWire* other, Callback* done);
    // Ends a travel at once at its destination, calling nothing.
    void FinishTravel();

    // The travel only: the highlight keeps animating.
    void Pause();
    void Resume();

    // The tip, following the body and its highlight offset.
    void Draw(TDrawSpec const& parent);
    // The body, its additive glow and (unless travelling) the LED.
    void PostDraw(TDrawSpec const& parent);

    // The body's position: the socket it sits in (or passes).
    TVec3 Position() const;
    int LedFrame() const;

    static void CallbackRolloverComplete(void* context, TM_Transform* transform);
    static void CallbackSwappingComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order: a transform after what it drives, so it
    // goes (with its queued animations, uncalled) first ---

    unsigned int m_state = 0;
    std::shared_ptr<TAnimatedSprite> m_image;
    std::shared_ptr<TAnimatedSprite> m_led;
    std::shared_ptr<TSprite> m_tip;
    // Translation: the highlight offset; alpha: the glow's.
    TDrawSpec m_highlightSpec;
    TM_Transform2D m_travelTransform;
    TM_Transform2D m_highlightTransform;
    bool m_hover = false;
    str m_imageName;
    str m_ledName;
    str m_tipName;
    int m_index = 0;
    Callback* m_pendingCallback = nullptr;  // not owned
    unsigned int m_timeRolloverMove = 0;
    unsigned int m_timeRolloverAlpha = 0;
    unsigned int m_timeLift = 0;
    unsigned int m_timeTravel = 0;
    float m_distanceRollover = 0.0f;
    float m_distanceLift = 0.0f;
    float m_alphaRollover = 0.0f;
    // Where the running travel ends.
    TVec2 m_travelEnd;
};
