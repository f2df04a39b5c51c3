/*
 * Fills an event's fields from its script table: four strings, then name lists of the areas,
 * inventories, layers, particles, animations and sounds it changes. The area lists come from a
 * nested "areas" table, the rest straight from the event table. It also registers the keys both
 * tables may hold.
 */
#include "framework/adventure/gameplayevent.h"

#include <memory>

#include "framework/adventure/gameplayentitytables.h"
#include "framework/core/descriptionkeys.h"

GameplayEvent::GameplayEvent(TLuaTable* table)
{
    // A null table leaves every string and every list empty.
    if (!table)
        return;
    m_name = table->GetString("name", str(""));
    m_action = table->GetString("action", str(""));
    m_dialog = table->GetString("dialog", str(""));
    m_minigame = table->GetString("minigame", str(""));

    // The nested table may be absent: nbReadNameList returns an empty list for a null table, so an
    // event without "areas" changes no area. The unique_ptr owns the returned table until the
    // constructor ends, after all four reads.
    std::unique_ptr<TLuaTable> areas(table->GetTable("areas"));
    m_areasToActivate = nbReadNameList(areas.get(), "activate");
    m_areasToMakeVisible = nbReadNameList(areas.get(), "visible");
    m_areasToComplete = nbReadNameList(areas.get(), "complete");
    m_areasToDeactivate = nbReadNameList(areas.get(), "deactivate");

    // These lists sit directly on the event table; the sound keys differ from their fields, so
    // "activatesounds" fills m_soundsToActivate.
    m_inventory = nbReadNameList(table, "inventory");
    m_layersToActivate = nbReadNameList(table, "layerstoactivate");
    m_layersToDeactivate = nbReadNameList(table, "layerstodeactivate");
    m_particlesToActivate = nbReadNameList(table, "particlestoactivate");
    m_particlesToDeactivate = nbReadNameList(table, "particlestodeactivate");
    // Three separate animation lists; the schema below describes preanimations as started first
    // and postanimations last.
    m_preAnimations = nbReadNameList(table, "preanimations");
    m_animations = nbReadNameList(table, "animations");
    m_postAnimations = nbReadNameList(table, "postanimations");
    m_soundsToActivate = nbReadNameList(table, "activatesounds");
    m_soundsToDeactivate = nbReadNameList(table, "deactivatesounds");
}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// The "areas" entry names the nested schema, GameplayEvent.areas, which is registered just below.
nbDescriptionSchemaRegistrar const s_eventKeys({"GameplayEvent", nullptr, "One event of a location (an entry of \"events\"): what happens when it is set off.",
        {{"name", TKeyKind::String, false, "its name, by which areas, inventories and other events set it off"},
         {"action", TKeyKind::String, false, "a scene to go to; any other word leaves the location"},
         {"dialog", TKeyKind::String, false, "a dialogue to show"},
         {"minigame", TKeyKind::String, false, "a minigame to start (an entry of \"minigames\")"},
         {"areas", TKeyKind::Table, false, "areas to activate, show, complete or deactivate", "GameplayEvent.areas"},
         {"inventory", TKeyKind::Table, false, "inventories to bring into the bar, a list of names"},
         {"layerstoactivate", TKeyKind::Table, false, "layers, a list of names"},
         {"layerstodeactivate", TKeyKind::Table, false, "layers, a list of names"},
         {"particlestoactivate", TKeyKind::Table, false, "particle effects, a list of names"},
         {"particlestodeactivate", TKeyKind::Table, false, "particle effects, a list of names"},
         {"preanimations", TKeyKind::Table, false, "scripted animations, started first, a list of names"},
         {"animations", TKeyKind::Table, false, "scripted animations, a list of names"},
         {"postanimations", TKeyKind::Table, false, "scripted animations, started last, a list of names"},
         {"activatesounds", TKeyKind::Table, false, "sound effects, a list of names"},
         {"deactivatesounds", TKeyKind::Table, false, "sound effects, a list of names"}}});

// Its four keys are the lists read through the areas table in the constructor.
nbDescriptionSchemaRegistrar const s_eventAreaKeys({"GameplayEvent.areas", nullptr, "The areas an event changes, each a list of area names.",
        {{"activate", TKeyKind::Table, false, "areas made active, a list of names"},
         {"visible", TKeyKind::Table, false, "areas shown but not clickable, a list of names"},
         {"complete", TKeyKind::Table, false, "areas completed, a list of names"},
         {"deactivate", TKeyKind::Table, false, "areas made inactive, a list of names"}}});

}  // namespace
