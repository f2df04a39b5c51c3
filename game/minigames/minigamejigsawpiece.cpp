/*
 * Builds a piece from the window's shared "pieceinfo" table and its own entry, draws it in up to
 * three layers, and runs its hover pulse, slides and in-slot fades through the transform manager.
 * m_transform drives the sprite's own draw spec, so every move or fade of the transform moves or
 * fades the drawn piece. Update must be called each frame: it decides whether the hilight pulses,
 * fades or is cut off. Completion callbacks feed state back: a finished return clears m_moving and
 * passes the stored Callback on, and a finished pulse sets m_hilightRestart so the next Update may
 * queue another cycle.
 */
#include "game/minigames/minigamejigsawpiece.h"

#include "framework/motion/instruction.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// Shared by HitTest and Update, so picking a piece up and hovering it use the same opacity cut.
constexpr int kHitThreshold = 127;

// A tween of the piece: absolute, eased in and out.
TM_Alpha* Fade(unsigned int duration, float to, float from, unsigned int delay = 0)
{
    return new TM_Alpha(duration, to, from, delay, TM_Instruction::ms_introOutro, true);
}

}  // namespace

// Binding m_transform to the sprite's draw spec makes SetX, SetY and alpha tweens act directly on
// what Draw shows.
MinigameJigsawPiece::MinigameJigsawPiece()
    : m_sprite(TAnimatedSprite::Create(0)), m_transform(m_sprite->mDrawSpec), m_hilightTransform(m_hilightSpec)
{
    m_hilightSpec.mCenter = TVec2(0, 0);
}

void MinigameJigsawPiece::Initialize(TLuaTable* info, TLuaTable* entry)
{
    str image;
    if (info) {
        m_maxAlphaHilight = static_cast<float>(info->GetNumber("maxalphahilight", 0));
        m_minAlphaHilight = static_cast<float>(info->GetNumber("minalphahilight", 0));
        m_timeHilight = LuaBind::ToUnsigned(info->GetNumber("timehilight", 0));
        m_hideWhenInSlot = info->GetBoolean("hidewheninslot", false);
        m_indexPostOffset = LuaBind::ToInt(info->GetNumber("indexpostoffset", 0));
        m_indexPreOffset = LuaBind::ToInt(info->GetNumber("indexpreoffset", 0));
        m_moveTime = LuaBind::ToUnsigned(info->GetNumber("movetime", 0));
        image = info->GetString("image", str(""));
    }
    if (entry) {
        // Without an entry the piece keeps index 0 and a home at (0, 0).
        m_index = LuaBind::ToInt(entry->GetNumber("index", 0));
        m_home = TVec2(static_cast<float>(entry->GetNumber("x", 0)), static_cast<float>(entry->GetNumber("y", 0)));
    }
    // Every piece names the same image, so they share one texture and each
    // shows its own frame.
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(image, str(""), str(""));
    if (texture)
        m_sprite->SetTexture(texture);
    m_sprite->SetCurrentFrame(m_index);
    m_transform.SetX(m_home.x);
    m_transform.SetY(m_home.y);
    // Without a texture the frame rect is empty, so the transform gets a 0 by 0 size; otherwise,
    // for example, left 10 and right 74 give a width of 64.
    TRect const frame = texture ? texture->GetFrameRect(m_index) : TRect{};
    m_transform.m_width = static_cast<unsigned int>(frame.right - frame.left);
    m_transform.m_height = static_cast<unsigned int>(frame.bottom - frame.top);
    // The hilight starts invisible, so Draw skips the additive pass until Update starts a pulse.
    m_hilightTransform.SetAlpha(0.0f);
}

void MinigameJigsawPiece::DrawFrame(int frame, TDrawSpec const& spec)
{
    // Showing m_index again afterwards keeps the normal draw and the hit tests on the piece's own
    // frame.
    m_sprite->SetCurrentFrame(frame);
    m_sprite->Draw(spec, -1);
    m_sprite->SetCurrentFrame(m_index);
}

void MinigameJigsawPiece::Draw(TDrawSpec const& spec)
{
    // For example, index 3 with pre-offset 10 draws frame 13 underneath before the piece itself.
    if (m_indexPreOffset != 0)
        DrawFrame(m_index + m_indexPreOffset, spec);
    m_sprite->Draw(spec, -1);
    // The second draw combines the hilight spec with the piece's spec, so the pulse's alpha scales
    // an additive copy; the blend mode is reset to normal afterwards so later draws are
    // unaffected.
    if (m_hilightSpec.mAlpha != 0.0f) {
        TRenderer* renderer = TRenderer::PeekInstance();
        if (renderer)
            renderer->SetBlendMode(TRenderer::kBlendAdditiveAlpha);
        m_sprite->Draw(spec.Combine(m_hilightSpec), -1);
        if (renderer)
            renderer->SetBlendMode(TRenderer::kBlendNormal);
    }
}

void MinigameJigsawPiece::PostDraw(TDrawSpec const& spec)
{
    if (m_indexPostOffset != 0)
        DrawFrame(m_index + m_indexPostOffset, spec);
}

void MinigameJigsawPiece::PickedUp() { m_pickedUp = true; }

void MinigameJigsawPiece::Released() { m_pickedUp = false; }

bool MinigameJigsawPiece::HitTest(TPoint const& point, TDrawSpec const& spec)
{
    return m_sprite->HitTest(point, spec, kHitThreshold, 0);
}

bool MinigameJigsawPiece::Update(TPoint const& mouse, bool allowHilight)
{
    bool hit = false;
    // A carried piece never reports a hit, so it does not pulse while it follows the mouse.
    if (!m_pickedUp)
        hit = m_sprite->HitTest(mouse, TDrawSpec(), kHitThreshold, -1);

    // Inside a slot the hilight is cut off at once rather than faded out.
    if (m_inSlot) {
        if (m_hilightOn) {
            m_hilightOn = false;
            m_hilightRestart = false;
            nbCancelTransform(m_hilightTransform);
            m_hilightTransform.SetAlpha(0.0f);
        }
    } else if (allowHilight && hit) {
        // Only a pulse that is not already running is flagged, so hovering does not restart the
        // pulse every frame.
        if (!m_hilightOn)
            m_hilightRestart = true;
    } else if (m_hilightOn) {
        nbCancelTransform(m_hilightTransform);
        // Fades from whatever alpha the pulse had reached down to 0 over the hilight time.
        nbRunSet(m_hilightTransform, {Fade(m_timeHilight, 0.0f, TM_Instruction::ms_useCurrent)});
        m_hilightOn = false;
        m_hilightRestart = false;
    }

    // Example with max 0.6, min 0.2 and a time of 300: the alpha rises from its current value to
    // 0.6 over 300 ms and then falls to 0.2 over 300 ms. The callback then flags a restart, and
    // the next Update either starts another cycle or, if the mouse has left, the fade-out branch
    // clears the flag.
    if (m_hilightRestart) {
        // Up to the top and down to the bottom of the pulse; the completion
        // asks for the next cycle, which starts only while still hovered.
        nbCancelTransform(m_hilightTransform);
        nbAddQueue(&m_hilightTransform,
                   nbInstructionSet({Fade(m_timeHilight, m_maxAlphaHilight, TM_Instruction::ms_useCurrent)}),
                   nbInstructionSet({Fade(m_timeHilight, m_minAlphaHilight, m_maxAlphaHilight)}),
                   new TM_TransformCallback{this, &MinigameJigsawPiece::CallbackHilightComplete});
        m_hilightOn = true;
        m_hilightRestart = false;
    }
    return hit;
}

void MinigameJigsawPiece::SetPosition(TVec2 const& position)
{
    m_transform.SetX(position.x);
    m_transform.SetY(position.y);
}

void MinigameJigsawPiece::SetNewHome(TVec2 const& home, bool moveNow)
{
    // The slot passes moveNow false, so the piece keeps its current position and ReturnToHome can
    // slide it from there.
    m_home = home;
    if (moveNow)
        SetPosition(home);
}

void MinigameJigsawPiece::ReturnToHome(Callback* callback, unsigned int delay)
{
    // m_moving stays true until CallbackReturnHomeCompleted runs; a new call replaces the stored
    // callback.
    m_moving = true;
    m_returnCallback = callback;
    nbRunSet(m_transform,
             {new TM_Move(m_moveTime, m_home, TM_Instruction::ms_useCurrentTVec2, false, delay,
                          TM_Instruction::ms_introOutro, true)},
             &MinigameJigsawPiece::CallbackReturnHomeCompleted, this);
}

void MinigameJigsawPiece::SetInSlot(bool inSlot)
{
    // m_inSlot is always updated, and Update reads it to suppress the hilight, even when the piece
    // does not hide.
    m_inSlot = inSlot;
    if (!m_hideWhenInSlot)
        return;
    // Its own queue beside the slide the slot started just before: the
    // piece first slides in, then fades.
    TM_InstructionSet* set = nbInstructionSet(
        {Fade(m_moveTime, inSlot ? 0.0f : 1.0f, inSlot ? 1.0f : 0.0f, m_moveTime)});
    if (TransformManager* manager = TransformManager::m_instance)
        manager->Add(&m_transform, set, nullptr,
                     new TM_QueueCallback{this, &MinigameJigsawPiece::CallbackMoveComplete});
    else
        delete set;
    m_moving = true;
}

// Only m_transform is paused; the hilight transform keeps animating.
void MinigameJigsawPiece::Pause() { nbPauseTransform(true, &m_transform); }

void MinigameJigsawPiece::Resume() { nbPauseTransform(false, &m_transform); }

void MinigameJigsawPiece::CallbackMoveComplete(void* context, TM_Transform*, unsigned int)
{
    static_cast<MinigameJigsawPiece*>(context)->m_moving = false;
}

void MinigameJigsawPiece::CallbackReturnHomeCompleted(void* context, TM_Transform* transform)
{
    auto* piece = static_cast<MinigameJigsawPiece*>(context);
    // m_moving is cleared first, so the callee sees the piece as idle.
    piece->m_moving = false;
    // Cleared before the call: the callee may start the next return.
    Callback* callback = piece->m_returnCallback;
    piece->m_returnCallback = nullptr;
    if (callback)
        callback->Call(transform);
}

void MinigameJigsawPiece::CallbackHilightComplete(void* context, TM_Transform*)
{
    // The next cycle itself is queued by Update, which only does so while the piece is still
    // hovered.
    static_cast<MinigameJigsawPiece*>(context)->m_hilightRestart = true;
}
