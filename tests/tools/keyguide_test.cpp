// keyguide: the guide's tables are made from the registry, the program sees
// every registrar in the sources (none dropped by the linker), and --check
// catches a guide that drifted from the registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "framework/core/descriptionkeys.h"
#include "tools/keyguide/keyguide.h"

namespace fs = std::filesystem;

namespace {

// Absolute path of the built keyguide program. RunTool puts it in front of every command line it
// runs.
std::string const kKeyguide = std::string(NB_BIN_DIR) + "/keyguide";

// Result of one keyguide run. status holds the exit code, or -1 when the pipe could not be opened
// or the child did not exit normally.
struct ToolRun {
    int status;
    std::string output;  // standard output and error together
};

ToolRun RunTool(std::string const& arguments)
{
    // "2>&1" sends error messages through the same pipe, so the tests can search one string for
    // diagnostics from either stream.
    std::string const command = kKeyguide + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // Starts as -1 with empty output, which is what a failed popen returns.
    ToolRun run{-1, {}};
    if (!pipe)
        return run;
    char buffer[4096];
    std::size_t n;
    // Reads 4096-byte chunks until fread returns 0, so output of any length is collected whole.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    int const status = pclose(pipe);
    // A child killed by a signal reports -1. That never matches the exit codes 0, 1 and 2 that the
    // tests expect.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadFile(fs::path const& path)
{
    // Binary mode keeps line endings as they are, so the head and tail comparisons in the drift
    // test are byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(fs::path const& path, std::string const& text)
{
    // trunc replaces the whole file, so each write in the drift test starts from exactly the given
    // text.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The schema names the sources register: the first string of every
// registrar's or registration call's table.
std::set<std::string> RegisteredInSources()
{
    // Group 3 captures the first quoted string after either a registrar object (optional const,
    // optional variable name, then "(" or "{") or a call to nbRegisterDescriptionSchema. One
    // optional extra bracket and brace may come first. For example, nbDescriptionSchemaRegistrar
    // const reg({"Slider", ... and nbRegisterDescriptionSchema({"Slider", ... both yield Slider.
    std::regex const pattern(
        R"re((nbDescriptionSchemaRegistrar\s*(const\s+)?\w*\s*[\(\{]|nbRegisterDescriptionSchema\s*\()\s*[\(\{]?\s*\{?\s*"([^"]+)")re");
    std::set<std::string> names;
    // Only .cpp files under these three source folders are scanned. recursive_directory_iterator
    // throws if a folder is missing, which fails the test.
    for (char const* folder : {"nblib", "framework", "game"}) {
        fs::path const root = fs::path(NB_SOURCE_DIR) / folder;
        for (fs::directory_entry const& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp")
                continue;
            std::string const text = ReadFile(entry.path());
            // Every match in a file is collected. The set folds a name registered twice into one
            // entry.
            for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
                names.insert((*it)[3].str());
        }
    }
    return names;
}

// Splits on newlines and drops empty lines. The result is a set, so order and repeats in the
// tool's output are ignored.
std::set<std::string> Lines(std::string const& text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line);
    return lines;
}

}  // namespace

// Compares the source scan against what the built program reports with --names. A name found in
// the sources but not printed means that registration never ran in the binary.
TEST(KeyGuide, TheProgramKnowsEveryRegistrarOfTheSources)
{
    ToolRun const run = RunTool("--names");
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> const known = Lines(run.output);
    for (std::string const& name : RegisteredInSources())
        EXPECT_TRUE(known.count(name)) << "keyguide lacks the schema \"" << name
                                       << "\": its source file was not linked in";
}

// Registers three schemas in this process and renders them. The expectations show the key-type
// column: a shape ending in "[]" reads "list of", one ending in "{}" reads "table of ... by any
// key", a bare shape reads "table:", and no shape reads "table (free-form)".
TEST(KeyGuide, TablesShowTypesBasesKindsAndNestedShapes)
{
    nbRegisterDescriptionSchema({"GuideTestBase", nullptr, "A base.", {{"x", TKeyKind::Number, false, "left, px"}}});
    nbRegisterDescriptionSchema(
        {"GuideTestType", "GuideTestBase", "A type | with a pipe.",
         {{"parts", TKeyKind::Table, true, "the parts", "GuideTestType.part[]"},
          {"look", TKeyKind::Table, false, "its look", "GuideTestType.look"},
          {"data", TKeyKind::Table, false, "anything"},
          {"looks", TKeyKind::Table, false, "named looks", "GuideTestType.look{}"},
          {"gem%d", TKeyKind::String, false, "gems 1, 2, ..."}}});
    nbRegisterDescriptionSchema({"GuideTestType.part", nullptr, "One part.", {}});
    std::string const text = nbKeyGuideMarkdown();

    // The '|' in the description must come out as "\|" so it does not split a Markdown table cell.
    // A base type adds the "Also takes the keys of" sentence.
    EXPECT_NE(text.find("### `GuideTestType`\n\nA type \\| with a pipe. Also takes the keys of `GuideTestBase`.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("| `parts` | list of `GuideTestType.part` | yes | the parts |"), std::string::npos) << text;
    EXPECT_NE(text.find("| `look` | table: `GuideTestType.look` | no | its look |"), std::string::npos) << text;
    EXPECT_NE(text.find("| `data` | table (free-form) | no | anything |"), std::string::npos) << text;
    EXPECT_NE(text.find("| `looks` | table of `GuideTestType.look` by any key | no | named looks |"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("| `gem%d` | string | no | gems 1, 2, ... |"), std::string::npos) << text;
    // The base's key x appears in the output with its own row; the test checks only that the row
    // exists, not which heading it sits under.
    EXPECT_NE(text.find("| `x` | number | no | left, px |"), std::string::npos) << text;
    // A nested table follows its owner, as a heading one level down, and is
    // not counted among the window types.
    std::size_t const owner = text.find("### `GuideTestType`");
    // The nested schema gets a level-4 heading and, having no keys, the sentence "No keys of its
    // own." instead of a table.
    std::size_t const nested = text.find("#### `GuideTestType.part`\n\nOne part.\n\nNo keys of its own.");
    ASSERT_NE(nested, std::string::npos) << text;
    EXPECT_LT(owner, nested);
    // The first line of the generated text lists the window types. A dotted nested name must not
    // appear there.
    std::string const types = text.substr(0, text.find('\n'));
    EXPECT_NE(types.find("`GuideTestType`"), std::string::npos) << types;
    EXPECT_EQ(types.find("GuideTestType.part"), std::string::npos) << types;
}

TEST(KeyGuide, SectionIsFoundAndReplacedBetweenTheMarkers)
{
    // Markers sit on lines of their own. The section is the text between the begin line and the
    // end marker, here "old tables\n".
    std::string const document =
        std::string("# Guide\n\n") + kKeyGuideBegin + "\nold tables\n" + kKeyGuideEnd + "\nafter\n";
    std::string section;
    ASSERT_TRUE(nbKeyGuideSection(document, &section));
    EXPECT_EQ(section, "old tables\n");
    std::string replaced;
    ASSERT_TRUE(nbKeyGuideReplace(document, "new\n", &replaced));
    // Replace swaps only the text between the markers. The prose before the begin line and after
    // the end line comes back unchanged.
    EXPECT_EQ(replaced, std::string("# Guide\n\n") + kKeyGuideBegin + "\nnew\n" + kKeyGuideEnd + "\nafter\n");

    // Each broken document must make both the section lookup and the replace return false.
    struct Case {
        char const* what;
        std::string document;
    } const broken[] = {
        {"no markers", "# Guide\n"},
        {"no end", std::string(kKeyGuideBegin) + "\ntables\n"},
        {"end before begin", std::string(kKeyGuideEnd) + "\n" + kKeyGuideBegin + "\n"},
    };
    for (Case const& c : broken) {
        EXPECT_FALSE(nbKeyGuideSection(c.document, &section)) << c.what;
        EXPECT_FALSE(nbKeyGuideReplace(c.document, "x", &replaced)) << c.what;
    }
}

TEST(KeyGuide, CheckFailsOnADriftedGuideAndWriteMendsIt)
{
    // The process id in the folder name keeps concurrent test runs from sharing a guide file.
    fs::path const folder = fs::temp_directory_path() / ("keyguide-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path const guide = folder / "authoring.md";
    std::string const head = "# Guide\n\nprose\n\n";
    std::string const tail = "\nmore prose\n";
    // The generated part holds one row, which the registry does not produce, so --check must see
    // drift.
    WriteFile(guide, head + kKeyGuideBegin + "\n| `stale` | number | no | gone |\n" + kKeyGuideEnd + tail);

    ToolRun const drifted = RunTool("--check " + guide.string());
    // Drift gives exit code 1. The message must say the tables differ and name keyguide-refresh.
    EXPECT_EQ(drifted.status, 1) << drifted.output;
    EXPECT_NE(drifted.output.find("differ from what the load check knows"), std::string::npos) << drifted.output;
    EXPECT_NE(drifted.output.find("keyguide-refresh"), std::string::npos) << drifted.output;

    // --write regenerates only the part between the markers. The checks below require the head and
    // tail prose unchanged and the stale row gone, after which --check passes with 0.
    ToolRun const written = RunTool("--write " + guide.string());
    EXPECT_EQ(written.status, 0) << written.output;
    std::string const mended = ReadFile(guide);
    EXPECT_EQ(mended.substr(0, head.size()), head);
    EXPECT_EQ(mended.substr(mended.size() - tail.size()), tail);
    EXPECT_EQ(mended.find("stale"), std::string::npos);
    ToolRun const clean = RunTool("--check " + guide.string());
    EXPECT_EQ(clean.status, 0) << clean.output;

    WriteFile(guide, "# No markers\n");
    ToolRun const unmarked = RunTool("--check " + guide.string());
    // A guide without markers is a different failure, with exit code 2 and its own message.
    EXPECT_EQ(unmarked.status, 2) << unmarked.output;
    EXPECT_NE(unmarked.output.find("has no generated part"), std::string::npos) << unmarked.output;
    fs::remove_all(folder);
}
