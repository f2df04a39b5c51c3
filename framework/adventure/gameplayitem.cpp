/*
 * Builds a hidden-object item from its own table and the shared item-info table, and runs its
 * found sequence as a chain of transform sets on one 2D transform. Found starts a turn and
 * crossfade. Its completion starts the flight to the inventory's home position. The flight's
 * completion marks the item found, calls the finder and starts a fade-out, and the fade's
 * completion hides the item and releases its textures. The flags byte is the shared state:
 * kSceneLook, kFoundLook and kCrossfading decide which frame Draw and PostDraw paint and how the
 * alpha is split between them. Update keeps the particle locus on the transform's position, so the
 * effects follow the flight.
 */
#include "framework/adventure/gameplayitem.h"

#include "framework/adventure/gameplayinventory.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

using adventure::ReadFloat;
using adventure::ReadString;
using adventure::ReadUnsigned;

// One easing for the item's turn and both of its found-sequence fades.
float const kSmooth = TM_Instruction::ms_introOutro;

// Starts an effect over the item's position from a description.
TLuaParticleSystem* NewEffect(ParticleVector& locus, str const& description)
{
    auto* system = new TLuaParticleSystem(nullptr);
    // Update writes the item's position into this same locus object each frame.
    system->RegisterDataSource(str("dLocus"), &locus);
    system->Init(description);
    return system;
}

// Takes only the translation of the parent's matrix, with z 0, as the place where the effects are
// drawn.
TVec3 Offset(TDrawSpec const& spec)
{
    return TVec3(spec.mMatrix.m[2][0], spec.mMatrix.m[2][1], 0);
}

}  // namespace

GameplayItem::GameplayItem(TLuaTable* table, TLuaTable* info) : GameplayEntity(table, info)
{
    m_sprite = TAnimatedSprite::Create(0);
    m_mask = TSprite::Create(0);
    // The transform drives the sprite's own draw spec. Moves, turns and alpha therefore reach both
    // frames and the mask hit test, which reads the same spec.
    m_transform = std::make_unique<TM_Transform2D>(m_sprite->mDrawSpec);

    // Only "inventory" and "image" come from the item's own table; every other setting comes from
    // the iteminfo table that all items share.
    m_inventoryName = ReadString(table, "inventory");
    m_imageName = ReadString(table, "image");
    m_maskSuffix = ReadString(info, "imagemask");
    m_trailName = ReadString(info, "particles");
    m_splashName = ReadString(info, "particlesplash");
    m_rotateFound = ReadFloat(info, "rotatefound");
    m_distanceArc = ReadFloat(info, "distancearc");
    m_peakArc = ReadFloat(info, "peakarc");
    m_timeFound = ReadUnsigned(info, "timefound");
    m_timeVisible = ReadUnsigned(info, "timevisible");
    m_timeToInventory = ReadUnsigned(info, "timetoinventory");
    m_timeFadeAway = ReadUnsigned(info, "timefadeaway");

    std::unique_ptr<TLuaTable> parts(table ? table->GetTable("inventoryparts") : nullptr);
    if (!parts) {
        // The early return leaves kSceneLook unset and the position unread, so Draw never paints
        // this item.
        LogError(m_name.c_str(), str(__FILE__), __LINE__, true);
        return;
    }
    m_flags |= kSceneLook;
    // The locus carries two components, the x and y written in Update.
    m_locus.m_size = 2;
    m_transform->SetX(static_cast<float>(table->GetNumber("x", 0)));
    m_transform->SetY(static_cast<float>(table->GetNumber("y", 0)));
    // The mask is drawn around its centre, which LoadAssets sets to the animation's registration
    // point so the mask lines up with the frames.
    m_mask->mDrawSpec.mFlags |= kDrawUseCenter;
    int const count = parts->GetSize();
    // Lua lists start at 1, hence the inclusive loop from 1 to count; an entry that is not a
    // number becomes part 0.
    for (int i = 1; i <= count; ++i)
        m_inventoryParts.push_back(LuaBind::ToUnsigned(parts->GetNumber(i, 0)));
}

GameplayItem::~GameplayItem()
{
    delete m_trail;
    delete m_splash;
}

// --- Assets and activation ---

void GameplayItem::LoadAssets()
{
    // A texture already set means the images are loaded, so a repeated Activate does not load them
    // again; ReleaseAssets clears it to allow a reload.
    if (m_sprite->mTexture)
        return;
    std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(m_imageName, str(), str());
    m_sprite->SetTexture(animation);
    // The mask name is the image name with the suffix appended, e.g. "key" and "_mask" give
    // "key_mask".
    m_mask->SetTexture(TTexture::Get(m_imageName + m_maskSuffix, 0));
    // If the animation fails to load, the mask keeps its previous centre.
    if (animation) {
        TPoint const reg = animation->GetRegistrationPoint();
        m_mask->mDrawSpec.mCenter = TVec2(static_cast<float>(reg.x), static_cast<float>(reg.y));
    }
}

void GameplayItem::ReleaseAssets()
{
    m_sprite->SetTexture(nullptr);
    m_mask->SetTexture(nullptr);
}

void GameplayItem::Activate(bool fade)
{
    m_flags |= kActive | kVisible;
    LoadAssets();
    if (!fade)
        return;
    // The alpha starts at 0 and eases from that current value up to 1 over m_timeVisible.
    m_transform->SetAlpha(0);
    nbRunSet(*m_transform, {new TM_Alpha(m_timeVisible, 1.0f, TM_Instruction::ms_useCurrent, 0, kSmooth, true)});
}

void GameplayItem::SetSaveData(unsigned char const* data)
{
    m_flags = data[0];
    // Found is tested first because a save made when the finder is told has both kFound and
    // kVisible set, and such an item must not come back active.
    if (m_flags & kFound) {
        SetInvisible(false);
        Deactivate(false);
    } else if (m_flags & kVisible) {
        Activate(false);
    }
}

bool GameplayItem::HitTest(TPoint const& point)
{
    TRect const r = m_mask->GetRect(m_sprite->mDrawSpec);
    // A cheap rectangle rejection before the per-pixel test. With left 100 and right 140, x = 140
    // is already outside.
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
        return false;
    return m_mask->HitTest(point, m_sprite->mDrawSpec, 1);
}

// --- The found sequence ---

void GameplayItem::Found(Callback* finder, GameplayInventory* inventory)
{
    // kFoundLook makes PostDraw start painting frame 1, and kCrossfading makes both passes split
    // the alpha.
    m_flags |= kCrossfading | kFoundLook;
    m_finder = finder;
    m_target = inventory;
    // Drops any fade still running from Activate, so it cannot fight the crossfade over the alpha.
    nbCancelTransform(*m_transform);
    float const r = m_rotateFound;
    // The alpha runs from 1 down to 0 over m_timeFound while the item turns to r on every axis.
    // The set's end calls the static trampoline with this item as context.
    nbRunSet(*m_transform,
             {new TM_Rotate(m_timeFound, TVec3(r, r, r), TM_Instruction::ms_useCurrentTVec3, 0, kSmooth, true),
              new TM_Alpha(m_timeFound, 0.0f, 1.0f, 0, kSmooth, true)},
             &CallbackCrossfadeComplete, this);
    StartParticleSystem();
}

void GameplayItem::StartParticleSystem()
{
    // The old effects are deleted first, so a second call replaces them rather than stacking them.
    delete m_trail;
    m_trail = NewEffect(m_locus, m_trailName);
    // Only the trail is switched on here; MovedToInventoryComplete switches it off on arrival.
    adventure::SetParticlesActive(*m_trail, true);
    delete m_splash;
    m_splash = NewEffect(m_locus, m_splashName);
}

void GameplayItem::CallbackCrossfadeComplete(void* context, TM_Transform* transform)
{
    // The context is the item given to nbRunSet, so the item must still exist when the set ends.
    static_cast<GameplayItem*>(context)->CrossfadeComplete(transform);
}

void GameplayItem::CrossfadeComplete(TM_Transform*)
{
    // With both bits cleared only PostDraw paints, showing the found look. The alpha goes back to
    // 1 because the crossfade ended at 0.
    m_flags &= static_cast<unsigned char>(~(kCrossfading | kSceneLook));
    m_transform->SetAlpha(1.0f);
    // Two relative moves that add up: across at an even pace, and up by the
    // arc then down onto the slot with the intro easing.
    TVec2 const from(m_transform->GetX(), m_transform->GetY());
    // Without an inventory the moves become (0, -arc) and (0, +arc), and the item rises and
    // settles where it was. For a flight from (200, 300) to (50, 20) with arc 80, the moves are
    // (-150, -80) and (0, -200), which total (-150, -280).
    TVec2 const to = m_target ? m_target->m_homePosition : from;
    float const dx = to.x - from.x;
    float const dy = to.y - from.y;
    nbRunSet(*m_transform,
             {new TM_Move(m_timeToInventory, TVec2(dx, -m_distanceArc), TVec2(0, 0), false, 0, TM_Instruction::ms_none,
                          false),
              new TM_Move(m_timeToInventory, TVec2(0, dy + m_distanceArc), TVec2(0, 0), false, 0,
                          TM_Instruction::ms_intro, false)},
             &CallbackMovedToInventoryComplete, this);
}

void GameplayItem::CallbackMovedToInventoryComplete(void* context, TM_Transform* transform)
{
    static_cast<GameplayItem*>(context)->MovedToInventoryComplete(transform);
}

void GameplayItem::MovedToInventoryComplete(TM_Transform* transform)
{
    // Found before the finder hears of it, so a record it saves has the find.
    m_flags |= kFound;
    // The finder is cleared before the call, so it is called only once, and a finder set during
    // the call by a new Found is not wiped out.
    Callback* finder = m_finder;
    m_finder = nullptr;
    if (finder)
        finder->Call(transform);
    // The trail stops here, and PostDraw keeps drawing its remaining particles.
    if (m_trail)
        adventure::SetParticlesActive(*m_trail, false);
    // A fade from 1 to 0 over m_timeFadeAway. The crossfade bit is clear by now, so the found look
    // fades at the plain alpha.
    nbRunSet(*m_transform, {new TM_Alpha(m_timeFadeAway, 0.0f, 1.0f, 0, kSmooth, true)},
             &CallbackFadeToInventoryComplete, this);
}

void GameplayItem::CallbackFadeToInventoryComplete(void* context, TM_Transform*)
{
    auto* self = static_cast<GameplayItem*>(context);
    // With both bits cleared neither draw pass paints the item; the next LoadAssets reloads its
    // images.
    self->m_flags &= static_cast<unsigned char>(~(kActive | kVisible));
    self->ReleaseAssets();
    self->m_flags |= kFound;
}

// --- Frame step and drawing ---

void GameplayItem::Update(unsigned int elapsed)
{
    if (m_trail) {
        // Both effects were given this locus, so the trail and the splash are drawn at the item's
        // current position.
        m_locus.m_value.x = m_transform->GetX();
        m_locus.m_value.y = m_transform->GetY();
    }
    adventure::UpdateParticles(m_trail, elapsed);
    adventure::UpdateParticles(m_splash, elapsed);
}

void GameplayItem::Draw(TDrawSpec const& parent)
{
    if (!(m_flags & kVisible) || !(m_flags & kSceneLook))
        return;
    // Crossfading, the scene look stays opaque while the found look comes up
    // and fades in the second half.
    TDrawSpec& own = m_sprite->mDrawSpec;
    float const a = own.mAlpha;
    // The transform's alpha falls from 1 to 0 during the crossfade. At 0.75 the scene look is 1;
    // at 0.25 it is 0.5.
    if (m_flags & kCrossfading)
        own.mAlpha = a > 0.5f ? 1.0f : 2.0f * a;
    m_sprite->SetCurrentFrame(0);
    m_sprite->Draw(parent);
    // The alpha is restored because the transform owns it, and the next frame's split must start
    // from the real value.
    own.mAlpha = a;
}

void GameplayItem::PostDraw(TDrawSpec const& parent)
{
    // The particles are drawn whatever the flags are, so the trail's last particles still show
    // after the item is hidden.
    if (m_trail)
        m_trail->Draw(Offset(parent));
    if (m_splash)
        m_splash->Draw(Offset(parent));
    if (!(m_flags & kVisible) || !(m_flags & kFoundLook))
        return;
    TDrawSpec& own = m_sprite->mDrawSpec;
    float const a = own.mAlpha;
    if (m_flags & kCrossfading)
        own.mAlpha = a >= 0.5f ? 2.0f * (1.0f - a) : 1.0f;
    m_sprite->SetCurrentFrame(1);
    m_sprite->Draw(parent);
    own.mAlpha = a;
}

void GameplayItem::Pause()
{
    // Only the transform is paused; the particles advance only through Update.
    nbPauseTransform(true, m_transform.get());
}

void GameplayItem::Resume()
{
    nbPauseTransform(false, m_transform.get());
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// In each key entry, the boolean is set only on "inventoryparts", the key whose absence the
// constructor reports.
nbDescriptionSchemaRegistrar const s_itemKeys({"GameplayItem", "GameplayEntity", "A hidden object of a scene (one entry of a scene's \"items\").",
        {{"inventory", TKeyKind::String, false, "the name of the inventory (entry of the location's \"inventory\") it belongs to"},
         {"inventoryparts", TKeyKind::Table, true, "the part numbers of its inventory that it fills, a list of numbers"},
         {"image", TKeyKind::String, false, "its animated texture: frame 0 as hidden in the scene, frame 1 as found; the mask is this name with iteminfo.imagemask after it"},
         {"x", TKeyKind::Number, false, "its centre in the scene, pixels from the left"},
         {"y", TKeyKind::Number, false, "its centre in the scene, pixels from the top"}}});

nbDescriptionSchemaRegistrar const s_itemInfoKeys({"Gameplay.iteminfo", nullptr, "What every hidden object of the play screen shares.",
        {{"imagemask", TKeyKind::String, false, "suffix of an item's image name that names its hit mask"},
         {"particles", TKeyKind::String, false, "particle script of the trail a found item leaves, a file name"},
         {"particlesplash", TKeyKind::String, false, "particle script of the splash where an item is found, a file name"},
         {"rotatefound", TKeyKind::Number, false, "the turn a found item makes while it changes look, turns"},
         {"distancearc", TKeyKind::Number, false, "how high a found item rises on its way to the bar, pixels"},
         {"peakarc", TKeyKind::Number, false, "where on its way a found item is highest, 0 to 1"},
         {"timefound", TKeyKind::Number, false, "the change from scene look to found look, ms"},
         {"timevisible", TKeyKind::Number, false, "the fade-in of an item made active, ms"},
         {"timetoinventory", TKeyKind::Number, false, "the flight to the bar, ms"},
         {"timefadeaway", TKeyKind::Number, false, "the fade-out at the bar, ms"}}});

}  // namespace
