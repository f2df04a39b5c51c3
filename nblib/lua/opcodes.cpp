// Opcode tables shared by the code generator, the listing and the loader.
#include "nblib/lua/opcodes.h"

namespace nbl {

const char* const kOpNames[NUM_OPCODES] = {
    "MOVE",    "LOADK",    "LOADBOOL", "LOADNIL",  "GETUPVAL", "GETGLOBAL", "GETTABLE", "SETGLOBAL",
    "SETUPVAL", "SETTABLE", "NEWTABLE", "SELF",     "ADD",      "SUB",       "MUL",      "DIV",
    "BAND",    "BOR",      "SHL",      "SHR",      "POW",      "UNM",       "NOT",      "CONCAT",
    "JMP",     "EQ",       "LT",       "LE",       "TEST",     "CALL",      "TAILCALL", "RETURN",
    "FORLOOP", "TFORLOOP", "TFORPREP", "SETLIST",  "SETLISTO", "CLOSE",     "CLOSURE",
};

const OpFormat kOpFormats[NUM_OPCODES] = {
    iABC,  iABx,  iABC, iABC, iABC, iABx, iABC, iABx,  // MOVE .. SETGLOBAL
    iABC,  iABC,  iABC, iABC, iABC, iABC, iABC, iABC,  // SETUPVAL .. DIV
    iABC,  iABC,  iABC, iABC, iABC, iABC, iABC, iABC,  // BAND .. CONCAT
    iAsBx, iABC,  iABC, iABC, iABC, iABC, iABC, iABC,  // JMP .. RETURN
    iAsBx, iABC,  iAsBx, iABx, iABx, iABC, iABx,       // FORLOOP .. CLOSURE
};

int IntToFb(unsigned int x) {
    int e = 0;
    while (x >= 8) {
        x = (x + 1) >> 1;
        e++;
    }
    return (e << 3) | static_cast<int>(x);
}

int Log2Floor(unsigned int x) {
    int l = -1;
    while (x) {
        x >>= 1;
        l++;
    }
    return l;
}

}  // namespace nbl
