// The zxml tool, run as a program.
#include "files_fixture.h"
#include "nblib/files/xml.h"
#include "nblib/files/zxml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the built zxml program with stderr discarded and returns its exit status: 0 for success, 1
// for a failed pack or unpack, 2 for bad usage.
int RunZxml(std::string const& args) {
    std::string command = std::string(NB_BIN_DIR) + "/zxml " + args + " 2>/dev/null";
    return WEXITSTATUS(std::system(command.c_str()));
}

class ZxmlTool : public FilesTest {};

} // namespace

TEST_F(ZxmlTool, PackThenUnpack) {
    std::string text = "<doc a=\"1\">caf\xC3\xA9</doc>\n";
    std::string in = Put("in.xml", text);
    // Without a pack or unpack verb the tool exits with the usage status 2.
    ASSERT_EQ(RunZxml(in + " " + Path("zipped.xml")), 2); // usage
    ASSERT_EQ(RunZxml("pack " + in + " " + Path("zipped.xml")), 0);
    std::string packed = Slurp(Path("zipped.xml"));
    EXPECT_EQ(packed.compare(0, 4, "ZXML"), 0);
    // A successful pack leaves no temporary file beside its output.
    EXPECT_FALSE(IsFile(Path("zipped.xml.tmp")));

    TXmlNode root;
    root.ParseString(packed.data(), packed.size());
    ASSERT_NE(root.GetChild("doc"), nullptr);
    EXPECT_STREQ(root.GetChild("doc")->GetContent().c_str(), "caf\xC3\xA9");

    ASSERT_EQ(RunZxml("unpack " + Path("zipped.xml") + " " + Path("back.xml")), 0);
    EXPECT_EQ(Slurp(Path("back.xml")), text);
}

TEST_F(ZxmlTool, BadInputFailsAndWritesNothing) {
    std::string plain = Put("plain.xml", "<not a container/>");
    EXPECT_EQ(RunZxml("unpack " + plain + " " + Path("out.xml")), 1);
    EXPECT_EQ(RunZxml("pack " + Path("missing.xml") + " " + Path("out.xml")), 1);
    // Neither failing run creates the output file.
    EXPECT_FALSE(IsFile(Path("out.xml")));
}
