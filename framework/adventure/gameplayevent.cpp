#include "framework/adventure/gameplayevent.h"

#include <memory>

#include "framework/adventure/gameplayentitytables.h"

GameplayEvent::GameplayEvent(TLuaTable* table)
{
    if (!table)
        return;
    m_name = table->GetString("name", str(""));
    m_action = table->GetString("action", str(""));
    m_dialog = table->GetString("dialog", str(""));
    m_minigame = table->GetString("minigame", str(""));

    std::unique_ptr<TLuaTable> areas(table->GetTable("areas"));
    m_areasToActivate = nbReadNameList(areas.get(), "activate");
    m_areasToMakeVisible = nbReadNameList(areas.get(), "visible");
    m_areasToComplete = nbReadNameList(areas.get(), "complete");
    m_areasToDeactivate = nbReadNameList(areas.get(), "deactivate");

    m_inventory = nbReadNameList(table, "inventory");
    m_layersToActivate = nbReadNameList(table, "layerstoactivate");
    m_layersToDeactivate = nbReadNameList(table, "layerstodeactivate");
    m_particlesToActivate = nbReadNameList(table, "particlestoactivate");
    m_particlesToDeactivate = nbReadNameList(table, "particlestodeactivate");
    m_preAnimations = nbReadNameList(table, "preanimations");
    m_animations = nbReadNameList(table, "animations");
    m_postAnimations = nbReadNameList(table, "postanimations");
    m_soundsToActivate = nbReadNameList(table, "activatesounds");
    m_soundsToDeactivate = nbReadNameList(table, "deactivatesounds");
}
