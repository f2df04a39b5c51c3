// Syntax and lexical errors as source -> message, and the parser's limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_helpers.h"

namespace nbl::test {
namespace {

// One source and the exact message CompileError must return for it, chunk name and line included.
struct ErrorCase {
    std::string source;
    std::string message;
};

// Messages of the dialect's own syntax: numbered break and continue, & size hints in table
// constructors, wide strings and wide source characters.
TEST(CompileErrors, MessagesOfTheDialect) {
    const std::vector<ErrorCase> cases = {
        {"while 1 do continue 1.5 end", "src:1: loop block number must be integer near `1.5'"},
        {"while 1 do break 0 end", "src:1: loop block number out of range near `0'"},
        {"while 1 do break 101 end", "src:1: loop block number out of range near `101'"},
        {"break", "src:1: no loop to break near `<eof>'"},
        {"while 1 do break 100 end", "src:1: no loop to break near `end'"},
        {"do continue end", "src:1: no loop to continue near `end'"},
        {"for i = 1, 2 do repeat continue 3 until 1 end", "src:1: no loop to continue near `until'"},
        {"x = {&}", "src:1: size expected following & (line 1) near `}'"},
        {"x = {& x}", "src:1: size expected following & (line 1) near `x'"},
        {"x = {\n&\n}", "src:3: size expected following & (line 2) near `}'"},
        {"x = {1, &2}", "src:1: unexpected symbol near `&'"},
        {"x = {&16777217}", "src:1: table overflow near `}'"},
        {"x = {&4 &1e9; 1}", "src:1: table overflow near `;'"},
        {"x = L\"abc", "src:1: unfinished string near `<eof>'"},
        {"x = L\"\\256\"", "src:1: escape sequence too large near `L\"'"},
        {"x = \xE2\x98", "src:1: unexpected symbol near `\xE2'"},
        {"x = \xFF", "src:1: invalid wide char near `char(255)'"},
        {"while 1 do break; x = 1 end", "src:1: `end' expected near `x'"},
        {"while 1 do continue\nx = 1 end", "src:2: `end' expected (to close `while' at line 1) near `x'"},
    };
    // Each source compiles in a fresh state, and streaming the source names the failing case.
    for (const ErrorCase& c : cases) EXPECT_EQ(CompileError(c.source), c.message) << c.source;
}

TEST(CompileErrors, LanguageMessages) {
    // Messages shared with the base language, plus continue used as a name. Since continue is a
    // reserved word, it starts a continue statement and fails for lack of a loop.
    const std::vector<ErrorCase> cases = {
        {"x = = 1", "src:1: unexpected symbol near `='"},
        {"x", "src:1: `=' expected near `<eof>'"},
        {"(x)", "src:1: syntax error near `<eof>'"},
        {"x = 1 + ...", "src:1: unexpected symbol near `...'"},
        {"f(", "src:1: unexpected symbol near `<eof>'"},
        {"f(1", "src:1: `)' expected near `<eof>'"},
        {"f(1\n\n", "src:3: `)' expected (to close `(' at line 1) near `<eof>'"},
        {"f\n(g)", "src:2: ambiguous syntax (function call x new statement) near `('"},
        {"for i do end", "src:1: `=' or `in' expected near `do'"},
        {"for i = 1 do end", "src:1: `,' expected near `do'"},
        {"if x then", "src:1: `end' expected near `<eof>'"},
        {"if x then\nelse", "src:2: `end' expected (to close `if' at line 1) near `<eof>'"},
        {"if x y", "src:1: `then' expected near `y'"},
        {"local function 1", "src:1: <name> expected near `1'"},
        {"function f(a, 1) end", "src:1: <name> or `...' expected near `1'"},
        {"a.b:c = 1", "src:1: function arguments expected near `='"},
        {"x = }", "src:1: unexpected symbol near `}'"},
        {"return return", "src:1: unexpected symbol near `return'"},
        {"return 1 x = 2", "src:1: `<eof>' expected near `x'"},
        {"x = 'abc", "src:1: unfinished string near `<eof>'"},
        {"x = 'abc\n'", "src:1: unfinished string near `'abc'"},
        {"x = '\\300'", "src:1: escape sequence too large near `''"},
        {"x = [[abc", "src:1: unfinished long string near `<eof>'"},
        {"--[[abc", "src:1: unfinished long comment near `<eof>'"},
        {"x = 3e", "src:1: malformed number near `3e'"},
        {"x = 1..2", "src:1: ambiguous syntax (decimal point x string concatenation) near `1..'"},
        {"x = \x01", "src:1: invalid control char near `char(1)'"},
        {"x = 'a' 'b'", "src:1: unexpected symbol near `'b''"},
        {"x = 12 y", "src:1: `=' expected near `<eof>'"},
        {"continue = 1", "src:1: no loop to continue near `='"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(CompileError(c.source), c.message) << c.source;
}

// Joins n copies of s; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

TEST(CompileErrors, Limits) {
    // Locals.
    std::string locals;
    for (int i = 0; i < 200; i++) locals += "local v" + std::to_string(i) + "\n";
    EXPECT_EQ(CompileError(locals), "");
    EXPECT_EQ(CompileError(locals + "local w"), "src:201: too many local variables (limit=200) near `<eof>'");
    // Upvalues.
    std::string ups, uses;
    for (int i = 0; i < 33; i++) {
        ups += "local u" + std::to_string(i) + "\n";
        uses += "u" + std::to_string(i) + " = 1\n";
    }
    EXPECT_EQ(CompileError(ups + "function f()\n" + uses + "end"),
              "src:67: too many upvalues (limit=32) near `='");
    // Nesting of expressions, blocks and functions, and long target lists.
    EXPECT_EQ(CompileError("x = " + Repeat("(", 150) + "1" + Repeat(")", 150)), "");
    // 150 nested parentheses compile, while 300 exceed the nesting limit.
    EXPECT_EQ(CompileError("x = " + Repeat("(", 300) + "1" + Repeat(")", 300)),
              "src:1: too many syntax levels near `('");
    EXPECT_EQ(CompileError(Repeat("do ", 300) + Repeat("end ", 300)), "src:1: too many syntax levels near `do'");
    // 100000 braces, like 100000 unary minuses below, are refused with the same nesting message as
    // blocks and functions.
    EXPECT_EQ(CompileError("x = " + Repeat("{", 100000)), "src:1: too many syntax levels near `{'");
    EXPECT_EQ(CompileError(Repeat("function f() ", 300)), "src:1: too many syntax levels near `function'");
    // 5001 assignment targets also count against the nesting limit.
    EXPECT_EQ(CompileError("a" + Repeat(", a", 5000) + " = 1"), "src:1: too many syntax levels near `,'");
    EXPECT_EQ(CompileError("x = " + Repeat("- ", 100000) + "1"), "src:1: too many syntax levels near `-'");
    // Registers.
    std::string args = "f(1";
    for (int i = 0; i < 300; i++) args += ", 1";
    // f gets 301 arguments, more than the function's registers allow.
    EXPECT_EQ(CompileError(args + ")"), "src:1: function or expression too complex near `1'");
    // A `while' condition is kept to a bounded size.
    EXPECT_EQ(CompileError("while " + Repeat("a.b.c and ", 40) + "x do end"),
              "src:1: `while' condition too complex near `do'");
}

}  // namespace
}  // namespace nbl::test
