// Compiled control flow run on the machine: `continue', numbered `break',
// closures closed on the way out of a loop, table hints and assignments, each
// program also run from its precompiled chunk in both byte orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler_helpers.h"

namespace nbl::test {
namespace {

struct RunCase {
    const char* source;
    const char* result;  // the global r afterwards
};

TEST(Run, ControlFlowFromSourceAndChunks) {
    const std::vector<RunCase> cases = {
        // each iteration's closure keeps its own x, continued or not
        {"local i, t = 0, {}\n"
         "while i < 3 do i = i + 1; local x = i; t[i] = function() return x end;"
         " if i < 3 then continue end; i = i + 1 end\n"
         "r = t[1]() .. t[2]() .. t[3]() .. i",
         "1234"},
        // continue 2 ends the inner loop and steps the outer one
        {"local inner, outer = 0, 0\n"
         "for i = 1, 3 do outer = outer + 1; for j = 1, 3 do inner = inner + 1;"
         " if j == 2 then continue 2 end end end\n"
         "r = inner .. ',' .. outer",
         "6,3"},
        // the until test runs after every continue
        {"local n, m = 0, 0\n"
         "repeat n = n + 1; if n < 5 then continue end; m = m + 1 until n >= 5\n"
         "r = n .. ',' .. m",
         "5,1"},
        // continue in a generic for calls the iterator again
        {"local function iter(s, c) if c < s then return c + 1 end end\n"
         "local sum = 0\n"
         "for k in iter, 5, 0 do if k == 3 then continue end; sum = sum + k end\n"
         "r = sum",
         "12"},
        // break 2 leaves both loops; break closes the captured local
        {"local fs, hits = {}, 0\n"
         "for i = 1, 5 do local x = i * 10; fs[i] = function() return x end;"
         " while true do hits = hits + 1; if i == 2 then break 2 end; break end end\n"
         "r = fs[1]() .. fs[2]() .. ',' .. hits",
         "1020,2"},
        // continue out of a nested while into an outer for
        {"local s = ''\n"
         "for i = 1, 3 do local j = 0; while true do j = j + 1; if j > i then continue 2 end;"
         " s = s .. i end end\n"
         "r = s",
         "122333"},
        {"local t = {&4 &8; 1, 2, x = 3}\nr = t[1] + t[2] + t.x", "6"},
        {"local t = {&2; (function() return 4, 5 end)()}\nr = t[1] + t[2]", "9"},
        {"local t, i = {}, 1\ni, t[i] = i + 1, 20\nr = t[1] .. ',' .. i", "20,2"},
        {"local a, b = 1, 2\na, b = b, a\nr = a .. b", "21"},
        {"r = (nil and 1) or (false or 2)", "2"},
        {"local a, b = 3, nil\nr = (a and b) == nil and not b and 'y' or 'n'", "y"},
        {"local s = 0\nfor i = 3, 1, -1 do s = s * 10 + i end\nr = s", "321"},
        {"local i = 0\nwhile i < 10 and i ~= 4 do i = i + 1 end\nr = i", "4"},
        {"r = 1 + 2 & 3 .. ''", "3"},
        {"r = -1 ^ 0", "-1"},
        {"local function f(...) return arg.n end\nr = f(1, nil, 3)", "3"},
        {"local o = {v = 7}\nfunction o:get(d) return self.v + d end\nr = o:get(1)", "8"},
        {"local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end\nr = fact(10)", "3628800"},
        {"r = #{}", "error: src:1: unexpected symbol near `#'"},
    };
    for (const RunCase& c : cases) {
        EXPECT_EQ(RunChunk(c.source), c.result) << c.source;
        std::string le = Dump(c.source, false);
        if (le.empty()) continue;  // a compile error, checked above
        EXPECT_EQ(RunChunk(le), c.result) << "little-endian chunk of " << c.source;
        EXPECT_EQ(RunChunk(Dump(c.source, true)), c.result) << "big-endian chunk of " << c.source;
    }
}

TEST(Run, Utf16SourceKeepsWideCharactersOnlyInWideLiterals) {
    std::u16string text = u"w = L\"\u263A\" r = \"\u263A\" .. (w == L\"\\x263A\" and 'same' or 'different')";
    std::string src = "\xFF\xFE";
    for (char16_t c : text) {
        src += static_cast<char>(c & 0xFF);
        src += static_cast<char>(c >> 8);
    }
    EXPECT_EQ(RunChunk(src), ":same");
}

}  // namespace
}  // namespace nbl::test
