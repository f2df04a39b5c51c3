// MinigameChest: the piece-and-slot puzzle laid out on a chest. A bottom
// picture lies between the window's background and the pieces; at the
// finale (solved or skipped) it fades out over the finale's length, an end
// animation starts and is drawn over the pieces (under the base's skip bar
// and finale overlays), and the end sound plays. Everything else is
// MinigameJigsaw's.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/motion/transform.h"
#include "game/minigames/minigamejigsaw.h"

class AnimatedBitmap;
class SoundEffect;
class TSprite;

TWindow* MinigameChestDynamicCreate();

class MinigameChest : public MinigameJigsaw {
public:
    static intptr_t ClassId();

    MinigameChest();
    // The end animation, the bottom's transform (taking its fade out of the
    // manager), the sprite, the sound: the reverse of the fields' order.
    ~MinigameChest() override;

    char const* GetTypeName() const override { return "MinigameChest"; }
    // Never Minigame's id: the play screen finds minigames by dynamic_cast.
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameJigsaw::IsKindOf(id); }

    // MinigameJigsaw's, then the bottom picture, the end animation and the
    // end sound; a missing table is reported fatally and breaks the window.
    void PostChildrenInit(TWindowStyle& style) override;
    // The window, the bottom picture, the pieces; once completed the end
    // animation over them.
    void Draw() override;
    // The end animation runs only once completed; the end sound's update.
    bool OnTaskAnimate() override;
    void Pause() override;
    void Resume() override;
    // MinigameJigsaw's finale, then the bottom's fade and the end sound.
    void StartFinale(bool skipped) override;

    std::shared_ptr<SoundEffect> m_soundEnd;
    std::shared_ptr<TSprite> m_bottomSprite;
    TM_Transform2D m_bottomTransform;
    std::shared_ptr<AnimatedBitmap> m_endAnimation;
};
