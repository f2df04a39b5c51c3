// MinigameMeditate: the meditation minigame. Statues (MinigameMeditateBuddha)
// stand in the picture, each showing a different image; an old man floats
// beside them, fades in and shows the image of the statue he wants. A click
// on that statue makes him sway and fade out, and he comes back wanting
// another, never the same twice; after "numofguesses" matches the finale
// starts. A wrong click does nothing. The statue under the mouse glows
// while he waits.
//
// "numofguesses" is held to 1..maximages (more could never be asked for
// without repeating); with "maximages" 0 there is nothing to match and only
// the skip ends the minigame. Everything else (fades, dialogs, skip bar,
// help, finale) is Minigame's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/minigames/minigame.h"
#include "game/minigames/minigamemeditatebuddha.h"
#include "nblib/base/random.h"

class AnimatedBitmap;
class SoundEffect;
class TAnimatedSprite;
class TSprite;

TWindow* MinigameMeditateDynamicCreate();

class MinigameMeditate : public Minigame {
public:
    // The values of m_grampsState.
    enum : unsigned int { kGrampsUnseen = 0, kGrampsWaiting = 1, kGrampsFading = 2 };

    static intptr_t ClassId();

    MinigameMeditate();
    ~MinigameMeditate() override;
    char const* GetTypeName() const override { return "MinigameMeditate"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;
    // Statues last to first, the old man and his wish, candles, overlay.
    void Draw() override;
    bool OnTaskAnimate() override;
    // True for a click on the wanted statue while he waits.
    bool OnMouseDown(TPoint const& point) override;
    void Pause() override;
    void Resume() override;
    // Minigame's finale, then the float sound stops.
    void StartFinale(bool skipped) override;

    // Fades him in (swaying on every entrance but the first), with a new
    // target when `pickTarget`.
    void ShowGramps(bool pickTarget);
    // Sways and fades him out; the next entrance follows.
    void HideGramps();
    // The first statue, in list order, under the point; null when none.
    MinigameMeditateBuddha* StatueAt(TPoint const& point) const;

    static void CallbackShowGrampsComplete(void* self, TM_Transform* t, unsigned int queueId);
    static void CallbackHideGrampsComplete(void* self, TM_Transform* t, unsigned int queueId);

    // --- Fields, in this order ---

    unsigned int m_grampsState = kGrampsUnseen;
    // List order is hit-test order; statue i shows frame i and matches
    // target i + 1.
    std::vector<std::shared_ptr<MinigameMeditateBuddha>> m_statues;
    // Frame 0 the old man, frames 1..maximages what he asks for.
    std::shared_ptr<TAnimatedSprite> m_grampsSprite;
    TM_Transform2D m_grampsTransform;
    std::shared_ptr<TSprite> m_overlaySprite;
    std::shared_ptr<AnimatedBitmap> m_candles;
    TRandom m_random;
    unsigned int m_imageCount = 0;
    unsigned int m_matchesLeft = 0;
    unsigned int m_target = 0;
    unsigned int m_fadeTime = 0;
    unsigned int m_wiggleTime = 0;
    unsigned int m_wiggleCount = 0;
    float m_wiggleDistance = 0.0f;
    std::shared_ptr<SoundEffect> m_soundFloat;
    std::vector<unsigned int> m_usedTargets;

private:
    // 1 + floor(u * image count) from the generator's 53-bit real.
    unsigned int DrawTarget();
    // A target not asked for before, remembered; bounded when every image
    // has been asked for.
    void PickNewTarget();
    // Left, then count times right and left, then right: sums to zero.
    void StartSway();
    // The statues, candles, the old man's motion and his sound; Pause and
    // Resume share the list.
    void SetPartsPaused(bool paused);
};
