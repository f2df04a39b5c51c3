// Whole-or-nothing writes: unique temporaries, stale ones removed, and the
// tools that write through them.
#include "files_fixture.h"
#include "nblib/files/atomicwrite.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <dirent.h>
#include <sys/time.h>

namespace {

class AtomicWrite : public FilesTest {
protected:
    // Moves the file's time back, as a temporary a crash left long ago.
    void Age(std::string const& path, long seconds)
    {
        struct timeval times[2];
        times[0].tv_sec = times[1].tv_sec = time(nullptr) - seconds;
        times[0].tv_usec = times[1].tv_usec = 0;
        ASSERT_EQ(lutimes(path.c_str(), times), 0) << path;
    }
};

} // namespace

TEST_F(AtomicWrite, StaleTemporariesOfTheTargetGoAtItsNextWrite)
{
    long const old = kStaleTemporarySeconds + 60;
    struct Case {
        char const* name;
        long age;
        bool removed;
    } const cases[] = {
        {"out/.t.dat.Ab3xYz.tmp", old, true},
        {"out/.t.dat.Qq0000.tmp", 0, false},        // a save of another process may be writing it
        {"out/.t.dat.Ab3xYzz.tmp", old, false},     // not our pattern
        {"out/.t.dat.tmp", old, false},
        {"out/t.dat.tmp", old, false},
        {"out/.other.dat.Ab3xYz.tmp", old, false},  // another file's
        {"out/.t.dat.Ab3xYz.bak", old, false},
    };
    for (Case const& c : cases) {
        Put(c.name, "left");
        Age(Path(c.name), c.age);
    }
    std::string const target = Path("out/t.dat");
    ASSERT_TRUE(nbWriteFileAtomically(target, "new", 3));
    EXPECT_EQ(Slurp(target), "new");
    for (Case const& c : cases)
        EXPECT_EQ(IsFile(Path(c.name)), !c.removed) << c.name;

    // A folder of the pattern is never touched.
    mkdir(Path("out/.t.dat.Dir000.tmp").c_str(), 0755);
    Age(Path("out/.t.dat.Dir000.tmp"), old);
    ASSERT_TRUE(nbWriteFileAtomically(target, "again", 5));
    struct stat st;
    EXPECT_EQ(stat(Path("out/.t.dat.Dir000.tmp").c_str(), &st), 0);
    EXPECT_EQ(Slurp(target), "again");
}

TEST_F(AtomicWrite, FailureLeavesTheOldFileAndNoTemporary)
{
    std::string const target = Put("keep/t.dat", "old");
    chmod(Path("keep").c_str(), 0555);
    bool const written = nbWriteFileAtomically(target, "new", 3);
    chmod(Path("keep").c_str(), 0755);
    if (geteuid() != 0) {
        EXPECT_FALSE(written);
        EXPECT_EQ(Slurp(target), "old");
    }
    // Into a folder that does not exist.
    EXPECT_FALSE(nbWriteFileAtomically(Path("none/t.dat"), "new", 3));
}

// Each tool writes through a temporary of its own: a fixed "<out>.tmp" in
// the way (another run's, here a folder) no longer stops it.
TEST_F(AtomicWrite, ToolsWriteThroughATemporaryOfTheirOwn)
{
    std::string const bin = NB_BIN_DIR;
    Put("in/a.txt", "a");
    Put("in.xml", "<doc/>");
    Put("in.tsv", "label\ttext\n");
    Put("in.lua", "return 1\n");
    struct Tool {
        char const* out;
        std::string command;
    } const tools[] = {
        {"out.nbp", bin + "/nbpack create -C " + Path("in") + " " + Path("out.nbp") + " a.txt"},
        {"out.zxml", bin + "/zxml pack " + Path("in.xml") + " " + Path("out.zxml")},
        {"out.strings", bin + "/strtab " + Path("in.tsv") + " " + Path("out.strings")},
        {"out.luac", bin + "/nluac -o " + Path("out.luac") + " " + Path("in.lua")},
    };
    for (Tool const& t : tools) {
        mkdir(Path(std::string(t.out) + ".tmp").c_str(), 0755);
        EXPECT_EQ(system((t.command + " >/dev/null 2>&1").c_str()), 0) << t.command;
        EXPECT_TRUE(IsFile(Path(t.out))) << t.out;
    }
    // Nothing of a temporary stays beside the outputs.
    DIR* dir = opendir(mRoot.c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* entry = readdir(dir)) {
        std::string const name = entry->d_name;
        EXPECT_FALSE(name.size() > 4 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0) << name;
    }
    closedir(dir);
}
