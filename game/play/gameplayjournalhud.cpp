/*
 * Drives the journal button through three states: idle, hilighted under the pointer, and opened.
 * Update tests the pointer each frame and calls ShowHilight or HideHilight, which fade a separate
 * hilight spec through FadeHilight. OpenJournal runs an alpha, scale and move set on the sprite's
 * own draw spec, and CloseJournal cancels that set and puts the spec straight back home. Draw
 * paints the hilight frame under the hilight spec combined with the caller's, then the button
 * frame. Nothing responds until Activate sets the active flag, and Pause and Resume stop and
 * restart both transforms and the three sounds together.
 */
#include "game/play/gameplayjournalhud.h"

#include "framework/motion/instruction.h"
#include "framework/motion/transformsets.h"
#include "game/play/hudmotion.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

// m_buttonTransform binds to the sprite's draw spec and m_hilightTransform to m_hilightSpec, so
// both rely on those members being built before them. A missing key reads as 0, giving a zero
// time, a zero open scale or a home position of (0, 0). A null table keeps the defaults and sets
// no texture.
GameplayJournalHud::GameplayJournalHud(TLuaTable* table)
    : m_sprite(TAnimatedSprite::Create(0)),
      m_buttonTransform(m_sprite->mDrawSpec),
      m_hilightTransform(m_hilightSpec)
{
    if (table) {
        m_timeHilight = LuaBind::ToUnsigned(table->GetNumber("timehilight", 0));
        m_timeOpen = LuaBind::ToUnsigned(table->GetNumber("timeopen", 0));
        m_timeClose = LuaBind::ToUnsigned(table->GetNumber("timeclose", 0));
        m_scaleOpen = static_cast<float>(table->GetNumber("scaleopen", 0));
        m_position = TVec2(static_cast<float>(table->GetNumber("x", 0)), static_cast<float>(table->GetNumber("y", 0)));
        m_sprite->SetTexture(TAnimatedTexture::Get(table->GetString("image", str()), str(), str()));
    }
    // Both start fully transparent. The button appears only when Activate raises its alpha, and
    // the hilight only when ShowHilight fades it in.
    m_buttonTransform.SetAlpha(0);
    m_hilightTransform.SetAlpha(0);
    m_buttonTransform.SetX(m_position.x);
    m_buttonTransform.SetY(m_position.y);
    if (table) {
        // Sounds are added only when there is a table. Without one the handles stay 0, and the
        // destructor still passes those zeros to nbHudDeleteSound.
        m_soundHover = nbHudAddSound(*table, "soundhover");
        m_soundScaleUp = nbHudAddSound(*table, "soundscaleup");
        m_soundScaleDown = nbHudAddSound(*table, "soundscaledown");
    }
}

GameplayJournalHud::~GameplayJournalHud()
{
    nbHudDeleteSound(m_soundHover);
    nbHudDeleteSound(m_soundScaleUp);
    nbHudDeleteSound(m_soundScaleDown);
}

void GameplayJournalHud::Activate(bool)
{
    m_active = true;
    m_buttonTransform.SetAlpha(1);
}

bool GameplayJournalHud::HitTest(TPoint const& point, TDrawSpec const& spec)
{
    // The caller's spec places the test. An inactive button never hits, whatever its pixels.
    return m_active && m_sprite->HitTest(point, spec, kAlphaThreshold);
}

void GameplayJournalHud::Update(TPoint const& mouse)
{
    // Once the journal is opened the hover is frozen until CloseJournal sets the state back to
    // idle.
    if (!m_active || m_state >= kStateOpened)
        return;
    // The test uses the button frame and a default spec, so only the sprite's own draw spec places
    // it. The hilight spec plays no part.
    m_sprite->SetCurrentFrame(kFrameButton);
    bool const over = m_sprite->HitTest(mouse, TDrawSpec(), kAlphaThreshold);
    // Only the crossings change the state: entering from idle lights up and leaving from hilight
    // goes dark. The hover sound therefore plays once per entry, not once per frame.
    if (over && m_state == kStateIdle)
        ShowHilight();
    else if (!over && m_state == kStateHilight)
        HideHilight();
}

void GameplayJournalHud::Draw(TDrawSpec const& spec)
{
    if (!m_active)
        return;
    // The hilight frame is drawn first, so it lies under the button. Its alpha comes from
    // m_hilightSpec, which FadeHilight animates.
    m_sprite->SetCurrentFrame(kFrameHilight);
    m_sprite->Draw(m_hilightSpec.Combine(spec));
    m_sprite->SetCurrentFrame(kFrameButton);
    m_sprite->Draw(spec);
}

void GameplayJournalHud::FadeHilight(float to)
{
    // Cancelling first lets the new fade start from whatever alpha the old one reached, so a quick
    // in-and-out turns back from the current value.
    nbCancelTransform(m_hilightTransform);
    nbRunSet(m_hilightTransform,
             {new TM_Alpha(m_timeHilight, to, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true)});
}

void GameplayJournalHud::ShowHilight()
{
    if (!m_active)
        return;
    FadeHilight(1);
    // The state moves only from idle. A call while opened still fades in and plays the sound, but
    // the state stays opened.
    if (m_state == kStateIdle)
        m_state = kStateHilight;
    nbHudPlaySound(m_soundHover);
}

void GameplayJournalHud::HideHilight()
{
    if (!m_active)
        return;
    FadeHilight(0);
    // The state goes back only from hilight, so an opened journal keeps its state.
    if (m_state == kStateHilight)
        m_state = kStateIdle;
}

void GameplayJournalHud::OpenJournal()
{
    if (!m_active)
        return;
    float const smooth = TM_Instruction::ms_introOutro;
    // All three steps share m_timeOpen and the same easing, so the button grows, fades and flies
    // to (kOpenX, kOpenY) together. With scaleopen 2 it ends at twice its size, invisible, at
    // (400, 300).
    TVec3 const scale(m_scaleOpen, m_scaleOpen, m_scaleOpen);
    nbRunSet(m_buttonTransform, {new TM_Alpha(m_timeOpen, 0.0f, TM_Instruction::ms_useCurrent, 0, smooth, true),
                                 new TM_Scale(m_timeOpen, scale, TM_Instruction::ms_useCurrentTVec3, 0, smooth, true),
                                 new TM_Move(m_timeOpen, TVec2(kOpenX, kOpenY), TM_Instruction::ms_useCurrentTVec2,
                                             false, 0, smooth, true)});
    // This runs before the state is set, because HideHilight resets only a hilight state to idle.
    // The opened state then overrides either result.
    HideHilight();
    m_state = kStateOpened;
    nbHudPlaySound(m_soundScaleUp);
}

void GameplayJournalHud::CloseJournal()
{
    // Only an opened journal closes, so a second call does nothing.
    if (m_state != kStateOpened)
        return;
    // An opening flight still under way would carry the button off again.
    nbCancelTransform(m_buttonTransform);
    nbRunSet(m_buttonTransform,
             {new TM_Alpha(m_timeClose, 1.0f, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true)});
    m_active = true;
    m_state = kStateIdle;
    // Home at full size at once. The matrix is set afresh rather than divided
    // by the scale, which may be 0.
    m_buttonTransform.SetXYZscale(1, 1, 1);
    m_sprite->mDrawSpec.mMatrix = TMat3();
    // The matrix reset above also clears the placement, so the home position from the table is set
    // again.
    m_sprite->mDrawSpec.SetPosition(m_position.x, m_position.y);
    nbHudPlaySound(m_soundScaleDown);
}

void GameplayJournalHud::Pause()
{
    // Both transforms pause in one call, so the hilight and the button stay in step.
    nbPauseTransforms(true, {&m_buttonTransform, &m_hilightTransform});
    nbHudPauseSound(m_soundHover);
    nbHudPauseSound(m_soundScaleUp);
    nbHudPauseSound(m_soundScaleDown);
}

void GameplayJournalHud::Resume()
{
    nbPauseTransforms(false, {&m_buttonTransform, &m_hilightTransform});
    nbHudResumeSound(m_soundHover);
    nbHudResumeSound(m_soundScaleUp);
    nbHudResumeSound(m_soundScaleDown);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_journalHudKeys({"GameplayHud.journal", nullptr, "The journal on the bar.",
        {{"image", TKeyKind::String, false, "its animated texture"},
         {"x", TKeyKind::Number, false, "its centre, pixels"},
         {"y", TKeyKind::Number, false, "its centre, pixels"},
         {"timehilight", TKeyKind::Number, false, "the hilight, ms"},
         {"timeopen", TKeyKind::Number, false, "its opening, ms"},
         {"timeclose", TKeyKind::Number, false, "its closing, ms"},
         {"scaleopen", TKeyKind::Number, false, "its size when open, times"},
         {"soundhover", TKeyKind::String, false, "the sound when the pointer comes over it"},
         {"soundscaleup", TKeyKind::String, false, "the sound as it grows"},
         {"soundscaledown", TKeyKind::String, false, "the sound as it shrinks"}}});

}  // namespace
