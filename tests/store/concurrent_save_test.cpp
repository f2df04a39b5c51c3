// Several processes saving one store at the same time while another reads
// it: every save succeeds, and every read sees one whole save, never a mix of
// two or a cut file.
#include "nblib/store/prefs.h"
#include "prefs_userdir.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace storetest;

namespace {

constexpr int kWriters = 4;
constexpr int kSavesPerWriter = 60;

// What writer w stores in its save k: a stamp, a padding whose length
// changes from save to save, and a check that ties the two together.
std::string Stamp(int w, int k) { return std::to_string(w) + "-" + std::to_string(k); }
std::string Padding(int w, int k) { return std::string(static_cast<std::size_t>((k * 977 + w * 131) % 6000), char('a' + w)); }

// Checks that the store holds exactly one writer's one save.
bool WholeSave(TPrefs& prefs, std::string* why) {
    std::string const stamp = prefs.GetStr(str("stamp"), str(), -1).c_str();
    std::string const pad = prefs.GetStr(str("pad"), str(), -1).c_str();
    std::string const check = prefs.GetStr(str("check"), str(), 0).c_str();
    if (prefs.IsDamaged()) {
        *why = "damaged file";
        return false;
    }
    int w = -1, k = -1;
    if (std::sscanf(stamp.c_str(), "%d-%d", &w, &k) != 2 || w < 0 || w >= kWriters) {
        *why = "no stamp: \"" + stamp + "\"";
        return false;
    }
    if (pad != Padding(w, k) || check != stamp + "/" + std::to_string(pad.size())) {
        *why = "a mixed save around " + stamp;
        return false;
    }
    return true;
}

// One writer process: kSavesPerWriter saves, each through a store of its own
// as a separate copy of the game would make it. Exit status 0 when every
// save succeeded.
[[noreturn]] void Writer(int w) {
    int failed = 0;
    for (int k = 0; k < kSavesPerWriter; ++k) {
        TPrefs prefs(true);
        prefs.SetStr(str("stamp"), str(Stamp(w, k).c_str()), -1, false);
        prefs.SetStr(str("pad"), str(Padding(w, k).c_str()), -1, false);
        prefs.SetStr(str("check"), str((Stamp(w, k) + "/" + std::to_string(Padding(w, k).size())).c_str()), 0, false);
        if (!prefs.SavePrefs()) ++failed;
    }
    std::fflush(nullptr);
    _exit(failed == 0 ? 0 : 1);
}

class ConcurrentSaves : public UserFolder {};

} // namespace

TEST_F(ConcurrentSaves, EveryReadSeesOneWholeSaveAndNoSaveFails) {
    {
        TPrefs first(true);
        first.SetStr(str("stamp"), str(Stamp(0, 0).c_str()), -1, false);
        first.SetStr(str("pad"), str(Padding(0, 0).c_str()), -1, false);
        first.SetStr(str("check"), str((Stamp(0, 0) + "/" + std::to_string(Padding(0, 0).size())).c_str()), 0, false);
        ASSERT_TRUE(first.SavePrefs());
    }
    std::fflush(nullptr);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) Writer(w);
        writers.push_back(pid);
    }

    // Read while they write, until every writer has ended.
    int reads = 0, bad = 0;
    std::string firstBad;
    int running = kWriters;
    std::vector<int> statuses;
    while (running > 0) {
        TPrefs reader(false);
        std::string why;
        ++reads;
        if (!WholeSave(reader, &why)) {
            if (bad++ == 0) firstBad = why;
        }
        int status = 0;
        pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            --running;
            statuses.push_back(status);
        }
    }
    EXPECT_EQ(bad, 0) << "of " << reads << " reads; the first: " << firstBad;
    for (int status : statuses) {
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a writer had saves that failed";
    }
    // The last rename won whole, and no save left its temporary file behind.
    TPrefs last(false);
    std::string why;
    EXPECT_TRUE(WholeSave(last, &why)) << why;
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_GT(reads, kWriters);
}
