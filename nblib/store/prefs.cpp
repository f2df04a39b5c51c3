/*
 * Keeps the preference store in memory and moves it to and from its file. LoadPrefs takes the
 * install key from "install.txt" or the configuration, reads the file and hands it to LoadXMLPrefs
 * (old form, saved back at once) or to LoadChunks, which frames and deciphers each chunk through
 * ReadChunk; a cut or damaged file is replaced by its ".prev" copy through RestorePrevious. Values
 * live in mSets, and mCurrent points at the slots of the current install key, so it is re-taken by
 * SetCurrent whenever that key or the map changes. The Get and Set calls work on mCurrent;
 * SavePrefs writes the whole of BuildFile's output, deferred while HoldSaves holds are open.
 */
#include "nblib/store/prefs.h"

#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/files/xml.h"
#include "nblib/store/atomic_save.h"

#include <cstdlib>
#include <cstring>

namespace {

// A preference file is small; anything above this is not one of ours.
constexpr std::size_t kMaxFileSize = 64u << 20;

// Little-endian, keeping only the low 16 bits of v: 0x1234 is written as 0x34, 0x12.
void AppendU16(TPrefs::TBytes& out, unsigned int v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Little-endian: 0x01020304 is written as 04 03 02 01.
void AppendU32(TPrefs::TBytes& out, unsigned int v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Install keys are compared in lower case, so every key read from a file goes through this.
str Lower(str text) {
    text.downcase();
    return text;
}

// Text of a payload up to its first NUL (or all of it).
str PayloadText(TPrefs::TBytes const& payload) {
    // An empty payload gives the empty text without touching data().
    if (payload.empty()) return str();
    return str(reinterpret_cast<char const*>(payload.data()), payload.size());
}

// kTagOther marks any unknown tag, which LoadChunks treats as damage.
enum ETag { kTagOther, kTagKey, kTagUser, kTagValue, kTagTail };

// All four letters count: a tag damaged in its last letters is damage.
ETag TagOf(char const* tag) {
    // Tags are four raw bytes with no NUL, so exactly four bytes are compared.
    if (std::memcmp(tag, "IKEY", 4) == 0) return kTagKey;
    if (std::memcmp(tag, "USER", 4) == 0) return kTagUser;
    if (std::memcmp(tag, "KVPR", 4) == 0) return kTagValue;
    if (std::memcmp(tag, "TAIL", 4) == 0) return kTagTail;
    return kTagOther;
}

// Where a resource is on disk, for reports (the name itself when nowhere).
str DiskName(str const& name) {
    str path = TFile::TranslateResource(name, true);
    return path.length() ? TFile::SystemPath(path) : name;
}

// Enciphered length of a plain payload of n bytes.
std::size_t EncipheredLength(std::size_t n) { return n / 8 * 8 + 8; }

} // namespace

// A read cursor over the file's bytes; ReadChunk checks Remaining() before each advance, so pos
// never passes size and the unsigned subtraction cannot wrap.
struct TPrefs::TReader {
    unsigned char const* data;
    std::size_t size;
    std::size_t pos;
    std::size_t Remaining() const { return size - pos; }
};

// Both configuration values default to the empty text; the second constructor turns an empty
// install key into "unknown".
TPrefs::TPrefs(bool writable)
    : TPrefs(writable, TConfig::GetConfig(TConfig::kEncryptionKey, str()), str("user:prefs.dat"),
             TConfig::GetConfig(TConfig::kInstallKey, str())) {}

// The cipher is keyed before LoadPrefs runs, and LoadPrefs sets mCurrent, so the store is filled
// and usable as soon as construction ends.
TPrefs::TPrefs(bool writable, str key, str fileName, str installKey)
    : TEncrypt(key), mCurrent(nullptr), mKeyString(key), mFileName(fileName),
      mInstallKey(installKey.length() ? installKey : str("unknown")), mWritable(writable), mDamaged(false),
      mEmptyKeyNoted(false) {
    // Construction goes on: the cipher is then keyed with the empty text, both for reading and for
    // saving.
    if (mKeyString.length() == 0) WriteDbg("ERROR: No encryption key set before TPrefs construction!");
    LoadPrefs();
}

TPrefs::~TPrefs() {}

// Slot 0 holds only global values, so a set counts as having a player only with more than one
// slot.
bool TPrefs::HasPlayersElsewhere() const {
    for (auto const& [key, slots] : mSets)
        if (!(key == mInstallKey) && slots.size() > 1) return true;
    return false;
}

// "abc" gives four bytes, 'a', 'b', 'c', 0; PayloadText reads such a value back as text.
TPrefs::TBytes TPrefs::ToVec(str const& text) {
    char const* p = text.c_str();
    return TBytes(p, p + text.length() + 1);
}

// operator[] creates the set when the key has none; the pointer survives later insertions into the
// map, but must be taken again after mSets is swapped or mInstallKey changes.
void TPrefs::SetCurrent() { mCurrent = &mSets[mInstallKey]; }

// User -1 maps to slot 0, user 2 to slot 3; this lookup never creates a slot, so reading an
// unknown user gives the caller's default.
TPrefs::TSlot* TPrefs::FindSlot(int user) {
    if (!mCurrent || user < -1) return nullptr;
    std::size_t slot = static_cast<std::size_t>(user + 1);
    return slot < mCurrent->size() ? &(*mCurrent)[slot] : nullptr;
}

// Accepts users -1 to kMaxSlot - 1 (1023); growing fills the gap with empty slots, so user 4 on a
// set of two slots makes it six.
TPrefs::TSlot* TPrefs::MakeSlot(int user) {
    if (!mCurrent) SetCurrent();
    if (user < -1 || user + 1 > static_cast<int>(kMaxSlot)) {
        WriteDbg("Preference user %d is out of range", user);
        return nullptr;
    }
    std::size_t slot = static_cast<std::size_t>(user + 1);
    if (mCurrent->size() <= slot) mCurrent->resize(slot + 1);
    return &(*mCurrent)[slot];
}

// The default goes through text too, so a missing value and a stored one both come out of to_int.
int TPrefs::GetInt(str name, int defaultValue, int user) {
    return GetStr(name, str::getFormatted("%d", defaultValue), user).to_int();
}

void TPrefs::SetInt(str name, int value, int user, bool save) {
    SetStr(name, str::getFormatted("%d", value), user, save);
}

str TPrefs::GetStr(str name, str defaultValue, int user) {
    TSlot* slot = FindSlot(user);
    if (!slot) return defaultValue;
    auto it = slot->find(name);
    if (it == slot->end()) return defaultValue;
    return PayloadText(it->second);
}

void TPrefs::SetStr(str name, str value, int user, bool save) { SetValue(name, ToVec(value), user, save); }

int TPrefs::GetBinary(str name, void* buffer, unsigned int size, int user) {
    TSlot* slot = FindSlot(user);
    if (!slot) return 0;
    auto it = slot->find(name);
    if (it == slot->end()) return -1;
    TBytes const& value = it->second;
    if (!buffer || size < value.size()) return static_cast<int>(value.size());
    // An empty value is not copied, as its data() may be null.
    if (!value.empty()) std::memcpy(buffer, value.data(), value.size());
    return 0;
}

// A null pointer stores an empty value whatever size says.
void TPrefs::SetBinary(str name, void const* data, unsigned int size, int user, bool save) {
    unsigned char const* p = static_cast<unsigned char const*>(data);
    SetValue(name, p ? TBytes(p, p + size) : TBytes(), user, save);
}

void TPrefs::SetValue(str name, TBytes value, int user, bool save) {
    // A value the file cannot hold would end every later load at its chunk.
    std::size_t nameLength = name.length() + 1;
    // Name "vol" with a 4-byte value gives 2 + 4 + 4 = 10 plain bytes, enciphered to 10 / 8 * 8 +
    // 8 = 16; the check runs before MakeSlot, so a refused value creates no slot.
    if (nameLength > 0xFFFF || EncipheredLength(2 + nameLength + value.size()) > kMaxChunkLength) {
        WriteDbg("Preference %s is too large to be stored", name.c_str());
        return;
    }
    TSlot* slot = MakeSlot(user);
    if (!slot) return;
    (*slot)[name] = std::move(value);
    // Without save the change stays in memory until some later save writes the whole store.
    if (save) SavePrefs();
}

// Slot 0 is global, so the player count is the slot count less one; a set with only globals has
// none.
unsigned int TPrefs::GetNumUsers() {
    if (!mCurrent || mCurrent->empty()) return 0;
    return static_cast<unsigned int>(mCurrent->size() - 1);
}

// Slot is at least 1, so the global slot can never be removed; a user past the end is ignored.
void TPrefs::DeleteUser(unsigned int user) {
    if (!mCurrent) return;
    std::size_t slot = static_cast<std::size_t>(user) + 1;
    if (slot < mCurrent->size()) mCurrent->erase(mCurrent->begin() + static_cast<std::ptrdiff_t>(slot));
}

// ---- Writing ----

void TPrefs::AppendEncrypted(TBytes& out, TBytes const& plain) {
    // The chunk header written before this holds EncipheredLength of the plain size, and ReadChunk
    // frames the cipher by that length, so the two must agree.
    TBytes cipher = EncryptBytes(plain.data(), static_cast<unsigned int>(plain.size()));
    out.insert(out.end(), cipher.begin(), cipher.end());
}

namespace {

// Eight header bytes, tag then 32-bit little-endian length, matching the eight that ReadChunk
// needs before a payload.
void AppendChunkHeader(TPrefs::TBytes& out, char const* tag, std::size_t length) {
    out.insert(out.end(), tag, tag + 4);
    AppendU32(out, static_cast<unsigned int>(length));
}

} // namespace

// The key goes with its NUL: "abc" is 4 plain bytes, giving a length of 8.
void TPrefs::AppendKeyChunk(TBytes& out, str const& key) {
    TBytes plain = ToVec(key);
    AppendChunkHeader(out, "IKEY", EncipheredLength(plain.size()));
    AppendEncrypted(out, plain);
}

// One KVPR chunk per value, in the map's name order; name "vol" with a 2-byte value gives 2 + 4 +
// 2 = 8 plain bytes and a length of 16.
void TPrefs::GetChunk(TSlot const& slot, TBytes& out) {
    TBytes plain;
    for (auto const& [name, value] : slot) {
        plain.clear();
        unsigned int nameLength = name.length() + 1;
        AppendU16(plain, nameLength);
        plain.insert(plain.end(), name.c_str(), name.c_str() + nameLength);
        plain.insert(plain.end(), value.begin(), value.end());
        AppendChunkHeader(out, "KVPR", EncipheredLength(plain.size()));
        AppendEncrypted(out, plain);
    }
}

// The current install key's IKEY comes first, so a reader that adopts the first key gets this
// installation's; then each set is written as its IKEY followed by every slot's USER chunk and
// values, which writes the current key a second time.
TPrefs::TBytes TPrefs::BuildFile() {
    TBytes out;
    AppendKeyChunk(out, mInstallKey);
    std::size_t chunks = 1;
    for (auto const& [key, slots] : mSets) {
        AppendKeyChunk(out, key);
        ++chunks;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            // The USER payload is the 2-byte slot number in plain form; ReadChunk never deciphers
            // it.
            AppendChunkHeader(out, "USER", 2);
            AppendU16(out, static_cast<unsigned int>(i));
            GetChunk(slots[i], out);
            // One set of two slots holding 3 and 0 values gives 1 + 1 + (1 + 3) + (1 + 0) = 7, the
            // count LoadChunks reaches when it meets the tail.
            chunks += 1 + slots[i].size();
        }
    }
    TBytes count;
    AppendU32(count, static_cast<unsigned int>(chunks));
    // Four plain bytes of count give a TAIL length of 8.
    AppendChunkHeader(out, "TAIL", EncipheredLength(count.size()));
    AppendEncrypted(out, count);
    return out;
}

// Holds nest: each HoldSaves needs its own ReleaseSaves.
void TPrefs::HoldSaves() { ++mHold; }

void TPrefs::ReleaseSaves() {
    // A release without a hold does nothing; the flag is cleared before saving so that save is not
    // deferred again.
    if (mHold > 0 && --mHold == 0 && mPendingSave) {
        mPendingSave = false;
        SavePrefs();
    }
}

bool TPrefs::SavePrefs() {
    // A read-only or locked store writes nothing and records no pending save, even while held.
    if (!mWritable || mLocked) return false;
    // Reported as done though the write happens only at the last release.
    if (mHold > 0) {
        mPendingSave = true;
        return true;
    }
    // Without a configured key the file is still written, enciphered with
    // the key of the empty text: losing the player's data would be worse.
    if (mKeyString.length() == 0 && !mEmptyKeyNoted) {
        WriteDbg("Preferences are saved with the key of the empty text: no encryption key is set");
        mEmptyKeyNoted = true;
    }
    TBytes bytes = BuildFile();
    // A damaged file is kept aside as bad, a sound one as the previous form; when the write fails
    // mDamaged stays set, so the next attempt still keeps the damaged file aside.
    if (!nbAtomicSaveResourceKeeping(mFileName, bytes.data(), bytes.size(), mDamaged ? kKeepAsBad : kKeepAsPrevious))
        return false;
    // mWrongKey is left as the load set it.
    mDamaged = false;
    mRestored = false;
    return true;
}

// ---- Reading ----

bool TPrefs::ReadChunk(TReader& in, TBytes& payload, char* tag, bool* cleanEnd) {
    *cleanEnd = in.Remaining() == 0;
    // Only an input ending exactly here is a clean end: 1 to 7 trailing bytes are damage.
    if (in.Remaining() < 8) return false;
    unsigned char const* p = in.data + in.pos;
    std::memcpy(tag, p, 4);
    // The top byte is widened to unsigned before its shift so that bytes of 0x80 and above do not
    // overflow int.
    unsigned int length = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<unsigned int>(p[7]) << 24);
    // Remaining() is at least 8 here, so Remaining() - 8 cannot wrap, and comparing it avoids
    // adding length to pos.
    if (length == 0 || length > kMaxChunkLength || in.Remaining() - 8 < length) return false;
    // pos passes the frame before deciphering, so a chunk that frames but does not decipher leaves
    // pos above 0, which LoadChunks reads as a wrong key.
    in.pos += 8;
    payload.assign(in.data + in.pos, in.data + in.pos + length);
    in.pos += length;
    if (std::memcmp(tag, "USER", 4) == 0) return true;
    TBytes plain;
    if (!DecryptBytes(payload.data(), length, plain)) return false;
    payload.swap(plain);
    return true;
}

// On any damage the values read before it stay in mSets; the first chunk must be a readable IKEY.
bool TPrefs::LoadChunks(unsigned char const* data, std::size_t size, bool adoptFileKey, bool* whole) {
    if (whole) *whole = false;
    TReader in{data, size, 0};
    TBytes payload;
    char tag[4];
    bool cleanEnd = false;
    bool const read = ReadChunk(in, payload, tag, &cleanEnd);
    if (!read || std::memcmp(tag, "IKEY", 4) != 0) {
        // Read past (its frame whole) yet refused: it did not decipher.
        mWrongKey = !read && in.pos > 0 && tag[0] == 'I';
        return false;
    }

    // Every key read gets its set, empty or not, so that a file read and
    // written again comes out the same.
    str chunkKey = Lower(PayloadText(payload));
    mSets[chunkKey];
    // LoadPrefs asks for this when "install.txt" exists but is empty: the file's first key, which
    // BuildFile writes as the saving installation's, becomes this one's.
    if (adoptFileKey) {
        mInstallKey = chunkKey;
        SetCurrent();
    }
    // Values before any USER chunk go into slot 0, the global one.
    std::size_t slot = 0;
    std::size_t chunks = 1;
    // chunks counts the chunks read before the one being read, starting at 1 for the first IKEY: a
    // tail right after it must hold 1.
    for (;; ++chunks) {
        // Input ending on a chunk boundary without a tail gives true with *whole false; any other
        // failure gives false.
        if (!ReadChunk(in, payload, tag, &cleanEnd)) return cleanEnd;
        switch (TagOf(tag)) {
        case kTagTail: {
            // The last chunk: it counts the chunks before it, and nothing follows.
            if (payload.size() < 4) return false;
            unsigned int count = payload[0] | (payload[1] << 8) | (payload[2] << 16) |
                                 (static_cast<unsigned int>(payload[3]) << 24);
            // A count that disagrees, or bytes after the tail, make the whole read damaged.
            if (count != chunks || in.Remaining() != 0) return false;
            if (whole) *whole = true;
            return true;
        }
        case kTagValue: {
            // The name's length counts its NUL, which must lie inside the chunk.
            if (payload.size() < 2) return false;
            // For "vol" nameLength is 4: the name fills payload[2..4] and its NUL sits at
            // payload[1 + 4] = payload[5].
            std::size_t nameLength = payload[0] | (payload[1] << 8);
            if (nameLength == 0 || payload.size() < nameLength + 2 || payload[1 + nameLength] != 0) return false;
            str name(reinterpret_cast<char const*>(payload.data() + 2), nameLength - 1);
            TSlots& slots = mSets[chunkKey];
            // The slot named by the last USER chunk grows on demand; a later value of the same
            // name overwrites.
            if (slots.size() <= slot) slots.resize(slot + 1);
            slots[slot][name] = TBytes(payload.begin() + static_cast<std::ptrdiff_t>(2 + nameLength), payload.end());
            break;
        }
        case kTagUser: {
            if (payload.size() < 2) return false;
            slot = payload[0] | (payload[1] << 8);
            // Slot 1024 is the highest accepted.
            if (slot > kMaxSlot) return false;
            TSlots& slots = mSets[chunkKey];
            // An empty user slot is created too, so it survives a read and a rewrite.
            if (slots.size() < slot + 1) slots.resize(slot + 1);
            break;
        }
        case kTagKey:
            // Following USER and KVPR chunks go into this key's set.
            chunkKey = Lower(PayloadText(payload));
            mSets[chunkKey];
            break;
        // An unknown tag ends the load as damage.
        default:
            return false;
        }
    }
}

int TPrefs::ReadInstallFile(str* key) {
    TFile file;
    // A special resource counts as no file.
    if (nbIsSpecialResource(str("install.txt")) || !file.Open(str("install.txt"), kFileReadText)) return -1;
    TBytes text;
    unsigned char buffer[4096];
    unsigned long got;
    // Reading stops growing past kMaxFileSize; what was read so far is still used.
    while ((got = file.Read(buffer, sizeof buffer)) > 0) {
        text.insert(text.end(), buffer, buffer + got);
        if (text.size() > kMaxFileSize) break;
    }
    // An empty file gives 0: the caller then takes the install key from the preference file.
    if (text.empty()) return 0;
    *key = PayloadText(text);
    return 1;
}

void TPrefs::LoadPrefs() {
    mDamaged = false;
    mWrongKey = false;
    mRestored = false;
    mLocked = false;
    str fileKey;
    int install = ReadInstallFile(&fileKey);
    // The key from "install.txt" overrides the configured one; either way it is lower-cased to
    // match the keys read from files.
    if (install > 0) mInstallKey = fileKey;
    mInstallKey.downcase();
    // Taken before the file is read, so a missing or unreadable file still leaves a current set to
    // write into.
    SetCurrent();

    TBytes bytes;
    str why;
    EStoreRead read = nbReadStoreFile(mFileName, bytes, kMaxFileSize, &why);
    // A missing file is not damage: the store starts empty and the first save creates the file.
    if (read == kStoreMissing) return;
    if (read == kStoreNotPlain) {
        // A pipe would block the reader, a device never end: kept aside.
        WriteDbg("%s is not a plain file and is not read", DiskName(mFileName).c_str());
        mDamaged = true;
        return;
    }
    if (read != kStoreRead) {
        // Not ours to replace: a file another user left (one start with
        // sudo), or something far larger than a store. Said once, left as
        // it is; this run keeps its changes in memory only.
        WriteDbg("Preferences: %s is not read: %s. It is left as it is, and nothing is saved over it this run",
                 DiskName(mFileName).c_str(), why.c_str());
        mLocked = true;
        return;
    }
    // An old-form file is saved at once in the chunk form, unless it was rejected, in which case
    // it stays until some later save.
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '>') {
        LoadXMLPrefs();
        if (!mDamaged) SavePrefs();
        return;
    }
    bool whole = false;
    // The file's key is adopted only when "install.txt" exists but is empty, not when it is
    // missing.
    bool const clean = LoadChunks(bytes.data(), bytes.size(), install == 0, &whole);
    // A file without its tail was cut between two chunks when a save of
    // this store wrote it; the previous form it kept beside it, whole, is
    // then read instead. Without one (a file of an older build) it is read
    // as it stands.
    str const previous = mFileName + ".prev";
    // A file without a tail counts as cut only when a previous form exists beside it.
    bool const cut = clean && !whole && TFile::Exists(previous);
    // When restoring fails, what the current file gave before its damage stays loaded.
    if ((!clean || cut) && TFile::Exists(previous) && RestorePrevious(install == 0)) {
        str const disk = DiskName(mFileName);
        WriteDbg("Preferences: %s is %s; its previous form %s.prev is read instead, and the file is kept as %s.bad "
                 "at the next save",
                 disk.c_str(), clean ? "cut short" : "damaged", disk.c_str(), disk.c_str());
        // Marked damaged so the next save keeps the current file aside as ".bad".
        mDamaged = true;
        mRestored = true;
        return;
    }
    if (!clean) {
        if (mWrongKey)
            WriteDbg("Preferences: %s was written with another key and is not read", mFileName.c_str());
        else
            WriteDbg("Preferences: %s is damaged; what was read before the damage is kept", mFileName.c_str());
        mDamaged = true;
    } else if (GetNumUsers() == 0 && HasPlayersElsewhere()) {
        // A damaged byte in a stored install key moves every player into a
        // set that is never read; the game would open on a new player.
        WriteDbg("Preferences: %s holds no player for this installation but players for another; kept as damaged",
                 mFileName.c_str());
        mDamaged = true;
    }
}

// The sets, install key and wrong-key flag are kept aside first, so a failed restore puts back
// exactly what the damaged file gave.
bool TPrefs::RestorePrevious(bool adoptFileKey) {
    TBytes bytes;
    str why;
    if (nbReadStoreFile(mFileName + ".prev", bytes, kMaxFileSize, &why) != kStoreRead) return false;
    TSets kept;
    kept.swap(mSets);
    str const keptKey = mInstallKey;
    bool const keptWrongKey = mWrongKey;
    // mCurrent still points into the swapped-out map; it must point into the fresh one before
    // loading.
    SetCurrent();
    bool whole = false;
    // A previous form must itself end with its tail: a cut one is refused.
    if (LoadChunks(bytes.data(), bytes.size(), adoptFileKey, &whole) && whole) {
        mWrongKey = false;
        return true;
    }
    mSets.swap(kept);
    mInstallKey = keptKey;
    mWrongKey = keptWrongKey;
    SetCurrent();
    return false;
}

namespace {

// The check number of the legacy form: each byte, sign-extended, shifted
// into one of the four byte places in turn and combined by exclusive or.
int LegacyCheckNumber(str const& text) {
    // "AB" gives 0x41 ^ (0x42 << 8) = 0x4241; a byte such as 0xE9 becomes 0xFFFFFFE9 before its
    // shift and so flips the higher bytes as well.
    unsigned int check = 0;
    char const* p = text.c_str();
    unsigned int n = text.length();
    for (unsigned int i = 0; i < n; ++i) {
        int byte = static_cast<signed char>(p[i]);
        check ^= static_cast<unsigned int>(byte) << (8 * (i % 4));
    }
    // Returned as int to compare with atoi of the stored check text.
    return static_cast<int>(check);
}

} // namespace

void TPrefs::LoadXMLPrefs() {
    TXmlNode file;
    file.ParseFile(mFileName.c_str());
    TXmlNode decoded;
    TXmlNode* document = &file;
    // With a key the real document is enciphered in data1's "data" attribute and checked against
    // data2's; without one the parsed file is itself the document.
    if (mKeyString.length() > 0) {
        TXmlNode* data1 = file.GetChild("data1");
        TXmlNode* data2 = file.GetChild("data2");
        str text;
        if (data1 && data2) text = DecryptStr(data1->GetAttribute("data"));
        // A missing element, empty decrypted text or a mismatched check loads nothing and marks
        // the file damaged.
        if (!data1 || !data2 || text.length() == 0 ||
            std::atoi(data2->GetAttribute("data").c_str()) != LegacyCheckNumber(text)) {
            WriteDbg("Preferences: the old form of %s does not check out and is ignored", mFileName.c_str());
            mDamaged = true;
            return;
        }
        decoded.ParseString(text.c_str());
        document = &decoded;
    }

    str name;
    TXmlNode* install = nullptr;
    bool first = true;
    str fileKey;
    int installFile = ReadInstallFile(&fileKey);
    if (installFile > 0) mInstallKey = Lower(fileKey);
    document->ResetChildren();
    while (document->GetNextChild(&name, &install)) {
        if (!(name == str("install"))) continue;
        str key = Lower(install->GetAttribute("nbinstallkey"));
        // As in the chunk form, the file's first install key is adopted only when "install.txt" is
        // empty.
        if (first && installFile == 0) mInstallKey = key;
        first = false;
        TSlots& slots = mSets[key];
        str slotName;
        TXmlNode* slotNode = nullptr;
        std::size_t k = 0;
        install->ResetChildren();
        // Slots are numbered by child order, whatever the elements' names, up to slot kMaxSlot;
        // every attribute becomes a text value with its NUL.
        while (install->GetNextChild(&slotName, &slotNode) && k <= kMaxSlot) {
            if (slots.size() < k + 1) slots.resize(k + 1);
            str attribute, value;
            slotNode->ResetAttributes();
            while (slotNode->GetNextAttribute(&attribute, &value)) slots[k][attribute] = ToVec(value);
            ++k;
        }
    }
    // Taken again as mInstallKey may have changed above.
    SetCurrent();
}
