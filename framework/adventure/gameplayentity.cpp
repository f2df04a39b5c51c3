/*
 * Gives every scene entity its shared state and behaviour. The constructor takes depth and name
 * from the entity's table, the flag operations set or clear the active and visible bits, and the
 * one-byte save record is the flags byte.
 */
#include "framework/adventure/gameplayentity.h"

#include <algorithm>

#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "framework/core/descriptionkeys.h"

GameplayEntity::GameplayEntity(TLuaTable* table, TLuaTable*)
{
    // A null table leaves depth at 0 and the name empty.
    if (!table)
        return;
    // A missing depth reads as 0, which sorts last in the draw list and so is drawn in front.
    m_depth = LuaBind::ToUnsigned(table->GetNumber("depth", 0.0));
    m_name = table->GetString("name", str(""));
}

void GameplayEntity::SortDrawList(std::vector<GameplayEntity*>& list)
{
    std::stable_sort(list.begin(), list.end(), GameplayEntitySort());
}

void GameplayEntity::GetSaveData(std::vector<unsigned char>& data) const
{
    data.push_back(m_flags);
}

void GameplayEntity::SetSaveData(unsigned char const* data)
{
    m_flags = data[0];
}

unsigned int GameplayEntity::GetSaveDataSize() const
{
    return 1;
}

void GameplayEntity::Activate(bool)
{
    m_flags |= kActive;
}

void GameplayEntity::Deactivate(bool)
{
    // The cast keeps ~kActive, an int, to one byte, so 0xFE clears only bit 0.
    m_flags &= static_cast<unsigned char>(~kActive);
}

void GameplayEntity::SetVisible(bool)
{
    m_flags |= kVisible;
}

void GameplayEntity::SetInvisible(bool)
{
    m_flags &= static_cast<unsigned char>(~kVisible);
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

nbDescriptionSchemaRegistrar const s_entityKeys({"GameplayEntity", nullptr, "The keys every object of a scene takes.",
        {{"depth", TKeyKind::Number, false, "drawing order within the scene: greater is drawn first (0 to 4294967295)"},
         {"name", TKeyKind::String, false, "the name by which events, animations and the play screen find it"}}});

}  // namespace
