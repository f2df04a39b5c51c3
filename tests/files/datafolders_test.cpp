// Where the working and data folders are found on this system.

#include "files_fixture.h"

#include <optional>

#include "nblib/files/datafolders.h"

namespace {

// Fixture that points HOME into the temporary folder and clears the XDG and resource variables, so
// Locate and FindWorkDir see only what each test sets.
class DataFolders : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // Every variable is recorded before any is changed, and nullopt keeps an unset one apart
        // from one set to an empty string, so TearDown can put the process environment back
        // exactly; later tests in the same process would otherwise inherit the temporary HOME.
        for (char const* name : {"HOME", "XDG_DATA_HOME", "XDG_DESKTOP_DIR", "KELVANE_RESOURCES"}) {
            char const* v = getenv(name);
            mSaved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", Path("home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DESKTOP_DIR");
        unsetenv("KELVANE_RESOURCES");
    }
    void TearDown() override
    {
        for (auto const& s : mSaved) {
            if (s.second)
                setenv(s.first.c_str(), s.second->c_str(), 1);
            else
                unsetenv(s.first.c_str());
        }
        // The override is set through a static call in WorkingFolderLookupOrder, so it is cleared
        // here before another test asks FindWorkDir.
        TDataFolders::SetWorkDirOverride(str());
        FilesTest::TearDown();
    }
    static mode_t Mode(std::string const& path)
    {
        struct stat st;
        // Only the permission bits are compared; 0 stands for a path stat cannot reach, which no
        // expected mode equals.
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

TEST_F(DataFolders, UnderTheXdgDataFolder)
{
    // Setting 022 first lets the next line check that Locate put back exactly this mask, even
    // though it makes a 0700 folder.
    mode_t mask = umask(022);
    TDataFolders folders = TDataFolders::Locate(str("emberwick"), str("Nimbrel"));
    EXPECT_EQ(umask(mask), mode_t(022));  // left as it was
    std::string game = Path("home/.local/share/Nimbrel/emberwick");
    EXPECT_STREQ(folders.mUserDir.c_str(), (game + "/user").c_str());
    EXPECT_STREQ(folders.mCommonDir.c_str(), (game + "/common").c_str());
    EXPECT_STREQ(folders.mDesktopDir.c_str(), Path("home/Desktop").c_str());
    // The user folder is private (0700), the common and game folders are 0755, and the created
    // ".local/share" is 0700.
    EXPECT_EQ(Mode(game + "/user"), 0700u);
    EXPECT_EQ(Mode(game + "/common"), 0755u);  // the user's own, never world-writable
    EXPECT_EQ(Mode(game), 0755u);
    EXPECT_EQ(Mode(Path("home/.local/share")), 0700u);

    // With XDG_DATA_HOME set the layout is <xdg>/<publisher>/<game>/user, so Locate("g", "p")
    // gives "xdg/p/g/user": the second argument comes first in the path.
    setenv("XDG_DATA_HOME", Path("xdg").c_str(), 1);
    setenv("XDG_DESKTOP_DIR", Path("desk").c_str(), 1);
    folders = TDataFolders::Locate(str("g"), str("p"));
    EXPECT_STREQ(folders.mUserDir.c_str(), Path("xdg/p/g/user").c_str());
    EXPECT_STREQ(folders.mDesktopDir.c_str(), Path("desk").c_str());

    // The file layer writes there once the folders are handed over.
    folders.Apply();
    // After Apply the "user:" prefix resolves to the located user folder, so the file lands under
    // xdg/p/g/user.
    TFile* f = nb_open("user:saved.dat", kFileWrite);
    ASSERT_NE(f, nullptr);
    nb_close(f);
    EXPECT_TRUE(IsFile(Path("xdg/p/g/user/saved.dat")));
}

TEST_F(DataFolders, FolderThatCannotBeMadeStaysEmpty)
{
    Put("blocker", "a file where a folder should be");
    setenv("XDG_DATA_HOME", Path("blocker").c_str(), 1);
    // stderr is captured to check that the failure message names the blocking path.
    testing::internal::CaptureStderr();
    TDataFolders folders = TDataFolders::Locate(str("g"), str("p"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("blocker"), std::string::npos);
    // When the data root is a plain file, both folders come back empty rather than half made.
    EXPECT_EQ(folders.mUserDir.length(), 0u);
    EXPECT_EQ(folders.mCommonDir.length(), 0u);
}

TEST_F(DataFolders, FolderNamesFollowTheConfiguration)
{
    // Without configuration the game folder is the product name and the publisher folder is
    // "Nimbrel".
    EXPECT_STREQ(TDataFolders::GameFolderName(str("product")).c_str(), "product");
    EXPECT_STREQ(TDataFolders::PublisherFolderName().c_str(), "Nimbrel");
    TConfig::SetConfig(str("gamename"), str("Emberwick"));
    TConfig::SetConfig(str("publisher"), str("Quillfen"));
    EXPECT_STREQ(TDataFolders::GameFolderName(str("product")).c_str(), "product");
    // The line above shows "gamename" is ignored for the game folder; only once
    // mac_fix_common_and_user_dirs is "1" does it replace the product name.
    TConfig::SetConfig(str("mac_fix_common_and_user_dirs"), str("1"));
    EXPECT_STREQ(TDataFolders::GameFolderName(str("product")).c_str(), "Emberwick");
    EXPECT_STREQ(TDataFolders::PublisherFolderName().c_str(), "Quillfen");
}

TEST_F(DataFolders, WorkingFolderLookupOrder)
{
    // The staged assets beside the program come first; a build that staged
    // none falls back to the source tree.
    struct stat st;
    // The expected answer is worked out from the build tree: the binary folder if it has staged
    // assets, else the source folder if it has assets, else empty.
    bool staged = stat(NB_BIN_DIR "/assets", &st) == 0;
    bool sourceAssets = stat(NB_SOURCE_DIR "/assets", &st) == 0;
    EXPECT_STREQ(TDataFolders::FindWorkDir().c_str(), staged ? NB_BIN_DIR : sourceAssets ? NB_SOURCE_DIR : "");
    // KELVANE_RESOURCES outranks both build folders, and the override set next outranks the
    // variable in turn.
    setenv("KELVANE_RESOURCES", Path("env").c_str(), 1);
    EXPECT_STREQ(TDataFolders::FindWorkDir().c_str(), Path("env").c_str());
    TDataFolders::SetWorkDirOverride(str(mRoot.c_str()));
    EXPECT_STREQ(TDataFolders::FindWorkDir().c_str(), mRoot.c_str());
}

}  // namespace
