// The virtual machine: runs Lua frames, and the value operations it shares
// with the C interface (indexing, arithmetic, comparison, concatenation).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "nblib/lua/object.h"
#include "nblib/lua/opcodes.h"
#include "nblib/lua/state.h"

namespace nbl {

// Limits how many handler tables GetTable, SetTable and IndexStr follow before they give up.
constexpr int kMaxTagLoop = 100;

// Numbers come through as they are, and narrow or wide strings are parsed. Any other type returns
// false and leaves *out unset.
bool ToNumber(const Value* o, double* out) {
    switch (o->tt) {
        case TNUMBER: *out = o->n; return true;
        case TSTRING: return StrToNumber(StrValue(o)->data(), out);
        case TWSTRING: return WStrToNumber(StrValue(o)->wdata(), StrValue(o)->len, out);
        default: return false;
    }
}

// A number becomes a narrow string in place. A wide string returns false here, just like a
// non-number.
bool ToStringInPlace(lua_State* L, Value* o) {
    if (o->tt == TSTRING) return true;
    if (o->tt != TNUMBER) return false;
    char buf[32];
    int n = NumberToText(o->n, buf);
    SetString(o, NewString(L, buf, n));
    return true;
}

// The number's text is zero-extended one char per 16-bit unit. A narrow string returns false here.
bool ToWStringInPlace(lua_State* L, Value* o) {
    if (o->tt == TWSTRING) return true;
    if (o->tt != TNUMBER) return false;
    char buf[32];
    int n = NumberToText(o->n, buf);
    uint16_t w[32];
    for (int i = 0; i < n; i++) w[i] = static_cast<unsigned char>(buf[i]);
    SetString(o, NewWString(L, w, n));
    return true;
}

namespace {

// Pointers into the stack have to be kept as offsets across anything that can move the stack.
inline bool InStack(lua_State* L, const Value* p) { return p >= L->stack && p < L->stack + L->stacksize; }

// Calls f(p1, p2) and stores its first result in *res.
void CallTMRes(lua_State* L, Value* res, const Value* f, const Value* p1, const Value* p2) {
    // The function and operands are copied before anything is pushed, since they may point into a
    // stack that CheckStack or the call moves.
    Value fv = *f, a = *p1, b = *p2;
    bool onstack = InStack(L, res);
    ptrdiff_t r = onstack ? SaveStack(L, res) : 0;
    CheckStack(L, 3);
    L->top[0] = fv;
    L->top[1] = a;
    L->top[2] = b;
    L->top += 3;
    // Pushes f, p1, p2 at top and asks for one result, which is then popped into *res after
    // re-resolving res by its offset.
    Call(L, L->top - 3, 1);
    L->top--;
    if (onstack) res = RestoreStack(L, r);
    *res = *L->top;
}

// Calls f(p1, p2, p3) for no result.
void CallTM(lua_State* L, const Value* f, const Value* p1, const Value* p2, const Value* p3) {
    // Same copying as CallTMRes; no result is asked for.
    Value fv = *f, a = *p1, b = *p2, c = *p3;
    CheckStack(L, 4);
    L->top[0] = fv;
    L->top[1] = a;
    L->top[2] = b;
    L->top[3] = c;
    L->top += 4;
    Call(L, L->top - 4, 0);
}

// A binary handler: the first operand's if it is a function, else the second's.
const Value* BinTM(lua_State* L, const Value* p1, const Value* p2, TMS event) {
    // A first handler that is not a function is passed over in favour of the second. Null means
    // neither operand has a function handler.
    const Value* tm = GetTMByObj(L, p1, event);
    if (tm->tt == TFUNCTION) return tm;
    tm = GetTMByObj(L, p2, event);
    if (tm->tt == TFUNCTION) return tm;
    return nullptr;
}

// Clamps to 32 bits: NaN gives all ones, zero or below gives 0, 2^32-1 and above saturate, and
// everything else truncates. Examples: 3.7 gives 3, -5 gives 0, 1e10 gives 0xFFFFFFFF.
inline uint32_t ToU32(double d) {
    if (std::isnan(d)) return 0xFFFFFFFFu;
    if (d <= 0) return 0;
    if (d >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(d);
}

[[noreturn]] void BitError(lua_State* L, const Value* a, const Value* b) {
    // The operand blamed is the first one that is not a number.
    TypeError(L, a->tt != TNUMBER ? a : b, "perform arithmetic on");
}

// strcoll stops at a zero byte, so the strings are compared one zero-terminated piece at a time.
// After equal pieces, the one that runs out first is smaller. Example: "a\0b" against "a" compares
// equal on "a", then r is used up while l is not, so the result is 1.
int StrCmp(const String* ls, const String* rs) {
    const char* l = ls->data();
    size_t ll = ls->len;
    const char* r = rs->data();
    size_t lr = rs->len;
    for (;;) {
        int temp = std::strcoll(l, r);
        if (temp != 0) return temp;
        size_t len = std::strlen(l);  // both equal up to a '\0'
        if (len == lr) return (len == ll) ? 0 : 1;
        if (len == ll) return -1;
        len++;
        l += len;
        ll -= len;
        r += len;
        lr -= len;
    }
}

// 1/0 from the handler of both operands, -1 when they have none in common.
int CallOrderTM(lua_State* L, const Value* p1, const Value* p2, TMS event) {
    // The handler for event must exist on p1 and be raw-equal on p2. The truthiness of its result
    // becomes 1 or 0.
    const Value* tm1 = GetTMByObj(L, p1, event);
    if (tm1->tt == TNIL) return -1;
    const Value* tm2 = GetTMByObj(L, p2, event);
    if (!RawEqual(tm1, tm2)) return -1;
    Value res;
    Value t = *tm1;
    CallTMRes(L, &res, &t, p1, p2);
    return !IsFalse(&res);
}

// Mixed types are an error, and numbers and narrow strings compare directly. Otherwise __le is
// tried, then not (r < l) through __lt with the operands swapped.
bool LessEqual(lua_State* L, const Value* l, const Value* r) {
    if (l->tt != r->tt) OrderError(L, l, r);
    if (l->tt == TNUMBER) return l->n <= r->n;
    if (l->tt == TSTRING) return StrCmp(StrValue(l), StrValue(r)) <= 0;
    int res = CallOrderTM(L, l, r, TM_LE);
    if (res != -1) return res;
    res = CallOrderTM(L, r, l, TM_LT);
    if (res != -1) return !res;
    OrderError(L, l, r);
}

// When both values share a metatable, its __eq is used. Otherwise both metatables need raw-equal
// __eq handlers.
const Value* EqTM(lua_State* L, Table* mt1, Table* mt2) {
    const Value* tm1 = FastTM(L, mt1, TM_EQ);
    if (!tm1) return nullptr;
    if (mt1 == mt2) return tm1;
    const Value* tm2 = FastTM(L, mt2, TM_EQ);
    if (!tm2 || !RawEqual(tm1, tm2)) return nullptr;
    return tm1;
}

}  // namespace

// Walks the __index chain. A raw non-nil hit returns. A table without __index yields nil. A
// non-table without a handler is an error naming t. A function handler is called with the current
// object and key. Any other handler becomes the object for the next step. t and key are copied
// first, since val may share a stack slot with either.
void GetTable(lua_State* L, const Value* t, const Value* key, Value* val) {
    Value tv = *t, kv = *key;
    bool onstack = InStack(L, val);
    ptrdiff_t vr = onstack ? SaveStack(L, val) : 0;
    for (int loop = 0; loop < kMaxTagLoop; loop++) {
        const Value* tm;
        if (tv.tt == TTABLE) {
            Table* h = TableValue(&tv);
            const Value* res = TableGet(h, &kv);
            if (res->tt != TNIL) {
                *val = *res;
                return;
            }
            tm = FastTM(L, h->metatable, TM_INDEX);
            if (!tm) {
                SetNil(val);
                return;
            }
        } else {
            tm = GetTMByObj(L, &tv, TM_INDEX);
            if (tm->tt == TNIL) TypeError(L, t, "index");
        }
        if (tm->tt == TFUNCTION) {
            CallTMRes(L, val, tm, &tv, &kv);
            return;
        }
        tv = *tm;
        if (onstack) val = RestoreStack(L, vr);
    }
    RunError(L, "loop in gettable");
}

// Same walk for __newindex. An existing non-nil slot is overwritten without asking the handler,
// and an absent key with no handler is inserted through TableSet. A function handler gets object,
// key and value.
void SetTable(lua_State* L, const Value* t, const Value* key, const Value* val) {
    Value tv = *t, kv = *key, vv = *val;
    for (int loop = 0; loop < kMaxTagLoop; loop++) {
        const Value* tm;
        if (tv.tt == TTABLE) {
            Table* h = TableValue(&tv);
            Value* slot = const_cast<Value*>(TableGet(h, &kv));
            if (slot->tt != TNIL) {
                *slot = vv;
                return;
            }
            tm = FastTM(L, h->metatable, TM_NEWINDEX);
            if (!tm) {
                *TableSet(L, h, &kv) = vv;
                return;
            }
        } else {
            tm = GetTMByObj(L, &tv, TM_NEWINDEX);
            if (tm->tt == TNIL) TypeError(L, t, "index");
        }
        if (tm->tt == TFUNCTION) {
            CallTM(L, tm, &tv, &kv, &vv);
            return;
        }
        tv = *tm;
    }
    RunError(L, "loop in settable");
}

// For TM_POW, two numbers give the bitwise XOR of their ToU32 values, e.g. 5 and 3 give 6.
// Operands that merely convert to numbers call the global function named __pow. UNM negates rb.
// Other ops convert both operands and compute. Anything left over goes to a binary handler or
// ArithError.
void Arith(lua_State* L, Value* ra, const Value* rb, const Value* rc, TMS op) {
    double b, c;
    if (op == TM_POW) {
        if (rb->tt == TNUMBER && rc->tt == TNUMBER) {
            SetNumber(ra, static_cast<double>(ToU32(rb->n) ^ ToU32(rc->n)));
            return;
        }
        if (ToNumber(rb, &b) && ToNumber(rc, &c)) {
            const Value* f = TableGetStr(Globals(L), G(L)->tmname[TM_POW]);
            if (f->tt != TFUNCTION) RunError(L, "`__pow' (`^' operator) is not a function");
            Value vb, vc;
            SetNumber(&vb, b);
            SetNumber(&vc, c);
            CallTMRes(L, ra, f, &vb, &vc);
            return;
        }
    } else if (op == TM_UNM) {
        if (ToNumber(rb, &b)) {
            SetNumber(ra, -b);
            return;
        }
    } else if (ToNumber(rb, &b) && ToNumber(rc, &c)) {
        switch (op) {
            case TM_ADD: SetNumber(ra, b + c); return;
            case TM_SUB: SetNumber(ra, b - c); return;
            case TM_MUL: SetNumber(ra, b * c); return;
            case TM_DIV: SetNumber(ra, b / c); return;
            case TM_UNM: SetNumber(ra, -b); return;
            default: break;
        }
    }
    // Reached when conversion failed, including a TM_POW operand that does not convert.
    const Value* tm = BinTM(L, rb, rc, op);
    if (!tm) ArithError(L, rb, rc);
    CallTMRes(L, ra, tm, rb, rc);
}

// Like LessEqual, but with no fallback from __lt to another event.
bool LessThan(lua_State* L, const Value* l, const Value* r) {
    if (l->tt != r->tt) OrderError(L, l, r);
    if (l->tt == TNUMBER) return l->n < r->n;
    if (l->tt == TSTRING) return StrCmp(StrValue(l), StrValue(r)) < 0;
    int res = CallOrderTM(L, l, r, TM_LT);
    if (res != -1) return res;
    OrderError(L, l, r);
}

// Different types are never equal, and the same table or userdata object is always equal.
// Otherwise an __eq handler decides through its result's truthiness. Remaining types compare by
// the p pointer.
bool EqualObj(lua_State* L, const Value* a, const Value* b) {
    if (a->tt != b->tt) return false;
    const Value* tm;
    switch (a->tt) {
        case TNIL: return true;
        case TNUMBER: return a->n == b->n;
        case TBOOLEAN: return a->b == b->b;
        case TUSERDATA:
            if (a->gc == b->gc) return true;
            tm = EqTM(L, UdataValue(a)->metatable, UdataValue(b)->metatable);
            break;
        case TTABLE:
            if (a->gc == b->gc) return true;
            tm = EqTM(L, TableValue(a)->metatable, TableValue(b)->metatable);
            break;
        default: return a->p == b->p;
    }
    if (!tm) return false;
    Value res;
    CallTMRes(L, &res, tm, a, b);
    return !IsFalse(&res);
}

// Joins the registers base+last-total+1 .. base+last into base+last-total+1.
void Concat(lua_State* L, int total, int last) {
    // Each round works at the right end. If either of the last two values will not convert,
    // __concat joins just that pair. Otherwise, when the right string is not empty, as many
    // convertible operands leftwards as possible are joined in one string at top - n. An empty
    // right string leaves the left one as the result. Example: "a","b","c" gives n 3 and one
    // string "abc", and total drops to 1.
    do {
        Value* top = L->base + last + 1;
        // the kind is that of the right-most string operand of the run
        bool wide = false;
        for (Value* p = top - 1; p >= top - total; p--)
            if (p->tt == TSTRING || p->tt == TWSTRING) {
                wide = p->tt == TWSTRING;
                break;
            }
        // A narrow string in a wide run, or the reverse, fails to convert and goes to the __concat
        // handler.
        auto conv = [&](Value* o) { return wide ? ToWStringInPlace(L, o) : ToStringInPlace(L, o); };
        int n = 2;
        if (!conv(top - 2) || !conv(top - 1)) {
            const Value* tm = BinTM(L, top - 2, top - 1, TM_CONCAT);
            if (!tm) ConcatError(L, top - 2, top - 1);
            ptrdiff_t r = SaveStack(L, top - 2);
            CallTMRes(L, top - 2, tm, top - 2, top - 1);
            top = RestoreStack(L, r) + 2;
        } else if (StrValue(top - 1)->len > 0) {
            size_t tl = StrValue(top - 1)->len + StrValue(top - 2)->len;
            while (n < total && conv(top - n - 1)) {
                tl += StrValue(top - n - 1)->len;
                n++;
            }
            size_t unit = wide ? 2 : 1;
            std::vector<char>& buff = G(L)->buff;
            // The buffer lives in global state and only grows; its byte size is length times unit
            // size.
            if (buff.size() < tl * unit) buff.resize(tl * unit);
            size_t pos = 0;
            for (int i = n; i > 0; i--) {
                String* s = StrValue(top - i);
                std::memcpy(buff.data() + pos, s->data(), s->len * unit);
                pos += s->len * unit;
            }
            String* res = wide ? NewWString(L, reinterpret_cast<const uint16_t*>(buff.data()), tl)
                               : NewString(L, buff.data(), tl);
            SetString(top - n, res);
        }
        // n operands collapsed into one, so n - 1 fewer remain.
        total -= n - 1;
        last -= n - 1;
    } while (total > 1);
}

// ------------------------------------------------------------------ the VM

namespace {

// h[key] for a string key as GetTable finds it, as long as every "__index"
// handler on the way is a table (a class and its bases); null when a step
// needs GetTable itself (a function handler, or too long a chain).
inline const Value* IndexStr(lua_State* L, Table* h, String* key) {
    for (int loop = 0; loop < kMaxTagLoop; loop++) {
        const Value* res = TableGetStr(h, key);
        if (res->tt != TNIL) return res;
        const Value* tm = FastTM(L, h->metatable, TM_INDEX);
        // With no handler, the nil result itself is returned, as GetTable would produce.
        if (!tm) return res;
        if (tm->tt != TTABLE) return nullptr;
        h = TableValue(tm);
    }
    return nullptr;
}

// Closes the frame's open upvalues; most frames have none, and the call is
// then saved.
inline void CloseFrameUpvals(lua_State* L, Value* base) {
    // CloseUpvals runs only when the first open upvalue points at or above this frame's base.
    if (L->openupval && L->openupval->v >= base) CloseUpvals(L, base);
}

}  // namespace

// The count hook: called before every basehookcount-th instruction. The
// hook may raise an error (a step limit), which unwinds like any other.
void CountHook(lua_State* L) {
    // The counter is reset first, so the next countdown starts even if the hook raises an error.
    L->hookcount = L->basehookcount;
    if (!L->allowhook || !L->hook) return;
    ptrdiff_t top = SaveStack(L, L->top);
    ptrdiff_t citop = SaveStack(L, L->ci->top);
    CheckStack(L, LUA_MINSTACK);
    // The hook gets LUA_MINSTACK free slots above top. Both tops were saved as offsets, because
    // CheckStack may move the stack.
    L->ci->top = L->top + LUA_MINSTACK;
    lua_Debug ar;
    ar.event = LUA_HOOKCOUNT;
    ar.i_ci = static_cast<int>(L->ci - L->base_ci);
    // Hooks are switched off while the hook runs, so it cannot re-enter itself.
    L->allowhook = 0;
    L->hook(L, &ar);
    L->allowhook = 1;
    L->ci->top = RestoreStack(L, citop);
    L->top = RestoreStack(L, top);
}

// An RK operand: register x, or constant x - MAXSTACK. Registers are laid
// out as the straight path.
#define RK(x) (__builtin_expect((x) >= MAXSTACK, 0) ? k + ((x) - MAXSTACK) : base + (x))
// These use Execute's k and base locals.
#define RKB(i) RK(GetArgB(i))
#define RKC(i) RK(GetArgC(i))
// After anything that may have run other code (a metamethod, a C function,
// a finalizer, the hook itself): the stack may have moved and the hook may
// have been set or cleared.
#define RELOAD()                                                     \
    {                                                                \
        base = L->base;                                              \
        disp = (L->hookmask & LUA_MASKCOUNT) ? counted : dispatch;   \
    }
// Saves pc so errors and hooks see the current instruction. Sets top to the frame's top so the
// callee pushes above live registers. Afterwards ci, base and the dispatch table are reloaded.
#define PROTECT(x)            \
    {                         \
        ci->savedpc = pc;     \
        L->top = ci->top;     \
        x;                    \
        ci = L->ci;           \
        RELOAD();             \
    }
// pc already points past the jump, so offsets count from the next instruction.
#define DOJUMP(n) (pc += (n))
// The running closure: read when needed rather than held in a register.
#define CL() ClosureValue(ci->func)

void Execute(lua_State* L) {
    // The entries follow opcode numbering, so the table is indexed by GetOpCode.
    static const void* const dispatch[NUM_OPCODES] = {
        &&L_MOVE,    &&L_LOADK,    &&L_LOADBOOL, &&L_LOADNIL,  &&L_GETUPVAL, &&L_GETGLOBAL, &&L_GETTABLE,
        &&L_SETGLOBAL, &&L_SETUPVAL, &&L_SETTABLE, &&L_NEWTABLE, &&L_SELF,   &&L_ADD,       &&L_SUB,
        &&L_MUL,     &&L_DIV,      &&L_BAND,     &&L_BOR,      &&L_SHL,      &&L_SHR,       &&L_POW,
        &&L_UNM,     &&L_NOT,      &&L_CONCAT,   &&L_JMP,      &&L_EQ,       &&L_LT,        &&L_LE,
        &&L_TEST,    &&L_CALL,     &&L_TAILCALL, &&L_RETURN,   &&L_FORLOOP,  &&L_TFORLOOP,  &&L_TFORPREP,
        &&L_SETLIST, &&L_SETLISTO, &&L_CLOSE,    &&L_CLOSURE,
    };
    // While a count hook is set every instruction goes through L_COUNT
    // first, so that the plain dispatch pays nothing for the hook.
#define C8 &&L_COUNT, &&L_COUNT, &&L_COUNT, &&L_COUNT, &&L_COUNT, &&L_COUNT, &&L_COUNT, &&L_COUNT
    // Four groups of eight plus seven gives 39 L_COUNT entries, matching the assert.
    static const void* const counted[NUM_OPCODES] = {C8, C8, C8, C8, &&L_COUNT, &&L_COUNT, &&L_COUNT, &&L_COUNT,
                                                     &&L_COUNT, &&L_COUNT, &&L_COUNT};
#undef C8
    static_assert(NUM_OPCODES == 39, "both dispatch tables list every opcode");
    const void* const* disp;
    CallInfo* ci;
    const Value* k;
    Value* base;
    const Instruction* pc;
    Instruction i;
    Value* ra;

// Entered at the start and whenever PreCall has set up a new Lua frame; everything is loaded from
// L->ci.
newframe:
    ci = L->ci;
    k = CL()->l.p->k.data();
    L->base = ci->base;
    RELOAD();
    pc = ci->savedpc;

// Kept to two loads and a jump so that the compiler copies it into every
// handler rather than sharing one indirect jump among them.
#define NEXT()                    \
    {                             \
        i = *pc++;                \
        goto* disp[GetOpCode(i)]; \
    }
#define RA() (ra = base + GetArgA(i))

    NEXT();

// i is already fetched and pc advanced. After the countdown, the same instruction runs through the
// plain table.
L_COUNT:
    if (--L->hookcount == 0) PROTECT(CountHook(L));
    goto* dispatch[GetOpCode(i)];
L_MOVE:
    RA();
    *ra = base[GetArgB(i)];
    NEXT();
L_LOADK:
    RA();
    *ra = k[GetArgBx(i)];
    NEXT();
L_LOADBOOL:
    RA();
    SetBool(ra, GetArgB(i) != 0);
    // Skips the next instruction, as the verifier allowed for.
    if (GetArgC(i)) pc++;
    NEXT();
L_LOADNIL: {
    RA();
    // Clears from b down to a inclusive; the verifier ensures a <= b.
    Value* rb = base + GetArgB(i);
    do {
        SetNil(rb--);
    } while (rb >= ra);
    NEXT();
}
L_GETUPVAL:
    RA();
    *ra = *CL()->l.upvals[GetArgB(i)]->v;
    NEXT();
L_GETGLOBAL: {
    RA();
    const Value* rb = k + GetArgBx(i);
    Table* h = CL()->env;
    // A raw hit in the environment is used directly. A miss goes through GetTable so the
    // environment's __index applies.
    const Value* res = TableGetStr(h, StrValue(rb));
    if (res->tt != TNIL) {
        *ra = *res;
    } else {
        Value g;
        SetTable(&g, h);
        PROTECT(GetTable(L, &g, rb, ra));
    }
    NEXT();
}
L_GETTABLE: {
    RA();
    Value* rb = base + GetArgB(i);
    const Value* rc = RKC(i);
    // Fast path: string keys go through IndexStr, and integer keys inside the array part are read
    // directly. Anything that needs a handler call ends up in GetTable.
    if (rb->tt == TTABLE) {
        Table* h = TableValue(rb);
        const Value* res;  // null: GetTable has to find it
        if (rc->tt == TSTRING) {
            res = IndexStr(L, h, StrValue(rc));
        } else {
            int key;
            // key - 1u as unsigned wraps for key 0 or a negative key, so one compare checks 1 <=
            // key <= sizearray.
            if (rc->tt == TNUMBER && DoubleToInt(rc->n, &key) &&
                (static_cast<unsigned>(key) - 1u) < static_cast<unsigned>(h->sizearray))
                res = &h->array[key - 1];
            else
                res = TableGet(h, rc);
            // A nil result is final only when the table has no __index.
            if (res->tt == TNIL && FastTM(L, h->metatable, TM_INDEX)) res = nullptr;
        }
        if (res) {
            *ra = *res;
            NEXT();
        }
    }
    PROTECT(GetTable(L, rb, rc, ra));
    NEXT();
}
L_SETGLOBAL: {
    RA();
    Table* h = CL()->env;
    const Value* kb = k + GetArgBx(i);
    Value* slot = const_cast<Value*>(TableGetStr(h, StrValue(kb)));
    // An existing global is overwritten raw. A new one goes through SetTable so the environment's
    // __newindex applies.
    if (slot->tt != TNIL) {
        *slot = *ra;
    } else {
        Value g;
        SetTable(&g, h);
        PROTECT(SetTable(L, &g, kb, ra));
    }
    NEXT();
}
L_SETUPVAL:
    RA();
    *CL()->l.upvals[GetArgB(i)]->v = *ra;
    NEXT();
L_SETTABLE: {
    RA();
    const Value* rb = RKB(i);
    const Value* rc = RKC(i);
    // Fast path: an existing non-nil slot is overwritten raw. An absent key with no __newindex is
    // inserted with TableSet. Everything else goes through SetTable.
    if (ra->tt == TTABLE) {
        Table* h = TableValue(ra);
        Value* slot;
        if (rb->tt == TNUMBER) {
            int key;
            if (DoubleToInt(rb->n, &key) && (static_cast<unsigned>(key) - 1u) < static_cast<unsigned>(h->sizearray))
                slot = &h->array[key - 1];
            else
                slot = const_cast<Value*>(TableGet(h, rb));
        } else if (rb->tt == TSTRING) {
            slot = const_cast<Value*>(TableGetStr(h, StrValue(rb)));
        } else {
            slot = const_cast<Value*>(TableGet(h, rb));
        }
        if (slot->tt != TNIL) {
            *slot = *rc;
            NEXT();
        }
        if (!FastTM(L, h->metatable, TM_NEWINDEX)) {
            PROTECT(*TableSet(L, h, rb) = *rc);
            NEXT();
        }
    }
    PROTECT(SetTable(L, ra, rb, rc));
    NEXT();
}
L_NEWTABLE: {
    RA();
    int b = FbToInt(GetArgB(i));
    int c = GetArgC(i);
    // B is a floating-byte array size. C is a log2 hash size capped at 26, and 0 means no hash
    // part. Example: c 4 gives 16.
    Table* t = NewTable(L, b, c > 0 ? (1 << (c > 26 ? 26 : c)) : 0);
    SetTable(ra, t);
    PROTECT(CheckGC(L));
    NEXT();
}
L_SELF: {
    RA();
    Value obj = base[GetArgB(i)];
    const Value* rc = RKC(i);
    // The object is copied before ra[1] is written, since B may name ra + 1. The method then lands
    // in ra.
    ra[1] = obj;
    if (obj.tt == TTABLE && rc->tt == TSTRING) {
        const Value* res = IndexStr(L, TableValue(&obj), StrValue(rc));
        if (res) {
            *ra = *res;
            NEXT();
        }
    }
    PROTECT(GetTable(L, &obj, rc, ra));
    NEXT();
}
// Two numbers are computed inline. Anything else goes to Arith under PROTECT.
#define ARITH(op, tm)                                                   \
    {                                                                   \
        const Value* rb = RKB(i);                                       \
        const Value* rc = RKC(i);                                       \
        if (rb->tt == TNUMBER && rc->tt == TNUMBER) [[likely]] {        \
            SetNumber(ra, rb->n op rc->n);                              \
        } else {                                                        \
            PROTECT(Arith(L, ra, rb, rc, tm));                          \
        }                                                               \
        NEXT();                                                         \
    }
L_ADD:
    RA();
    ARITH(+, TM_ADD)
L_SUB:
    RA();
    ARITH(-, TM_SUB)
L_MUL:
    RA();
    ARITH(*, TM_MUL)
L_DIV:
    RA();
    ARITH(/, TM_DIV)
#define BITOP(expr)                                                     \
    {                                                                   \
        const Value* rb = RKB(i);                                       \
        const Value* rc = RKC(i);                                       \
        if (rb->tt != TNUMBER || rc->tt != TNUMBER) {                   \
            ci->savedpc = pc;                                           \
            BitError(L, rb, rc);                                        \
        }                                                               \
        uint32_t x = ToU32(rb->n), y = ToU32(rc->n);                    \
        SetNumber(ra, static_cast<double>(expr));                       \
        NEXT();                                                         \
    }
L_BAND:
    // Both operands must be numbers, and pc is saved so the error reports this instruction.
    // Results come from the ToU32 conversions.
    RA();
    BITOP(x & y)
L_BOR:
    RA();
    BITOP(x | y)
L_SHL:
    RA();
    // Only the low five bits of y count, so a shift by 33 acts as a shift by 1.
    BITOP(x << (y & 31))
L_SHR:
    RA();
    BITOP(x >> (y & 31))
L_POW: {
    RA();
    const Value* rb = RKB(i);
    const Value* rc = RKC(i);
    // Two numbers give the bitwise XOR of their ToU32 values, as in Arith.
    if (rb->tt == TNUMBER && rc->tt == TNUMBER) {
        SetNumber(ra, static_cast<double>(ToU32(rb->n) ^ ToU32(rc->n)));
    } else {
        PROTECT(Arith(L, ra, rb, rc, TM_POW));
    }
    NEXT();
}
L_UNM: {
    RA();
    const Value* rb = base + GetArgB(i);
    if (rb->tt == TNUMBER) {
        SetNumber(ra, -rb->n);
    } else {
        Value nil;
        SetNil(&nil);
        // Arith takes two operands; nil fills the second for the handler lookup.
        PROTECT(Arith(L, ra, rb, &nil, TM_UNM));
    }
    NEXT();
}
L_NOT: {
    RA();
    bool res = IsFalse(base + GetArgB(i));
    SetBool(ra, res);
    NEXT();
}
L_CONCAT: {
    RA();
    int b = GetArgB(i);
    int c = GetArgC(i);
    // Concat leaves the joined value in register b. RA is recomputed because PROTECT reloaded
    // base.
    PROTECT(Concat(L, c - b + 1, c); CheckGC(L));
    RA();  // the stack may have moved
    *ra = base[b];
    NEXT();
}
L_JMP:
    DOJUMP(GetArgsBx(i));
    NEXT();
L_EQ: {
    const Value* rb = RKB(i);
    const Value* rc = RKC(i);
    bool res;
    // Only tables and userdata can reach an __eq handler; every other type is settled without
    // calling out.
    if (rb->tt != rc->tt)
        res = false;
    else if (rb->tt == TNUMBER)
        res = rb->n == rc->n;
    else if (rb->tt != TTABLE && rb->tt != TUSERDATA)
        res = RawEqual(rb, rc);
    else
        PROTECT(res = EqualObj(L, rb, rc));
    // A is the outcome that takes the branch. On a mismatch the following JMP is skipped.
    // Otherwise its offset is applied plus 1, since pc has only moved past the comparison.
    if (res != (GetArgA(i) != 0))
        pc++;
    else
        DOJUMP(GetArgsBx(*pc) + 1);
    NEXT();
}
L_LT: {
    const Value* rb = RKB(i);
    const Value* rc = RKC(i);
    bool res;
    if (rb->tt == TNUMBER && rc->tt == TNUMBER)
        res = rb->n < rc->n;
    else
        PROTECT(res = LessThan(L, rb, rc));
    if (res != (GetArgA(i) != 0))
        pc++;
    else
        DOJUMP(GetArgsBx(*pc) + 1);
    NEXT();
}
L_LE: {
    const Value* rb = RKB(i);
    const Value* rc = RKC(i);
    bool res;
    if (rb->tt == TNUMBER && rc->tt == TNUMBER)
        res = rb->n <= rc->n;
    else
        PROTECT(res = LessEqual(L, rb, rc));
    if (res != (GetArgA(i) != 0))
        pc++;
    else
        DOJUMP(GetArgsBx(*pc) + 1);
    NEXT();
}
L_TEST: {
    RA();
    Value* rb = base + GetArgB(i);
    // When the truth of rb matches C, rb is copied to ra and the jump is taken; otherwise the JMP
    // is skipped.
    if (static_cast<int>(!IsFalse(rb)) != GetArgC(i)) {
        pc++;
    } else {
        *ra = *rb;
        DOJUMP(GetArgsBx(*pc) + 1);
    }
    NEXT();
}
L_CALL: {
    RA();
    int b = GetArgB(i);
    int nresults = GetArgC(i) - 1;
    // B nonzero puts top one past the last argument. B 0 keeps the top left by an open call.
    if (b != 0) L->top = ra + b;
    ci->savedpc = pc;
    if (ra->tt == TFUNCTION && !ClosureValue(ra)->isC) {
        // Lua to Lua: the new frame is set up here, without leaving the loop
        Closure* ncl = ClosureValue(ra);
        Proto* np = ncl->l.p;
        Value* ntop = ra + 1 + np->maxstacksize;
        // Fast path for non-vararg Lua functions with room on the stack and a free CallInfo.
        // Registers from the last argument up to maxstacksize are set to nil. Example: 3 registers
        // and 1 argument clears ra + 2 and ra + 3.
        if (!np->is_vararg && ntop <= L->stack_last && L->ci + 1 != L->end_ci) {
            for (Value* p = L->top; p < ntop; p++) SetNil(p);
            CallInfo* nci = ++L->ci;
            nci->func = ra;
            nci->base = ra + 1;
            nci->top = ntop;
            nci->savedpc = np->code.data();
            nci->nresults = nresults;
            nci->tailcalls = 0;
            nci->status = CIST_LUA;
            L->base = base = ra + 1;
            L->top = ntop;
            ci = nci;
            k = np->k.data();
            pc = nci->savedpc;
            NEXT();
        }
    }
    // PreCall either set up a Lua frame, already ran a C function, or yielded. A yield leaves
    // Execute.
    switch (PreCall(L, ra, nresults)) {
        case kPreLua: goto newframe;
        case kPreC:
            ci = L->ci;
            RELOAD();
            NEXT();
        default: return;  // yielded
    }
}
L_TAILCALL: {
    RA();
    int b = GetArgB(i);
    if (b != 0) L->top = ra + b;
    ci->savedpc = pc;
    // TryFuncTM gives the slot of the callable value to use; base is reloaded since the stack may
    // have moved.
    if (ra->tt != TFUNCTION) {
        ra = TryFuncTM(L, ra);
        base = L->base;
    }
    // A C callee runs as an ordinary call passing every result through.
    if (ClosureValue(ra)->isC) {
        switch (PreCall(L, ra, LUA_MULTRET)) {
            case kPreYield: return;
            default:
                ci = L->ci;
                RELOAD();
                NEXT();
        }
    }
    // Upvalues are closed before the callee's function and arguments are copied down over this
    // frame.
    CloseFrameUpvals(L, base);
    Value* dest = ci->func;
    int n = static_cast<int>(L->top - ra);
    for (int j = 0; j < n; j++) dest[j] = ra[j];
    L->top = dest + n;
    // CIST_FRESH is kept so RETURN still knows whether this record began a new Execute.
    uint8_t fresh = ci->status & CIST_FRESH;
    Proto* np = ClosureValue(dest)->l.p;
    Value* ntop = dest + 1 + np->maxstacksize;
    // For a non-vararg callee that fits, this CallInfo is reused in place and tailcalls counts the
    // chain.
    if (!np->is_vararg && ntop <= L->stack_last) {
        // the callee takes over this frame's call record, without leaving the loop
        for (Value* p = L->top; p < ntop; p++) SetNil(p);
        ci->base = dest + 1;
        ci->top = ntop;
        ci->savedpc = np->code.data();
        ci->status = CIST_LUA | fresh | CIST_TAIL;
        ci->tailcalls++;
        L->base = base = dest + 1;
        L->top = ntop;
        k = np->k.data();
        pc = ci->savedpc;
        NEXT();
    }
    // Otherwise this frame's record is popped and PreCall makes a new one, which takes over the
    // wanted results, the fresh flag and the tail count.
    int wanted = ci->nresults;
    int tailcalls = ci->tailcalls;
    L->ci--;
    L->base = L->ci->base;
    PreCall(L, dest, wanted);
    L->ci->status |= fresh | CIST_TAIL;
    L->ci->tailcalls = tailcalls + 1;
    goto newframe;
}
L_RETURN: {
    RA();
    int b = GetArgB(i);
    // B - 1 values from ra; B 0 keeps the open top.
    if (b != 0) L->top = ra + b - 1;
    CloseFrameUpvals(L, base);
    // Read before PosCall, which pops ci.
    bool fresh = ci->status & CIST_FRESH;
    PosCall(L, ra);
    // A fresh frame began this Execute, so returning from it leaves the loop; otherwise the
    // calling Lua frame continues here.
    if (fresh) return;
    ci = L->ci;  // the calling Lua frame
    k = CL()->l.p->k.data();
    base = ci->base;
    pc = ci->savedpc;
    NEXT();
}
L_FORLOOP: {
    RA();
    // Fast path: add step and keep looping while the index stays within limit, inclusive, in the
    // step's direction. Example: index 1, limit 3, step 1 jumps back at 2 and 3, then stops at 4.
    if (ra->tt == TNUMBER && ra[1].tt == TNUMBER && ra[2].tt == TNUMBER) {
        double step = ra[2].n;
        double idx = ra->n + step;
        double limit = ra[1].n;
        if (step > 0 ? idx <= limit : idx >= limit) {
            DOJUMP(GetArgsBx(i));
            SetNumber(ra, idx);
        }
        NEXT();
    }
    ci->savedpc = pc;
    double lim, st;
    // The initial value has to be a number already; limit and step may be strings that convert.
    if (ra->tt != TNUMBER) RunError(L, "`for' initial value must be a number");
    if (!ToNumber(ra + 1, &lim)) RunError(L, "`for' limit must be a number");
    if (!ToNumber(ra + 2, &st)) RunError(L, "`for' step must be a number");
    // Storing the converted values back lets every later iteration take the fast path.
    SetNumber(ra + 1, lim);
    SetNumber(ra + 2, st);
    double idx = ra->n + st;
    if (st > 0 ? idx <= lim : idx >= lim) {
        DOJUMP(GetArgsBx(i));
        SetNumber(ra, idx);
    }
    NEXT();
}
L_TFORLOOP: {
    RA();
    int c = GetArgC(i);
    Value* cb = ra + c + 3;
    // Generator, state and control go to ra + c + 3 onward, and the call asks for c + 1 results.
    // ra is kept as an offset while the call may move the stack.
    cb[0] = ra[0];
    cb[1] = ra[1];
    cb[2] = ra[2];
    ci->savedpc = pc;
    L->top = cb + 3;
    {
        ptrdiff_t rar = SaveStack(L, ra);
        Call(L, cb, c + 1);
        ci = L->ci;
        RELOAD();
        ra = RestoreStack(L, rar);
        cb = ra + c + 3;
    }
    // The results become the control variable and the loop variables.
    for (int j = 0; j <= c; j++) ra[2 + j] = cb[j];
    L->top = ci->top;
    // A nil first result ends the loop by skipping the JMP back.
    if (ra[2].tt == TNIL)
        pc++;
    else
        DOJUMP(GetArgsBx(*pc) + 1);
    NEXT();
}
L_TFORPREP: {
    RA();
    // A table here is turned into the pair (next from the environment, the table), so "for k, v in
    // t" iterates t.
    if (ra->tt == TTABLE) {
        ra[1] = ra[0];
        Value key;
        ci->savedpc = pc;
        SetString(&key, NewString(L, "next"));
        ra[0] = *TableGetStr(CL()->env, StrValue(&key));
    }
    DOJUMP(GetArgsBx(i));
    NEXT();
}
L_SETLIST:
L_SETLISTO: {
    RA();
    int bx = GetArgBx(i);
    // SETLIST takes its item count from bx; SETLISTO counts the values up to top.
    int n = (GetOpCode(i) == OP_SETLIST) ? (bx % LFIELDS_PER_FLUSH) + 1 : static_cast<int>(L->top - ra) - 1;
    // bx rounded down to a multiple of LFIELDS_PER_FLUSH gives the 0-based array slot of the first
    // item.
    int first = bx - bx % LFIELDS_PER_FLUSH;
    // A compiled constructor always lists into its new table; a damaged
    // chunk may name any register.
    if (ra->tt != TTABLE) PROTECT(TypeError(L, ra, "index"));
    Table* h = TableValue(ra);
    ci->savedpc = pc;
    // The array part is grown to hold the last item before the values from ra + 1 onward are
    // stored.
    if (h->sizearray < first + n) TableEnsureArray(L, h, first + n);
    for (int j = 1; j <= n; j++) h->array[first + j - 1] = ra[j];
    L->top = ci->top;
    NEXT();
}
L_CLOSE:
    RA();
    // Open upvalues from ra upward are closed.
    CloseUpvals(L, ra);
    NEXT();
L_CLOSURE: {
    RA();
    Closure* cl = CL();
    // The next nup instructions describe upvalues. GETUPVAL shares one of this closure's upvalues,
    // and MOVE uses FindUpval for a register of this frame. pc moves past them.
    Proto* p = cl->l.p->p[GetArgBx(i)];
    int nup = p->nups;
    Closure* ncl = NewLClosure(L, nup, cl->env);
    ncl->l.p = p;
    for (int j = 0; j < nup; j++, pc++) {
        if (GetOpCode(*pc) == OP_GETUPVAL)
            ncl->l.upvals[j] = cl->l.upvals[GetArgB(*pc)];
        else
            ncl->l.upvals[j] = FindUpval(L, base + GetArgB(*pc));
    }
    SetClosure(ra, ncl);
    // The collector runs only after the new closure is stored in ra.
    PROTECT(CheckGC(L));
    NEXT();
}
}

}  // namespace nbl
