// The lexer on its own: token streams, numbers, strings, wide literals,
// UTF-16 sources and lexical errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nblib/lua/lexer.h"

namespace nbl {
namespace {

// Hands out data at most chunk bytes per call, so tests can split tokens and UTF-16 units across
// reads.
struct MemoryReader {
    std::string data;
    size_t chunk;  // bytes handed out per call
    size_t pos = 0;
};

// Returns null with size 0 once pos reaches the end. Otherwise it returns a pointer into data of
// up to chunk bytes, so data must stay alive while the lexer reads.
const char* ReadMemory(lua_State*, void* ud, size_t* size) {
    auto* r = static_cast<MemoryReader*>(ud);
    if (r->pos >= r->data.size()) {
        *size = 0;
        return nullptr;
    }
    *size = std::min(r->chunk, r->data.size() - r->pos);
    const char* p = r->data.data() + r->pos;
    r->pos += *size;
    return p;
}

// Describes every token of src: "name:x", "num:3", "str:abc", "wstr:0041,263A",
// a reserved word or symbol as its text.
std::string Tokens(const std::string& src, size_t chunk = 1000) {
    MemoryReader r{src, chunk};
    // No lua_State is given; errors reach the caller as SyntaxError exceptions (see LexError).
    ChunkInput in(nullptr, ReadMemory, &r);
    Lexer lx(in, "t");
    std::string out;
    for (lx.Next(); lx.current().type != TK_EOS; lx.Next()) {
        const Token& t = lx.current();
        if (!out.empty()) out += ' ';
        switch (t.type) {
            case TK_NAME: out += "name:" + t.text; break;
            case TK_NUMBER: {
                char buf[64];
                // %.14g prints whole numbers without a point, such as num:100, and prints 1e999 as
                // inf.
                snprintf(buf, sizeof buf, "num:%.14g", t.num);
                out += buf;
                break;
            }
            case TK_STRING: out += "str:" + t.text; break;
            case TK_WSTRING: {
                out += "wstr:";
                for (size_t i = 0; i < t.wtext.size(); i++) {
                    char buf[8];
                    // Each unit is printed as four hex digits, comma separated, so L"\x41" gives
                    // 0041.
                    snprintf(buf, sizeof buf, "%s%04X", i ? "," : "", static_cast<unsigned>(t.wtext[i]));
                    out += buf;
                }
                break;
            }
            default: out += Lexer::TokenText(t.type);
        }
    }
    return out;
}

std::string LexError(const std::string& src) {
    try {
        Tokens(src);
    } catch (const SyntaxError& e) {
        return e.message;
    }
    return "(no error)";
}

// Little-endian UTF-16 with its byte-order mark.
std::string Utf16(const std::u16string& s) {
    // FF FE marks little-endian UTF-16. Each unit then follows low byte first, so U+263A is
    // written 3A 26.
    std::string out = "\xFF\xFE";
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// TokenText for reserved words and multi-character tokens, numbered from 257 in this order. The
// token classes read *name, *number, *string and *wstring.
TEST(Lexer, TokenNumbersFollowTheirTable) {
    const std::vector<std::pair<int, const char*>> table = {
        {257, "and"},  {258, "break"},  {259, "continue"}, {260, "do"},     {261, "else"},   {262, "elseif"},
        {263, "end"},  {264, "false"},  {265, "for"},      {266, "function"}, {267, "if"},   {268, "in"},
        {269, "local"}, {270, "nil"},   {271, "not"},      {272, "or"},     {273, "repeat"}, {274, "return"},
        {275, "then"}, {276, "true"},   {277, "until"},    {278, "while"},  {279, "*name"},  {280, ".."},
        {281, "..."},  {282, "=="},     {283, ">="},       {284, "<="},     {285, "~="},     {286, "*number"},
        {287, "*string"}, {288, "*wstring"}, {289, "<<"},  {290, ">>"},     {291, "<eof>"},
    };
    for (auto& [num, text] : table) EXPECT_EQ(Lexer::TokenText(num), text) << num;
}

TEST(Lexer, TokenStreams) {
    // 0x10 is not hex but 0 followed by the name x10, and <<< lexes as << then <. Only an L
    // directly before a double quote opens a wide literal. In narrow strings \x takes two hex
    // digits, so \x4142 is A then 42, and \x without digits stays x. In wide strings \x takes up
    // to four digits, so \xFFFFF is FFFF then F.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a = b .. c ... d", "name:a = name:b .. name:c ... name:d"},
        {"x<<2>>3 <= >= < > == ~= ~", "name:x << num:2 >> num:3 <= >= < > == ~= ~"},
        {"a<<<b >>>c", "name:a << < name:b >> > name:c"},
        {"a & b | c ^ d", "name:a & name:b | name:c ^ name:d"},
        {"continue break while", "continue break while"},
        {"L Lx L'a' L\"a\"", "name:L name:Lx name:L str:a wstr:0061"},
        {"_x1 x_2 3x", "name:_x1 name:x_2 num:3 name:x"},
        {"0x10", "num:0 name:x10"},
        {"1 .5 3. 1e2 1E-2 2e+1", "num:1 num:0.5 num:3 num:100 num:0.01 num:20"},
        {"1e999 1e-999", "num:inf num:0"},
        {"a -- comment\nb --[[ long\ncomment ]] c", "name:a name:b name:c"},
        {"[[a[[b]]c]] [[\nx]]", "str:a[[b]]c str:x"},
        {"#!first line\nx", "name:x"},
        {"'\\65\\066\\x41\\x4142\\xg\\n\\\\'", "str:ABAA42xg\n\\"},
        {"\"a\\\nb\"", "str:a\nb"},
        {"L\"\\x41\\x263A\" L\"\\x\" L\"\\65\\n\"", "wstr:0041,263A wstr:0078 wstr:0041,000A"},
        {"L\"\\xFFFFF\"", "wstr:FFFF,0046"},
        {"\x80", "\x80"},
    };
    for (auto& [src, want] : cases) EXPECT_EQ(Tokens(src), want) << src;
}

TEST(Lexer, ReaderBlockSizesDoNotMatter) {
    std::string src = "local x = L\"\\x263A\" .. [[long]] -- c\nreturn 1.5e3";
    std::string whole = Tokens(src);
    // Block sizes of 1, 2, 3 and 7 bytes cut tokens in different places, yet each must give the
    // same stream as a single read.
    for (size_t chunk : {1u, 2u, 3u, 7u}) EXPECT_EQ(Tokens(src, chunk), whole) << chunk;
    std::string wide = Utf16(u"local x = L\"\\x263A\" .. [[long]] -- c\nreturn 1.5e3");
    // The UTF-16 copy of the same ASCII text lexes to the same tokens, even when reads of 1 or 3
    // bytes split a unit.
    for (size_t chunk : {1u, 3u, 1000u}) EXPECT_EQ(Tokens(wide, chunk), whole) << chunk;
}

// The last case reports the unit U+263A in decimal, as char(9786). The FE FF order is not taken as
// a mark.
TEST(Lexer, Utf16Sources) {
    // Wide literals keep whole units; everything else keeps the low byte.
    EXPECT_EQ(Tokens(Utf16(u"x = L\"\u263A\" y = \"\u263A\"")), "name:x = wstr:263A name:y = str::");
    // U+0141 keeps its low byte 0x41, so the long string reads A. In the same way, U+263A in the
    // narrow string before it becomes 0x3A, a colon.
    EXPECT_EQ(Tokens(Utf16(u"[[\u0141]]")), "str:A");
    // Without the mark (or with the other order) the bytes are a narrow source.
    EXPECT_EQ(LexError(std::string("\xFE\xFFx", 3)), "t:1: invalid wide char near `char(255)'");
    // An odd byte at the end is dropped.
    EXPECT_EQ(Tokens(Utf16(u"ab") + "c"), "name:ab");
    // A unit above 254 that starts a token.
    EXPECT_EQ(LexError(Utf16(u"x = \u263A")), "t:1: invalid wide char near `char(9786)'");
}

TEST(Lexer, Errors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x = \"abc", "t:1: unfinished string near `<eof>'"},
        {"x = \"abc\ny\"", "t:1: unfinished string near `\"abc'"},
        {"x = L\"abc", "t:1: unfinished string near `<eof>'"},
        {"x = L\"ab\n\"", "t:1: unfinished string near `L\"ab'"},
        {"x = '\\256'", "t:1: escape sequence too large near `''"},
        {"x = L\"\\256\"", "t:1: escape sequence too large near `L\"'"},
        {"x = [[abc", "t:1: unfinished long string near `<eof>'"},
        {"--[[abc\n\n", "t:3: unfinished long comment near `<eof>'"},
        {"x = 3e", "t:1: malformed number near `3e'"},
        {"x = 1..2", "t:1: ambiguous syntax (decimal point x string concatenation) near `1..'"},
        {"x = \x01", "t:1: invalid control char near `char(1)'"},
        {"\n\nx = \xFF", "t:3: invalid wide char near `char(255)'"},
    };
    for (auto& [src, want] : cases) EXPECT_EQ(LexError(src), want) << src;
}

}  // namespace
}  // namespace nbl
