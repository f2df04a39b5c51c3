// The code generator: turns expression descriptions into instructions of
// one function under construction. Used by the parser only.
#ifndef NBLIB_LUA_CODEGEN_H
#define NBLIB_LUA_CODEGEN_H

#include <map>
#include <utility>
#include <vector>

#include "nblib/lua/lexer.h"
#include "nblib/lua/object.h"
#include "nblib/lua/opcodes.h"

namespace nbl {

// End of a jump list / an unpatched jump.
constexpr int NO_JUMP = -1;

// Compiler limits.
constexpr int MAXVARS = 200;          // active locals of one function
constexpr int MAXUPVALUES = 32;       // upvalues of one function
constexpr int MAXPARAMS = 100;        // parameters of one function
constexpr int MAXPARSERLEVEL = 200;   // nesting of syntax (blocks, expressions)
constexpr int MAXEXPWHILE = 100;      // instructions of a `while' condition
constexpr int MAXLOOPNUMBER = 100;    // N of `break N' / `continue N'

enum ExpKind {
    VVOID,      // no value (an empty expression list)
    VNIL,
    VTRUE,
    VFALSE,
    VK,         // info = constant index
    VLOCAL,     // info = register of the local
    VUPVAL,     // info = upvalue index
    VGLOBAL,    // info = constant index of the name
    VINDEXED,   // info = table register, aux = key as RK
    VJMP,       // info = pc of the jump that a test controls
    VRELOCABLE, // info = pc of an instruction whose A is still to be set
    VNONRELOC,  // info = register holding the value
    VCALL,      // info = pc of the CALL
};

struct ExpDesc {
    ExpKind k = VVOID;
    int info = 0;
    int aux = 0;
    int t = NO_JUMP;  // jumps taken when the expression is true
    int f = NO_JUMP;  // jumps taken when it is false
};

inline void InitExp(ExpDesc* e, ExpKind k, int info) {
    e->k = k;
    e->info = info;
    e->aux = 0;
    e->t = e->f = NO_JUMP;
}

// A block of statements: scope of its locals, and for loops the pending
// `break' and `continue' jumps.
struct BlockCnt {
    BlockCnt* previous = nullptr;
    int breaklist = NO_JUMP;
    int continuelist = NO_JUMP;
    int nactvar = 0;       // active locals at the block's start
    bool upval = false;    // a local of the block is captured by a closure
    bool isloop = false;
};

enum BinOpr {
    OPR_ADD, OPR_SUB, OPR_MUL, OPR_DIV, OPR_BAND, OPR_BOR, OPR_SHL, OPR_SHR, OPR_POW,
    OPR_CONCAT,
    OPR_NE, OPR_EQ, OPR_LT, OPR_LE, OPR_GT, OPR_GE,
    OPR_AND, OPR_OR,
    OPR_NOBINOPR
};
enum UnOpr { OPR_MINUS, OPR_NOT, OPR_NOUNOPR };

// Key of the constant table: kind and payload (numbers by value, strings by
// their interned object; nil has its own kind).
struct ConstKey {
    int kind;  // TNIL, TNUMBER, TSTRING (narrow and wide share it)
    double n;
    const void* p;
    bool operator<(const ConstKey& o) const {
        if (kind != o.kind) return kind < o.kind;
        if (kind == TNUMBER) return n < o.n;
        return p < o.p;
    }
};

// The state of one function being compiled.
struct FuncState {
    Proto* f = nullptr;
    FuncState* prev = nullptr;  // enclosing function
    Lexer* ls = nullptr;
    lua_State* L = nullptr;
    BlockCnt* bl = nullptr;     // innermost block
    int pc = 0;                 // next instruction (== f->code.size())
    int lasttarget = 0;         // pc of the last jump target
    int jpc = NO_JUMP;          // jumps waiting to be patched to pc
    int freereg = 0;            // first free register
    int nactvar = 0;            // active locals
    std::map<ConstKey, int> constants;
    std::vector<int> actvar;    // active locals: indices into f->locvars
    std::vector<ExpDesc> upvalues;  // where each upvalue comes from (VLOCAL/VUPVAL)
};

// ---- the code generator (the luaK layer) ----
int CodeRaw(FuncState* fs, Instruction i, int line);
int CodeABC(FuncState* fs, OpCode o, int a, int b, int c);
int CodeABx(FuncState* fs, OpCode o, int a, int bx);
inline int CodeAsBx(FuncState* fs, OpCode o, int a, int sbx) { return CodeABx(fs, o, a, sbx + MAXARG_sBx); }
void FixLine(FuncState* fs, int line);
void CodeNil(FuncState* fs, int from, int n);
void ReserveRegs(FuncState* fs, int n);
void CheckStack(FuncState* fs, int n);
int StringK(FuncState* fs, String* s);
int NumberK(FuncState* fs, double r);
void DischargeVars(FuncState* fs, ExpDesc* e);
int Exp2AnyReg(FuncState* fs, ExpDesc* e);
void Exp2NextReg(FuncState* fs, ExpDesc* e);
void Exp2Val(FuncState* fs, ExpDesc* e);
int Exp2RK(FuncState* fs, ExpDesc* e);
void Self(FuncState* fs, ExpDesc* e, ExpDesc* key);
void Indexed(FuncState* fs, ExpDesc* t, ExpDesc* k);
void GoIfTrue(FuncState* fs, ExpDesc* e);
void GoIfFalse(FuncState* fs, ExpDesc* e);
void StoreVar(FuncState* fs, ExpDesc* var, ExpDesc* e);
void SetCallReturns(FuncState* fs, ExpDesc* e, int nresults);
int Jump(FuncState* fs);
void PatchList(FuncState* fs, int list, int target);
void PatchToHere(FuncState* fs, int list);
void Concat(FuncState* fs, int* l1, int l2);
int GetLabel(FuncState* fs);
void Prefix(FuncState* fs, UnOpr op, ExpDesc* e);
void Infix(FuncState* fs, BinOpr op, ExpDesc* v);
void Posfix(FuncState* fs, BinOpr op, ExpDesc* e1, ExpDesc* e2);
inline Instruction& GetCode(FuncState* fs, const ExpDesc* e) { return fs->f->code[e->info]; }

}  // namespace nbl

#endif
