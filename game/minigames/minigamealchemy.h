// MinigameAlchemy: the alchemy puzzle. A row of gems (MinigameAlchemyGem)
// lies above a stand of vials (MinigameAlchemyVial) beside a pulsing fire
// glow. Each gem needs a set of letters, each vial carries one. The gems
// are served one at a time in their order: the player clicks a vial, it
// pours, and when its drop lands the current gem takes the vial's letter.
// A needed letter makes the gem pulse, the last one completes it (and the
// next gem lights up, or the finale starts after the last); any other
// letter wipes what the gem has collected. Everything else (fades,
// dialogs, skip bar, help, finale) is Minigame's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigamealchemygem.h"
#include "game/minigames/minigamealchemyvial.h"
#include "nblib/base/rect.h"

class SoundEffect;
class TSprite;

TWindow* MinigameAlchemyDynamicCreate();

class MinigameAlchemy : public Minigame {
public:
    static intptr_t ClassId();

    MinigameAlchemy();
    ~MinigameAlchemy() override;
    char const* GetTypeName() const override { return "MinigameAlchemy"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Minigame's set-up, then gems, vials, stand, fire glow (pulsing from
    // now on), clip rectangle and sounds.
    void PostChildrenInit(TWindowStyle& style) override;
    // Minigame's drawing, the gems and the glow; inside the clip rectangle
    // the drops, the stand, inside again the vials; the stand's front.
    void Draw() override;
    // Hover and updates while playing; then Minigame's tick.
    bool OnTaskAnimate() override;
    // Pours the first vial under the point; true when the click was used.
    bool OnMouseDown(TPoint const& point) override;

    void StartMinigame() override;
    void Pause() override;
    void Resume() override;
    // Minigame's finale; a skip then completes every gem.
    void StartFinale(bool skipped) override;

    // --- Not virtual ---

    void LoadAssets();
    // A drop has landed: its vial's letter goes to the current gem.
    void VialDropComplete(TM_Transform* transform);

    static void CallbackVialDropComplete(void* context, TM_Transform* transform);
    static void CallbackVialAnimationComplete(void* context, TM_Transform* transform);

    // The current gem, or null past the last one.
    MinigameAlchemyGem* CurrentGem() const;

    // --- Fields, in this order: the glow's transform after its sprite ---

    int m_busy = 0;
    std::vector<std::shared_ptr<MinigameAlchemyGem>> m_gems;
    // A place in m_gems; m_gems.size() past the last.
    std::size_t m_currentGem = 0;
    std::vector<std::shared_ptr<MinigameAlchemyVial>> m_vials;
    // The vial last clicked, or null.
    MinigameAlchemyVial* m_selectedVial = nullptr;
    std::shared_ptr<TSprite> m_standFront;
    std::shared_ptr<TSprite> m_stand;
    std::shared_ptr<TSprite> m_fireGlow;
    TM_Transform2D m_fireGlowTransform;
    TURect m_clipRect;
    str m_standFrontImage;
    str m_standImage;
    str m_fireGlowImage;
    std::shared_ptr<SoundEffect> m_soundBottle;
    std::shared_ptr<SoundEffect> m_soundFire;
    std::shared_ptr<SoundEffect> m_soundDrop;
    Callback m_dropCallback;
    Callback m_animationCallback;
};
