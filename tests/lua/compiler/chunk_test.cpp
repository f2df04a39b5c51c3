// Precompiled chunks: both byte orders round trip to identical listings,
// and damaged or hostile chunks are refused, never run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler_helpers.h"
#include "nblib/lua/opcodes.h"

namespace nbl::test {
namespace {

// Each source must compile without error (checked below). The fourth entry is two adjacent
// literals joined into one program, so the array holds five programs. Together they cover
// operators, & size hints, wide and narrow constants, upvalues, varargs, numbered continue and
// break.
const char* const kPrograms[] = {
    "local a, b, c\nx = a + b & c ^ 3 << 1 | 2\n",
    "local t = {&16 &4; 1, 2, x = L\"\\x41\\x263A\", y = 'narrow', z = 1.5e300, [true] = nil}\n",
    "local u = 1\nfunction f(a, ...)\n  local g = function() return u + a end\n  return g, arg\nend\n",
    "for i = 1, 3 do for j = 1, 3 do if j == 2 then continue 2 end end end\n"
    "while a do local y; g = function() return y end; break end\n",
    "local s = L\"\" .. L\"\\0\\65\" .. \"\\0\"\nreturn f(s)\n",
};

// Little-endian 32-bit word at pos.
void PutU32(std::string& s, size_t pos, uint32_t v) {
    // Writes v low byte first whatever the host order, so 0x80000000 becomes 00 00 00 80. There is
    // no bounds check, so pos + 3 must lie inside s.
    for (int i = 0; i < 4; i++) s[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The nested listing of the source is the reference. Both byte orders must load back to it, have
// the same size and differ in their bytes.
TEST(Chunks, BothByteOrdersRoundTrip) {
    for (const char* src : kPrograms) {
        std::string listing = Listing(src, true);
        ASSERT_EQ(listing.find("error"), std::string::npos) << listing;
        std::string le = Dump(src, false);
        std::string be = Dump(src, true);
        ASSERT_FALSE(le.empty());
        ASSERT_EQ(le.size(), be.size());
        EXPECT_EQ(le[5], 1);  // byte order
        EXPECT_EQ(be[5], 0);
        EXPECT_NE(le, be);
        EXPECT_EQ(LoadListing(le), listing) << src;
        EXPECT_EQ(LoadListing(be), listing) << src;
        // Loading and writing again gives the same bytes.
        EXPECT_EQ(Dump(be, false), le);
        // Dump receives a chunk here, not source: DoJob undumps any input that starts with byte
        // 27. These two lines therefore convert a chunk from one byte order to the other.
        EXPECT_EQ(Dump(le, true), be);
    }
}

// Fixes the first 14 header bytes of a little-endian chunk. The 8 bytes after them hold the double
// 31415926.5358979 as the host stores it.
TEST(Chunks, HeaderLayout) {
    std::string le = Dump("return", false);
    EXPECT_EQ(le.substr(0, 14), std::string("\033Lua\x50\x01\x04\x04\x04\x06\x08\x09\x09\x08", 14));
    double test = 31415926.5358979;
    EXPECT_EQ(std::memcmp(le.data() + 14, &test, 8), 0);  // the machine is little-endian
    std::string be = Dump("return", true);
    // The big-endian chunk holds those eight bytes reversed: i = 0 compares be[14] with le[21],
    // and i = 7 compares be[21] with le[14].
    for (int i = 0; i < 8; i++) EXPECT_EQ(be[14 + i], le[21 - i]);
}

TEST(Chunks, WideConstantsSurviveABigEndianChunk) {
    std::string be = Dump("x = L\"\\x41\\x263A\\xFFFF\"", true);
    // Expects a big-endian 32-bit count followed by 16-bit units written high byte first, so
    // 0x263A appears as 26 3A.
    EXPECT_NE(be.find(std::string("\x00\x00\x00\x04\x00\x41\x26\x3A\xFF\xFF\x00\x00", 12)), std::string::npos);
    EXPECT_NE(LoadListing(be).find("L\"A\\x263A\\xFFFF\""), std::string::npos);
}

// with() changes one byte of a good chunk. The version byte is read as major and minor digits, so
// 0x51 reports 5.1 and 0x40 reports 4.0.
TEST(Chunks, DamagedHeadersAreRefused) {
    std::string good = Dump("return 1", false);
    auto with = [&](size_t pos, char c) {
        std::string s = good;
        s[pos] = c;
        return LoadListing(s);
    };
    EXPECT_EQ(with(3, 'x'), "error: bad signature in chunk");
    EXPECT_EQ(with(4, 0x51), "error: chunk too new: read version 5.1; expected at most 5.0");
    EXPECT_EQ(with(4, 0x40), "error: chunk too old: read version 4.0; expected at least 5.0");
    EXPECT_EQ(with(5, 2), "error: bad byte order in chunk");
    EXPECT_EQ(with(7, 8), "error: virtual machine mismatch in chunk: size of size_t is 4 but read 8");
    EXPECT_EQ(with(13, 4), "error: virtual machine mismatch in chunk: size of number is 8 but read 4");
    EXPECT_EQ(with(14, 0), "error: unknown number format in chunk");
}

TEST(Chunks, EveryTruncationIsRefused) {
    std::string good = Dump(kPrograms[2], false);
    for (size_t n = 1; n < good.size(); n++) {
        std::string msg = LoadListing(good.substr(0, n));
        // rfind with position 0 is a prefix test. Every cut from 1 byte up to one byte short of
        // the whole must give an error message.
        EXPECT_TRUE(msg.rfind("error: ", 0) == 0) << n;
    }
    EXPECT_EQ(LoadListing(good.substr(0, good.size() - 1)), "error: unexpected end of file in chunk");
}

TEST(Chunks, HugeCountsRunIntoTheEnd) {
    // "return": the code count is the 4 bytes before the last two instructions.
    std::string good = Dump("return", false);
    // Subtracting 4 bytes of count and 8 bytes for the two instructions from the size gives the
    // count's offset. Its low byte must read 2.
    size_t codeCount = good.size() - 4 - 4 * 2;
    ASSERT_EQ(good[codeCount], 2);
    std::string huge = good;
    PutU32(huge, codeCount, 0x7FFFFFFF);
    EXPECT_EQ(LoadListing(huge), "error: unexpected end of file in chunk");
    // A count with the top bit set is refused as bad code. The 0x7FFFFFFF count above instead runs
    // out of input.
    PutU32(huge, codeCount, 0x80000000u);
    EXPECT_EQ(LoadListing(huge), "error: bad code in chunk");
}

TEST(Chunks, UnsafeCodeIsRefused) {
    // "local a = 1" is LOADK 0 0; RETURN 0 1, the last 8 bytes of its chunk.
    std::string good = Dump("local a = 1", false);
    ASSERT_EQ(LoadListing(good).find("error"), std::string::npos);
    // Offset of the two instructions that each case overwrites. The rest of the chunk, its
    // constants included, stays as compiled.
    size_t first = good.size() - 8;
    struct Case {
        const char* what;
        Instruction i0;
        Instruction i1;
    };
    const std::vector<Case> cases = {
        {"register beyond the frame", CreateABx(OP_LOADK, 200, 0), CreateABC(OP_RETURN, 0, 1, 0)},
        {"constant beyond the table", CreateABx(OP_LOADK, 0, 7), CreateABC(OP_RETURN, 0, 1, 0)},
        {"RK constant beyond the table", CreateABC(OP_ADD, 0, MAXSTACK + 3, 0), CreateABC(OP_RETURN, 0, 1, 0)},
        {"unknown opcode", 63, CreateABC(OP_RETURN, 0, 1, 0)},
        {"jump past the end", CreateAsBx(OP_JMP, 0, 5), CreateABC(OP_RETURN, 0, 1, 0)},
        {"jump before the start", CreateAsBx(OP_JMP, 0, -3), CreateABC(OP_RETURN, 0, 1, 0)},
        {"falls off the end", CreateABC(OP_RETURN, 0, 1, 0), CreateABx(OP_LOADK, 0, 0)},
        {"test without its jump", CreateABC(OP_TEST, 0, 0, 0), CreateABC(OP_RETURN, 0, 1, 0)},
        {"upvalue that does not exist", CreateABC(OP_GETUPVAL, 0, 0, 0), CreateABC(OP_RETURN, 0, 1, 0)},
        {"nested function that does not exist", CreateABx(OP_CLOSURE, 0, 0), CreateABC(OP_RETURN, 0, 1, 0)},
        {"global named by a number", CreateABx(OP_GETGLOBAL, 0, 0), CreateABC(OP_RETURN, 0, 1, 0)},
        {"results up to a top never set", CreateABC(OP_LOADNIL, 0, 0, 0), CreateABC(OP_RETURN, 0, 0, 0)},
        {"list store up to a top never set", CreateABx(OP_SETLISTO, 0, 0), CreateABC(OP_RETURN, 0, 1, 0)},
        {"loop registers beyond the frame", CreateABC(OP_TFORLOOP, 0, 2, 0), CreateAsBx(OP_JMP, 0, -2)},
        {"oversized table", CreateABC(OP_NEWTABLE, 0, 511, 0), CreateABC(OP_RETURN, 0, 1, 0)},
        {"concat of an empty range", CreateABC(OP_CONCAT, 0, 1, 1), CreateABC(OP_RETURN, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        PutU32(bad, first, c.i0);
        PutU32(bad, first + 4, c.i1);
        // Every case must fail the loader's check of the code with this one message, whatever the
        // fault.
        EXPECT_EQ(LoadListing(bad), "error: bad code in chunk") << c.what;
    }
}

// Flips bits 0, 3 and 7 of each byte in turn. Each load must give either an error message or a
// listing, so an empty result means neither happened.
TEST(Chunks, FlippedBytesGiveAnErrorOrAVerifiedChunk) {
    std::string good = Dump(kPrograms[2], false);
    for (size_t pos = 0; pos < good.size(); pos++) {
        for (int bit : {0, 3, 7}) {
            std::string bad = good;
            bad[pos] = static_cast<char>(bad[pos] ^ (1 << bit));
            std::string result = LoadListing(bad);  // verified when it loads
            EXPECT_FALSE(result.empty()) << pos;
        }
    }
}

}  // namespace
}  // namespace nbl::test
