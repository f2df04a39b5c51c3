/*
 * Builds the hint penalty from the "hintpenalty" table and plays it. The constructor makes the
 * text object first, since the transform is bound to its sprite's draw spec, then reads six
 * numbers, capping the sway count. Show charges the penalty to PlayerData's total time, places the
 * text at a point, and runs two queues on the same transform: a fade-out with a rise, and a
 * side-to-side sway. Draw, Pause and Resume only pass through to the text and that transform.
 */
#include "game/play/gameplayhintpenalty.h"

#include <algorithm>

#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/widgets/textobject.h"
#include "framework/motion/transformsets.h"
#include "game/play/hudmotion.h"
#include "game/playerdata.h"
#include "nblib/render/textsprite.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

namespace {

// The text object of the table; one with the defaults when the table gave
// none, so the transform always has a sprite to drive.
std::shared_ptr<TextObject> MakeText(TLuaTable* table)
{
    std::shared_ptr<TextObject> text = TextObject::Create(table);
    // The text object's table may give no sprite. Initialize with zero sizes and clear colours
    // makes one, so the constructor can bind m_transform to its draw spec.
    if (!text->m_textSprite)
        text->Initialize(0, 0, 0, str(), 0, TColor{0, 0, 0, 0}, str(), false, 0, TColor{0, 0, 0, 0}, false, 1.0f);
    return text;
}

}  // namespace

GameplayHintPenalty::GameplayHintPenalty(TLuaTable* table)
    : m_text(MakeText(table)), m_transform(m_text->m_textSprite->mDrawSpec)
{
    // Without a table every timing and distance stays 0, so Show still runs, but the penalty adds
    // nothing and the moves take no time.
    if (!table)
        return;
    m_timePenalty = LuaBind::ToInt(table->GetNumber("timepenalty", 0));
    m_timeFloat = LuaBind::ToUnsigned(table->GetNumber("timefloat", 0));
    m_timeWaver = LuaBind::ToUnsigned(table->GetNumber("timewaver", 0));
    m_countWaver = LuaBind::ToUnsigned(table->GetNumber("countwaver", 0));
    m_distanceFloat = static_cast<float>(table->GetNumber("distancefloat", 0));
    m_distanceWaver = static_cast<float>(table->GetNumber("distancewaver", 0));
    // Each sway count queues two moves. The cap keeps one Show to at most 2001 moves.
    if (m_countWaver > kMaxCountWaver) {
        LogError("hintpenalty: countwaver above 1000, held at 1000", str("gameplayhintpenalty"), __LINE__, false);
        m_countWaver = kMaxCountWaver;
    }
}

GameplayHintPenalty::~GameplayHintPenalty() = default;

uint32_t GameplayHintPenalty::AddPenalty(uint32_t total, int32_t penalty)
{
    int64_t const sum = static_cast<int64_t>(total) + penalty;
    // Example: a total of 1000 with a penalty of -5000 gives 0 rather than wrapping round, and a
    // total near UINT32_MAX plus a positive penalty stays at UINT32_MAX.
    return static_cast<uint32_t>(std::clamp<int64_t>(sum, 0, UINT32_MAX));
}

void GameplayHintPenalty::Show(TPoint const& point)
{
    // With no player data the time goes uncharged, but the text still floats.
    if (PlayerData* player = PlayerData::m_instance)
        player->m_totalTime = AddPenalty(player->m_totalTime, m_timePenalty);
    // A second Show while one is running drops the old queues, so the text restarts from the new
    // point.
    nbCancelTransform(m_transform);
    m_transform.SetX(static_cast<float>(point.x));
    m_transform.SetY(static_cast<float>(point.y));

    float const smooth = TM_Instruction::ms_introOutro;
    // The alpha goes from 1 to 0 while the text rises by distancefloat, both over the float time
    // and with the same easing.
    nbRunSet(m_transform, {new TM_Alpha(m_timeFloat, 0.0f, 1.0f, 0, smooth, true),
                           new TM_Move(m_timeFloat, TVec2(0, -m_distanceFloat), TVec2(0, 0), false, 0, smooth, false)});

    // Half a swing to the left, then full swings right and back.
    float const linear = TM_Instruction::ms_none;
    TVec2 const left(-m_distanceWaver, 0);
    TVec2 const right(m_distanceWaver, 0);
    unsigned int const sway =
        nbRunSet(m_transform, {new TM_Move(m_timeWaver / 2, left, TVec2(0, 0), false, 0, linear, false)});
    for (unsigned int i = 0; i < m_countWaver; ++i) {
        nbAppendSet(sway, {new TM_Move(m_timeWaver, right, left, false, 0, linear, false)});
        nbAppendSet(sway, {new TM_Move(m_timeWaver, left, right, false, 0, linear, false)});
    }
}

void GameplayHintPenalty::Draw(TDrawSpec const& spec)
{
    m_text->Draw(spec);
}

void GameplayHintPenalty::Pause()
{
    nbPauseTransform(true, &m_transform);
}

void GameplayHintPenalty::Resume()
{
    nbPauseTransform(false, &m_transform);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// Registers the "hintpenalty" keys for the load check. None are required, since every reading
// above falls back to 0 and MakeText fills in a missing text.
nbDescriptionSchemaRegistrar const s_hintPenaltyKeys({"GameplayHintPenalty", nullptr, "The time penalty text of a hint taken too early.",
        {{"timepenalty", TKeyKind::Number, false, "the penalty, ms"},
         {"timefloat", TKeyKind::Number, false, "the text's rise, ms"},
         {"distancefloat", TKeyKind::Number, false, "the text's rise, pixels"},
         {"timewaver", TKeyKind::Number, false, "one waver, ms"},
         {"countwaver", TKeyKind::Number, false, "how many wavers"},
         {"distancewaver", TKeyKind::Number, false, "a waver, pixels"},
         {"font", TKeyKind::Table, false, "its font: file, size, colour"},
         {"w", TKeyKind::Number, false, "its width, pixels"},
         {"h", TKeyKind::Number, false, "its height, pixels"},
         // The rest of its text object's keys.
         {"text", TKeyKind::String, false, "the text that floats up"},
         {"alpha", TKeyKind::Number, false, "its opacity until the first penalty (0 hides it)"},
         {"flags", TKeyKind::Number, false, "its alignment flags"},
         {"x", TKeyKind::Number, false, "where it stands until the first penalty, pixels"},
         {"y", TKeyKind::Number, false, "where it stands until the first penalty, pixels"},
         {"allowlinebreaks", TKeyKind::Boolean, false, "whether the text may break into lines"},
         {"dropshadowoffset", TKeyKind::Number, false, "the text's shadow, pixels"},
         {"dropshadowcolor", TKeyKind::Table, false, "the shadow's colour"},
         {"drawtotexture", TKeyKind::Boolean, false, "whether the text is drawn once into a texture"},
         {"maxtexturescale", TKeyKind::Number, false, "the largest scale of that texture"}}});

}  // namespace
