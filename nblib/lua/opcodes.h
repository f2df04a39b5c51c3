// The script language's instruction set.
//
// An instruction is one unsigned 32-bit word:
//
//   bits  0..5   opcode
//   bits  6..14  C   (9 bits)
//   bits 15..23  B   (9 bits)
//   bits 24..31  A   (8 bits)
//
// Bx is B and C together read as one unsigned 18-bit field (bits 6..23, C
// being the low part); sBx is Bx - MAXARG_sBx, a signed jump offset.
//
// Notation used in the comments below:
//   R(x)       register x of the running function (base + x)
//   Kst(x)     constant x of the function's constant table
//   RK(x)      x >= MAXSTACK ? Kst(x - MAXSTACK) : R(x)
//   Gbl[x]     field x of the running closure's globals table
//   UpValue[x] upvalue x of the running closure
//   pc         the index of the NEXT instruction to run (already advanced
//              past the current one); "pc++" skips one instruction
//   FPF        LFIELDS_PER_FLUSH
//   top        the stack top set by the previous instruction with open
//              (multiple) results: a CALL with C = 0 or a TAILCALL
//
// Opcodes marked "test" (EQ, LT, LE, TEST) are always followed by a JMP;
// when the test says "do not skip", the machine runs that JMP (it may do so
// directly, without decoding it separately).
#ifndef NBLIB_LUA_OPCODES_H
#define NBLIB_LUA_OPCODES_H

#include <cstdint>

namespace nbl {

using Instruction = uint32_t;

// Field sizes and positions.
constexpr int SIZE_OP = 6;
constexpr int SIZE_C = 9;
constexpr int SIZE_B = 9;
constexpr int SIZE_Bx = SIZE_C + SIZE_B;
constexpr int SIZE_A = 8;

constexpr int POS_OP = 0;
constexpr int POS_C = POS_OP + SIZE_OP;  // 6
constexpr int POS_B = POS_C + SIZE_C;    // 15
constexpr int POS_Bx = POS_C;            // 6
constexpr int POS_A = POS_B + SIZE_B;    // 24

constexpr int MAXARG_A = (1 << SIZE_A) - 1;     // 255
constexpr int MAXARG_B = (1 << SIZE_B) - 1;     // 511
constexpr int MAXARG_C = (1 << SIZE_C) - 1;     // 511
constexpr int MAXARG_Bx = (1 << SIZE_Bx) - 1;   // 262143
constexpr int MAXARG_sBx = MAXARG_Bx >> 1;      // 131071

// Registers of one function: 0 .. MAXSTACK-1. An operand B or C of an
// RK form that is >= MAXSTACK names constant (operand - MAXSTACK).
constexpr int MAXSTACK = 250;

// Array items stored by one SETLIST.
constexpr int LFIELDS_PER_FLUSH = 32;

// A register number that means "no register" inside the code generator.
constexpr int NO_REG = MAXARG_A;

enum OpCode : int {
    // MOVE A B        R(A) := R(B)
    OP_MOVE = 0,
    // LOADK A Bx      R(A) := Kst(Bx)
    OP_LOADK = 1,
    // LOADBOOL A B C  R(A) := (B != 0); if (C != 0) pc++
    OP_LOADBOOL = 2,
    // LOADNIL A B     R(A) := R(A+1) := ... := R(B) := nil   (A <= B)
    OP_LOADNIL = 3,
    // GETUPVAL A B    R(A) := UpValue[B]
    OP_GETUPVAL = 4,
    // GETGLOBAL A Bx  R(A) := Gbl[Kst(Bx)]   (Kst(Bx) is a string; the
    //                 read goes through the "__index" handler as any index)
    OP_GETGLOBAL = 5,
    // GETTABLE A B C  R(A) := R(B)[RK(C)]    (with metamethods)
    OP_GETTABLE = 6,
    // SETGLOBAL A Bx  Gbl[Kst(Bx)] := R(A)   (Kst(Bx) is a string)
    OP_SETGLOBAL = 7,
    // SETUPVAL A B    UpValue[B] := R(A)
    OP_SETUPVAL = 8,
    // SETTABLE A B C  R(A)[RK(B)] := RK(C)   (with metamethods)
    OP_SETTABLE = 9,
    // NEWTABLE A B C  R(A) := {} with room for FbToInt(B) array entries and,
    //                 when C > 0, for (1 << C) keyed entries (C = 0: none).
    //                 A verified chunk has FbToInt(B) <= 2 * MAXTABLEHINT and
    //                 C <= MAXTABLEHINTLOG + 1 (the compiler sets
    //                 C = Log2Floor(n) + 1 for n keyed entries, 0 for none).
    OP_NEWTABLE = 10,
    // SELF A B C      R(A+1) := R(B); R(A) := R(B)[RK(C)]
    OP_SELF = 11,
    // ADD A B C       R(A) := RK(B) + RK(C)
    OP_ADD = 12,
    // SUB A B C       R(A) := RK(B) - RK(C)
    OP_SUB = 13,
    // MUL A B C       R(A) := RK(B) * RK(C)
    OP_MUL = 14,
    // DIV A B C       R(A) := RK(B) / RK(C)
    OP_DIV = 15,
    // BAND A B C      R(A) := RK(B) & RK(C)    (unsigned 32-bit; numbers only)
    OP_BAND = 16,
    // BOR A B C       R(A) := RK(B) | RK(C)    (unsigned 32-bit; numbers only)
    OP_BOR = 17,
    // SHL A B C       R(A) := RK(B) << (RK(C) & 31)   (numbers only)
    OP_SHL = 18,
    // SHR A B C       R(A) := RK(B) >> (RK(C) & 31)   (logical; numbers only)
    OP_SHR = 19,
    // POW A B C       R(A) := RK(B) ^ RK(C)    (two numbers: exclusive or of
    //                 their unsigned 32-bit forms; else the global "__pow"
    //                 for numeric strings, else the "__pow" metamethod)
    OP_POW = 20,
    // UNM A B         R(A) := -R(B)
    OP_UNM = 21,
    // NOT A B         R(A) := not R(B)
    OP_NOT = 22,
    // CONCAT A B C    R(A) := R(B) .. R(B+1) .. ... .. R(C)   (B < C)
    OP_CONCAT = 23,
    // JMP sBx         pc += sBx   (A is unused)
    OP_JMP = 24,
    // EQ A B C        test: if ((RK(B) == RK(C)) ~= A) then pc++
    OP_EQ = 25,
    // LT A B C        test: if ((RK(B) <  RK(C)) ~= A) then pc++
    OP_LT = 26,
    // LE A B C        test: if ((RK(B) <= RK(C)) ~= A) then pc++
    OP_LE = 27,
    // TEST A B C      test: if (truth(R(B)) ~= C) then pc++
    //                 else { R(A) := R(B); run the following JMP }
    //                 truth(v) is 0 for nil and false, 1 otherwise.
    OP_TEST = 28,
    // CALL A B C      R(A), ..., R(A+C-2) := R(A)(R(A+1), ..., R(A+B-1))
    //                 B = 0: the arguments run from R(A+1) up to top.
    //                 C = 0: all results are kept, from R(A) on, and top is
    //                 set just after the last one (the next instruction is a
    //                 CALL, TAILCALL or RETURN with B = 0, or a SETLISTO).
    //                 C > 0: exactly C-1 results (missing ones are nil).
    OP_CALL = 29,
    // TAILCALL A B C  return R(A)(R(A+1), ..., R(A+B-1))   (B = 0: up to top;
    //                 C is always 0). A Lua callee replaces the running
    //                 function's frame. A C callee is called normally: its
    //                 results are left from R(A) on with top after the last,
    //                 and execution continues with the RETURN A 0 that the
    //                 compiler always places after a TAILCALL.
    OP_TAILCALL = 30,
    // RETURN A B      return R(A), ..., R(A+B-2)   (B = 0: up to top).
    //                 Open upvalues of the frame are closed first.
    OP_RETURN = 31,
    // FORLOOP A sBx   errors unless R(A) is a number ("`for' initial value
    //                 must be a number"), R(A+1) converts to a number ("`for'
    //                 limit must be a number") and R(A+2) converts to a number
    //                 ("`for' step must be a number"); then
    //                 R(A) += R(A+2); if (R(A+2) > 0 ? R(A) <= R(A+1)
    //                 : R(A) >= R(A+1)) then pc += sBx.
    //                 (The compiler first emits SUB A A A+2 and a JMP to this
    //                 instruction, so the first test sees the initial value.)
    OP_FORLOOP = 32,
    // TFORLOOP A C    R(A+2), ..., R(A+2+C) := R(A)(R(A+1), R(A+2));
    //                 (the call is made on copies placed at R(A+C+3) ..
    //                 R(A+C+5), asking C+1 results)
    //                 if R(A+2) == nil then pc++ (skip the following JMP,
    //                 leaving the loop) else run the following JMP (back).
    OP_TFORLOOP = 33,
    // TFORPREP A sBx  if R(A) is a table then { R(A+1) := R(A);
    //                 R(A) := Gbl["next"] (a raw read of the globals) }
    //                 pc += sBx
    OP_TFORPREP = 34,
    // SETLIST A Bx    R(A)[Bx - Bx%FPF + i] := R(A+i), 1 <= i <= Bx%FPF + 1
    //                 (raw sets)
    OP_SETLIST = 35,
    // SETLISTO A Bx   R(A)[Bx - Bx%FPF + i] := R(A+i), 1 <= i <= top - A - 1
    //                 (raw sets; follows a CALL with C = 0)
    OP_SETLISTO = 36,
    // CLOSE A         close every open upvalue of the frame at R(A) or above
    OP_CLOSE = 37,
    // CLOSURE A Bx    R(A) := closure(p[Bx]) where p is the function's list
    //                 of nested functions. The n = p[Bx]->nups instructions
    //                 that follow are not run (pc += n); each gives one
    //                 upvalue of the new closure, in order:
    //                   MOVE 0 B      the enclosing frame's R(B) (found or
    //                                 created as an open upvalue)
    //                   GETUPVAL 0 B  the enclosing closure's UpValue[B]
    //                 The new closure's globals are the running closure's.
    OP_CLOSURE = 38,
};

constexpr int NUM_OPCODES = 39;

// Opcode names for listings, indexed by OpCode.
extern const char* const kOpNames[NUM_OPCODES];

// Operand shape of each opcode (for listings and the chunk verifier).
enum OpFormat : uint8_t { iABC, iABx, iAsBx };
extern const OpFormat kOpFormats[NUM_OPCODES];

// True for the test opcodes (EQ, LT, LE, TEST) which are always followed
// by a JMP.
inline bool IsTestOp(OpCode o) { return o == OP_EQ || o == OP_LT || o == OP_LE || o == OP_TEST; }

// Field access.
inline OpCode GetOpCode(Instruction i) { return static_cast<OpCode>(i & ((1u << SIZE_OP) - 1)); }
inline int GetArgA(Instruction i) { return static_cast<int>(i >> POS_A); }
inline int GetArgB(Instruction i) { return static_cast<int>((i >> POS_B) & MAXARG_B); }
inline int GetArgC(Instruction i) { return static_cast<int>((i >> POS_C) & MAXARG_C); }
inline int GetArgBx(Instruction i) { return static_cast<int>((i >> POS_Bx) & MAXARG_Bx); }
inline int GetArgsBx(Instruction i) { return GetArgBx(i) - MAXARG_sBx; }

inline void SetOpCode(Instruction& i, OpCode o) { i = (i & ~Instruction(0x3F)) | Instruction(o); }
inline void SetArgA(Instruction& i, int a) {
    i = (i & ~(Instruction(MAXARG_A) << POS_A)) | (Instruction(a & MAXARG_A) << POS_A);
}
inline void SetArgB(Instruction& i, int b) {
    i = (i & ~(Instruction(MAXARG_B) << POS_B)) | (Instruction(b & MAXARG_B) << POS_B);
}
inline void SetArgC(Instruction& i, int c) {
    i = (i & ~(Instruction(MAXARG_C) << POS_C)) | (Instruction(c & MAXARG_C) << POS_C);
}
inline void SetArgBx(Instruction& i, int bx) {
    i = (i & ~(Instruction(MAXARG_Bx) << POS_Bx)) | (Instruction(bx & MAXARG_Bx) << POS_Bx);
}
inline void SetArgsBx(Instruction& i, int sbx) { SetArgBx(i, sbx + MAXARG_sBx); }

inline Instruction CreateABC(OpCode o, int a, int b, int c) {
    return Instruction(o) | (Instruction(a & MAXARG_A) << POS_A) | (Instruction(b & MAXARG_B) << POS_B) |
           (Instruction(c & MAXARG_C) << POS_C);
}
inline Instruction CreateABx(OpCode o, int a, int bx) {
    return Instruction(o) | (Instruction(a & MAXARG_A) << POS_A) | (Instruction(bx & MAXARG_Bx) << POS_Bx);
}
inline Instruction CreateAsBx(OpCode o, int a, int sbx) { return CreateABx(o, a, sbx + MAXARG_sBx); }

// RK operands.
inline bool IsConstantRK(int x) { return x >= MAXSTACK; }
inline int ConstantToRK(int k) { return k + MAXSTACK; }

// The NEWTABLE array size is a "floating point byte" eeeeexxx meaning
// xxx * 2^eeeee. IntToFb rounds up, so FbToInt(IntToFb(n)) >= n.
inline int FbToInt(int x) { return (x & 7) << (x >> 3); }
int IntToFb(unsigned int x);

// Table size hints are clamped to this many entries; the NEWTABLE fields a
// verified chunk may carry stay within what these produce.
constexpr int MAXTABLEHINTLOG = 24;
constexpr int MAXTABLEHINT = 1 << MAXTABLEHINTLOG;

// Floor of log2(x) for x >= 1; -1 for 0.
int Log2Floor(unsigned int x);

}  // namespace nbl

#endif
