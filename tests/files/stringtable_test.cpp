/*
 * Tests TStringTable on several fronts: merging spreadsheet-layout XML into id-to-text rows,
 * expanding %N% arguments and %id% references in GetString, and the "#####" result and debug lines
 * for failed lookups. It also covers loading tables from resource files, plain or packed. The
 * fixture merges one fixed sheet in SetUp, so most cases look up its ids, while other tests build
 * their own tables. Files written with Put are found only after TFile::ScanForResources. stderr is
 * captured around calls that complain, and only the tests that check messages read it.
 */
#include "nblib/files/stringtable.h"

#include "files_fixture.h"
#include "nblib/base/config.h"
#include "nblib/files/zxml.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A table file in the spreadsheet layout, one row per (id, text).
std::string Sheet(std::vector<std::pair<std::string, std::string>> const& rows) {
    // Each row holds two Data cells, the id and then the text. Both are inserted as given, so
    // callers escape markup themselves, as FilesMergeAndReload does with "&amp;".
    std::string s = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet><Table>\n";
    for (auto const& r : rows)
        s += " <Row><Cell><Data ss:Type=\"String\">" + r.first + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
             r.second + "</Data></Cell></Row>\n";
    return s + "</Table></Worksheet></Workbook>\n";
}

void Merge(TStringTable& table, std::string const& text) {
    table.MergeStringTableText(text.data(), text.size(), "test");
}

class StringTable : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // The ids cover each expansion rule. "%%" gives one '%', and a lone '%' at the end is
        // kept. A lone '%' followed by more text fails, %id% pulls in another entry, and numbers
        // outside 1 to 5 fail, including one too long for any integer.
        Merge(mTable, Sheet({{"greeting", "Hello %1%!"},
                             {"title", "The %1% Title"},
                             {"pair", "%1% and %2%"},
                             {"percent", "100%%"},
                             {"lone", "100%"},
                             {"lonesure", "100% sure"},
                             {"ref", "See %title%."},
                             {"badref", "See %nothing%."},
                             {"zero", "%0%"},
                             {"six", "%6%"},
                             {"huge", "%99999999999999999999%"},
                             {"plain", "no parameters"},
                             {"empty", ""}}));
    }

    TStringTable mTable;
};

} // namespace

TEST_F(StringTable, Parameters) {
    // An argument that starts with '%' is itself looked up. "%%" yields '%', and "%title%" yields
    // that entry's raw text with its own %1% left alone. An unknown or unclosed name fails the
    // whole string, while a '%' later in the argument is plain text.
    struct Case {
        char const* id;
        std::vector<char const*> args;
        char const* result;
    } const cases[] = {
        {"greeting", {"Ann"}, "Hello Ann!"},
        {"greeting", {"%%"}, "Hello %!"},
        {"greeting", {"%title%"}, "Hello The %1% Title!"}, // the entry, unexpanded
        {"greeting", {"%missing%"}, "#####"},
        {"greeting", {"%x"}, "#####"},
        {"greeting", {"%"}, "#####"},
        {"greeting", {"%%%"}, "#####"}, // names the entry "%"
        {"greeting", {"50%"}, "Hello 50%!"},        // only a leading '%' is special
        {"pair", {"a"}, "a and "},                  // unused arguments are empty
        {"pair", {"a", "b"}, "a and b"},
        {"percent", {}, "100%"},
        {"lone", {}, "100%"},
        {"lonesure", {}, "#####"},
        {"ref", {}, "See The %1% Title."},
        {"badref", {}, "#####"},
        {"zero", {}, "#####"},
        {"six", {}, "#####"},
        {"huge", {}, "#####"},
        {"plain", {"ignored"}, "no parameters"},
        {"empty", {}, ""},
        {"nosuchid", {}, "#####"},
    };
    for (auto const& c : cases) {
        // Unused slots stay empty strings, which is why "pair" with one argument gives "a and ".
        str a[5];
        for (size_t i = 0; i < c.args.size(); ++i) a[i] = c.args[i];
        testing::internal::CaptureStderr();
        str got = mTable.GetString(str(c.id), a[0], a[1], a[2], a[3], a[4]);
        testing::internal::GetCapturedStderr();
        EXPECT_STREQ(got.c_str(), c.result) << c.id;
    }

    // With an explicit count, a number above it fails.
    str one[1] = {str("x")};
    testing::internal::CaptureStderr();
    // With a count of 1, "pair" uses %2%, which is past the count, so it fails. A count of 0 with
    // null makes even %1% fail, yet the same entry succeeds below once given one argument.
    EXPECT_STREQ(mTable.GetString(str("pair"), 1, one).c_str(), "#####");
    EXPECT_STREQ(mTable.GetString(str("greeting"), 0, nullptr).c_str(), "#####");
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(mTable.GetString(str("greeting"), 1, one).c_str(), "Hello x!");
}

// mQuiet silences only the "Missing string" line. The unmatched-percent line still appears, as the
// quiet "lonesure" case shows, and "lonesure" writes both lines when not quiet.
TEST_F(StringTable, DebugLines) {
    std::string const missing = " ##### : Missing string for label '";
    std::string const lone = "Non-matched percent (%) escape found in string ";
    struct Case {
        char const* id;
        bool quiet;
        std::vector<std::string> lines;
    } const cases[] = {
        {"nosuchid", false, {missing + "nosuchid'"}},
        {"nosuchid", true, {}},
        {"badref", false, {missing + "badref'"}},
        {"lone", false, {lone + "lone, '100%'"}},
        {"lonesure", false, {lone + "lonesure, '100% sure'", missing + "lonesure'"}},
        {"lonesure", true, {lone + "lonesure, '100% sure'"}},
        {"greeting", false, {}},
    };
    for (auto const& c : cases) {
        mTable.mQuiet = c.quiet;
        testing::internal::CaptureStderr();
        mTable.GetString(str(c.id), str("Ann"));
        std::string err = testing::internal::GetCapturedStderr();
        std::string expected;
        // Each expected line ends in a newline, and an empty list means nothing at all may be
        // written.
        for (auto const& line : c.lines) expected += line + "\n";
        EXPECT_EQ(err, expected) << c.id;
    }
    mTable.mQuiet = false;
}

TEST_F(StringTable, StringTestMode) {
    // With kStringTest set to "1", GetString gives a placeholder. For "Hello Ann!" each character
    // but the space becomes 'x': 5 and 4 characters give "xxxxx xxxx". The setting is global, so
    // it is set back to "0".
    TConfig::SetConfig(str(TConfig::kStringTest), str("1"));
    EXPECT_STREQ(mTable.GetString(str("greeting"), str("Ann")).c_str(), "xxxxx xxxx");
    TConfig::SetConfig(str(TConfig::kStringTest), str("0"));
    EXPECT_STREQ(mTable.GetString(str("greeting"), str("Ann")).c_str(), "Hello Ann!");
}

TEST_F(StringTable, CellsAndRows) {
    TStringTable t;
    // Rows need no sheet around them. Entities decode in both cells, a row with one Data gets
    // empty text, and a Cell without Data is skipped, so "ignored" becomes the id. Text stops at a
    // nested tag ("bold "), and a third Data is dropped. Newlines and UTF-8 bytes are kept, and an
    // empty id is allowed.
    Merge(t, "<Row><Cell><Data>a&amp;b</Data></Cell><Cell><Data>&lt;b&gt; &#65;&#66;</Data></Cell></Row>"
             "<Row><Data>only</Data></Row>"
             "<Row><Cell>no data cell</Cell><Data>ignored</Data></Row>"
             "<Row><Data>rich</Data><Data>bold <b>text</b></Data><Data>third</Data></Row>"
             "<Row><Data>multi\nline</Data><Data>caf\xC3\xA9\n  two</Data></Row>"
             "<Row><Data></Data><Data>empty id</Data></Row>");
    struct Case {
        char const* id;
        char const* text;
    } const cases[] = {
        {"a&b", "<b> AB"},
        {"only", ""},
        {"no data cell", "#####"},
        {"rich", "bold "},
        {"multi\nline", "caf\xC3\xA9\n  two"},
        {"", "empty id"},
    };
    for (auto const& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_STREQ(t.GetString(str(c.id)).c_str(), c.text) << c.id;
        testing::internal::GetCapturedStderr();
    }
    // The six ids are "a&b", "only", "ignored", "rich", "multi\nline" and the empty one.
    EXPECT_EQ(t.Size(), 6u); // "ignored" was read as the id of its row
}

TEST_F(StringTable, CellReadingStopsAtTheEndOfTheText) {
    // Cut at every length, each copy exactly that long: no read past the end.
    std::string full = "<Row><Data>id</Data><Data>text</Data></Row><Row><Data>x<";
    // Each prefix from empty to whole is copied into a vector of exactly n bytes with spare
    // capacity dropped where the library allows. Each merge must simply finish.
    for (size_t n = 0; n <= full.size(); ++n) {
        std::vector<char> exact(full.begin(), full.begin() + n);
        exact.shrink_to_fit();
        TStringTable t;
        testing::internal::CaptureStderr();
        t.MergeStringTableText(exact.data(), exact.size(), "cut");
        testing::internal::GetCapturedStderr();
    }
    // A row cut off inside its id still adds that id, with empty text.
    std::string tail = "<Row><Data>id<";
    TStringTable t;
    t.MergeStringTableText(tail.data(), tail.size(), "tail");
    EXPECT_EQ(t.Size(), 1u);
    EXPECT_STREQ(t.GetString(str("id")).c_str(), "");
}

TEST_F(StringTable, RowsWithoutCellEndsStayLinear) {
    // Every row opens a cell that never closes: each row must not search
    // the rest of the text again.
    std::string text;
    // 150000 rows of "<Row<Data" with no '>' anywhere yield no row at all.
    for (int i = 0; i < 150000; ++i) text += "<Row<Data";
    TStringTable t;
    t.MergeStringTableText(text.data(), text.size(), "open cells");
    EXPECT_EQ(t.Size(), 0u);
    // Appending "><" gives the text one closing point, and exactly one row is then read from it.
    text += "><";
    t.MergeStringTableText(text.data(), text.size(), "one close");
    EXPECT_EQ(t.Size(), 1u);
}

TEST_F(StringTable, FilesMergeAndReload) {
    Put("assets/strings.xml", Sheet({{"a", "first"}, {"b", "kept"}}));
    Put("assets/more.xml", Sheet({{"a", "second"}, {"c", "new"}}));
    std::vector<char> packed;
    std::string plain = Sheet({{"z", "zipped &amp; packed"}});
    ASSERT_TRUE(nbZxmlPack(plain.data(), plain.size(), &packed));
    Put("assets/packed.xml", std::string(packed.begin(), packed.end()));
    Put("assets/norows.xml", "<Workbook><Table></Table></Workbook>");
    // Dropping the last four bytes leaves a container that does not unpack.
    Put("assets/damaged.xml", std::string(packed.begin(), packed.end() - 4));
    TFile::ScanForResources();

    TStringTable t;
    // LoadStringTable starts from an empty table. MergeStringTable adds rows and replaces any with
    // the same id, so "a" takes the later file's text.
    ASSERT_TRUE(t.LoadStringTable(str("strings.xml")));
    ASSERT_TRUE(t.MergeStringTable(str("more.xml")));
    EXPECT_STREQ(t.GetString(str("a")).c_str(), "second");
    EXPECT_STREQ(t.GetString(str("b")).c_str(), "kept");
    EXPECT_STREQ(t.GetString(str("c")).c_str(), "new");

    ASSERT_TRUE(t.MergeStringTable(str("packed.xml")));
    EXPECT_STREQ(t.GetString(str("z")).c_str(), "zipped & packed");

    // Bad files add nothing and say so; a missing one makes the merge false.
    size_t before = t.Size();
    testing::internal::CaptureStderr();
    // Files that are found but hold no rows, or fail to unpack, still return true and add nothing.
    // Only a missing file returns false.
    EXPECT_TRUE(t.MergeStringTable(str("norows.xml")));
    EXPECT_TRUE(t.MergeStringTable(str("damaged.xml")));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("norows.xml holds no rows"), std::string::npos) << err;
    EXPECT_NE(err.find("damaged.xml: the container does not unpack"), std::string::npos) << err;
    EXPECT_FALSE(t.MergeStringTable(str("nosuch.xml")));
    EXPECT_EQ(t.Size(), before);

    // Loading forgets everything first.
    ASSERT_TRUE(t.LoadStringTable(str("more.xml")));
    EXPECT_EQ(t.Size(), 2u);
    // A failed load still leaves the table empty, since the table is cleared before the read.
    EXPECT_FALSE(t.LoadStringTable(str("nosuch.xml")));
    EXPECT_EQ(t.Size(), 0u);
}

TEST_F(StringTable, StartUpLoadMergesUserAndCommonFiles) {
    // nbLoadStringTables reads assets/strings.xml, then merges files straight in user: and
    // common:. Going by these cases, "strings_extra.xml", "string2.xml" and "strings.xml.bak" are
    // merged. "mystrings.xml", "stringtable.txt" and the file in a subfolder are not.
    Put("assets/strings.xml", Sheet({{"a", "assets"}, {"b", "assets"}, {"c", "assets"}, {"d", "assets"}}));
    Put("user/strings_extra.xml", Sheet({{"a", "user"}}));
    Put("user/mystrings.xml", Sheet({{"b", "not merged"}}));
    Put("user/stringtable.txt", Sheet({{"b", "not merged"}}));
    Put("user/sub/strings2.xml", Sheet({{"b", "not merged"}}));
    Put("common/string2.xml", Sheet({{"c", "common"}, {"a", "common"}}));
    Put("common/strings.xml.bak", Sheet({{"d", "backup"}}));
    TFile::ScanForResources();

    TStringTable t;
    EXPECT_TRUE(nbLoadStringTables(t));
    // common: comes after user:, so its rows win.
    EXPECT_STREQ(t.GetString(str("a")).c_str(), "common");
    EXPECT_STREQ(t.GetString(str("b")).c_str(), "assets");
    EXPECT_STREQ(t.GetString(str("c")).c_str(), "common");
    EXPECT_STREQ(t.GetString(str("d")).c_str(), "backup"); // contains ".xml"
}

// A missing or damaged table is said once at the start, with what to do,
// rather than by a "#####" line for every label asked for.
TEST_F(StringTable, StartUpLoadSaysWhenTheTableIsMissingOrDamaged) {
    std::string const whole = Sheet({{"a", "one"}, {"b", "two"}});
    struct Case {
        char const* what;
        // The table's text; null for no file.
        char const* text;
        char const* said;
    } const cases[] = {
        {"no table", nullptr, "ERROR:strings.xml: the string table is missing from the assets folder"},
        {"no rows", "<?xml version=\"1.0\"?>\n<Workbook></Workbook>\n",
         "ERROR:strings.xml: no label could be read from it (is it damaged?)"},
        {"cut short", nullptr, "ERROR:strings.xml: the string table is cut short (it does not end with </Table>)"},
        {"whole", nullptr, nullptr},
    };
    for (auto const& c : cases) {
        std::string const what = c.what;
        remove(Path("assets/strings.xml").c_str());
        if (c.text)
            Put("assets/strings.xml", c.text);
        else if (what == "cut short")
            Put("assets/strings.xml", whole.substr(0, whole.find("<Row", whole.find("<Row") + 1) + 10));
        else if (what == "whole")
            Put("assets/strings.xml", whole);
        TFile::ScanForResources();
        TStringTable t;
        testing::internal::CaptureStderr();
        nbLoadStringTables(t);
        std::string const err = testing::internal::GetCapturedStderr();
        // With no expected message, no "ERROR:" line may appear at all.
        if (c.said)
            EXPECT_NE(err.find(c.said), std::string::npos) << what << "\n" << err;
        else
            EXPECT_EQ(err.find("ERROR:"), std::string::npos) << what << "\n" << err;
        // The first whole row of a table cut short is kept.
        if (what == "cut short") {
            EXPECT_STREQ(t.GetString(str("a")).c_str(), "one");
        }
    }
}

TEST_F(StringTable, FlashStrings) {
    TStringTable t;
    // Of these four ids, GetFlashStrings lists "flash01_02" and "flash3_x" but not "flashy" or
    // "other".
    Merge(t, Sheet({{"flash01_02", "a"}, {"flashy", "b"}, {"other", "c"}, {"flash3_x", "d"}}));
    std::list<str> out;
    t.GetFlashStrings(out);
    std::vector<std::string> got;
    for (auto const& s : out) got.push_back(s.c_str());
    EXPECT_EQ(got, (std::vector<std::string>{"flash01_02", "flash3_x"}));

    Merge(t, Sheet({{"FLASH_B", "1"}, {"FLASH_A", "2"}}));
    // Both lists are cleared, so the second check compares only what the second call appends, in
    // order.
    out.clear();
    got.clear();
    t.GetFlashStrings(out);
    for (auto const& s : out) got.push_back(s.c_str());
    EXPECT_EQ(got, (std::vector<std::string>{"FLASH_A", "FLASH_B"}));
}
