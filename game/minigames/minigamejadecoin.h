// MinigameJadeCoin: a reward shown in a minigame's frame that takes no
// input. A coin flies in from a start point, fading in and growing; it rocks
// and bobs among particles while a hover sound plays; after the intro,
// visible and outro times the completion dialog opens, and once it is closed
// the coin fades away and the minigame is done (the play screen then gives
// the bonus). There is no intro dialog, no puzzle, no skip and no finale.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/motion/transform.h"
#include "framework/screens/particlefunctions.h"
#include "game/minigames/minigame.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/luaparticlesystem.h"

class AnimatedBitmap;
class SoundEffect;

TWindow* MinigameJadeCoinDynamicCreate();

class MinigameJadeCoin : public Minigame {
public:
    static intptr_t ClassId();

    MinigameJadeCoin();
    ~MinigameJadeCoin() override;
    char const* GetTypeName() const override { return "MinigameJadeCoin"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // Minigame's set-up, the particle inputs and script, the times, the
    // coin and its hover sound.
    void PostChildrenInit(TWindowStyle& style) override;
    // While visible: Minigame's drawing, the particles, then the coin
    // (which the window's fade does not touch).
    void Draw() override;
    // While visible and not paused: the particle inputs follow the coin,
    // the particles, coin and sound advance. Then Minigame's tick.
    bool OnTaskAnimate() override;
    // The coin's assets, a fresh frame clock, Minigame's start, then the
    // appearance, rocking and bobbing and the hover sound.
    void StartMinigame() override;
    void Pause() override;
    void Resume() override;
    // No intro dialog: the state stays entering until the coin has appeared.
    void WindowEnterComplete(TM_Transform* transform) override;
    // Any dialog or overlay closing starts the coin's fade (once).
    void DialogComplete(TM_Transform* transform) override;

    // The appearance has ended: the completion dialog, unless the fade has
    // already begun.
    static void CallbackCoinAppearComplete(void* self, TM_Transform* transform, unsigned int queueId);
    // The fade has ended: completed, done, the window hidden.
    static void CallbackCoinDisappearComplete(void* self, TM_Transform* transform, unsigned int queueId);

    // The coin's placement as drawn: the transform's position, scale and
    // rotation made into a fresh matrix each time (a scale that passed
    // through 0 leaves nothing in a relative matrix to grow back from).
    TDrawSpec CoinDrawSpec() const;

    // --- Fields, in this order ---

    std::shared_ptr<AnimatedBitmap> m_coin;
    TDrawSpec m_coinSpec;
    TM_Transform2D m_coinTransform;
    TLuaParticleSystem m_particles;
    std::shared_ptr<SoundEffect> m_hoverSound;
    ParticleVector m_locusSource;
    ParticleVector m_sizeSource;
    ParticleVector m_alphaSource;
    TVec2 m_startPosition;
    TVec2 m_endPosition;
    unsigned int m_timeIntro = 0;
    unsigned int m_timeVisible = 0;
    unsigned int m_timeOutro = 0;
    unsigned int m_timeRock = 0;
    unsigned int m_timeBob = 0;
    float m_rockAngle = 0.0f;
    float m_fullScale = 0.0f;
    TVec2 m_bobOffset;
    // Set when the fade-out starts: it starts once, and a late end of the
    // appearance no longer opens the completion dialog.
    bool m_fading = false;
};
