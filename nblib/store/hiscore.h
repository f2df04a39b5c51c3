// TNbHiscores: the local high-score store. One table of score rows per score
// mode, a list of earned medals per player and a few remembered account
// records of the score service, all kept in "user:hiscore.dat".
//
// The file is the document text (with its NUL) enciphered as raw TEncrypt
// output, followed by one enciphered block holding a 4-byte checksum: byte k
// is the exclusive or of every enciphered body byte at a position i with
// i mod 4 = k. Nothing here contacts a score service; the values such a
// service would need are read and kept only.
#pragma once

#include "nblib/base/str.h"
#include "nblib/store/atomic_save.h"

#include <cstddef>
#include <vector>

#define HISCORE_PREF_FILE "user:hiscore.dat"
#define HISCORE_SETTINGS_FILE "::hiscore.xml"
#define DEBUG_SERVER_FILE "hiscoreserver.txt"
#define HISORE_DEFAULT_LANGUAGE "en"
#define HISCORE_SERVER_URL "https://scores.example.net/go/hiscore"

struct TNbHiscoreRow {
    int rank = 0;
    int score = 0;
    str name;
    str gameData;
    str serverData;
    str version;
    unsigned char local = 0;
    unsigned char submitted = 0;
    str guid;
};

struct TNbHiscoreTable {
    str name;
    int count = 0;
    TNbHiscoreRow* rows = nullptr;  // count rows, best first; null when empty

    TNbHiscoreTable() = default;
    explicit TNbHiscoreTable(str tableName) : name(tableName) {}
    ~TNbHiscoreTable() { delete[] rows; }
    TNbHiscoreTable(TNbHiscoreTable const&) = delete;
    TNbHiscoreTable& operator=(TNbHiscoreTable const&) = delete;
    // Takes over an array of n rows (null when n is 0).
    void SetRows(TNbHiscoreRow* newRows, int n);
};

struct TNbMedal {
    str medalname;
    str type;
    str mode;
    str gameData;
    bool submitted = false;
};

struct TNbMedalsTable {
    std::vector<TNbMedal> medals;  // in earned order
};

// An account record of the score service, kept as the file holds it and
// written back unchanged (the file is enciphered as a whole).
struct TNbHiscoreUserInfo {
    str player;
    str name;
    str pass;
};

struct TNbHiscoresData;
class TXmlNode;

class TNbHiscores {
public:
    enum EProperty { kLanguage = 0, kCurrentPlayer = 1, kCurrentScoreMode = 2 };
    enum EMedalType { kGameMedal = 0, kOtherMedal = 1 };

    // Most rows a table gets through RecordScore.
    static constexpr int kMaxRows = 500;

    explicit TNbHiscores(bool savingOn);
    ~TNbHiscores();
    TNbHiscores(TNbHiscores const&) = delete;
    TNbHiscores& operator=(TNbHiscores const&) = delete;

    void SetProperty(EProperty property, str value);
    void RecordScore(int score, bool onePerPlayer, char const* gameData, char const* serverData);
    void KeepScore(int score, bool onePerPlayer, char const* gameData);
    void ClearPlayerData(str player);

    bool GetScore(bool local, int index, int* rank, char* name, unsigned int nameLength, bool* isLocal, int* score,
                  char* gameData, unsigned int gameDataLength);
    int GetScoreCount(bool local);
    int GetNumMedalsEarned();
    bool GetEarnedMedalInfo(int n, str* name, EMedalType* type, str* mode, str* gameData);

    // True when the last save reached the disk (saving off: false).
    bool LastSaveSucceeded() const;

    // Changes made while saves are held are written by one save when the
    // last hold is released (when any change asked for a save): a change
    // made of several steps, such as a player's rows cleared and a new one
    // kept, reaches the disk whole or not at all. TNbHiscoresSaveHold holds
    // them for a scope.
    void HoldSaves();
    void ReleaseSaves();

    // Kept values, for whoever would talk to a score service.
    str GetLanguage() const;
    str GetGameHandle() const;
    str GetServiceAddress() const;
    str GetDefaultError() const;
    str GetVersion() const;

    // ---- The file form, for the tools and the tests. ----

    // Deciphers a whole file into its document text. False when it is too
    // short, does not decipher, or its checksum does not match
    // (checksumOk, when given, says which). wrongKey, when given, is set
    // when the file is whole blocks long yet neither its body nor its
    // checksum block deciphers with the key: most likely another key wrote
    // it (a file cut by whole blocks can look the same).
    static bool DecodeFile(str key, unsigned char const* data, std::size_t size, str* document, bool* checksumOk,
                           bool* wrongKey = nullptr);
    // The file bytes of a document text.
    static std::vector<unsigned char> EncodeFile(str key, str const& document);
    // The document text as the next save would write it.
    str BuildDocument() const;

private:
    void LoadSettings();
    void LoadPreferences();
    bool SavePreferences();
    void ParseRememberedUserPreferences(TXmlNode& root);
    void ParseSavedLocalScores(TXmlNode& root);
    void ParseSavedMedals(TXmlNode& root);

    TNbHiscoresData* mData;
};

// Holds the score store's saves for a scope.
using TNbHiscoresSaveHold = TSaveHold<TNbHiscores>;
