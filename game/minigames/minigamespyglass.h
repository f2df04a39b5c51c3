// MinigameSpyglass: the spyglass search. The scene lies under a translucent
// black mask with one clear rectangle, the view through the glass, which
// follows the pointer with the viewfinder image. Targets are found in a
// fixed order: only the due one is drawn, the viewfinder shows its second
// frame while it touches it, and a click on it counts a find, plays the
// shutter and makes the next one due. Chosen find counts show a story
// dialog; the last find starts the finale. Everything else is Minigame's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/minigames/minigame.h"
#include "nblib/base/rect.h"
#include "nblib/render/vertex.h"

class SoundEffect;
class TAnimatedSprite;
class TSprite;

TWindow* MinigameSpyglassDynamicCreate();

class MinigameSpyglass : public Minigame {
public:
    static intptr_t ClassId();
    // The mask covers this much of the screen; below it lies the play
    // screen's bar.
    static constexpr float kMaskRight = 800.0f;
    static constexpr float kMaskBottom = 475.0f;

    MinigameSpyglass();
    ~MinigameSpyglass() override;
    char const* GetTypeName() const override { return "MinigameSpyglass"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Minigame's set-up, then the viewfinder, the targets, the shutter and
    // the found dialogs.
    void PostChildrenInit(TWindowStyle& style) override;
    // Minigame's drawing, the due target, the viewfinder, then the mask.
    void Draw() override;
    // In every state, paused or not: viewfinder and mask follow the mouse;
    // while playing, the in-view frame. Then Minigame's tick.
    bool OnTaskAnimate() override;
    // A click on the due target finds it. Always false.
    bool OnMouseDown(TPoint const& point) override;

    // The target that is due; null when none is left.
    TSprite* CurrentTarget() const { return m_targets.empty() ? nullptr : m_targets.front().get(); }
    // The mask's corners for the clear rectangle and the cut-off row.
    void SetMaskPositions();

    // --- Fields, in this order ---

    // The targets not yet found, in finding order: the first is due.
    std::vector<std::shared_ptr<TSprite>> m_targets;
    std::vector<unsigned int> m_foundDialogs;
    std::shared_ptr<TAnimatedSprite> m_viewfinder;
    TRect m_clear;
    TTransformedLitVert m_maskVertices[12];
    unsigned short m_maskIndices[24];
    float m_maskAlpha = 0.0f;
    int m_maxY = 0;
    uint8_t m_foundCount = 0;
    std::shared_ptr<SoundEffect> m_soundShutter;
};
