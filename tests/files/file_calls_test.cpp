// Every nb_* call over the three kinds of file: on disk, in an archive and
// in memory, in binary and text mode.

#include "files_fixture.h"

namespace {

// Nine bytes: two CRLF pairs show text-mode handling and 0xff shows whether a byte comes back
// sign-extended; kNoCR is the same with both carriage returns dropped, seven bytes.
const std::string kBytes("ab\r\ncd\xff\r\n", 9);
const std::string kNoCR("ab\ncd\xff\n", 7);

enum Backend { kDisk, kArchive, kMemory };

// Runs every test once per backend; each SetUp stores the bytes under a differently cased name, so
// every lookup must ignore case.
class FileCalls : public FilesTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        switch (GetParam()) {
        case kDisk:
            Put("assets/data.bin", kBytes);
            break;
        case kArchive:
            // The target member sits between two others, so a read that ran past its bounds would
            // pick up neighbours' bytes.
            Pack("a.nbp", {{"before.bin", "xyz"}, {"Data.bin", kBytes}, {"after.bin", "123"}});
            break;
        case kMemory:
            // The memory file refers to kBytes' own buffer, a namespace-scope string that lives
            // for the whole run.
            TFile::AddMemoryFile(str("DATA.bin"), const_cast<char*>(kBytes.data()), (unsigned)kBytes.size());
            break;
        }
        // The rescan after the files are placed is what makes them visible to nb_open.
        TFile::ScanForResources();
    }
    // Disk files are read as they are in either mode; archive members and
    // memory files drop carriage returns in text mode.
    std::string TextOf() const { return GetParam() == kDisk ? kBytes : kNoCR; }
};

TEST_P(FileCalls, ReadWholeInBothModes)
{
    EXPECT_EQ(ReadResource("data.bin", kFileRead), kBytes);
    // Both names differ in case from the stored one; text mode keeps CRs only on disk, as TextOf
    // gives.
    EXPECT_EQ(ReadResource("Data.BIN", kFileReadText), TextOf());
    // A mode above the last one reads, except from memory, which takes
    // only the two read modes.
    EXPECT_EQ(ReadResource("data.bin", 9), GetParam() == kMemory ? "<missing>" : kBytes);
}

TEST_P(FileCalls, GetcUngetcEofTell)
{
    for (int mode : {kFileRead, kFileReadText}) {
        std::string expected = mode == kFileRead ? kBytes : TextOf();
        TFile* f = nb_open("data.bin", mode);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(nb_error(f));
        EXPECT_EQ(nb_tell(f), 0);
        std::string got;
        int c = nb_getc(f);
        ASSERT_EQ(c, 'a');
        // One unget after one getc returns to offset 0, so the loop reads 'a' again and collects
        // the whole expected string.
        nb_ungetc(f);
        EXPECT_EQ(nb_tell(f), 0);
        // -1 marks the end; every other value must lie in 0..255, so 0xff has to come back as 255.
        while ((c = nb_getc(f)) != -1) {
            ASSERT_GE(c, 0);
            ASSERT_LE(c, 255);
            got.push_back(char(c));
        }
        EXPECT_EQ(got, expected) << "mode " << mode;
        EXPECT_TRUE(nb_eof(f));
        EXPECT_EQ(nb_getc(f), -1);
        // In text mode Tell still reaches 9, the stored size, though only 7 bytes were returned:
        // the position counts stored bytes.
        EXPECT_EQ(nb_tell(f), long(kBytes.size()));
        nb_close(f);
    }
}

TEST_P(FileCalls, SeekFromEachOrigin)
{
    TFile* f = nb_open("data.bin", kFileRead);
    ASSERT_NE(f, nullptr);
    unsigned char c;
    // Trace over a,b,\r,\n,c,d,0xff,\r,\n: start+4 reads 'c' (now 5); +1 gives 6 and 0xff (now 7);
    // end-2 is 7, reading '\r' (now 8); -8 lands on 0 and 'a'.
    nb_seek(f, 4, kSeekStart);
    EXPECT_EQ(nb_tell(f), 4);
    EXPECT_EQ(nb_getc(f), 'c');
    nb_seek(f, 1, kSeekCurrent);
    EXPECT_EQ(nb_getc(f), 0xff);
    nb_seek(f, -2, kSeekEnd);
    EXPECT_EQ(nb_tell(f), 7);
    EXPECT_EQ(nb_read(f, &c, 1), 1u);
    EXPECT_EQ(c, '\r');
    nb_seek(f, -8, kSeekCurrent);
    EXPECT_EQ(nb_getc(f), 'a');
    nb_close(f);
}

TEST_P(FileCalls, ShortReadAtTheEnd)
{
    TFile file;
    ASSERT_TRUE(file.Open(str("data.bin"), kFileRead));
    EXPECT_EQ(file.Size(), kBytes.size());
    // End-4 is offset 5, so asking for 10 gives the 4 remaining bytes starting at 'd', sets EOF,
    // and a further read gives 0.
    file.Seek(-4, kSeekEnd);
    char buffer[10];
    EXPECT_EQ(file.Read(buffer, 10), 4u);
    EXPECT_EQ(std::string(buffer, 4), kBytes.substr(5));
    EXPECT_TRUE(file.AtEOF());
    EXPECT_EQ(file.Read(buffer, 10), 0u);
}

TEST_P(FileCalls, WritingIsOnlyForDisk)
{
    TFile* f = nb_open("data.bin", kFileWrite);
    if (GetParam() == kDisk) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(nb_write(f, "new", 3), 3u);
        nb_close(f);
        EXPECT_EQ(ReadResource("data.bin", kFileRead), "new");
        return;
    }
    // Archive members and memory files are read-only: opening them for
    // writing fails, and the bytes stay as they were.
    EXPECT_EQ(f, nullptr);
    // Every other write mode fails the same way on archives and memory, and a failed Open leaves
    // the object invalid.
    for (int mode : {kFileWriteText, kFileAppend, kFileAppendText}) {
        TFile file;
        EXPECT_FALSE(file.Open(str("data.bin"), mode));
        EXPECT_FALSE(file.IsValid());
    }
    EXPECT_EQ(ReadResource("data.bin", kFileRead), kBytes);
}

// Names each instance Disk, Archive or Memory instead of by index.
INSTANTIATE_TEST_SUITE_P(Kinds, FileCalls, ::testing::Values(kDisk, kArchive, kMemory),
                         [](auto const& info) {
                             return std::string(info.param == kDisk      ? "Disk"
                                                : info.param == kArchive ? "Archive"
                                                                         : "Memory");
                         });

TEST_F(FilesTest, ClosedAndMissingFiles)
{
    // Each nb_* call takes null: error and eof report true, getc and tell report -1, and close
    // does nothing.
    EXPECT_EQ(nb_open("nothing.bin", kFileRead), nullptr);
    EXPECT_TRUE(nb_error(nullptr));
    EXPECT_TRUE(nb_eof(nullptr));
    EXPECT_EQ(nb_getc(nullptr), -1);
    EXPECT_EQ(nb_tell(nullptr), -1);
    nb_close(nullptr);

    // A default-constructed TFile is closed: reads and writes give 0, Size 0, Tell -1, and Seek
    // and Unget are no-ops.
    TFile closed;
    char buffer[4];
    EXPECT_FALSE(closed.IsValid());
    EXPECT_EQ(closed.Read(buffer, 4), 0u);
    EXPECT_EQ(closed.Write(buffer, 4), 0u);
    EXPECT_EQ(closed.Size(), 0u);
    EXPECT_EQ(closed.Tell(), -1);
    closed.Seek(0, kSeekStart);
    closed.Unget();
}

TEST_F(FilesTest, DiskUngetStepsBackOnce)
{
    Put("assets/u.txt", "xyz");
    TFile::ScanForResources();
    TFile* f = nb_open("u.txt", kFileRead);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(nb_getc(f), 'x');
    EXPECT_EQ(nb_getc(f), 'y');
    nb_ungetc(f);
    // Only one step back is kept, so the second unget is lost and 'y', not 'x', comes next.
    nb_ungetc(f);  // a second unget without a read does nothing
    EXPECT_EQ(nb_getc(f), 'y');
    nb_close(f);
}

TEST_F(FilesTest, MemberSeekClampsToTheEnd)
{
    Pack("a.nbp", {{"m.txt", "0123456789"}});
    TFile::AddMemoryFile(str("mem.txt"), const_cast<char*>("0123456789"), 10);
    TFile::ScanForResources();
    for (char const* name : {"m.txt", "mem.txt"}) {
        TFile file;
        ASSERT_TRUE(file.Open(str(name), kFileRead));
        // For members and memory files both offsets clamp to the size, 10; end-3 is offset 7,
        // which holds '7'.
        file.Seek(-1, kSeekStart);  // before the start counts as past the end
        EXPECT_EQ(file.Tell(), 10) << name;
        file.Seek(20, kSeekStart);
        EXPECT_EQ(file.Tell(), 10) << name;
        file.Seek(-3, kSeekEnd);
        char c;
        EXPECT_EQ(file.Read(&c, 1), 1u);
        EXPECT_EQ(c, '7') << name;
    }
}

TEST_F(FilesTest, TextReadCountsStoredBytes)
{
    std::string crlf = "a\r\nb\r\n\r\nc";
    Pack("a.nbp", {{"t.txt", crlf}});
    TFile::AddMemoryFile(str("mt.txt"), const_cast<char*>(crlf.data()), (unsigned)crlf.size());
    TFile::ScanForResources();
    for (char const* name : {"t.txt", "mt.txt"}) {
        TFile file;
        ASSERT_TRUE(file.Open(str(name), kFileReadText));
        char buffer[32];
        // "a\r\nb" is four stored bytes yielding "a\nb"; the remaining five, "\r\n\r\nc", yield
        // the three bytes "\n\nc", and then nothing is left.
        EXPECT_EQ(file.Read(buffer, 3), 3u) << name;
        EXPECT_EQ(std::string(buffer, 3), "a\nb") << name;
        EXPECT_EQ(file.Read(buffer, 32), 3u) << name;
        EXPECT_EQ(std::string(buffer, 3), "\n\nc") << name;
        EXPECT_EQ(file.Read(buffer, 32), 0u) << name;
    }
}

}  // namespace
