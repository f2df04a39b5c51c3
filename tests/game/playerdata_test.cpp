// Player progress: the 8-byte record as stored, what a load makes of every
// stored size, the saved game, the tutorial bits, the character-dialog
// choice, the best time, and the Lua globals.
#include <cstdio>
#include <vector>

#include "game/playerdata.h"
#include "nblib/files/file.h"
#include "nblib/store/atomic_save.h"
#include "nblib/store/hiscore.h"
#include "tests/game/game_fixture.h"
#include "tests/support/scorerows.h"

namespace {

using gametest::GameTest;

std::vector<unsigned char> Stored(char const* name)
{
    Settings* settings = Settings::m_instance;
    int const size = settings->GetPlayerData(nullptr, 0, str(name));
    if (size <= 0)
        return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    settings->GetPlayerData(bytes.data(), static_cast<unsigned int>(size), str(name));
    return bytes;
}

TEST_F(GameTest, TheRecordIsStoredByteByByte)
{
    WriteMainLoop("");
    harness->Run([this](GameHarness&) {
        MakePlayer("Ann");
        PlayerData* player = PlayerData::m_instance;
        player->m_totalTime = 0x12345678;
        player->m_location = 4;
        player->m_tutorialsShown = 0xA5;
        player->m_gameState = 3;
        player->m_journalUnlocked = 1;
        player->SaveProfile();
        EXPECT_EQ(Stored("playerdata"), (std::vector<unsigned char>{0x78, 0x56, 0x34, 0x12, 4, 0xA5, 3, 1}));

        player->m_totalTime = 0;
        player->m_location = 0;
        player->m_tutorialsShown = 0;
        player->m_gameState = 0;
        player->m_journalUnlocked = 0;
        player->LoadProfile();
        EXPECT_EQ(player->m_totalTime, 0x12345678u);
        EXPECT_EQ(player->m_location, 4);
        EXPECT_EQ(player->m_tutorialsShown, 0xA5);
        EXPECT_EQ(player->m_gameState, 3);
        EXPECT_EQ(player->m_journalUnlocked, 1);
        (void)this;
    });
}

TEST_F(GameTest, LoadingTakesOnlyAWholeRecord)
{
    WriteMainLoop("");
    harness->Run([this](GameHarness&) {
        MakePlayer("Ann");
        Settings* settings = Settings::m_instance;
        PlayerData* player = PlayerData::m_instance;
        struct Case {
            char const* what;
            std::vector<unsigned char> stored; // empty: none
            uint32_t totalTime;                // after the load, from 777
            bool reported;
        } const cases[] = {
            {"no record", {}, 777, false},
            {"a whole record", {1, 0, 0, 0, 2, 0, 1, 0}, 1, false},
            {"a cleared record (1 byte)", {0}, 0, true},
            {"a short record (5 bytes)", {9, 9, 9, 9, 9}, 0, true},
        };
        for (Case const& c : cases) {
            if (!c.stored.empty())
                settings->SetPlayerData(c.stored.data(), static_cast<unsigned int>(c.stored.size()), str());
            player->m_totalTime = 777;
            player->m_location = 5;
            ::testing::internal::CaptureStderr();
            player->LoadProfile();
            std::string const err = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(player->m_totalTime, c.totalTime) << c.what;
            EXPECT_EQ(err.find("PlayerData sizeof mismatch!") != std::string::npos, c.reported) << c.what;
        }
        // The game goes on after the report: no quit is on its way.
        EXPECT_TRUE(harness->Step(5));
        // The next save writes a whole record again.
        player->SaveProfile();
        EXPECT_EQ(Stored("playerdata").size(), 8u);
    });
}

TEST_F(GameTest, ProgressOperationsAndTheirEdges)
{
    WriteMainLoop("");
    harness->Run([this](GameHarness&) {
        PlayerData* player = PlayerData::m_instance;
        Settings* settings = Settings::m_instance;

        // Without a player nothing is stored (and there is no slot to read).
        player->m_totalTime = 5;
        player->SaveProfile();
        unsigned char const blob[3] = {1, 2, 3};
        player->SaveGame(blob, 3);
        EXPECT_EQ(settings->GetPlayerData(nullptr, 0, str()), 0);
        EXPECT_EQ(player->LoadGame(nullptr, 0), 0);

        MakePlayer("Ann");
        // A player without a saved game.
        EXPECT_EQ(player->LoadGame(nullptr, 0), -1);
        // A fresh record: location number 1, index 0.
        player->NewGame();
        EXPECT_EQ(player->GetCurrentLocation(false), 1u);
        EXPECT_EQ(player->GetCurrentLocation(true), 0u);
        // NewGame stored the zeroed record and cleared the saved game.
        EXPECT_EQ(Stored("playerdata"), std::vector<unsigned char>(8, 0));
        EXPECT_EQ(player->LoadGame(nullptr, 0), 1);

        // The saved game: size for a null or short buffer, 0 after a copy.
        player->SaveGame(blob, 3);
        EXPECT_EQ(player->LoadGame(nullptr, 0), 3);
        unsigned char small[2] = {};
        EXPECT_EQ(player->LoadGame(small, 2), 3);
        unsigned char copy[3] = {};
        EXPECT_EQ(player->LoadGame(copy, 3), 0);
        EXPECT_EQ(copy[2], 3);

        // Tutorial bits: bit mod 32, nothing above 7.
        struct Bit {
            unsigned int bit;
            uint8_t after;
        } const bits[] = {{7, 0x80}, {0, 0x81}, {8, 0x81}, {31, 0x81}, {33, 0x83}, {39, 0x83}};
        player->m_tutorialsShown = 0;
        for (Bit const& b : bits) {
            player->AddTutorialShown(b.bit);
            EXPECT_EQ(player->m_tutorialsShown, b.after) << b.bit;
        }

        // A missing "characterdialog" reads as true.
        EXPECT_TRUE(player->GetFullCharacterDialogState());
        player->SetFullCharacterDialogState(false);
        EXPECT_EQ(settings->GetGlobalInt(str("characterdialog"), 9), 0);
        EXPECT_FALSE(player->GetFullCharacterDialogState());

        // The best time: lower ranks higher; a row of 0 counts as none.
        struct Score {
            char const* what;
            uint32_t total;
            int after;
        } const scores[] = {
            {"no row yet", 600000, 600000},
            {"a better time replaces it", 500000, 500000},
            {"a worse time changes nothing", 600000, 500000},
        };
        for (Score const& s : scores) {
            player->m_totalTime = s.total;
            player->SaveHighScore();
            EXPECT_EQ(settings->GetCurrentScore(), s.after) << s.what;
        }
        (void)this;
    });
}

TEST_F(GameTest, ProgressGlobalsAnswerScripts)
{
    WriteMainLoop("");
    harness->Run([this](GameHarness&) {
        MakePlayer("Ann");
        PlayerData* player = PlayerData::m_instance;
        player->m_location = 2;
        player->m_gameState = 1;
        Lua("gLocation = GetCurrentLocation(false) gIndex = GetCurrentLocation(true) gState = GetGameState()");
        EXPECT_EQ(Number("gLocation"), 3);
        EXPECT_EQ(Number("gIndex"), 2);
        EXPECT_EQ(Number("gState"), 1);
        Lua("SetFullCharacterDialogState(false) gFull = GetFullCharacterDialogState() and 1 or 0");
        EXPECT_EQ(Number("gFull"), 0);
        Lua("SaveProfile() NewGame() gAfter = GetGameState() LoadProfile() gLoaded = GetCurrentLocation(true)");
        EXPECT_EQ(Number("gAfter"), 0);
        EXPECT_EQ(Number("gLoaded"), 0);
        player->m_totalTime = 42;
        Lua("SaveHighScore()");
        EXPECT_EQ(Settings::m_instance->GetCurrentScore(), 42);
        (void)this;
    });
}

std::string ScoreRows()
{
    return testsupport::ScoreRows(*Settings::m_instance->GetHiscores());
}

// A start over empty stores: the stores' files removed, Settings made anew.
void FreshStores()
{
    Singleton<Settings>::Destroy();
    for (char const* file : {"prefs.dat", "prefs.dat.prev", "hiscore.dat"})
        std::remove(TFile::SystemPath(TFile::TranslateResource(str("user:") + str(file), false)).c_str());
    new Settings();
}

TEST_F(GameTest, ADeletedPlayersTimesGoWithThePlayer)
{
    WriteMainLoop("");
    harness->Run([this](GameHarness&) {
        struct Case {
            char const* what;
            unsigned int current, deleted;
            char const* currentAfter;
            char const* rowsAfter;  // once the current player finished in 50
        } const cases[] = {
            {"the current player 0", 0, 0, "Bee", "Cy=100 Bee=50"},
            {"one before the current", 2, 0, "Cy", "Bee=200 Cy=50"},
            {"the current player in the middle", 1, 1, "Ash", "Cy=100 Ash=50"},
            {"one after the current", 0, 2, "Ash", "Bee=200 Ash=50"},
            {"the current last player", 2, 2, "Bee", "Ash=300 Bee=50"},
        };
        PlayerData* player = PlayerData::m_instance;
        char const* const names[] = {"Ash", "Bee", "Cy"};
        unsigned int const times[] = {300, 200, 100};
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            FreshStores();
            Settings* settings = Settings::m_instance;
            for (int i = 0; i < 3; ++i) {
                settings->CreateNewUser(str(names[i]));
                player->NewGame();
                player->m_totalTime = times[i];
                player->SaveHighScore();
            }
            ASSERT_EQ(ScoreRows(), "Ash=300 Bee=200 Cy=100");
            settings->SetCurrentUser(c.current);
            // What the profile screen does.
            settings->DeleteUser(c.deleted);
            player->LoadProfile();
            EXPECT_EQ(settings->GetCurrentUserName(), str(c.currentAfter));
            // The score store follows the player now current: its own time.
            for (int i = 0; i < 3; ++i) {
                if (str(names[i]) == str(c.currentAfter)) {
                    EXPECT_EQ(settings->GetCurrentScore(), static_cast<int>(times[i]));
                }
            }
            // The road finished by the player now current.
            player->m_totalTime = 50;
            player->SaveHighScore();
            EXPECT_EQ(ScoreRows(), c.rowsAfter);
            EXPECT_EQ(settings->GetCurrentScore(), 50);
            // A new player of the deleted name starts without a time.
            settings->CreateNewUser(str(names[c.deleted]));
            EXPECT_EQ(settings->GetCurrentScore(), 0);
            player->NewGame();
            player->m_totalTime = 900;
            player->SaveHighScore();
            EXPECT_EQ(settings->GetCurrentScore(), 900);
        }
        (void)this;
    });
}

// A stop at any save of a better time leaves the old time or the new one,
// never the player without one.
TEST_F(GameTest, ABetterTimeReplacesTheOldOneInOneSave)
{
    WriteMainLoop("");
    harness->Run([this](GameHarness&) {
        PlayerData* player = PlayerData::m_instance;
        struct Case {
            int stop;  // saves that reach the disk
            char const* stored;
        } const cases[] = {
            {0, "Bo=700 Ann=600"},
            {1, "Bo=700 Ann=500"},
            {-1, "Bo=700 Ann=500"},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.stop);
            FreshStores();
            Settings* settings = Settings::m_instance;
            for (auto [name, time] : {std::pair{"Bo", 700u}, std::pair{"Ann", 600u}}) {
                settings->CreateNewUser(str(name));
                player->NewGame();
                player->m_totalTime = time;
                player->SaveHighScore();
            }
            ASSERT_EQ(ScoreRows(), "Bo=700 Ann=600");

            player->m_totalTime = 500;
            nbStopSavesAfter(c.stop);
            player->SaveHighScore();
            int const saves = nbSavesDone();
            nbStopSavesAfter(-1);
            EXPECT_EQ(saves, c.stop == 0 ? 0 : 1);
            // What the next start reads.
            TNbHiscores stored(false);
            EXPECT_EQ(testsupport::ScoreRows(stored), c.stored);
        }
        (void)this;
    });
}

}  // namespace
