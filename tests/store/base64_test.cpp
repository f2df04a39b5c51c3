#include "nblib/store/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Encode(std::string const& in) {
    std::string out(Base64EncodeGetLength(in.size()), '?');
    unsigned long n = Base64Encode(out.data(), in.data(), in.size());
    EXPECT_EQ(n, out.size());
    return out;
}

std::string Decode(std::string const& in) {
    std::vector<char> buf(Base64DecodeGetLength(in.size()) + 1, '\x7f');
    unsigned long n = Base64Decode(buf.data(), in.data(), in.size());
    EXPECT_LE(n, Base64DecodeGetLength(in.size()));
    return std::string(buf.data(), n);
}

} // namespace

TEST(Base64, KnownTexts) {
    struct Case {
        std::string plain, encoded;
    } const cases[] = {
        {"", ""},          {"a", "YQ=="},         {"ab", "YWI="},
        {"abc", "YWJj"},   {"abcd", "YWJjZA=="},  {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Encode(c.plain), c.encoded);
        EXPECT_EQ(Decode(c.encoded), c.plain);
    }
    EXPECT_EQ(Base64EncodeGetLength(0), 0u);
    EXPECT_EQ(Base64EncodeGetLength(4), 8u);
    EXPECT_EQ(Base64DecodeGetLength(5), 6u);
}

TEST(Base64, EveryByteValueRoundTrips) {
    // Each byte value alone, and all 256 in one run at each of the three
    // alignments within a group.
    for (int b = 0; b < 256; ++b) {
        std::string one(1, char(b));
        EXPECT_EQ(Decode(Encode(one)), one) << b;
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    for (int shift = 0; shift < 3; ++shift) {
        std::string s = std::string(size_t(shift), 'z') + all;
        EXPECT_EQ(Decode(Encode(s)), s);
    }
}

TEST(Base64, ShortInputIsPaddedWithEquals) {
    EXPECT_EQ(Decode("YWJjZA"), Decode("YWJjZA=="));
    EXPECT_EQ(Decode("YWJjZA"), "abcd");
    EXPECT_EQ(Decode("YWJjZGU"), "abcde");
    EXPECT_EQ(Decode("Y").size(), 1u);
}

TEST(Base64, HighBytesAreInvalidNotOutOfTable) {
    // Bytes from 0x80 up decode like any other character outside the
    // alphabet; the point is that every one of them is looked up safely.
    for (int b = 0x80; b < 256; ++b) {
        std::string in = std::string("QU") + char(b) + "=";
        EXPECT_EQ(Decode(in), Decode("QU!=")) << b;
    }
    std::string high(4, char(0xC3));
    EXPECT_EQ(Decode(high).size(), 3u);
}
