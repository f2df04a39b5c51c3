// PlayerData: the current player's progress, kept as an 8-byte profile
// record in the player's preferences ("playerdata"), the saved game of a
// location in progress ("gamedata"), the global "characterdialog" choice and
// the player's best time in the local high-score table. The play screen, the
// map, the tutorials, the HUD and the minigames read and write the record's
// fields directly; only this class stores and loads it.
#pragma once

#include <cstdint>

#include "framework/core/singleton.h"
#include "nblib/base/str.h"
#include "nblib/script/luabind.h"

class PlayerData : public Singleton<PlayerData> {
public:
    static constexpr char const* ms_fullCharacterDialogName = "characterdialog";
    static constexpr char const* ms_gameDataPreferenceName = "gamedata";
    // The stored record's size.
    static constexpr unsigned int kRecordSize = 8;

    // Registers the Lua globals in the window script, then loads the current
    // player's record.
    PlayerData();
    ~PlayerData() override;

    void LoadProfile();
    void SaveProfile();
    int LoadGame(void* buffer, unsigned int size);
    void SaveGame(void const* buffer, unsigned int size);
    void NewGame();
    // A new game that starts at the location given (1-based, up to 256; a
    // number outside that starts at the first): a test aid for authors.
    // Past the first, location 1's tips and journal count as met.
    void StartAtLocation(unsigned int location);
    uint8_t GetGameState() { return m_gameState; }
    unsigned int GetCurrentLocation(bool zeroBased) { return zeroBased ? m_location : m_location + 1u; }
    void AddTutorialShown(unsigned int bit);
    bool GetFullCharacterDialogState();
    void SetFullCharacterDialogState(bool full);
    void SaveHighScore();

    // The record as stored: total time least significant byte first, then
    // location, tutorial bits, game state and journal flag.
    void ToBytes(unsigned char out[kRecordSize]) const;
    void FromBytes(unsigned char const in[kRecordSize]);

    // The profile record.
    uint32_t m_totalTime = 0;     // ms over completed locations; the score
    uint8_t m_location = 0;       // 0-based
    uint8_t m_tutorialsShown = 0; // bit n: tutorial n was shown
    uint8_t m_gameState = 0;      // 0 new, 1 map reached, 3 saved game
    uint8_t m_journalUnlocked = 0;

private:
    // The globals stay in the window script (which may close before this
    // object goes); once it is gone they do nothing.
    uint64_t m_bindingOwner;
};
