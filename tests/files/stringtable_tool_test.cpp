// The strtab tool, run as a program, and the tables it writes.
#include "files_fixture.h"
#include "nblib/files/stringtable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the strtab program from NB_BIN_DIR through the shell with stderr discarded, and returns its
// exit status.
int RunStrtab(std::string const& args) {
    std::string command = std::string(NB_BIN_DIR) + "/strtab " + args + " 2>/dev/null";
    return WEXITSTATUS(std::system(command.c_str()));
}

class StrtabTool : public FilesTest {};

} // namespace

TEST_F(StrtabTool, PlainAndPackedTablesRead) {
    // A tab-separated list: '#' lines and blank lines are skipped, and a trailing "\r" is dropped.
    // In the text, "\n", "\t" and a doubled backslash become a newline, a tab and one backslash,
    // so "path" reads back as C:\games, a tab, then "end".
    std::string in = Put("strings.tsv", "# The demo's texts\n"
                                        "\n"
                                        "title\tThe <Lost> Lantern & Co.\r\n"
                                        "greeting\tHello %1%,\\nwelcome to %title%!\n"
                                        "path\tC:\\\\games\\tend\n"
                                        "accent\tcaf\xC3\xA9\n"
                                        "empty\t\n");
    ASSERT_EQ(RunStrtab(in + " " + Path("assets/strings.xml")), 0);
    // --zxml writes the same table packed, and the loop checks that both files read back alike.
    ASSERT_EQ(RunStrtab("--zxml " + in + " " + Path("assets/packed.xml")), 0);
    TFile::ScanForResources();

    for (char const* file : {"strings.xml", "packed.xml"}) {
        TStringTable t;
        ASSERT_TRUE(t.LoadStringTable(str(file))) << file;
        EXPECT_EQ(t.Size(), 5u) << file;
        // Markup characters come back unchanged, so the tool must escape them when it writes the
        // table.
        EXPECT_STREQ(t.GetString(str("title")).c_str(), "The <Lost> Lantern & Co.");
        EXPECT_STREQ(t.GetString(str("greeting"), str("Ann")).c_str(),
                     "Hello Ann,\nwelcome to The <Lost> Lantern & Co.!");
        EXPECT_STREQ(t.GetString(str("path")).c_str(), "C:\\games\tend");
        EXPECT_STREQ(t.GetString(str("accent")).c_str(), "caf\xC3\xA9");
        EXPECT_STREQ(t.GetString(str("empty")).c_str(), "");
    }
}

TEST_F(StrtabTool, BadLinesFailWithoutOutput) {
    struct Case {
        char const* what;
        char const* text;
    } const cases[] = {
        {"no tab", "label only\n"},
        {"no label", "\ttext\n"},
        {"bad escape", "a\tbad \\q escape\n"},
        {"label twice", "a\tone\na\ttwo\n"},
        // Latin-1 "caf\xE9" would show as other letters.
        {"text not UTF-8", "cafe\tcaf\xE9\n"},
        {"a cut-short UTF-8 letter", "cafe\tcaf\xC3\n"},
        {"a label with a trailing space", "title \tThe Lantern\n"},
    };
    for (auto const& c : cases) {
        std::string in = Put("bad.tsv", c.text);
        // Each bad list must make the tool exit with 1 and leave no output file behind.
        EXPECT_EQ(RunStrtab(in + " " + Path("out.xml")), 1) << c.what;
        EXPECT_FALSE(IsFile(Path("out.xml"))) << c.what;
    }
    // Given only an input path, the tool exits with 2.
    EXPECT_EQ(RunStrtab(Path("bad.tsv")), 2);
}

// What the tool says of those lines: where, and what to do.
TEST_F(StrtabTool, RefusalsSayWhereAndWhy) {
    std::string in = Put("bad.tsv", "ok\tfine\ncafe\tcaf\xE9\ntitle \tThe Lantern\n");
    std::string const err = Path("err.txt");
    // Unlike RunStrtab, this sends stderr to a file so the messages can be read.
    std::string command = std::string(NB_BIN_DIR) + "/strtab " + in + " " + Path("out.xml") + " 2>" + err;
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    std::string said = Slurp(err);
    EXPECT_NE(said.find(in + ":2: byte 0xE9 at column 9 is not UTF-8: save the list as UTF-8"), std::string::npos)
        << said;
    EXPECT_NE(said.find(in + ":3: label \"title \" has a space in it"), std::string::npos) << said;
}

TEST_F(StrtabTool, HelpSaysTheFormat) {
    std::string const out = Path("help.txt");
    std::string command = std::string(NB_BIN_DIR) + "/strtab --help >" + out;
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    std::string const said = Slurp(out);
    // The help must show the usage line, the encoding, the line layout and the comment rule.
    for (char const* part : {"usage: strtab", "UTF-8", "LABEL<TAB>TEXT", "lines beginning with '#'"})
        EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
}
