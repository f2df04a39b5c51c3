// MinigameAlchemyGem: one gem of the alchemy puzzle (MinigameAlchemy). It
// needs a set of letters, collects the letters poured onto it and judges
// each one; it shows its progress with three frames of one animated image
// (0 not reached, 1 being served, 2 its highlight) and alpha animations of
// an overlay over frame 1 or 2. The minigame activates the current gem,
// hands it each landing letter and answers the verdict.
#pragma once

#include <memory>

#include "framework/motion/transform.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"

class SoundEffect;
class TAnimatedSprite;
class TLuaTable;

class MinigameAlchemyGem {
public:
    enum State {
        kGemIdle = 0,        // frame 0
        kGemActivating = 1,  // frame 1 fading in over frame 0
        kGemActive = 2,      // frame 1
        kGemPulsing = 3,     // frame 2 rising and falling over frame 1
        kGemPulseDone = 4,   // a pulse ended: the next starts on Update
        kGemComplete = 5,    // frame 2 rising to full and staying
    };

    // The gem's own table ("x", "y", "image", "needed") and the gems'
    // shared "info" table; both stay the caller's.
    MinigameAlchemyGem(TLuaTable* gem, TLuaTable* info);
    MinigameAlchemyGem(MinigameAlchemyGem const&) = delete;
    MinigameAlchemyGem& operator=(MinigameAlchemyGem const&) = delete;

    void LoadAssets();
    // Wipes the letters; a full reset also stops the overlay and goes idle.
    void Reset(bool full);
    // -1: the letter is not needed, already here or missing; else it is
    // added, 1 when that completes the gem, 0 otherwise.
    int AddIndex(str const& index);
    void Activate();
    void Pulse();
    void Complete();
    void Update();
    void Pause();
    void Resume();
    void Draw(TDrawSpec const& spec);

    static void CallbackPulseComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order: each transform after the drawing it drives ---

    std::shared_ptr<TAnimatedSprite> m_sprite;
    int m_state = kGemIdle;
    str m_image;
    str m_needed;
    str m_added;
    unsigned int m_timeActivate = 0;
    unsigned int m_timePulse = 0;
    TDrawSpec m_overlaySpec;
    TM_Transform2D m_overlayTransform;
    std::shared_ptr<SoundEffect> m_soundPulse;

private:
    void DrawFrame(int frame, TDrawSpec const& spec);
};
