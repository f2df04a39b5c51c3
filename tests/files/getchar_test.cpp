// The character sources the XML reader takes its input from.

#include "files_fixture.h"

#include "nblib/files/getchar.h"

namespace {

// Reads to -1, checking each value is a byte 0..255 so 0xff is not returned negative.
std::string Drain(TGetChar& source)
{
    std::string out;
    for (int c; (c = source.DoGetChar()) != -1;) {
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 255);
        out.push_back(char(c));
    }
    return out;
}

TEST(GetCharString, BytesUngetAndRewind)
{
    const char bytes[] = {'a', char(0xff), 'b'};
    TGetCharString source(bytes, 3);
    // Unget before any read fails with -1; after a read it returns the given character, and the
    // next DoGetChar yields it again.
    EXPECT_EQ(source.UngetChar('x'), -1);  // nothing read yet
    EXPECT_EQ(source.DoGetChar(), 'a');
    EXPECT_EQ(source.DoGetChar(), 255);
    EXPECT_EQ(source.UngetChar(255), 255);
    EXPECT_EQ(source.DoGetChar(), 255);
    EXPECT_EQ(source.DoGetChar(), 'b');
    EXPECT_EQ(source.DoGetChar(), -1);
    // Rewind goes back to the first byte, so all three bytes come back.
    source.Rewind();
    EXPECT_EQ(Drain(source), std::string(bytes, 3));
}

TEST_F(FilesTest, GetCharFileOverEachKind)
{
    std::string crlf = "<a>\r\n\xff</a>";
    Put("assets/doc.xml", crlf);
    Pack("a.nbp", {{"packed.xml", crlf}});
    TFile::AddMemoryFile(str("mem.xml"), const_cast<char*>(crlf.data()), (unsigned)crlf.size());
    TFile::ScanForResources();
    struct {
        char const* name;
        std::string text;
    } cases[] = {{"doc.xml", crlf}, {"packed.xml", "<a>\n\xff</a>"}, {"mem.xml", "<a>\n\xff</a>"}};
    for (auto const& c : cases) {
        TGetCharFile source(nb_open(c.name, kFileReadText), str(c.name));
        ASSERT_TRUE(source.IsOpen()) << c.name;
        EXPECT_EQ(source.DoGetChar(), '<');
        // Ungetting the first character makes Drain still see the full text.
        EXPECT_EQ(source.UngetChar('<'), '<');
        EXPECT_EQ(Drain(source), c.text) << c.name;
        source.Rewind();
        EXPECT_EQ(Drain(source), c.text) << c.name;
        // Reopening in binary starts again from the first byte, so every kind yields the stored
        // CRLF bytes.
        source.ReOpenAsBinary();
        EXPECT_EQ(Drain(source), crlf) << c.name;
    }
    // A null from nb_open gives a closed source: reads and ungets return -1 and Rewind does
    // nothing harmful.
    TGetCharFile none(nb_open("none.xml", kFileRead), str("none.xml"));
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.DoGetChar(), -1);
    EXPECT_EQ(none.UngetChar('x'), -1);
    none.Rewind();
}

}  // namespace
