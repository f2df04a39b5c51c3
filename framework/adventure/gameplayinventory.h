// GameplayInventory: one slot of the heads-up display's inventory bar, the
// object the player assembles from the hidden items of a location. The slot
// shows the object as a dark silhouette over an empty holder, fades each part
// in as its item arrives, fills a progress bar under it, and once complete
// shows it whole with a glow and a lift on hover. A complete inventory can be
// picked up (equipped), dropped back (unequipped) or used on an area.
//
// Frames of the inventory's animated image: 0 the whole object (also the
// source of the silhouette, the shadow and the glow), 1 the empty holder,
// p + 1 part p (parts are numbered from 1).
//
// The heads-up display and the play screen read and write the public state
// directly; the inventory owns its sprites, transforms and particle effect.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/screens/particlefunctions.h"
#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"

class MaskCollisionSprite;
class TAnimatedSprite;
class TLuaParticleSystem;
class TLuaTable;
class TM_Instruction;
class TSprite;
struct TPoint;

// Helpers shared by the scene objects that fly to and fill inventories.
namespace adventure {

// A number of a script table read as unsigned 32-bit: the fraction dropped,
// negatives 0, values past the range the largest value.
unsigned int ReadUnsigned(TLuaTable const& table, char const* key, double defaultValue = 0);
// The same readers over a table that may be null (absent: the default).
unsigned int ReadUnsigned(TLuaTable const* table, char const* key);
str ReadString(TLuaTable const* table, char const* key);
float ReadFloat(TLuaTable const* table, char const* key, double defaultValue = 0);

// Whether an effect is over: no live particle and its "gActive" reads 0.
bool ParticlesDone(TLuaParticleSystem& system);
// Advances a particle effect and deletes it once it is over; nothing when
// there is none.
void UpdateParticles(TLuaParticleSystem*& system, unsigned int elapsed);
// The effect's script global "gActive".
void SetParticlesActive(TLuaParticleSystem& system, bool active);
// The name of an effect script's emission switch, "gActive" (made once:
// frame steps read it).
str const& ActiveGlobalName();

}  // namespace adventure

class GameplayInventory {
public:
    enum : unsigned char {
        kActive = 0x01,     // in the bar and drawn
        kUsed = 0x02,       // used on an area
        kEquipped = 0x04,   // picked up; the bar does not draw it
        kComplete = 0x08,   // every part shown
        kFollows = 0x10,    // follows the pointer while equipped
        kMoving = 0x20,     // moving to a new bar position
        kSubclass = 0x40,   // the game's own
    };

    // The inventory's own table ("name", "actualname", "event", "image",
    // "partcount") and the location's shared inventoryinfo table; either may
    // be null. Builds the sprites and the progress bar.
    GameplayInventory(TLuaTable* table, TLuaTable* info);
    virtual ~GameplayInventory();
    GameplayInventory(GameplayInventory const&) = delete;
    GameplayInventory& operator=(GameplayInventory const&) = delete;

    // Per-frame step, elapsed milliseconds: pointer following, the particle
    // effect and the rollover glow (the request is cleared every step).
    virtual void Update(unsigned int elapsed);
    // One of four looks (hint, equipped, complete, collecting), then the
    // progress bar unless equipped or faded out. Nothing while inactive.
    virtual void Draw(TDrawSpec const& spec);

    void LoadAssets();
    void ReleaseAssets();
    // Makes the image, the collision mask and the glow; false only when the
    // mask and glow could not be built from images that did load.
    bool CreateTextures();

    // Enters the bar; animated: fades in with the particle effect and calls
    // the callback once the fade ends.
    void Activate(Callback* callback, bool animated);
    void Deactivate();
    // Shows part (from 1) and, with count, counts one more item found. A part
    // number the image does not have is reported and not shown.
    void ActivatePart(unsigned int part, bool count);
    // Animates the fill to parts found / part count.
    void UpdateProgressBar();

    void Equip();
    // Flies home and shrinks back; only while equipped.
    void Unequip(Callback* callback);
    // Spins, shrinks and fades away.
    void Use(Callback* callback);
    // Moves to (x, y) after delay ms, which becomes the home position at once.
    void MoveToPosition(int x, int y, Callback* callback, unsigned int delay);
    void SetPosition(int x, int y);
    // The point lies in the collision mask's rectangle (right and bottom
    // excluded).
    bool HitTest(TPoint const& point);

    void Pause();
    void Resume();
    void StartParticleSystem();

    // Two bytes: the active bit with the shown parts, then the parts found.
    void GetSaveData(std::vector<unsigned char>& data) const;
    void SetSaveData(unsigned char const* data);

    bool IsComplete() const { return m_partsFound == m_partCount; }

    static void CallbackPartFadeComplete(void* context, TM_Transform* transform);
    static void CallbackActivateComplete(void* context, TM_Transform* transform);
    static void CallbackUseComplete(void* context, TM_Transform* transform);
    static void CallbackUnequipComplete(void* context, TM_Transform* transform);
    static void CallbackMoveToPositionComplete(void* context, TM_Transform* transform);

    // --- Read and written by the heads-up display and the play screen ---
    bool m_rolloverRequest = false;
    bool m_rolloverShown = false;
    bool m_hintLook = false;
    bool m_assetsLoaded = false;
    str m_name;
    str m_displayName;
    str m_eventName;
    str m_imageName;
    str m_maskSuffix;
    unsigned char m_flags = kFollows;
    std::vector<unsigned int> m_fadingParts;  // from 0
    std::vector<bool> m_partSet;              // entry p - 1 for part p
    TVec2 m_homePosition;
    unsigned int m_partCount = 0;
    unsigned int m_partsFound = 0;
    str m_progressTooltip;
    TRect m_progressRect;

    // --- The inventory's pieces, public for its subclasses and tests ---
    TDrawSpec m_partSpec;
    TM_Transform2D m_partTransform{m_partSpec};
    std::shared_ptr<TSprite> m_glow;
    std::unique_ptr<TM_Transform2D> m_glowTransform;
    std::shared_ptr<TAnimatedSprite> m_image;
    std::unique_ptr<TM_Transform2D> m_imageTransform;
    std::shared_ptr<MaskCollisionSprite> m_mask;
    ParticleVector m_locus;
    ParticleVector m_size;
    str m_particleName;
    TLuaParticleSystem* m_particles = nullptr;
    Callback* m_kept = nullptr;

    unsigned int m_minWidth = 0;
    unsigned int m_timeToUse = 0;
    float m_rotateToUse = 0;
    unsigned int m_timeUnequip = 0;
    unsigned int m_timeEquip = 0;
    float m_scaleEquip = 0;
    unsigned int m_timeVisible = 0;
    unsigned int m_timeFadePart = 0;
    unsigned int m_timeToMove = 0;
    float m_silhouetteAlpha = 0;
    unsigned int m_timeRolloverGlow = 0;
    unsigned int m_timeRolloverOffset = 0;
    TVec2 m_rolloverOffset;
    TVec2 m_rolloverRestOffset;
    float m_offsetAlpha = 0;

    TDrawSpec m_progressSpec;
    TM_Transform2D m_progressTransform{m_progressSpec};
    // Frame left, centre, right; fill left, centre, right.
    std::shared_ptr<TSprite> m_bar[6];
    float m_barWidth = 0;
    unsigned int m_fillTime = 0;

protected:
    // What the looks draw with: frame f of the image under spec.
    void DrawFrame(int frame, TDrawSpec const& spec);
    // Frame 0 in black with the image's alpha times factor.
    void DrawBlack(TDrawSpec const& spec, float factor);
    void DrawGlow(TDrawSpec const& spec);
    void DrawParts(TDrawSpec const& spec);
    void DrawProgressBar(TDrawSpec const& spec);

    void PartFadeComplete(TM_Transform* transform);
    // Calls the kept callback once, if any, and forgets it.
    void CallKept(TM_Transform* transform);

private:
    void AnimateFill(float fraction);
    // The image, part fade, glow and progress transforms, in that order.
    std::array<TM_Transform*, 4> Transforms();

    // Missing images are reported once, not on every retry.
    bool m_missingReported = false;
};
