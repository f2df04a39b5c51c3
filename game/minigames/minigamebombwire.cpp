/*
 * Builds a wire from two Lua tables, then drives its look and motion through two transforms:
 * m_highlightTransform animates m_highlightSpec (the glow's alpha and the rise offset) and
 * m_travelTransform moves the body. Hover marks set by Rollover are consumed once per Update,
 * which starts or ends the highlight; once faded in, the glow pulses by queueing itself again. A
 * swap queues lift, carry and drop moves on both wires, and CallbackSwappingComplete hands the end
 * to the bomb's callback.
 */
#include "game/minigames/minigamebombwire.h"

#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// Passed to the body's sprite hit test as its alpha threshold.
constexpr int kHitThreshold = 127;

// The target comes before the start; callers pass ms_useCurrent as the start to fade from wherever
// the alpha now stands.
TM_Alpha* Fade(unsigned int duration, float to, float from)
{
    return new TM_Alpha(duration, to, from, 0, TM_Instruction::ms_introOutro, true);
}

// Target then start, like Fade; the delay in ms holds the move back so callers can stagger wires.
TM_Move* Move(unsigned int duration, TVec2 const& to, TVec2 const& from, unsigned int delay = 0)
{
    return new TM_Move(duration, to, from, false, delay, TM_Instruction::ms_introOutro, true);
}

// A null table reads as 0, or as an empty name in Text, so a wire built without tables still comes
// up, at socket 0 with zero timings.
float Number(TLuaTable* table, char const* key) { return table ? static_cast<float>(table->GetNumber(key, 0)) : 0.0f; }

unsigned int Time(TLuaTable* table, char const* key)
{
    return table ? LuaBind::ToUnsigned(table->GetNumber(key, 0)) : 0;
}

str Text(TLuaTable* table, char const* key) { return table ? table->GetString(key, str("")) : str(""); }

// The translation of the highlight offset alone.
TDrawSpec Offset(TDrawSpec const& highlight) { return TDrawSpec(highlight.Position()); }

}  // namespace

// Each transform binds to what it animates: the body's draw spec and m_highlightSpec. Both are
// declared, and so built, before the transforms.
MinigameBombWire::MinigameBombWire(TLuaTable* wire, TLuaTable* info)
    : m_image(TAnimatedSprite::Create(0)),
      m_led(TAnimatedSprite::Create(0)),
      m_tip(TSprite::Create(0)),
      m_travelTransform(m_image->mDrawSpec),
      m_highlightTransform(m_highlightSpec)
{
    // The index is the body's frame (set in LoadAssets) and the socket the wire counts as home.
    m_index = wire ? LuaBind::ToInt(wire->GetNumber("index", 0)) : 0;
    m_image->mDrawSpec.SetPosition(Number(wire, "x"), Number(wire, "y"));
    m_imageName = Text(info, "image");
    m_ledName = Text(info, "led");
    m_tipName = Text(info, "tip");
    m_timeRolloverMove = Time(info, "timerollovermove");
    m_timeRolloverAlpha = Time(info, "timerolloveralpha");
    m_timeLift = Time(info, "timelift");
    m_timeTravel = Time(info, "timetravel");
    m_distanceRollover = Number(info, "distancerollover");
    m_distanceLift = Number(info, "distancelift");
    m_alphaRollover = Number(info, "alpharollover");
    m_led->mDrawSpec.SetPosition(Number(info, "ledxoffset"), Number(info, "ledyoffset"));
    m_tip->mDrawSpec.SetPosition(Number(info, "tipxoffset"), Number(info, "tipyoffset"));
    m_tip->mDrawSpec.mCenter = TVec2(0, 0);
    m_tip->mDrawSpec.mFlags |= kDrawUseCenter;
    m_highlightSpec.mCenter = TVec2(0, 0);
    // The glow starts invisible, so PostDraw's additive pass adds nothing until a rollover fades
    // this alpha up.
    m_highlightSpec.mAlpha = 0.0f;
    m_travelEnd = TVec2(m_image->mDrawSpec.Position());
}

void MinigameBombWire::LoadAssets()
{
    m_led->SetTexture(TAnimatedTexture::Get(m_ledName, str(""), str("")));
    m_image->SetTexture(TAnimatedTexture::Get(m_imageName, str(""), str("")));
    m_tip->SetTexture(TTexture::Get(m_tipName, 0));
    m_image->SetCurrentFrame(m_index);
}

void MinigameBombWire::ReleaseAssets()
{
    m_led->SetTexture(nullptr);
    m_image->SetTexture(nullptr);
    m_tip->SetTexture(nullptr);
}

bool MinigameBombWire::HitTest(TPoint const& point, TDrawSpec const& parent)
{
    return m_image->HitTest(point, parent, kHitThreshold, -1);
}

void MinigameBombWire::Rollover() { m_hover = true; }

void MinigameBombWire::Selected()
{
    m_state |= kSelected;
    m_hover = true;
}

void MinigameBombWire::UnSelected() { m_state &= ~kSelected; }

void MinigameBombWire::CorrectSlot() { m_led->SetCurrentFrame(1); }

void MinigameBombWire::InCorrectSlot() { m_led->SetCurrentFrame(0); }

int MinigameBombWire::LedFrame() const { return m_led->GetCurrentFrame(); }

TVec3 MinigameBombWire::Position() const
{
    TVec2 const p = m_image->mDrawSpec.Position();
    return TVec3(p.x, p.y, 0.0f);
}

// Each tick consumes the hover mark. A selected wire keeps its glow after the mouse leaves;
// UnSelected only clears the bit, so the next tick without hover ends it.
void MinigameBombWire::Update()
{
    if (m_hover && !(m_state & kHighlighted))
        StartRollover();
    else if (!m_hover && (m_state & kHighlighted) && !(m_state & kSelected))
        EndRollover();
    m_hover = false;
}

void MinigameBombWire::StartRollover()
{
    // Cancelling first keeps a running fade-out or pulse from fighting the new fade-in.
    nbCancelTransform(m_highlightTransform);
    nbRunSet(m_highlightTransform,
             {Fade(m_timeRolloverAlpha, m_alphaRollover, TM_Instruction::ms_useCurrent),
              Move(m_timeRolloverMove, TVec2(0, m_distanceRollover), TM_Instruction::ms_useCurrentTVec2)},
             &MinigameBombWire::CallbackRolloverComplete, this);
    m_state |= kHighlighted;
}

void MinigameBombWire::RolloverComplete(TM_Transform*)
{
    // Fade out, fade back in, then call this again: the pulse loops until StartRollover or
    // EndRollover cancels the transform.
    nbAddQueue(&m_highlightTransform, nbInstructionSet({Fade(m_timeRolloverAlpha, 0.0f, TM_Instruction::ms_useCurrent)}),
               nbInstructionSet({Fade(m_timeRolloverAlpha, m_alphaRollover, 0.0f)}),
               new TM_TransformCallback{this, &MinigameBombWire::CallbackRolloverComplete});
}

void MinigameBombWire::EndRollover()
{
    // No callback is given here, so the pulse loop ends once this is cancelled.
    nbCancelTransform(m_highlightTransform);
    nbRunSet(m_highlightTransform, {Fade(m_timeRolloverMove, 0.0f, TM_Instruction::ms_useCurrent),
                                    Move(m_timeRolloverMove, TVec2(0, 0), TM_Instruction::ms_useCurrentTVec2)});
    m_state &= ~kHighlighted;
}

void MinigameBombWire::StartTravel(TVec3 const& target, unsigned int delay)
{
    m_state &= ~kSelected;
    EndRollover();
    // Example: body at (100, 300), target x 250, m_distanceLift 40: lift to (100, 340), carry to
    // (250, 340), drop to (250, 300).
    TVec2 const from = m_image->mDrawSpec.Position();
    TVec2 const lifted(from.x, from.y + m_distanceLift);
    TVec2 const over(target.x, from.y + m_distanceLift);
    m_travelEnd = TVec2(target.x, from.y);
    unsigned int const queue = nbRunSet(m_travelTransform, {Move(m_timeLift, lifted, TM_Instruction::ms_useCurrentTVec2, delay)},
                                        &MinigameBombWire::CallbackSwappingComplete, this);
    // The carry and drop are appended only when nbRunSet returned a queue; otherwise only the lift
    // runs.
    if (queue) {
        nbAppendSet(queue, {Move(m_timeTravel, over, lifted)});
        nbAppendSet(queue, {Move(m_timeLift, m_travelEnd, over)});
    }
    m_state |= kTravelling;
}

void MinigameBombWire::SwapWithWire(MinigameBombWire* other, Callback* done)
{
    if (!other || other == this)
        return;
    // Both positions are read before either wire moves, so each heads for the other's starting
    // socket.
    TVec3 const mine = Position();
    StartTravel(other->Position(), 0);
    other->StartTravel(mine, 0);
    // Only this wire holds done, so a swap reports once.
    m_pendingCallback = done;
}

void MinigameBombWire::FinishTravel()
{
    if (!(m_state & kTravelling))
        return;
    // Cancelling before the snap keeps the transform from moving the body again.
    nbCancelTransform(m_travelTransform);
    m_image->mDrawSpec.SetPosition(m_travelEnd.x, m_travelEnd.y);
    m_state &= ~kTravelling;
    m_pendingCallback = nullptr;
}

void MinigameBombWire::Pause() { nbPauseTransform(true, &m_travelTransform); }

void MinigameBombWire::Resume() { nbPauseTransform(false, &m_travelTransform); }

void MinigameBombWire::Draw(TDrawSpec const& parent)
{
    m_tip->Draw(Offset(m_highlightSpec).Combine(m_image->mDrawSpec.Combine(parent)), -1);
}

void MinigameBombWire::PostDraw(TDrawSpec const& parent)
{
    // Drawn once with only the highlight's offset, then again additively with the whole highlight
    // spec, whose alpha sets the glow's strength.
    m_image->Draw(Offset(m_highlightSpec).Combine(parent), -1);
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer)
        renderer->SetBlendMode(TRenderer::kBlendAdditiveAlpha);
    m_image->Draw(m_highlightSpec.Combine(parent), -1);
    if (renderer)
        renderer->SetBlendMode(TRenderer::kBlendNormal);
    if (!(m_state & kTravelling))
        m_led->Draw(m_image->mDrawSpec.Combine(parent), -1);
}

void MinigameBombWire::CallbackRolloverComplete(void* context, TM_Transform* transform)
{
    static_cast<MinigameBombWire*>(context)->RolloverComplete(transform);
}

void MinigameBombWire::CallbackSwappingComplete(void* context, TM_Transform* transform)
{
    // Only the wire given done by SwapWithWire calls anything; its partner only clears its travel
    // bit.
    auto* wire = static_cast<MinigameBombWire*>(context);
    wire->m_state &= ~kTravelling;
    // Forgotten before the call: the callee may start the next swap.
    Callback* done = wire->m_pendingCallback;
    wire->m_pendingCallback = nullptr;
    if (done)
        done->Call(transform);
}
