/*
 * Builds one statue from its description, draws it with an optional additive glow pass, and drives
 * that glow through a transform bound to m_glowSpec. The minigame calls ShowHilight and then
 * Update each tick. Update starts or fades the glow only when the wish changes, so a steady wish
 * runs one pulse at a time. Each pulse is a queue of two linear fades. The queue's callback
 * re-arms the wish and clears m_glowActive, so the next Update starts the following pulse.
 */
#include "game/minigames/minigamemeditatebuddha.h"

#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// Alpha threshold handed to the sprite's hit test.
constexpr int kHitThreshold = 127;

// A fade with no easing, from `from` to `to` over `duration` ms.
TM_Alpha* Linear(unsigned int duration, float to, float from)
{
    return new TM_Alpha(duration, to, from, 0, TM_Instruction::ms_none, true);
}

}  // namespace

MinigameMeditateBuddha::MinigameMeditateBuddha(TLuaTable* description, unsigned int index)
    : m_sprite(TAnimatedSprite::Create(0)), m_glowTransform(m_glowSpec)
{
    m_glowSpec.mCenter = TVec2(0, 0);
    m_glowSpec.mFlags = 0;
    m_glowSpec.mBlendMode = -1;
    str image;
    float x = 0.0f, y = 0.0f;
    // With no description the statue keeps an empty image name, position (0, 0) and a glow time of
    // 0.
    if (description) {
        m_glowTime = LuaBind::ToUnsigned(description->GetNumber("hilighttime", 0));
        image = description->GetString("image", str(""));
        x = static_cast<float>(description->GetNumber("x", 0));
        y = static_cast<float>(description->GetNumber("y", 0));
    }
    // When no texture is found for the name, none is set; the frame and position below are still
    // applied.
    if (std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(image, str(""), str("")))
        m_sprite->SetTexture(texture);
    m_sprite->SetCurrentFrame(static_cast<int>(index));
    m_sprite->mDrawSpec.SetPosition(x, y);
    // The glow starts invisible, so Draw skips the additive pass until a pulse raises the alpha.
    m_glowTransform.SetAlpha(0.0f);
}

void MinigameMeditateBuddha::ShowHilight() { m_glowWanted = true; }

void MinigameMeditateBuddha::Update()
{
    if (m_glowWanted && !m_glowActive)
        StartHilight();
    else if (!m_glowWanted && m_glowActive)
        HideHilight();
    // Cleared every tick: the minigame must call ShowHilight before each Update, or the next
    // Update fades the glow out.
    m_glowWanted = false;
}

void MinigameMeditateBuddha::StartHilight()
{
    nbCancelTransform(m_glowTransform);
    // The restart is the queue's own callback: a fade-out that replaces
    // the pulse deletes it together with the queue.
    TransformManager* manager = TransformManager::m_instance;
    // Without a transform manager nothing runs and m_glowActive stays false, so the next tick that
    // wants the glow tries again.
    if (!manager)
        return;
    unsigned int const queue =
        manager->Add(&m_glowTransform, nbInstructionSet({Linear(m_glowTime, 1.0f, TM_Instruction::ms_useCurrent)}),
                     nullptr, new TM_QueueCallback{this, &MinigameMeditateBuddha::CallbackHilightRestart});
    // The second fade follows the first in the same queue. With hilighttime 300, a pulse from zero
    // takes 600 ms: up, then down.
    nbAppendSet(queue, {Linear(m_glowTime, 0.0f, 1.0f)});
    m_glowActive = true;
}

void MinigameMeditateBuddha::HideHilight()
{
    nbCancelTransform(m_glowTransform);
    nbRunSet(m_glowTransform, {Linear(m_glowTime, 0.0f, TM_Instruction::ms_useCurrent)});
    m_glowActive = false;
}

bool MinigameMeditateBuddha::HitTest(TPoint const& point, TDrawSpec const& parent) const
{
    return m_sprite->HitTest(point, parent, kHitThreshold, 0);
}

void MinigameMeditateBuddha::Draw(TDrawSpec const& parent) const
{
    m_sprite->Draw(parent, -1);
    if (!(m_glowSpec.mAlpha > 0.0f))
        return;
    // With no renderer the glow pass is still drawn, only without the additive blend.
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer)
        renderer->SetBlendMode(TRenderer::kBlendAdditiveAlpha);
    m_sprite->Draw(m_glowSpec.Combine(parent), -1);
    if (renderer)
        renderer->SetBlendMode(TRenderer::kBlendNormal);
}

void MinigameMeditateBuddha::Pause() { nbPauseTransform(true, &m_glowTransform); }

void MinigameMeditateBuddha::Resume() { nbPauseTransform(false, &m_glowTransform); }

void MinigameMeditateBuddha::CallbackHilightRestart(void* self, TM_Transform*, unsigned int)
{
    auto* statue = static_cast<MinigameMeditateBuddha*>(self);
    statue->m_glowWanted = true;
    statue->m_glowActive = false;
}
