// Opening and closing states, threads, stack growth and metamethod lookup.
#include <cstdlib>
#include <new>

#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

namespace nbl {

// Creates and destroys a state and its threads, resizes each thread's value stack and call-record
// array, and looks up metamethods. lua_open builds the GlobalState and main thread with collection
// paused until the strings, event names, default metatables, globals and registry exist, and
// lua_close runs pending __gc handlers before freeing everything. ReallocStack is the only place a
// stack moves: it rebases top, base, open upvalues and every live call record, so other raw stack
// pointers are stale after GrowStack or ShrinkCI. GrowStack and GrowCI leave a margin past their
// limits so the overflow error can still be raised. LookupTM records an absent handler in the
// table's flags bits, which FastTM tests first.
void InitStrings(lua_State* L);

namespace {

void InitStack(lua_State* L1, lua_State* L) {
    L1->stack = static_cast<Value*>(Alloc(L, sizeof(Value) * (kBasicStack + kExtraStack)));
    L1->stacksize = kBasicStack + kExtraStack;
    for (int i = 0; i < L1->stacksize; i++) SetNil(&L1->stack[i]);
    L1->top = L1->stack;
    L1->stack_last = L1->stack + (L1->stacksize - kExtraStack) - 1;
    L1->base_ci = static_cast<CallInfo*>(Alloc(L, sizeof(CallInfo) * kBasicCI));
    L1->size_ci = kBasicCI;
    L1->ci = L1->base_ci;
    L1->end_ci = L1->base_ci + L1->size_ci;
    CallInfo* ci = L1->ci;
    ci->status = CIST_C;
    ci->func = L1->top;
    // The base frame's function slot takes slot 0, so the first frame's base is slot 1 and C code
    // there gets LUA_MINSTACK slots up to ci->top.
    SetNil(L1->top++);  // the base frame's "function"
    ci->base = L1->base = L1->top;
    ci->top = L1->top + LUA_MINSTACK;
    ci->savedpc = nullptr;
    ci->nresults = 0;
    ci->tailcalls = 0;
}

// Nulled fields let FreeThread skip a stack or call array that was never allocated.
void PresetThread(lua_State* L1, GlobalState* g) {
    L1->g = g;
    L1->stack = nullptr;
    L1->stacksize = 0;
    L1->top = L1->base = nullptr;
    L1->stack_last = nullptr;
    L1->ci = L1->base_ci = L1->end_ci = nullptr;
    L1->size_ci = 0;
    L1->nCcalls = 0;
    L1->baseCcalls = 0;
    SetNil(&L1->gt);
    L1->openupval = nullptr;
    L1->gclist = nullptr;
    L1->errfunc = 0;
    L1->resumebase = 0;
    L1->hookmask = 0;
    L1->allowhook = 1;
    L1->inresume = 0;
    L1->nprotect = 0;
    L1->basehookcount = 0;
    L1->hookcount = 0;
    L1->hook = nullptr;
    L1->resumeerror = nullptr;
}

// newsize counts usable slots; kExtraStack more are allocated past stack_last. Only records up to
// L->ci are rebased, because records above the current call are not live.
void ReallocStack(lua_State* L, int newsize) {
    int realsize = newsize + kExtraStack;
    Value* oldstack = L->stack;
    Value* ns = static_cast<Value*>(Alloc(L, sizeof(Value) * realsize));
    int keep = std::min(L->stacksize, realsize);
    for (int i = 0; i < keep; i++) ns[i] = oldstack[i];
    for (int i = keep; i < realsize; i++) SetNil(&ns[i]);
    Free(L, oldstack, sizeof(Value) * L->stacksize);
    L->stack = ns;
    L->stacksize = realsize;
    L->stack_last = ns + newsize - 1;
    auto fix = [&](Value* p) { return ns + (p - oldstack); };
    L->top = fix(L->top);
    L->base = fix(L->base);
    for (UpVal* u = L->openupval; u; u = u->next) u->v = fix(u->v);
    for (CallInfo* ci = L->base_ci; ci <= L->ci; ci++) {
        ci->top = fix(ci->top);
        ci->base = fix(ci->base);
        ci->func = fix(ci->func);
    }
}

}  // namespace

// Example: 100 usable slots, 90 used, n = 20 gives needed = 90+20+5+1 = 116, so the stack doubles
// to 200 (never above kMaxStack). Past kMaxStack it grows beyond the limit to leave room for the
// handler, then raises; overflowing again while over the limit throws LUA_ERRERR with no message.
void GrowStack(lua_State* L, int n) {
    int used = static_cast<int>(L->top - L->stack);
    int size = L->stacksize - kExtraStack;
    if (size > kMaxStack) throw LuaError{LUA_ERRERR};  // overflow while handling one
    int needed = used + n + kExtraStack + 1;
    if (needed > kMaxStack) {
        ReallocStack(L, kMaxStack + 2 * LUA_MINSTACK + n);
        RunError(L, "stack overflow");
    }
    ReallocStack(L, std::min(std::max(2 * size, needed), kMaxStack));
}

// Doubles up to kMaxCI; at kMaxCI it adds 200 records for error handling and raises, and beyond
// that throws LUA_ERRERR. The current record is kept as an index because base_ci moves.
CallInfo* GrowCI(lua_State* L) {
    if (L->size_ci > kMaxCI) throw LuaError{LUA_ERRERR};
    ptrdiff_t cur = L->ci - L->base_ci;
    bool overflow = L->size_ci >= kMaxCI;
    int newsize = overflow ? kMaxCI + 200 : std::min(L->size_ci * 2, kMaxCI);
    CallInfo* nci = static_cast<CallInfo*>(Alloc(L, sizeof(CallInfo) * newsize));
    for (int i = 0; i < L->size_ci; i++) nci[i] = L->base_ci[i];
    Free(L, L->base_ci, sizeof(CallInfo) * L->size_ci);
    L->base_ci = nci;
    L->size_ci = newsize;
    L->end_ci = nci + newsize;
    L->ci = nci + cur;
    if (overflow) RunError(L, "stack overflow");
    return ++L->ci;
}

// After an error unwound a deep stack: gives back the overflow margin and
// keeps the call records and the stack small.
void ShrinkCI(lua_State* L) {
    // Example: 64 records with 10 in use: 64 > 4*kBasicCI and 40 < 64, so the array drops to 20.
    int inuse = static_cast<int>(L->ci - L->base_ci) + 1;
    if (L->size_ci > kMaxCI || (L->size_ci > 4 * kBasicCI && inuse * 4 < L->size_ci)) {
        int newsize = std::max(kBasicCI, inuse * 2);
        CallInfo* nci = static_cast<CallInfo*>(Alloc(L, sizeof(CallInfo) * newsize));
        for (int i = 0; i < inuse; i++) nci[i] = L->base_ci[i];
        Free(L, L->base_ci, sizeof(CallInfo) * L->size_ci);
        L->base_ci = nci;
        L->size_ci = newsize;
        L->end_ci = nci + newsize;
        L->ci = nci + inuse - 1;
    }
    // The stack's high mark is the highest of top and every live frame's top, so no frame loses
    // its reserved slots.
    Value* lim = L->top;
    for (CallInfo* ci = L->base_ci; ci <= L->ci; ci++)
        if (ci->top > lim) lim = ci->top;
    int used = static_cast<int>(lim - L->stack) + 1;
    int size = L->stacksize - kExtraStack;
    if (size > kMaxStack || (size > 8 * kBasicStack && used * 4 < size))
        ReallocStack(L, std::min(std::max(2 * used, kBasicStack), kMaxStack));
}

lua_State* NewThread(lua_State* L) {
    lua_State* L1 = static_cast<lua_State*>(Alloc(L, sizeof(lua_State)));
    PresetThread(L1, G(L));
    LinkObject(L, L1, TTHREAD);
    InitStack(L1, L);
    // The new thread shares its creator's globals table.
    L1->gt = L->gt;
    // A new thread runs under the hook of the one that made it.
    L1->hookmask = L->hookmask;
    L1->basehookcount = L->basehookcount;
    // The count starts at a full interval.
    L1->hookcount = L->basehookcount;
    L1->hook = L->hook;
    return L1;
}

void FreeThread(lua_State* L, lua_State* L1) {
    // Upvalues that still point into this stack are closed before the stack is freed.
    CloseUpvals(L1, L1->stack);
    if (L1->base_ci) Free(L, L1->base_ci, sizeof(CallInfo) * L1->size_ci);
    if (L1->stack) Free(L, L1->stack, sizeof(Value) * L1->stacksize);
    Free(L, L1, sizeof(lua_State));
}

const Value* LookupTM(lua_State* L, Table* mt, TMS event) {
    const Value* tm = TableGetStr(mt, G(L)->tmname[event]);
    if (tm->tt == TNIL) {
        // Caches the miss so FastTM skips this lookup next time.
        mt->flags |= (1u << event);
        return nullptr;
    }
    return tm;
}

Table* GetMetatable(lua_State* L, const Value* o) {
    switch (o->tt) {
        case TTABLE: return TableValue(o)->metatable;
        case TUSERDATA: return UdataValue(o)->metatable;
        case TNIL: return nullptr;
        // Types other than table, userdata and nil use the per-type default table set up by
        // lua_open.
        default: return G(L)->defmeta[o->tt];
    }
}

// Tables and userdata: their metatable's handler. Other values: the type's
// default table itself stands as the handler of every event.
const Value* GetTMByObj(lua_State* L, const Value* o, TMS event) {
    switch (o->tt) {
        case TTABLE: {
            const Value* tm = FastTM(L, TableValue(o)->metatable, event);
            return tm ? tm : &kNilValue;
        }
        case TUSERDATA: {
            const Value* tm = FastTM(L, UdataValue(o)->metatable, event);
            return tm ? tm : &kNilValue;
        }
        case TNIL: return &kNilValue;
        // The event is not looked up here: the default table value itself is returned.
        default: return &G(L)->defmetav[o->tt];
    }
}

}  // namespace nbl

using namespace nbl;

lua_State* lua_open(void) {
    // The GlobalState and main thread are not allocated through Alloc, so their sizes are added to
    // totalbytes by hand.
    GlobalState* g = new (std::nothrow) GlobalState();
    if (!g) return nullptr;
    lua_State* L = static_cast<lua_State*>(std::malloc(sizeof(lua_State)));
    if (!L) {
        delete g;
        return nullptr;
    }
    PresetThread(L, g);
    L->tt = TTHREAD;
    L->marked = 0;
    L->gcnext = nullptr;
    g->mainthread = L;
    g->totalbytes = sizeof(lua_State) + sizeof(GlobalState);
    // No collection while the roots are half built.
    g->gcpaused = 1;
    SetNil(&g->registry);
    try {
        InitStack(L, L);
        InitStrings(L);
        g->memerrmsg = NewString(L, "not enough memory");
        g->nstring = NewString(L, "n");
        static const char* const events[TM_N] = {"__index", "__newindex", "__gc",  "__mode", "__eq",
                                                 "__add",   "__sub",      "__mul", "__div",  "__pow",
                                                 "__unm",   "__lt",       "__le",  "__concat", "__call"};
        for (int i = 0; i < TM_N; i++) g->tmname[i] = NewString(L, events[i]);
        g->root = NewTable(L, 0, 0);
        // root is its own metatable and also the metatable of every default table.
        g->root->metatable = g->root;
        for (int t = TBOOLEAN; t <= TWSTRING; t++) {
            g->defmeta[t] = NewTable(L, 0, 0);
            g->defmeta[t]->metatable = g->root;
            SetTable(&g->defmetav[t], g->defmeta[t]);
        }
        SetNil(&g->defmetav[TNIL]);
        SetTable(&L->gt, NewTable(L, 0, 4));
        SetTable(&g->registry, NewTable(L, 0, 4));
    } catch (LuaError&) {
        g->gcpaused = 0;
        FreeAll(L);
        if (L->stack) std::free(L->stack);
        if (L->base_ci) std::free(L->base_ci);
        std::free(L);
        delete g;
        return nullptr;
    }
    g->gcpaused = 0;
    const char* stress = std::getenv("NBLUA_GC_STRESS");
    // Enabled when the variable is set, not empty and does not start with '0', so "0" and "01"
    // leave it off and "1" turns it on.
    g->gcstress = stress && *stress && *stress != '0';
    // The first collection comes when allocated bytes reach four times the starting size.
    g->threshold = 4 * g->totalbytes;
    return L;
}

void lua_close(lua_State* L) {
    // Closing through any thread closes the whole state via its main thread.
    L = G(L)->mainthread;
    GlobalState* g = G(L);
    CloseUpvals(L, L->stack);
    L->errfunc = 0;
    // The stack is reset to the base frame so that __gc handlers run from a clean stack.
    L->ci = L->base_ci;
    L->base = L->top = L->ci->base;
    L->nCcalls = 0;
    g->closing = true;
    CallAllGCMeta(L);
    // No collection may start while FreeAll frees the objects.
    g->gcpaused = 1;
    FreeAll(L);
    Free(L, L->base_ci, sizeof(CallInfo) * L->size_ci);
    Free(L, L->stack, sizeof(Value) * L->stacksize);
    std::free(L);
    delete g;
}
