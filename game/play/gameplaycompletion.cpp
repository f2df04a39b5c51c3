// The play screen's hand-offs: the journal as a book and as the puzzle that
// ends a location, the minigame completion bonus, the location's completion
// and leaving it through an event's action.
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/audio/playlist.h"
#include "framework/core/settings.h"
#include "framework/screens/screenutils.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplay.h"
#include "game/playerdata.h"
#include "nblib/script/script.h"
#include "nblib/store/prefs.h"
#include "nblib/window/windowmanager.h"

namespace {

// The journal puzzle exists for the first seven locations only.
constexpr unsigned int kLastJournalLocation = 7;

TWindow* ParentModal(TWindow* window)
{
    for (TWindow* w = window ? window->GetParent() : nullptr; w; w = w->GetParent())
        if (w->IsModalLevel())
            return w;
    return nullptr;
}

}  // namespace

void Gameplay::ApplyMinigameCompletionBonus()
{
    // Signed comparisons, as the times were always kept.
    int const bonus = static_cast<int>(m_completionBonus);
    if (static_cast<int>(m_levelTime) > bonus) {
        m_levelTime -= m_completionBonus;
        return;
    }
    PlayerData* player = PlayerData::m_instance;
    if (player) {
        int const t = static_cast<int>(m_levelTime + player->m_totalTime);
        player->m_totalTime = bonus <= t ? static_cast<uint32_t>(t - bonus) : 0;
    }
    m_levelTime = 0;
}

bool Gameplay::ShowJournalMinigame()
{
    PlayerData* player = PlayerData::m_instance;
    if (!m_journal || !player || player->GetCurrentLocation(false) > kLastJournalLocation)
        return false;
    m_state = kStateJournalMinigame;
    m_journal->StartMinigame();
    if (m_hud) {
        m_hud->StartJournalAnimation();
        m_hud->EnableHud(false);
        m_hud->EnablePause(false);
    }
    return true;
}

namespace {

// The preference store's saves held for a change of several values.
TPrefs* Prefs()
{
    return Settings::m_instance ? Settings::m_instance->GetPrefs() : nullptr;
}

}  // namespace

void Gameplay::ShowJournalDialog()
{
    if (!m_journal)
        return;
    std::vector<GameplayArea*> areas;
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        for (std::shared_ptr<GameplayArea> const& area : scene->m_areas)
            if (area->IsActive())
                areas.push_back(area.get());
    PlayerData* player = PlayerData::m_instance;
    unsigned int const time = (player ? player->m_totalTime : 0) + m_levelTime;
    std::vector<GameplayInventory*> inventories;
    if (m_hud)
        inventories = m_hud->m_inventories;
    m_journal->StartDialog(areas, inventories, m_journalEntries, static_cast<int>(time));
    m_state = kStateJournalDialog;
    if (m_hud)
        m_hud->StartJournalAnimation();
    PlaySound(kSoundJournalClick);
    if (m_hud)
        m_hud->EnablePause(false);
    if (player)
        player->AddTutorialShown(5);
}

void Gameplay::LevelComplete()
{
    PlayerData* player = PlayerData::m_instance;
    if (player) {
        player->m_totalTime += m_levelTime;
        player->m_location = static_cast<uint8_t>(player->m_location + 1);
    }
    unsigned int const next = player ? player->GetCurrentLocation(false) : 0;
    if (next == 10) {
        // The finished game's time is kept before its progress is cleared:
        // a stop in between replays the last location, never loses the time.
        player->SaveHighScore();
        player->NewGame();
    } else {
        // The record and the profile that moved past it in one save.
        TPrefsSaveHold hold(Prefs());
        DeleteRecord();
        if (player)
            player->SaveProfile();
    }
    m_levelComplete = true;
    KeepOnlyCurrentScene();

    if (next == 10) {
        FadeOut(str("SwapToModal( 'scripts/creditsroll.lua' );"));
    } else if (next == 9) {
        player->m_gameState = 2;
        if (TScript* gui = nbWindowScript())
            gui->DoLuaString(str("SwapWithStoryboard( 'gameplay' );"));
    } else {
        if (TWindowManager* manager = TWindowManager::GetInstance())
            manager->DoLuaString(ParentModal(this), str("DisplayDialog{ 'scripts/map.lua', body = 'skipintro' }"));
        if (player)
            player->m_gameState = 1;
    }
    if (m_currentScene && m_currentScene->m_playlist)
        m_currentScene->m_playlist->FadeOut();
}

bool Gameplay::FinishIfAllFound()
{
    if (!AllPartsFound())
        return false;
    if (ShowJournalMinigame())
        return true;
    if (!HudEmpty())
        return false;
    LevelComplete();
    return true;
}

void Gameplay::LeaveLocation()
{
    // The record belongs to the location being left; the next one must not
    // read it, and this visit writes none.
    {
        TPrefsSaveHold hold(Prefs());
        DeleteRecord();
        if (PlayerData* player = PlayerData::m_instance) {
            player->m_location = static_cast<uint8_t>(player->m_location + 1);
            player->SaveProfile();
        }
    }
    m_recordDeleted = true;
    FadeOut(str("SwapToModal( 'scripts/map.lua' );"));
}
