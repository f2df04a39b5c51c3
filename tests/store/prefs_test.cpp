/*
 * Exercises TPrefs, the per-user preference store kept in prefs.dat in the user folder. The file
 * is a run of chunks, each made of a four-letter tag, a little-endian length and a payload:
 * enciphered IKEY chunks name install-key sets, raw USER chunks open a slot, enciphered KVPR
 * chunks hold one name and value, and an enciphered TAIL ends a whole file. ChunkWriter forges
 * such files, damaged ones included, and Chunks walks their headers. The tests cover round trips,
 * slot and size limits, damaged, cut, legacy and unreadable files, and saves that fail or crash
 * midway, with damaged files kept as prefs.dat.bad and the previous good one as prefs.dat.prev.
 */
#include "nblib/store/prefs.h"

#include "nblib/files/xml.h"
#include "prefs_userdir.h"
#include "tests/support/legacyprefs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>

using namespace storetest;

namespace {

// Appends the low bytes of v, least significant first; for example, v = 0x0102 with 2 bytes gives
// 02 01.
void AppendLe(Bytes& out, unsigned int v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Returns the bytes of s with a terminating NUL unless nul is false; names and values are stored
// with their NUL.
Bytes Text(std::string const& s, bool nul = true) {
    Bytes b(s.begin(), s.end());
    if (nul) b.push_back(0);
    return b;
}

// Builds chunk files by hand, damaged ones included.
struct ChunkWriter {
    // The cipher is shared, so copies of a writer, such as those the good() lambda returns,
    // encipher with the same key object.
    explicit ChunkWriter(char const* key = kKey) : cipher(std::make_shared<TEncrypt>(str(key))) {}
    // Writes the tag, a four-byte length and the payload unchanged. A non-negative length
    // overrides the real payload size, which lets a test declare a length that does not match what
    // follows.
    ChunkWriter& Raw(char const* tag, Bytes const& payload, long length = -1) {
        out.insert(out.end(), tag, tag + 4);
        AppendLe(out, length < 0 ? static_cast<unsigned int>(payload.size()) : static_cast<unsigned int>(length), 4);
        out.insert(out.end(), payload.begin(), payload.end());
        return *this;
    }
    // Enciphers the payload before framing it, first asking for the output size with no buffer and
    // then filling a buffer of that size; the enciphered length can exceed the plain one.
    ChunkWriter& Enc(char const* tag, Bytes const& plain) {
        unsigned int n = cipher->EncryptBinary(plain.data(), static_cast<unsigned int>(plain.size()), nullptr, 0, false);
        Bytes enc(n);
        cipher->EncryptBinary(plain.data(), static_cast<unsigned int>(plain.size()), enc.data(), n, false);
        return Raw(tag, enc);
    }
    ChunkWriter& Key(std::string const& key) { return Enc("IKEY", Text(key)); }
    // A slot chunk is not enciphered, and its payload is the slot number in two little-endian
    // bytes. File slot 0 holds game values, read back at index -1, and file slot n holds player n
    // - 1.
    ChunkWriter& User(unsigned int slot) {
        Bytes p;
        AppendLe(p, slot, 2);
        return Raw("USER", p);
    }
    // Builds a value record: the name length in two bytes counting the NUL, then the name and the
    // value, each NUL-terminated. nameLength overrides the counted length to forge bad records.
    ChunkWriter& Value(std::string const& name, std::string const& value, int nameLength = -1) {
        Bytes p;
        AppendLe(p, nameLength < 0 ? static_cast<unsigned int>(name.size() + 1) : static_cast<unsigned int>(nameLength), 2);
        Bytes n = Text(name), v = Text(value);
        p.insert(p.end(), n.begin(), n.end());
        p.insert(p.end(), v.begin(), v.end());
        return Enc("KVPR", p);
    }
    std::shared_ptr<TEncrypt> cipher;
    Bytes out;
};

// Chunks of a file as (tag, payload length, offset of payload).
struct Chunk {
    std::string tag;
    unsigned int length;
    std::size_t offset;
};
// Walks chunk headers from the start and stops when fewer than eight bytes remain. Each entry
// records where its payload begins, eight bytes after the header.
std::vector<Chunk> Chunks(Bytes const& file) {
    std::vector<Chunk> chunks;
    std::size_t pos = 0;
    while (pos + 8 <= file.size()) {
        // Bytes 4 to 7 of the header hold the length, little-endian.
        unsigned int length = file[pos + 4] | file[pos + 5] << 8 | file[pos + 6] << 16 | file[pos + 7] << 24;
        chunks.push_back({std::string(file.begin() + pos, file.begin() + pos + 4), length, pos + 8});
        pos += 8 + length;
    }
    return chunks;
}

class Prefs : public UserFolder {};

} // namespace

// Without a file, the store starts with no players and returns each default, and constructing it
// writes nothing to disk.
TEST_F(Prefs, NewStoreIsEmpty) {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetNumUsers(), 0u);
    EXPECT_EQ(prefs.GetInt(str("volume"), 42, -1), 42);
    EXPECT_EQ(prefs.GetStr(str("name"), str("none"), 3), str("none"));
    EXPECT_EQ(prefs.GetBinary(str("blob"), nullptr, 0, -1), 0);
    EXPECT_FALSE(fs::exists(User("prefs.dat")));
}

TEST_F(Prefs, EveryValueTypeRoundTripsForManyUsers) {
    Bytes blob = {0, 1, 2, 0xFF, 0, 0x80, 7};
    {
        TPrefs prefs(true);
        // A last argument of true saves at once; the other calls only change memory until
        // SavePrefs.
        prefs.SetInt(str("volume"), 7, -1, true);
        // The lowest int, a UTF-8 string with XML-special characters, an empty string, binary data
        // with NUL bytes and an empty binary value must all come back unchanged.
        prefs.SetInt(str("negative"), -2147483647 - 1, -1, false);
        prefs.SetStr(str("title"), str("Caf\xC3\xA9 <&>\"'"), -1, false);
        prefs.SetStr(str("empty"), str(""), -1, false);
        prefs.SetBinary(str("blob"), blob.data(), static_cast<unsigned int>(blob.size()), -1, false);
        prefs.SetBinary(str("none"), nullptr, 0, -1, false);
        // Forty players make the user count 40, since setting a slot creates every slot below it.
        for (int u = 0; u < 40; ++u) {
            prefs.SetStr(str("name"), str::getFormatted("player %d", u), u, false);
            prefs.SetInt(str("level"), u * 3, u, false);
        }
        EXPECT_TRUE(prefs.SavePrefs());
    }
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetNumUsers(), 40u);
    EXPECT_EQ(prefs.GetInt(str("volume"), 0, -1), 7);
    EXPECT_EQ(prefs.GetInt(str("negative"), 0, -1), -2147483647 - 1);
    EXPECT_EQ(prefs.GetStr(str("title"), str(), -1), str("Caf\xC3\xA9 <&>\"'"));
    EXPECT_EQ(prefs.GetStr(str("empty"), str("default"), -1), str(""));
    Bytes got(blob.size());
    // GetBinary returns the stored size when the buffer is null or too small (here 7 for a 3-byte
    // buffer) and 0 once it has copied the value. An empty value gives 0 and an absent one gives
    // -1.
    EXPECT_EQ(prefs.GetBinary(str("blob"), nullptr, 0, -1), static_cast<int>(blob.size()));
    EXPECT_EQ(prefs.GetBinary(str("blob"), got.data(), 3, -1), static_cast<int>(blob.size()));
    EXPECT_EQ(prefs.GetBinary(str("blob"), got.data(), static_cast<unsigned int>(got.size()), -1), 0);
    EXPECT_EQ(got, blob);
    EXPECT_EQ(prefs.GetBinary(str("none"), got.data(), 0, -1), 0);
    EXPECT_EQ(prefs.GetBinary(str("missing"), got.data(), 0, -1), -1);
    for (int u = 0; u < 40; ++u) {
        EXPECT_EQ(prefs.GetStr(str("name"), str(), u), str::getFormatted("player %d", u));
        EXPECT_EQ(prefs.GetInt(str("level"), -1, u), u * 3);
    }
    // Values of one user are not those of another or of the game.
    EXPECT_EQ(prefs.GetInt(str("volume"), -5, 0), -5);
}

TEST_F(Prefs, FileLayout) {
    TPrefs prefs(true);
    prefs.SetInt(str("volume"), 7, -1, true);
    Bytes file = ReadFile(User("prefs.dat"));
    std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 5u);  // current key, the set's key, slot 0, one value, the tail
    EXPECT_EQ(chunks[0].tag, "IKEY");
    EXPECT_EQ(chunks[1].tag, "IKEY");
    EXPECT_EQ(chunks[2].tag, "USER");
    ASSERT_EQ(chunks[2].length, 2u);
    // Game values live in file slot 0, which is stored as two zero bytes.
    EXPECT_EQ(file[chunks[2].offset], 0);
    EXPECT_EQ(file[chunks[2].offset + 1], 0);
    // "volume" has 6 letters + NUL; the value "7" 1 letter + NUL: plain 2 + 7 + 2 = 11.
    EXPECT_EQ(chunks[3].tag, "KVPR");
    // The enciphered length is the plain length rounded down to a multiple of eight, plus eight:
    // 11 / 8 * 8 + 8 = 16.
    EXPECT_EQ(chunks[3].length, 11u / 8 * 8 + 8);
    EXPECT_EQ(chunks[4].tag, "TAIL");
    // The tail's payload ends exactly at the end of the file, so no stray bytes follow.
    EXPECT_EQ(chunks.back().offset + chunks.back().length, file.size());

    // A name of length 5 with a 3-byte value: plain 2 + 6 + 3 = 11 -> 16.
    TPrefs other(true);
    Bytes v = {1, 2, 3};
    other.SetBinary(str("abcde"), v.data(), 3, -1, true);
    // The second store loads the first store's file before saving, so this loop checks volume's
    // value chunk as well as the one for abcde.
    for (Chunk const& c : Chunks(ReadFile(User("prefs.dat"))))
        if (c.tag == "KVPR" && c.length != 16u) ADD_FAILURE() << "KVPR chunk of " << c.length;
}

// Slots -1 to 4 and a saving SetInt produce the first file. Loading it and then building or saving
// again must reproduce it byte for byte, so a read and write loses and reorders nothing.
TEST_F(Prefs, SecondLoadAndSaveIsByteIdentical) {
    {
        TPrefs prefs(true);
        for (int u = -1; u < 5; ++u) prefs.SetStr(str("k"), str::getFormatted("%d", u), u, false);
        prefs.SetInt(str("z"), 1, -1, true);
    }
    Bytes first = ReadFile(User("prefs.dat"));
    TPrefs again(true);
    EXPECT_EQ(again.BuildFile(), first);
    EXPECT_TRUE(again.SavePrefs());
    EXPECT_EQ(ReadFile(User("prefs.dat")), first);
}

TEST_F(Prefs, UsersGrowAndDelete) {
    // With false, changes stay in memory and SavePrefs reports false.
    TPrefs prefs(false);
    prefs.SetStr(str("name"), str("c"), 2, false);
    EXPECT_EQ(prefs.GetNumUsers(), 3u);
    prefs.SetStr(str("name"), str("b"), 1, false);
    prefs.SetStr(str("name"), str("a"), 0, false);
    // Deleting slot 0 moves later players down one slot, so b now sits at 0 and c at 1. An index
    // past the end, such as 7, changes nothing.
    prefs.DeleteUser(0);
    EXPECT_EQ(prefs.GetNumUsers(), 2u);
    EXPECT_EQ(prefs.GetStr(str("name"), str(), 0), str("b"));
    EXPECT_EQ(prefs.GetStr(str("name"), str(), 1), str("c"));
    prefs.DeleteUser(7);
    EXPECT_EQ(prefs.GetNumUsers(), 2u);
    // Read-only: nothing reached the disk.
    EXPECT_FALSE(prefs.SavePrefs());
    EXPECT_FALSE(fs::exists(User("prefs.dat")));
}

TEST_F(Prefs, SlotLimits) {
    {
        TPrefs prefs(true);
        // Index 1023 is the last player and file slot 1024; setting it creates all 1024 players,
        // while index 1024 and any index below -1 are refused without storing.
        prefs.SetInt(str("last"), 1023, 1023, false);  // slot 1024, the highest a file holds
        prefs.SetInt(str("beyond"), 1, 1024, false);   // refused
        prefs.SetInt(str("below"), 1, -2, false);      // refused
        EXPECT_EQ(prefs.GetNumUsers(), 1024u);
        EXPECT_EQ(prefs.GetInt(str("below"), -9, -2), -9);
        EXPECT_TRUE(prefs.SavePrefs());
    }
    TPrefs prefs(true);
    EXPECT_FALSE(prefs.IsDamaged());
    EXPECT_EQ(prefs.GetNumUsers(), 1024u);
    EXPECT_EQ(prefs.GetInt(str("last"), 0, 1023), 1023);

    // Values that could not be read back are not stored.
    std::string longName(70000, 'n');
    // A 70000-letter name cannot fit the two-byte name length field, whose largest value is 65535,
    // so the value is dropped.
    prefs.SetStr(str(longName.c_str()), str("x"), -1, false);
    EXPECT_EQ(prefs.GetStr(str(longName.c_str()), str("absent"), -1), str("absent"));
    // A value of kMaxChunkLength bytes cannot fit in a chunk once its name and length field are
    // added. A value 64 bytes shorter does fit and survives a reload.
    Bytes huge(TPrefs::kMaxChunkLength, 1);
    prefs.SetBinary(str("huge"), huge.data(), static_cast<unsigned int>(huge.size()), -1, false);
    EXPECT_EQ(prefs.GetBinary(str("huge"), nullptr, 0, -1), -1);
    Bytes big(TPrefs::kMaxChunkLength - 64, 2);
    prefs.SetBinary(str("big"), big.data(), static_cast<unsigned int>(big.size()), -1, true);
    TPrefs reread(true);
    EXPECT_EQ(reread.GetBinary(str("big"), nullptr, 0, -1), static_cast<int>(big.size()));
}

TEST_F(Prefs, InstallKeysKeepSeparateSets) {
    // InstallFile sets the install key that the store reads at construction; each key keeps its
    // own set of values in the same file.
    InstallFile("Alpha");
    {
        TPrefs a(true);
        a.SetStr(str("who"), str("alpha"), -1, true);
    }
    InstallFile("beta");
    {
        TPrefs b(true);
        EXPECT_EQ(b.GetStr(str("who"), str("none"), -1), str("none"));
        b.SetStr(str("who"), str("beta"), -1, true);
        // Both sets now live in the one file.
        EXPECT_EQ(b.GetSets().size(), 2u);
    }
    InstallFile("ALPHA");  // keys compare in lower case
    TPrefs a(true);
    EXPECT_EQ(a.GetStr(str("who"), str(), -1), str("alpha"));

    // An empty install file adopts the key at the start of the file.
    InstallFile("");
    TPrefs adopt(true);
    EXPECT_EQ(adopt.GetInstallKey(), str("beta"));  // the last writer's key leads the file
    EXPECT_EQ(adopt.GetStr(str("who"), str(), -1), str("beta"));

    // Without one the configured key is used, "unknown" when none is.
    NoInstallFile();
    // Configured keys are lowered as well, so Beta finds the beta set.
    TConfig::SetConfig(str(TConfig::kInstallKey), str("Beta"));
    TPrefs configured(true);
    EXPECT_EQ(configured.GetStr(str("who"), str(), -1), str("beta"));
    TConfig::SetConfig(str(TConfig::kInstallKey), str(""));
    TPrefs unknown(true);
    EXPECT_EQ(unknown.GetInstallKey(), str("unknown"));
}

TEST_F(Prefs, DamagedFilesKeepWhatCameBeforeTheDamage) {
    auto good = [] {
        ChunkWriter w;
        // A whole good prefix: the key chunk, the set's key, game value a = 1 in file slot 0, and
        // b = 2 for player 0 in file slot 1. Each case appends damage after this prefix, and any c
        // = 3 behind the damage must not be read.
        w.Key("unknown").Key("unknown").User(0).Value("a", "1").User(1).Value("b", "2");
        return w;
    };
    struct Case {
        char const* what;
        Bytes file;
        int usersKept;  // -1: nothing loaded at all
    };
    std::vector<Case> cases;
    // A zero-length value chunk stops reading there, so c is lost while a and b are kept.
    cases.push_back({"length 0", good().Raw("KVPR", {}).Value("c", "3").out, 1});
    // The declared length is one past the limit, while 16 bytes follow.
    cases.push_back({"length above the limit", good().Raw("KVPR", Bytes(16), TPrefs::kMaxChunkLength + 1).out, 1});
    // 16 bytes are declared but only 5 are present.
    cases.push_back({"payload cut short", good().Raw("KVPR", Bytes(5), 16).out, 1});
    {
        Bytes cut = good().out;
        // Three bytes of a next header, too few for a whole header.
        cut.insert(cut.end(), {'K', 'V', 'P'});
        cases.push_back({"header cut short", cut, 1});
    }
    cases.push_back({"unknown tag", good().Enc("XXXX", Text("x")).Value("c", "3").out, 1});
    {
        // A well-formed value under a tag damaged past its first letter.
        Bytes p;
        AppendLe(p, 2, 2);
        Bytes const c = Text("c"), v = Text("3");
        p.insert(p.end(), c.begin(), c.end());
        p.insert(p.end(), v.begin(), v.end());
        cases.push_back({"value tag with a wrong last letter", good().Enc("KVPX", p).out, 1});
    }
    // A wrong last letter is damage for slot and key chunks too, so tags must match in full.
    cases.push_back({"slot tag with a wrong last letter", good().Raw("USEX", Bytes{2, 0}).Value("c", "3").out, 1});
    cases.push_back({"key tag with a wrong last letter", good().Enc("IKEX", Text("unknown")).Value("c", "3").out, 1});
    // When the very first tag is wrong, nothing is loaded at all.
    cases.push_back({"first tag with a wrong last letter",
                     ChunkWriter().Enc("IKEZ", Text("unknown")).User(0).Value("a", "1").out, -1});
    // These give a name length that leaves out the NUL, a length of 200 that runs past the record,
    // and a length of 0.
    cases.push_back({"name without its NUL", good().Value("abc", "", 3).out, 1});
    cases.push_back({"name longer than the chunk", good().Value("abc", "", 200).out, 1});
    cases.push_back({"name length 0", good().Value("abc", "", 0).out, 1});
    // One byte cannot even hold the two-byte name length.
    cases.push_back({"short value record", good().Enc("KVPR", Bytes{1}).out, 1});
    // File slot 1025 is one past the highest, which is 1024.
    cases.push_back({"slot 1025", good().User(1025).Value("c", "3").out, 1});
    cases.push_back({"short slot record", good().Raw("USER", Bytes{1}).out, 1});
    // 16 bytes that do not decipher under the key.
    cases.push_back({"does not decipher", good().Raw("KVPR", Bytes(16, 0x55)).out, 1});
    cases.push_back({"wrong key", ChunkWriter("OtherKey1234").Key("unknown").User(0).Value("a", "1").out, -1});
    cases.push_back({"first chunk not a key", ChunkWriter().User(0).Value("a", "1").out, -1});
    cases.push_back({"zero-length file", Bytes(), -1});
    cases.push_back({"garbage", Text("this is not a preference file at all", false), -1});

    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(User("prefs.dat"), c.file);
        // The old .bad copy is removed so that the check below sees this case's file.
        fs::remove(User("prefs.dat.bad"));
        TPrefs prefs(true);
        EXPECT_TRUE(prefs.IsDamaged());
        // Only a whole first entry that does not decipher points at the key.
        EXPECT_EQ(prefs.IsWrongKey(), std::string(c.what) == "wrong key");
        if (c.usersKept < 0) {
            EXPECT_EQ(prefs.GetNumUsers(), 0u);
            EXPECT_EQ(prefs.GetStr(str("a"), str("-"), -1), str("-"));
        } else {
            EXPECT_EQ(prefs.GetStr(str("a"), str("-"), -1), str("1"));
            EXPECT_EQ(prefs.GetStr(str("b"), str("-"), 0), str("2"));
            EXPECT_EQ(prefs.GetStr(str("c"), str("-"), 0), str("-"));
        }
        // The next save keeps the damaged file aside.
        EXPECT_TRUE(prefs.SavePrefs());
        // The save kept the damaged bytes as they were and wrote a good file in their place.
        EXPECT_EQ(ReadFile(User("prefs.dat.bad")), c.file);
        TPrefs reread(true);
        EXPECT_FALSE(reread.IsDamaged());
    }
}

TEST_F(Prefs, SlotNumberLimitIsInclusive) {
    // File slot 1024 is accepted as player 1023, which makes 1024 players.
    WriteFile(User("prefs.dat"), ChunkWriter().Key("unknown").Key("unknown").User(1024).Value("top", "1").out);
    TPrefs prefs(true);
    EXPECT_FALSE(prefs.IsDamaged());
    EXPECT_EQ(prefs.GetNumUsers(), 1024u);
    EXPECT_EQ(prefs.GetInt(str("top"), 0, 1023), 1);
}

TEST_F(Prefs, LegacyFormIsReadAndRewritten) {
    // The document: one install element per key, one child per slot.
    TXmlNode document;
    TXmlNode* install = document.CreateChild("install");
    // Keys are compared in lower case, so Unknown matches unknown, the key used when no install
    // file or configured key gives one.
    install->SetAttribute("nbinstallkey", "Unknown");
    // The global child holds game values and each user child holds one player slot, as the reads
    // of volume at -1 and name at 0 show.
    install->CreateChild("global")->SetAttribute("volume", "9");
    TXmlNode* user = install->CreateChild("user");
    user->SetAttribute("name", "Ada");
    TXmlNode* other = document.CreateChild("install");
    other->SetAttribute("nbinstallkey", "elsewhere");
    other->CreateChild("global")->SetAttribute("volume", "3");
    str text = document.AsString();

    for (bool goodCheck : {true, false}) {
        SCOPED_TRACE(goodCheck ? "valid check number" : "wrong check number");
        // The last argument shifts the check number: 0 gives a valid one and 1 a wrong one.
        str legacy = LegacyPrefsFile(str(kKey), text, goodCheck ? 0 : 1);
        ASSERT_EQ(std::string(legacy.c_str()).substr(0, 2), "<>");
        WriteText(User("prefs.dat"), legacy.c_str());
        fs::remove(User("prefs.dat.bad"));

        TPrefs prefs(true);
        Bytes now = ReadFile(User("prefs.dat"));
        if (goodCheck) {
            EXPECT_EQ(prefs.GetInt(str("volume"), 0, -1), 9);
            EXPECT_EQ(prefs.GetStr(str("name"), str(), 0), str("Ada"));
            // The second install element is kept as a set of its own.
            EXPECT_EQ(prefs.GetSets().size(), 2u);
            // Rewritten at once in the chunk form.
            ASSERT_GE(now.size(), 4u);
            EXPECT_EQ(std::string(now.begin(), now.begin() + 4), "IKEY");
            TPrefs reread(true);
            EXPECT_EQ(reread.GetStr(str("name"), str(), 0), str("Ada"));
        } else {
            // A wrong check number loads nothing and counts as damage. The file stays on disk
            // until the first save moves it to .bad.
            EXPECT_EQ(prefs.GetNumUsers(), 0u);
            EXPECT_TRUE(prefs.IsDamaged());
            EXPECT_EQ(std::string(now.begin(), now.end()), legacy.c_str());  // untouched until a save
            prefs.SetInt(str("volume"), 1, -1, true);
            Bytes bad = ReadFile(User("prefs.dat.bad"));
            EXPECT_EQ(std::string(bad.begin(), bad.end()), std::string(legacy.c_str()));
        }
    }
}

// Without a configured key every change is still kept: saved with the key of
// the empty text, said once on the debug output, and read back.
TEST_F(Prefs, EmptyKeySavesWithTheKeyOfTheEmptyText) {
    // An empty key is reported at construction. Saves then use the key derived from the empty
    // text, and the store says so once across all the saves below.
    TConfig::SetConfig(str(TConfig::kEncryptionKey), str(""));
    ::testing::internal::CaptureStderr();
    {
        TPrefs prefs(true);
        prefs.SetInt(str("volume"), 1, -1, true);
        prefs.SetStr(str("name"), str("ann"), 0, true);
        EXPECT_TRUE(prefs.SavePrefs());
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR: No encryption key set before TPrefs construction!"), std::string::npos);
    std::string const note = "saved with the key of the empty text";
    ASSERT_NE(err.find(note), std::string::npos) << err;
    EXPECT_EQ(err.find(note, err.find(note) + 1), std::string::npos) << err;  // once
    ASSERT_TRUE(fs::exists(User("prefs.dat")));
    ::testing::internal::CaptureStderr();
    // Reading with the same empty key finds the file whole.
    TPrefs again(true);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(again.IsDamaged());
    EXPECT_EQ(again.GetInt(str("volume"), 0, -1), 1);
    EXPECT_EQ(again.GetStr(str("name"), str(), 0), str("ann"));
    // The same file under a real key does not read.
    TConfig::SetConfig(str(TConfig::kEncryptionKey), str(kKey));
    ::testing::internal::CaptureStderr();
    // Under a real key the same file yields nothing, so the default 0 comes back.
    TPrefs keyed(false);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(keyed.GetInt(str("volume"), 0, -1), 0);
}

TEST_F(Prefs, KeyIsNeverWrittenToTheDebugOutput) {
    ::testing::internal::CaptureStderr();
    // A garbage file makes the store report damage; neither those reports nor the saved file may
    // contain the key text.
    WriteFile(User("prefs.dat"), Text("garbage"));
    TPrefs prefs(true);
    prefs.SetInt(str("v"), 1, -1, true);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(kKey), std::string::npos);
    Bytes file = ReadFile(User("prefs.dat"));
    // Searches the raw saved bytes for the key's letters.
    EXPECT_EQ(std::search(file.begin(), file.end(), kKey, kKey + std::strlen(kKey)), file.end());
}

TEST_F(Prefs, CrashWhileSavingKeepsTheLastGoodFile) {
    {
        TPrefs prefs(true);
        prefs.SetInt(str("good"), 1, -1, true);
    }
    Bytes last = ReadFile(User("prefs.dat"));

    // Each fault kills the save at a different point: SavePrefs reports failure, the temporary
    // file stays behind, and prefs.dat keeps its last good bytes.
    for (EAtomicSaveFault fault : {kAtomicSaveDieMidWrite, kAtomicSaveDieBeforeRename}) {
        SCOPED_TRACE(fault);
        {
            TPrefs prefs(true);
            // The fault is set after loading and reset before the store's scope ends.
            nbSetAtomicSaveFault(fault);
            prefs.SetInt(str("good"), 2, -1, true);
            EXPECT_FALSE(prefs.SavePrefs());
            nbSetAtomicSaveFault(kAtomicSaveNormal);
        }
        EXPECT_FALSE(Temporaries().empty());  // what the dead saves left
        // The leftovers are removed so that the next round and the later count start from none.
        for (fs::path const& t : Temporaries()) fs::remove(t);
        EXPECT_EQ(ReadFile(User("prefs.dat")), last);
        TPrefs reread(true);
        EXPECT_FALSE(reread.IsDamaged());
        EXPECT_EQ(reread.GetInt(str("good"), 0, -1), 1);
    }

    // A stale temporary file does not stand in the way of the next save,
    // which leaves none of its own.
    WriteText(User(".prefs.dat.AAAAAA.tmp"), "stale");
    {
        TPrefs prefs(true);
        prefs.SetInt(str("good"), 3, -1, true);
    }
    // Only the stale file remains: the save removed its own temporary and left the stale one
    // untouched.
    EXPECT_EQ(Temporaries().size(), 1u);
    EXPECT_EQ(ReadFile(User(".prefs.dat.AAAAAA.tmp")), Text("stale", false));
    EXPECT_EQ(TPrefs(true).GetInt(str("good"), 0, -1), 3);

    // A zero-length file (what an interrupted plain overwrite leaves): an
    // empty store, the empty file kept aside, and the next save writes whole.
    WriteFile(User("prefs.dat"), Bytes());
    {
        TPrefs prefs(true);
        // A zero-length file counts as damage, so the store starts empty and the saving SetInt
        // moves the empty file to .bad.
        EXPECT_TRUE(prefs.IsDamaged());
        prefs.SetInt(str("fresh"), 4, -1, true);
    }
    EXPECT_TRUE(fs::exists(User("prefs.dat.bad")));
    EXPECT_EQ(TPrefs(true).GetInt(str("fresh"), 0, -1), 4);
}

TEST_F(Prefs, FailedSaveIsReportedAndKeepsTheOldFile) {
    {
        TPrefs prefs(true);
        prefs.SetInt(str("good"), 1, -1, true);
    }
    Bytes last = ReadFile(User("prefs.dat"));
    TPrefs prefs(true);
    prefs.SetInt(str("good"), 2, -1, false);
    // The temporary file fails to open, so SavePrefs returns false, says why on stderr, and
    // prefs.dat keeps the file holding 1.
    nbSetAtomicSaveFault(kAtomicSaveFailTemporary);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(prefs.SavePrefs());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("temporary file does not open"), std::string::npos);
    EXPECT_EQ(ReadFile(User("prefs.dat")), last);
}

TEST_F(Prefs, ToolPrintsTheFile) {
    {
        TPrefs prefs(true);
        prefs.SetInt(str("volume"), 7, -1, false);
        Bytes blob = {0, 0xAB};
        prefs.SetBinary(str("blob"), blob.data(), 2, 0, false);
        prefs.SetStr(str("name"), str("Ada"), 0, true);
    }
    int status = -1;
    // RunTool runs prefstool on the file and returns its output and exit status.
    std::string out = RunTool("prefstool dump " + User("prefs.dat").string(), &status);
    EXPECT_EQ(status, 0) << out;
    // Two slots, the game slot and player 0: game values print under the set, player values under
    // user 0, and binary values as a size followed by hex bytes.
    EXPECT_NE(out.find("install key \"unknown\": 2 slot(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("    volume = \"7\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  user 0\n    blob = [2 bytes] 00 ab\n    name = \"Ada\""), std::string::npos) << out;
    // The key never appears in the dump.
    EXPECT_EQ(out.find(kKey), std::string::npos);

    WriteFile(User("prefs.dat"), Text("garbage"));
    out = RunTool("prefstool dump " + User("prefs.dat").string(), &status);
    // A garbage file makes the tool exit with a nonzero status and say damaged.
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("damaged"), std::string::npos) << out;
}

TEST_F(Prefs, SavingCreatesTheMissingUserFolder) {
    fs::remove_all(root / "user");
    // Three missing levels of folder are created on the first save.
    TFile::mUserDir = str((root / "user" / "deeper" / "still").c_str());
    TPrefs prefs(true);
    prefs.SetInt(str("v"), 5, -1, true);
    EXPECT_TRUE(fs::exists(root / "user" / "deeper" / "still" / "prefs.dat"));
    EXPECT_EQ(TPrefs(true).GetInt(str("v"), 0, -1), 5);
}

TEST_F(Prefs, PlayersOnlyUnderAnotherKeyAreDamage) {
    // One flipped letter in the stored key: every player under a key that is never read.
    Bytes const moved = ChunkWriter().Key("unknown").Key("unknowm").User(0).Value("g", "1").User(1).Value("n", "Ann").out;
    // The current key chunk reads unknown, but the set's key is unknowm, so the set holding both
    // players belongs to a key this installation never uses.
    WriteFile(User("prefs.dat"), moved);
    ::testing::internal::CaptureStderr();
    {
        TPrefs prefs(true);
        std::string const err = ::testing::internal::GetCapturedStderr();
        // The store says so, treats the file as damage with no players, and its save keeps the
        // file aside.
        EXPECT_NE(err.find("holds no player for this installation"), std::string::npos) << err;
        EXPECT_TRUE(prefs.IsDamaged());
        EXPECT_EQ(prefs.GetNumUsers(), 0u);
        EXPECT_TRUE(prefs.SavePrefs());
        EXPECT_EQ(ReadFile(User("prefs.dat.bad")), moved);
    }

    // Other keys' sets beside players of our own, or beside no players at all, are normal.
    fs::remove(User("prefs.dat.bad"));
    // In the first file our set has a named player in file slot 1 and the other key's set has only
    // empty slots; in the second, our set and the other's hold only game values. Neither counts as
    // damage, and a save sets nothing aside.
    for (Bytes const& file :
         {ChunkWriter().Key("unknown").Key("unknown").User(0).User(1).Value("n", "Bo").Key("other").User(0).User(1).out,
          ChunkWriter().Key("unknown").Key("unknown").User(0).Value("g", "1").Key("other").User(0).Value("g", "2").out}) {
        WriteFile(User("prefs.dat"), file);
        TPrefs prefs(true);
        EXPECT_FALSE(prefs.IsDamaged());
        EXPECT_TRUE(prefs.SavePrefs());
        EXPECT_FALSE(fs::exists(User("prefs.dat.bad")));
    }
}

TEST_F(Prefs, ANamedPipeIsNotReadButKeptAside) {
    // Opening a pipe without a writer would wait for ever.
    ASSERT_EQ(::mkfifo(User("prefs.dat").c_str(), 0600), 0);
    // install.txt is then mapped to this second pipe, so the install key lookup meets a pipe too
    // and falls back to unknown.
    ASSERT_EQ(::mkfifo((root / "work" / "install.txt").c_str(), 0600), 0);
    TFile::mResourceMap[str("install.txt")] = str((root / "work" / "install.txt").c_str());
    TPrefs prefs(true);
    EXPECT_TRUE(prefs.IsDamaged());
    EXPECT_EQ(prefs.GetInstallKey(), str("unknown"));
    prefs.SetStr(str("a"), str("1"), -1, false);
    EXPECT_TRUE(prefs.SavePrefs());
    // The save moves the pipe itself to .bad and writes a regular prefs.dat.
    EXPECT_TRUE(fs::is_fifo(User("prefs.dat.bad")));
    EXPECT_TRUE(fs::is_regular_file(User("prefs.dat")));
    TPrefs reread(true);
    EXPECT_EQ(reread.GetStr(str("a"), str("-"), -1), str("1"));
}

namespace {

// What the store writes on the debug output (stderr) while it lives.
class StderrCapture {
public:
    // Flushes stdio first so that earlier text goes to the old stderr, keeps a duplicate of
    // descriptor 2, then points 2 at the file; the file's own descriptor is closed once it has
    // been duplicated.
    explicit StderrCapture(fs::path const& file) : mFile(file) {
        std::fflush(stderr);
        mSaved = ::dup(2);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { Stop(); }
    // Restores descriptor 2 only once, marking mSaved with -1 so the destructor's call does
    // nothing more, and returns the whole file each time.
    std::string Stop() {
        if (mSaved >= 0) {
            std::fflush(stderr);
            ::dup2(mSaved, 2);
            ::close(mSaved);
            mSaved = -1;
        }
        Bytes text = ReadFile(mFile);
        return std::string(text.begin(), text.end());
    }

private:
    fs::path mFile;
    int mSaved = -1;
};

// Counts occurrences, stepping one past each match, so overlapping matches count too.
int Count(std::string const& text, std::string const& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Four players with a name, a mode and a progress record each.
void MakeFourPlayers(TPrefs& prefs) {
    // Game value curuser is 2. Each player u gets a name, a mode and an 8-byte record whose first
    // byte is u + 1.
    prefs.SetInt(str("curuser"), 2, -1, false);
    char const* names[] = {"Ash", "Bee", "Cy", "Dot"};
    for (int u = 0; u < 4; ++u) {
        prefs.SetStr(str("name"), str(names[u]), u, false);
        prefs.SetInt(str("gamemode"), 1, u, false);
        unsigned char record[8] = {static_cast<unsigned char>(u + 1), 0, 0, 0, static_cast<unsigned char>(u), 0, 3, 0};
        prefs.SetBinary(str("playerdata"), record, 8, u, false);
    }
}

void ExpectFourPlayers(TPrefs& prefs, std::string const& what) {
    // Checks what MakeFourPlayers set: the player count, the names, each record's first byte and
    // curuser. ASSERT leaves early when the count is wrong.
    ASSERT_EQ(prefs.GetNumUsers(), 4u) << what;
    char const* names[] = {"Ash", "Bee", "Cy", "Dot"};
    for (int u = 0; u < 4; ++u) {
        EXPECT_EQ(prefs.GetStr(str("name"), str(), u), str(names[u])) << what;
        unsigned char record[8] = {};
        EXPECT_EQ(prefs.GetBinary(str("playerdata"), record, 8, u), 0) << what;
        EXPECT_EQ(record[0], u + 1) << what;
    }
    EXPECT_EQ(prefs.GetInt(str("curuser"), -1, -1), 2) << what;
}

} // namespace

TEST_F(Prefs, AFileEndsWithItsChunkCount) {
    TPrefs prefs(true);
    MakeFourPlayers(prefs);
    ASSERT_TRUE(prefs.SavePrefs());
    std::vector<Chunk> chunks = Chunks(ReadFile(User("prefs.dat")));
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks.front().tag, "IKEY");
    EXPECT_EQ(chunks.back().tag, "TAIL");
    // A tail that counts wrong, or anything after it, is damage.
    Bytes file = ReadFile(User("prefs.dat"));
    Bytes extra = file;
    Bytes more = ChunkWriter().User(0).out;
    extra.insert(extra.end(), more.begin(), more.end());
    // The tail's header starts eight bytes before its payload, so miscounted keeps everything that
    // comes before the tail.
    std::size_t const tailAt = chunks.back().offset - 8;
    Bytes miscounted(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(tailAt));
    Bytes count;
    // The replacement tail counts chunks.size(), which includes the tail itself, and the loader
    // refuses that count.
    AppendLe(count, static_cast<unsigned int>(chunks.size()), 4);
    Bytes tail = ChunkWriter().Enc("TAIL", count).out;
    miscounted.insert(miscounted.end(), tail.begin(), tail.end());
    for (Bytes const* bytes : {&extra, &miscounted}) {
        TPrefs other(false);
        bool whole = true;
        // LoadChunks fails and clears whole for both forged files; for the untouched file both
        // come out true.
        EXPECT_FALSE(other.LoadChunks(bytes->data(), bytes->size(), false, &whole));
        EXPECT_FALSE(whole);
    }
    TPrefs again(false);
    bool whole = false;
    EXPECT_TRUE(again.LoadChunks(file.data(), file.size(), false, &whole));
    EXPECT_TRUE(whole);
}

TEST_F(Prefs, AFileCutBetweenChunksIsReadFromItsPreviousForm) {
    Bytes whole;
    {
        TPrefs prefs(true);
        MakeFourPlayers(prefs);
        ASSERT_TRUE(prefs.SavePrefs());
        // The second save keeps the first as prefs.dat.prev.
        ASSERT_TRUE(prefs.SavePrefs());
        whole = ReadFile(User("prefs.dat"));
        ASSERT_EQ(ReadFile(User("prefs.dat.prev")), whole);
    }
    std::vector<Chunk> chunks = Chunks(whole);
    Bytes const previous = ReadFile(User("prefs.dat.prev"));
    // Every boundary before the last chunk, the empty file included.
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        // Each cut ends just before the header of chunk i, so i = 0 leaves an empty file and the
        // last round drops only the tail.
        std::size_t const cut = chunks[i].offset - 8;
        std::string const what = "cut at byte " + std::to_string(cut);
        SCOPED_TRACE(what);
        Bytes const shortened(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        WriteFile(User("prefs.dat"), shortened);
        // prefs.dat.prev is rewritten each round so that every cut is read against the same
        // previous form.
        WriteFile(User("prefs.dat.prev"), previous);
        fs::remove(User("prefs.dat.bad"));
        {
            StderrCapture capture(root / "stderr.txt");
            TPrefs prefs(true);
            std::string const said = capture.Stop();
            // The cut file lacks its tail, so the previous form is read in its place, and the
            // store says so once, naming prefs.dat.
            EXPECT_TRUE(prefs.IsRestored());
            ExpectFourPlayers(prefs, what);
            EXPECT_EQ(Count(said, "prefs.dat.prev is read instead"), 1) << said;
            EXPECT_NE(said.find((root / "user" / "prefs.dat").string()), std::string::npos) << said;
            // The start-up save: the cut file goes aside, nothing is lost.
            prefs.SetInt(str("fullscreen"), 0, -1, true);
        }
        // The start-up save put the cut bytes in .bad. The next load is neither restored nor
        // damaged and has the four players and the new value.
        EXPECT_EQ(ReadFile(User("prefs.dat.bad")), shortened);
        TPrefs next(true);
        EXPECT_FALSE(next.IsRestored());
        EXPECT_FALSE(next.IsDamaged());
        ExpectFourPlayers(next, what);
        EXPECT_EQ(next.GetInt(str("fullscreen"), 1, -1), 0);
    }
}

TEST_F(Prefs, WithoutAPreviousFormACutFileIsReadAsBefore) {
    // A file of an older build has no tail and no previous form beside it.
    WriteFile(User("prefs.dat"), ChunkWriter().Key("unknown").Key("unknown").User(0).Value("a", "1").out);
    TPrefs prefs(true);
    // With no tail and no .prev, the file is read as it stands, without damage.
    EXPECT_FALSE(prefs.IsDamaged());
    EXPECT_FALSE(prefs.IsRestored());
    EXPECT_EQ(prefs.GetStr(str("a"), str("-"), -1), str("1"));
}

TEST_F(Prefs, HeldSavesAreWrittenOnce) {
    TPrefs prefs(true);
    nbStopSavesAfter(100);
    prefs.HoldSaves();
    prefs.SetInt(str("a"), 1, -1, true);
    prefs.HoldSaves();
    prefs.SetInt(str("b"), 2, 0, true);
    // Holds nest: the first of two releases writes nothing, and the second writes both held saves
    // as one.
    prefs.ReleaseSaves();
    EXPECT_EQ(nbSavesDone(), 0);
    EXPECT_FALSE(fs::exists(User("prefs.dat")));
    prefs.ReleaseSaves();
    EXPECT_EQ(nbSavesDone(), 1);
    // A hold without a change asked to be saved writes nothing.
    prefs.HoldSaves();
    prefs.SetInt(str("c"), 3, -1, false);
    prefs.ReleaseSaves();
    EXPECT_EQ(nbSavesDone(), 1);
    nbStopSavesAfter(-1);
    TPrefs reread(false);
    EXPECT_EQ(reread.GetInt(str("a"), 0, -1), 1);
    EXPECT_EQ(reread.GetInt(str("b"), 0, 0), 2);
}

TEST_F(Prefs, AFileTheStoreCannotReadIsReportedAndNeverWrittenOver) {
    // Too large: a sparse file above the 64 MB limit.
    {
        fs::path const file = User("prefs.dat");
        { std::ofstream(file) << "x"; }
        // The file grows to 64 MiB plus one byte (64u << 20 is 67108864) without its data being
        // written.
        fs::resize_file(file, (64u << 20) + 1);
        StderrCapture capture(root / "stderr.txt");
        TPrefs prefs(true);
        prefs.SetInt(str("a"), 1, -1, true);
        prefs.SetInt(str("b"), 1, -1, true);
        std::string const said = capture.Stop();
        // The store locks itself. It reports once even though two saves are asked for, names the
        // file and the limit, and does not change, copy or set aside the file.
        EXPECT_TRUE(prefs.IsLocked());
        EXPECT_EQ(Count(said, "is not read"), 1) << said;
        EXPECT_NE(said.find(file.string()), std::string::npos) << said;
        EXPECT_NE(said.find("more than"), std::string::npos) << said;
        EXPECT_EQ(fs::file_size(file), (64u << 20) + 1);
        EXPECT_FALSE(fs::exists(User("prefs.dat.bad")));
        EXPECT_FALSE(fs::exists(User("prefs.dat.prev")));
        fs::remove(file);
    }
    // Another user's file: the store runs in a child as a user that may
    // not read it (the tests run as root, whom permissions do not stop).
    {
        TPrefs owner(true);
        MakeFourPlayers(owner);
        ASSERT_TRUE(owner.SavePrefs());
    }
    Bytes const before = ReadFile(User("prefs.dat"));
    ::chmod(User("prefs.dat").c_str(), 0600);
    // The folder is open to all: only the store itself keeps the file.
    ::chmod((root / "user").c_str(), 0777);
    ::chmod(root.c_str(), 0755);
    // The child's stderr goes to this file so that the parent can read the child's report.
    fs::path const said = root / "child.txt";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stderr is redirected before the user changes, so the file is created while the process
        // is still privileged; exit status 3 means the switch failed.
        int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 2);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        // As a fresh start finds it: nothing known of the folder yet.
        TFile::mResourceMap.clear();
        TPrefs prefs(true);
        // Status 0 only if the store is locked and empty. The save attempt that follows must leave
        // the file untouched, and _exit skips destructors and test teardown in the child.
        int status = prefs.IsLocked() && prefs.GetNumUsers() == 0 ? 0 : 1;
        prefs.SetStr(str("name"), str("Eve"), 0, true);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 3 skips the rest, since the child could not change user.
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot change to another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Bytes text = ReadFile(said);
    std::string const report(text.begin(), text.end());
    EXPECT_EQ(Count(report, "is not read"), 1) << report;
    EXPECT_NE(report.find("may not read it"), std::string::npos) << report;
    EXPECT_NE(report.find(User("prefs.dat").string()), std::string::npos) << report;
    // The owner's file is unchanged, and no .bad or temporary file appeared even though the folder
    // was writable.
    EXPECT_EQ(ReadFile(User("prefs.dat")), before);
    EXPECT_FALSE(fs::exists(User("prefs.dat.bad")));
    EXPECT_TRUE(Temporaries().empty());
}
