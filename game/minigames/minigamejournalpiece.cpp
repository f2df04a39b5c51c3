/*
 * Makes a journal puzzle piece lift while it is held. Draw renders a dark shadow at the piece's
 * own place, then the piece shifted by the lift offset in m_liftSpec, which m_liftTransform
 * animates. PickedUp glides the offset out and tells the base at once. Released glides it back to
 * (0, 0) and tells the base only from the settle's completion callback. The settle is cancelled by
 * the next pick, and its callback goes with it.
 */
#include "game/minigames/minigamejournalpiece.h"

#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "nblib/render/animsprite.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"

namespace {

// The lift's spec and the shadow's: identity, centre (0, 0), white.
TDrawSpec PlainSpec(float alpha)
{
    TDrawSpec spec;
    spec.mCenter = TVec2(0, 0);
    spec.mColor = TColor{1, 1, 1, 1};
    spec.mAlpha = alpha;
    spec.mFlags = 0;
    spec.mBlendMode = -1;
    return spec;
}

void SetShade(TDrawSpec& spec, float value)
{
    // The fourth channel is not drawn; it is cleared both ways.
    spec.mColor = TColor{value, value, value, 0};
}

}  // namespace

// m_liftTransform is built on m_liftSpec, so the spec must be declared, and therefore built,
// before the transform.
MinigameJournalPiece::MinigameJournalPiece() : m_liftSpec(PlainSpec(1.0f)), m_liftTransform(m_liftSpec)
{
    m_hilightSpec.mAlpha = 0.0f;
}

void MinigameJournalPiece::Initialize(TLuaTable* info, TLuaTable* entry)
{
    MinigameJigsawPiece::Initialize(info, entry);
    // Without an info table only the base's keys are read, and time, offset and shadow alpha stay
    // 0.
    if (!info)
        return;
    m_timePickedUp = LuaBind::ToUnsigned(info->GetNumber("timepickedup", 0));
    m_pickedUpOffset = TVec2(static_cast<float>(info->GetNumber("xoffsetpickedup", 0)),
                             static_cast<float>(info->GetNumber("yoffsetpickedup", 0)));
    m_shadowAlpha = static_cast<float>(info->GetNumber("shadowalpha", 0));
}

void MinigameJournalPiece::Draw(TDrawSpec const& spec)
{
    if (m_pickedUp) {
        // The sprite's own spec is darkened only for the shadow draw and then set back to white.
        // The shadow skips m_liftSpec, so it stays at the piece's unlifted place.
        SetShade(m_sprite->mDrawSpec, 0.0f);
        m_sprite->Draw(PlainSpec(m_shadowAlpha).Combine(spec), -1);
        SetShade(m_sprite->mDrawSpec, 1.0f);
    }
    MinigameJigsawPiece::Draw(spec.Combine(m_liftSpec));
}

void MinigameJournalPiece::PickedUp()
{
    nbCancelTransform(m_liftTransform);
    // The move starts from the current offset, so a pick during a settle carries on from wherever
    // the piece is.
    nbRunSet(m_liftTransform, {new TM_Move(m_timePickedUp, m_pickedUpOffset, TM_Instruction::ms_useCurrentTVec2, false,
                                           0, TM_Instruction::ms_introOutro, true)});
    MinigameJigsawPiece::PickedUp();
}

void MinigameJournalPiece::Released()
{
    // A re-pick cancels this settle and its completion with it.
    nbCancelTransform(m_liftTransform);
    // nbRunSet returns 0 when no queue could be started.
    unsigned int const queue =
        nbRunSet(m_liftTransform,
                 {new TM_Move(m_timePickedUp, TVec2(0, 0), TM_Instruction::ms_useCurrentTVec2, false, 0,
                              TM_Instruction::ms_introOutro, true)},
                 &MinigameJournalPiece::CallbackPickedUpComplete, this);
    // Without a transform manager nothing would ever settle it.
    if (!queue)
        MinigameJigsawPiece::Released();
}

void MinigameJournalPiece::CallbackPickedUpComplete(void* context, TM_Transform*)
{
    // The qualified call skips this class's Released, which would only start another settle.
    static_cast<MinigameJournalPiece*>(context)->MinigameJigsawPiece::Released();
}
