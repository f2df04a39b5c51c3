// Packed archives, memory files and the nbpack tool.

#include "files_fixture.h"

#include <sys/wait.h>

#include "nblib/files/memoryfile.h"

namespace {

TEST_F(FilesTest, ArchiveOrderAndLooseFiles)
{
    // Member names match regardless of case: Same.txt in a.nbp and same.TXT in b.nbp count as one
    // name.
    Pack("a.nbp", {{"Same.txt", "from a"}, {"only_a.txt", "a"}, {"loose.txt", "member"}});
    Pack("b.nbp", {{"same.TXT", "from b"}});
    Pack("c.nbp.old", {{"old.txt", "old"}});
    Put("assets/loose.txt", "loose");
    TFile::ScanForResources();
    struct {
        char const* name;
        char const* bytes;
    } cases[] = {
        {"same.txt", "from b"},  // a later archive overrides an earlier one
        {"ONLY_A.txt", "a"},
        {"loose.txt", "loose"},  // a loose file beats a member
        {"old.txt", "old"},      // any name holding ".nbp" is an archive
    };
    for (auto const& c : cases)
        EXPECT_EQ(ReadResource(c.name, kFileRead), c.bytes) << c.name;
    // Three archives were registered, c.nbp.old among them; each gets an index in mFlatFiles,
    // stored as "::" plus its path.
    EXPECT_EQ(TFlatFile::mFlatFiles.size(), 3u);
    EXPECT_STREQ(TFlatFile::mFlatFiles[0].c_str(), "::assets/a.nbp");
    // A member resolves to "@", its archive index, then offset and size. The header is 8 bytes and
    // each entry 1 + name + 8, so a.nbp's data starts at 8 + 17 + 19 + 18 = 62; "from a" takes 6
    // bytes, putting only_a.txt at 68 with length 1.
    EXPECT_STREQ(TFile::TranslateResource(str("only_a.txt"), true).c_str(), "@0:68,1");
}

TEST_F(FilesTest, BadArchivesAreSkippedAndReported)
{
    // Each archive breaks one rule: wrong magic, too short for a header, no count, fewer entries
    // than the count, a name length past the bytes left, data past the end of file, a negative
    // offset, a negative size.
    struct {
        char const* file;
        std::string bytes;
    } bad[] = {
        {"1magic.nbp", "NBPX" + RawArchive().Int32(0).bytes.substr(4)},
        {"2short.nbp", "NB"},
        {"3nocount.nbp", RawArchive().bytes + "\x01"},
        {"4toc.nbp", RawArchive().Int32(2).Entry("one.txt", 0, 1).bytes},
        {"5name.nbp", RawArchive().Int32(1).bytes + "\x09on"},
        {"6past.nbp", RawArchive().Int32(1).Entry("past.txt", 20, 100).Data("short").bytes},
        {"7negative.nbp", RawArchive().Int32(1).Entry("neg.txt", -4, 2).bytes},
        {"8size.nbp", RawArchive().Int32(1).Entry("big.txt", 0, -1).bytes},
    };
    for (auto const& b : bad)
        Put(std::string("assets/") + b.file, b.bytes);
    Pack("9good.nbp", {{"good.txt", "good"}});
    // stderr is captured so the test can require every rejected archive to be named in it.
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string log = testing::internal::GetCapturedStderr();
    for (auto const& b : bad)
        EXPECT_NE(log.find(b.file), std::string::npos) << "no debug line for " << b.file;
    for (char const* name : {"one.txt", "past.txt", "neg.txt", "big.txt"})
        EXPECT_FALSE(TFile::Exists(str(name))) << name;
    // The good archive still works and took the first index.
    EXPECT_EQ(TFlatFile::mFlatFiles.size(), 1u);
    EXPECT_EQ(ReadResource("good.txt", kFileRead), "good");
}

TEST_F(FilesTest, EmptyAndNegativeCountArchives)
{
    // A count of zero or below still registers the archive, just with no members.
    Put("assets/empty.nbp", RawArchive().Int32(0).bytes);
    Put("assets/negative.nbp", RawArchive().Int32(-5).bytes);
    TFile::ScanForResources();
    EXPECT_EQ(TFlatFile::mFlatFiles.size(), 2u);
}

TEST_F(FilesTest, UnsafeMemberNamesAreRefused)
{
    Put("user/prefs.dat", "real prefs");
    RawArchive raw;
    raw.Int32(7);
    char const* names[] = {"user:prefs.dat", "user:shadow.dat", "../escape.txt", "/abs.txt", "a/../../b.txt", "common:x", "fine.txt"};
    // Data starts after the 8-byte header and, per entry, a 1-byte name length, the name and 8
    // bytes of offset and size; all seven entries point at the same 4 bytes.
    long offset = 4 + 4;
    for (char const* n : names)
        offset += 1 + long(strlen(n)) + 8;
    for (char const* n : names)
        raw.Entry(n, offset, 4);
    raw.Data("EVIL");
    Put("assets/evil.nbp", raw.bytes);
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string log = testing::internal::GetCapturedStderr();
    // The first six names carry a "user:" or "common:" prefix, climb with "..", or start with "/";
    // each must be reported and must not resolve to an archive location, while user:prefs.dat
    // still reads the real file and fine.txt is kept.
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(log.find(names[i]), std::string::npos) << names[i];
        EXPECT_NE(TFile::TranslateResource(str(names[i]), true)[0], '@') << names[i];
    }
    EXPECT_EQ(ReadResource("user:prefs.dat", kFileRead), "real prefs");
    EXPECT_EQ(ReadResource("fine.txt", kFileRead), "EVIL");
}

TEST_F(FilesTest, ArchiveCutAfterTheScanGivesTheRealCount)
{
    Pack("a.nbp", {{"m.bin", std::string(100, 'm')}});
    TFile::ScanForResources();
    TFile file;
    ASSERT_TRUE(file.Open(str("m.bin"), kFileRead));
    // The archive is cut by 40 bytes after the member was opened, leaving 60 of its 100 bytes;
    // Read reports those 60 rather than the size in the table, and the file is then at EOF.
    ASSERT_EQ(truncate(Path("assets/a.nbp").c_str(), long(Slurp(Path("assets/a.nbp")).size()) - 40), 0);
    char buffer[100];
    EXPECT_EQ(file.Read(buffer, 100), 60u);
    EXPECT_EQ(file.Tell(), 60);
    EXPECT_TRUE(file.AtEOF());

    // Reopening in text mode reads through the same cut and also stops at 60.
    ASSERT_TRUE(file.Open(str("m.bin"), kFileReadText));
    EXPECT_EQ(file.Read(buffer, 100), 60u);
}

TEST_F(FilesTest, ArchiveRemovedAfterTheScan)
{
    Pack("a.nbp", {{"m.bin", "abc"}});
    TFile::ScanForResources();
    unlink(Path("assets/a.nbp").c_str());
    TFile file;
    // With the archive gone, Open fails and the file is left invalid.
    EXPECT_FALSE(file.Open(str("m.bin"), kFileRead));
    EXPECT_FALSE(file.IsValid());
}

TEST_F(FilesTest, MemoryFilesLiveInARegistry)
{
    static char block[] = "memory bytes";
    // Memory files are keyed without regard to case; the resolved location begins with '&'.
    TFile::AddMemoryFile(str("Mixed/Case.BIN"), block, 12);
    str location = TFile::TranslateResource(str("mixed/case.bin"), true);
    ASSERT_EQ(location[0], '&');
    // The location is a registry number, never the block's address.
    std::string address = std::to_string(reinterpret_cast<uintptr_t>(block));
    EXPECT_EQ(std::string(location.c_str()).find(address), std::string::npos);
    EXPECT_EQ(ReadResource("MIXED/case.bin", kFileRead), "memory bytes");

    // A forged address is not a block.
    TMemoryFile forged;
    // Only live registry numbers open: the block's real address, an unknown number and a form
    // without the comma part are all refused.
    EXPECT_FALSE(forged.Open(str(("&" + address + ",12").c_str()), kFileRead));
    EXPECT_FALSE(forged.Open(str("&999999,12"), kFileRead));
    EXPECT_FALSE(forged.Open(str("&1"), kFileRead));

    // Removal finds the name whatever its case, and the number dies with it.
    TFile::AddMemoryFile(str("MIXED/CASE.bin"), nullptr, 0);
    EXPECT_FALSE(TFile::Exists(str("mixed/case.bin")));
    TMemoryFile stale;
    EXPECT_FALSE(stale.Open(location, kFileRead));
}

TEST_F(FilesTest, MemoryFileReplacesAndIsDeleted)
{
    Put("assets/cursor.png", "disk");
    TFile::ScanForResources();
    static char block[] = "mem";
    // A memory file of the same name takes precedence over the loose file on disk.
    TFile::AddMemoryFile(str("cursor.png"), block, 3);
    EXPECT_EQ(ReadResource("cursor.png", kFileRead), "mem");
    str location = TFile::TranslateResource(str("cursor.png"), true);
    // Registering again replaces the earlier block.
    static char other[] = "other";
    TFile::AddMemoryFile(str("cursor.png"), other, 5);
    EXPECT_EQ(ReadResource("cursor.png", kFileRead), "other");
    TMemoryFile stale;
    EXPECT_FALSE(stale.Open(location, kFileRead));

    // DeleteFile on a memory file drops only the registration, matching the name regardless of
    // case; the disk file remains.
    EXPECT_TRUE(TFile::DeleteFile(str("Cursor.PNG")));
    EXPECT_FALSE(TFile::Exists(str("cursor.png")));
    EXPECT_TRUE(IsFile(Path("assets/cursor.png")));
}

TEST_F(FilesTest, BuiltInFilesRegisterFirst)
{
    static char block[] = "builtin";
    // mRegisterFiles is called during ScanForResources; it is cleared right after so later scans
    // do not register this block again.
    TFile::mRegisterFiles = [] { TFile::AddMemoryFile(str("__builtin__.png"), block, 7); };
    TFile::ScanForResources();
    TFile::mRegisterFiles = nullptr;
    EXPECT_EQ(ReadResource("__builtin__.png", kFileRead), "builtin");
}

// nbpack, run as a program.
int RunTool(std::string const& command)
{
    // system returns a wait status; a program ended by a signal yields -1, otherwise its exit
    // code.
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunOutput(std::string const& command)
{
    // pclose is only called when popen succeeded.
    FILE* p = popen(command.c_str(), "r");
    std::string out = DrainStream(p);
    if (p)
        pclose(p);
    return out;
}

const std::string kNbpack = std::string(NB_BIN_DIR) + "/nbpack";

TEST_F(FilesTest, NbpackRoundTripsAFolder)
{
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(char(i));
    // Big.bin holds 70000 bytes plus all 256 byte values (70256); c.lua keeps its CRLF for the
    // text-mode check; the .svn folder must be left out.
    std::vector<std::pair<std::string, std::string>> files = {
        {"in/images/Big.bin", std::string(70000, 'q') + binary},
        {"in/images/empty.txt", ""},
        {"in/scripts/a/b/c.lua", "print(1)\r\n"},
        {"in/top.txt", "top"},
    };
    for (auto const& f : files)
        Put(f.first, f.second);
    Put("in/.svn/skip", "svn");

    ASSERT_EQ(RunTool(kNbpack + " create -C " + Path("in") + " " + Path("assets/game.nbp") + " ."), 0);
    // Each line gives the size right-aligned in 10 columns and the member path relative to the -C
    // folder.
    EXPECT_EQ(RunOutput(kNbpack + " list " + Path("assets/game.nbp")),
              "     70256  images/Big.bin\n"
              "         0  images/empty.txt\n"
              "        10  scripts/a/b/c.lua\n"
              "         3  top.txt\n");
    ASSERT_EQ(RunTool(kNbpack + " extract " + Path("assets/game.nbp") + " " + Path("out")), 0);
    for (auto const& f : files)
        EXPECT_EQ(Slurp(Path("out" + f.first.substr(2))), f.second) << f.first;
    EXPECT_FALSE(IsFile(Path("out/.svn/skip")));

    // The engine reads what the tool made.
    TFile::ScanForResources();
    EXPECT_EQ(ReadResource("images/big.bin", kFileRead), files[0].second);
    // Text mode turns CRLF into LF, so the 10 stored bytes read as 9.
    EXPECT_EQ(ReadResource("scripts/a/b/c.lua", kFileReadText), "print(1)\n");

    // Naming files one by one, relative to -C.
    ASSERT_EQ(RunTool(kNbpack + " create " + Path("two.nbp") + " -C " + Path("in") + " top.txt ./scripts/a"), 0);
    EXPECT_EQ(RunOutput(kNbpack + " list " + Path("two.nbp")), "         3  top.txt\n        10  scripts/a/b/c.lua\n");
}

TEST_F(FilesTest, NbpackRefusesBadInput)
{
    RawArchive raw;
    // Both entries point past the 8-byte header and the two entries, 1 + 13 + 8 = 22 and 1 + 6 + 8
    // = 15 bytes, at the same "hi".
    raw.Int32(2).Entry("../escape.txt", 8 + 22 + 15, 2).Entry("ok.txt", 8 + 22 + 15, 2).Data("hi");
    Put("evil.nbp", raw.bytes);
    // extract fails overall yet still writes the acceptable member, and nothing lands outside the
    // output folder.
    EXPECT_NE(RunTool(kNbpack + " extract " + Path("evil.nbp") + " " + Path("out") + " 2>/dev/null"), 0);
    EXPECT_FALSE(IsFile(Path("escape.txt")));
    EXPECT_EQ(Slurp(Path("out/ok.txt")), "hi");

    // 20 bytes ends inside the first entry, so list must fail.
    Put("cut.nbp", raw.bytes.substr(0, 20));
    EXPECT_NE(RunTool(kNbpack + " list " + Path("cut.nbp") + " 2>/dev/null"), 0);
    EXPECT_NE(RunTool(kNbpack + " list " + Path("none.nbp") + " 2>/dev/null"), 0);
    // A missing input makes create fail without leaving an archive behind.
    EXPECT_NE(RunTool(kNbpack + " create " + Path("x.nbp") + " " + Path("missing") + " 2>/dev/null"), 0);
    EXPECT_FALSE(IsFile(Path("x.nbp")));
    EXPECT_NE(RunTool(kNbpack + " bogus 2>/dev/null"), 0);
}

// A NUL in a member name would cut it short wherever the name is used as
// text: "ok\0/../../x" would be written as "ok". Such names, and names with
// other control characters, are refused; listing shows them escaped.
TEST_F(FilesTest, NamesWithControlCharactersAreRefusedAndListedEscaped)
{
    std::string const nul("ok\0/../../x", 11);
    // Data offset: the 8-byte header plus three entries of 1 + name + 8 bytes, with names of 11, 8
    // and 8 bytes.
    long const data = 8 + (1 + 11 + 8) + (1 + 8 + 8) + (1 + 8 + 8);
    RawArchive raw;
    raw.Int32(3).Entry(nul, data, 2).Entry("tab\there", data, 2).Entry("fine.txt", data, 2).Data("hi");
    Put("assets/ctl.nbp", raw.bytes);

    EXPECT_EQ(RunOutput(kNbpack + " list " + Path("assets/ctl.nbp")),
              "         2  ok\\x00/../../x\n"
              "         2  tab\\x09here\n"
              "         2  fine.txt\n");
    std::string const refused =
        RunOutput(kNbpack + " extract " + Path("assets/ctl.nbp") + " " + Path("out/in") + " 2>&1; echo status $?");
    EXPECT_NE(refused.find("member name ok\\x00/../../x refused"), std::string::npos) << refused;
    EXPECT_NE(refused.find("member name tab\\x09here refused"), std::string::npos) << refused;
    EXPECT_NE(refused.find("status 1"), std::string::npos) << refused;
    EXPECT_FALSE(IsFile(Path("out/in/ok")));
    EXPECT_FALSE(IsFile(Path("x")));
    EXPECT_FALSE(IsFile(Path("out/in/tab\there")));
    EXPECT_EQ(Slurp(Path("out/in/fine.txt")), "hi");

    // The engine refuses them too, and says so readably.
    testing::internal::CaptureStderr();
    TFile::ScanForResources();
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ok\\x00/../../x refused"), std::string::npos) << log;
    EXPECT_FALSE(TFile::Exists(str("ok")));
    EXPECT_FALSE(TFile::Exists(str("tab\there")));
    EXPECT_EQ(ReadResource("fine.txt", kFileRead), "hi");

    // Nor does create take a file whose name holds one.
    Put("in/new\nline.txt", "x");
    // create exits with status 1 and writes no archive when any file name holds a newline.
    EXPECT_EQ(RunTool(kNbpack + " create -C " + Path("in") + " " + Path("made.nbp") + " . 2>/dev/null"), 1);
    EXPECT_FALSE(IsFile(Path("made.nbp")));

    // Only the plain name passes; bytes below 0x20 and 0x7f are refused.
    for (char const* name : {"a\x01b", "del\x7f", "new\nline", "ok"})
        EXPECT_EQ(nbIsSafeMemberName(name), std::string(name) == "ok") << name;
    EXPECT_FALSE(nbIsSafeMemberName(nul));
    // Backslashes are doubled and control bytes shown as \xNN, so an escaped control byte cannot
    // be confused with a literal backslash sequence in a name.
    EXPECT_STREQ(nbPrintableMemberName("a\\b\x1f").c_str(), "a\\\\b\\x1f");
}

}  // namespace
