/*
 * Runs the meditation game: an old man fades in showing the image of a target statue, and clicking
 * the statue whose frame matches it counts as a match. Each match fades him out with a sway. The
 * fade-out's callback shows him again with a new target that has not been asked for before, until
 * numofguesses matches have been made and the finale starts. m_grampsState moves from unseen to
 * fading (ShowGramps or HideGramps) to waiting (show callback); clicks and highlights work only
 * while waiting. A looped queue keeps him floating up and down for as long as the window lives.
 */
#include "game/minigames/minigamemeditate.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "framework/widgets/animatedbitmap.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

char const* const kSourceFile = "minigamemeditate";

using TablePtr = std::unique_ptr<TLuaTable>;

// How many draws a new target may take before the first image not yet
// asked for is taken instead: the draw stays random, the loop bounded.
constexpr int kTargetDraws = 1000;

// Every image is a statue object and every swing two queued sets: numbers
// from data past these would only exhaust memory.
constexpr unsigned int kMaxImages = 1000;
constexpr unsigned int kMaxWiggleCount = 1000;

// The value, or the limit with a line in the log when it is past it.
unsigned int Limited(unsigned int value, unsigned int limit, char const* key)
{
    // Example: maximages 5000 is held to 1000 and logged; 40 passes unchanged.
    if (value <= limit)
        return value;
    LogError(str::getFormatted("MinigameMeditate: '%s' %u held to %u", key, value, limit).c_str(), str(kSourceFile),
             __LINE__, false);
    return limit;
}

TM_Alpha* GrampsFade(unsigned int duration, float to)
{
    // Fades from his current alpha to `to` over duration ms.
    return new TM_Alpha(duration, to, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true);
}

// A relative move by (dx, dy), eased in and out.
TM_Move* Step(unsigned int duration, float dx, float dy)
{
    return new TM_Move(duration, TVec2(dx, dy), TVec2(0, 0), false, 0, TM_Instruction::ms_introOutro, false);
}

// A new queue on the transform of one set of one instruction; 0 without a
// transform manager.
unsigned int StartQueue(TM_Transform& transform, TM_Instruction* instruction, TM_QueueCallback* callback)
{
    // The manager never took the instruction and callback, so they are deleted here. A 0 result
    // tells callers not to append sets or loop.
    TransformManager* manager = TransformManager::m_instance;
    if (!manager) {
        delete instruction;
        delete callback;
        return 0;
    }
    return manager->Add(&transform, nbInstructionSet({instruction}), nullptr, callback);
}

}  // namespace

TWindow* MinigameMeditateDynamicCreate() { return new MinigameMeditate(); }

intptr_t MinigameMeditate::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameMeditate", &MinigameMeditateDynamicCreate);
    return id;
}

MinigameMeditate::MinigameMeditate()
    : m_grampsSprite(TAnimatedSprite::Create(0)),
      m_grampsTransform(m_grampsSprite->mDrawSpec),
      m_overlaySprite(TSprite::Create(0))
{
    // Seeding from the clock gives a different run of targets each time.
    m_random.Seed(DeltaTime::Now());
    // He starts invisible; the first playing tick fades him in.
    m_grampsTransform.SetAlpha(0.0f);
}

// The members go in reverse order: the gramps transform takes his
// animations and their callbacks out of the manager before his sprite and
// the statues go.
MinigameMeditate::~MinigameMeditate() = default;

// --- Building ---

void MinigameMeditate::PostChildrenInit(TWindowStyle& style)
{
    Minigame::PostChildrenInit(style);

    // The unique_ptrs free any tables already fetched when a later one is missing and the method
    // returns early.
    TablePtr tables[4];
    char const* const names[4] = {"candles", "buddha", "gramps", "overlay"};
    for (int i = 0; i < 4; ++i) {
        tables[i].reset(style.GetTable(str(names[i])));
        if (!tables[i]) {
            LogError(str::getFormatted("Cannot find '%s' table in MinigameMeditate!", names[i]).c_str(),
                     str(kSourceFile), __LINE__, true);
            // With m_broken set, Draw, OnTaskAnimate and OnMouseDown do nothing.
            m_broken = true;
            return;
        }
    }
    TLuaTable* candles = tables[0].get();
    TLuaTable* buddha = tables[1].get();
    TLuaTable* gramps = tables[2].get();
    TLuaTable* overlay = tables[3].get();

    if (TablePtr sound{style.GetTable(str("soundfloat"))})
        m_soundFloat = SoundEffect::Create(sound.get());

    m_imageCount = Limited(LuaBind::ToUnsigned(style.GetNumber(str("maximages"), 0)), kMaxImages, "maximages");
    m_matchesLeft = LuaBind::ToUnsigned(style.GetNumber(str("numofguesses"), 0));
    // Each match needs an image not asked for before.
    unsigned int const clamped = m_imageCount == 0 ? 0 : std::clamp(m_matchesLeft, 1u, m_imageCount);
    if (m_imageCount == 0) {
        LogError("MinigameMeditate: 'maximages' is 0, nothing can be matched; only the skip ends it",
                 str(kSourceFile), __LINE__, false);
    } else if (clamped != m_matchesLeft) {
        LogError(str::getFormatted("MinigameMeditate: 'numofguesses' %u held to %u (1 to 'maximages')",
                                   m_matchesLeft, clamped)
                     .c_str(),
                 str(kSourceFile), __LINE__, false);
    }
    m_matchesLeft = clamped;
    m_fadeTime = LuaBind::ToUnsigned(gramps->GetNumber("fadetime", 0));

    // Not remembered: the first entrance draws the first real target.
    m_target = DrawTarget();

    m_wiggleTime = LuaBind::ToUnsigned(gramps->GetNumber("wiggletime", 0));
    m_wiggleCount = Limited(LuaBind::ToUnsigned(gramps->GetNumber("wigglecount", 0)), kMaxWiggleCount, "wigglecount");
    m_wiggleDistance = static_cast<float>(gramps->GetNumber("wiggledistance", 0));

    // Draw, OnTaskAnimate and SetPartsPaused all check m_candles before using it.
    m_candles = AnimatedBitmap::Create(candles);

    m_overlaySprite->SetTexture(TTexture::Get(overlay->GetString("image", str("")), 0));
    m_overlaySprite->mDrawSpec.mCenter = TVec2(0, 0);
    m_overlaySprite->mDrawSpec.mFlags |= kDrawUseCenter;
    m_overlaySprite->mDrawSpec.SetPosition(static_cast<float>(overlay->GetNumber("x", 0)),
                                           static_cast<float>(overlay->GetNumber("y", 0)));

    if (std::shared_ptr<TAnimatedTexture> texture =
            TAnimatedTexture::Get(gramps->GetString("image", str("")), str(""), str("")))
        m_grampsSprite->SetTexture(texture);
    m_grampsTransform.SetX(static_cast<float>(gramps->GetNumber("x", 0)));
    m_grampsTransform.SetY(static_cast<float>(gramps->GetNumber("y", 0)));

    // Statue i receives index i and shares the buddha table; each statue is its own object, which
    // is why kMaxImages exists.
    for (unsigned int i = 0; i < m_imageCount; ++i)
        m_statues.push_back(std::make_shared<MinigameMeditateBuddha>(buddha, i));

    // He rises and sinks for as long as the minigame exists.
    float const floatDistance = static_cast<float>(gramps->GetNumber("floatdistance", 0));
    unsigned int const floatTime = LuaBind::ToUnsigned(gramps->GetNumber("floattime", 0));
    // One rise by floatDistance and one descent, each over floatTime, looped forever. Without a
    // manager he stays still.
    if (unsigned int const queue = StartQueue(m_grampsTransform, Step(floatTime, 0, -floatDistance), nullptr)) {
        nbAppendSet(queue, {Step(floatTime, 0, floatDistance)});
        TransformManager::m_instance->Loop(queue, true);
    }
}

unsigned int MinigameMeditate::DrawTarget()
{
    // 27 and 26 random bits form a 53-bit fraction u in [0, 1), and 1 + floor(u * count) lands in
    // 1..count. Example: count 4, u 0.6 gives 1 + 2 = 3. A count of 0 gives 1.
    unsigned int const a = m_random.Rand32() >> 5;
    unsigned int const b = m_random.Rand32() >> 6;
    double const u = (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    return 1 + static_cast<unsigned int>(std::floor(u * m_imageCount));
}

void MinigameMeditate::PickNewTarget()
{
    auto const used = [this](unsigned int t) {
        return std::find(m_usedTargets.begin(), m_usedTargets.end(), t) != m_usedTargets.end();
    };
    // Once every image has been asked for no draw can succeed: take one.
    unsigned int target = DrawTarget();
    // Redraws while the target is used, for at most kTargetDraws draws in all, and not at all once
    // every image is used.
    for (int i = 1; i < kTargetDraws && used(target) && m_usedTargets.size() < m_imageCount; ++i)
        target = DrawTarget();
    // Falls back to the lowest unused image. Example: count 3, used {1, 2}, drawn 2 gives 3. If
    // every image is used the drawn target is kept and repeats.
    for (unsigned int t = 1; used(target) && t <= m_imageCount; ++t)
        if (!used(t))
            target = t;
    m_target = target;
    // Recorded even when repeated, so the size check above keeps holding once all images are used.
    m_usedTargets.push_back(target);
}

// --- Drawing and ticks ---

void MinigameMeditate::Draw()
{
    if (m_broken)
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // 2D mode is opened only when it is not already open, and closed only by the call that opened
    // it.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    Minigame::Draw();
    // The first statue on top, as the hit test sees it.
    for (auto it = m_statues.rbegin(); it != m_statues.rend(); ++it)
        (*it)->Draw(m_windowSpec);
    // Frame 0 is the old man himself, and frame m_target, drawn over him, is the image he asks
    // for.
    m_grampsSprite->SetCurrentFrame(0);
    m_grampsSprite->Draw(m_windowSpec, -1);
    m_grampsSprite->SetCurrentFrame(static_cast<int>(m_target));
    m_grampsSprite->Draw(m_windowSpec, -1);
    if (m_candles)
        m_candles->Draw(m_windowSpec);
    m_overlaySprite->Draw(m_windowSpec, -1);
    if (opened)
        renderer->End2d();
}

MinigameMeditateBuddha* MinigameMeditate::StatueAt(TPoint const& point) const
{
    for (auto const& statue : m_statues)
        if (statue->HitTest(point, m_windowSpec))
            return statue.get();
    return nullptr;
}

bool MinigameMeditate::OnTaskAnimate()
{
    if (m_broken)
        return true;
    // His float sound runs on through a pause.
    if (m_soundFloat)
        m_soundFloat->Update(DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0);
    // While paused or not playing, only the float sound and the base tick go on.
    if (m_paused || m_state != kMinigamePlaying)
        return Minigame::OnTaskAnimate();

    switch (m_grampsState) {
    // The first playing tick shows him and picks the first target remembered in m_usedTargets.
    case kGrampsUnseen:
        ShowGramps(true);
        break;
    case kGrampsWaiting:
        // Hovering lights a statue only while he waits for a click.
        if (MinigameMeditateBuddha* hovered =
                StatueAt(Settings::m_instance ? Settings::m_instance->m_mousePosition : TPoint()))
            hovered->ShowHilight();
        for (auto const& statue : m_statues)
            statue->Update();
        break;
    default:
        for (auto const& statue : m_statues)
            statue->Update();
        break;
    }
    if (m_candles)
        m_candles->Update();
    return Minigame::OnTaskAnimate();
}

bool MinigameMeditate::OnMouseDown(TPoint const& point)
{
    if (m_broken || m_paused || m_state != kMinigamePlaying || m_grampsState != kGrampsWaiting)
        return false;
    MinigameMeditateBuddha* statue = StatueAt(point);
    // His frame k shows statue k - 1, so statue frame f matches target f + 1.
    if (!statue || static_cast<unsigned int>(statue->m_sprite->GetCurrentFrame() + 1) != m_target)
        return false;
    // The guard keeps the unsigned count from wrapping below 0.
    if (m_matchesLeft > 0)
        --m_matchesLeft;
    // Example: 2 left becomes 1, and he hides for a new round; 1 left becomes 0, and the finale
    // starts with him still shown.
    if (m_matchesLeft != 0) {
        HideGramps();
        return true;
    }
    StartFinale(false);
    if (m_soundFloat)
        m_soundFloat->Stop();
    return true;
}

// --- The old man ---

void MinigameMeditate::ShowGramps(bool pickTarget)
{
    // While fading, clicks and highlights are off until CallbackShowGrampsComplete sets waiting.
    m_grampsState = kGrampsFading;
    StartQueue(m_grampsTransform, GrampsFade(m_fadeTime, 1.0f),
               new TM_QueueCallback{this, &MinigameMeditate::CallbackShowGrampsComplete});
    // Only his first appearance, before any target is recorded, comes without a sway.
    if (!m_usedTargets.empty())
        StartSway();
    if (pickTarget)
        PickNewTarget();
    if (m_soundFloat)
        m_soundFloat->Play(nullptr);
}

void MinigameMeditate::HideGramps()
{
    StartQueue(m_grampsTransform, GrampsFade(m_fadeTime, 0.0f),
               new TM_QueueCallback{this, &MinigameMeditate::CallbackHideGrampsComplete});
    StartSway();
    m_grampsState = kGrampsFading;
    if (m_soundFloat)
        m_soundFloat->Stop();
}

void MinigameMeditate::StartSway()
{
    float const d = m_wiggleDistance;
    // Example: wiggletime 400, wigglecount 2, distance 10: -10 over 100 ms, then +20, -20, +20,
    // -20 over 200 ms each, then +10 over 100 ms. That is 1000 ms in all, ending where it began.
    unsigned int const quarter = m_wiggleTime / 4;
    unsigned int const half = m_wiggleTime / 2;
    unsigned int const queue = StartQueue(m_grampsTransform, Step(quarter, -d, 0), nullptr);
    if (!queue)
        return;
    for (unsigned int i = 0; i < m_wiggleCount; ++i) {
        nbAppendSet(queue, {Step(half, 2 * d, 0)});
        nbAppendSet(queue, {Step(half, -2 * d, 0)});
    }
    nbAppendSet(queue, {Step(quarter, d, 0)});
}

void MinigameMeditate::CallbackShowGrampsComplete(void* self, TM_Transform*, unsigned int)
{
    // Waiting lets OnMouseDown accept a click and lets hovering light statues.
    static_cast<MinigameMeditate*>(self)->m_grampsState = kGrampsWaiting;
}

void MinigameMeditate::CallbackHideGrampsComplete(void* self, TM_Transform*, unsigned int)
{
    // After a skip he stays away: no new wish, no float sound over the finale.
    auto* meditate = static_cast<MinigameMeditate*>(self);
    if (!meditate->m_completed)
        meditate->ShowGramps(true);
}

// --- The flow ---

void MinigameMeditate::Pause()
{
    // Statues, candles, every queue on his transform (float, fades and sway) and the float sound
    // pause with the game.
    SetPartsPaused(true);
    Minigame::Pause();
}

void MinigameMeditate::Resume()
{
    SetPartsPaused(false);
    Minigame::Resume();
}

void MinigameMeditate::SetPartsPaused(bool paused)
{
    for (auto const& statue : m_statues)
        paused ? statue->Pause() : statue->Resume();
    if (m_candles)
        paused ? m_candles->Pause() : m_candles->Resume();
    nbPauseTransform(paused, &m_grampsTransform);
    if (m_soundFloat)
        paused ? m_soundFloat->Pause() : m_soundFloat->Resume();
}

void MinigameMeditate::StartFinale(bool skipped)
{
    if (m_completed)
        return;
    // After the base's finale the float sound started by ShowGramps is stopped, whether the finale
    // came from the last match or a skip.
    Minigame::StartFinale(skipped);
    if (m_soundFloat)
        m_soundFloat->Stop();
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Registers the description keys: the required tables, sounds and numbers this window reads from
// its style.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameMeditate", "Minigame", "The meditation game: click the statue whose image the old man shows.",
    {{"candles", K::Table, true, "the candles, an animated bitmap", "AnimatedBitmap.bitmap"},
     {"buddha", K::Table, true, "what every statue shares", "MinigameMeditate.buddha"},
     {"gramps", K::Table, true, "the old man", "MinigameMeditate.gramps"},
     {"overlay", K::Table, true, "a picture drawn over everything else", "MinigameMeditate.overlay"},
     {"soundfloat", K::Table, false, "sound effect: the old man floats in"},
     {"maximages", K::Number, false, "number of statues and of images he can ask for"},
     {"numofguesses", K::Number, false, "matches needed to finish, 1 to maximages"}}});

nbDescriptionSchemaRegistrar const s_buddhaKeys({
    "MinigameMeditate.buddha", nullptr, "The statues: statue i shows frame i of one image set.",
    {{"image", K::String, false, "the animation; every frame a full picture with one statue"},
     {"x", K::Number, false, "x of the pictures, pixels"},
     {"y", K::Number, false, "y of the pictures, pixels"},
     {"hilighttime", K::Number, false, "the glow's rise, and its fall, ms"}}});

nbDescriptionSchemaRegistrar const s_grampsKeys({
    "MinigameMeditate.gramps", nullptr, "The old man: frame 0 himself, frame k the image of statue k - 1.",
    {{"image", K::String, false, "the animation"},
     {"x", K::Number, false, "x, pixels"},
     {"y", K::Number, false, "y, pixels"},
     {"fadetime", K::Number, false, "his fade in and out, ms"},
     {"wiggletime", K::Number, false, "a half swing of his sway; the first and last steps take a quarter, ms"},
     {"wigglecount", K::Number, false, "full swings of a sway"},
     {"wiggledistance", K::Number, false, "sway amplitude, pixels"},
     {"floatdistance", K::Number, false, "height of his floating, pixels"},
     {"floattime", K::Number, false, "one rise, and one descent, ms"}}});

nbDescriptionSchemaRegistrar const s_overlayKeys({
    "MinigameMeditate.overlay", nullptr, "A picture over the whole minigame.",
    {{"image", K::String, false, "the image file"},
     {"x", K::Number, false, "left, pixels"},
     {"y", K::Number, false, "top, pixels"}}});

}  // namespace
