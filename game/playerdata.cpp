#include "game/playerdata.h"

#include "framework/core/logerror.h"
#include "framework/core/settings.h"
#include "nblib/script/script.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"

PlayerData::PlayerData() : m_bindingOwner(LuaBind::NewOwner())
{
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    TScript* script = link ? link->GetScript() : nullptr;
    if (lua_State* L = script ? script->GetState() : nullptr) {
        LuaBind::Register(L, "LoadProfile", this, &PlayerData::LoadProfile, m_bindingOwner);
        LuaBind::Register(L, "SaveProfile", this, &PlayerData::SaveProfile, m_bindingOwner);
        LuaBind::Register(L, "NewGame", this, &PlayerData::NewGame, m_bindingOwner);
        LuaBind::Register(L, "StartAtLocation", this, &PlayerData::StartAtLocation, m_bindingOwner);
        LuaBind::Register(L, "GetGameState", this, &PlayerData::GetGameState, m_bindingOwner);
        LuaBind::Register(L, "GetCurrentLocation", this, &PlayerData::GetCurrentLocation, m_bindingOwner);
        LuaBind::Register(L, "SaveHighScore", this, &PlayerData::SaveHighScore, m_bindingOwner);
        LuaBind::Register(L, "GetFullCharacterDialogState", this, &PlayerData::GetFullCharacterDialogState, m_bindingOwner);
        LuaBind::Register(L, "SetFullCharacterDialogState", this, &PlayerData::SetFullCharacterDialogState, m_bindingOwner);
    }
    LoadProfile();
}

PlayerData::~PlayerData()
{
    LuaBind::EndOwner(m_bindingOwner);
}

void PlayerData::ToBytes(unsigned char out[kRecordSize]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(m_totalTime >> (8 * i));
    out[4] = m_location;
    out[5] = m_tutorialsShown;
    out[6] = m_gameState;
    out[7] = m_journalUnlocked;
}

void PlayerData::FromBytes(unsigned char const in[kRecordSize])
{
    m_totalTime = 0;
    for (int i = 0; i < 4; ++i)
        m_totalTime |= static_cast<uint32_t>(in[i]) << (8 * i);
    m_location = in[4];
    m_tutorialsShown = in[5];
    m_gameState = in[6];
    m_journalUnlocked = in[7];
}

void PlayerData::LoadProfile()
{
    Settings* settings = Settings::m_instance;
    if (!settings)
        return;
    int const size = settings->GetPlayerData(nullptr, 0, str());
    if (size <= 0)
        return;
    if (size == static_cast<int>(kRecordSize)) {
        unsigned char bytes[kRecordSize] = {};
        if (settings->GetPlayerData(bytes, kRecordSize, str()) == 0)
            FromBytes(bytes);
        return;
    }
    // A cleared (1-byte) or damaged record must not end every run: report
    // it, start from zeros, and let the next save write a whole record.
    LogError("PlayerData sizeof mismatch!", str("playerdata"), 51, false);
    unsigned char const zeros[kRecordSize] = {};
    FromBytes(zeros);
}

void PlayerData::SaveProfile()
{
    Settings* settings = Settings::m_instance;
    if (!settings || settings->GetNumUsers() == 0)
        return;
    unsigned char bytes[kRecordSize];
    ToBytes(bytes);
    settings->SetPlayerData(bytes, kRecordSize, str());
}

int PlayerData::LoadGame(void* buffer, unsigned int size)
{
    Settings* settings = Settings::m_instance;
    return settings ? settings->GetPlayerData(buffer, size, str(ms_gameDataPreferenceName)) : -1;
}

void PlayerData::SaveGame(void const* buffer, unsigned int size)
{
    Settings* settings = Settings::m_instance;
    if (!settings || settings->GetNumUsers() == 0)
        return;
    settings->SetPlayerData(buffer, size, str(ms_gameDataPreferenceName));
}

void PlayerData::NewGame()
{
    unsigned char const zeros[kRecordSize] = {};
    FromBytes(zeros);
    Settings* settings = Settings::m_instance;
    if (!settings)
        return;
    // The zeroed record and the cleared saved game in one save: a stop
    // between them would leave a new game over the old location's record.
    TPrefsSaveHold hold(settings->GetPrefs());
    SaveProfile();
    settings->DeletePlayerData(str(ms_gameDataPreferenceName));
}

void PlayerData::StartAtLocation(unsigned int location)
{
    NewGame();
    if (location < 1 || location > 256)
        return;
    m_location = static_cast<uint8_t>(location - 1);
    // Past location 1 the player has met what it teaches: its tips, the
    // note about skipping a minigame, and the keeper's journal. Shown again
    // here, a tip could point at a place that is not yet in play.
    if (location > 1) {
        m_tutorialsShown = 0xff;
        m_journalUnlocked = 1;
    }
    SaveProfile();
}

void PlayerData::AddTutorialShown(unsigned int bit)
{
    unsigned int const shift = bit % 32;
    if (shift < 8)
        m_tutorialsShown = static_cast<uint8_t>(m_tutorialsShown | (1u << shift));
}

bool PlayerData::GetFullCharacterDialogState()
{
    Settings* settings = Settings::m_instance;
    return !settings || settings->GetGlobalInt(str(ms_fullCharacterDialogName), 1) != 0;
}

void PlayerData::SetFullCharacterDialogState(bool full)
{
    if (Settings* settings = Settings::m_instance)
        settings->SetGlobalInt(str(ms_fullCharacterDialogName), full ? 1 : 0);
}

void PlayerData::SaveHighScore()
{
    Settings* settings = Settings::m_instance;
    TNbHiscores* scores = settings ? settings->GetHiscores() : nullptr;
    if (!scores)
        return;
    int const present = settings->GetCurrentScore();
    if (present != 0 && static_cast<uint32_t>(present) <= m_totalTime)
        return;
    // The player's old rows cleared and the new one kept in one save: a
    // stop in between would leave the player without any time.
    TNbHiscoresSaveHold hold(scores);
    scores->ClearPlayerData(settings->GetCurrentUserName());
    scores->KeepScore(static_cast<int>(m_totalTime), true, "");
}
