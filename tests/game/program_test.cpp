// The built program over a copy of the staged assets with one file changed:
// how it ends (its exit status) and what it says on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/gamemain.h"
#include "tests/game/game_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string err;
};

class Program : public ::testing::Test {
protected:
    Program()
    {
        char pattern[] = "/tmp/nbprogramXXXXXX";
        root = mkdtemp(pattern);
        // Links to the staged files: a test replaces only what it changes.
        fs::path const staged = fs::path(NB_BIN_DIR) / "assets";
        fs::create_directories(root / "assets");
        for (auto const& entry : fs::recursive_directory_iterator(staged)) {
            fs::path const to = root / "assets" / fs::relative(entry.path(), staged);
            if (entry.is_directory())
                fs::create_directories(to);
            else
                fs::create_symlink(fs::absolute(entry.path()), to);
        }
    }
    ~Program() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void Replace(std::string const& name, std::string const& text)
    {
        fs::path const path = root / "assets" / name;
        fs::remove(path);
        std::ofstream(path, std::ios::binary) << text;
    }

    // Runs the game offscreen and silent in a fresh user folder; env holds
    // extra "NAME=value " settings. The timeout only guards a hang.
    Outcome Run(std::string const& env = std::string())
    {
        fs::path const errFile = root / "stderr.txt";
        std::string const command = "cd " + root.string() + " && env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null" +
                                    " XDG_DATA_HOME=" + (root / "home").string() +
                                    " KELVANE_RESOURCES=" + root.string() + " " + env + " timeout 120 " +
                                    NB_BIN_DIR + "/emberwick >/dev/null 2>" + errFile.string();
        int const raw = std::system(command.c_str());
        Outcome out;
        out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(errFile, std::ios::binary);
        out.err.assign(std::istreambuf_iterator<char>(in), {});
        return out;
    }

    fs::path root;
};

TEST_F(Program, TheDemoStartsCleanAndEndsWithSuccess)
{
    // The timing switch ends the game at its first frame.
    Outcome const run = Run("EMBERWICK_TIMING=1");
    EXPECT_EQ(run.status, 0) << run.err;
    // Standard error holds the platform's one version line and nothing
    // more: no report, no traceback.
    EXPECT_EQ(run.err.rfind("emberwick, version ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

TEST_F(Program, ABrokenLocationEndsTheGameWithAFailureAndTheReport)
{
    Replace("scripts/locations/1.lua", "scenes = {\n  study = {\n");
    Outcome const run = Run("EMBERWICK_LOCATION=1");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("scripts/locations/1.lua"), std::string::npos) << run.err;
}

TEST_F(Program, AnErrorThatEndsTheMainScriptEndsTheGameWithItsCalls)
{
    Replace("scripts/mainloop.lua",
            "local function Broken()\n"
            "  local t = nil\n"
            "  return t.x\n"
            "end\n"
            "return function()\n"
            "  Broken()\n"
            "end\n");
    Outcome const run = Run();
    EXPECT_EQ(run.status, 1) << run.err;
    size_t const error = run.err.find("mainloop.lua:3: attempt to index local `t'");
    size_t const calls = run.err.find("stack traceback:", error);
    size_t const caller = run.err.find("mainloop.lua:6:", calls);
    EXPECT_NE(error, std::string::npos) << run.err;
    EXPECT_NE(calls, std::string::npos) << run.err;
    EXPECT_NE(caller, std::string::npos) << run.err;
}

// The start-up switch: the location named opens as a new game, and a
// location the play screen's playlist does not list plays all the same.
TEST_F(Program, TheLocationSwitchOpensTheLocationNamed)
{
    // A number no demo location takes, so that the playlist has no entry.
    fs::copy_file(fs::path(NB_BIN_DIR) / "assets/scripts/locations/1.lua", root / "assets/scripts/locations/12.lua");
    Outcome run = Run("EMBERWICK_TIMING=1 EMBERWICK_LOCATION=12");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("No location playlist \"location12\""), std::string::npos) << run.err;
    for (char const* wrong : {"0", "257", "x", "-1", "2x"}) {
        run = Run(std::string("EMBERWICK_TIMING=1 EMBERWICK_LOCATION=") + wrong);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(std::string("EMBERWICK_LOCATION=\"") + wrong + "\" is not a location number"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("No location playlist"), std::string::npos) << run.err;
    }
}

// Every location of the demo, with its minigames, passes the load check:
// standard error holds the version line alone. And a location numbered
// beyond the map's places is said to be so when it loads.
TEST_F(Program, TheDemoLocationsLoadWithNothingReported)
{
    for (int location = 1; location <= 9; ++location) {
        SCOPED_TRACE(location);
        Outcome const run = Run("EMBERWICK_TIMING=1 EMBERWICK_LOCATION=" + std::to_string(location));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.rfind("emberwick, version ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
    fs::copy_file(fs::path(NB_BIN_DIR) / "assets/scripts/locations/1.lua", root / "assets/scripts/locations/11.lua");
    Outcome const run = Run("EMBERWICK_TIMING=1 EMBERWICK_LOCATION=11");
    EXPECT_NE(run.err.find("ERROR:scripts/locations/11.lua: location 11: the map has no place for it"),
              std::string::npos)
        << run.err;
}

// Two copies of the game for one user: the second finds the first's lock on
// the user folder, says so and ends before it reads or writes anything.
TEST_F(Program, ASecondCopyOnTheSameUserFolderSaysSoAndEnds)
{
    // The first start makes the user folder.
    Outcome run = Run("EMBERWICK_TIMING=1");
    ASSERT_EQ(run.status, 0) << run.err;
    fs::path user;
    for (auto const& entry : fs::recursive_directory_iterator(root / "home"))
        if (entry.is_directory() && entry.path().filename() == "user")
            user = entry.path();
    ASSERT_FALSE(user.empty());

    // The first copy stays at its menu until it is told to quit.
    pid_t const first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        std::string const command = "cd " + root.string() + " && exec env SDL_VIDEODRIVER=offscreen " +
                                    "ALSOFT_DRIVERS=null XDG_DATA_HOME=" + (root / "home").string() +
                                    " KELVANE_RESOURCES=" + root.string() + " " + NB_BIN_DIR +
                                    "/emberwick >/dev/null 2>" + (root / "first.txt").string();
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Until it holds the lock (the count only guards a copy that never
    // gets there).
    bool held = false;
    for (int i = 0; i < 6000 && !held; ++i) {
        int status = 0;
        ASSERT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first copy ended";
        int const fd = open((user / ".lock").c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            held = flock(fd, LOCK_EX | LOCK_NB) != 0;
            close(fd);
        }
        if (!held)
            usleep(50000);
    }
    ASSERT_TRUE(held);

    run = Run("EMBERWICK_TIMING=1");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Another copy of the game is already running"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(user.string()), std::string::npos) << run.err;

    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    // With the first copy gone the folder is free again.
    run = Run("EMBERWICK_TIMING=1");
    EXPECT_EQ(run.status, 0) << run.err;
}

using gametest::GameTest;

// A button's command runs inside the main script: its error ends the game
// the same way.
TEST_F(GameTest, AnErrorInAButtonsCommandEndsTheGameWithItsCalls)
{
    WriteMainLoop("return function()\n"
                  "  PushModal( 'main' )\n"
                  "  MakeDialog{ Button{ name = 'boom', x = 0, y = 0, w = 100, h = 100,\n"
                  "    command = function() local t = nil; t.x = 1 end } }\n"
                  "  while true do WaitForMessage() end\n"
                  "end\n");
    std::string said;
    harness->Run([&](GameHarness& game) {
        game.Step(3);
        testing::internal::CaptureStderr();
        game.ClickAt(50, 50);
        for (int i = 0; i < 50 && game.Step(1); ++i) {
        }
        said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(game.Ended());
    });
    EXPECT_EQ(MainExitStatus(), 1);
    size_t const error = said.find("mainloop.lua:4: attempt to index local `t'");
    EXPECT_NE(error, std::string::npos) << said;
    EXPECT_NE(said.find("stack traceback:", error), std::string::npos) << said;
}

}  // namespace
