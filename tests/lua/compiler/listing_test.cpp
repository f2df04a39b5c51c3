// Code generator listings of representative programs: operator priorities,
// `continue' and numbered `break' with their CLOSE instructions, table size
// hints, wide constants, RK operands and jumps without temporaries.
#include <gtest/gtest.h>

#include <vector>

#include "compiler_helpers.h"

namespace nbl::test {
namespace {

// Each case pairs a program with its expected listing. The name is streamed into the failure
// message. Each expected line is an opcode and its operands, and the text after ';' gives the
// constant values or the resolved jump target.
struct ListingCase {
    const char* name;
    const char* source;
    const char* code;
};

// Jump targets count from the instruction after the jump, with instructions numbered from 1. In
// the `continue` case, `JMP 11` at instruction 3 reaches 3 + 1 + 11 = 15, and `JMP -13` at
// instruction 16 reaches 16 + 1 - 13 = 4.
TEST(Listing, RepresentativePrograms) {
    // An operand written `K` plus a number names a constant by index rather than a register, as in
    // `ADD 0 0 K2 ; 1`. In the priorities case, `a + b & c` emits `BAND` before `ADD`, so `&`
    // binds tighter than `+` here. For `-1 ^ 0`, `POW` runs before `UNM`. In the size hints case,
    // the hash operand and the printed hash size differ: 5 prints 32, 3 prints 8, and 25 prints
    // 33554432.
    const std::vector<ListingCase> cases = {
        {"priorities",
            "local a, b, c\n"
            "x = a + b & c\n"
            "x = a & b | c\n"
            "x = a << b + c\n"
            "x = -a & b\n"
            "x = a & b ^ c\n"
            "x = a ^ b ^ c\n"
            "x = a .. b .. c\n"
            "x = -1 ^ 0\n"
            "x = a >> b < c",
            "LOADNIL 0 2\n"
            "BAND 3 1 2\n"
            "ADD 3 0 3\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "BAND 3 0 1\n"
            "BOR 3 3 2\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "SHL 3 0 1\n"
            "ADD 3 3 2\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "UNM 3 0\n"
            "BAND 3 3 1\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "POW 3 1 2\n"
            "BAND 3 0 3\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "POW 3 1 2\n"
            "POW 3 0 3\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "MOVE 3 0\n"
            "MOVE 4 1\n"
            "MOVE 5 2\n"
            "CONCAT 3 3 5\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "POW 3 K1 K2 ; 1 0\n"
            "UNM 3 3\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "SHR 3 0 1\n"
            "LT 1 3 2\n"
            "JMP 1 ; to 32\n"
            "LOADBOOL 3 0 1\n"
            "LOADBOOL 3 1 0\n"
            "SETGLOBAL 3 0 ; \"x\"\n"
            "RETURN 0 1\n"},
        {"continue closes captured locals",
            "local i, t = 0, {}\n"
            "while i < 3 do i = i + 1; local x = i; t[i] = function() return x end; if i < 3 then continue end; i = i + 1 end",
            "LOADK 0 0 ; 0\n"
            "NEWTABLE 1 0 0 ; array 0, hash 0\n"
            "JMP 11 ; to 15\n"
            "ADD 0 0 K2 ; 1\n"
            "MOVE 2 0\n"
            "CLOSURE 3 0\n"
            "MOVE 0 2\n"
            "SETTABLE 1 0 3\n"
            "LT 0 0 K1 ; 3\n"
            "JMP 2 ; to 13\n"
            "CLOSE 2\n"
            "JMP 2 ; to 15\n"
            "ADD 0 0 K2 ; 1\n"
            "CLOSE 2\n"
            "LT 1 0 K1 ; 3\n"
            "JMP -13 ; to 4\n"
            "RETURN 0 1\n"},
        {"continue 2 steps the outer for",
            "for i = 1, 3 do for j = 1, 3 do if j == 2 then continue 2 end end end",
            "LOADK 0 0 ; 1\n"
            "LOADK 1 1 ; 3\n"
            "LOADK 2 0 ; 1\n"
            "SUB 0 0 2\n"
            "JMP 9 ; to 15\n"
            "LOADK 3 0 ; 1\n"
            "LOADK 4 1 ; 3\n"
            "LOADK 5 0 ; 1\n"
            "SUB 3 3 5\n"
            "JMP 3 ; to 14\n"
            "EQ 0 3 K2 ; 2\n"
            "JMP 1 ; to 14\n"
            "JMP 1 ; to 15\n"
            "FORLOOP 3 -4 ; to 11\n"
            "FORLOOP 0 -10 ; to 6\n"
            "RETURN 0 1\n"},
        {"continue in repeat runs the until test",
            "local n, m = 0, 0\n"
            "repeat n = n + 1; if n < 5 then continue end; m = m + 1 until n >= 5",
            "LOADK 0 0 ; 0\n"
            "LOADK 1 0 ; 0\n"
            "ADD 0 0 K1 ; 1\n"
            "LT 0 0 K2 ; 5\n"
            "JMP 1 ; to 7\n"
            "JMP 1 ; to 8\n"
            "ADD 1 1 K1 ; 1\n"
            "LE 0 K2 0 ; 5\n"
            "JMP -7 ; to 3\n"
            "RETURN 0 1\n"},
        {"break from a generic for closes its body",
            "for k, v in pairs(t) do local c = v; f = function() return c end; if k then break 1 end end",
            "GETGLOBAL 0 0 ; \"pairs\"\n"
            "GETGLOBAL 1 1 ; \"t\"\n"
            "CALL 0 2 5\n"
            "TFORPREP 0 9 ; to 14\n"
            "MOVE 4 3\n"
            "CLOSURE 5 0\n"
            "MOVE 0 4\n"
            "SETGLOBAL 5 2 ; \"f\"\n"
            "TEST 2 2 0\n"
            "JMP 2 ; to 13\n"
            "CLOSE 4\n"
            "JMP 3 ; to 16\n"
            "CLOSE 4\n"
            "TFORLOOP 0 1 ; to 5\n"
            "JMP -11 ; to 5\n"
            "RETURN 0 1\n"},
        {"break 2 leaves the outer while",
            "while a do for i = 1, 2 do local y; g = function() return y end; break 2 end end",
            "JMP 13 ; to 15\n"
            "LOADK 0 1 ; 1\n"
            "LOADK 1 2 ; 2\n"
            "LOADK 2 1 ; 1\n"
            "SUB 0 0 2\n"
            "JMP 7 ; to 14\n"
            "LOADNIL 3 3\n"
            "CLOSURE 4 0\n"
            "MOVE 0 3\n"
            "SETGLOBAL 4 3 ; \"g\"\n"
            "CLOSE 0\n"
            "JMP 5 ; to 18\n"
            "CLOSE 3\n"
            "FORLOOP 0 -8 ; to 7\n"
            "GETGLOBAL 0 0 ; \"a\"\n"
            "TEST 0 0 1\n"
            "JMP -16 ; to 2\n"
            "RETURN 0 1\n"},
        {"continue in a generic for goes to TFORLOOP",
            "for k in next, t do if k then continue end; x = k end",
            "GETGLOBAL 0 0 ; \"next\"\n"
            "GETGLOBAL 1 1 ; \"t\"\n"
            "LOADNIL 2 2\n"
            "TFORPREP 0 4 ; to 9\n"
            "TEST 2 2 0\n"
            "JMP 1 ; to 8\n"
            "JMP 1 ; to 9\n"
            "SETGLOBAL 2 2 ; \"x\"\n"
            "TFORLOOP 0 0 ; to 5\n"
            "JMP -6 ; to 5\n"
            "RETURN 0 1\n"},
        {"size hints",
            "local t = {&16 &4}\n"
            "t = {&4 &8; 1, 2}\n"
            "t = {1, 2, 3, x = 1, [2] = 3}\n"
            "t = {&16777216 &0.5}\n"
            "t = {f()}\n"
            "t = {&2; g(), h()}",
            "NEWTABLE 0 4 5 ; array 4, hash 32\n"
            "NEWTABLE 1 12 3 ; array 8, hash 8\n"
            "LOADK 2 0 ; 1\n"
            "LOADK 3 1 ; 2\n"
            "SETLIST 1 1 ; from 1\n"
            "MOVE 0 1\n"
            "NEWTABLE 1 3 2 ; array 3, hash 4\n"
            "LOADK 2 0 ; 1\n"
            "LOADK 3 1 ; 2\n"
            "LOADK 4 2 ; 3\n"
            "SETTABLE 1 K3 K0 ; \"x\" 1\n"
            "SETTABLE 1 K1 K2 ; 2 3\n"
            "SETLIST 1 2 ; from 1\n"
            "MOVE 0 1\n"
            "NEWTABLE 1 0 25 ; array 0, hash 33554432\n"
            "MOVE 0 1\n"
            "NEWTABLE 1 1 0 ; array 1, hash 0\n"
            "GETGLOBAL 2 4 ; \"f\"\n"
            "CALL 2 1 0\n"
            "SETLISTO 1 0 ; from 1\n"
            "MOVE 0 1\n"
            "NEWTABLE 1 2 2 ; array 2, hash 4\n"
            "GETGLOBAL 2 5 ; \"g\"\n"
            "CALL 2 1 2\n"
            "GETGLOBAL 3 6 ; \"h\"\n"
            "CALL 3 1 0\n"
            "SETLISTO 1 1 ; from 1\n"
            "MOVE 0 1\n"
            "RETURN 0 1\n"},
        {"wide constants",
            "x = L\"\\x41\\x263A\"\n"
            "y = L\"ab\" .. \"ab\"\n"
            "z = L\"\\x41\\x263A\"",
            "LOADK 0 1 ; L\"A\\x263A\"\n"
            "SETGLOBAL 0 0 ; \"x\"\n"
            "LOADK 0 3 ; L\"ab\"\n"
            "LOADK 1 4 ; \"ab\"\n"
            "CONCAT 0 0 1\n"
            "SETGLOBAL 0 2 ; \"y\"\n"
            "LOADK 0 1 ; L\"A\\x263A\"\n"
            "SETGLOBAL 0 5 ; \"z\"\n"
            "RETURN 0 1\n"},
        {"constants, tests and calls",
            "local a, b, c = -5, 1 + 2, not nil\n"
            "if not a then b = 1 end\n"
            "x = a and b or c\n"
            "t.x = t.y\n"
            "local s = a.b:c(1, \"k\")\n"
            "return f(a)",
            "LOADK 0 1 ; -5\n"
            "ADD 1 K2 K3 ; 1 2\n"
            "LOADBOOL 2 1 0\n"
            "TEST 0 0 1\n"
            "JMP 1 ; to 7\n"
            "LOADK 1 2 ; 1\n"
            "TEST 0 0 0\n"
            "JMP 2 ; to 11\n"
            "TEST 3 1 1\n"
            "JMP 1 ; to 12\n"
            "MOVE 3 2\n"
            "SETGLOBAL 3 4 ; \"x\"\n"
            "GETGLOBAL 3 5 ; \"t\"\n"
            "GETGLOBAL 4 5 ; \"t\"\n"
            "GETTABLE 4 4 K6 ; \"y\"\n"
            "SETTABLE 3 K4 4 ; \"x\"\n"
            "GETTABLE 3 0 K7 ; \"b\"\n"
            "SELF 3 3 K8 ; \"c\"\n"
            "LOADK 5 2 ; 1\n"
            "LOADK 6 9 ; \"k\"\n"
            "CALL 3 4 2\n"
            "GETGLOBAL 4 10 ; \"f\"\n"
            "MOVE 5 0\n"
            "TAILCALL 4 2 0\n"
            "RETURN 4 0\n"
            "RETURN 0 1\n"},
        {"multiple assignment keeps earlier targets",
            "local a, b = 1, 2\n"
            "a, b = b, a\n"
            "local t, i = {}, 1\n"
            "i, t[i] = i + 1, 20",
            "LOADK 0 0 ; 1\n"
            "LOADK 1 1 ; 2\n"
            "MOVE 2 1\n"
            "MOVE 1 0\n"
            "MOVE 0 2\n"
            "NEWTABLE 2 0 0 ; array 0, hash 0\n"
            "LOADK 3 0 ; 1\n"
            "ADD 4 3 K0 ; 1\n"
            "SETTABLE 2 3 K2 ; 20\n"
            "MOVE 3 4\n"
            "RETURN 0 1\n"},
        {"nil runs share one LOADNIL",
            "local a, b\n"
            "local c\n"
            "local d, e = 1\n",
            "LOADNIL 0 2\n"
            "LOADK 3 0 ; 1\n"
            "LOADNIL 4 4\n"
            "RETURN 0 1\n"},
    };
    // The whole listing of each case is compared as one string. Because `EXPECT_EQ` does not stop
    // the test, every case is checked even after one fails.
    for (const ListingCase& c : cases) EXPECT_EQ(Code(c.source), c.code) << c.name;
}

// Fragments are searched in the listing rather than compared as a whole, so only these lines and
// their formats are fixed.
TEST(Listing, NestedFunctionsAndDebugInformation) {
    std::string listing = Listing("local u = 1\nfunction f(a, ...)\n  return u + a\nend", true);
    EXPECT_NE(listing.find("main <src:0>"), std::string::npos) << listing;
    // The header for `f(a, ...)` shows the line where the function starts, its instruction count,
    // "1+ params" for one named parameter plus varargs, and 1 upvalue for the captured `u`. It
    // also shows 2 locals, `a` and `arg`, which the next checks list.
    EXPECT_NE(listing.find("function <src:2> (4 instructions)\n1+ params, 3 slots, 1 upvalues, 2 locals"),
              std::string::npos)
        << listing;
    // A debug line holds tab-separated fields: the instruction number, the source line in
    // brackets, the opcode padded to a fixed width, the operands, and after ';' the upvalue's
    // name.
    EXPECT_NE(listing.find("\t1\t[3]\tGETUPVAL \t2 0\t; u\n"), std::string::npos) << listing;
    // The locals table gives the index, the name and two instruction numbers for each local. Here
    // both `a` and `arg` span instructions 1 to 4.
    EXPECT_NE(listing.find("\t0\ta\t1\t4\n\t1\targ\t1\t4\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("CLOSURE  \t1 0\n\t3\t[4]\tMOVE     \t0 0\n\t4\t[2]\tSETGLOBAL"), std::string::npos) << listing;
}

}  // namespace
}  // namespace nbl::test
