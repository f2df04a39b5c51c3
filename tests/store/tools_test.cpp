// The store tools read only what a store file can be: a regular file of at
// most the stores' size limit. Anything else ends with a message and exit
// status 1, never an abort or a read without end.
#include "prefs_userdir.h"

#include <string>
#include <sys/stat.h>

using namespace storetest;

namespace {

class StoreTools : public UserFolder {};

} // namespace

TEST_F(StoreTools, OnlyRegularFilesUpToTheCapAreRead) {
    fs::create_directories(root / "folder");
    // A sparse file one byte above the cap costs no disk space.
    fs::path const huge = root / "huge.dat";
    WriteText(huge, "");
    fs::resize_file(huge, (64u << 20) + 1);
    fs::path const fifo = root / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        char const* reason;
    } const cases[] = {
        {(root / "folder").string(), "a folder, not a file"},
        {"/dev/zero", "not a regular file"},
        {fifo.string(), "not a regular file"},
        {huge.string(), "larger than 67108864 bytes"},
        {(root / "missing.dat").string(), "No such file or directory"},
    };
    for (char const* tool : {"prefstool", "hiscoretool"}) {
        for (Case const& c : cases) {
            int status = -2;
            std::string const out = RunTool(std::string(tool) + " dump " + c.path, &status);
            EXPECT_EQ(status, 1) << tool << " " << c.path << ": " << out;
            EXPECT_NE(out.find("cannot read " + c.path + ": " + c.reason), std::string::npos)
                << tool << " " << c.path << ": " << out;
        }
        // The key file is read the same way.
        int status = -2;
        std::string const out = RunTool(std::string(tool) + " --key-file " + (root / "folder").string() + " dump " +
                                            huge.string(),
                                        &status, false);
        EXPECT_EQ(status, 2) << tool << ": " << out;
        EXPECT_NE(out.find("cannot read the key file"), std::string::npos) << tool << ": " << out;
    }
}
