// The play screen's saved game record: the state of every object by its
// position, rebuilt in memory after each step of progress and written into
// the profile's "gamedata" block when the screen is left, and every few
// seconds of play while it changes.
//
// The record, in order: the level time (4 bytes, most significant first),
// the current scene's position, 1 + the pending event's position (0: none),
// 1 + the selected area's position in the current scene (0: none), the
// HUD's record, 2 bytes per inventory, per scene the records of its draw
// list and then its own, the count and indexes of the completed animations,
// and the pending dialogue's characters up to the end.
//
// Nothing in the record names what it holds, so a record read back is first
// walked whole against the location just built; one that does not fit is
// deleted and the visit starts fresh (gamerecord.h).
#include <algorithm>

#include "framework/adventure/gameplayanimation.h"
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayentity.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplaylayer.h"
#include "framework/adventure/gameplayparticle.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaysound.h"
#include "framework/dialogue/characterdialogcontroller.h"
#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/ewgameplayinventory.h"
#include "game/play/gameplay.h"
#include "game/play/gamerecord.h"
#include "game/playerdata.h"

namespace {

// What the record's byte fields can tell apart.
constexpr size_t kMaxScenes = 256;
constexpr size_t kMaxIndexed = 255;  // events, areas of a scene, items, animations
constexpr unsigned int kMaxInventoryParts = 7;

void PutTime(std::vector<unsigned char>& record, unsigned int time)
{
    unsigned char const bytes[4] = {static_cast<unsigned char>(time >> 24), static_cast<unsigned char>(time >> 16),
                                    static_cast<unsigned char>(time >> 8), static_cast<unsigned char>(time)};
    if (record.size() < 4)
        record.insert(record.end(), bytes, bytes + 4);
    else
        std::copy(bytes, bytes + 4, record.begin());
}

unsigned int GetTime(unsigned char const* p)
{
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
}

template <class T>
size_t PositionOf(std::vector<std::shared_ptr<T>> const& list, T const* entry)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == entry)
            return i;
    return list.size();
}

// The location as the record sees it.
GameRecordLayout Layout(Gameplay const& screen)
{
    GameRecordLayout layout;
    layout.hudBytes = screen.m_hud ? screen.m_hud->GetSaveDataSize() : 0;
    layout.inventories = screen.m_inventories.size();
    layout.events = screen.m_events.size();
    for (std::shared_ptr<GameplayScene> const& scene : screen.m_scenes) {
        GameRecordLayout::Scene shape;
        for (GameplayEntity const* entity : scene->m_drawList)
            shape.entityBytes += entity->GetSaveDataSize();
        shape.areas = scene->m_areas.size();
        if (!scene->m_particles.empty())
            shape.tailBytes += scene->m_particles.size() * scene->m_particles.front()->GetSaveDataSize();
        if (!scene->m_sounds.empty())
            shape.tailBytes += scene->m_sounds.size() * scene->m_sounds.front()->GetSaveDataSize();
        layout.scenes.push_back(shape);
    }
    layout.hasAnimation = [&screen](unsigned char index) { return screen.GetAnimationByIndex(index) != nullptr; };
    layout.hasDialog = [&screen](str const& name) { return screen.m_dialogs && screen.m_dialogs->Find(name); };
    return layout;
}

}  // namespace

void Gameplay::DeleteRecord()
{
    if (Settings* settings = Settings::m_instance)
        settings->DeletePlayerData(str(PlayerData::ms_gameDataPreferenceName));
}

bool Gameplay::CheckRecordLimits()
{
    auto refuse = [this](char const* what, size_t count, size_t limit) {
        return Fail(str::getFormatted("The location has %u %s; a saved game holds at most %u",
                                      static_cast<unsigned int>(count), what, static_cast<unsigned int>(limit))
                        .c_str());
    };
    if (m_scenes.size() > kMaxScenes)
        return refuse("scenes", m_scenes.size(), kMaxScenes);
    if (m_events.size() > kMaxIndexed)
        return refuse("events", m_events.size(), kMaxIndexed);
    if (m_animations.size() > kMaxIndexed)
        return refuse("animations", m_animations.size(), kMaxIndexed);
    // (An area with more click events than its record keeps reports that
    // itself; only the extra marks are lost.)
    size_t items = 0;
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes) {
        items += scene->m_items.size();
        if (scene->m_areas.size() > kMaxIndexed)
            return refuse("areas in a scene", scene->m_areas.size(), kMaxIndexed);
    }
    if (items > kMaxIndexed)
        return refuse("items", items, kMaxIndexed);
    for (std::shared_ptr<GameplayInventory> const& inventory : m_inventories)
        if (inventory->m_partCount > kMaxInventoryParts)
            return refuse("parts in an inventory", inventory->m_partCount, kMaxInventoryParts);
    return true;
}

void Gameplay::UpdateSavedGameData(bool timeOnly)
{
    // While busy the record keeps its last value; the running animation's
    // end rebuilds it.
    if (m_state == kStateBusy)
        return;
    if (timeOnly && !m_savedGameData.empty()) {
        PutTime(m_savedGameData, m_levelTime);
        return;
    }
    std::vector<unsigned char>& record = m_savedGameData;
    m_recordRebuilt = true;
    record.clear();
    PutTime(record, m_levelTime);
    size_t const scene = m_currentScene ? PositionOf(m_scenes, static_cast<GameplayScene const*>(m_currentScene)) : 0;
    record.push_back(static_cast<unsigned char>(scene < m_scenes.size() ? scene : 0));
    unsigned char event = 0;
    if (m_pendingEvent.length())
        for (size_t i = 0; i < m_events.size(); ++i)
            if (m_events[i]->m_name == m_pendingEvent) {
                event = static_cast<unsigned char>(i + 1);
                break;
            }
    record.push_back(event);
    unsigned char area = 0;
    if (m_selectedArea && m_currentScene) {
        size_t const at = PositionOf(m_currentScene->m_areas, static_cast<GameplayArea const*>(m_selectedArea));
        if (at < m_currentScene->m_areas.size())
            area = static_cast<unsigned char>(at + 1);
    }
    record.push_back(area);
    if (m_hud)
        m_hud->GetSaveData(record);
    for (std::shared_ptr<GameplayInventory> const& inventory : m_inventories)
        inventory->GetSaveData(record);
    for (std::shared_ptr<GameplayScene> const& s : m_scenes) {
        for (GameplayEntity const* entity : s->m_drawList)
            entity->GetSaveData(record);
        s->GetSaveData(record);
    }
    record.push_back(static_cast<unsigned char>(m_completedAnimations.size() & 0xFF));
    record.insert(record.end(), m_completedAnimations.begin(), m_completedAnimations.end());
    record.insert(record.end(), m_pendingDialog.c_str(), m_pendingDialog.c_str() + m_pendingDialog.length());
}

bool Gameplay::LoadGame()
{
    PlayerData* player = PlayerData::m_instance;
    if (!player)
        return false;
    // A deleted record is one byte; none, or an empty one, is no record.
    int const length = player->LoadGame(nullptr, 0);
    if (length <= 1)
        return false;
    std::vector<unsigned char> record(static_cast<size_t>(length));
    // The store answers 0 once it has copied the record.
    if (player->LoadGame(record.data(), static_cast<unsigned int>(length)) < 0)
        return false;

    str why;
    if (!nbGameRecordFits(Layout(*this), record.data(), record.size(), why)) {
        LogError(str::getFormatted("The saved game does not fit location %u (%s); starting afresh",
                                   player->GetCurrentLocation(false), why.c_str())
                     .c_str(),
                 str(__FILE__), __LINE__, false);
        DeleteRecord();
        return false;
    }

    unsigned char const* data = record.data();
    m_levelTime = GetTime(data);
    size_t position = 7;
    if (m_hud) {
        m_hud->SetSaveData(data + position);
        position += m_hud->GetSaveDataSize();
    }
    for (std::shared_ptr<GameplayInventory> const& inventory : m_inventories) {
        inventory->SetSaveData(data + position);
        position += 2;
        if ((inventory->m_flags & GameplayInventory::kActive) && m_hud)
            m_hud->m_newInventories.push_back(inventory.get());
        auto* own = dynamic_cast<EWGameplayInventory*>(inventory.get());
        if (own && inventory->IsComplete() && own->m_journalEntry.length())
            m_journalEntries.push_back(own->m_journalEntry);
    }
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes) {
        for (GameplayEntity* entity : scene->m_drawList) {
            entity->SetSaveData(data + position);
            position += entity->GetSaveDataSize();
        }
        scene->SetSaveData(data + position);
        position += scene->GetSaveDataSize();
    }
    // Every layer shows the end of every animation that had run, in the
    // order they last ran; no sound, callback or state changes.
    unsigned int const completed = data[position++];
    for (unsigned int i = 0; i < completed; ++i) {
        unsigned char const index = data[position++];
        m_completedAnimations.push_back(index);
        GameplayAnimation* animation = GetAnimationByIndex(index);
        for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
            if (GameplayLayer* layer = scene->GetLayer(animation->m_layer)) {
                animation->ApplyAnimation(layer->m_bitmap, nullptr, true);
                break;
            }
    }
    m_pendingDialog = str(reinterpret_cast<char const*>(data) + position, record.size() - position);

    m_currentScene = m_scenes[data[4]].get();
    if (m_hud)
        m_hud->ProcessNewInventory(false, nullptr);
    if (data[5])
        m_pendingEvent = m_events[data[5] - 1u]->m_name;
    if (data[6])
        m_selectedArea = m_currentScene->m_areas[data[6] - 1u].get();
    UpdateSavedGameData(true);
    return true;
}

void Gameplay::SaveGame()
{
    PlayerData* player = PlayerData::m_instance;
    if (!player)
        return;
    player->SaveProfile();
    // After the level's completion, or once it was left through an event's
    // action, its record is gone and stays gone.
    if (m_levelComplete || m_recordDeleted)
        return;
    UpdateSavedGameData(true);
    player->SaveGame(m_savedGameData.data(), static_cast<unsigned int>(m_savedGameData.size()));
    player->m_gameState = 3;
    m_recordRebuilt = false;
    m_sinceRecordWritten = 0;
}

void Gameplay::SaveGameWhenDue(unsigned int elapsed)
{
    m_sinceRecordWritten = elapsed > ~m_sinceRecordWritten ? ~0u : m_sinceRecordWritten + elapsed;
    // A completed or abandoned visit has no record left to write.
    if (m_levelComplete || m_recordDeleted || m_savedGameData.empty())
        return;
    if (m_recordRebuilt && m_sinceRecordWritten >= kRecordWriteInterval)
        SaveGame();
}
