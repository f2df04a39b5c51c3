// MinigameAlchemyVial: one vial of the alchemy puzzle (MinigameAlchemy). It
// carries one letter, rises and glows while the pointer rests on it and,
// clicked, pours: vial and stopper lift, the vial tilts, a drop falls beside
// it and the vial tilts back and sinks. It reports the drop's landing (when
// its letter reaches the current gem) and the end of its own movement
// through the two callbacks handed to StartAnimation, and starts its splash
// particles on landing.
//
// Four sprites share one animated image: frames 0 and 2 are the body
// (behind and in front of the stopper), 1 the stopper, 3 the drop.
#pragma once

#include <memory>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"

class GameplayParticle;
class TAnimatedSprite;
class TLuaTable;

class MinigameAlchemyVial {
public:
    // The vial's own table and the vials' shared "info" table; both stay
    // the caller's. Without a "particle" table the fault is reported and
    // the vial has no splash (IsValid false).
    MinigameAlchemyVial(TLuaTable* vial, TLuaTable* info);
    MinigameAlchemyVial(MinigameAlchemyVial const&) = delete;
    MinigameAlchemyVial& operator=(MinigameAlchemyVial const&) = delete;

    bool IsValid() const { return m_splash != nullptr; }
    void LoadAssets();
    // The body's frame-2 rectangle under spec (its lift and tilt count,
    // the hover offset does not) holds the point.
    bool HitTest(TPoint const& point, TDrawSpec const& spec);
    // The pointer is on the vial this tick.
    void Rollover();
    void Update();
    // The pour; `drop` is called once when the drop lands, `complete` once
    // when the vial is back at rest (either may be null; not owned).
    void StartAnimation(Callback* drop, Callback* complete);
    // Whether a poured drop has not landed yet.
    bool IsDropFalling() const { return m_dropFalling; }
    // The drop and its splash.
    void Draw(TDrawSpec const& spec);
    // Body, stopper and hover glow.
    void PostDraw(TDrawSpec const& spec);
    void Pause();
    void Resume();
    void Reset() {}
    void StartRollover();
    void EndRollover();
    void RolloverComplete(TM_Transform* transform);
    void DropComplete(TM_Transform* transform);

    static void CallbackRolloverComplete(void* context, TM_Transform* transform);
    static void CallbackDropComplete(void* context, TM_Transform* transform);
    static void CallbackVialComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order: the transforms after the sprites they
    // drive, so they go (with their queued animations, uncalled) first ---

    std::shared_ptr<GameplayParticle> m_splash;
    // Position: the hover offset; alpha: the hover glow.
    std::shared_ptr<TAnimatedSprite> m_glow;
    std::shared_ptr<TAnimatedSprite> m_body;
    std::shared_ptr<TAnimatedSprite> m_stopper;
    std::shared_ptr<TAnimatedSprite> m_drop;
    TM_Transform2D m_glowTransform;
    TM_Transform2D m_bodyTransform;
    TM_Transform2D m_stopperTransform;
    TM_Transform2D m_dropTransform;
    bool m_hover = false;
    bool m_hovering = false;
    bool m_dropFalling = false;
    str m_image;
    str m_index;
    Callback* m_dropCallback = nullptr;       // not owned
    Callback* m_animationCallback = nullptr;  // not owned
    unsigned int m_timeVialLift = 0;
    unsigned int m_timeVialRotate = 0;
    unsigned int m_timeDropRotate = 0;
    unsigned int m_timeDropMove = 0;
    unsigned int m_timeRolloverAlpha = 0;
    unsigned int m_timeRolloverMove = 0;
    int m_distanceVialLift = 0;
    int m_distanceStopperLift = 0;
    int m_distanceDrop = 0;
    float m_distanceRollover = 0.0f;
    float m_distanceDropOffset = 0.0f;
    float m_alphaRollover = 0.0f;
    float m_rotateVial = 0.0f;
    float m_rotateDrop = 0.0f;
    float m_turnDirection = 0.0f;
};
