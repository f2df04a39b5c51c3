/*
 * Keeps the local high scores, earned medals and remembered service accounts in memory, and loads
 * and saves them as one enciphered XML document. The constructor reads the configured key and game
 * values, then loads the score file and the settings file, in that order. RecordScore,
 * ClearPlayerData and the other changing calls each end in SavePreferences. SavePreferences builds
 * the document with BuildDocument, enciphers it with EncodeFile and writes it through
 * nbAtomicSaveResource, unless saving is off, the file is locked or saves are held. DecodeFile
 * undoes EncodeFile on load and sets the damaged flag when it fails, so the next save keeps the
 * unreadable file aside instead of overwriting it unseen.
 */
#include "nblib/store/hiscore.h"

#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/files/xml.h"
#include "nblib/store/atomic_save.h"
#include "nblib/store/encrypt.h"
#include "nblib/store/machineid.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// A score file is small; anything above this is not one of ours.
constexpr std::size_t kMaxFileSize = 64u << 20;

// Tables keyed by score mode name. The map owns each table, so erasing or replacing an entry frees
// its rows.
typedef std::map<str, std::unique_ptr<TNbHiscoreTable>> TTables;

// Exclusive or of the bytes by their position modulo 4.
void FoldChecksum(unsigned char const* data, std::size_t size, unsigned char sum[4]) {
    // Example: six bytes d0..d5 give sum = {d0^d4, d1^d5, d2, d3}.
    sum[0] = sum[1] = sum[2] = sum[3] = 0;
    for (std::size_t i = 0; i < size; ++i) sum[i % 4] ^= data[i];
}

// Ranks rows in order: equal scores share the place of the first of them.
void RankRows(TNbHiscoreRow* rows, int count) {
    // Example: scores 90, 80, 80, 70 get ranks 1, 2, 2, 4. Rows must already be sorted best first.
    for (int i = 0; i < count; ++i)
        rows[i].rank = (i > 0 && rows[i].score == rows[i - 1].score) ? rows[i - 1].rank : i + 1;
}

// Copies at most length-1 characters and always ends with a NUL, so a length of 1 yields an empty
// string. A null buffer or a zero length writes nothing.
void CopyOut(char* buffer, unsigned int length, str const& text) {
    if (!buffer || length == 0) return;
    std::strncpy(buffer, text.c_str(), length - 1);
    buffer[length - 1] = 0;
}

// Exact lookup by mode name. Null when no score has yet been recorded or loaded for that mode.
TNbHiscoreTable* GetCurrentLocalTable(TTables& tables, str const& mode) {
    auto it = tables.find(mode);
    return it == tables.end() ? nullptr : it->second.get();
}

// Empty values are left out of the written row.
void SetIfPresent(TXmlNode& node, char const* name, str const& value) {
    if (value.length() > 0) node.SetAttribute(name, value.c_str());
}

// Calls visit for each child of parent named `wanted`, in document order.
template <class Visit>
void ForEachChildNamed(TXmlNode& parent, char const* wanted, Visit visit) {
    str name;
    TXmlNode* child = nullptr;
    // Restarts the parent's child walk, so an earlier walk over the same node cannot make this one
    // start part way through.
    parent.ResetChildren();
    while (parent.GetNextChild(&name, &child))
        if (name == str(wanted)) visit(child);
}

} // namespace

// Frees the current rows before taking the new array. A count of zero or less frees newRows as
// well and leaves the table empty with null rows, so callers hand over ownership in every case.
void TNbHiscoreTable::SetRows(TNbHiscoreRow* newRows, int n) {
    delete[] rows;
    rows = n > 0 ? newRows : nullptr;
    if (n <= 0) delete[] newRows;
    count = n > 0 ? n : 0;
}

// Private state behind TNbHiscores. savingOn, locked and hold decide whether SavePreferences
// writes anything. damaged is passed on to the atomic save.
struct TNbHiscoresData {
    TNbHiscoresData(str key, bool saving) : encryptionKey(key), savingOn(saving) {}

    str gameHandle;
    str encryptionKey;
    str language = HISORE_DEFAULT_LANGUAGE;
    str version;
    str currentPlayer;
    str currentScoreMode;
    str serviceAddress = HISCORE_SERVER_URL;
    TNbHiscoreTable nonLocal;
    TTables localTables;
    std::map<str, std::unique_ptr<TNbMedalsTable>> medals;
    std::map<str, std::unique_ptr<TNbHiscoreUserInfo>> accounts;
    bool languageLocked = false;
    str defaultError;
    bool savingOn;
    bool damaged = false;      // the file did not load: keep it aside on save
    bool locked = false;       // the file is there but not readable: never saved over
    bool lastSaveOk = false;
    bool emptyKeyNoted = false;  // the save without a key was reported once
    // ReleaseSaves writes only when this drops to zero and pendingSave is set.
    int hold = 0;                // saves held (HoldSaves) and one asked for meanwhile
    bool pendingSave = false;
};

TNbHiscores::TNbHiscores(bool savingOn) : mData(nullptr) {
    // The key is read before the data is built, because LoadPreferences below deciphers the file
    // with it.
    str key = TConfig::GetConfig(TConfig::kEncryptionKey, str());
    if (key.length() == 0) WriteDbg("ERROR: No encryption key set before TNbHiscores construction!");
    mData = new TNbHiscoresData(key, savingOn);
    mData->gameHandle = TConfig::GetConfig(TConfig::kNBGameHandle, str());
    // Falls back to the game name when no handle is configured.
    if (mData->gameHandle.length() == 0) mData->gameHandle = TConfig::GetConfig(TConfig::kGameName, str());
    mData->version = TConfig::GetConfig(TConfig::kGameVersion, str());
    LoadPreferences();
    // Settings load after the score file. A language named there overrides the default and blocks
    // SetProperty(kLanguage).
    LoadSettings();

    // The first line, line end kept, names the service address.
    std::FILE* server = std::fopen(TFile::SystemPath(str(DEBUG_SERVER_FILE)).c_str(), "r");
    if (server) {
        std::string line;
        int c;
        while ((c = std::fgetc(server)) != EOF) {
            line.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        std::fclose(server);
        if (!line.empty()) mData->serviceAddress = str(line.c_str());
    }
}

TNbHiscores::~TNbHiscores() { delete mData; }

void TNbHiscores::SetProperty(EProperty property, str value) {
    switch (property) {
    case kLanguage:
        // A language taken from the settings file stays in force for the run.
        if (!mData->languageLocked) mData->language = value;
        break;
    case kCurrentPlayer:
        mData->currentPlayer = value;
        break;
    case kCurrentScoreMode:
        mData->currentScoreMode = value;
        break;
    }
}

void TNbHiscores::RecordScore(int score, bool onePerPlayer, char const* gameData, char const* serverData) {
    TNbHiscoreRow row;
    row.score = score;
    row.name = mData->currentPlayer;
    row.gameData = str(gameData ? gameData : "");
    row.serverData = str(serverData ? serverData : "");
    row.version = mData->version;
    row.local = 1;
    row.submitted = 0;
    row.guid = nbGenerateGUIDStr();

    // The row is filed under the current score mode. An empty mode is a key like any other.
    TNbHiscoreTable* table = GetCurrentLocalTable(mData->localTables, mData->currentScoreMode);
    if (!table) {
        // The first score of a mode starts a new table with this row at rank 1. onePerPlayer has
        // nothing to compare against here.
        auto made = std::make_unique<TNbHiscoreTable>(mData->currentScoreMode);
        row.rank = 1;
        made->SetRows(new TNbHiscoreRow[1]{row}, 1);
        mData->localTables[mData->currentScoreMode] = std::move(made);
        SavePreferences();
        return;
    }

    int count = table->count;
    TNbHiscoreRow* old = table->rows;
    std::vector<TNbHiscoreRow> kept(old, old + count);
    // Only the player's first row in best-first order is examined. A score not higher than it
    // leaves the table unchanged, but the save is still asked for.
    if (onePerPlayer) {
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!(kept[i].name == mData->currentPlayer)) continue;
            if (score <= kept[i].score) {
                SavePreferences();
                return;
            }
            row.guid = kept[i].guid;  // the replaced row keeps its identity
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }

    int n = static_cast<int>(kept.size());
    // The table grows by one row up to kMaxRows. At the limit the lowest row drops out, and so
    // does the new row when it ranks last.
    int newSize = n + 1 < kMaxRows ? n + 1 : kMaxRows;
    TNbHiscoreRow* rows = new TNbHiscoreRow[newSize];
    int i = 0, j = 0;
    while (i < n && j < newSize && kept[i].score >= score) rows[j++] = kept[i++];
    if (j < newSize) rows[j++] = row;
    while (i < n && j < newSize) rows[j++] = kept[i++];
    RankRows(rows, j);
    // j always equals newSize here, so every slot of rows has been filled.
    table->SetRows(rows, j);
    SavePreferences();
}

void TNbHiscores::KeepScore(int score, bool onePerPlayer, char const* gameData) {
    RecordScore(score, onePerPlayer, gameData, nullptr);
}

void TNbHiscores::ClearPlayerData(str player) {
    // Removes the player's rows from every mode. A table with none of them is left alone, and the
    // remaining rows are ranked again. Remembered accounts are not touched.
    for (auto& [mode, table] : mData->localTables) {
        int others = 0;
        for (int i = 0; i < table->count; ++i)
            if (!(table->rows[i].name == player)) ++others;
        if (others == table->count) continue;
        if (others == 0) {
            table->SetRows(nullptr, 0);
            continue;
        }
        TNbHiscoreRow* rows = new TNbHiscoreRow[others];
        int j = 0;
        for (int i = 0; i < table->count; ++i)
            if (!(table->rows[i].name == player)) rows[j++] = table->rows[i];
        RankRows(rows, others);
        table->SetRows(rows, others);
    }
    // The player's medals go too. The save happens even when nothing was removed.
    mData->medals.erase(player);
    SavePreferences();
}

bool TNbHiscores::GetScore(bool local, int index, int* rank, char* name, unsigned int nameLength, bool* isLocal,
                           int* score, char* gameData, unsigned int gameDataLength) {
    TNbHiscoreTable* table =
        local ? GetCurrentLocalTable(mData->localTables, mData->currentScoreMode) : &mData->nonLocal;
    // An index out of range, or a missing table, returns false and writes no outputs.
    if (!table || index < 0 || index >= table->count) return false;
    TNbHiscoreRow const& row = table->rows[index];
    if (rank) *rank = row.rank;
    CopyOut(name, nameLength, row.name);
    if (isLocal) *isLocal = row.local != 0;
    if (score) *score = row.score;
    CopyOut(gameData, gameDataLength, row.gameData);
    return true;
}

int TNbHiscores::GetScoreCount(bool local) {
    TNbHiscoreTable* table =
        local ? GetCurrentLocalTable(mData->localTables, mData->currentScoreMode) : &mData->nonLocal;
    return table ? table->count : 0;
}

int TNbHiscores::GetNumMedalsEarned() {
    auto it = mData->medals.find(mData->currentPlayer);
    return it == mData->medals.end() ? 0 : static_cast<int>(it->second->medals.size());
}

bool TNbHiscores::GetEarnedMedalInfo(int n, str* name, EMedalType* type, str* mode, str* gameData) {
    auto it = mData->medals.find(mData->currentPlayer);
    if (it == mData->medals.end() || n < 0 || n >= static_cast<int>(it->second->medals.size())) return false;
    TNbMedal const& medal = it->second->medals[static_cast<std::size_t>(n)];
    if (name) *name = medal.medalname;
    // Only the type text "game" gives kGameMedal. Any other text, including an empty one, gives
    // kOtherMedal.
    if (type) *type = medal.type == str("game") ? kGameMedal : kOtherMedal;
    if (mode) *mode = medal.mode;
    if (gameData) *gameData = medal.gameData;
    return true;
}

bool TNbHiscores::LastSaveSucceeded() const { return mData->lastSaveOk; }
str TNbHiscores::GetLanguage() const { return mData->language; }
str TNbHiscores::GetGameHandle() const { return mData->gameHandle; }
str TNbHiscores::GetServiceAddress() const { return mData->serviceAddress; }
str TNbHiscores::GetDefaultError() const { return mData->defaultError; }
str TNbHiscores::GetVersion() const { return mData->version; }

// ---- Settings ----

void TNbHiscores::LoadSettings() {
    // Resetting first means a missing or changed settings file leaves the language unlocked and no
    // default error.
    mData->languageLocked = false;
    mData->defaultError = str();
    TXmlNode root;
    root.ParseFile(HISCORE_SETTINGS_FILE);
    TXmlNode* settings = root.GetChild("hiscore");
    // Without a hiscore element in the settings file, the defaults stay.
    if (!settings) return;
    if (TXmlNode* language = settings->GetChild("language")) {
        mData->language = language->GetContent();
        mData->languageLocked = true;
    }
    if (TXmlNode* error = settings->GetChild("defaulterror")) mData->defaultError = error->GetContent();
}

// ---- The file ----

bool TNbHiscores::DecodeFile(str key, unsigned char const* data, std::size_t size, str* document,
                             bool* checksumOk, bool* wrongKey) {
    if (checksumOk) *checksumOk = false;
    if (wrongKey) *wrongKey = false;
    // bodySize must be at least 1 and an 8-byte checksum block must follow, so fewer than 9 bytes
    // can never decode. kMaxFileSize is 64 MiB (64 << 20).
    if (size < 9 || size > kMaxFileSize) return false;
    std::size_t bodySize = size - 8;
    unsigned char folded[4];
    // The checksum covers the enciphered body bytes, so it can be checked whatever the key.
    FoldChecksum(data, bodySize, folded);
    TEncrypt cipher(key);
    std::vector<unsigned char> text, stored;
    bool bodyOk = cipher.DecryptBytes(data, static_cast<unsigned int>(bodySize), text);
    // Body and checksum block each end in padding: another key breaks both,
    // damage within the file at most one.
    bool const sumDeciphers = cipher.DecryptBytes(data + bodySize, 8, stored) && stored.size() == 4;
    bool sumOk = sumDeciphers && std::memcmp(stored.data(), folded, 4) == 0;
    if (checksumOk) *checksumOk = sumOk;
    // Whole-block length with both parts failing points to a different key. A single failure
    // points to damage.
    if (wrongKey) *wrongKey = size % 8 == 0 && !bodyOk && !sumDeciphers;
    if (!bodyOk || !sumOk) return false;
    // The text keeps the NUL that EncodeFile enciphered. Parsers that read up to the NUL stop
    // there.
    if (document) *document = str(reinterpret_cast<char const*>(text.data()), text.size());
    return true;
}

std::vector<unsigned char> TNbHiscores::EncodeFile(str key, str const& document) {
    TEncrypt cipher(key);
    // The document's terminating NUL is enciphered with it, hence length + 1.
    std::vector<unsigned char> out = cipher.EncryptBytes(document.c_str(), document.length() + 1);
    unsigned char sum[4];
    FoldChecksum(out.data(), out.size(), sum);
    // The 4-byte checksum is padded by the cipher into one 8-byte block, so the file ends in
    // exactly 8 checksum bytes, which is what DecodeFile splits off.
    std::vector<unsigned char> block = cipher.EncryptBytes(sum, 4);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

void TNbHiscores::LoadPreferences() {
    std::vector<unsigned char> bytes;
    str why;
    EStoreRead read = nbReadStoreFile(str(HISCORE_PREF_FILE), bytes, kMaxFileSize, &why);
    // No file yet leaves everything empty and unflagged, so the first save simply creates it.
    if (read == kStoreMissing) return;
    if (read == kStoreNotPlain) {
        WriteDbg("%s is not a plain file and is not read", HISCORE_PREF_FILE);
        mData->damaged = true;
        return;
    }
    if (read != kStoreRead) {
        // Another user's file, or none of ours: said once, never replaced.
        str path = TFile::TranslateResource(str(HISCORE_PREF_FILE), true);
        WriteDbg("HiScores: %s is not read: %s. It is left as it is, and nothing is saved over it this run",
                 path.length() ? TFile::SystemPath(path).c_str() : HISCORE_PREF_FILE, why.c_str());
        mData->locked = true;
        return;
    }
    // Too short to hold a body and a checksum block. The file is marked damaged so the next save
    // keeps it aside.
    if (bytes.size() < 9) {
        mData->damaged = true;
        return;
    }
    str text;
    bool checksumOk = false;
    if (!DecodeFile(mData->encryptionKey, bytes.data(), bytes.size(), &text, &checksumOk)) {
        // The checksum message appears only when the checksum itself failed. A body that fails
        // alone is marked damaged silently.
        if (!checksumOk) WriteDbg("HiScores: Checksum did not match! Ignoring saved score data.");
        mData->damaged = true;
        return;
    }
    TXmlNode root;
    // The three kinds of element are read from the same root independently, so their order in the
    // file does not matter.
    root.ParseString(text.c_str());
    ParseRememberedUserPreferences(root);
    ParseSavedLocalScores(root);
    ParseSavedMedals(root);
}

void TNbHiscores::ParseRememberedUserPreferences(TXmlNode& root) {
    ForEachChildNamed(root, "user", [&](TXmlNode* node) {
        auto info = std::make_unique<TNbHiscoreUserInfo>();
        info->player = node->GetAttribute("player");
        info->name = node->GetAttribute("name");
        // Kept as read and written back: the whole file is enciphered.
        info->pass = node->GetAttribute("pass");
        // A later user element with the same player replaces an earlier one.
        mData->accounts[info->player] = std::move(info);
    });
}

void TNbHiscores::ParseSavedLocalScores(TXmlNode& root) {
    ForEachChildNamed(root, "score", [&](TXmlNode* node) {
        std::vector<TXmlNode*> rowNodes;
        ForEachChildNamed(*node, "row", [&](TXmlNode* row) { rowNodes.push_back(row); });
        // A score element without rows creates no table for its mode.
        if (rowNodes.empty()) return;

        int count = static_cast<int>(rowNodes.size());
        TNbHiscoreRow* rows = new TNbHiscoreRow[rowNodes.size()];
        for (int i = 0; i < count; ++i) {
            TXmlNode* r = rowNodes[static_cast<std::size_t>(i)];
            // Ranks are taken as stored, not recomputed, and every loaded row counts as local.
            rows[i].rank = r->GetAttribute("rank").to_int();
            rows[i].score = r->GetAttribute("score").to_int();
            rows[i].submitted = r->GetAttribute("submit").to_int() >= 1 ? 1 : 0;
            rows[i].guid = r->GetAttribute("guid");
            rows[i].name = r->GetAttribute("name");
            rows[i].gameData = r->GetAttribute("gameData");
            rows[i].serverData = r->GetAttribute("serverData");
            rows[i].version = r->GetAttribute("version");
            rows[i].local = 1;
        }
        str mode = node->GetAttribute("name");
        auto table = std::make_unique<TNbHiscoreTable>(mode);
        table->SetRows(rows, count);
        // A second score element with the same mode name replaces the first.
        mData->localTables[mode] = std::move(table);
    });
}

void TNbHiscores::ParseSavedMedals(TXmlNode& root) {
    ForEachChildNamed(root, "medals", [&](TXmlNode* node) {
        str player = node->GetAttribute("user");
        // Medals without a user attribute are skipped whole.
        if (player.length() == 0) return;
        auto list = std::make_unique<TNbMedalsTable>();
        ForEachChildNamed(*node, "medal", [&](TXmlNode* child) {
            TNbMedal medal;
            medal.medalname = child->GetAttribute("medalname");
            medal.type = child->GetAttribute("type");
            medal.mode = child->GetAttribute("mode");
            medal.gameData = child->GetAttribute("gameData");
            medal.submitted = child->GetAttribute("submit").to_int() > 0;
            list->medals.push_back(medal);
        });
        mData->medals[player] = std::move(list);
    });
}

str TNbHiscores::BuildDocument() const {
    str text("<?xml version=\"1.0\"?>\n");
    // Map order puts accounts, modes and players in key order, so the same data always yields the
    // same text.
    for (auto const& [player, info] : mData->accounts) {
        TXmlNode node("user");
        node.SetAttribute("player", info->player.c_str());
        node.SetAttribute("name", info->name.c_str());
        node.SetAttribute("pass", info->pass.c_str());
        text += node.AsString();
    }
    for (auto const& [mode, table] : mData->localTables) {
        TXmlNode node("score");
        node.SetAttribute("name", mode.c_str());
        for (int i = 0; i < table->count; ++i) {
            TNbHiscoreRow const& r = table->rows[i];
            TXmlNode* row = node.CreateChild("row");
            row->SetAttribute("rank", r.rank);
            row->SetAttribute("score", r.score);
            row->SetAttribute("submit", r.submitted ? 1 : 0);
            SetIfPresent(*row, "guid", r.guid);
            SetIfPresent(*row, "name", r.name);
            SetIfPresent(*row, "gameData", r.gameData);
            SetIfPresent(*row, "serverData", r.serverData);
            SetIfPresent(*row, "version", r.version);
        }
        text += node.AsString();
    }
    for (auto const& [player, list] : mData->medals) {
        TXmlNode node("medals");
        node.SetAttribute("user", player.c_str());
        for (TNbMedal const& m : list->medals) {
            TXmlNode* medal = node.CreateChild("medal");
            medal->SetAttribute("medalname", m.medalname.c_str());
            medal->SetAttribute("type", m.type.c_str());
            medal->SetAttribute("mode", m.mode.c_str());
            medal->SetAttribute("gameData", m.gameData.c_str());
            medal->SetAttribute("submit", m.submitted ? 1 : 0);
        }
        text += node.AsString();
    }
    return text;
}

void TNbHiscores::HoldSaves() { ++mData->hold; }

void TNbHiscores::ReleaseSaves() {
    // Releasing with no hold is ignored. Example: two holds, then RecordScore sets pendingSave.
    // The first release leaves hold at 1 with no save, and the second writes once.
    if (mData->hold > 0 && --mData->hold == 0 && mData->pendingSave) {
        mData->pendingSave = false;
        SavePreferences();
    }
}

bool TNbHiscores::SavePreferences() {
    // Cleared first, so a refused, held or failed save all report false.
    mData->lastSaveOk = false;
    if (!mData->savingOn || mData->locked) return false;
    if (mData->hold > 0) {
        mData->pendingSave = true;
        // A held save reports true while nothing is written yet.
        return true;
    }
    // Without a configured key the file is still written, enciphered with
    // the key of the empty text: losing the player's scores would be worse.
    if (mData->encryptionKey.length() == 0 && !mData->emptyKeyNoted) {
        WriteDbg("High scores are saved with the key of the empty text: no encryption key is set");
        mData->emptyKeyNoted = true;
    }
    std::vector<unsigned char> bytes = EncodeFile(mData->encryptionKey, BuildDocument());
    // When the write fails, the damaged flag stays set, so the next attempt still keeps the old
    // file aside.
    if (!nbAtomicSaveResource(str(HISCORE_PREF_FILE), bytes.data(), bytes.size(), mData->damaged)) return false;
    // Once a good file is written, later saves replace it normally.
    mData->damaged = false;
    mData->lastSaveOk = true;
    return true;
}
