// The nluac tool: chunks in both byte orders, listings, and errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps every byte unchanged, so header bytes and whole chunks can be compared
// exactly.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command; returns its standard output and sets status.
std::string Shell(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    // If `popen` fails, the status is left as the caller set it. That is why each caller sets `st`
    // first.
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

TEST(Nluac, CompilesListsAndReloadsInBothByteOrders) {
    std::string dir = ::testing::TempDir();
    std::string src = dir + "nluac_prog.lua";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the tool reads it.
    std::ofstream(src) << "local t = {&4; L\"\\x263A\"}\nfor i = 1, 2 do if i then continue end end\n";
    std::string tool = std::string(NB_BIN_DIR) + "/nluac";
    int st = -1;
    Shell(tool + " -o " + dir + "p.le " + src, &st);
    EXPECT_EQ(st, 0);
    Shell(tool + " -B -o " + dir + "p.be " + src, &st);
    EXPECT_EQ(st, 0);
    std::string le = Slurp(dir + "p.le"), be = Slurp(dir + "p.be");
    // The size check guards the indexing of byte 5 below.
    ASSERT_GT(le.size(), 22u);
    // Byte 5 is 1 in the default output and 0 with `-B`.
    EXPECT_EQ(le[5], 1);
    EXPECT_EQ(be[5], 0);
    std::string fromSource = Shell(tool + " -l " + src, &st);
    EXPECT_NE(fromSource.find("NEWTABLE \t0 1 3"), std::string::npos) << fromSource;
    EXPECT_NE(fromSource.find("L\"\\x263A\""), std::string::npos);
    // Listing either chunk must reproduce the listing made straight from source, so loading in
    // either byte order rebuilds the same function.
    EXPECT_EQ(Shell(tool + " -l " + dir + "p.le", &st), fromSource);
    EXPECT_EQ(Shell(tool + " -l " + dir + "p.be", &st), fromSource);
    // A chunk rewritten in the other order is byte for byte the other file.
    Shell(tool + " -o " + dir + "p2.le " + dir + "p.be", &st);
    EXPECT_EQ(Slurp(dir + "p2.le"), le);
}

// `2>&1` merges standard error into the captured text. `st` starts at 0, so a failed `popen` also
// fails the status check.
TEST(Nluac, ReportsErrorsAndFails) {
    std::string dir = ::testing::TempDir();
    std::string src = dir + "nluac_bad.lua";
    std::ofstream(src) << "x = = 1\n";
    int st = 0;
    std::string err = Shell(std::string(NB_BIN_DIR) + "/nluac -l " + src + " 2>&1", &st);
    EXPECT_NE(st, 0);
    EXPECT_NE(err.find("nluac_bad.lua:1: unexpected symbol near `='"), std::string::npos) << err;
}

}  // namespace
