// Shared by the state suites: a fresh user and common folder per test, a
// clock the test moves, a fixed wall clock, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "nblib/base/clock.h"
#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/state/gamestate.h"
#include "nblib/state/nbgamedata.h"

// gtest picks up this overload to print str values in quotes in its failure messages.
inline void PrintTo(str const& text, std::ostream* os) { *os << '"' << text.c_str() << '"'; }

namespace statetest {

namespace fs = std::filesystem;

// The clock the tests move. SetUp resets it to 1000, so the elapsed time a store records is only
// what a test adds; adding 5 makes time.dat hold 5.
inline unsigned int gNow = 1000;
inline unsigned int Now() { return gNow; }
// Mon Dec 14 10:30:05 2026 UTC.
inline std::time_t Wall() { return 1797244205; }
// The line expected wherever a file records the wall clock; it matches what Wall returns.
constexpr char kStamp[] = "The current date/time is: Mon Dec 14 10:30:05 2026\n";

// A missing file makes the stream fail, which gives an empty string.
inline std::string ReadText(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode with truncation, so the file holds exactly the given bytes and nothing from before.
inline void WriteText(fs::path const& path, std::string const& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and test name keep parallel runs and separate tests from sharing a folder; the
        // folder is removed first so leftovers from an earlier failed run cannot show.
        root = fs::temp_directory_path() / ("nb_state_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "user");
        fs::create_directories(root / "common");
        fs::create_directories(root / "outside");
        // The file system is shut down before the user and common folders are pointed into the new
        // root.
        TFile::ShutDownFileSystem();
        TFile::mUserDir = str((root / "user").c_str());
        TFile::mCommonDir = str((root / "common").c_str());
        gNow = 1000;
        nbSetTimeSource(&Now);
        TNbGameData::SetWallClock(&Wall);
        TConfig::Clear();
    }
    void TearDown() override {
        // Undoes each hook that SetUp or a test installs. Reopen comes after Shutdown, as the
        // tests do before each Create.
        TGameState::Shutdown();
        TGameState::Reopen();
        TMasterVolume::Install(nullptr);
        nbSetTimeSource(nullptr);
        TNbGameData::SetWallClock(nullptr);
        TFile::ShutDownFileSystem();
        TFile::mUserDir = str();
        TFile::mCommonDir = str();
        TConfig::Clear();
        // The folder goes last, once nothing still uses its files.
        fs::remove_all(root);
    }
    fs::path User(std::string const& name) const { return root / "user" / name; }

    fs::path root;
};

} // namespace statetest
