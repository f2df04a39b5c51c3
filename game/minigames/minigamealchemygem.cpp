/*
 * Tracks one gem's collected letters and animates its overlay. The constructor reads placement,
 * image and needed letters from the gem's table, and the timings and optional pulse sound from the
 * shared table. Activate, Pulse and Complete each cancel the overlay's animation and start another
 * on m_overlaySpec, whose alpha Draw combines with the caller's spec. A pulse's end callback only
 * sets kGemPulseDone, and the next Update starts a new pulse, so pulsing repeats until Complete,
 * Activate or a full Reset replaces it.
 */
#include "game/minigames/minigamealchemygem.h"

#include "framework/audio/soundeffect.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

TM_Alpha* Fade(unsigned int duration, float to, float from)
{
    return new TM_Alpha(duration, to, from, 0, TM_Instruction::ms_introOutro, true);
}

}  // namespace

// Null tables leave the defaults: position 0,0, empty image and letters, zero timings and no
// sound.
MinigameAlchemyGem::MinigameAlchemyGem(TLuaTable* gem, TLuaTable* info)
    : m_sprite(TAnimatedSprite::Create(0)), m_overlayTransform(m_overlaySpec)
{
    if (gem) {
        m_sprite->mDrawSpec.SetPosition(static_cast<float>(gem->GetNumber("x", 0)),
                                        static_cast<float>(gem->GetNumber("y", 0)));
        m_image = gem->GetString("image", str(""));
        m_needed = gem->GetString("needed", str(""));
    }
    if (info) {
        m_timeActivate = LuaBind::ToUnsigned(info->GetNumber("timeactivate", 0));
        m_timePulse = LuaBind::ToUnsigned(info->GetNumber("timepulse", 0));
        // The sub-table is freed once SoundEffect::Create has read it; without it, Pulse, Update,
        // Pause and Resume skip the sound.
        if (std::unique_ptr<TLuaTable> sound{info->GetTable("soundpulse")})
            m_soundPulse = SoundEffect::Create(sound.get());
    }
    m_overlaySpec.mCenter = TVec2(0, 0);
}

void MinigameAlchemyGem::LoadAssets() { m_sprite->SetTexture(TAnimatedTexture::Get(m_image, str(""), str(""))); }

void MinigameAlchemyGem::Reset(bool full)
{
    m_added = str("");
    // A partial reset keeps the state and any running overlay animation, so a pulsing gem keeps
    // pulsing with its letters wiped.
    if (!full)
        return;
    nbCancelTransform(m_overlayTransform);
    m_state = kGemIdle;
    m_overlaySpec.mAlpha = 1.0f;
}

int MinigameAlchemyGem::AddIndex(str const& index)
{
    // An empty letter has no first character to judge.
    if (index.length() == 0)
        return -1;
    // Only the first character is judged, but the whole string is appended and completion compares
    // lengths: with m_needed "abc" and m_added "a", adding "b" gives 0, then "c" gives 1; "a"
    // again or "d" gives -1.
    char const c = index[0];
    if (m_needed.find(c) == str::npos || m_added.find(c) != str::npos)
        return -1;
    m_added += index;
    return m_added.length() == m_needed.length() ? 1 : 0;
}

void MinigameAlchemyGem::Activate()
{
    nbCancelTransform(m_overlayTransform);
    // A gem already past idle skips the fade and shows frame 1 at once.
    if (m_state != kGemIdle) {
        m_state = kGemActive;
        m_overlaySpec.mAlpha = 1.0f;
        return;
    }
    nbRunSet(m_overlayTransform, {Fade(m_timeActivate, 1.0f, 0.0f)});
    m_state = kGemActivating;
    m_overlaySpec.mAlpha = 0.0f;
}

void MinigameAlchemyGem::Pulse()
{
    nbCancelTransform(m_overlayTransform);
    // Queued: frame 2 rises over m_timePulse, falls over the same time, then the callback marks
    // the pulse done.
    nbAddQueue(&m_overlayTransform, nbInstructionSet({Fade(m_timePulse, 1.0f, 0.0f)}),
               nbInstructionSet({Fade(m_timePulse, 0.0f, 1.0f)}),
               new TM_TransformCallback{this, &MinigameAlchemyGem::CallbackPulseComplete});
    m_state = kGemPulsing;
    m_overlaySpec.mAlpha = 0.0f;
    if (m_soundPulse)
        m_soundPulse->Play(nullptr);
}

void MinigameAlchemyGem::Complete()
{
    nbCancelTransform(m_overlayTransform);
    // Rises from the present alpha, so a gem caught mid-pulse brightens without a jump.
    nbRunSet(m_overlayTransform, {Fade(m_timePulse, 1.0f, m_overlaySpec.mAlpha)});
    m_state = kGemComplete;
}

void MinigameAlchemyGem::Update()
{
    if (m_soundPulse)
        m_soundPulse->Update(DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0);
    // The next pulse starts here, on the tick after the callback, rather than inside it.
    if (m_state == kGemPulseDone)
        Pulse();
}

void MinigameAlchemyGem::Pause()
{
    nbPauseTransform(true, &m_overlayTransform);
    if (m_soundPulse)
        m_soundPulse->Pause();
}

void MinigameAlchemyGem::Resume()
{
    nbPauseTransform(false, &m_overlayTransform);
    if (m_soundPulse)
        m_soundPulse->Resume();
}

void MinigameAlchemyGem::DrawFrame(int frame, TDrawSpec const& spec)
{
    m_sprite->SetCurrentFrame(frame);
    m_sprite->Draw(spec, -1);
}

void MinigameAlchemyGem::Draw(TDrawSpec const& spec)
{
    switch (m_state) {
    case kGemIdle:
        DrawFrame(0, spec);
        break;
    case kGemActivating:
        DrawFrame(0, spec);
        DrawFrame(1, m_overlaySpec.Combine(spec));
        break;
    case kGemActive:
        DrawFrame(1, spec);
        break;
    // Pulsing, pulse done and complete all show frame 2 at the overlay's alpha over frame 1.
    default:
        DrawFrame(1, spec);
        DrawFrame(2, m_overlaySpec.Combine(spec));
        break;
    }
}

void MinigameAlchemyGem::CallbackPulseComplete(void* context, TM_Transform*)
{
    static_cast<MinigameAlchemyGem*>(context)->m_state = kGemPulseDone;
}
