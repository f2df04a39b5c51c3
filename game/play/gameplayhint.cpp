/*
 * Runs the hint meter of the play screen's bar. The constructor reads timings, the hit rectangle
 * and the fill rectangle from the "hint" table, and sets up the sprite and particles. Update moves
 * the meter through empty, moving, full and pulsing, copying the level transform's y into the
 * sprite's source-rectangle top so that Draw shows the fill from that row down. Charge,
 * ContinueCharge, RemoveCharge, DecreaseHintTime and SetSaveData change the level from outside.
 * The static callbacks, fired by the transform manager at the end of a queue, move the state on.
 */
#include "game/play/gameplayhint.h"

#include <algorithm>
#include <cstdint>

#include "framework/adventure/gameplayinventory.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/screens/screenutils.h"
#include "framework/motion/transformsets.h"
#include "game/play/hudmotion.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// a + b, held within the int range.
int AddSaturated(int a, int b)
{
    // Adding in 64 bits cannot overflow. For example, 2147483000 + 1000 is 2147484000, which is
    // then held at INT32_MAX.
    int64_t const sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// left, top, left + w, top + h of an {x, y, w, h} table, cut to integers.
TRect RectOf(TLuaTable const& table, float dx, float dy)
{
    // Only x and y take the offset; w and h stay sizes, so the rectangle keeps its authored size
    // wherever it is placed.
    int const left = LuaBind::ToInt(table.GetNumber("x", 0) + dx);
    int const top = LuaBind::ToInt(table.GetNumber("y", 0) + dy);
    return TRect{left, top, AddSaturated(left, LuaBind::ToInt(table.GetNumber("w", 0))),
                 AddSaturated(top, LuaBind::ToInt(table.GetNumber("h", 0)))};
}

}  // namespace

// Each transform is bound to its own draw spec. The level and bonus specs are never drawn: their y
// and x are read back as numbers.
GameplayHint::GameplayHint(TLuaTable* table)
    : m_glowTransform(m_glowSpec),
      m_hilightTransform(m_hilightSpec),
      m_levelTransform(m_levelSpec),
      m_bonusTransform(m_bonusSpec),
      m_particles(nullptr)
{
    // The sprite is created before any early return, so FillRow and SetFillRow work even on a
    // broken meter.
    m_sprite = TAnimatedSprite::Create(0);
    if (table) {
        // A missing key reads as 0, so a timing left out gives a move of zero length.
        m_timeToCharge = LuaBind::ToUnsigned(table->GetNumber("timetocharge", 0));
        m_timePulse = LuaBind::ToUnsigned(table->GetNumber("timepulse", 0));
        m_timeHilight = LuaBind::ToUnsigned(table->GetNumber("timehilight", 0));
        m_timeToDrain = LuaBind::ToUnsigned(table->GetNumber("timetodrain", 0));
        m_timeDecrease = LuaBind::ToUnsigned(table->GetNumber("timedecrease", 0));
        m_timeBonus = LuaBind::ToUnsigned(table->GetNumber("timebonus", 0));
        m_alphaMinPulse = static_cast<float>(table->GetNumber("alphaminpulse", 0));
    }

    // Without a table there is no bounds, so the meter is marked broken and the later table-> uses
    // are never reached.
    std::unique_ptr<TLuaTable> bounds(table ? table->GetTable("bounds") : nullptr);
    if (!bounds) {
        LogError("ERROR: No bounds table for hintinfo!", str("gameplayhint"), 39, true);
        m_broken = true;
        return;
    }
    std::unique_ptr<TLuaTable> source(table->GetTable("sourcerect"));
    if (!source) {
        LogError("ERROR: No sourcerect table for hintinfo!", str("gameplayhint"), 47, true);
        m_broken = true;
        return;
    }

    // A one-value source starting at zero. Update writes the bonus progress into its x each tick
    // for the particle script.
    m_progressSource.m_size = 1;
    m_progressSource.m_value = TVec4();
    m_particles.RegisterDataSource(str("dProgress"), &m_progressSource);
    m_particles.RegisterFunction(str("fRandom"), ParticleRandom::ClassId());
    m_particles.Init(table->GetString("particlescript", str()));

    // The hilight starts hidden. Update fades it in only once the meter pulses under the mouse.
    m_hilightTransform.SetAlpha(0);
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(table->GetString("image", str()), str(), str());
    m_sprite->SetTexture(texture);
    float const x = static_cast<float>(table->GetNumber("x", 0));
    float const y = static_cast<float>(table->GetNumber("y", 0));
    m_sprite->mDrawSpec.SetPosition(x, y);

    // A missing texture leaves the registration point at the origin.
    TPoint const registration = texture ? texture->GetRegistrationPoint() : TPoint{0, 0};
    // The bounds table's x and y are offsets from the meter's position less the registration
    // point. For example, x 500, registration x 32 and bounds x 4 give left 472.
    m_bounds = RectOf(*bounds, x - static_cast<float>(registration.x), y - static_cast<float>(registration.y));
    m_sourceRect = RectOf(*source, 0, 0);
    // The sprite starts at the full row, the source rectangle's top, until the first Update or
    // SetSaveData moves it.
    m_sprite->mDrawSpec.mSrcRect = m_sourceRect;
}

GameplayHint::~GameplayHint() = default;

int GameplayHint::FillRow() const
{
    return m_sprite->mDrawSpec.mSrcRect.top;
}

void GameplayHint::SetFillRow(int row)
{
    m_sprite->mDrawSpec.mSrcRect.top = row;
}

void GameplayHint::Update(TPoint const& mouse)
{
    if (m_broken)
        return;
    switch (m_state) {
    case kStateMoving:
        // Copies the moving level into the drawn row each tick. A level of 60.7 is cut to row 60.
        SetFillRow(LuaBind::ToInt(m_levelTransform.GetY()));
        break;
    case kStateFull: {
        // Down to the low point and back up, in one queue.
        unsigned int const queue = nbRunSet(
            m_glowTransform, {new TM_Alpha(m_timePulse, m_alphaMinPulse, 1.0f, 0, TM_Instruction::ms_introOutro, true)},
            &GameplayHint::CallbackPulseComplete, this);
        nbAppendSet(queue, {new TM_Alpha(m_timePulse, 1.0f, m_alphaMinPulse, 0, TM_Instruction::ms_introOutro, true)});
        m_state = kStatePulsing;
        if (m_chargedCallback)
            m_chargedCallback->Call(nullptr);
        break;
    }
    case kStateEmpty:
        // Starts a full-length charge from the bottom row. StartLevelMove sets the state to
        // moving, so this runs once per Charge(false).
        StartLevelMove(static_cast<float>(m_sourceRect.bottom), m_timeToCharge);
        break;
    default:
        break;
    }

    // Hover counts only while pulsing. A fade is queued only when hover changes, cancelling any
    // fade still under way, so the hilight runs from its current alpha toward 1 or 0.
    bool const over = m_state == kStatePulsing && IsOver(mouse);
    if (over != m_hover) {
        nbCancelTransform(m_hilightTransform);
        nbRunSet(m_hilightTransform, {new TM_Alpha(m_timeHilight, over ? 1.0f : 0.0f, TM_Instruction::ms_useCurrent, 0,
                                                   TM_Instruction::ms_introOutro, true)});
        m_hover = over;
    }

    m_progressSource.m_value.x = m_bonusTransform.GetX();
    m_particles.Update(nbFrameDelta());
}

bool GameplayHint::IsOver(TPoint const& point) const
{
    return m_bounds.Contains(point);
}

void GameplayHint::Draw(TDrawSpec const& spec)
{
    if (m_broken)
        return;
    m_sprite->SetCurrentFrame(kFrameBackground);
    m_sprite->Draw(spec);
    // While empty or moving, only the part of the fill frame from the current row down is drawn.
    // When full, the whole fill is drawn with the glow on top.
    if (m_state == kStateEmpty || m_state == kStateMoving) {
        // The fill from its row down: the row's part of the frame, moved
        // down to where it lies in the image.
        m_sprite->SetCurrentFrame(kFrameFill);
        TDrawSpec const local(TVec2(0, static_cast<float>(FillRow())));
        // The source-rectangle flag is set just for this draw and cleared after it, so the
        // background, glow and hilight frames draw whole.
        m_sprite->mDrawSpec.mFlags |= kDrawUseSrcRect;
        m_sprite->Draw(local.Combine(spec));
        m_sprite->mDrawSpec.mFlags &= ~static_cast<unsigned int>(kDrawUseSrcRect);
    } else {
        m_sprite->SetCurrentFrame(kFrameFill);
        m_sprite->Draw(spec);
        m_sprite->SetCurrentFrame(kFrameGlow);
        m_sprite->Draw(m_glowSpec.Combine(spec));
    }
    m_sprite->SetCurrentFrame(kFrameHilight);
    m_sprite->Draw(m_hilightSpec.Combine(spec));
    m_particles.Draw(TVec3(0, 0, 0));
}

void GameplayHint::StartLevelMove(float from, unsigned int duration)
{
    // A drain or a charge still running would fight this one.
    nbCancelTransform(m_levelTransform);
    // The move runs from the given row up to the top row. For example, from 110 to 10 means from
    // empty to full when the rectangle spans rows 10 to 110.
    float const top = static_cast<float>(m_sourceRect.top);
    nbRunSet(m_levelTransform,
             {new TM_Move(duration, TVec2(0, top), TVec2(0, from), false, 0, TM_Instruction::ms_none, true)},
             &GameplayHint::CallbackRechargeComplete, this);
    m_state = kStateMoving;
}

void GameplayHint::Charge(bool full)
{
    if (m_broken)
        return;
    // Any glow fade still running stops in both branches.
    nbCancelTransform(m_glowTransform);
    if (full) {
        // A charge still under way must not end later and start a second
        // pulse.
        nbCancelTransform(m_levelTransform);
        SetFillRow(m_sourceRect.top);
        m_state = kStateFull;
        return;
    }
    if (m_state == kStateFull || m_state == kStatePulsing)
        nbRunSet(m_glowTransform, {new TM_Alpha(m_timePulse, 0.0f, TM_Instruction::ms_useCurrent, 0,
                                                TM_Instruction::ms_introOutro, true)});
    m_state = kStateEmpty;
}

void GameplayHint::ContinueCharge()
{
    if (m_broken)
        return;
    // With a fill height of zero or less, the share below would divide by zero.
    if (FillHeight() <= 0) {
        // No rows to fill: full at once rather than a share of nothing.
        Charge(true);
        return;
    }
    float const level = m_levelTransform.GetY();
    // Example: top 10, bottom 110 (height 100), level 60 and a 8000 ms charge time give a share of
    // 0.5, so the charge takes 4000 ms from row 60 to row 10.
    float const part = (level - static_cast<float>(m_sourceRect.top)) / static_cast<float>(FillHeight());
    StartLevelMove(level, LuaBind::ToUnsigned(static_cast<double>(static_cast<float>(m_timeToCharge) * part)));
}

void GameplayHint::RemoveCharge()
{
    if (m_broken)
        return;
    nbCancelTransform(m_glowTransform);
    nbCancelTransform(m_levelTransform);
    // The drain has no completion callback. The state stays moving, with the row following the
    // level down to the bottom, until Charge is called.
    m_state = kStateMoving;
    nbRunSet(m_glowTransform,
             {new TM_Alpha(m_timePulse, 0.0f, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_introOutro, true)});
    float const top = static_cast<float>(m_sourceRect.top);
    float const bottom = static_cast<float>(m_sourceRect.bottom);
    nbRunSet(m_levelTransform, {new TM_Move(m_timeToDrain, TVec2(0, bottom), TVec2(0, top), false, 0,
                                            TM_Instruction::ms_introOutro, true)});
}

void GameplayHint::DecreaseHintTime()
{
    // Only a meter in the moving state gains time. A full or pulsing meter, and an empty one not
    // yet charging, also get no bonus.
    if (m_broken || m_state != kStateMoving)
        return;
    if (m_timeToCharge == 0 || FillHeight() <= 0) {
        // The charge covers the whole rectangle in no time.
        Charge(true);
    } else {
        // Example: height 100 rows, charge time 10000 ms and a decrease of 2000 ms give 0.02 rows
        // per ms, so the level rises 40 rows. From 60 it goes to 20, which is still below the top
        // row 10, so the charge continues from 20 over 1000 ms. From 45 it would reach 5 and fill
        // at once.
        float const rowsPerMs = static_cast<float>(FillHeight()) / static_cast<float>(m_timeToCharge);
        float const level = m_levelTransform.GetY() - rowsPerMs * static_cast<float>(m_timeDecrease);
        m_levelTransform.SetY(level);
        if (static_cast<float>(m_sourceRect.top) < level)
            ContinueCharge();
        else
            Charge(true);
    }
    // The bonus progress runs from 0 to 1 over the bonus time and feeds the particles through
    // dProgress. CallbackBonusComplete turns the particles off again.
    nbRunSet(m_bonusTransform,
             {new TM_Move(m_timeBonus, TVec2(1, 0), TVec2(0, 0), false, 0, TM_Instruction::ms_none, true)},
             &GameplayHint::CallbackBonusComplete, this);
    adventure::SetParticlesActive(m_particles, true);
}

void GameplayHint::Pause()
{
    nbPauseTransforms(true, {&m_glowTransform, &m_hilightTransform, &m_levelTransform, &m_bonusTransform});
}

void GameplayHint::Resume()
{
    nbPauseTransforms(false, {&m_glowTransform, &m_hilightTransform, &m_levelTransform, &m_bonusTransform});
}

void GameplayHint::GetSaveData(std::vector<unsigned char>& data) const
{
    // One byte is appended to the caller's record, so the row is kept only modulo 256.
    data.push_back(static_cast<unsigned char>(static_cast<unsigned int>(FillRow()) & 0xFFu));
}

void GameplayHint::SetSaveData(unsigned char const* data)
{
    if (m_broken || !data)
        return;
    // The byte comes from the saved game: keep it within the fill rectangle.
    int const low = std::min(m_sourceRect.top, m_sourceRect.bottom);
    int const high = std::max(m_sourceRect.top, m_sourceRect.bottom);
    // Example: fill rows 10 to 110 and a saved byte of 200 give row 110, the empty end, so
    // ContinueCharge runs with a share of 1 and the full charge time.
    int const row = std::clamp(static_cast<int>(data[0]), low, high);
    SetFillRow(row);
    m_levelTransform.SetY(static_cast<float>(row));
    if (row == m_sourceRect.top)
        Charge(true);
    else
        ContinueCharge();
}

void GameplayHint::CallbackPulseComplete(void* context, TM_Transform*)
{
    auto* hint = static_cast<GameplayHint*>(context);
    // The glow is set back to fully opaque so the next pulse starts from 1.
    hint->m_glowTransform.SetAlpha(1);
    hint->m_state = kStateFull;
}

void GameplayHint::CallbackRechargeComplete(void* context, TM_Transform*)
{
    auto* hint = static_cast<GameplayHint*>(context);
    // The row is snapped to the top so rounding in the move cannot leave a one-row gap. The state
    // becomes full, so the next Update starts the pulse.
    hint->SetFillRow(hint->m_sourceRect.top);
    hint->m_state = kStateFull;
}

void GameplayHint::CallbackBonusComplete(void* context, TM_Transform*)
{
    adventure::SetParticlesActive(static_cast<GameplayHint*>(context)->m_particles, false);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Registers the keys of the "hint" table. Only bounds and sourcerect are marked required, matching
// the two tables whose absence breaks the meter.
nbDescriptionSchemaRegistrar const s_hintKeys({"GameplayHud.hint", nullptr, "The hint jar.",
        {{"image", TKeyKind::String, false, "its animated texture: empty, fill, glow, hilight"},
         {"x", TKeyKind::Number, false, "its centre, pixels"},
         {"y", TKeyKind::Number, false, "its centre, pixels"},
         {"bounds", TKeyKind::Table, true, "its hit rectangle: x, y, w, h in pixels", "GameplayHud.rect"},
         {"sourcerect", TKeyKind::Table, true, "the part of the fill frame that fills: x, y, w, h in pixels", "GameplayHud.rect"},
         {"timetocharge", TKeyKind::Number, false, "the jar's filling, ms"},
         {"timepulse", TKeyKind::Number, false, "one pulse when full, ms"},
         {"timehilight", TKeyKind::Number, false, "the hilight, ms"},
         {"timetodrain", TKeyKind::Number, false, "the draining, ms"},
         {"timedecrease", TKeyKind::Number, false, "the fill's fall, ms"},
         {"timebonus", TKeyKind::Number, false, "a bonus's rise, ms"},
         {"alphaminpulse", TKeyKind::Number, false, "the pulse's lowest opacity, 0 to 1"},
         {"particlescript", TKeyKind::String, false, "its particle script, a file name"}}});

}  // namespace
