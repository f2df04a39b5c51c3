/*
 * Checks the packed XML container round trip and its failure paths. Pack compresses text into a
 * container that starts with "ZXML", holds the stream length at bytes 4..7 and the unpacked length
 * at bytes 8..11, both little-endian. Unpack reads from an exact-size copy and captures stderr, so
 * each case can check the debug line that a failure writes. Every damaged container must fail,
 * leave the output empty and name its fault. TXmlNode must parse a container the same way as plain
 * text, through both DecompressAndParse and ParseString.
 */
#include "nblib/files/zxml.h"

#include "nblib/files/xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Packs the text and records a non-fatal failure if nbZxmlPack returns false, so the caller still
// gets whatever was written.
std::vector<char> Pack(std::string const& text) {
    std::vector<char> out;
    EXPECT_TRUE(nbZxmlPack(text.data(), text.size(), &out));
    return out;
}

// Writes v little-endian into the four bytes from `at`; 0x01020304 becomes 04 03 02 01. The caller
// keeps at + 4 within the buffer.
void SetLE32(std::vector<char>& data, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = char((v >> (8 * i)) & 0xff);
}

// Unpacks from a buffer of exactly the given bytes, so that a read past them
// shows under the sanitizers; returns whether it worked and the debug output.
bool Unpack(std::vector<char> const& data, std::vector<char>* out, std::string* err) {
    std::vector<char> exact(data);
    exact.shrink_to_fit();
    testing::internal::CaptureStderr();
    bool ok = nbZxmlUnpack(exact.data(), exact.size(), out);
    *err = testing::internal::GetCapturedStderr();
    return ok;
}

} // namespace

TEST(Zxml, PackUnpackRoundTrip) {
    std::string large;
    // The index modulo 13 also reaches the literal's terminating zero, so every thirteenth
    // character is a NUL byte beside the two-byte é.
    for (int i = 0; i < 200000; ++i) large += char("<a b='x'>\n\xC3\xA9"[i % 13]);
    std::string binary;
    // Every byte value once, zero included, so the packer cannot rely on text content.
    for (int b = 0; b < 256; ++b) binary += char(b);
    for (std::string const& text : {std::string(), std::string("<a/>"), binary, large}) {
        auto packed = Pack(text);
        ASSERT_GE(packed.size(), kZxmlHeaderSize);
        EXPECT_EQ(std::memcmp(packed.data(), "ZXML", 4), 0);
        // The header holds the two lengths, little-endian.
        uint32_t declared = uint32_t((unsigned char)packed[8]) | uint32_t((unsigned char)packed[9]) << 8 |
                            uint32_t((unsigned char)packed[10]) << 16 | uint32_t((unsigned char)packed[11]) << 24;
        // The declared unpacked length must equal the input size, including 0 for the empty text.
        EXPECT_EQ(declared, text.size());
        std::vector<char> out;
        std::string err;
        ASSERT_TRUE(Unpack(packed, &out, &err)) << err;
        EXPECT_EQ(std::string(out.begin(), out.end()), text);
        // A successful unpack prints nothing.
        EXPECT_EQ(err, "");
    }
}

TEST(Zxml, DamagedContainersFailWithADebugLine) {
    std::string text = "<doc><item>some text to pack</item></doc>";
    auto good = Pack(text);
    // The bytes of compressed stream after the header.
    uint32_t packedLength = uint32_t(good.size() - kZxmlHeaderSize);

    struct Case {
        char const* what;
        std::vector<char> data;
        char const* message;
    };
    std::vector<Case> cases;
    cases.push_back({"magic only", {'Z', 'X', 'M', 'L'}, "no container header"});
    // Dropping the first byte shifts everything, so the magic no longer matches.
    cases.push_back({"no magic", std::vector<char>(good.begin() + 1, good.end()), "no container header"});
    // Eleven bytes end before the unpacked length at bytes 8..11 is complete.
    cases.push_back({"cut header", std::vector<char>(good.begin(), good.begin() + 11), "no container header"});
    // The header is intact, but the stream is shorter than its declared length.
    cases.push_back({"cut stream", std::vector<char>(good.begin(), good.end() - 5), "runs past the end"});

    auto lying = good;
    SetLE32(lying, 4, packedLength + 1);
    cases.push_back({"compressed length one too long", lying, "runs past the end"});
    // The largest 32-bit value must still be reported as running past the end.
    SetLE32(lying, 4, 0xFFFFFFFFu);
    cases.push_back({"compressed length huge", lying, "runs past the end"});

    auto big = good;
    // One above kZxmlMaxUnpacked is refused before any inflating.
    SetLE32(big, 8, kZxmlMaxUnpacked + 1);
    cases.push_back({"unpacked length above the limit", big, "above the limit"});
    SetLE32(big, 8, 0xFFFFFFFFu);
    cases.push_back({"unpacked length huge", big, "above the limit"});

    auto small = good;
    // One byte less than the real text gives inflate too little room.
    SetLE32(small, 8, uint32_t(text.size() - 1));
    cases.push_back({"unpacked length too small", small, "does not inflate"});

    auto shortStream = good;
    // The declared stream stops 4 bytes early, so inflation cannot complete.
    SetLE32(shortStream, 4, packedLength - 4);
    cases.push_back({"compressed length too short", shortStream, "does not inflate"});

    auto garbage = good;
    for (size_t i = kZxmlHeaderSize; i < garbage.size(); ++i) garbage[i] = char(0x5A ^ i);
    cases.push_back({"garbage stream", garbage, "does not inflate"});

    for (auto const& c : cases) {
        // The output starts non-empty to show that a failure clears it.
        std::vector<char> out = {'x'};
        std::string err;
        EXPECT_FALSE(Unpack(c.data, &out, &err)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
}

TEST(Zxml, ZlibReportedLengthIsUsed) {
    // A header that promises more than the stream holds reads what is there.
    std::string text = "<a>short</a>";
    auto packed = Pack(text);
    // Declares 4096 unpacked bytes for a 12-byte text; the result takes its size from what
    // inflating produced.
    SetLE32(packed, 8, 4096);
    std::vector<char> out;
    std::string err;
    ASSERT_TRUE(Unpack(packed, &out, &err));
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
}

TEST(Zxml, ParsedContainerMatchesPlainText) {
    std::string text = "<?xml version=\"1.0\"?><doc a=\"1\"><b>x y</b></doc>";
    auto packed = Pack(text);
    TXmlNode plain, fromContainer, viaString;
    plain.ParseString(text.c_str());
    EXPECT_TRUE(fromContainer.DecompressAndParse(packed.data(), packed.size()));
    // The length form of ParseString recognises the container by its magic.
    viaString.ParseString(packed.data(), packed.size());
    EXPECT_EQ(std::string(fromContainer.AsString().c_str()), plain.AsString().c_str());
    EXPECT_EQ(std::string(viaString.AsString().c_str()), plain.AsString().c_str());
    // The text form too: the header's zero bytes do not end the container.
    ASSERT_EQ(std::memchr(packed.data(), 0, 12) != nullptr, true);
    TXmlNode viaText;
    viaText.ParseString(packed.data());
    EXPECT_EQ(std::string(viaText.AsString().c_str()), plain.AsString().c_str());

    // A damaged container parses nothing.
    packed.resize(packed.size() - 3);
    // Capturing stderr keeps the debug lines of the expected failures out of the test output.
    TXmlNode damaged("keep");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(damaged.DecompressAndParse(packed.data(), packed.size()));
    damaged.ParseString(packed.data(), packed.size());
    testing::internal::GetCapturedStderr();
    // Neither the failed decompress nor the length-form parse adds children.
    EXPECT_FALSE(damaged.HasChildren());
}
