// TPrefs: named values for the game as a whole and for each player profile,
// kept enciphered in the one resource "user:prefs.dat".
//
// Values live in numbered slots: slot 0 holds the global values (user -1),
// slot n + 1 the values of user n. The file holds one set of slots per
// install key; the set of this installation's key is the current one, the
// others are kept and written back unchanged.
//
// The file is a sequence of chunks: a four-letter tag, a 32-bit little-endian
// payload length, the payload. "IKEY" holds an install key, "USER" a 16-bit
// slot number (not enciphered), "KVPR" one value (16-bit name length with
// the name's NUL, the name, the value's bytes). Enciphered payloads are the
// raw TEncrypt output. An older XML form of the file is read and converted.
//
// The last chunk, "TAIL", holds the number of chunks before it (32-bit
// little-endian, enciphered): a file cut between two chunks lacks it. Each
// save keeps the file it replaces as "<name>.prev"; a file found cut (or
// damaged) is read from that one instead, and kept aside as "<name>.bad" by
// the next save. Readers that know no "TAIL" stop there, having read all.
#pragma once

#include "nblib/base/str.h"
#include "nblib/store/atomic_save.h"
#include "nblib/store/encrypt.h"

#include <cstddef>
#include <map>
#include <vector>

class TPrefs : public TEncrypt {
public:
    typedef std::vector<unsigned char> TBytes;
    typedef std::map<str, TBytes> TSlot;    // value name -> value bytes
    typedef std::vector<TSlot> TSlots;      // slot 0: global values
    typedef std::map<str, TSlots> TSets;    // install key (lower case) -> slots

    // Chunk payloads longer than this, and empty ones, are damage.
    static constexpr unsigned int kMaxChunkLength = 0x400000;
    // Highest slot number a file may hold (slot 1024 = user 1023).
    static constexpr unsigned int kMaxSlot = 1024;

    // Keys itself with the configured "encryptionkey", takes the install key
    // from "installkey" ("unknown" when empty) and loads "user:prefs.dat".
    explicit TPrefs(bool writable);
    // The same over another file and key (the tools and the tests).
    TPrefs(bool writable, str key, str fileName, str installKey);
    ~TPrefs();

    int GetInt(str name, int defaultValue, int user);
    void SetInt(str name, int value, int user, bool save);
    str GetStr(str name, str defaultValue, int user);
    void SetStr(str name, str value, int user, bool save);
    // 0 when the slot does not exist, -1 when it lacks the name, the value's
    // size when buffer is null or too small; otherwise copies and returns 0.
    int GetBinary(str name, void* buffer, unsigned int size, int user);
    void SetBinary(str name, void const* data, unsigned int size, int user, bool save);

    unsigned int GetNumUsers();
    // Removes user's slot; later users move down by one. Writes nothing.
    void DeleteUser(unsigned int user);

    // Writes the file atomically. True when the file now holds the store;
    // false when the store is read-only or the write failed (the old file is
    // then untouched). Without a key the file is enciphered with the key of
    // the empty text, as the store reads it back.
    bool SavePrefs();
    void LoadPrefs();
    void LoadXMLPrefs();

    // Changes made while saves are held are written by one save when the
    // last hold is released (when any change asked for a save): a change
    // made of several values reaches the disk whole or not at all.
    // TPrefsSaveHold holds them for a scope.
    void HoldSaves();
    void ReleaseSaves();

    // The string's bytes with the terminating NUL.
    static TBytes ToVec(str const& text);

    // ---- The file form, for the tools, the fuzzer and the tests. ----

    // Reads the chunk form from memory into the sets. Keeps what was read
    // before any damage; false when the bytes did not load cleanly.
    // *whole, when given, tells whether the bytes ended with the tail chunk
    // that counts every chunk before it.
    bool LoadChunks(unsigned char const* data, std::size_t size, bool adoptFileKey, bool* whole = nullptr);
    // The whole file as SavePrefs writes it.
    TBytes BuildFile();

    TSets const& GetSets() const { return mSets; }
    str GetInstallKey() const { return mInstallKey; }
    // True when the last load met damage (the file is kept aside on save).
    bool IsDamaged() const { return mDamaged; }
    // True when that damage was a whole first entry that does not decipher
    // with this key: the file was most likely written with another key.
    bool IsWrongKey() const { return mWrongKey; }
    // True when the file was cut or damaged and its previous form was read.
    bool IsRestored() const { return mRestored; }
    // True when the file is there but could not be read (another user's,
    // too large, not a plain file): the store never writes over it.
    bool IsLocked() const { return mLocked; }

private:
    struct TReader;
    bool ReadChunk(TReader& in, TBytes& payload, char* tag, bool* cleanEnd);
    void GetChunk(TSlot const& slot, TBytes& out);
    void AppendEncrypted(TBytes& out, TBytes const& plain);
    void AppendKeyChunk(TBytes& out, str const& key);
    void SetCurrent();
    // The user's slot, or null.
    TSlot* FindSlot(int user);
    // The user's slot, created with the slots before it; null when the user
    // number lies outside what a file can hold.
    TSlot* MakeSlot(int user);
    void SetValue(str name, TBytes value, int user, bool save);
    // True when a set other than the current one holds a player.
    bool HasPlayersElsewhere() const;
    // "install.txt": 1 with content (taken), 0 empty, -1 missing.
    int ReadInstallFile(str* key);

    TSets mSets;
    TSlots* mCurrent;
    str mKeyString;
    str mFileName;
    str mInstallKey;
    bool mWritable;
    bool mDamaged;
    bool mWrongKey = false;
    bool mRestored = false;
    bool mLocked = false;
    int mHold = 0;
    bool mPendingSave = false;
    // Reads "<file>.prev" in place of a file found cut; true when it was whole.
    bool RestorePrevious(bool adoptFileKey);
    bool mEmptyKeyNoted;  // the save without a key was reported once
};

// Holds the preference store's saves for a scope.
using TPrefsSaveHold = TSaveHold<TPrefs>;
