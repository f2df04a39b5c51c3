// GameplayItem: the scene entity the player searches for. It is drawn at a
// fixed place in its scene; a click on a pixel of its hit mask that is not
// fully transparent finds it. A found item crossfades from its scene look
// (frame 0) to its found look (frame 1) while it turns, flies in an arc to
// its inventory's slot, tells the finder it has arrived, fades out there and
// drops its images. A particle trail follows the flight and a splash plays
// where it was found.
//
// Flags over the entity's: 0x10 waiting, 0x13 searchable, 0x3B crossfading,
// 0x23 flying, 0x27 arrived and fading out, 0x24 gone.
#pragma once

#include <memory>
#include <vector>

#include "framework/adventure/gameplayentity.h"
#include "framework/core/callback.h"
#include "framework/screens/particlefunctions.h"
#include "framework/motion/transform.h"
#include "nblib/base/str.h"

class GameplayInventory;
class TAnimatedSprite;
class TLuaParticleSystem;
class TSprite;
struct TPoint;

class GameplayItem final : public GameplayEntity {
public:
    static constexpr unsigned char kFound = 0x04;
    static constexpr unsigned char kCrossfading = 0x08;
    static constexpr unsigned char kSceneLook = 0x10;  // frame 0, drawn in the draw pass
    static constexpr unsigned char kFoundLook = 0x20;  // frame 1, drawn in the post-draw pass

    // The item's own table and the location's shared iteminfo table. A table
    // without "inventoryparts" is a fatal fault reported by the item's name.
    // Images are loaded on activation.
    GameplayItem(TLuaTable* table, TLuaTable* info);
    ~GameplayItem();

    // Advances the particle effects by the elapsed milliseconds.
    void Update(unsigned int elapsed) override;
    void Draw(TDrawSpec const& parent) override;
    // The particles, then the found look.
    void PostDraw(TDrawSpec const& parent) override;
    void Pause() override;
    void Resume() override;
    // The saved byte; a found item comes back hidden and inactive, a visible
    // one active with its images.
    void SetSaveData(unsigned char const* data) override;
    // Active and visible, images loaded; with fade, fades in over "timevisible".
    void Activate(bool fade) override;
    void LoadAssets() override;
    void ReleaseAssets() override;

    // The point lies in the mask's rectangle (right and bottom excluded) and
    // on a mask pixel whose alpha is at least 1. Flags are not looked at.
    bool HitTest(TPoint const& point);
    // Starts the found sequence. finder (kept by the caller) is called once,
    // with the item's transform, when the item reaches the inventory's home
    // position; by then the item is marked found.
    void Found(Callback* finder, GameplayInventory* inventory);

    void StartParticleSystem();
    void CrossfadeComplete(TM_Transform* transform);
    void MovedToInventoryComplete(TM_Transform* transform);
    static void CallbackCrossfadeComplete(void* context, TM_Transform* transform);
    static void CallbackMovedToInventoryComplete(void* context, TM_Transform* transform);
    static void CallbackFadeToInventoryComplete(void* context, TM_Transform* transform);

    bool IsFound() const { return (m_flags & kFound) != 0; }

    // --- Read by the heads-up display, the play screen and tests ---
    std::vector<unsigned int> m_inventoryParts;
    std::shared_ptr<TAnimatedSprite> m_sprite;
    std::shared_ptr<TSprite> m_mask;
    std::unique_ptr<TM_Transform2D> m_transform;
    ParticleVector m_locus;
    str m_inventoryName;
    str m_imageName;
    str m_maskSuffix;
    str m_trailName;
    str m_splashName;
    Callback* m_finder = nullptr;
    GameplayInventory* m_target = nullptr;
    TLuaParticleSystem* m_trail = nullptr;
    TLuaParticleSystem* m_splash = nullptr;
    float m_rotateFound = 0;
    float m_distanceArc = 0;
    float m_peakArc = 0;
    unsigned int m_timeFound = 0;
    unsigned int m_timeVisible = 0;
    unsigned int m_timeToInventory = 0;
    unsigned int m_timeFadeAway = 0;
};
