// The code generator: instructions, registers, constants and jump lists of
// the function being compiled.
#include "nblib/lua/codegen.h"

#include <cstdlib>

namespace nbl {

namespace {

// Emits the bytecode of the function being compiled into fs->f, tracking free registers in
// fs->freereg and sharing constants through the fs->constants map. Pending jumps form linked lists
// threaded through the sBx fields of the jump instructions, ended by NO_JUMP. Expressions travel
// as ExpDesc values whose kind records how far they have been materialized; DischargeVars, Exp2Reg
// and Exp2RK move them into a register or constant as each use needs. Jumps aimed at the next
// instruction collect in fs->jpc and are patched only when CodeRaw emits it. FreeReg only lowers
// freereg, so temporaries are released last-reserved first.
bool HasJumps(const ExpDesc* e) { return e->t != e->f; }

int GetJump(FuncState* fs, int pc) {
    int offset = GetArgsBx(fs->f->code[pc]);
    if (offset == NO_JUMP) return NO_JUMP;  // a jump to itself ends the list
    // Offsets count from the instruction after the jump: a jump at pc 5 with offset 3 lands on 9.
    return pc + 1 + offset;
}

void FixJump(FuncState* fs, int pc, int dest) {
    // From pc 10 to dest 2 the offset is -9; anything beyond MAXARG_sBx either way is a syntax
    // error.
    int offset = dest - (pc + 1);
    if (std::abs(offset) > MAXARG_sBx) fs->ls->SyntaxErr("control structure too long");
    SetArgsBx(fs->f->code[pc], offset);
}

// The instruction that controls a jump: the test before it, if any.
Instruction* GetJumpControl(FuncState* fs, int pc) {
    Instruction* pi = &fs->f->code[pc];
    // A test is followed by its jump and the pair acts as one; the check for pc >= 1 keeps the
    // first instruction from reading before the code.
    if (pc >= 1 && IsTestOp(GetOpCode(*(pi - 1)))) return pi - 1;
    return pi;
}

// Whether a list has a jump that does not produce a value (or produces an
// inverted one).
bool NeedValue(FuncState* fs, int list, int cond) {
    for (; list != NO_JUMP; list = GetJump(fs, list)) {
        Instruction i = *GetJumpControl(fs, list);
        // Only an OP_TEST with C equal to cond can deliver the tested value itself; comparisons
        // and inverted tests need a LOADBOOL.
        if (GetOpCode(i) != OP_TEST || GetArgC(i) != cond) return true;
    }
    return false;
}

void PatchTestReg(Instruction* i, int reg) {
    // NO_REG points A at the tested register B, so the value stays where it is.
    if (reg == NO_REG) reg = GetArgB(*i);
    SetArgA(*i, reg);
}

void PatchListAux(FuncState* fs, int list, int ttarget, int treg, int ftarget, int freg, int dtarget) {
    while (list != NO_JUMP) {
        int next = GetJump(fs, list);
        Instruction* i = GetJumpControl(fs, list);
        // Comparisons take dtarget; a TEST jumping on true takes ttarget and treg, one jumping on
        // false takes ftarget and freg.
        if (GetOpCode(*i) != OP_TEST) {
            FixJump(fs, list, dtarget);
        } else if (GetArgC(*i)) {
            PatchTestReg(i, treg);
            FixJump(fs, list, ttarget);
        } else {
            PatchTestReg(i, freg);
            FixJump(fs, list, ftarget);
        }
        list = next;
    }
}

void DischargeJpc(FuncState* fs) {
    // Every pending jump to here is aimed at the instruction about to be emitted.
    PatchListAux(fs, fs->jpc, fs->pc, NO_REG, fs->pc, NO_REG, fs->pc);
    fs->jpc = NO_JUMP;
}


void FreeReg(FuncState* fs, int reg) {
    // Registers of active locals are never freed. RK constants are numbered from MAXSTACK up, so
    // passing one frees nothing.
    if (reg >= fs->nactvar && reg < MAXSTACK) fs->freereg--;
}

void FreeExp(FuncState* fs, ExpDesc* e) {
    if (e->k == VNONRELOC) FreeReg(fs, e->info);
}

int AddK(FuncState* fs, const ConstKey& key, const Value& v) {
    // Equal keys give the same index: a number is keyed by value, a string by its object pointer.
    auto it = fs->constants.find(key);
    if (it != fs->constants.end()) return it->second;
    int n = static_cast<int>(fs->f->k.size());
    if (n >= MAXARG_Bx) fs->ls->SyntaxErr("constant table overflow");
    fs->f->k.push_back(v);
    fs->constants.emplace(key, n);
    return n;
}

int NilK(FuncState* fs) {
    Value v;
    SetNil(&v);
    return AddK(fs, ConstKey{TNIL, 0, nullptr}, v);
}

int CodeLabel(FuncState* fs, int a, int b, int jump) {
    GetLabel(fs);  // these instructions may be jump targets
    // LOADBOOL with C set skips the next instruction, which lets the false load jump over the true
    // one.
    return CodeABC(fs, OP_LOADBOOL, a, b, jump);
}

void Discharge2Reg(FuncState* fs, ExpDesc* e, int reg) {
    DischargeVars(fs, e);
    switch (e->k) {
        case VNIL: CodeNil(fs, reg, 1); break;
        case VFALSE:
        case VTRUE: CodeABC(fs, OP_LOADBOOL, reg, e->k == VTRUE, 0); break;
        case VK: CodeABx(fs, OP_LOADK, reg, e->info); break;
        // The instruction of a relocatable value left its target open; setting A places the result
        // in reg.
        case VRELOCABLE: SetArgA(GetCode(fs, e), reg); break;
        case VNONRELOC:
            if (reg != e->info) CodeABC(fs, OP_MOVE, reg, e->info, 0);
            break;
        default: return;  // VVOID or VJMP: nothing to do
    }
    e->info = reg;
    e->k = VNONRELOC;
}

void Discharge2AnyReg(FuncState* fs, ExpDesc* e) {
    if (e->k != VNONRELOC) {
        ReserveRegs(fs, 1);
        Discharge2Reg(fs, e, fs->freereg - 1);
    }
}

void Exp2Reg(FuncState* fs, ExpDesc* e, int reg) {
    Discharge2Reg(fs, e, reg);
    // A comparison's own jump fires when it holds, so it joins the true list.
    if (e->k == VJMP) Concat(fs, &e->t, e->info);  // this jump goes in the true list
    if (HasJumps(e)) {
        int pf = NO_JUMP;  // position of a LOADBOOL false
        int pt = NO_JUMP;  // position of a LOADBOOL true
        // Some jump cannot deliver its value, so a false load and a true load are emitted. A plain
        // value already sits in reg and fj carries it past both loads; a VJMP has no such value to
        // carry.
        if (NeedValue(fs, e->t, 1) || NeedValue(fs, e->f, 0)) {
            int fj = e->k == VJMP ? NO_JUMP : Jump(fs);
            pf = CodeLabel(fs, reg, 0, 1);
            pt = CodeLabel(fs, reg, 1, 0);
            PatchToHere(fs, fj);
        }
        int final = GetLabel(fs);
        // TEST jumps on false land on final holding their value in reg; other false jumps go to
        // the false load. The true list is patched the same way around the true load.
        PatchListAux(fs, e->f, pf, NO_REG, final, reg, pf);
        PatchListAux(fs, e->t, final, reg, pt, NO_REG, pt);
    }
    e->f = e->t = NO_JUMP;
    e->info = reg;
    e->k = VNONRELOC;
}

int CondJump(FuncState* fs, OpCode op, int a, int b, int c) {
    CodeABC(fs, op, a, b, c);
    return Jump(fs);
}

void InvertJump(FuncState* fs, ExpDesc* e) {
    Instruction* pc = GetJumpControl(fs, e->info);
    // Flipping A reverses the sense of the comparison.
    SetArgA(*pc, !GetArgA(*pc));
}

int JumpOnCond(FuncState* fs, ExpDesc* e, int cond) {
    if (e->k == VRELOCABLE) {
        Instruction ie = GetCode(fs, e);
        if (GetOpCode(ie) == OP_NOT) {
            // For not x the NOT just emitted is removed, and x is tested with the opposite
            // condition.
            fs->pc--;  // drop the NOT and test its operand the other way
            fs->f->code.pop_back();
            fs->f->lineinfo.pop_back();
            return CondJump(fs, OP_TEST, NO_REG, GetArgB(ie), !cond);
        }
    }
    Discharge2AnyReg(fs, e);
    FreeExp(fs, e);
    return CondJump(fs, OP_TEST, NO_REG, e->info, cond);
}

void CodeNot(FuncState* fs, ExpDesc* e) {
    DischargeVars(fs, e);
    switch (e->k) {
        case VNIL:
        // Folding: nil and false become true; any other constant is truthy and becomes false.
        case VFALSE: e->k = VTRUE; break;
        case VK:
        case VTRUE: e->k = VFALSE; break;
        case VJMP: InvertJump(fs, e); break;
        case VRELOCABLE:
        case VNONRELOC:
            Discharge2AnyReg(fs, e);
            FreeExp(fs, e);
            e->info = CodeABC(fs, OP_NOT, 0, e->info, 0);
            e->k = VRELOCABLE;
            break;
        default: break;
    }
    // not swaps which outcome each pending jump represents.
    std::swap(e->f, e->t);
}

void CodeBinOp(FuncState* fs, ExpDesc* res, BinOpr op, int o1, int o2) {
    if (op <= OPR_POW) {
        // Relies on the arithmetic BinOpr values and opcodes from add to pow being in the same
        // order.
        OpCode opc = static_cast<OpCode>(op - OPR_ADD + OP_ADD);
        res->info = CodeABC(fs, opc, 0, o1, o2);
        res->k = VRELOCABLE;
        return;
    }
    static const OpCode ops[] = {OP_EQ, OP_EQ, OP_LT, OP_LE, OP_LT, OP_LE};
    int cond = 1;
    if (op >= OPR_GT) {
        std::swap(o1, o2);  // a > b is b < a, a >= b is b <= a
    } else if (op == OPR_NE) {
        cond = 0;
    }
    // Indexed by op - OPR_NE in the order ne, eq, lt, le, gt, ge. a > b becomes LT with cond 1 on
    // b and a; a ~= b becomes EQ with cond 0.
    res->info = CondJump(fs, ops[op - OPR_NE], cond, o1, o2);
    res->k = VJMP;
}

}  // namespace

int CodeRaw(FuncState* fs, Instruction i, int line) {
    DischargeJpc(fs);  // pc is about to change
    fs->f->code.push_back(i);
    fs->f->lineinfo.push_back(line);
    // code and lineinfo grow together; the index of the new instruction is returned.
    return fs->pc++;
}

int CodeABC(FuncState* fs, OpCode o, int a, int b, int c) {
    return CodeRaw(fs, CreateABC(o, a, b, c), fs->ls->lastLine());
}

int CodeABx(FuncState* fs, OpCode o, int a, int bx) {
    return CodeRaw(fs, CreateABx(o, a, bx), fs->ls->lastLine());
}

void FixLine(FuncState* fs, int line) { fs->f->lineinfo[fs->pc - 1] = line; }

void CodeNil(FuncState* fs, int from, int n) {
    // Merging is refused when a jump lands here, since it would then skip the merged registers.
    if (fs->pc > fs->lasttarget && fs->pc > 0) {  // no jump lands here
        Instruction* previous = &fs->f->code[fs->pc - 1];
        if (GetOpCode(*previous) == OP_LOADNIL) {
            int pfrom = GetArgA(*previous);
            int pto = GetArgB(*previous);
            // Previous LOADNIL 2..4 and a request for 5 and 6 widen it to 2..6; a request for 3
            // alone is covered and emits nothing.
            if (pfrom <= from && from <= pto + 1) {  // extend the previous one
                if (from + n - 1 > pto) SetArgB(*previous, from + n - 1);
                return;
            }
        }
    }
    CodeABC(fs, OP_LOADNIL, from, from + n - 1, 0);
}

int Jump(FuncState* fs) {
    int jpc = fs->jpc;  // jumps to here now jump where this one goes
    fs->jpc = NO_JUMP;
    int j = CodeAsBx(fs, OP_JMP, 0, NO_JUMP);
    // Jumps that were waiting for this instruction are chained onto the new jump instead, so they
    // go straight to its final target.
    Concat(fs, &j, jpc);
    return j;
}

int GetLabel(FuncState* fs) {
    // Recording the label stops CodeNil from merging into the instruction before it.
    fs->lasttarget = fs->pc;
    return fs->pc;
}

void PatchList(FuncState* fs, int list, int target) {
    // A target at the current pc goes through jpc, since that instruction is not emitted yet and
    // may itself become a jump.
    if (target == fs->pc)
        PatchToHere(fs, list);
    else
        PatchListAux(fs, list, target, NO_REG, target, NO_REG, target);
}

void PatchToHere(FuncState* fs, int list) {
    GetLabel(fs);
    Concat(fs, &fs->jpc, list);
}

void Concat(FuncState* fs, int* l1, int l2) {
    if (l2 == NO_JUMP) return;
    if (*l1 == NO_JUMP) {
        *l1 = l2;
        return;
    }
    int list = *l1;
    int next;
    while ((next = GetJump(fs, list)) != NO_JUMP) list = next;
    FixJump(fs, list, l2);
}

void CheckStack(FuncState* fs, int n) {
    int newstack = fs->freereg + n;
    if (newstack > fs->f->maxstacksize) {
        // The register count must stay below MAXSTACK; maxstacksize only grows.
        if (newstack >= MAXSTACK) fs->ls->SyntaxErr("function or expression too complex");
        fs->f->maxstacksize = static_cast<uint8_t>(newstack);
    }
}

void ReserveRegs(FuncState* fs, int n) {
    CheckStack(fs, n);
    fs->freereg += n;
}

int StringK(FuncState* fs, String* s) {
    Value v;
    SetString(&v, s);
    return AddK(fs, ConstKey{TSTRING, 0, s}, v);
}

int NumberK(FuncState* fs, double r) {
    Value v;
    SetNumber(&v, r);
    return AddK(fs, ConstKey{TNUMBER, r, nullptr}, v);
}

void SetCallReturns(FuncState* fs, ExpDesc* e, int nresults) {
    if (e->k != VCALL) return;
    // C is nresults + 1, so multiple results (-1) are stored as 0. With one result the value sits
    // in the call's base register A.
    SetArgC(GetCode(fs, e), nresults + 1);
    if (nresults == 1) {
        e->k = VNONRELOC;
        e->info = GetArgA(GetCode(fs, e));
    }
}

void DischargeVars(FuncState* fs, ExpDesc* e) {
    switch (e->k) {
        case VLOCAL: e->k = VNONRELOC; break;
        case VUPVAL:
            e->info = CodeABC(fs, OP_GETUPVAL, 0, e->info, 0);
            e->k = VRELOCABLE;
            break;
        case VGLOBAL:
            e->info = CodeABx(fs, OP_GETGLOBAL, 0, e->info);
            e->k = VRELOCABLE;
            break;
        case VINDEXED:
            // The key register is freed before the table register, the reverse of their
            // reservation.
            FreeReg(fs, e->aux);
            FreeReg(fs, e->info);
            e->info = CodeABC(fs, OP_GETTABLE, 0, e->info, e->aux);
            e->k = VRELOCABLE;
            break;
        case VCALL: SetCallReturns(fs, e, 1); break;
        default: break;
    }
}

void Exp2NextReg(FuncState* fs, ExpDesc* e) {
    DischargeVars(fs, e);
    // Freeing first lets a value already in the top temporary reuse that register.
    FreeExp(fs, e);
    ReserveRegs(fs, 1);
    Exp2Reg(fs, e, fs->freereg - 1);
}

int Exp2AnyReg(FuncState* fs, ExpDesc* e) {
    DischargeVars(fs, e);
    if (e->k == VNONRELOC) {
        if (!HasJumps(e)) return e->info;
        // A local with pending jumps is never overwritten; it goes to a fresh register instead.
        if (e->info >= fs->nactvar) {  // a temporary: put the value there
            Exp2Reg(fs, e, e->info);
            return e->info;
        }
    }
    Exp2NextReg(fs, e);
    return e->info;
}

void Exp2Val(FuncState* fs, ExpDesc* e) {
    if (HasJumps(e))
        Exp2AnyReg(fs, e);
    else
        DischargeVars(fs, e);
}

int Exp2RK(FuncState* fs, ExpDesc* e) {
    Exp2Val(fs, e);
    switch (e->k) {
        case VNIL:
            // A nil becomes a constant only if the next constant index, offset by MAXSTACK, still
            // fits in C; otherwise it is loaded into a register.
            if (static_cast<int>(fs->f->k.size()) + MAXSTACK <= MAXARG_C) {
                e->info = NilK(fs);
                e->k = VK;
                return ConstantToRK(e->info);
            }
            break;
        case VK:
            if (e->info + MAXSTACK <= MAXARG_C) return ConstantToRK(e->info);
            break;
        default: break;
    }
    return Exp2AnyReg(fs, e);
}

void StoreVar(FuncState* fs, ExpDesc* var, ExpDesc* ex) {
    switch (var->k) {
        case VLOCAL:
            // A temporary holding the value is released first, and the value is then built
            // straight into the local's register.
            FreeExp(fs, ex);
            Exp2Reg(fs, ex, var->info);
            return;
        case VUPVAL: {
            int e = Exp2AnyReg(fs, ex);
            CodeABC(fs, OP_SETUPVAL, e, var->info, 0);
            break;
        }
        case VGLOBAL: {
            int e = Exp2AnyReg(fs, ex);
            CodeABx(fs, OP_SETGLOBAL, e, var->info);
            break;
        }
        case VINDEXED: {
            int e = Exp2RK(fs, ex);
            CodeABC(fs, OP_SETTABLE, var->info, var->aux, e);
            break;
        }
        default: break;
    }
    FreeExp(fs, ex);
}

void Self(FuncState* fs, ExpDesc* e, ExpDesc* key) {
    Exp2AnyReg(fs, e);
    FreeExp(fs, e);
    int func = fs->freereg;
    // Two registers: func receives the method and func + 1 the object.
    ReserveRegs(fs, 2);
    CodeABC(fs, OP_SELF, func, e->info, Exp2RK(fs, key));
    FreeExp(fs, key);
    e->info = func;
    e->k = VNONRELOC;
}

void Indexed(FuncState* fs, ExpDesc* t, ExpDesc* k) {
    t->aux = Exp2RK(fs, k);
    t->k = VINDEXED;
}

void GoIfTrue(FuncState* fs, ExpDesc* e) {
    int pc;
    DischargeVars(fs, e);
    switch (e->k) {
        case VK:
        // A constant is truthy, so no jump is needed.
        case VTRUE: pc = NO_JUMP; break;  // always true
        case VFALSE: pc = Jump(fs); break;
        case VJMP:
            // The comparison's jump fires when it holds; inverting it makes it fire on false, as
            // the false list needs.
            InvertJump(fs, e);
            pc = e->info;
            break;
        default: pc = JumpOnCond(fs, e, 0); break;
    }
    Concat(fs, &e->f, pc);
}

void GoIfFalse(FuncState* fs, ExpDesc* e) {
    int pc;
    DischargeVars(fs, e);
    switch (e->k) {
        case VNIL:
        case VFALSE: pc = NO_JUMP; break;  // always false
        case VTRUE: pc = Jump(fs); break;
        case VJMP: pc = e->info; break;
        default: pc = JumpOnCond(fs, e, 1); break;
    }
    Concat(fs, &e->t, pc);
}

void Prefix(FuncState* fs, UnOpr op, ExpDesc* e) {
    if (op == OPR_NOT) {
        CodeNot(fs, e);
        return;
    }
    Exp2Val(fs, e);
    // A numeric constant is negated at compile time, so -5 becomes a constant instead of an
    // OP_UNM.
    if (e->k == VK && fs->f->k[e->info].tt == TNUMBER) {
        e->info = NumberK(fs, -fs->f->k[e->info].n);
        return;
    }
    Exp2AnyReg(fs, e);
    FreeExp(fs, e);
    e->info = CodeABC(fs, OP_UNM, 0, e->info, 0);
    e->k = VRELOCABLE;
}

void Infix(FuncState* fs, BinOpr op, ExpDesc* v) {
    switch (op) {
        case OPR_AND:
            GoIfTrue(fs, v);
            // With and, control reaching here means the left side was true, so its true jumps
            // start the right operand.
            PatchToHere(fs, v->t);
            v->t = NO_JUMP;
            break;
        case OPR_OR:
            GoIfFalse(fs, v);
            PatchToHere(fs, v->f);
            v->f = NO_JUMP;
            break;
        // Concatenation needs operands in consecutive registers, so the left one goes to the next
        // free register.
        case OPR_CONCAT: Exp2NextReg(fs, v); break;
        default: Exp2RK(fs, v); break;
    }
}

void Posfix(FuncState* fs, BinOpr op, ExpDesc* e1, ExpDesc* e2) {
    switch (op) {
        case OPR_AND:  // false jumps of both sides, then the right side's value
            DischargeVars(fs, e2);
            Concat(fs, &e2->f, e1->f);
            *e1 = *e2;
            break;
        case OPR_OR:  // true jumps of both sides, then the right side's value
            DischargeVars(fs, e2);
            Concat(fs, &e2->t, e1->t);
            *e1 = *e2;
            break;
        case OPR_CONCAT:
            Exp2Val(fs, e2);
            if (e2->k == VRELOCABLE && GetOpCode(GetCode(fs, e2)) == OP_CONCAT) {
                // a .. (b .. c): widen the CONCAT of the right side
                FreeExp(fs, e1);
                // For a, b and c in r1, r2 and r3, the right side's CONCAT 2 3 is widened to
                // CONCAT 1 3.
                SetArgB(GetCode(fs, e2), e1->info);
                e1->k = e2->k;
                e1->info = e2->info;
            } else {
                Exp2NextReg(fs, e2);
                FreeExp(fs, e2);
                FreeExp(fs, e1);
                e1->info = CodeABC(fs, OP_CONCAT, 0, e1->info, e2->info);
                e1->k = VRELOCABLE;
            }
            break;
        default: {
            int o1 = Exp2RK(fs, e1);
            int o2 = Exp2RK(fs, e2);
            FreeExp(fs, e2);
            FreeExp(fs, e1);
            CodeBinOp(fs, e1, op, o1, o2);
        }
    }
}

}  // namespace nbl
