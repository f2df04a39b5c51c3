/*
 * A clickable area of a play scene. It reads its settings and click events from its own table and
 * from the shared area info, loads its image and hit mask on demand, and draws one of several
 * looks from an animated texture, chosen by its flag byte. Alpha changes run as transform queues
 * whose done callbacks keep the hilight pulsing and finish a completion. Two completion particle
 * systems and an optional portal hilight system are created lazily, ticked in Update and dropped
 * once spent. The flag byte and a byte of used marks round-trip through GetSaveData and
 * SetSaveData.
 */
#include "framework/adventure/gameplayarea.h"

#include <algorithm>

#include "framework/adventure/gameplayinventory.h"
#include "framework/core/callback.h"
#include "framework/core/frameworkutils.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/widgets/maskcollisionsprite.h"
#include "framework/audio/soundeffect.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

using adventure::ReadString;
using adventure::ReadUnsigned;

// The inventory name of a plain click. FindEvent treats it specially: it also matches events
// already marked used.
str const kDefaultInventory("default");

// The emission switch of a particle description, when there is one.
void SetEmitting(std::shared_ptr<TLuaParticleSystem> const& system, bool on)
{
    // Null is accepted, so callers can switch systems that were never created or were already
    // released.
    if (system)
        adventure::SetParticlesActive(*system, on);
}

// A system that is switched off and has no live particle left goes.
void ReleaseWhenDone(std::shared_ptr<TLuaParticleSystem>& system)
{
    // The shared pointer is reset in place, so the owning member becomes null and the Start
    // functions build a fresh system next time.
    if (system && adventure::ParticlesDone(*system))
        system.reset();
}

// Particles are placed by the parent matrix's third-row entries, with z fixed at 1. The parent's
// other matrix terms are not passed on.
void DrawSystem(std::shared_ptr<TLuaParticleSystem> const& system, TDrawSpec const& parent)
{
    if (system)
        system->Draw(TVec3(parent.mMatrix.m[2][0], parent.mMatrix.m[2][1], 1.0f));
}

// One linear or eased alpha change on the target, added as a new queue;
// the queue id (0 without a transform manager).
unsigned int AddAlpha(TM_Transform* target, unsigned int duration, float to, float from, unsigned int delay,
                      float smoothing, void (*done)(void*, TM_Transform*), void* context)
{
    // The target's queue starts from nothing. done is called with context once the transform
    // manager reports the set finished.
    return nbRunSet(*target, {new TM_Alpha(duration, to, from, delay, smoothing, true)}, done, context);
}

// A second alpha change appended to the queue.
void AppendAlpha(unsigned int queue, unsigned int duration, float to, float from)
{
    // The appended change has no delay and no easing, and it runs after the first set of the same
    // queue.
    nbAppendSet(queue, {new TM_Alpha(duration, to, from, 0, TM_Instruction::ms_none, true)});
}

}  // namespace

// Settings from the area's own table come first, then the shared info, whose file names and times
// every area of the scene uses alike.
GameplayArea::GameplayArea(TLuaTable* table, TLuaTable* info)
    : GameplayEntity(table, info)
{
    // Each flag is false when table is null.
    m_hasCompletedFrame = table && table->GetBoolean("hascompletedframe", false);
    m_hasActiveFrame = table && table->GetBoolean("hasactiveframe", false);
    m_isPortal = table && table->GetBoolean("isportal", false);
    m_personification = ReadUnsigned(table, "personification");
    m_actualName = ReadString(table, "actualname");
    m_clickDialog = ReadString(table, "clickdialog");
    m_cursor = ReadString(table, "cursor");
    m_groupId = ReadString(table, "groupid");
    m_image = ReadString(table, "image");
    m_imageMask = ReadString(info, "imagemask");
    if (table)
        m_position = TVec2(static_cast<float>(table->GetNumber("x", 0)), static_cast<float>(table->GetNumber("y", 0)));

    // The sprite must exist before its draw spec is bound to the sprite transform below.
    m_sprite = TAnimatedSprite::Create(0);
    m_mask = std::make_shared<MaskCollisionSprite>();
    // The hilight transform drives m_hilightSpec, which Draw combines with the parent for the
    // hilight frame.
    m_hilightTransform = std::make_unique<TM_Transform2D>(m_hilightSpec);
    m_particleComplete1 = ReadString(info, "particlecomplete1");
    m_particleComplete2 = ReadString(info, "particlecomplete2");
    m_hilightParticles = ReadString(info, "hilightparticles");
    m_timeHilightFade = ReadUnsigned(info, "timehilightfade");
    m_timeHilightFadeFast = ReadUnsigned(info, "timehilightfadefast");
    m_alphaHilightMin = adventure::ReadFloat(info, "alphahilightmin");
    m_timeVisible = ReadUnsigned(info, "timevisible");
    m_timeCompleteFade = ReadUnsigned(info, "timecompletefade");
    // Position and alpha changes of the area itself go through this transform, onto the sprite's
    // draw spec.
    m_spriteTransform = std::make_unique<TM_Transform2D>(m_sprite->mDrawSpec);

    TLuaTable* events = table ? table->GetTable("events") : nullptr;
    if (!events) {
        // Without an events table the constructor stops here. Locus and size widths, the hilight
        // centre, the sprite position, the path and the sound effect then stay at their defaults.
        LogError(m_name.c_str(), str(__FILE__), __LINE__, true);
        return;
    }
    // Each key names an inventory, or "default" for a click. The list keeps the order of the
    // iteration, and that order decides FindEvent's first match and the bit of each event in the
    // save record.
    nbForEachEntry(*events, [this](TLuaObjectWrapper const& key, TLuaTable const& entry) {
        ClickEvent event;
        event.inventory = key.AsString();
        event.eventname = entry.GetString("eventname", str());
        m_clickEvents.push_back(event);
    });
    // The table returned by GetTable belongs to the caller.
    delete events;
    // The save record has room for the used marks of eight click events.
    if (m_clickEvents.size() > kSavedClickEvents)
        LogError(str::getFormatted("Area '%s' has %u click events; only the first %u are saved", m_name.c_str(),
                                   static_cast<unsigned int>(m_clickEvents.size()),
                                   static_cast<unsigned int>(kSavedClickEvents))
                     .c_str(),
                 str(__FILE__), __LINE__, false);

    // The lines below use table without a check: reaching them needs a non-null events table,
    // which needs a non-null table. Locus has two components and size one; their values are filled
    // in CreateTextures.
    m_locus.m_size = 2;
    m_size.m_size = 1;
    m_hilightCenter.m_size = 2;
    m_hilightCenter.m_value.x = static_cast<float>(table->GetNumber("hilightcenterx", 0));
    m_hilightCenter.m_value.y = static_cast<float>(table->GetNumber("hilightcentery", 0));
    m_spriteTransform->SetX(m_position.x);
    m_spriteTransform->SetY(m_position.y);
    m_mask->mDrawSpec.mFlags |= kDrawUseCenter;
    m_path.Initialize(table->GetString("path", str()));

    // Only the first entry is used. GetNext starts from a null key, and both the returned table
    // and its key are deleted here.
    if (TLuaTable* sounds = table->GetTable("sounds")) {
        TLuaObjectWrapper* soundKey = nullptr;
        if (TLuaTable* first = sounds->GetNext(&soundKey)) {
            m_soundEffect = SoundEffect::Create(first);
            delete first;
            delete soundKey;
        }
        delete sounds;
    }
}

GameplayArea::~GameplayArea() {}

// --- Images ---

void GameplayArea::LoadAssets()
{
    // A texture already set means the assets are loaded, so repeated calls from SetVisible are
    // cheap.
    if (m_sprite->GetAnimatedTexture())
        return;
    // A failed load sets the window manager's lost-textures flag, when a window manager exists,
    // instead of retrying here.
    if (!CreateTextures() && WindowManager::m_instance)
        WindowManager::m_instance->m_texturesLost = true;
}

bool GameplayArea::CreateTextures()
{
    // The mask's name is the image name with the shared suffix appended. For example, image "door"
    // and suffix "_mask" give "door_mask".
    std::shared_ptr<TTexture> const maskTexture = TTexture::Get(m_image + m_imageMask, 0);
    if (!maskTexture) {
        // A file that is not there will not come back on a retry: the area
        // goes on without a mask (nothing hits it) and asks for no retry.
        if (!m_missingMaskReported)
            LogError(str::getFormatted("Mask image '%s' not found", (m_image + m_imageMask).c_str()).c_str(),
                     str(__FILE__), __LINE__, false);
        // Set even after the first report, so a missing mask is logged once per area.
        m_missingMaskReported = true;
    } else if (!m_mask->CreateCollisionMask(maskTexture)) {
        LogError("CreateCollisionMask failed", str(__FILE__), __LINE__, false);
        // Returning here leaves the sprite without a texture, so a later LoadAssets tries the
        // whole load again.
        return false;
    }
    std::shared_ptr<TAnimatedTexture> const animation = TAnimatedTexture::Get(m_image, str(), str());
    m_sprite->SetTexture(animation);
    if (animation) {
        TPoint const reg = animation->GetRegistrationPoint();
        // The mask is centred on the animation's registration point, so hit tests and drawing
        // share one origin.
        m_mask->mDrawSpec.mCenter = TVec2(static_cast<float>(reg.x), static_cast<float>(reg.y));
    }
    // The completion particles read the locus and size as data sources. The locus is the sprite
    // transform's position at load time.
    m_locus.m_value.x = m_spriteTransform->GetX();
    m_locus.m_value.y = m_spriteTransform->GetY();
    // The size is half the larger side of the mask. A 200 by 100 mask gives 100. Without a mask
    // the size keeps its previous value.
    if (maskTexture)
        m_size.m_value.x = static_cast<float>(std::max(maskTexture->GetWidth(), maskTexture->GetHeight())) * 0.5f;
    if (m_soundEffect)
        m_soundEffect->Load();
    return true;
}

void GameplayArea::ReleaseAssets()
{
    // Clearing the texture makes the next LoadAssets reload everything.
    m_sprite->SetTexture(nullptr);
    m_mask->Clear();
    if (m_soundEffect)
        m_soundEffect->Release();
}

// --- Showing and hiding ---

void GameplayArea::Activate(bool fade)
{
    m_flags |= kActive;
    SetVisible(fade);
}

void GameplayArea::Deactivate(bool fade)
{
    // The cast keeps the complement inside the byte-wide flag field.
    m_flags &= static_cast<unsigned char>(~kActive);
    SetInvisible(fade);
}

void GameplayArea::SetVisible(bool fade)
{
    // A second call does nothing, so SetSaveData clears the bit first to force a load.
    if (m_flags & kVisible)
        return;
    m_flags |= kVisible;
    LoadAssets();
    if (!fade)
        return;
    // The fade reads its start from the current alpha, so setting 0 first makes it run from 0 to 1
    // over timevisible.
    m_spriteTransform->SetAlpha(0.0f);
    AddAlpha(m_spriteTransform.get(), m_timeVisible, 1.0f, TM_Instruction::ms_useCurrent, 0,
             TM_Instruction::ms_introOutro, nullptr, nullptr);
}

void GameplayArea::SetInvisible(bool fade)
{
    if (!(m_flags & kVisible))
        return;
    m_flags &= static_cast<unsigned char>(~kVisible);
    StopParticleSystem();
    StopParticleHilightSystem();
    // Without a fade the images are freed at once. With a fade they stay loaded.
    if (!fade) {
        ReleaseAssets();
        return;
    }
    // Drawing has stopped with the visible bit; the images stay and the
    // alpha runs down, for a later fade-in to start from.
    m_spriteTransform->SetAlpha(1.0f);
    AddAlpha(m_spriteTransform.get(), m_timeVisible, 0.0f, TM_Instruction::ms_useCurrent, 0,
             TM_Instruction::ms_introOutro, nullptr, nullptr);
}

// --- Hit tests and click events ---

bool GameplayArea::HitTest(TPoint const& point)
{
    // Inactive areas never hit, even while still drawn during a fade or with a completed look.
    if (!(m_flags & kActive))
        return false;
    // The sprite's test rejects by the rectangle before it draws a pixel.
    return m_mask->HitTest(point, m_sprite->mDrawSpec, 127);
}

bool GameplayArea::HitTest(GameplayInventory* inventory)
{
    // Both the inventory's mask and its image are needed, because the collision uses the image's
    // draw spec.
    if (!(m_flags & kActive) || !inventory || !inventory->m_mask || !inventory->m_image)
        return false;
    return m_mask->Collide(inventory->m_mask, m_sprite->mDrawSpec, inventory->m_image->mDrawSpec);
}

GameplayArea::ClickEvent const* GameplayArea::FindEvent(str const& inventory) const
{
    // For "default", the first event in list order that either is named "default" or has already
    // been used wins. With events {key, default} where key is used, a click returns key's event.
    bool const isDefault = inventory == kDefaultInventory;
    for (ClickEvent const& event : m_clickEvents)
        if (event.inventory == inventory || (isDefault && event.used))
            return &event;
    return nullptr;
}

bool GameplayArea::HasEventForInventory(str const& inventory)
{
    return FindEvent(inventory) != nullptr;
}

str GameplayArea::GetEventForInventory(str const& inventory)
{
    if (ClickEvent const* event = FindEvent(inventory))
        return event->eventname;
    LogError(str::getFormatted("Cannot find event for inventory '%s'!", inventory.c_str()).c_str(), str(__FILE__),
             __LINE__, false);
    return str();
}

void GameplayArea::InventoryUsed(str const& inventory)
{
    // Only the first event with that inventory name is marked.
    for (ClickEvent& event : m_clickEvents)
        if (event.inventory == inventory) {
            event.used = 1;
            return;
        }
}

// --- The hilight ---

void GameplayArea::StartHilight(bool continuing)
{
    // A continuing pulse keeps whatever is still queued. A fresh one clears it first.
    if (!continuing)
        nbCancelTransform(*m_hilightTransform);
    m_pulseState = kPulsing;
    // One round rises from the current alpha to 1 and then falls to alphahilightmin, each leg
    // taking timehilightfade. The done callback calls StartHilight(true) again, so rounds follow
    // one another until EndHilight cancels the transform.
    unsigned int const queue =
        AddAlpha(m_hilightTransform.get(), m_timeHilightFade, 1.0f, TM_Instruction::ms_useCurrent, 0,
                 TM_Instruction::ms_none, &GameplayArea::CallbackHilightFadeNormal, this);
    AppendAlpha(queue, m_timeHilightFade, m_alphaHilightMin, 1.0f);
}

bool GameplayArea::ShowHilight()
{
    StartParticleHilightSystem();
    // The first show starts the hilight from transparent. While it stays shown, later calls keep
    // the current alpha.
    if (!(m_flags & kHilightShown)) {
        m_pulseState = kNotPulsing;
        m_hilightTransform->SetAlpha(0.0f);
        m_flags |= kHilightShown;
    }
    // An area that is already pulsing returns false and starts nothing new.
    if (m_pulseState != kNotPulsing)
        return false;
    StartHilight(false);
    // The result is true only when a new pulse began and there is no sound effect to play.
    if (m_soundEffect) {
        m_soundEffect->Play(nullptr);
        return false;
    }
    return true;
}

void GameplayArea::EndHilight(bool slow)
{
    // A hilight from ShowPosition is left in kNotPulsing, so this call ignores it.
    if (m_pulseState == kNotPulsing || !(m_flags & kHilightShown))
        return;
    m_pulseState = kNotPulsing;
    nbCancelTransform(*m_hilightTransform);
    // The fade-out starts from the current alpha, taking the slow or the fast time. Its done
    // callback clears kHilightShown, so the hilight frame keeps drawing until the fade ends.
    AddAlpha(m_hilightTransform.get(), slow ? m_timeHilightFade : m_timeHilightFadeFast, 0.0f,
             TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_none, &GameplayArea::CallbackHilightFadeEnd, this);
    if (m_soundEffect)
        m_soundEffect->Stop();
    StopParticleHilightSystem();
}

void GameplayArea::ShowPosition(unsigned int delay)
{
    if (!(m_flags & kActive))
        return;
    // The position flash is marked as shown but not pulsing. EndHilight then leaves it alone, and
    // ShowHilight does not reset it.
    m_flags |= kHilightShown;
    m_pulseState = kNotPulsing;
    m_hilightTransform->SetAlpha(0.0f);
    nbCancelTransform(*m_hilightTransform);
    // After delay ms the alpha goes from 0 to 1 and back to 0, each leg taking timehilightfade.
    // The done callback then clears kHilightShown.
    unsigned int const queue = AddAlpha(m_hilightTransform.get(), m_timeHilightFade, 1.0f, 0.0f, delay,
                                        TM_Instruction::ms_none, &GameplayArea::CallbackHilightFadeEnd, this);
    AppendAlpha(queue, m_timeHilightFade, 0.0f, 1.0f);
}

void GameplayArea::CallbackHilightFadeEnd(void* context, TM_Transform*)
{
    auto* area = static_cast<GameplayArea*>(context);
    area->m_flags &= static_cast<unsigned char>(~kHilightShown);
}

void GameplayArea::CallbackHilightFadeNormal(void* context, TM_Transform*)
{
    static_cast<GameplayArea*>(context)->StartHilight(true);
}

// --- Completion ---

void GameplayArea::Complete(bool animated, Callback* callback)
{
    // Completion happens once. A second call, animated or not, neither fades nor calls its
    // callback.
    if (m_flags & kComplete)
        return;
    m_flags |= kComplete;
    m_flags &= static_cast<unsigned char>(~kActive);
    EndHilight(animated);
    // On the immediate path the callback is not stored or called. The area stays visible only if
    // its texture has a completed look.
    if (!animated) {
        if (!m_hasCompletedFrame)
            SetInvisible(false);
        return;
    }
    m_flags |= kCompleting;
    StartParticleSystem();
    m_completionCallback = callback;
    // The sprite alpha runs from 1 to 0, eased. Draw turns that value into the cross-fade between
    // the active and completed looks, and SolvedComplete runs at the end.
    AddAlpha(m_spriteTransform.get(), m_timeCompleteFade, 0.0f, 1.0f, 0, TM_Instruction::ms_introOutro,
             &GameplayArea::CallbackSolvedComplete, this);
    if (m_soundEffect)
        m_soundEffect->Stop();
}

void GameplayArea::SolvedComplete(TM_Transform*)
{
    m_flags &= static_cast<unsigned char>(~(kActive | kHilightShown | kCompleting));
    // The alpha goes back to 1 so that the kComplete branch of Draw shows the completed look
    // fully.
    m_spriteTransform->SetAlpha(1.0f);
    StopParticleSystem();
    if (!m_hasCompletedFrame)
        SetInvisible(false);
    FinishCompletion();
}

void GameplayArea::CallbackSolvedComplete(void* context, TM_Transform* transform)
{
    static_cast<GameplayArea*>(context)->SolvedComplete(transform);
}

void GameplayArea::FinishCompletion()
{
    // Forgotten before the call: the callback may hand the area a new one.
    Callback* callback = m_completionCallback;
    m_completionCallback = nullptr;
    if (callback)
        callback->Call(nullptr);
}

void GameplayArea::ShowCompleteParticles(Callback* callback)
{
    StartParticleSystem();
    // No transform drives this path. Update counts the time down and calls FinishCompletion once
    // timecompletefade ms have passed.
    m_completionCountdown = m_timeCompleteFade;
    m_completionCallback = callback;
}

// --- Particle systems ---

void GameplayArea::StartParticleSystem()
{
    // Each system is built once and kept until ReleaseWhenDone drops it. Both systems read the
    // locus and size by pointer, so later changes to those values are seen.
    if (!m_complete1) {
        m_complete1 = std::make_shared<TLuaParticleSystem>(nullptr);
        m_complete1->RegisterDataSource(str("dLocus"), &m_locus);
        m_complete1->RegisterDataSource(str("dSize"), &m_size);
        m_complete1->Init(m_particleComplete1);
    }
    if (!m_complete2) {
        m_complete2 = std::make_shared<TLuaParticleSystem>(nullptr);
        m_complete2->RegisterDataSource(str("dLocus"), &m_locus);
        m_complete2->RegisterDataSource(str("dSize"), &m_size);
        m_complete2->RegisterFunction(str("fNormalize"), ParticleNormalize::ClassId());
        m_complete2->Init(m_particleComplete2);
    }
    SetEmitting(m_complete1, true);
    SetEmitting(m_complete2, true);
}

void GameplayArea::StopParticleSystem()
{
    SetEmitting(m_complete1, false);
    SetEmitting(m_complete2, false);
}

void GameplayArea::StartParticleHilightSystem()
{
    // Only portals have hilight particles.
    if (!m_isPortal)
        return;
    if (!m_hilightSystem) {
        m_hilightSystem = std::make_shared<TLuaParticleSystem>(nullptr);
        m_hilightSystem->RegisterFunction(str("fNormalize"), ParticleNormalize::ClassId());
        // The hilight particles follow the portal's path rather than the locus.
        m_hilightSystem->RegisterDataSource(str("dLocus"), &m_path);
        m_hilightSystem->RegisterDataSource(str("dCenter"), &m_hilightCenter);
        m_hilightSystem->Init(m_hilightParticles);
    }
    // The portal's switch is set to 0, as when its hilight ends; the
    // description decides what it shows under it.
    SetEmitting(m_hilightSystem, false);
}

void GameplayArea::StopParticleHilightSystem()
{
    SetEmitting(m_hilightSystem, false);
}

// --- Per frame ---

void GameplayArea::Update(unsigned int elapsed)
{
    // The countdown runs only inside this block. The system is kept while a countdown is pending,
    // so the countdown cannot stall. For example, with 1000 ms and 16 ms frames, 62 frames leave 8
    // ms and the 63rd finishes it.
    if (m_complete1) {
        m_complete1->Update(static_cast<int>(elapsed));
        if (m_completionCountdown != 0) {
            if (elapsed >= m_completionCountdown) {
                m_completionCountdown = 0;
                StopParticleSystem();
                FinishCompletion();
            } else {
                m_completionCountdown -= elapsed;
            }
        }
        if (m_completionCountdown == 0)
            ReleaseWhenDone(m_complete1);
    }
    if (m_complete2) {
        m_complete2->Update(static_cast<int>(elapsed));
        ReleaseWhenDone(m_complete2);
    }
    if (m_hilightSystem) {
        m_hilightSystem->Update(static_cast<int>(elapsed));
        // The portal system stays while the hilight is shown, even after its particles run out.
        if (!(m_flags & kHilightShown))
            ReleaseWhenDone(m_hilightSystem);
    }
    if (m_soundEffect)
        m_soundEffect->Update(elapsed);
}

void GameplayArea::DrawFrame(int frame, TDrawSpec const& parent, float alpha)
{
    // The sprite's own alpha is saved and restored, so each frame can be drawn with its own
    // opacity while the transform-driven value stays unchanged for the next call.
    float const kept = m_sprite->mDrawSpec.mAlpha;
    m_sprite->mDrawSpec.mAlpha = alpha;
    m_sprite->SetCurrentFrame(frame);
    m_sprite->Draw(parent, -1);
    m_sprite->mDrawSpec.mAlpha = kept;
}

void GameplayArea::Draw(TDrawSpec const& parent)
{
    if (!(m_flags & kVisible))
        return;
    // Read once before any DrawFrame, so every look in this frame works from the transform's
    // value.
    float const a = m_sprite->mDrawSpec.mAlpha;
    if (m_flags & kCompleting) {
        // The active look stays opaque while the completed one comes up,
        // then fades in the second half.
        if (m_hasActiveFrame)
            DrawFrame(ms_spriteFrameActive, parent, a > 0.5f ? 1.0f : 2.0f * a);
        if (m_hasCompletedFrame)
            DrawFrame(SolvedFrame(), parent, a >= 0.5f ? 2.0f * (1.0f - a) : 1.0f);
        return;
    }
    if (m_flags & kHilightShown) {
        if (m_hasActiveFrame)
            DrawFrame(ms_spriteFrameActive, parent, a);
        // Frame 0 is the hilight look. It is drawn through the hilight spec, so the pulse's alpha
        // is combined with the parent.
        DrawFrame(0, m_hilightSpec.Combine(parent), a);
        return;
    }
    if (m_flags & kComplete) {
        // Without either extra look, a completed area draws nothing.
        if (m_hasActiveFrame || m_hasCompletedFrame)
            DrawFrame(SolvedFrame(), parent, a);
        return;
    }
    if (m_hasActiveFrame)
        DrawFrame(ms_spriteFrameActive, parent, a);
}

void GameplayArea::PostDraw(TDrawSpec const& parent)
{
    DrawSystem(m_complete1, parent);
    DrawSystem(m_complete2, parent);
    DrawSystem(m_hilightSystem, parent);
}

void GameplayArea::Pause()
{
    // Only the sprite transform pauses. The hilight pulse and the particle systems go on.
    nbPauseTransform(true, m_spriteTransform.get());
    if (m_soundEffect)
        m_soundEffect->Pause();
}

void GameplayArea::Resume()
{
    nbPauseTransform(false, m_spriteTransform.get());
    if (m_soundEffect)
        m_soundEffect->Resume();
}

// --- The save record ---

void GameplayArea::GetSaveData(std::vector<unsigned char>& data) const
{
    // Used marks become bits by list position. If events 0 and 2 are used, the byte is 5. Events
    // past kSavedClickEvents are not stored.
    unsigned char used = 0;
    for (size_t i = 0; i < m_clickEvents.size() && i < kSavedClickEvents; ++i)
        if (m_clickEvents[i].used)
            used |= static_cast<unsigned char>(1u << i);
    // The record is always two bytes: the flags, then the used marks.
    data.push_back(m_flags);
    data.push_back(used);
}

// data must hold the two bytes written by GetSaveData. Events beyond the saved limit load as
// unused.
void GameplayArea::SetSaveData(unsigned char const* data)
{
    m_flags = data[0];
    for (size_t i = 0; i < m_clickEvents.size(); ++i)
        m_clickEvents[i].used = i < kSavedClickEvents && (data[1] >> i) & 1u ? 1 : 0;
    // The visible bit is cleared before SetVisible or Activate, because both return early when it
    // is set and would skip loading the assets. SetInvisible, by contrast, needs the saved bit to
    // free them.
    if (m_flags & kComplete) {
        if (m_hasCompletedFrame) {
            m_flags &= static_cast<unsigned char>(~kVisible);
            SetVisible(false);
        } else {
            SetInvisible(false);
        }
    } else if (m_flags & kActive) {
        m_flags &= static_cast<unsigned char>(~kVisible);
        Activate(false);
    } else if (m_flags & kVisible) {
        m_flags &= static_cast<unsigned char>(~kVisible);
        SetVisible(false);
    }
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// events is the one key flagged true, matching the constructor's logged error when it is absent.
// Its entries follow the schema named GameplayArea.event below.
nbDescriptionSchemaRegistrar const s_areaKeys({"GameplayArea", "GameplayEntity", "A place of a scene to click or use an inventory on (one entry of a scene's \"areas\"); a portal leads elsewhere.",
        {{"hascompletedframe", TKeyKind::Boolean, false, "its animated texture has a completed look"},
         {"hasactiveframe", TKeyKind::Boolean, false, "its animated texture has an active look"},
         {"isportal", TKeyKind::Boolean, false, "it is a portal: its hilight has particles along \"path\""},
         {"personification", TKeyKind::Number, false, "kept with the area; nothing depends on it"},
         {"actualname", TKeyKind::String, false, "the string-table name shown for it when it is clicked"},
         {"clickdialog", TKeyKind::String, false, "the dialogue shown when it is clicked and no event matches"},
         {"cursor", TKeyKind::String, false, "the pointer shown over it; for a portal its 3D portal model"},
         {"groupid", TKeyKind::String, false, "kept with the area; nothing depends on it"},
         {"image", TKeyKind::String, false, "its animated texture (hilight, active, completed looks); the mask is this name with areainfo.imagemask after it"},
         {"x", TKeyKind::Number, false, "its centre in the scene, pixels from the left"},
         {"y", TKeyKind::Number, false, "its centre in the scene, pixels from the top"},
         {"events", TKeyKind::Table, true, "its click events: inventory name (or \"default\" for a click) to the event it sets off", "GameplayArea.event{}"},
         {"hilightcenterx", TKeyKind::Number, false, "the centre of a portal's hilight particles, pixels"},
         {"hilightcentery", TKeyKind::Number, false, "the centre of a portal's hilight particles, pixels"},
         {"path", TKeyKind::String, false, "a portal's particle path: x, y numbers separated by commas, pixels"},
         {"sounds", TKeyKind::Table, false, "sound effects; the first becomes the sound played while it is hilighted", "SoundEffect{}"}}});

nbDescriptionSchemaRegistrar const s_areaEventKeys({"GameplayArea.event", nullptr, "One click event of an area.",
        {{"eventname", TKeyKind::String, false, "the name of the event (entry of the location's \"events\") it sets off"}}});

// These keys are read from the info table that the constructor receives beside each area's own
// table.
nbDescriptionSchemaRegistrar const s_areaInfoKeys({"Gameplay.areainfo", nullptr, "What every area of the play screen shares.",
        {{"imagemask", TKeyKind::String, false, "suffix of an area's image name that names its hit mask"},
         {"particlecomplete1", TKeyKind::String, false, "particle script of the first completion effect, a file name"},
         {"particlecomplete2", TKeyKind::String, false, "particle script of the second completion effect, a file name"},
         {"hilightparticles", TKeyKind::String, false, "particle script of a portal's hilight, a file name"},
         {"timehilightfade", TKeyKind::Number, false, "one leg of the hilight pulse, ms"},
         {"timehilightfadefast", TKeyKind::Number, false, "the fast fade-out of the hilight, ms"},
         {"alphahilightmin", TKeyKind::Number, false, "the lowest opacity of the hilight pulse, 0 to 1"},
         {"timevisible", TKeyKind::Number, false, "fade-in and fade-out of an area, ms"},
         {"timecompletefade", TKeyKind::Number, false, "the change to the completed look, ms"}}});

}  // namespace
