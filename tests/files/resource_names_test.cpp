// Name translation, the scans, the ignore list, enumeration, deletion and
// folder creation on write.

#include "files_fixture.h"

#include <set>

namespace {

// Builds a tree that covers each folder prefix, mixed case, .svn folders and a loose file beside
// the assets folder.
class ResourceNames : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        Put("assets/images/Foo.PNG", "foo");
        Put("assets/fonts/a.png", "a");
        Put("assets/fonts/x/b.png", "b");
        Put("assets/.svn/entries", "svn");
        Put("assets/sub/.svn/x", "svn");
        Put("assets/sub/kept.txt", "kept");
        Put("assets/hidden.txt", "hidden");
        Put("assets/Hidden2.txt", "hidden");
        Put("user/Prefs.dat", "prefs");
        Put("user/sub/deep.txt", "deep");
        Put("common/c.txt", "common");
        Put("desktop/d.txt", "desk");
        Put("desktop/Upper.txt", "desk");
        Put("loose.txt", "loose");
        // final.txt lists names hidden from the scan, separated by CRLF, a tab and spaces, and
        // matched case-insensitively ("hidden2.TXT" hides Hidden2.txt); a prefixed name like
        // user:sub/deep.txt is honoured too.
        Put("final.txt", "hidden.txt\r\n\thidden2.TXT  user:sub/deep.txt\n");
        TFile::ScanForResources();
    }
};

TEST_F(ResourceNames, TranslatesEachForm)
{
    struct Case {
        char const* name;
        // false asks for a write path, which is given even for a file not yet on disk.
        bool forReading;
        std::string expected;  // relative to the working folder; "" for none
    } cases[] = {
        {"images/foo.png", true, "assets/images/Foo.PNG"},
        {"IMAGES/FOO.PNG", true, "assets/images/Foo.PNG"},
        {"assets/images/foo.png", true, "assets/images/Foo.PNG"},
        {"Assets\\Images/Foo.png", true, "assets/images/Foo.PNG"},
        {"sub/kept.txt", true, "assets/sub/kept.txt"},
        {"user:prefs.dat", true, "user/Prefs.dat"},
        {"USER:Prefs.DAT", true, "user/Prefs.dat"},
        {"common:c.txt", true, "common/c.txt"},
        {"desktop:d.txt", true, "desktop/d.txt"},
        {"desktop:Upper.txt", true, ""},  // not scanned; looked for lower-cased
        {"::loose.txt", true, "loose.txt"},
        {"::assets/images/Foo.PNG", true, "assets/images/Foo.PNG"},
        {"::assets/images/foo.png", true, ""},  // a literal path keeps its case
        {"::nothing.txt", true, ""},
        {"missing.png", true, ""},
        {"user:new.txt", true, ""},
        {"user:new.txt", false, "user/new.txt"},
        {"common:dir/new.txt", false, "common/dir/new.txt"},
        {"images", true, ""},
        {"", true, ""},
    };
    // An empty expectation means the translation must be an empty string; others are compared as
    // full paths under mRoot.
    for (auto const& c : cases) {
        std::string expected = c.expected.empty() ? "" : Path(c.expected);
        EXPECT_EQ(TFile::TranslateResource(str(c.name), c.forReading).c_str(), expected)
            << c.name << (c.forReading ? " (read)" : " (write)");
    }
}

TEST_F(ResourceNames, ScanSkipsIgnoredAndSvn)
{
    // Names on the ignore list and files below .svn folders neither exist nor open.
    for (char const* name : {"hidden.txt", "Hidden2.txt", "user:sub/deep.txt", ".svn/entries", "sub/.svn/x"}) {
        EXPECT_FALSE(TFile::Exists(str(name))) << name;
        EXPECT_EQ(nb_open(name, kFileRead), nullptr) << name;
    }
    // No key of the resource map contains ".svn" anywhere.
    for (auto const& entry : TFile::mResourceMap)
        EXPECT_EQ(entry.first.find(str(".svn")), str::npos) << entry.first.c_str();
    // Ignoring hides a name from reading, not from writing.
    EXPECT_FALSE(TFile::TranslateResource(str("user:sub/deep.txt"), false).length() == 0);
}

TEST_F(ResourceNames, RefusesNamesThatLeaveTheirFolder)
{
    Put("secret.txt", "secret");
    // Each name climbs out through "..", gives an absolute path after a prefix, or uses a
    // backslash after a folder prefix; "assets/user:..." shows a prefix inside a name is not taken
    // as one.
    char const* names[] = {
        "user:../secret.txt",     "common:../secret.txt",  "desktop:../secret.txt",
        "user:sub/../../secret.txt", "user:/etc/passwd",   "common:/tmp/x",
        "desktop:a\\..\\b",       "user:a\\b.txt",         "assets/../secret.txt",
        "assets/user:../secret.txt", "assets\\..\\secret.txt",
    };
    // For every name both translations must be empty, opening for writing must fail, and the
    // stderr line must quote the name.
    for (char const* name : names) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(TFile::TranslateResource(str(name), true).length(), 0u) << name;
        EXPECT_EQ(TFile::TranslateResource(str(name), false).length(), 0u) << name;
        TFile file;
        EXPECT_FALSE(file.Open(str(name), kFileWrite)) << name;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(name), std::string::npos) << "no debug line for " << name;
    }
    // The file above the data folders is still unchanged.
    EXPECT_EQ(Slurp(Path("secret.txt")), "secret");
    // The program's own literal paths are not data and stay literal.
    EXPECT_EQ(TFile::TranslateResource(str("::user/../secret.txt"), true).c_str(), Path("user/../secret.txt"));
}

TEST_F(ResourceNames, FolderNamesNeedTheirFolder)
{
    // With no user folder set, "user:stray.txt" must not turn into a path at the filesystem root,
    // checked by /stray.txt being absent.
    TFile::mUserDir = str();
    TFile file;
    EXPECT_FALSE(file.Open(str("user:stray.txt"), kFileWrite));
    EXPECT_EQ(access("/stray.txt", F_OK), -1);
}

TEST_F(ResourceNames, IgnoreListTokens)
{
    TFile::mIgnoredFiles.clear();
    // Tokens split on whitespace and are stored lower-cased; passing false removes them, and the
    // call holding "-*" clears the list before d.txt is added, so only d.txt stays, and it alone
    // returns true.
    EXPECT_FALSE(TFile::InternalAddFileMask("a.txt\tB.TXT", true));
    EXPECT_EQ(TFile::mIgnoredFiles, (std::set<str>{str("a.txt"), str("b.txt")}));
    EXPECT_FALSE(TFile::InternalAddFileMask("a.txt", false));
    EXPECT_EQ(TFile::mIgnoredFiles, (std::set<str>{str("b.txt")}));
    EXPECT_TRUE(TFile::InternalAddFileMask("c.txt -* d.txt", true));
    EXPECT_EQ(TFile::mIgnoredFiles, (std::set<str>{str("d.txt")}));
    EXPECT_FALSE(TFile::InternalAddFileMask("", true));
}

TEST_F(ResourceNames, ListFileChoiceAndSizeLimit)
{
    // With mVantor set the scan takes vantor.txt as its list instead of final.txt, so foo.png is
    // hidden and hidden.txt shows.
    ResetFileSystem();
    TFile::mWorkDir = str(mRoot.c_str());
    Put("vantor.txt", "images/foo.png");
    TFile::mVantor = true;
    TFile::ScanForResources();
    EXPECT_FALSE(TFile::Exists(str("images/foo.png")));
    EXPECT_TRUE(TFile::Exists(str("hidden.txt")));

    ResetFileSystem();
    TFile::mWorkDir = str(mRoot.c_str());
    // "hidden.txt " is 11 bytes, so the file is exactly 100000 bytes; that is refused with a
    // message naming final.txt, and hidden.txt stays visible.
    std::string big = "hidden.txt " + std::string(100000 - 11, ' ');
    Put("final.txt", big);
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("final.txt"), std::string::npos);
    EXPECT_TRUE(TFile::Exists(str("hidden.txt")));

    ResetFileSystem();
    TFile::mWorkDir = str(mRoot.c_str());
    // One byte shorter, 99999, is accepted, so hidden.txt is hidden again.
    Put("final.txt", big.substr(0, 99999));
    TFile::ScanForResources();
    EXPECT_FALSE(TFile::Exists(str("hidden.txt")));
}

TEST_F(ResourceNames, ActiveXScansAssetsOnly)
{
    ResetFileSystem();
    TFile::mWorkDir = str(mRoot.c_str());
    TFile::mUserDir = str(Path("user").c_str());
    // With "activex" set only assets are scanned: no user key enters the map, yet an existing user
    // file still opens.
    TConfig::SetConfig(str("activex"), str("1"));
    TFile::ScanForResources();
    EXPECT_EQ(TFile::mResourceMap.count(str("user:prefs.dat")), 0u);
    EXPECT_TRUE(TFile::Exists(str("images/foo.png")));
    // An existing user file still opens through the folder rule.
    Put("user/plain.txt", "plain");
    EXPECT_EQ(ReadResource("user:plain.txt", kFileRead), "plain");
}

TEST_F(ResourceNames, EnumeratesByPrefix)
{
    // Calls GetNextFile until it returns false and collects the lower-cased keys; "fonts" without
    // subfolders gives only a.png, "FONTS" with them also x/b.png, and an unknown prefix gives
    // none.
    auto list = [](char const* prefix, bool subfolders) {
        std::vector<std::string> out;
        str name;
        while (TFile::GetNextFile(str(prefix), &name, subfolders))
            out.push_back(name.c_str());
        return out;
    };
    EXPECT_EQ(list("fonts", false), (std::vector<std::string>{"fonts/a.png"}));
    EXPECT_EQ(list("FONTS", true), (std::vector<std::string>{"fonts/a.png", "fonts/x/b.png"}));
    EXPECT_EQ(list("user:", false), (std::vector<std::string>{"user:prefs.dat"}));
    EXPECT_EQ(list("common:", true), (std::vector<std::string>{"common:c.txt"}));
    EXPECT_EQ(list("nothing", true), (std::vector<std::string>{}));
}

TEST_F(ResourceNames, DeleteOnlyInDataFolders)
{
    // The archive is made before the reset, and the rescan then sees only the work and user
    // folders.
    Pack("p.nbp", {{"member.txt", "m"}});
    ResetFileSystem();
    TFile::mWorkDir = str(mRoot.c_str());
    TFile::mUserDir = str(Path("user").c_str());
    TFile::ScanForResources();
    Put("user/a..b.txt", "x");

    // Deletion refuses assets files, archive members, a name holding "..", and a missing file;
    // each stays where it was.
    EXPECT_FALSE(TFile::DeleteFile(str("images/foo.png")));
    EXPECT_FALSE(TFile::DeleteFile(str("member.txt")));
    EXPECT_FALSE(TFile::DeleteFile(str("user:a..b.txt")));
    EXPECT_FALSE(TFile::DeleteFile(str("user:missing.txt")));
    EXPECT_TRUE(IsFile(Path("assets/images/Foo.PNG")));
    EXPECT_TRUE(TFile::Exists(str("member.txt")));
    EXPECT_TRUE(IsFile(Path("user/a..b.txt")));

    // A user file is deleted through any case of its name, and it leaves both the disk and the
    // map.
    EXPECT_TRUE(TFile::DeleteFile(str("User:PREFS.dat")));
    EXPECT_FALSE(IsFile(Path("user/Prefs.dat")));
    EXPECT_FALSE(TFile::Exists(str("user:prefs.dat")));
}

TEST_F(ResourceNames, WritingMakesPrivateUserFolders)
{
    // Reads the current umask by setting one and at once restoring it.
    mode_t before = umask(022);
    umask(before);

    TFile* f = nb_open("user:a/b/c.txt", kFileWrite);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(nb_write(f, "hello", 5), 5u);
    nb_close(f);
    EXPECT_EQ(Slurp(Path("user/a/b/c.txt")), "hello");
    // The written file reads back by its upper-cased name with no rescan in between.
    EXPECT_EQ(ReadResource("USER:A/B/C.TXT", kFileRead), "hello");

    f = nb_open("common:x/y.txt", kFileWriteText);
    ASSERT_NE(f, nullptr);
    nb_close(f);

    struct stat st;
    mode_t mask = before;
    ASSERT_EQ(stat(Path("user/a").c_str(), &st), 0);
    // Made user folders are 0700 and common ones 0755, minus the umask; with 022 that is 0700 and
    // 0755.
    EXPECT_EQ(st.st_mode & 0777, 0700 & ~mask);
    ASSERT_EQ(stat(Path("user/a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700 & ~mask);
    ASSERT_EQ(stat(Path("common/x").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);
    // The umask is left as it was.
    EXPECT_EQ(umask(before), before);
}

TEST_F(ResourceNames, AppendAddsToTheEnd)
{
    TFile* f = nb_open("user:log.txt", kFileAppend);
    ASSERT_NE(f, nullptr);
    nb_write(f, "one", 3);
    nb_close(f);
    f = nb_open("user:log.txt", kFileAppendText);
    ASSERT_NE(f, nullptr);
    nb_write(f, "two", 3);
    nb_close(f);
    // Both append modes add after the existing bytes: "one" then "two".
    EXPECT_EQ(ReadResource("user:log.txt", kFileRead), "onetwo");
    // Opening for writing truncates.
    f = nb_open("user:log.txt", kFileWriteText);
    nb_close(f);
    EXPECT_EQ(ReadResource("user:log.txt", kFileRead), "");
}

TEST_F(ResourceNames, MissingFolderIsReportedAndSkipped)
{
    ResetFileSystem();
    TFile::mWorkDir = str(mRoot.c_str());
    // The missing user folder is named on stderr, and the work and common folders are still
    // scanned.
    TFile::mUserDir = str(Path("gone").c_str());
    TFile::mCommonDir = str(Path("common").c_str());
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(Path("gone")), std::string::npos);
    EXPECT_TRUE(TFile::Exists(str("images/foo.png")));
    EXPECT_TRUE(TFile::Exists(str("common:c.txt")));
}

TEST_F(ResourceNames, UnreadableFolderIsReportedAndSkipped)
{
    // Root can read a folder with mode 0, so the failure cannot be produced.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    ResetFileSystem();
    TFile::mWorkDir = str(mRoot.c_str());
    Put("assets/locked/x.txt", "x");
    chmod(Path("assets/locked").c_str(), 0);
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string log = testing::internal::GetCapturedStderr();
    // Permissions are restored before the checks so TearDown can remove the folder.
    chmod(Path("assets/locked").c_str(), 0755);
    EXPECT_NE(log.find("locked"), std::string::npos);
    EXPECT_TRUE(TFile::Exists(str("images/foo.png")));
    EXPECT_TRUE(TFile::Exists(str("sub/kept.txt")));
}

TEST_F(ResourceNames, LinksBackToAScannedFolderAreNotFollowed)
{
    // Two links to "." would make the scan branch without end.
    ASSERT_EQ(symlink(".", Path("user/a").c_str()), 0);
    // A second link to "." means each visit would find two more branches, so the scan must refuse
    // both.
    ASSERT_EQ(symlink(".", Path("user/b").c_str()), 0);
    // "up" inside user/sub points back to the user folder itself.
    ASSERT_EQ(symlink("..", Path("user/sub/up").c_str()), 0);
    // A link to a folder elsewhere is still scanned.
    Put("elsewhere/more.txt", "more");
    // This link leads outside every scanned folder, so it is followed and linked/more.txt opens.
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("assets/linked").c_str()), 0);
    Put("user/sub/seen.txt", "seen");
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string log = testing::internal::GetCapturedStderr();
    // The refused links are reported with the words "leads back".
    EXPECT_NE(log.find("leads back"), std::string::npos) << log;
    EXPECT_TRUE(TFile::Exists(str("user:prefs.dat")));
    EXPECT_TRUE(TFile::Exists(str("user:sub/seen.txt")));
    EXPECT_EQ(ReadResource("linked/more.txt", kFileRead), "more");
    // No map key passes through a, b or up.
    for (auto const& entry : TFile::mResourceMap) {
        std::string const key = entry.first.c_str();
        EXPECT_TRUE(key.find("user:a/") == std::string::npos && key.find("user:b/") == std::string::npos &&
                    key.find("/up/") == std::string::npos)
            << key;
    }
}

TEST_F(ResourceNames, RescanAddsNewFiles)
{
    Put("assets/later.txt", "later");
    // A file made after the scan stays unknown until the next ScanForResources.
    EXPECT_FALSE(TFile::Exists(str("later.txt")));
    TFile::ScanForResources();
    EXPECT_EQ(ReadResource("Later.TXT", kFileRead), "later");
}

}  // namespace
