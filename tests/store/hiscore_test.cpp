/*
 * Tests TNbHiscores, which keeps per-mode high score tables, medals and accounts in the enciphered
 * file hiscore.dat in the fixture's user folder. The fixture sets a game version and reads the
 * current mode's rows by calling GetScore until it fails. It records scores after setting the
 * current player, and reads or writes the file as deciphered document text under the shared key.
 * The tests cover ranking, the 500-row cap, one row per player, clearing a player, medal and
 * account round trips, and damaged or foreign files kept aside as hiscore.dat.bad. They also cover
 * failed and held saves, settings files and the dump tool.
 */
#include "nblib/store/hiscore.h"

#include "prefs_userdir.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

using namespace storetest;

namespace {

class Hiscores : public UserFolder {
protected:
    // The version set here is what saved documents record as version="1.2" and what GetVersion
    // returns.
    void SetUp() override {
        UserFolder::SetUp();
        TConfig::SetConfig(str(TConfig::kGameVersion), str("1.2"));
    }
    // The store's current mode as (rank, score, name) triples.
    static std::vector<std::tuple<int, int, std::string>> Rows(TNbHiscores& store) {
        // GetScore returns false past the last row, which ends the loop; the 64-byte name buffer
        // holds every name these tests use.
        std::vector<std::tuple<int, int, std::string>> rows;
        char name[64];
        int rank = 0, score = 0;
        for (int i = 0; store.GetScore(true, i, &rank, name, sizeof name, nullptr, &score, nullptr, 0); ++i)
            rows.emplace_back(rank, score, name);
        return rows;
    }
    // Scores go to whichever player and mode are current; every call passes the same game and
    // server data, which is why serverData="sd" shows in the file.
    static void Record(TNbHiscores& store, char const* player, int score, bool onePerPlayer = false) {
        store.SetProperty(TNbHiscores::kCurrentPlayer, str(player));
        store.RecordScore(score, onePerPlayer, "gd", "sd");
    }
    // Deciphers the saved file with the shared key; the EXPECT fails the test when it does not
    // decode.
    str Document() {
        Bytes file = ReadFile(User("hiscore.dat"));
        str text;
        EXPECT_TRUE(TNbHiscores::DecodeFile(str(kKey), file.data(), file.size(), &text, nullptr));
        return text;
    }
    // Replaces the file with the given text, enciphered as the store itself would do it, so tests
    // can feed documents the store never wrote.
    void WriteDocument(std::string const& text) {
        WriteFile(User("hiscore.dat"), TNbHiscores::EncodeFile(str(kKey), str(text.c_str())));
    }
};

typedef std::tuple<int, int, std::string> Row;

} // namespace

TEST_F(Hiscores, EqualScoresShareARank) {
    TNbHiscores store(true);
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("normal"));
    // A mode nobody has used yet starts with no rows.
    EXPECT_EQ(store.GetScoreCount(true), 0);
    Record(store, "a", 80);
    EXPECT_EQ(Rows(store), (std::vector<Row>{{1, 80, "a"}}));
    Record(store, "b", 90);
    Record(store, "c", 70);
    Record(store, "d", 80);
    // A rank is one more than the number of higher scores: the two 80s share rank 2 and the 70
    // gets 4, so 3 is skipped.
    EXPECT_EQ(Rows(store), (std::vector<Row>{{1, 90, "b"}, {2, 80, "a"}, {2, 80, "d"}, {4, 70, "c"}}));

    // A new score goes after the rows with the same score.
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("other"));
    Record(store, "x", 90);
    Record(store, "y", 60);
    Record(store, "z", 50);
    Record(store, "w", 60);
    // Each mode has its own table, so the 90 here ranks 1 alongside the 90 in normal.
    EXPECT_EQ(Rows(store), (std::vector<Row>{{1, 90, "x"}, {2, 60, "y"}, {2, 60, "w"}, {4, 50, "z"}}));

    // Everything comes back from the file, guids and versions included.
    TNbHiscores again(true);
    again.SetProperty(TNbHiscores::kCurrentScoreMode, str("normal"));
    EXPECT_EQ(Rows(again), (std::vector<Row>{{1, 90, "b"}, {2, 80, "a"}, {2, 80, "d"}, {4, 70, "c"}}));
    str text = Document();
    EXPECT_NE(std::string(text.c_str()).find("version=\"1.2\""), std::string::npos);
    EXPECT_NE(std::string(text.c_str()).find("serverData=\"sd\""), std::string::npos);
    // The document starts with the XML declaration, followed at once by a score table.
    EXPECT_EQ(std::string(text.c_str()).rfind("<?xml version=\"1.0\"?>\n<score", 0), 0u);
    // BuildDocument reproduces the file's text exactly, so a load followed by a save loses
    // nothing.
    EXPECT_EQ(again.BuildDocument(), text);
}

TEST_F(Hiscores, TableStopsAtFiveHundredRows) {
    TNbHiscores store(false);  // in memory: 500 saves would only cost time
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    // Scores 1000 down to 501 fill the table to its 500 rows.
    for (int i = 0; i < 500; ++i) Record(store, "p", 1000 - i);  // 1000 .. 501
    ASSERT_EQ(store.GetScoreCount(true), 500);
    Record(store, "low", 501);  // equal to the last: stays out
    Record(store, "low", 3);
    EXPECT_EQ(store.GetScoreCount(true), 500);
    // The last row still belongs to p, so neither low score got in.
    EXPECT_EQ(std::get<2>(Rows(store).back()), "p");
    Record(store, "high", 750);  // enters; 501 drops out
    std::vector<Row> rows = Rows(store);
    ASSERT_EQ(rows.size(), 500u);
    // 750 was the 251st score (1000 minus 250), so it sits at index 250 with rank 251.
    EXPECT_EQ(rows[250], Row(251, 750, "p"));
    EXPECT_EQ(rows[251], Row(251, 750, "high"));  // after the equal row already there
    // After the insert 499 rows lie above the last one, so 502 is ranked 500 and 501 is gone.
    EXPECT_EQ(std::get<1>(rows.back()), 502);
    EXPECT_EQ(std::get<0>(rows.back()), 500);
}

TEST_F(Hiscores, OneRowPerPlayerKeepsItsGuid) {
    TNbHiscores store(true);
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    Record(store, "ann", 50);
    Record(store, "bob", 70);
    Record(store, "cy", 60);
    std::string doc = Document().c_str();
    // In a row the guid attribute comes before name, so the search goes back from the name to the
    // nearest guid=" and takes the 32 characters after that 6-character prefix.
    auto guidOf = [](std::string const& text, std::string const& name) {
        std::size_t at = text.find("name=\"" + name + "\"");
        std::size_t g = text.rfind("guid=\"", at);
        return text.substr(g + 6, 32);
    };
    std::string annGuid = guidOf(doc, "ann");
    EXPECT_EQ(annGuid.size(), 32u);

    Record(store, "ann", 50, true);  // equal: no change
    Record(store, "ann", 10, true);  // lower: no change
    EXPECT_EQ(Rows(store), (std::vector<Row>{{1, 70, "bob"}, {2, 60, "cy"}, {3, 50, "ann"}}));
    Record(store, "ann", 65, true);  // higher: replaces, at its new place
    EXPECT_EQ(Rows(store), (std::vector<Row>{{1, 70, "bob"}, {2, 65, "ann"}, {3, 60, "cy"}}));
    // The replaced row keeps the guid it had before.
    EXPECT_EQ(guidOf(Document().c_str(), "ann"), annGuid);

    // Keeping a zero score for a player who has a row changes nothing.
    store.SetProperty(TNbHiscores::kCurrentPlayer, str("cy"));
    // KeepScore gets a zero score with the one-per-player flag; cy already has 60, so the table
    // stays at three rows.
    store.KeepScore(0, true, "");
    EXPECT_EQ(store.GetScoreCount(true), 3);
}

TEST_F(Hiscores, ClearPlayerData) {
    {
        TNbHiscores store(true);
        store.SetProperty(TNbHiscores::kCurrentScoreMode, str("solo"));
        Record(store, "ann", 5);
        store.SetProperty(TNbHiscores::kCurrentScoreMode, str("shared"));
        Record(store, "ann", 9);
        Record(store, "bob", 8);
        Record(store, "ann", 7);
        Record(store, "cy", 8);
        // Clearing removes the player's rows in every mode, not only the current one.
        store.ClearPlayerData(str("ann"));
        // With ann gone, bob and cy tie at 8 and share rank 1.
        EXPECT_EQ(Rows(store), (std::vector<Row>{{1, 8, "bob"}, {1, 8, "cy"}}));
        store.SetProperty(TNbHiscores::kCurrentScoreMode, str("solo"));
        EXPECT_EQ(store.GetScoreCount(true), 0);
        // On an empty table GetScore returns false even when every output is null.
        EXPECT_FALSE(store.GetScore(true, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
    }
    // The emptied table is written without rows and not made again on loading.
    std::string doc = Document().c_str();
    // The exact text is checked: an empty solo score element whose name attribute stands on its
    // own indented line.
    EXPECT_NE(doc.find("<score\n    name=\"solo\">\n</score>"), std::string::npos) << doc;
    TNbHiscores again(true);
    again.SetProperty(TNbHiscores::kCurrentScoreMode, str("solo"));
    EXPECT_EQ(again.GetScoreCount(true), 0);
    // Loading skips the empty table, so the next document leaves out solo entirely.
    EXPECT_EQ(std::string(again.BuildDocument().c_str()).find("solo"), std::string::npos);
}

TEST_F(Hiscores, GetScoreCopiesIntoBuffers) {
    TNbHiscores store(true);
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    store.SetProperty(TNbHiscores::kCurrentPlayer, str("Alexandra"));
    store.RecordScore(12, false, "level 3", nullptr);
    char name[4] = {'x', 'x', 'x', 'x'};
    char data[64];
    bool local = false;
    int rank = 0, score = 0;
    // The name is cut to fit the buffer with its NUL, so four bytes hold "Ale".
    EXPECT_TRUE(store.GetScore(true, 0, &rank, name, sizeof name, &local, &score, data, sizeof data));
    EXPECT_STREQ(name, "Ale");
    EXPECT_STREQ(data, "level 3");
    // Scores recorded through RecordScore count as local.
    EXPECT_TRUE(local);
    EXPECT_EQ(rank, 1);
    EXPECT_EQ(score, 12);
    // Every output may be null; the call still reports that row 0 exists.
    EXPECT_TRUE(store.GetScore(true, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(store.GetScore(true, 1, &rank, name, sizeof name, &local, &score, data, sizeof data));
    // A negative index is refused just like one past the end.
    EXPECT_FALSE(store.GetScore(true, -1, &rank, nullptr, 0, nullptr, nullptr, nullptr, 0));
    // The non-local table is always empty here.
    EXPECT_FALSE(store.GetScore(false, 0, &rank, nullptr, 0, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(store.GetScoreCount(false), 0);
}

TEST_F(Hiscores, MedalsAndAccountsComeFromTheFileAndGoBackAsRead) {
    // Holds an account, two medals for ann, a medal under an empty user, and a table whose second
    // row has rank 7 and no name.
    WriteDocument(
        "<?xml version=\"1.0\"?>\n"
        "<user player=\"ann\" name=\"ann@example\" pass=\"hunter2\"></user>\n"
        "<medals user=\"ann\">\n"
        "  <medal medalname=\"First\" type=\"game\" mode=\"m\" gameData=\"g1\" submit=\"1\"></medal>\n"
        "  <medal medalname=\"Second\" type=\"Game\" mode=\"n\" gameData=\"\" submit=\"0\"></medal>\n"
        "</medals>\n"
        "<medals user=\"\"><medal medalname=\"Nobody\"></medal></medals>\n"
        "<score name=\"m\"><row rank=\"1\" score=\"30\" submit=\"1\" name=\"ann\" guid=\"0123\"></row>"
        "<row rank=\"7\" score=\"20\"></row></score>\n");
    TNbHiscores store(true);
    store.SetProperty(TNbHiscores::kCurrentPlayer, str("ann"));
    // Only medals under the current player's user count, so ann has two.
    EXPECT_EQ(store.GetNumMedalsEarned(), 2);
    str name, mode, data;
    TNbHiscores::EMedalType type = TNbHiscores::kOtherMedal;
    EXPECT_TRUE(store.GetEarnedMedalInfo(0, &name, &type, &mode, &data));
    EXPECT_EQ(name, str("First"));
    // The type "game" maps to kGameMedal, while "Game" in the second medal does not.
    EXPECT_EQ(type, TNbHiscores::kGameMedal);
    EXPECT_EQ(mode, str("m"));
    EXPECT_EQ(data, str("g1"));
    // Outputs that are not wanted may be null.
    EXPECT_TRUE(store.GetEarnedMedalInfo(1, nullptr, &type, nullptr, nullptr));
    EXPECT_EQ(type, TNbHiscores::kOtherMedal);  // the comparison is exact
    EXPECT_FALSE(store.GetEarnedMedalInfo(2, &name, &type, &mode, &data));
    EXPECT_FALSE(store.GetEarnedMedalInfo(-1, &name, &type, &mode, &data));
    store.SetProperty(TNbHiscores::kCurrentPlayer, str("bob"));
    EXPECT_EQ(store.GetNumMedalsEarned(), 0);

    // Stored ranks are taken as they are.
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    EXPECT_EQ(Rows(store), (std::vector<Row>{{1, 30, "ann"}, {7, 20, ""}}));

    // The next save writes the account back as it was read, every field of
    // it; the file stays enciphered as a whole.
    Record(store, "bob", 1);
    std::string doc = Document().c_str();
    EXPECT_NE(doc.find("player=\"ann\""), std::string::npos);
    EXPECT_NE(doc.find("name=\"ann@example\""), std::string::npos);
    EXPECT_NE(doc.find("pass=\"hunter2\""), std::string::npos);
    Bytes raw = ReadFile(User("hiscore.dat"));
    std::string const secret = "hunter2";
    // The password appears in the deciphered text but nowhere in the raw file bytes.
    EXPECT_EQ(std::search(raw.begin(), raw.end(), secret.begin(), secret.end()), raw.end());
    EXPECT_NE(doc.find("medalname=\"Second\""), std::string::npos);
    EXPECT_NE(doc.find("submit=\"1\""), std::string::npos);

    // Clearing ann also removes the medals under her user.
    store.ClearPlayerData(str("ann"));
    store.SetProperty(TNbHiscores::kCurrentPlayer, str("ann"));
    EXPECT_EQ(store.GetNumMedalsEarned(), 0);
}

TEST_F(Hiscores, DamagedFilesLoadNothing) {
    {
        TNbHiscores store(true);
        store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
        Record(store, "ann", 5);
    }
    // A known good file with one table and one row is the base of every damaged variant.
    Bytes good = ReadFile(User("hiscore.dat"));
    struct Case {
        char const* what;
        Bytes file;
        bool message;  // the checksum message is written
    };
    std::vector<Case> cases;
    cases.push_back({"empty", Bytes(), false});
    cases.push_back({"eight bytes", Bytes(good.begin(), good.begin() + 8), false});
    // One byte at a time is altered: the first, one in the middle, the ninth from the end, and the
    // last.
    for (std::size_t at : {std::size_t(0), good.size() / 2, good.size() - 9, good.size() - 1}) {
        Bytes altered = good;
        altered[at] ^= 0x20;
        cases.push_back({"one altered byte", altered, true});
    }
    cases.push_back({"cut short", Bytes(good.begin(), good.end() - 3), true});
    // Read with another key: nothing deciphers, unlike any damage above.
    for (Case const& c : cases) {
        // wrongKey starts as true, so the check shows that DecodeFile clears it for every kind of
        // damage.
        bool wrongKey = true;
        str text;
        TNbHiscores::DecodeFile(str(kKey), c.file.data(), c.file.size(), &text, nullptr, &wrongKey);
        EXPECT_FALSE(wrongKey) << c.what;
    }
    {
        bool wrongKey = false;
        str text;
        // Good data read with another key fails and sets wrongKey, which no damage above does.
        EXPECT_FALSE(TNbHiscores::DecodeFile(str("AnotherKey12"), good.data(), good.size(), &text, nullptr, &wrongKey));
        EXPECT_TRUE(wrongKey);
    }
    // This case and the next are added after the wrong-key loop, so they are checked only when
    // loading.
    cases.push_back({"block missing", Bytes(good.begin(), good.end() - 8), true});
    {
        // A store built while the other key is configured saves eve's file under that key; the
        // shared key is restored right after.
        TConfig::SetConfig(str(TConfig::kEncryptionKey), str("AnotherKey12"));
        TNbHiscores other(true);
        other.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
        Record(other, "eve", 5);
        cases.push_back({"wrong key", ReadFile(User("hiscore.dat")), true});
        TConfig::SetConfig(str(TConfig::kEncryptionKey), str(kKey));
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(User("hiscore.dat"), c.file);
        // Any .bad file left by the previous case is removed, so the comparison below sees this
        // case's file.
        fs::remove(User("hiscore.dat.bad"));
        ::testing::internal::CaptureStderr();
        TNbHiscores store(true);
        std::string err = ::testing::internal::GetCapturedStderr();
        // The checksum message is expected for every case except the empty and eight-byte files.
        EXPECT_EQ(err.find("HiScores: Checksum did not match! Ignoring saved score data.") != std::string::npos,
                  c.message)
            << err;
        store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
        EXPECT_EQ(store.GetScoreCount(true), 0);
        // The next save keeps the damaged file aside and writes a good one.
        Record(store, "bob", 1);
        EXPECT_TRUE(store.LastSaveSucceeded());
        // The save moved the damaged file aside byte for byte before writing the new one.
        EXPECT_EQ(ReadFile(User("hiscore.dat.bad")), c.file);
        TNbHiscores again(true);
        again.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
        // The new file loads with bob's single row.
        EXPECT_EQ(again.GetScoreCount(true), 1);
    }
}

TEST_F(Hiscores, ANamedPipeIsNotReadButKeptAside) {
    // Opening a pipe without a writer would wait for ever.
    ASSERT_EQ(::mkfifo(User("hiscore.dat").c_str(), 0600), 0);
    TNbHiscores store(true);
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    // Construction returned, so the pipe was not opened for reading, and nothing was loaded from
    // it.
    EXPECT_EQ(store.GetScoreCount(true), 0);
    Record(store, "bob", 1);
    EXPECT_TRUE(store.LastSaveSucceeded());
    // The save renamed the pipe itself to .bad and put a regular file in its place.
    EXPECT_TRUE(fs::is_fifo(User("hiscore.dat.bad")));
    EXPECT_TRUE(fs::is_regular_file(User("hiscore.dat")));
}

TEST_F(Hiscores, CrashWhileSavingKeepsTheLastGoodFile) {
    TNbHiscores store(true);
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    Record(store, "ann", 5);
    Bytes last = ReadFile(User("hiscore.dat"));
    // This setting makes the next save stop partway through its write.
    nbSetAtomicSaveFault(kAtomicSaveDieMidWrite);
    Record(store, "bob", 6);
    EXPECT_FALSE(store.LastSaveSucceeded());
    // Normal saving is restored before anything else is written.
    nbSetAtomicSaveFault(kAtomicSaveNormal);
    // The file still holds the bytes from ann's save.
    EXPECT_EQ(ReadFile(User("hiscore.dat")), last);
    TNbHiscores again(true);
    again.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    EXPECT_EQ(Rows(again), (std::vector<Row>{{1, 5, "ann"}}));
}

// Under a hold the changes reach the disk by one save at its end, or none
// when nothing changed; nested holds save once, at the outer end.
TEST_F(Hiscores, HeldSavesAreWrittenOnceAtTheEnd) {
    TNbHiscores store(true);
    store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    Record(store, "ann", 5);
    Record(store, "bob", 6);
    Bytes const before = ReadFile(User("hiscore.dat"));
    // nbSavesDone is read against this call below; passing -1 at the end turns it off again.
    nbStopSavesAfter(100);
    {
        TNbHiscoresSaveHold outer(&store);
        { TNbHiscoresSaveHold unchanged(&store); }
        // A hold that ends with nothing changed writes nothing.
        EXPECT_EQ(nbSavesDone(), 0);
        {
            TNbHiscoresSaveHold inner(&store);
            store.ClearPlayerData(str("ann"));
            Record(store, "ann", 9, true);
        }
        // The inner hold ended with changes, but the outer one is still open, so nothing has been
        // written yet.
        EXPECT_EQ(nbSavesDone(), 0);
        EXPECT_EQ(ReadFile(User("hiscore.dat")), before);
    }
    // Ending the outer hold writes both changes in one save.
    EXPECT_EQ(nbSavesDone(), 1);
    nbStopSavesAfter(-1);
    TNbHiscores again(true);
    again.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    // ann was cleared and then recorded at 9, which puts her above bob's 6.
    EXPECT_EQ(Rows(again), (std::vector<Row>{{1, 9, "ann"}, {2, 6, "bob"}}));
}

TEST_F(Hiscores, SavingOffWritesNothing) {
    {
        // A store built with false keeps its scores in memory only.
        TNbHiscores store(false);
        store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
        Record(store, "ann", 5);
        EXPECT_EQ(store.GetScoreCount(true), 1);
    }
    // Not even an empty file is created.
    EXPECT_FALSE(fs::exists(User("hiscore.dat")));
}

// Without a configured key the scores are still kept: saved with the key of
// the empty text, said once on the debug output, and read back.
TEST_F(Hiscores, EmptyKeySavesWithTheKeyOfTheEmptyText) {
    TConfig::SetConfig(str(TConfig::kEncryptionKey), str(""));
    ::testing::internal::CaptureStderr();
    {
        TNbHiscores store(true);
        store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
        Record(store, "ann", 5);
        Record(store, "bob", 7);
        EXPECT_TRUE(store.LastSaveSucceeded());
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    // Construction without a key prints this error, yet both saves still succeed.
    EXPECT_NE(err.find("ERROR: No encryption key set before TNbHiscores construction!"), std::string::npos);
    std::string const note = "saved with the key of the empty text";
    ASSERT_NE(err.find(note), std::string::npos) << err;
    EXPECT_EQ(err.find(note, err.find(note) + 1), std::string::npos) << err;  // once
    str document;
    bool checksumOk = false;
    Bytes raw = ReadFile(User("hiscore.dat"));
    // The file decodes with the empty key, which shows the key the saves used.
    ASSERT_TRUE(TNbHiscores::DecodeFile(str(""), raw.data(), raw.size(), &document, &checksumOk));
    ::testing::internal::CaptureStderr();
    // Construction prints the missing-key error again; it is captured only to keep the output
    // quiet.
    TNbHiscores again(true);
    ::testing::internal::GetCapturedStderr();
    again.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
    EXPECT_EQ(Rows(again), (std::vector<Row>{{1, 7, "bob"}, {2, 5, "ann"}}));
}

TEST_F(Hiscores, SettingsFilesAndKeptValues) {
    TConfig::SetConfig(str(TConfig::kGameName), str("The Game"));
    {
        TNbHiscores store(true);
        // Without settings files the defaults are English, the game name as handle, and the
        // built-in server address.
        EXPECT_EQ(store.GetLanguage(), str("en"));
        EXPECT_EQ(store.GetGameHandle(), str("The Game"));
        EXPECT_EQ(store.GetServiceAddress(), str(HISCORE_SERVER_URL));
        store.SetProperty(TNbHiscores::kLanguage, str("fr"));
        EXPECT_EQ(store.GetLanguage(), str("fr"));
    }
    // kNBGameHandle takes precedence over the game name set above.
    TConfig::SetConfig(str(TConfig::kNBGameHandle), str("handle"));
    WriteText(root / "work" / "hiscore.xml",
              "<hiscore><language>de</language><defaulterror>No scores now</defaulterror></hiscore>");
    std::string longLine(900, 'h');
    WriteText(root / "work" / "hiscoreserver.txt", longLine + "\nsecond line\n");
    TNbHiscores store(true);
    EXPECT_EQ(store.GetGameHandle(), str("handle"));
    EXPECT_EQ(store.GetLanguage(), str("de"));
    EXPECT_EQ(store.GetDefaultError(), str("No scores now"));
    store.SetProperty(TNbHiscores::kLanguage, str("fr"));  // locked by the settings file
    EXPECT_EQ(store.GetLanguage(), str("de"));
    EXPECT_EQ(store.GetServiceAddress(), str((longLine + "\n").c_str()));  // whole line, end kept
    // The version comes from the fixture's SetUp.
    EXPECT_EQ(store.GetVersion(), str("1.2"));
}

TEST_F(Hiscores, ToolPrintsTheDocument) {
    {
        TNbHiscores store(true);
        store.SetProperty(TNbHiscores::kCurrentScoreMode, str("m"));
        Record(store, "ann", 5);
    }
    fs::path keyFile = root / "key.txt";
    // The key file holds the shared key followed by a newline.
    WriteText(keyFile, std::string(kKey) + "\n");
    std::string const command = "hiscoretool --key-file " + keyFile.string() + " dump " + User("hiscore.dat").string();
    // The key comes from the key file alone here.
    auto run = [&](int* status) { return RunTool(command, status, false); };
    int status = -1;
    std::string out = run(&status);
    EXPECT_EQ(status, 0);
    // The dump prints exactly the deciphered document text.
    EXPECT_EQ(out, std::string(Document().c_str()));

    // An account's password is kept in the file but never shown.
    WriteDocument("<user player=\"ann\" name=\"a\" pass=\"hunter2\"></user>\n<user player=\"bob\" pass=\"\"></user>\n");
    out = run(&status);
    EXPECT_EQ(status, 0);
    // A non-empty pass is shown as eight asterisks, while an empty one stays empty.
    EXPECT_EQ(out, "<user player=\"ann\" name=\"a\" pass=\"********\"></user>\n<user player=\"bob\" pass=\"\"></user>\n");
    Bytes file = ReadFile(User("hiscore.dat"));
    // Flipping the lowest bit of byte 3 makes the tool exit non-zero and name the checksum.
    file[3] ^= 1;
    WriteFile(User("hiscore.dat"), file);
    out = run(&status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("damaged: the checksum does not match"), std::string::npos) << out;
    // Another key says so.
    WriteText(keyFile, "AnotherKey12\n");
    out = run(&status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("wrong key"), std::string::npos) << out;
}

TEST_F(Hiscores, AFileTooLargeToBeOursIsReportedAndNeverWrittenOver) {
    fs::path const file = User("hiscore.dat");
    { std::ofstream(file) << "x"; }
    // (64u << 20) + 1 is 67,108,865 bytes, one more than 64 MiB.
    fs::resize_file(file, (64u << 20) + 1);
    testing::internal::CaptureStderr();
    TNbHiscores store(true);
    // Two saves follow construction, so the single message found below means it is said once in
    // all.
    Record(store, "bob", 5);
    Record(store, "ann", 7);
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.LastSaveSucceeded());
    EXPECT_NE(said.find(file.string() + " is not read"), std::string::npos) << said;
    EXPECT_EQ(said.find("is not read", said.find("is not read") + 1), std::string::npos) << "said once: " << said;
    // The oversized file keeps its size: it is neither rewritten nor moved to .bad.
    EXPECT_EQ(fs::file_size(file), (64u << 20) + 1);
    EXPECT_FALSE(fs::exists(User("hiscore.dat.bad")));
    // No save leaves a temporary file behind.
    EXPECT_TRUE(Temporaries().empty());
}
