// Debug interface and error messages: positions ("chunk:line:"), the names
// of variables in messages, stack levels, locals and upvalues.
#include <cstdarg>
#include <cstring>

#include "nblib/lua/object.h"
#include "nblib/lua/opcodes.h"
#include "nblib/lua/state.h"

namespace nbl {

namespace {

inline bool IsLua(const CallInfo* ci) { return (ci->status & CIST_LUA) != 0; }

Proto* FrameProto(const CallInfo* ci) { return ClosureValue(ci->func)->l.p; }

// savedpc points one past the running instruction, hence the - 1. C frames give -1.
int CurrentPC(const CallInfo* ci) {
    if (!IsLua(ci)) return -1;
    return static_cast<int>(ci->savedpc - FrameProto(ci)->code.data()) - 1;
}

// Returns the n-th local (1-based) that is live at pc, meaning startpc <= pc < endpc. The early
// break relies on locvars being ordered by startpc.
const char* LocalName(const Proto* f, int n, int pc) {
    for (const LocVar& lv : f->locvars) {
        if (lv.startpc > pc) break;
        if (pc < lv.endpc) {
            if (--n == 0) return lv.varname ? lv.varname->data() : nullptr;
        }
    }
    return nullptr;
}

// The last instruction before lastpc that wrote register reg, or -1.
int FindSetReg(const Proto* p, int lastpc, int reg) {
    // Scans straight through the code from 0 and keeps the last match, ignoring control flow. For
    // that reason callers check CanBypass before trusting the result.
    int setreg = -1;
    for (int pc = 0; pc < lastpc; pc++) {
        Instruction i = p->code[pc];
        OpCode op = GetOpCode(i);
        int a = GetArgA(i);
        switch (op) {
            case OP_LOADNIL:
                if (a <= reg && reg <= GetArgB(i)) setreg = pc;
                break;
            case OP_TFORLOOP:
                // TFORLOOP writes the registers from a + 2 upward, and CALL is taken to write
                // every register from a up.
                if (reg >= a + 2) setreg = pc;
                break;
            case OP_CALL:
            case OP_TAILCALL:
                if (reg >= a) setreg = pc;
                break;
            case OP_JMP:
            case OP_SETGLOBAL:
            case OP_SETUPVAL:
            case OP_SETTABLE:
            case OP_EQ:
            case OP_LT:
            case OP_LE:
            case OP_RETURN:
            case OP_FORLOOP:
            case OP_TFORPREP:
            case OP_SETLIST:
            case OP_SETLISTO:
            case OP_CLOSE:
                break;
            case OP_SELF:
                if (reg == a || reg == a + 1) setreg = pc;
                break;
            case OP_CLOSURE: {
                if (reg == a) setreg = pc;
                int bx = GetArgBx(i);
                // The nups instructions that follow a CLOSURE belong to it, so they are skipped
                // rather than decoded as writes.
                if (bx < static_cast<int>(p->p.size()) && p->p[bx]) pc += p->p[bx]->nups;
                break;
            }
            default:
                if (reg == a) setreg = pc;
                break;
        }
    }
    return setreg;
}

// True when control can reach an instruction after setpc, up to lastpc,
// without running setpc: a jump or a skip from outside that stretch lands
// inside it. The register then need not hold what setpc put there.
bool CanBypass(const Proto* p, int setpc, int lastpc) {
    const int n = static_cast<int>(p->code.size());
    for (int pc = 0; pc < n; pc++) {
        // Instructions inside the stretch are ignored, so only jumps that start outside it count.
        if (pc >= setpc && pc < lastpc) continue;
        Instruction i = p->code[pc];
        int target;
        switch (GetOpCode(i)) {
            case OP_JMP:
            case OP_FORLOOP:
            case OP_TFORPREP: target = pc + 1 + GetArgsBx(i); break;
            case OP_EQ:
            case OP_LT:
            case OP_LE:
            case OP_TEST:
            // Tests skip the next instruction, so their other path lands at pc + 2. LOADBOOL skips
            // only when C is nonzero.
            case OP_TFORLOOP: target = pc + 2; break;
            case OP_LOADBOOL:
                if (GetArgC(i) == 0) continue;
                target = pc + 2;
                break;
            default: continue;
        }
        // For example, a JMP at pc 10 with sBx -8 targets 3. With setpc 2 and lastpc 5 this
        // returns true.
        if (target > setpc && target <= lastpc) return true;
    }
    return false;
}

const char* KName(const Proto* p, int c) {
    // An RK operand of at least MAXSTACK names constant c - MAXSTACK. Registers and non-string
    // constants give "?".
    if (c >= MAXSTACK && c - MAXSTACK < static_cast<int>(p->k.size()) && p->k[c - MAXSTACK].tt == TSTRING)
        return StrValue(&p->k[c - MAXSTACK])->data();
    return "?";
}

const char* ObjName(CallInfo* ci, int reg, const char** name) {
    if (!IsLua(ci)) return nullptr;
    Proto* p = FrameProto(ci);
    int pc = CurrentPC(ci);
    *name = LocalName(p, reg + 1, pc);
    if (*name) return "local";
    int setpc = FindSetReg(p, pc, reg);
    // A name is given only when the value surely comes from setpc, because no path can skip it.
    if (setpc < 0 || CanBypass(p, setpc, pc)) return nullptr;
    Instruction i = p->code[setpc];
    switch (GetOpCode(i)) {
        case OP_GETGLOBAL: {
            int g = GetArgBx(i);
            if (g < static_cast<int>(p->k.size()) && p->k[g].tt == TSTRING) {
                *name = StrValue(&p->k[g])->data();
                return "global";
            }
            return nullptr;
        }
        case OP_MOVE: {
            int b = GetArgB(i);
            // Follows the copy only to a lower register, so each recursive step has a smaller reg.
            if (b < GetArgA(i)) return ObjName(ci, b, name);
            return nullptr;
        }
        case OP_GETTABLE:
            *name = KName(p, GetArgC(i));
            return "field";
        case OP_SELF:
            *name = KName(p, GetArgC(i));
            return "method";
        case OP_GETUPVAL: {
            int b = GetArgB(i);
            if (b < static_cast<int>(p->upvalues.size()) && p->upvalues[b]) {
                *name = p->upvalues[b]->data();
                return "upvalue";
            }
            return nullptr;
        }
        default: return nullptr;
    }
}

const char* FuncName(lua_State* L, CallInfo* ci, const char** name) {
    // Tail-called frames and the base frame have no caller frame to inspect.
    if ((ci->status & CIST_TAIL) || ci == L->base_ci) return nullptr;
    CallInfo* caller = ci - 1;
    if (!IsLua(caller)) return nullptr;
    int pc = CurrentPC(caller);
    if (pc < 0) return nullptr;
    Instruction i = FrameProto(caller)->code[pc];
    OpCode op = GetOpCode(i);
    // The caller's current instruction made the call, and its A register held the function. For
    // TFORLOOP that function is the iterator.
    if (op == OP_CALL || op == OP_TAILCALL || op == OP_TFORLOOP) return ObjName(caller, GetArgA(i), name);
    return nullptr;
}

void FuncInfo(lua_Debug* ar, const Value* func) {
    Closure* cl = ClosureValue(func);
    if (cl->isC) {
        ar->source = "=[C]";
        ar->linedefined = -1;
        ar->what = "C";
    } else {
        Proto* p = cl->l.p;
        ar->source = p->source ? p->source->data() : "=?";
        ar->linedefined = p->lineDefined;
        // A lineDefined of 0 marks the main chunk.
        ar->what = (p->lineDefined == 0) ? "main" : "Lua";
    }
    ChunkId(ar->short_src, ar->source, LUA_IDSIZE);
}

}  // namespace

int CurrentLine(lua_State*, CallInfo* ci) {
    int pc = CurrentPC(ci);
    if (pc < 0) return -1;
    const Proto* p = FrameProto(ci);
    // Returns -1 for C frames and when there is no line entry for pc.
    if (pc >= static_cast<int>(p->lineinfo.size())) return -1;
    return p->lineinfo[pc];
}

void AddInfo(lua_State* L, const char* msg) {
    CallInfo* ci = L->ci;
    // The "chunk:line:" prefix is added only for Lua frames. Otherwise msg is left as it is.
    if (IsLua(ci)) {
        char buff[LUA_IDSIZE];
        Proto* p = FrameProto(ci);
        ChunkId(buff, p->source ? p->source->data() : "?", LUA_IDSIZE);
        PushFString(L, "%s:%d: %s", buff, CurrentLine(L, ci), msg);
    }
}

[[noreturn]] void ErrorMsg(lua_State* L) {
    // errfunc is a saved stack offset. A handler that is not a function turns the error into
    // LUA_ERRERR.
    if (L->errfunc != 0) {
        Value* errfunc = RestoreStack(L, L->errfunc);
        if (errfunc->tt != TFUNCTION) throw LuaError{LUA_ERRERR};
        Value f = *errfunc;
        CheckStack(L, 2);
        // The stack goes from ..., msg to ..., f, msg, and f(msg) is called with one result, which
        // replaces the message.
        L->top[0] = L->top[-1];
        L->top[-1] = f;
        L->top++;
        Call(L, L->top - 2, 1);
    }
    throw LuaError{LUA_ERRRUN};
}

[[noreturn]] void RunError(lua_State* L, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char* msg = PushVFString(L, fmt, ap);
    va_end(ap);
    AddInfo(L, msg);
    ErrorMsg(L);
}

[[noreturn]] void TypeError(lua_State* L, const Value* o, const char* op) {
    const char* name = nullptr;
    const char* kind = nullptr;
    const char* t = TypeNameOf(o);
    CallInfo* ci = L->ci;
    // The culprit is named only when it lies among the registers of the running Lua frame.
    if (IsLua(ci) && o >= ci->base && o < ci->top) kind = ObjName(ci, static_cast<int>(o - ci->base), &name);
    if (kind) RunError(L, "attempt to %s %s `%s' (a %s value)", op, kind, name, t);
    RunError(L, "attempt to %s a %s value", op, t);
}

[[noreturn]] void ConcatError(lua_State* L, const Value* p1, const Value* p2) {
    // A string or number can be concatenated, so in that case the second operand is blamed
    // instead.
    if (p1->tt == TSTRING || p1->tt == TNUMBER || p1->tt == TWSTRING) p1 = p2;
    TypeError(L, p1, "concatenate");
}

[[noreturn]] void ArithError(lua_State* L, const Value* p1, const Value* p2) {
    double tmp;
    // Blames the first operand when it does not convert to a number, and otherwise the second.
    if (!ToNumber(p1, &tmp)) p2 = p1;
    TypeError(L, p2, "perform arithmetic on");
}

[[noreturn]] void OrderError(lua_State* L, const Value* p1, const Value* p2) {
    const char* t1 = TypeNameOf(p1);
    const char* t2 = TypeNameOf(p2);
    if (std::strcmp(t1, t2) == 0) RunError(L, "attempt to compare two %s values", t1);
    RunError(L, "attempt to compare %s with %s", t1, t2);
}

}  // namespace nbl

using namespace nbl;

int lua_getstack(lua_State* L, int level, lua_Debug* ar) {
    CallInfo* ci;
    // Each Lua frame also counts its tail calls as levels. For example, level 1 with a current
    // frame of 2 tail calls ends at -2.
    for (ci = L->ci; level > 0 && ci > L->base_ci; ci--) {
        level--;
        if (IsLua(ci)) level -= ci->tailcalls;
    }
    if (level > 0 || ci == L->base_ci) return 0;
    // A negative level means the requested level is a tail call that was lost, and i_ci 0 marks
    // that.
    ar->i_ci = (level < 0) ? 0 : static_cast<int>(ci - L->base_ci);
    return 1;
}

int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar) {
    CallInfo* ci = nullptr;
    Value func;
    // With '>' the function is popped from the stack and there is no frame. With i_ci 0 func stays
    // nil, and 'S' then reports a tail call.
    if (*what == '>') {
        func = *(L->top - 1);
        L->top--;
        what++;
    } else if (ar->i_ci != 0) {
        ci = L->base_ci + ar->i_ci;
        func = *ci->func;
    } else {
        SetNil(&func);
    }
    int status = 1;
    for (; *what; what++) {
        switch (*what) {
            case 'S':
                if (func.tt == TFUNCTION) {
                    FuncInfo(ar, &func);
                } else {
                    ar->source = "=(tail call)";
                    ar->linedefined = -1;
                    ar->what = "tail";
                    ChunkId(ar->short_src, ar->source, LUA_IDSIZE);
                }
                break;
            case 'l': ar->currentline = ci ? CurrentLine(L, ci) : -1; break;
            case 'u': ar->nups = func.tt == TFUNCTION ? ClosureValue(&func)->nupvalues : 0; break;
            case 'n':
                ar->namewhat = ci ? FuncName(L, ci, &ar->name) : nullptr;
                if (!ar->namewhat) {
                    ar->namewhat = "";
                    ar->name = nullptr;
                }
                break;
            case 'f':
                *L->top = func;
                IncrTop(L);
                break;
            // An unknown option letter sets the result to 0, but the remaining letters are still
            // handled.
            default: status = 0;
        }
    }
    return status;
}

const char* lua_getlocal(lua_State* L, const lua_Debug* ar, int n) {
    if (ar->i_ci == 0) return nullptr;
    CallInfo* ci = L->base_ci + ar->i_ci;
    if (!IsLua(ci)) return nullptr;
    const char* name = LocalName(FrameProto(ci), n, CurrentPC(ci));
    if (name) {
        *L->top = ci->base[n - 1];
        IncrTop(L);
    }
    return name;
}

const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n) {
    if (ar->i_ci == 0) return nullptr;
    CallInfo* ci = L->base_ci + ar->i_ci;
    // The new value is popped whenever i_ci is nonzero, even if the frame is C or no local
    // matches.
    L->top--;
    if (!IsLua(ci)) return nullptr;
    const char* name = LocalName(FrameProto(ci), n, CurrentPC(ci));
    if (name) ci->base[n - 1] = *L->top;
    return name;
}

int lua_sethook(lua_State* L, lua_Hook func, int mask, int count) {
    // A count of 0 or less drops the count hook. A null function or an empty mask clears the hook
    // entirely.
    if (count <= 0) mask &= ~LUA_MASKCOUNT;
    if (func == nullptr || mask == 0) {
        mask = 0;
        func = nullptr;
    }
    L->hook = func;
    L->basehookcount = count;
    // Starts the countdown afresh, while basehookcount keeps the value used to restart it.
    L->hookcount = count;
    L->hookmask = static_cast<uint8_t>(mask);
    return 1;
}

lua_Hook lua_gethook(lua_State* L) { return L->hook; }
int lua_gethookmask(lua_State* L) { return L->hookmask; }
int lua_gethookcount(lua_State* L) { return L->basehookcount; }
