// GameplayArea: a place in a painted scene that the player clicks or uses an
// inventory on; a portal is an area with hilight particles of its own. An
// area shows up to three looks of one animated texture (hilight, active,
// completed), pulses its hilight, flashes once when the scene points out its
// areas, crossfades to its completed look with two particle effects, and
// plays one sound effect while hilighted. It knows which event belongs to
// which inventory (its click events) and keeps a two-byte save record.
#pragma once

#include <memory>
#include <vector>

#include "framework/adventure/gameplayentity.h"
#include "framework/screens/particlefunctions.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

struct Callback;
class GameplayInventory;
class MaskCollisionSprite;
class SoundEffect;
class TAnimatedSprite;
class TLuaParticleSystem;
class TLuaTable;

class GameplayArea : public GameplayEntity {
public:
    // Flag bits of an area beside active and visible.
    static constexpr unsigned char kComplete = 0x04;
    static constexpr unsigned char kHilightShown = 0x08;
    static constexpr unsigned char kCompleting = 0x10;

    // Frames of the looks: 0 the hilight, then the active look when the
    // texture has one, then the completed look.
    static constexpr int ms_spriteFrameActive = 1;
    static constexpr int ms_spriteFrameSolved = 2;

    // The hilight pulse state.
    static constexpr unsigned int kPulsing = 0;
    static constexpr unsigned int kNotPulsing = 1;

    // The save record holds the used marks of this many click events.
    static constexpr size_t kSavedClickEvents = 8;

    // One entry of "events": the event that runs when the inventory (or
    // "default", a click without one) is used on the area.
    struct ClickEvent {
        unsigned char used = 0;
        str inventory;
        str eventname;
    };

    // The area's own table and the location's areainfo (may be null). An
    // area without "events" is a fatal fault reported with its name.
    GameplayArea(TLuaTable* table, TLuaTable* info);
    ~GameplayArea();

    void Update(unsigned int elapsed) override;
    void Draw(TDrawSpec const& parent) override;
    // The completion and portal particles, whatever the flags say.
    void PostDraw(TDrawSpec const& parent) override;
    // The sprite's animations and the sound effect; the hilight runs on.
    void Pause() override;
    void Resume() override;
    // Byte 0 the flags, byte 1 the used marks of the first eight click events.
    void GetSaveData(std::vector<unsigned char>& data) const override;
    void SetSaveData(unsigned char const* data) override;
    unsigned int GetSaveDataSize() const override { return 2; }
    void Activate(bool fade) override;
    void Deactivate(bool fade) override;
    void SetVisible(bool fade) override;
    void SetInvisible(bool fade) override;
    void LoadAssets() override;
    void ReleaseAssets() override;

    // Active, and the point hits the mask with an alpha of at least 127.
    bool HitTest(TPoint const& point);
    // Active, and the inventory's collision mask overlaps the area's.
    bool HitTest(GameplayInventory* inventory);
    // The first click event whose inventory is the name, or, for "default",
    // that has been used.
    bool HasEventForInventory(str const& inventory);
    // Its event name; without a match the fault is reported and "" returned.
    str GetEventForInventory(str const& inventory);
    // Marks the first click event of exactly that inventory as used.
    void InventoryUsed(str const& inventory);

    // Shows and pulses the hilight. True only when the pulse has just
    // started and the area has no sound effect of its own.
    bool ShowHilight();
    // Fades a pulsing hilight out, slowly or fast.
    void EndHilight(bool slow);
    // One pulse; continuing when called from the pulse's own end.
    void StartHilight(bool continuing);
    // Flashes the hilight once after the delay (ms), when active.
    void ShowPosition(unsigned int delay);
    // Completes the area: animated, a crossfade with particles that ends in
    // the callback (called with no transform); else at once, no callback.
    void Complete(bool animated, Callback* callback);
    // The completion particles for "timecompletefade" ms, then the callback.
    void ShowCompleteParticles(Callback* callback);
    // Builds the collision mask and loads the looks. A mask image that is
    // not there is reported once and leaves the area without a mask; false
    // only when a present mask could not be made.
    bool CreateTextures();

    void StartParticleSystem();
    void StopParticleSystem();
    void StartParticleHilightSystem();
    void StopParticleHilightSystem();
    void SolvedComplete(TM_Transform* transform);

    static void CallbackSolvedComplete(void* context, TM_Transform* transform);
    static void CallbackHilightFadeEnd(void* context, TM_Transform* transform);
    static void CallbackHilightFadeNormal(void* context, TM_Transform* transform);

    // The frame of the completed look.
    int SolvedFrame() const { return m_hasActiveFrame ? ms_spriteFrameSolved : ms_spriteFrameActive; }

    unsigned int m_pulseState = kNotPulsing;
    bool m_hasCompletedFrame = false;
    bool m_hasActiveFrame = false;
    bool m_isPortal = false;
    unsigned int m_personification = 0;
    str m_actualName;
    str m_clickDialog;
    str m_cursor;
    str m_groupId;
    str m_image;
    str m_imageMask;
    std::shared_ptr<SoundEffect> m_soundEffect;
    TVec2 m_position;
    std::shared_ptr<TAnimatedSprite> m_sprite;
    std::shared_ptr<MaskCollisionSprite> m_mask;
    TDrawSpec m_hilightSpec;
    std::unique_ptr<TM_Transform2D> m_hilightTransform;
    ParticleVector m_locus;
    ParticleVector m_size;
    ParticleVector m_hilightCenter;
    ParticlePathRandom m_path;
    std::vector<ClickEvent> m_clickEvents;
    str m_particleComplete1;
    str m_particleComplete2;
    str m_hilightParticles;
    std::shared_ptr<TLuaParticleSystem> m_complete1;
    std::shared_ptr<TLuaParticleSystem> m_complete2;
    std::shared_ptr<TLuaParticleSystem> m_hilightSystem;
    Callback* m_completionCallback = nullptr;
    std::unique_ptr<TM_Transform2D> m_spriteTransform;
    unsigned int m_timeHilightFade = 0;
    unsigned int m_timeHilightFadeFast = 0;
    float m_alphaHilightMin = 0;
    unsigned int m_timeVisible = 0;
    unsigned int m_timeCompleteFade = 0;
    unsigned int m_completionCountdown = 0;

private:
    // The first click event matching the name, or null.
    ClickEvent const* FindEvent(str const& inventory) const;
    // Draws one frame of the looks at the given alpha (the sprite's own
    // alpha is put back).
    void DrawFrame(int frame, TDrawSpec const& parent, float alpha);
    // Hands the completion callback its call once.
    void FinishCompletion();

    bool m_missingMaskReported = false;
};
