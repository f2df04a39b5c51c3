// MinigameMeditateBuddha: one statue of the meditation minigame
// (MinigameMeditate). It shows its own frame of an image set that all
// statues share (each frame a full picture with one statue in it), answers
// whether a point lies on it, and pulses an additive glow (the same frame
// drawn again) while the minigame keeps asking for it, one tick at a time.
#pragma once

#include <memory>

#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/render/drawspec.h"

class TAnimatedSprite;
class TLuaTable;
class TM_Transform;

class MinigameMeditateBuddha {
public:
    // Frame `index` of the description's "image" at ("x", "y"); glow fades
    // take "hilighttime".
    MinigameMeditateBuddha(TLuaTable* description, unsigned int index);
    MinigameMeditateBuddha(MinigameMeditateBuddha const&) = delete;
    MinigameMeditateBuddha& operator=(MinigameMeditateBuddha const&) = delete;

    // The glow is wanted for this tick.
    void ShowHilight();
    // Once per tick: starts the pulse when wanted, fades it out when no
    // longer wanted; the wish is then forgotten.
    void Update();
    // Up to full strength and back to nothing, linear; its end asks for the
    // next pulse.
    void StartHilight();
    // Fades the glow out from where it stands; no restart.
    void HideHilight();
    // On a pixel of the statue's frame whose alpha reaches 127, drawn under
    // `parent`.
    bool HitTest(TPoint const& point, TDrawSpec const& parent) const;
    // The statue, then (while the glow shows) its additive pass.
    void Draw(TDrawSpec const& parent) const;
    void Pause();
    void Resume();

    static void CallbackHilightRestart(void* self, TM_Transform* t, unsigned int queueId);

    std::shared_ptr<TAnimatedSprite> m_sprite;
    // Its alpha is the glow's strength.
    TDrawSpec m_glowSpec;
    unsigned int m_glowTime = 0;
    bool m_glowWanted = false;
    bool m_glowActive = false;
    // Declared after what it drives: it leaves the transform manager first.
    TM_Transform2D m_glowTransform;
};
