/*
 * A reward sequence. An animated coin flies from a start point to an end point while it grows and
 * fades in. Two looping queues rock and bob it, and particles read its position, size and alpha
 * each tick through three registered data sources. When the appearance queue ends, the completion
 * dialog opens. When the dialog closes, DialogComplete fades the coin out; the end of that fade
 * marks the minigame done, hides the window and releases the coin's assets. m_broken, set when a
 * required table is missing, makes each stage do nothing or only what the base does. m_fading
 * stops the fade and the dialog from following each other twice.
 */
#include "game/minigames/minigamejadecoin.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/logerror.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "framework/widgets/animatedbitmap.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowstyle.h"

namespace {

// The source name passed to LogError.
char const* const kSourceFile = "minigamejadecoin";
// The one easing used by every instruction the coin runs.
float const kEase = TM_Instruction::ms_introOutro;

using TablePtr = std::unique_ptr<TLuaTable>;

// 0 when there is no DeltaTime instance, so a tick then moves nothing.
unsigned int FrameTime() { return DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0; }

TVec3 Same(float v) { return TVec3(v, v, v); }

// A looping queue of there and back on the coin.
void Loop(TM_Transform& coin, TM_Instruction* there, TM_Instruction* back)
{
    // A queue id of 0 is not looped.
    unsigned int const queue = nbAddQueue(&coin, nbInstructionSet({there}), nbInstructionSet({back}), nullptr);
    if (queue && TransformManager::m_instance)
        TransformManager::m_instance->Loop(queue, true);
}

}  // namespace

TWindow* MinigameJadeCoinDynamicCreate() { return new MinigameJadeCoin(); }

intptr_t MinigameJadeCoin::ClassId()
{
    // The static registers the class once, on the first call.
    static intptr_t const id = nbRegisterWindowClass("MinigameJadeCoin", &MinigameJadeCoinDynamicCreate);
    return id;
}

MinigameJadeCoin::MinigameJadeCoin() : m_coinTransform(m_coinSpec), m_particles(nullptr)
{
    // Locus and size fill two components of their TVec4, alpha one, matching what OnTaskAnimate
    // writes.
    m_locusSource.m_size = 2;
    m_sizeSource.m_size = 2;
    m_alphaSource.m_size = 1;
}

// The sources, the sound, the particles, the coin transform (its animations
// and callbacks leave the manager with it) and the coin go in that order.
MinigameJadeCoin::~MinigameJadeCoin() = default;

// --- Building ---

void MinigameJadeCoin::PostChildrenInit(TWindowStyle& style)
{
    // The base's set-up may already have set m_broken.
    Minigame::PostChildrenInit(style);
    if (m_broken)
        return;

    // The inputs exist before the description that reads them is compiled.
    m_particles.RegisterDataSource(str("dLocus"), &m_locusSource);
    m_particles.RegisterDataSource(str("dSize"), &m_sizeSource);
    m_particles.RegisterDataSource(str("dAlpha"), &m_alphaSource);
    str const script = style.GetString(str("particlescript"), str());
    // Without a script the particle system is not initialised, yet it is still updated and drawn.
    if (script.length())
        m_particles.Init(script);

    // A missing key reads as 0, so for example an absent "maxscalecoin" leaves the coin at scale
    // 0.
    auto number = [&style](char const* key) { return style.GetNumber(str(key), 0); };
    auto real = [&number](char const* key) { return static_cast<float>(number(key)); };
    m_startPosition = TVec2(real("positionstartx"), real("positionstarty"));
    m_endPosition = TVec2(real("positionendx"), real("positionendy"));
    m_timeIntro = LuaBind::ToUnsigned(number("timeintro"));
    m_timeVisible = LuaBind::ToUnsigned(number("timevisible"));
    m_timeOutro = LuaBind::ToUnsigned(number("timeoutro"));
    m_timeRock = LuaBind::ToUnsigned(number("timerotationcoin"));
    m_timeBob = LuaBind::ToUnsigned(number("timebobcoin"));
    m_fullScale = real("maxscalecoin");
    // Per the schema below, this is in turns.
    m_rockAngle = real("rotationcoin");
    m_bobOffset = TVec2(real("bobcoinx"), real("bobcoiny"));

    TablePtr const bitmap(style.GetTable(str("bitmap")));
    // A missing bitmap stops set-up here: the sound is never read, and every later stage falls
    // back.
    if (!bitmap) {
        LogError("Cannot find 'bitmap' table for MinigameJadeCoin!", str(kSourceFile), __LINE__, true);
        m_broken = true;
        return;
    }
    m_coin = AnimatedBitmap::Create(bitmap.get());

    TablePtr const sound(style.GetTable(str("soundhovercoin")));
    if (!sound) {
        LogError("Cannot find 'soundhovercoin' table for MinigameJadeCoin!", str(kSourceFile), __LINE__, true);
        m_broken = true;
        return;
    }
    m_hoverSound = SoundEffect::Create(sound.get());
}

// --- The sequence ---

void MinigameJadeCoin::StartMinigame()
{
    // A broken coin still runs the base's start, so the minigame itself goes on.
    if (m_broken) {
        Minigame::StartMinigame();
        return;
    }
    // Assets load before the clock reset, so their loading time is not handed to the first tick.
    m_coin->LoadAssets();
    // Loading is not playing time: the next tick starts from here.
    if (DeltaTime::m_instance)
        DeltaTime::m_instance->ResetTime();
    Minigame::StartMinigame();

    // Any queues from an earlier run are removed before the starting values are set.
    nbCancelTransform(m_coinTransform);
    m_fading = false;
    // Where the flight begins, before the first tick moves it.
    m_coinTransform.SetX(m_startPosition.x);
    m_coinTransform.SetY(m_startPosition.y);
    // Scale and alpha 0 keep the coin invisible at the start point until the flight begins.
    m_coinTransform.SetXYZscale(0.0f, 0.0f, 0.0f);
    m_coinTransform.SetAlpha(0.0f);

    // Appearance, then a hold that only keeps the coin at full strength:
    // the completion dialog opens intro + visible + outro ms from now.
    TM_InstructionSet* appear = nbInstructionSet({
        new TM_Move(m_timeIntro, m_endPosition, m_startPosition, false, 0, kEase, true),
        new TM_Alpha(m_timeIntro, 1.0f, 0.0f, 0, kEase, true),
        new TM_Scale(m_timeIntro, Same(m_fullScale), Same(0.0f), 0, kEase, true),
    });
    // The hold goes from alpha 1 to alpha 1, after a delay of timeVisible. With intro 1000,
    // visible 2000 and outro 500, the dialog opens 3500 ms after the start.
    TM_InstructionSet* hold = nbInstructionSet({new TM_Alpha(m_timeOutro, 1.0f, 1.0f, m_timeVisible, kEase, true)});
    nbAddQueue(&m_coinTransform, appear, hold, nullptr,
               new TM_QueueCallback{this, &MinigameJadeCoin::CallbackCoinAppearComplete});

    float const a = m_rockAngle;
    // Swings between -a and a, each swing lasting timerotationcoin. At 800 ms a full rock there
    // and back takes 1600 ms.
    Loop(m_coinTransform, new TM_Rotate(m_timeRock, Same(-a), Same(a), 0, kEase, true),
         new TM_Rotate(m_timeRock, Same(a), Same(-a), 0, kEase, true));
    // Bobs between +bobOffset and -bobOffset, each half lasting timebobcoin.
    Loop(m_coinTransform, new TM_Move(m_timeBob, -m_bobOffset, m_bobOffset, false, 0, kEase, false),
         new TM_Move(m_timeBob, m_bobOffset, -m_bobOffset, false, 0, kEase, false));

    // The hover sound starts with the flight and is stopped only when the fade begins.
    if (m_hoverSound)
        m_hoverSound->Play(nullptr);
}

void MinigameJadeCoin::WindowEnterComplete(TM_Transform*) {}

void MinigameJadeCoin::CallbackCoinAppearComplete(void* self, TM_Transform*, unsigned int)
{
    auto* coin = static_cast<MinigameJadeCoin*>(self);
    // Help closed during the flight has already sent the coin away.
    if (coin->m_fading)
        return;
    coin->ShowDialog(coin->m_dialogComplete);
}

void MinigameJadeCoin::DialogComplete(TM_Transform*)
{
    // A second close, or a broken coin, starts no second fade.
    if (m_fading || m_broken)
        return;
    m_fading = true;
    // Fades from 1 to 0 over timeoutro. The rocking and bobbing loops keep running under the fade.
    nbAddQueue(&m_coinTransform, nbInstructionSet({new TM_Alpha(m_timeOutro, 0.0f, 1.0f, 0, kEase, true)}), nullptr,
               nullptr, new TM_QueueCallback{this, &MinigameJadeCoin::CallbackCoinDisappearComplete});
    if (m_hoverSound)
        m_hoverSound->Stop();
}

void MinigameJadeCoin::CallbackCoinDisappearComplete(void* self, TM_Transform*, unsigned int)
{
    auto* coin = static_cast<MinigameJadeCoin*>(self);
    // Completion and the done state are set only at the end of the fade, not when the dialog
    // closes.
    coin->m_completed = true;
    coin->m_state = kMinigameDone;
    // Nothing takes the window down after this: its scrim would stay over
    // the play screen.
    coin->SetFlags(coin->GetFlags() & ~kVisible);
    // The coin is released only after the fade, because it is drawn until then.
    if (coin->m_coin)
        coin->m_coin->ReleaseAssets();
}

void MinigameJadeCoin::Pause()
{
    Minigame::Pause();
    // Freezes the flight, the hold, the loops and any fade together, since they all run on this
    // transform.
    nbPauseTransform(true, &m_coinTransform);
}

void MinigameJadeCoin::Resume()
{
    Minigame::Resume();
    nbPauseTransform(false, &m_coinTransform);
}

// --- Per tick ---

bool MinigameJadeCoin::OnTaskAnimate()
{
    if (m_broken)
        return true;
    // Particles, frames and sound advance only while the game is unpaused and visible to the
    // modal.
    if (!m_paused && IsVisibleToModal()) {
        // The transform writes its position into m_coinSpec, so the particles follow the drawn
        // coin.
        TVec2 const position = m_coinSpec.Position();
        m_locusSource.m_value = TVec4(position.x, position.y, 0, 0);
        float const w = m_coin ? static_cast<float>(m_coin->GetWidth()) : 0.0f;
        float const h = m_coin ? static_cast<float>(m_coin->GetHeight()) : 0.0f;
        // The drawn size: a 64-pixel-wide bitmap at x scale 1.5 gives 96.
        m_sizeSource.m_value =
            TVec4(w * m_coinTransform.GetXscale(), h * m_coinTransform.GetYscale(), 0, 0);
        m_alphaSource.m_value = TVec4(m_coinSpec.mAlpha, 0, 0, 0);
        unsigned int const dt = FrameTime();
        // The delta is clamped to INT_MAX before the cast to int.
        m_particles.Update(static_cast<int>(std::min<unsigned int>(dt, INT_MAX)));
        if (m_coin)
            m_coin->Update();
        if (m_hoverSound)
            m_hoverSound->Update(dt);
    }
    return Minigame::OnTaskAnimate();
}

// --- Drawing ---

TDrawSpec MinigameJadeCoin::CoinDrawSpec() const
{
    TDrawSpec spec = m_coinSpec;
    // The matrix is rebuilt on each draw from the transform's scale and z rotation, so nothing
    // left in the stored spec's matrix builds up.
    spec.mMatrix = TMat3();
    spec.mMatrix.Scale(m_coinTransform.GetXscale(), m_coinTransform.GetYscale());
    spec.mMatrix.Rotate(m_coinTransform.GetZrotation() * TM_Transform2D::ms_radianFix);
    TVec2 const position = m_coinSpec.Position();
    spec.SetPosition(position.x, position.y);
    return spec;
}

void MinigameJadeCoin::Draw()
{
    if (m_broken || !IsVisibleToModal())
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // A 2D pass is opened only when none is open and Begin2d succeeds, and only the pass opened
    // here is closed.
    bool const opened = renderer && !renderer->In2d() && renderer->Begin2d();
    // The base draws first, then the particles, then the coin on top.
    Minigame::Draw();
    m_particles.Draw(TVec3(0, 0, 0));
    if (m_coin)
        m_coin->Draw(CoinDrawSpec());
    if (opened)
        renderer->End2d();
}

// --- Description keys ---

namespace {

using K = TKeyKind;

// Describes the style keys for the schema. The two tables are the ones flagged true, and
// PostChildrenInit treats a missing one as breaking the minigame.
nbDescriptionSchemaRegistrar const s_keys({
    "MinigameJadeCoin", "Minigame", "A reward: a coin flies in, hovers among particles and fades after its dialog.",
    {{"particlescript", K::String, false,
      "particle description (Lua text or file); reads \"dLocus\", \"dSize\" and \"dAlpha\" of the coin"},
     {"positionstartx", K::Number, false, "x the coin flies in from, pixels"},
     {"positionstarty", K::Number, false, "y the coin flies in from, pixels"},
     {"positionendx", K::Number, false, "x the coin hovers at, pixels"},
     {"positionendy", K::Number, false, "y the coin hovers at, pixels"},
     {"timeintro", K::Number, false, "the flight in, ms"},
     {"timevisible", K::Number, false, "hover after the flight before the hold's last part, ms"},
     {"timeoutro", K::Number, false, "last part of the hold, and the fade after the dialog, ms"},
     {"timerotationcoin", K::Number, false, "each swing of the rocking, ms"},
     {"timebobcoin", K::Number, false, "each half of the bobbing, ms"},
     {"maxscalecoin", K::Number, false, "the coin's scale once it has flown in"},
     {"rotationcoin", K::Number, false, "how far the coin rocks each way, turns"},
     {"bobcoinx", K::Number, false, "half the bobbing's reach across, pixels"},
     {"bobcoiny", K::Number, false, "half the bobbing's reach down, pixels"},
     {"bitmap", K::Table, true, "the coin (an animated bitmap's keys)"},
     {"soundhovercoin", K::Table, true, "sound effect: plays while the coin hovers"}}});

}  // namespace
