// Settings: the profile rules over a real preference file (read back with
// prefstool), the script functions, the start-up order and the rule that
// decides when the system cursor shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "framework/audio/audiomanager.h"
#include "framework/core/settings.h"
#include "nblib/store/atomic_save.h"
#include "nblib/store/hiscore.h"
#include "nblib/store/prefs.h"
#include "tests/framework/core/settings_fixture.h"
#include "tests/support/scorerows.h"

using frameworktest::SettingsTest;

namespace {

// prefstool's listing of a preference file.
std::string Dump(std::string const& file)
{
    // prefstool takes the key from the environment; it is set only around the run and removed
    // after, and stderr is merged so an error shows in the dump printed on failure. If popen fails
    // the result is empty.
    setenv("NB_ENCRYPTIONKEY", "Qm9uZXNBbmRT", 1);
    std::string out;
    std::FILE* pipe = popen((std::string(NB_BIN_DIR) + "/prefstool dump " + file + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t n;
    // Reads in 4096-byte pieces until end of stream.
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    if (pipe)
        pclose(pipe);
    unsetenv("NB_ENCRYPTIONKEY");
    return out;
}

bool Has(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(SettingsTest, FreshStoreGivesTheDefaults)
{
    Settings* s = Make();
    EXPECT_EQ(s->GetCurrentUser(), -1);
    EXPECT_EQ(s->GetCurrentUserName(), str());
    EXPECT_EQ(s->GetGameMode(), 1);
    EXPECT_EQ(s->GetNumUsers(), 0u);
    // No slot yet: the store answers 0, which is no data.
    EXPECT_FALSE(s->HasPlayerData(str()));
    EXPECT_EQ(s->GetPlayerData(nullptr, 0, str()), 0);
    EXPECT_EQ(s->GetGlobalInt(str("soundlevel"), 750), 750);
    // Absent "curuser" reads user 0's name once there is one.
    s->m_prefs->SetStr(str("name"), str("Ada"), 0, false);
    EXPECT_EQ(s->GetCurrentUserName(), str("Ada"));
    EXPECT_EQ(s->GetCurrentUser(), -1);
}

TEST_F(SettingsTest, ProfilesAsTheFileHoldsThem)
{
    Settings* s = Make();
    // The last player made, Cleo at index 2, ends up current.
    s->CreateNewUser(str("Ada"));
    s->CreateNewUser(str("Bram"));
    s->CreateNewUser(str("Cleo"));
    EXPECT_EQ(s->GetCurrentUser(), 2);
    // The name check ignores case: "bRAM" matches "Bram".
    EXPECT_TRUE(s->IsUserNameInUse(str("bRAM")));
    EXPECT_FALSE(s->IsUserNameInUse(str("Dora")));

    // Each write is saved at once: the file already holds everything.
    std::string dump = Dump(PrefsFile());
    EXPECT_TRUE(Has(dump, "curuser = \"2\"")) << dump;
    // prefstool lists a user's keys indented by four spaces under "user N", gamemode before name.
    EXPECT_TRUE(Has(dump, "user 2\n    gamemode = \"1\"\n    name = \"Cleo\"")) << dump;

    // Each row gives the current and removed index and the index and name expected afterwards; for
    // example current 2, removed 1: Cleo moves from index 2 to 1, so the index follows her.
    struct Case {
        char const* what;
        unsigned int current;
        unsigned int removed;
        int currentAfter;
        char const* nameAfter;
    } const cases[] = {
        {"removing one below the current keeps the same person", 2, 1, 1, "Cleo"},
        {"removing the current selects the one before", 1, 1, 0, "Ada"},
        {"removing player 0 while current leaves index 0, the next player", 0, 0, 0, "Bram"},
        {"removing one above the current changes nothing", 0, 2, 0, "Ada"},
    };
    for (Case const& c : cases) {
        Singleton<Settings>::Destroy();
        // Settings is destroyed before the file is removed, so each row starts from an empty
        // store.
        std::remove(PrefsFile().c_str());
        s = Make();
        for (char const* name : {"Ada", "Bram", "Cleo"})
            s->CreateNewUser(str(name));
        s->SetCurrentUser(c.current);
        s->DeleteUser(c.removed);
        EXPECT_EQ(s->GetCurrentUser(), c.currentAfter) << c.what;
        EXPECT_EQ(s->GetCurrentUserName(), str(c.nameAfter)) << c.what;
        EXPECT_EQ(s->GetNumUsers(), 2u) << c.what;
        // The next start finds the same player.
        Singleton<Settings>::Destroy();
        s = Make();
        EXPECT_EQ(s->GetCurrentUserName(), str(c.nameAfter)) << c.what;
        EXPECT_EQ(s->GetNumUsers(), 2u) << c.what;
    }

    // Out of range: nothing changes.
    s->SetCurrentUser(7);
    EXPECT_EQ(s->GetCurrentUserName(), str("Ada"));
}

TEST_F(SettingsTest, DeletingWithoutACurrentPlayerSelectsTheOneBelowTheEnd)
{
    // "curuser" absent reads as the largest unsigned index.
    Settings* s = Make();
    // Three named slots without any "curuser" key.
    for (int i = 0; i < 3; ++i)
        s->m_prefs->SetStr(str("name"), str::getFormatted("P%d", i), i, false);
    s->DeleteUser(0);
    // SetCurrentUser(0xfffffffe) is out of range: still nobody.
    EXPECT_EQ(s->GetCurrentUser(), -1);
}

TEST_F(SettingsTest, The1025thPlayerIsRefusedSilently)
{
    Settings* s = Make();
    // Fills slots 0 to 1023 straight in the store, reaching the limit without making each player.
    for (unsigned int i = 0; i < 1024; ++i)
        s->m_prefs->SetStr(str("name"), str::getFormatted("P%u", i), static_cast<int>(i), false);
    s->SetCurrentUser(5);
    // At the limit no slot is made, the current player stays 5 and the name is not recorded.
    s->CreateNewUser(str("Late"));
    EXPECT_EQ(s->GetNumUsers(), 1024u);
    EXPECT_EQ(s->GetCurrentUser(), 5);
    EXPECT_FALSE(s->IsUserNameInUse(str("late")));
}

TEST_F(SettingsTest, BlobsOfTheCurrentPlayer)
{
    Settings* s = Make();
    s->CreateNewUser(str("Ada"));
    unsigned char const record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // An empty key and "playerdata" name the same blob, as the next check shows.
    s->SetPlayerData(record, sizeof record, str());
    EXPECT_TRUE(s->HasPlayerData(str("playerdata")));
    unsigned char back[8] = {};
    // A buffer of 4 is too small for the 8 bytes, so the answer is the size needed.
    EXPECT_EQ(s->GetPlayerData(back, 4, str("playerdata")), 8);  // too small: the size needed
    // A big enough buffer answers 0, and back[7] holding 8 shows the bytes arrived.
    EXPECT_EQ(s->GetPlayerData(back, sizeof back, str()), 0);
    EXPECT_EQ(back[7], 8);
    EXPECT_FALSE(s->HasPlayerData(str("gamedata")));

    s->DeletePlayerData(str());
    EXPECT_FALSE(s->HasPlayerData(str()));
    // After deletion the blob is one zero byte: asking with no buffer answers the size 1.
    EXPECT_EQ(s->GetPlayerData(nullptr, 0, str()), 1);
    std::string const dump = Dump(PrefsFile());
    EXPECT_TRUE(Has(dump, "playerdata = \"\"")) << dump;  // the single byte 0
}

TEST_F(SettingsTest, FullScreenFollowsThePlatform)
{
    Settings* s = Make();
    // Set false first so the checks show whether a toggle sets it.
    s->m_pointerInWindow = false;
    host.refuseFullscreen = true;
    // Refused: false comes back, no "fullscreen" value is stored (the default -5 returns) and the
    // pointer flag is left alone.
    EXPECT_FALSE(s->ToggleFullScreen());
    EXPECT_EQ(s->GetGlobalInt(str("fullscreen"), -5), -5);
    EXPECT_FALSE(s->m_pointerInWindow);

    host.refuseFullscreen = false;
    EXPECT_TRUE(s->ToggleFullScreen());
    EXPECT_EQ(s->GetGlobalInt(str("fullscreen"), -5), 1);
    EXPECT_TRUE(s->m_pointerInWindow);

    host.fullscreen = false;  // the player left full screen by the platform's key
    // Reads the platform's state and stores it, here 0.
    s->UpdateFullScreen();
    EXPECT_EQ(s->GetGlobalInt(str("fullscreen"), -5), 0);
}

TEST_F(SettingsTest, StartUpInItsOrder)
{
    Settings* s = Make();
    s->SetGlobalInt(str("fullscreen"), 0);
    s->SetGlobalInt(str("musiclevel"), 300);
    host.calls.clear();
    // A stored musiclevel of 300 becomes 0.3 for group 1001, so levels are kept in thousandths;
    // group 1000 gets 0.75 with no level stored.
    s->InitGameSettings();
    // No cursor images ship: the engine's cursor stays off, the system one
    // hides for the game's own.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"display 800x600 window", "engine cursor off", "hide",
                                                    "master 1.000000", "group -1 1000 0.750000",
                                                    "group -1 1001 0.300000"}));
    EXPECT_FALSE(s->m_cursorOSShown);

    // Both cursor images present: software, then hardware.
    unsigned char const white[4] = {255, 255, 255, 255};
    mkdir((mRoot + "/assets/cursor").c_str(), 0755);
    WriteImage("cursor/pointer.png", 4, 4, white);
    WriteImage("cursor/pointer_soft.png", 4, 4, white);
    Scan();
    s->SetGlobalInt(str("cursorosuse"), 1);
    host.calls.clear();
    s->InitGameSettings();
    // calls[0] is the display line, so the cursor calls start at index 1.
    EXPECT_EQ(host.calls[1], "cursor software");
    EXPECT_EQ(host.calls[2], "cursor hardware");
    EXPECT_EQ(host.calls[3], "show");
    EXPECT_TRUE(s->IsUsingCursorOS());

    // Without a test's host the groups are the audio manager's.
    new AudioManager();
    // The base SettingsHost, not the recording one, so its own AddGroupVolume runs against the
    // AudioManager just made.
    SettingsHost plain;
    plain.AddGroupVolume(-1, 1001, 0.25f);
    EXPECT_NE(AudioManager::m_instance->FindGroup(1001), nullptr);
    Singleton<AudioManager>::Destroy();
}

// The system cursor shows unless the pointer is over the game, the player
// has not chosen it and the game is in front; hiding never happens with the
// pointer outside.
TEST_F(SettingsTest, CursorRule)
{
    // One row per mix of choice, foreground and pointer place; an empty call means a move asks
    // nothing of the system, as with the pointer outside and nothing chosen.
    struct Case {
        bool useOS;
        bool front;
        bool inWindow;
        char const* call;  // what a move asks of the system
        bool shown;
    } const cases[] = {
        {false, true, true, "hide", false},  {false, false, true, "show", true}, {true, true, true, "show", true},
        {true, false, true, "show", true},   {false, true, false, "", false},    {true, true, false, "show", true},
    };
    for (Case const& c : cases) {
        Settings* s = Make();
        s->m_useCursorOS = c.useOS;
        s->m_pointerInWindow = c.inWindow;
        host.foreground = c.front;
        // Pass 0 moves the pointer, pass 1 presses; both must ask the same and leave the same
        // state.
        for (int press = 0; press < 2; ++press) {
            host.calls.clear();
            if (press)
                s->MouseDown();
            else
                s->MouseMove(TPoint{30, 40});
            std::vector<std::string> const want =
                *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
            EXPECT_EQ(host.calls, want) << c.useOS << c.front << c.inWindow << press;
            EXPECT_EQ(s->m_cursorOSShown, c.shown) << c.useOS << c.front << c.inWindow << press;
        }
        // Whatever the row, the move's position and the press are recorded.
        EXPECT_EQ(s->m_mousePosition.x, 30);
        EXPECT_TRUE(s->m_mouseDown);
    }

    // Leaving shows it; the system's own report of entering lets it hide again.
    Settings* s = Make();
    host.foreground = true;
    // Settings registers itself with the platform on construction.
    ASSERT_EQ(host.listener, s);
    s->MouseLeave();
    EXPECT_TRUE(s->m_cursorOSShown);
    host.calls.clear();
    s->MouseMove(TPoint{1, 1});
    // After leaving, moves do not hide the cursor until the platform reports the pointer entering
    // again.
    EXPECT_TRUE(host.calls.empty());
    host.listener->PointerEntered();
    host.listener->PointerMoved(TPoint{7, 9});
    // The platform's move report sets the position read back here.
    EXPECT_EQ(s->GetCursorOSPosition().y, 9);
    s->MouseMove(TPoint{1, 1});
    EXPECT_EQ(host.calls, std::vector<std::string>{"hide"});

    // Warping moves the real pointer; choosing the system cursor is stored.
    host.calls.clear();
    s->SetCursorOSPosition(TPoint{12, 34});
    s->SetCursorOSuse(true);
    // The warp reaches the platform first, then choosing the system cursor shows it at once.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"warp 12,34", "show"}));
    EXPECT_EQ(s->GetGlobalInt(str("cursorosuse"), 0), 1);
    Singleton<Settings>::Destroy();
    // Destroying Settings clears its registration.
    EXPECT_EQ(host.listener, nullptr);
}

TEST_F(SettingsTest, ScriptFunctions)
{
    // Set before Make so GetGameVersion returns it.
    TConfig::SetConfig(str(TConfig::kGameVersion), str("1.2"));
    Make();
    // DeleteUser(0) while player 0 is current leaves Bram at index 0, hence after = "Bram";
    // toggled is true because the host accepts full screen.
    Lua("CreateNewUser('Ada'); CreateNewUser('Bram'); SetCurrentUser(0)"
        "n = GetNumUsers(); who = GetCurrentUserName(); used = IsUserNameInUse('ADA')"
        "SetGameMode(3, 'expert'); mode = GetGameMode(); win = IsWindows(); ver = GetGameVersion()"
        "has = HasPlayerData(''); DeletePlayerData('x'); hasx = HasPlayerData('x')"
        "medal = HasEarnedMedal('gold'); score = GetCurrentScore(); full = IsFullScreen()"
        "SetCursorOSuse(true); os = IsUsingCursorOS(); DeleteUser(0); after = GetCurrentUserName()"
        "toggled = ToggleFullScreen()");
    EXPECT_EQ(Global("n"), "2");
    EXPECT_EQ(Global("who"), "Ada");
    EXPECT_EQ(Global("used"), "true");
    EXPECT_EQ(Global("mode"), "3");
    EXPECT_EQ(Global("win"), "false");
    EXPECT_EQ(Global("ver"), "1.2");
    EXPECT_EQ(Global("has"), "false");
    EXPECT_EQ(Global("hasx"), "false");
    EXPECT_EQ(Global("medal"), "false");
    EXPECT_EQ(Global("score"), "0");
    EXPECT_EQ(Global("full"), "false");
    EXPECT_EQ(Global("os"), "true");
    EXPECT_EQ(Global("after"), "Bram");
    EXPECT_EQ(Global("toggled"), "true");

    // Settings goes before the window script: a kept copy does nothing.
    Lua("keep = GetNumUsers");
    Singleton<Settings>::Destroy();
    EXPECT_EQ(Global("GetNumUsers"), "nil");
    // The kept copy runs without error but returns nothing, so late stays nil.
    Lua("late = keep()");
    EXPECT_EQ(Global("late"), "nil");
}

TEST_F(SettingsTest, AStopAtAnySaveOfAProfileChangeLeavesAConsistentStart)
{
    struct Case {
        char const* what;
        unsigned int current;
        int deleted;  // -1: a new player "Dee" is made instead
    } const cases[] = {
        {"deleting the current player 0", 0, 0},
        {"deleting the current last player", 2, 2},
        {"deleting one below the current", 2, 0},
        {"making a player", 1, -1},
    };
    char const* const names[] = {"Ash", "Bee", "Cy"};
    for (Case const& c : cases) {
        bool finished = false;
        // Each pass lets "stop" saves through; an operation counts as finished once it needed
        // fewer saves than allowed. For example, three saves: stops 0 to 3 cut it short and stop 4
        // finishes.
        for (int stop = 0; !finished && stop < 10; ++stop) {
            std::string const what = std::string(c.what) + ", stopped after save " + std::to_string(stop);
            SCOPED_TRACE(what);
            Singleton<Settings>::Destroy();
            // The file, its backup and the score file are removed so each pass starts empty.
            for (char const* file : {"prefs.dat", "prefs.dat.prev", "hiscore.dat"})
                std::remove((mRoot + "/user/" + file).c_str());
            Settings* s = Make();
            for (int i = 0; i < 3; ++i) {
                s->CreateNewUser(str(names[i]));
                // Scores 100, 200 and 300 give each player a row, so a deleted player's row can be
                // checked gone.
                s->GetHiscores()->KeepScore(100 * (i + 1), true, "");
            }
            s->SetCurrentUser(c.current);

            nbStopSavesAfter(stop);
            if (c.deleted >= 0)
                s->DeleteUser(static_cast<unsigned int>(c.deleted));
            else
                s->CreateNewUser(str("Dee"));
            finished = nbSavesDone() < stop;
            // -1 lifts the limit before the restart reads the files.
            nbStopSavesAfter(-1);

            // The next start.
            s = Make();
            unsigned int const users = s->GetNumUsers();
            int const current = s->GetCurrentUser();
            // Wherever the stop fell, the restart has a current player within range and with a
            // name.
            ASSERT_GE(current, 0);
            ASSERT_LT(static_cast<unsigned int>(current), users);
            EXPECT_NE(s->GetCurrentUserName(), str()) << "a nameless current player";
            std::string const rows = testsupport::ScoreRows(*s->GetHiscores());
            if (c.deleted >= 0) {
                // The deletion either fully landed, with name and score row gone, or left three
                // players.
                ASSERT_TRUE(users == 2 || users == 3) << users;
                if (users == 2) {
                    std::string const gone = names[c.deleted];
                    EXPECT_FALSE(s->IsUserNameInUse(str(gone.c_str())));
                    EXPECT_EQ(rows.find(gone + "="), std::string::npos) << rows;
                }
            } else {
                ASSERT_TRUE(users == 3 || users == 4) << users;
                if (users == 4) {
                    EXPECT_EQ(s->GetCurrentUserName(), str("Dee"));
                }
            }
            if (finished) {
                // Once the operation ran to its end, its result must be on disk.
                EXPECT_EQ(users, c.deleted >= 0 ? 2u : 4u);
            }
        }
        // Each operation must finish within ten passes.
        EXPECT_TRUE(finished) << c.what;
    }
}
