// The C interface (lua.h). No script error leaves these calls except through
// lua_call and lua_error inside a protected run: an error raised where no
// protected run is active on the thread goes to the panic function and the
// call returns with nils in place of its results.
#include <cstring>

#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

using namespace nbl;

namespace {

// Read in place of a slot whenever an index is not acceptable. Index resets its tag to nil on
// every call, so a value stored through it earlier reads as nil again.
Value gNoValue = {{nullptr}, TNIL};

// Address of an acceptable index, or null for none.
Value* Index2Adr(lua_State* L, int idx) {
    // Positive indices count from the frame base: 1 is base[0], and it is valid only below top.
    if (idx > 0) {
        Value* o = L->base + (idx - 1);
        return o < L->top ? o : nullptr;
    }
    // Negative indices above the pseudo-indices count back from top, so -1 is the top value.
    if (idx > LUA_REGISTRYINDEX) return L->top + idx;
    switch (idx) {
        case LUA_REGISTRYINDEX: return &G(L)->registry;
        case LUA_GLOBALSINDEX: return &L->gt;
        default: {
            Value* f = L->ci->func;
            if (f->tt != TFUNCTION || !ClosureValue(f)->isC) return nullptr;
            Closure* cl = ClosureValue(f);
            // Below LUA_GLOBALSINDEX lie the upvalues of the running C function: LUA_GLOBALSINDEX
            // - 1 gives n = 1, which is upvalue[0]. A Lua function, or n beyond nupvalues, gives
            // null.
            int n = LUA_GLOBALSINDEX - idx;
            if (n <= cl->nupvalues) return &cl->c.upvalue[n - 1];
            return nullptr;
        }
    }
}

// Like Index2Adr but never null, so callers that read a type or copy a value need no check.
inline Value* Index(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    if (o) return o;
    gNoValue.tt = TNIL;
    return &gNoValue;
}

// Copies *v into the top slot before advancing top.
inline void Push(lua_State* L, const Value* v) {
    *L->top = *v;
    IncrTop(L);
}

// Adapts a callable to the void* signature that RawRunProtected takes.
template <class F>
void Tramp(lua_State* L, void* ud) {
    (*static_cast<F*>(ud))(L);
}

// Runs f; protected when no protected run is active on the thread. On an
// error there, the stack is cut at `resultBase`, the panic function sees the
// error object, and `nresults` nils stand for the results.
template <class F>
bool Guarded(lua_State* L, Value* resultBase, int nresults, F f) {
    // An enclosing protected run already catches errors raised here, so f runs directly and an
    // error leaves through it.
    if (L->nprotect > 0) {
        f(L);
        return true;
    }
    // Kept as offsets, which stay valid if the stack is reallocated during f.
    ptrdiff_t rb = SaveStack(L, resultBase);
    ptrdiff_t oldci = L->ci - L->base_ci;
    int status = RawRunProtected(L, Tramp<F>, &f);
    if (status == 0) return true;
    // On an error, upvalues down to the cut are closed, the error object is placed at base, and
    // the call frame active at entry is restored before panic runs.
    Value* base = RestoreStack(L, rb);
    CloseUpvals(L, base);
    SetErrorObj(L, status, base);
    L->ci = L->base_ci + oldci;
    L->base = L->ci->base;
    if (G(L)->panic) G(L)->panic(L);
    // The stack then ends at resultBase followed by nresults nils. For example, lua_gettable
    // passes top - 1 and 1, so a failed get leaves nil where the key was, at the same height as a
    // success.
    L->top = base;
    for (int i = 0; i < nresults; i++) SetNil(L->top++);
    return false;
}

void PushStringObj(lua_State* L, String* s) {
    SetString(L->top, s);
    IncrTop(L);
    CheckGC(L);
}

}  // namespace

// ------------------------------------------------------------ state

lua_State* lua_newthread(lua_State* L) {
    lua_State* L1 = NewThread(L);
    // The new thread is pushed onto L's stack as well as returned.
    SetThread(L->top, L1);
    IncrTop(L);
    CheckGC(L);
    return L1;
}

// Returns the previous panic function so the caller can restore it.
lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf) {
    lua_CFunction old = G(L)->panic;
    G(L)->panic = panicf;
    return old;
}

// ------------------------------------------------------------ stack

int lua_gettop(lua_State* L) { return static_cast<int>(L->top - L->base); }

// A non-negative idx sets the height and fills new slots with nil. A negative idx counts from top:
// -1 leaves the stack as it is and -2 pops one value.
void lua_settop(lua_State* L, int idx) {
    if (idx >= 0) {
        Value* nt = L->base + idx;
        while (L->top < nt) SetNil(L->top++);
        L->top = nt;
    } else {
        L->top += idx + 1;
    }
}

void lua_pushvalue(lua_State* L, int idx) { Push(L, Index(L, idx)); }

// Values above p slide down one slot and keep their order; an index that is not acceptable leaves
// the stack alone.
void lua_remove(lua_State* L, int idx) {
    Value* p = Index2Adr(L, idx);
    if (!p) return;
    while (++p < L->top) *(p - 1) = *p;
    L->top--;
}

// Moves the top value into p and shifts p and everything above it up one slot; the height does not
// change.
void lua_insert(lua_State* L, int idx) {
    Value* p = Index2Adr(L, idx);
    if (!p) return;
    Value v = *(L->top - 1);
    for (Value* q = L->top - 1; q > p; q--) *q = *(q - 1);
    *p = v;
}

// The globals pseudo-index accepts only a table, and any other value is dropped. The top is popped
// in every case, even when idx is not acceptable.
void lua_replace(lua_State* L, int idx) {
    if (idx == LUA_GLOBALSINDEX) {
        if ((L->top - 1)->tt == TTABLE) L->gt = *(L->top - 1);
    } else {
        Value* o = Index2Adr(L, idx);
        if (o) *o = *(L->top - 1);
    }
    L->top--;
}

int lua_checkstack(lua_State* L, int sz) {
    // Refuses, without growing, a negative size or one that would pass kMaxStack once the
    // kExtraStack reserve and one more slot are counted.
    if (sz < 0 || (L->top - L->stack) + sz + kExtraStack + 1 > kMaxStack) return 0;
    CheckStack(L, sz);
    // The frame limit is raised too, so the sz slots may be pushed within this call.
    if (L->ci->top < L->top + sz) L->ci->top = L->top + sz;
    return 1;
}

void lua_xmove(lua_State* from, lua_State* to, int n) {
    // For the same thread, or no values, nothing moves.
    if (from == to || n <= 0) return;
    CheckStack(to, n);
    from->top -= n;
    // The n values keep their order: the lowest of them on from arrives lowest on to.
    for (int i = 0; i < n; i++) *to->top++ = from->top[i];
}

// ------------------------------------------------------------ access

int lua_isnumber(lua_State* L, int idx) {
    double n;
    Value* o = Index2Adr(L, idx);
    return o && ToNumber(o, &n);
}

// Numbers count, since lua_tostring converts them.
int lua_isstring(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TWSTRING;
}

int lua_iscfunction(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    return o && o->tt == TFUNCTION && ClosureValue(o)->isC;
}

int lua_isuserdata(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    return o && (o->tt == TUSERDATA || o->tt == TLIGHTUD);
}

int lua_type(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    return o ? o->tt : LUA_TNONE;
}

const char* lua_typename(lua_State*, int tp) { return tp == LUA_TNONE ? "no value" : TypeName(tp); }

int lua_equal(lua_State* L, int idx1, int idx2) {
    Value* o1 = Index2Adr(L, idx1);
    Value* o2 = Index2Adr(L, idx2);
    if (!o1 || !o2) return 0;
    bool r = false;
    Value a = *o1, b = *o2;
    // The operands are copied so the comparison holds no pointer into the stack. After an error
    // nothing is left on the stack and the result is 0.
    Guarded(L, L->top, 0, [&](lua_State* l) { r = EqualObj(l, &a, &b); });
    return r;
}

int lua_rawequal(lua_State* L, int idx1, int idx2) {
    Value* o1 = Index2Adr(L, idx1);
    Value* o2 = Index2Adr(L, idx2);
    return o1 && o2 && RawEqual(o1, o2);
}

int lua_lessthan(lua_State* L, int idx1, int idx2) {
    Value* o1 = Index2Adr(L, idx1);
    Value* o2 = Index2Adr(L, idx2);
    if (!o1 || !o2) return 0;
    bool r = false;
    Value a = *o1, b = *o2;
    Guarded(L, L->top, 0, [&](lua_State* l) { r = LessThan(l, &a, &b); });
    return r;
}

// Returns 0 for a value that does not convert, the same as for a real 0; lua_isnumber tells the
// two apart.
lua_Number lua_tonumber(lua_State* L, int idx) {
    double n;
    Value* o = Index2Adr(L, idx);
    return (o && ToNumber(o, &n)) ? n : 0;
}

int lua_toboolean(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    return o && !IsFalse(o);
}

// A number is turned into a string in its stack slot, so lua_type reports a string afterwards.
// Other types give null.
const char* lua_tostring(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    if (!o) return nullptr;
    if (o->tt == TSTRING) return StrValue(o)->data();
    if (o->tt == TNUMBER && ToStringInPlace(L, o)) return StrValue(o)->data();
    return nullptr;
}

// The same in-place conversion as lua_tostring, but to a wide string.
const unsigned short* lua_towstring(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    if (!o) return nullptr;
    if (o->tt == TWSTRING || (o->tt == TNUMBER && ToWStringInPlace(L, o))) return StrValue(o)->wdata();
    return nullptr;
}

// Strings give their len field, and numbers are converted in place first; anything else gives 0.
size_t lua_strlen(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    if (!o) return 0;
    if (o->tt == TSTRING || o->tt == TWSTRING) return StrValue(o)->len;
    if (o->tt == TNUMBER && ToStringInPlace(L, o)) return StrValue(o)->len;
    return 0;
}

lua_CFunction lua_tocfunction(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    return (o && o->tt == TFUNCTION && ClosureValue(o)->isC) ? ClosureValue(o)->c.f : nullptr;
}

// A boxed userdata from lua_newuserdatabox gives the pointer stored in its block; any other
// userdata gives the block's address.
void* lua_touserdata(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    if (!o) return nullptr;
    if (o->tt == TUSERDATA) {
        Udata* u = UdataValue(o);
        return u->box ? *static_cast<void**>(u->block()) : u->block();
    }
    if (o->tt == TLIGHTUD) return o->p;
    return nullptr;
}

lua_State* lua_tothread(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    return (o && o->tt == TTHREAD) ? ThreadValue(o) : nullptr;
}

// Tables, functions and threads give their object address, and userdata gives what lua_touserdata
// gives; other types give null.
const void* lua_topointer(lua_State* L, int idx) {
    Value* o = Index2Adr(L, idx);
    if (!o) return nullptr;
    switch (o->tt) {
        case TTABLE:
        case TFUNCTION:
        case TTHREAD: return o->gc;
        case TUSERDATA:
        case TLIGHTUD: return lua_touserdata(L, idx);
        default: return nullptr;
    }
}

// ------------------------------------------------------------ push

void lua_pushnil(lua_State* L) {
    SetNil(L->top);
    IncrTop(L);
}

void lua_pushnumber(lua_State* L, lua_Number n) {
    SetNumber(L->top, n);
    IncrTop(L);
}

// A null s pushes an empty string, whereas lua_pushstring pushes nil for null.
void lua_pushlstring(lua_State* L, const char* s, size_t l) { PushStringObj(L, NewString(L, s ? s : "", s ? l : 0)); }

void lua_pushstring(lua_State* L, const char* s) {
    if (!s)
        lua_pushnil(L);
    else
        lua_pushlstring(L, s, std::strlen(s));
}

void lua_pushlwstring(lua_State* L, const unsigned short* s, size_t len) {
    static const uint16_t empty[1] = {0};
    PushStringObj(L, NewWString(L, s ? s : empty, s ? len : 0));
}

// The length is the count of units before the first zero.
void lua_pushwstring(lua_State* L, const unsigned short* s) {
    if (!s) {
        lua_pushnil(L);
        return;
    }
    size_t n = 0;
    while (s[n]) n++;
    lua_pushlwstring(L, s, n);
}

const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp) {
    const char* r = PushVFString(L, fmt, argp);
    CheckGC(L);
    return r;
}

const char* lua_pushfstring(lua_State* L, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char* r = lua_pushvfstring(L, fmt, ap);
    va_end(ap);
    return r;
}

// Pops the n upvalues: the lowest becomes upvalue 1, reachable as LUA_GLOBALSINDEX - 1.
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) {
    Closure* cl = NewCClosure(L, n, Globals(L));
    cl->c.f = fn;
    L->top -= n;
    for (int i = 0; i < n; i++) cl->c.upvalue[i] = L->top[i];
    SetClosure(L->top, cl);
    IncrTop(L);
    CheckGC(L);
}

void lua_pushboolean(lua_State* L, int b) {
    SetBool(L->top, b != 0);
    IncrTop(L);
}

void lua_pushlightuserdata(lua_State* L, void* p) {
    SetLightUd(L->top, p);
    IncrTop(L);
}

// ------------------------------------------------------------ get

void lua_gettable(lua_State* L, int idx) {
    // The table is copied out of its slot before the call.
    Value t = *Index(L, idx);
    Guarded(L, L->top - 1, 1, [&](lua_State* l) { GetTable(l, &t, l->top - 1, l->top - 1); });
}

// Replaces the key at top with its raw value; for a non-table, nil takes its place.
void lua_rawget(lua_State* L, int idx) {
    Value* t = Index(L, idx);
    if (t->tt != TTABLE) {
        SetNil(L->top - 1);
        return;
    }
    *(L->top - 1) = *TableGet(TableValue(t), L->top - 1);
}

// Unlike lua_rawget, this pushes and leaves the stack one higher; a non-table pushes nil.
void lua_rawgeti(lua_State* L, int idx, int n) {
    Value* t = Index(L, idx);
    if (t->tt != TTABLE) {
        lua_pushnil(L);
        return;
    }
    Push(L, TableGetInt(TableValue(t), n));
}

void lua_newtable(lua_State* L) {
    SetTable(L->top, NewTable(L, 0, 0));
    IncrTop(L);
    CheckGC(L);
}

void* lua_newuserdata(lua_State* L, size_t sz) {
    Udata* u = NewUdata(L, sz);
    SetUdata(L->top, u);
    IncrTop(L);
    CheckGC(L);
    return u->block();
}

void lua_newuserdatabox(lua_State* L, void* p) {
    Udata* u = NewUdata(L, sizeof(void*));
    u->box = 1;
    *static_cast<void**>(u->block()) = p;
    SetUdata(L->top, u);
    IncrTop(L);
    CheckGC(L);
}

// Pushes only when there is a metatable, so 0 means nothing was pushed.
int lua_getmetatable(lua_State* L, int objindex) {
    Value* o = Index2Adr(L, objindex);
    Table* mt = o ? GetMetatable(L, o) : nullptr;
    if (!mt) return 0;
    SetTable(L->top, mt);
    IncrTop(L);
    return 1;
}

// Always pushes one table: a Lua function's own environment when it has one, otherwise the
// globals.
void lua_getfenv(lua_State* L, int idx) {
    Value* o = Index(L, idx);
    if (o->tt == TFUNCTION && !ClosureValue(o)->isC && ClosureValue(o)->env)
        SetTable(L->top, ClosureValue(o)->env);
    else
        *L->top = L->gt;
    IncrTop(L);
}

// Always pushes one value, which is nil for a type outside the range or one with no default
// metatable.
void lua_getdefaultmetatable(lua_State* L, int type) {
    if (type >= TBOOLEAN && type < LUA_NUMTYPES && G(L)->defmeta[type])
        SetTable(L->top, G(L)->defmeta[type]);
    else
        SetNil(L->top);
    IncrTop(L);
}

// ------------------------------------------------------------ set

void lua_settable(lua_State* L, int idx) {
    Value t = *Index(L, idx);
    // Pops the key and value only on success; on an error Guarded has already cut the stack at the
    // key.
    if (Guarded(L, L->top - 2, 0, [&](lua_State* l) { SetTable(l, &t, l->top - 2, l->top - 1); })) L->top -= 2;
}

// A non-table target skips the store but still pops the key and value.
void lua_rawset(lua_State* L, int idx) {
    Value t = *Index(L, idx);
    if (t.tt == TTABLE &&
        !Guarded(L, L->top - 2, 0, [&](lua_State* l) { *TableSet(l, TableValue(&t), l->top - 2) = *(l->top - 1); }))
        return;
    L->top -= 2;
}

void lua_rawseti(lua_State* L, int idx, int n) {
    Value t = *Index(L, idx);
    if (t.tt == TTABLE &&
        !Guarded(L, L->top - 1, 0, [&](lua_State* l) { *TableSetInt(l, TableValue(&t), n) = *(l->top - 1); }))
        return;
    L->top--;
}

// Returns 0 when the top is neither nil nor a table, or when the object is neither a table nor a
// userdata. The top is popped either way.
int lua_setmetatable(lua_State* L, int objindex) {
    Value* obj = Index(L, objindex);
    Value* mt = L->top - 1;
    Table* h = nullptr;
    int res = 1;
    if (mt->tt == TNIL)
        h = G(L)->root;
    else if (mt->tt == TTABLE)
        h = TableValue(mt);
    else
        res = 0;
    if (res) {
        if (obj->tt == TTABLE)
            TableValue(obj)->metatable = h;
        else if (obj->tt == TUSERDATA)
            UdataValue(obj)->metatable = h;
        else
            res = 0;
    }
    L->top--;
    return res;
}

// Only a Lua function accepts a table as its environment. Returns 1 on success, and the top is
// popped either way.
int lua_setfenv(lua_State* L, int idx) {
    Value* o = Index(L, idx);
    int res = 0;
    if (o->tt == TFUNCTION && !ClosureValue(o)->isC && (L->top - 1)->tt == TTABLE) {
        ClosureValue(o)->env = TableValue(L->top - 1);
        res = 1;
    }
    L->top--;
    return res;
}

// Keeps both the table pointer and a copy of its value. A non-table or an out-of-range type is
// ignored, and the top is popped either way.
void lua_setdefaultmetatable(lua_State* L, int type) {
    Value* v = L->top - 1;
    if (v->tt == TTABLE && type >= TBOOLEAN && type < LUA_NUMTYPES) {
        G(L)->defmeta[type] = TableValue(v);
        G(L)->defmetav[type] = *v;
    }
    L->top--;
}

// ------------------------------------------------------------ calls

void lua_call(lua_State* L, int nargs, int nresults) {
    Value* func = L->top - (nargs + 1);
    // On an error the function and its arguments are replaced by nresults nils; LUA_MULTRET gives
    // none.
    Guarded(L, func, nresults > 0 ? nresults : 0, [&](lua_State* l) { Call(l, l->top - (nargs + 1), nresults); });
    // With LUA_MULTRET the results may run past the frame limit, so the limit is raised to cover
    // them.
    if (nresults == LUA_MULTRET && L->top >= L->ci->top) L->ci->top = L->top;
}

int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
    ptrdiff_t func = 0;
    // errfunc is turned into a stack offset; 0, or an index that is not acceptable, means no
    // handler.
    if (errfunc != 0) {
        Value* o = Index2Adr(L, errfunc);
        if (o) func = SaveStack(L, o);
    }
    int status = PCall(L, L->top - (nargs + 1), nresults, func);
    if (nresults == LUA_MULTRET && L->top >= L->ci->top) L->ci->top = L->top;
    return status;
}

namespace {
struct CCallS {
    lua_CFunction func;
    void* ud;
};
}  // namespace

// Pushes func as a closure and ud as its one light userdata argument, then calls it protected with
// no results.
int lua_cpcall(lua_State* L, lua_CFunction func, void* ud) {
    lua_pushcclosure(L, func, 0);
    lua_pushlightuserdata(L, ud);
    return PCall(L, L->top - 2, 0, 0);
}

// ------------------------------------------------------------ collector

int lua_getgcthreshold(lua_State* L) { return static_cast<int>(G(L)->threshold >> 10); }
// Bytes in use, shifted down to KB.
int lua_getgccount(lua_State* L) { return static_cast<int>(G(L)->totalbytes >> 10); }

// Thresholds are in KB, so 64 sets 65536 bytes. A negative value counts as 0, and the check runs
// at once so a lowered threshold can start a collection now.
void lua_setgcthreshold(lua_State* L, int newthreshold) {
    if (newthreshold < 0) newthreshold = 0;
    G(L)->threshold = static_cast<size_t>(newthreshold) << 10;
    CheckGC(L);
}

// ------------------------------------------------------------ misc

const char* lua_version(void) { return LUA_VERSION; }

int lua_error(lua_State* L) {
    // Outside a protected run, the error value is removed and 0 is returned; inside one, the error
    // leaves through this call.
    Guarded(L, L->top - 1, 0, [](lua_State* l) { ErrorMsg(l); });
    return 0;
}

// Takes a key at top and replaces it with the next key and its value, returning 1 with both on the
// stack. At the end of the table it pops the key and returns 0; a non-table also pops the key and
// returns 0.
int lua_next(lua_State* L, int idx) {
    Value t = *Index(L, idx);
    if (t.tt != TTABLE) {
        L->top--;
        return 0;
    }
    bool more = false;
    // TableNext writes the value one slot above top, so room for it is made first.
    CheckStack(L, 1);
    bool ok = Guarded(L, L->top - 1, 0, [&](lua_State* l) { more = TableNext(l, TableValue(&t), l->top - 1, l->top); });
    // After an error the key is already gone, cut away by Guarded.
    if (!ok) return 0;
    if (more) {
        L->top++;
        return 1;
    }
    L->top--;
    return 0;
}

// Concatenates the top n values into one, placed where the lowest of them was. An n of 1 leaves
// the stack as it is, and 0 pushes an empty string.
void lua_concat(lua_State* L, int n) {
    if (n >= 2) {
        Guarded(L, L->top - n, 1, [&](lua_State* l) {
            // The second argument is the index, counted from base, of the last value to join.
            Concat(l, n, static_cast<int>(l->top - l->base) - 1);
            l->top -= n - 1;
            CheckGC(l);
        });
    } else if (n == 0) {
        PushStringObj(L, NewString(L, "", 0));
    }
}

// Non-tables count as 0.
int lua_getn(lua_State* L, int idx) {
    Value* t = Index(L, idx);
    return t->tt == TTABLE ? TableGetN(L, TableValue(t)) : 0;
}

// Pushes the nth upvalue and returns its name, which is "" for a C closure or for a name the
// prototype does not record. A non-function, or n outside 1..nupvalues, pushes nothing and gives
// null.
const char* lua_getupvalue(lua_State* L, int funcindex, int n) {
    Value* f = Index(L, funcindex);
    if (f->tt != TFUNCTION) return nullptr;
    Closure* cl = ClosureValue(f);
    if (n < 1 || n > cl->nupvalues) return nullptr;
    if (cl->isC) {
        Push(L, &cl->c.upvalue[n - 1]);
        return "";
    }
    Proto* p = cl->l.p;
    Push(L, cl->l.upvals[n - 1]->v);
    if (n - 1 < static_cast<int>(p->upvalues.size()) && p->upvalues[n - 1]) return p->upvalues[n - 1]->data();
    return "";
}

const char* lua_setupvalue(lua_State* L, int funcindex, int n) {
    Value* f = Index(L, funcindex);
    if (f->tt != TFUNCTION) return nullptr;
    Closure* cl = ClosureValue(f);
    if (n < 1 || n > cl->nupvalues) return nullptr;
    // The new value is popped only after the checks pass, so a failed call leaves it on the stack.
    L->top--;
    if (cl->isC) {
        cl->c.upvalue[n - 1] = *L->top;
        return "";
    }
    Proto* p = cl->l.p;
    *cl->l.upvals[n - 1]->v = *L->top;
    if (n - 1 < static_cast<int>(p->upvalues.size()) && p->upvalues[n - 1]) return p->upvalues[n - 1]->data();
    return "";
}
