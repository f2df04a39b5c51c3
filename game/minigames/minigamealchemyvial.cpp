/*
 * Animates one vial: a hover glow and lift, and on a click the pour. The constructor reads the
 * vial's letter, image and turn direction and the shared timings, distances and angles, and binds
 * one transform to each of the four sprites. The minigame calls Rollover while the pointer is over
 * the vial and Update every tick; Update turns each change into StartRollover or EndRollover.
 * StartAnimation queues the body, stopper and drop animations; the drop's end reaches
 * DropComplete, which calls the minigame's drop callback and starts the splash, and the body's
 * queue carries the callback for the vial's own end.
 */
#include "game/minigames/minigamealchemyvial.h"

#include <algorithm>

#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayparticle.h"
#include "framework/core/logerror.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// The drop's fade-in time is fixed rather than read from the info table.
constexpr unsigned int kDropFadeTime = 250;

// A null table reads as zero, so a vial built without an info table has every timing, distance and
// angle at 0.
float Float(TLuaTable* table, char const* key) { return table ? static_cast<float>(table->GetNumber(key, 0)) : 0.0f; }
int Int(TLuaTable* table, char const* key) { return table ? LuaBind::ToInt(table->GetNumber(key, 0)) : 0; }
unsigned int Time(TLuaTable* table, char const* key) { return table ? LuaBind::ToUnsigned(table->GetNumber(key, 0)) : 0; }

TM_Alpha* Fade(unsigned int duration, float to, float from, unsigned int delay = 0)
{
    return new TM_Alpha(duration, to, from, delay, TM_Instruction::ms_introOutro, true);
}

TM_Move* Move(unsigned int duration, TVec2 const& to, TVec2 const& from, unsigned int delay = 0,
              float smoothing = TM_Instruction::ms_introOutro)
{
    return new TM_Move(duration, to, from, false, delay, smoothing, true);
}

// A turn about z, in turns; from the present angle when `from` is the
// use-current sentinel.
TM_Rotate* Turn(unsigned int duration, float to, float from, unsigned int delay = 0)
{
    TVec3 const start = from == TM_Instruction::ms_useCurrent ? TM_Instruction::ms_useCurrentTVec3 : TVec3(0, 0, from);
    return new TM_Rotate(duration, TVec3(0, 0, to), start, delay, TM_Instruction::ms_introOutro, true);
}

// Sums of times held at the top instead of wrapping.
unsigned int Add(unsigned int a, unsigned int b) { return a > ~0u - b ? ~0u : a + b; }

// Draws one frame with additive blending and then sets normal blending, not whatever mode was set
// before; without a renderer the frame is drawn in the current mode.
void DrawAdditive(TAnimatedSprite& sprite, int frame, TDrawSpec const& spec)
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer)
        renderer->SetBlendMode(TRenderer::kBlendAdditiveAlpha);
    sprite.SetCurrentFrame(frame);
    sprite.Draw(spec, -1);
    if (renderer)
        renderer->SetBlendMode(TRenderer::kBlendNormal);
}

}  // namespace

// Each transform is bound to its sprite's draw spec, so animating it moves, turns or fades that
// sprite.
MinigameAlchemyVial::MinigameAlchemyVial(TLuaTable* vial, TLuaTable* info)
    : m_glow(TAnimatedSprite::Create(0)),
      m_body(TAnimatedSprite::Create(0)),
      m_stopper(TAnimatedSprite::Create(0)),
      m_drop(TAnimatedSprite::Create(0)),
      m_glowTransform(m_glow->mDrawSpec),
      m_bodyTransform(m_body->mDrawSpec),
      m_stopperTransform(m_stopper->mDrawSpec),
      m_dropTransform(m_drop->mDrawSpec)
{
    if (vial) {
        m_image = vial->GetString("image", str(""));
        m_index = vial->GetString("index", str(""));
        m_turnDirection = Float(vial, "turndirection");
    }
    m_timeVialLift = Time(info, "timeviallift");
    m_timeVialRotate = Time(info, "timevialrotate");
    m_timeDropRotate = Time(info, "timedroprotate");
    m_timeDropMove = Time(info, "timedropmove");
    m_timeRolloverAlpha = Time(info, "timerolloveralpha");
    m_timeRolloverMove = Time(info, "timerollovermove");
    m_distanceVialLift = Int(info, "distanceviallift");
    m_distanceStopperLift = Int(info, "distancestopperlift");
    m_distanceDrop = Int(info, "distancedrop");
    m_distanceRollover = Float(info, "distancerollover");
    m_distanceDropOffset = Float(info, "distancedropoffset");
    m_alphaRollover = Float(info, "alpharollover");
    m_rotateVial = Float(info, "rotatevial");
    m_rotateDrop = Float(info, "rotatedrop");

    // The particle table comes from the vial's own table; without it the constructor returns
    // before positions and starting alphas are set.
    std::unique_ptr<TLuaTable> particle(vial ? vial->GetTable("particle") : nullptr);
    if (!particle) {
        LogError("ERROR: No particle table for MinigameAlchemyVial!", str("minigamealchemyvial"), 52, true);
        return;
    }
    m_splash = std::make_shared<GameplayParticle>(particle.get());

    float const x = Float(vial, "x");
    float const y = Float(vial, "y");
    m_body->mDrawSpec.SetPosition(x, y);
    m_stopper->mDrawSpec.SetPosition(x, y);
    m_drop->mDrawSpec.SetPosition(x, y);
    // Glow and drop start invisible: the glow appears only on hover and the drop only during a
    // pour.
    m_glow->mDrawSpec.mAlpha = 0.0f;
    m_drop->mDrawSpec.mAlpha = 0.0f;
}

// All four sprites share the body's texture; stopper and drop keep fixed frames, while the body's
// frame is set before each hit test and draw, and the glow's inside DrawAdditive.
void MinigameAlchemyVial::LoadAssets()
{
    m_body->SetTexture(TAnimatedTexture::Get(m_image, str(""), str("")));
    std::shared_ptr<TAnimatedTexture> const texture = m_body->GetAnimatedTexture();
    m_glow->SetTexture(texture);
    m_stopper->SetTexture(texture);
    m_drop->SetTexture(texture);
    m_stopper->SetCurrentFrame(1);
    m_drop->SetCurrentFrame(3);
}

bool MinigameAlchemyVial::HitTest(TPoint const& point, TDrawSpec const& spec)
{
    // The rectangle depends on the frame, so the front body frame is set first; the test is
    // half-open, so a point on the right or bottom edge misses.
    m_body->SetCurrentFrame(2);
    TRect const r = m_body->GetRect(spec, -1);
    return r.left <= point.x && point.x < r.right && r.top <= point.y && point.y < r.bottom;
}

void MinigameAlchemyVial::Rollover() { m_hover = true; }

void MinigameAlchemyVial::Update()
{
    // m_hover is cleared each tick, so the minigame must call Rollover every tick before Update to
    // keep the glow; only a change starts or ends the rollover.
    if (m_hover && !m_hovering)
        StartRollover();
    else if (!m_hover && m_hovering)
        EndRollover();
    m_hover = false;
    if (m_splash)
        m_splash->Update(DeltaTime::m_instance ? DeltaTime::m_instance->m_delta : 0);
}

void MinigameAlchemyVial::StartRollover()
{
    nbCancelTransform(m_glowTransform);
    // Fades the glow to m_alphaRollover and slides it to m_distanceRollover from wherever it is,
    // so a rollover begun mid fade-out continues smoothly; its end starts the blinking in
    // RolloverComplete.
    nbRunSet(m_glowTransform,
             {Fade(m_timeRolloverAlpha, m_alphaRollover, TM_Instruction::ms_useCurrent),
              Move(m_timeRolloverMove, TVec2(0, m_distanceRollover), TM_Instruction::ms_useCurrentTVec2)},
             &MinigameAlchemyVial::CallbackRolloverComplete, this);
    m_hovering = true;
}

void MinigameAlchemyVial::RolloverComplete(TM_Transform*)
{
    // Fade out, fade back in, then this method again: the glow blinks until EndRollover cancels
    // the queue, and the slide offset stays where it is.
    nbAddQueue(&m_glowTransform, nbInstructionSet({Fade(m_timeRolloverAlpha, 0.0f, TM_Instruction::ms_useCurrent)}),
               nbInstructionSet({Fade(m_timeRolloverAlpha, m_alphaRollover, 0.0f)}),
               new TM_TransformCallback{this, &MinigameAlchemyVial::CallbackRolloverComplete});
}

void MinigameAlchemyVial::EndRollover()
{
    nbCancelTransform(m_glowTransform);
    // Both the fade and the slide back use m_timeRolloverMove, and no callback is attached, which
    // ends the blinking loop.
    nbRunSet(m_glowTransform, {Fade(m_timeRolloverMove, 0.0f, TM_Instruction::ms_useCurrent),
                               Move(m_timeRolloverMove, TVec2(0, 0), TM_Instruction::ms_useCurrentTVec2)});
    m_hovering = false;
}

void MinigameAlchemyVial::StartAnimation(Callback* drop, Callback* complete)
{
    m_dropCallback = drop;
    m_animationCallback = complete;
    EndRollover();

    // Timeline with L = 300 and R = 200: the body lifts from 0 to 300, tilts to 500, tilts back to
    // 700 and sinks by 1000; the stopper lifts from 0 to 300, waits 2R and drops from 700 to 1000;
    // the drop starts at L + R = 500.
    unsigned int const L = m_timeVialLift;
    unsigned int const R = m_timeVialRotate;
    TVec2 const rest = m_body->mDrawSpec.Position();
    TVec2 const stopper = m_stopper->mDrawSpec.Position();
    TVec2 const lifted(rest.x, rest.y + static_cast<float>(m_distanceVialLift));
    TVec2 const stopperLifted(stopper.x, stopper.y + static_cast<float>(m_distanceStopperLift));
    float const d = m_turnDirection;

    // The drop is reset to the vial's rest and hidden, so each pour starts from the same place; it
    // stays marked falling until DropComplete.
    m_drop->mDrawSpec.SetPosition(rest.x, rest.y);
    m_drop->mDrawSpec.mAlpha = 0.0f;
    m_dropFalling = true;

    unsigned int const body =
        nbRunSet(m_bodyTransform, {Move(L, lifted, TM_Instruction::ms_useCurrentTVec2)},
                 &MinigameAlchemyVial::CallbackVialComplete, this);
    // Later steps are appended only when the manager returned a queue id.
    if (body) {
        nbAppendSet(body, {Turn(R, m_rotateVial * d, TM_Instruction::ms_useCurrent)});
        nbAppendSet(body, {Turn(R, 0.0f, m_rotateVial * d)});
        nbAppendSet(body, {Move(L, rest, lifted)});
    }
    unsigned int const stopperQueue =
        nbRunSet(m_stopperTransform, {Move(L, stopperLifted, TM_Instruction::ms_useCurrentTVec2)});
    if (stopperQueue)
        nbAppendSet(stopperQueue, {Move(L, stopper, stopperLifted, Add(R, R))});

    unsigned int const start = Add(L, R);
    // The turn direction's sign mirrors the pour: with rest.x 100, m_distanceDropOffset 20 and
    // direction -1 the drop falls at x 80, and both tilts change sign too.
    float const dropX = rest.x + m_distanceDropOffset * d;
    TVec2 const dropFrom(dropX, lifted.y);
    TVec2 const dropTo(dropX, lifted.y + static_cast<float>(m_distanceDrop));
    nbRunSet(m_dropTransform,
             {Fade(kDropFadeTime, 1.0f, 0.0f, start), Turn(m_timeDropRotate, 0.0f, m_rotateDrop * d, start),
              Move(m_timeDropMove, dropTo, dropFrom, start, TM_Instruction::ms_intro)},
             &MinigameAlchemyVial::CallbackDropComplete, this);
}

void MinigameAlchemyVial::DropComplete(TM_Transform* transform)
{
    // The pointer is cleared before the call, so each pour reports its landing once and a callback
    // that starts a new pour keeps the new pointer; the splash starts after.
    m_dropFalling = false;
    Callback* drop = m_dropCallback;
    m_dropCallback = nullptr;
    if (drop)
        drop->Call(transform);
    if (m_splash && m_splash->m_system)
        adventure::SetParticlesActive(*m_splash->m_system, true);
}

void MinigameAlchemyVial::Draw(TDrawSpec const& spec)
{
    m_drop->Draw(spec, -1);
    if (m_splash)
        m_splash->Draw(spec);
}

void MinigameAlchemyVial::PostDraw(TDrawSpec const& spec)
{
    // Body and stopper get the glow's position as an offset, while the glow is drawn under the
    // body's spec combined with the caller's.
    TVec2 const offset = m_glow->mDrawSpec.Position();
    TDrawSpec const s = TDrawSpec(offset).Combine(spec);
    bool const glow = m_glow->mDrawSpec.mAlpha != 0.0f;
    TDrawSpec const glowParent = m_body->mDrawSpec.Combine(spec);

    // Layering: body back, glow back, stopper, body front, glow front; the glow is skipped while
    // fully transparent.
    m_body->SetCurrentFrame(0);
    m_body->Draw(s, -1);
    if (glow)
        DrawAdditive(*m_glow, 0, glowParent);
    m_stopper->Draw(s, -1);
    m_body->SetCurrentFrame(2);
    m_body->Draw(s, -1);
    if (glow)
        DrawAdditive(*m_glow, 2, glowParent);
}

void MinigameAlchemyVial::Pause()
{
    nbPauseTransforms(true, {&m_glowTransform, &m_bodyTransform, &m_stopperTransform, &m_dropTransform});
}

void MinigameAlchemyVial::Resume()
{
    nbPauseTransforms(false, {&m_glowTransform, &m_bodyTransform, &m_stopperTransform, &m_dropTransform});
}

void MinigameAlchemyVial::CallbackRolloverComplete(void* context, TM_Transform* transform)
{
    static_cast<MinigameAlchemyVial*>(context)->RolloverComplete(transform);
}

void MinigameAlchemyVial::CallbackDropComplete(void* context, TM_Transform* transform)
{
    static_cast<MinigameAlchemyVial*>(context)->DropComplete(transform);
}

void MinigameAlchemyVial::CallbackVialComplete(void* context, TM_Transform* transform)
{
    auto* vial = static_cast<MinigameAlchemyVial*>(context);
    // Same clear-then-call rule as DropComplete, here for the end of the vial's own movement.
    Callback* done = vial->m_animationCallback;
    vial->m_animationCallback = nullptr;
    if (done)
        done->Call(transform);
}
