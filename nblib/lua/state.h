// Global state, threads, stacks and call records.
//
// A `lua_State` is one thread: its own value stack and call-record array.
// All threads of a state share one `GlobalState` (string table, registry,
// default metatables, collector). Pointers into a stack (frame bases, open
// upvalues) are corrected whenever the stack is reallocated.
#ifndef NBLIB_LUA_STATE_H
#define NBLIB_LUA_STATE_H

#include <vector>

#include "nblib/lua/object.h"

namespace nbl {

// Metamethod events; the first ones are cached as absent in Table::flags.
enum TMS {
    TM_INDEX,
    TM_NEWINDEX,
    TM_GC,
    TM_MODE,
    TM_EQ,
    TM_ADD,
    TM_SUB,
    TM_MUL,
    TM_DIV,
    TM_POW,
    TM_UNM,
    TM_LT,
    TM_LE,
    TM_CONCAT,
    TM_CALL,
    TM_N
};

// Call-record flags.
enum : uint8_t {
    CIST_LUA = 1,      // a Lua function
    CIST_C = 2,        // a C function
    CIST_FRESH = 4,    // a Lua frame entered from C: returning ends the VM run
    CIST_YIELDED = 8,  // a C function that yielded
    CIST_TAIL = 16,    // reached by a tail call
};

struct CallInfo {
    Value* func;
    Value* base;   // register 0 / first argument
    Value* top;    // frame top (Lua: base + maxstacksize)
    const Instruction* savedpc;
    int nresults;  // wanted results, LUA_MULTRET for all
    int tailcalls;
    uint8_t status;
};

// Thrown for a script error; the error object is on the thread's stack top.
struct LuaError {
    int status;
};

struct GlobalState {
    // string table
    std::vector<String*> strt;
    size_t strnuse = 0;
    // collector
    GCObject* allgc = nullptr;
    size_t totalbytes = 0;
    size_t threshold = 0;
    int gcpaused = 0;     // > 0 while compiling: no collection
    bool gcstress = false;
    bool gcrunning = false;
    bool closing = false;
    std::vector<Udata*> tobefnz;  // unreachable userdata whose __gc is due
    // roots
    Value registry;
    Table* defmeta[LUA_NUMTYPES] = {};
    Value defmetav[LUA_NUMTYPES] = {};  // the same tables as values (nil for nil)
    Table* root = nullptr;
    lua_State* mainthread = nullptr;
    String* tmname[TM_N] = {};
    String* nstring = nullptr;  // "n", for lua_getn
    String* memerrmsg = nullptr;
    int cdepth = 0;  // nested C++ calls of the interpreter, all threads
    lua_CFunction panic = nullptr;
    std::vector<char> buff;  // scratch for concatenation and formatting
};

}  // namespace nbl

struct lua_State : nbl::GCObject {
    nbl::Value* top;   // first free slot
    nbl::Value* base;  // base of the current frame
    nbl::GlobalState* g;
    nbl::CallInfo* ci;  // current call
    nbl::Value* stack;
    nbl::Value* stack_last;  // last usable slot (EXTRA_STACK more exist)
    int stacksize;
    nbl::CallInfo* base_ci;
    nbl::CallInfo* end_ci;
    int size_ci;
    int nCcalls;     // nested C calls (C stack depth)
    int baseCcalls;  // nCcalls when the current resume began
    nbl::Value gt;   // globals table
    nbl::UpVal* openupval;
    nbl::GCObject* gclist;
    ptrdiff_t errfunc;
    ptrdiff_t resumebase;  // slot where a running coroutine's function sat
    uint8_t hookmask;
    uint8_t allowhook;
    uint8_t inresume;
    int nprotect;  // active protected runs on this thread
    int basehookcount;
    int hookcount;
    lua_Hook hook;
    lua_CFunction resumeerror;  // see lua_atresumeerror
};

namespace nbl {

constexpr int kExtraStack = 5;
constexpr int kBasicStack = 2 * LUA_MINSTACK;
constexpr int kBasicCI = 8;
constexpr int kMaxCalls = 200;       // nested C calls
constexpr int kMaxStack = 1000000;   // stack slots of one thread
constexpr int kMaxCI = 100000;       // call records of one thread

inline GlobalState* G(lua_State* L) { return L->g; }
inline Table* Globals(lua_State* L) { return TableValue(&L->gt); }

inline void SetThread(Value* o, lua_State* th) { StorePointer(o, static_cast<GCObject*>(th), TTHREAD); }

// Stack management.
void GrowStack(lua_State* L, int n);
inline void CheckStack(lua_State* L, int n) {
    if ((char*)L->stack_last - (char*)L->top <= (ptrdiff_t)(n * sizeof(Value))) GrowStack(L, n);
}
inline void IncrTop(lua_State* L) {
    CheckStack(L, 1);
    L->top++;
}
inline ptrdiff_t SaveStack(lua_State* L, const Value* p) { return (const char*)p - (const char*)L->stack; }
inline Value* RestoreStack(lua_State* L, ptrdiff_t n) { return (Value*)((char*)L->stack + n); }
CallInfo* GrowCI(lua_State* L);
inline CallInfo* NextCI(lua_State* L) { return (L->ci + 1 == L->end_ci) ? GrowCI(L) : ++L->ci; }

lua_State* NewThread(lua_State* L);
void FreeThread(lua_State* L, lua_State* L1);

// Memory accounted to the collector.
void* Alloc(lua_State* L, size_t size);
void Free(lua_State* L, void* p, size_t size);
void* Realloc(lua_State* L, void* p, size_t oldsize, size_t newsize);  // p may be null
void AccountBytes(lua_State* L, ptrdiff_t delta);

// Collector.
void FullGC(lua_State* L);
inline void CheckGC(lua_State* L) {
    GlobalState* g = G(L);
    if ((g->totalbytes >= g->threshold || g->gcstress) && g->gcpaused == 0) FullGC(L);
}
void LinkObject(lua_State* L, GCObject* o, uint8_t tt);
void FreeAll(lua_State* L);  // at close
void CallAllGCMeta(lua_State* L);
size_t ObjectSize(GCObject* o);

// Pauses the collector for the lifetime of the guard.
struct GCPause {
    GlobalState* g;
    explicit GCPause(lua_State* L) : g(G(L)) { g->gcpaused++; }
    ~GCPause() { g->gcpaused--; }
    GCPause(const GCPause&) = delete;
    GCPause& operator=(const GCPause&) = delete;
};

// Metamethods.
const Value* GetTMByObj(lua_State* L, const Value* o, TMS event);
const Value* LookupTM(lua_State* L, Table* mt, TMS event);  // null when absent
// The handler of event in metatable mt; null when absent (and then cached
// as absent in the table's flags).
inline const Value* FastTM(lua_State* L, Table* mt, TMS event) {
    if (!mt || (mt->flags & (1u << event))) return nullptr;
    return LookupTM(L, mt, event);
}
Table* GetMetatable(lua_State* L, const Value* o);        // null for nil

// Upvalues.
UpVal* FindUpval(lua_State* L, Value* level);
void CloseUpvals(lua_State* L, Value* level);

// Calls (do.cpp).
void Call(lua_State* L, Value* func, int nresults);          // unprotected
int PCall(lua_State* L, Value* func, int nresults, ptrdiff_t errfunc);  // protected
int RawRunProtected(lua_State* L, void (*f)(lua_State*, void*), void* ud);
void SetErrorObj(lua_State* L, int status, Value* oldtop);
// Prepares a call: for a Lua function, sets up the frame (the VM then runs
// it: kPreLua); for a C function, runs it (kPreC) or notes that it yielded
// (kPreYield).
enum { kPreLua, kPreC, kPreYield };
int PreCall(lua_State* L, Value* func, int nresults);
Value* TryFuncTM(lua_State* L, Value* func);
void ShrinkCI(lua_State* L);
// Ends the current call: its results, from firstResult to top, go where the
// function was, as many as the caller wanted.
inline void PosCall(lua_State* L, Value* firstResult) {
    CallInfo* ci = L->ci;
    Value* res = ci->func;
    int wanted = ci->nresults;
    L->ci = ci - 1;
    L->base = L->ci->base;
    if (wanted == LUA_MULTRET) {
        while (firstResult < L->top) *res++ = *firstResult++;
        L->top = res;
    } else {
        for (int i = 0; i < wanted; i++) {
            if (firstResult < L->top)
                res[i] = *firstResult++;
            else
                SetNil(&res[i]);
        }
        L->top = res + wanted;
    }
}
void Execute(lua_State* L);  // runs the Lua frame L->ci (and its Lua callees)

// VM helpers usable by the API.
bool ToNumber(const Value* o, double* out);          // with string coercion
bool ToStringInPlace(lua_State* L, Value* o);        // number -> narrow string
bool ToWStringInPlace(lua_State* L, Value* o);       // number -> wide string
void GetTable(lua_State* L, const Value* t, const Value* key, Value* val);
void SetTable(lua_State* L, const Value* t, const Value* key, const Value* val);
bool LessThan(lua_State* L, const Value* l, const Value* r);
bool EqualObj(lua_State* L, const Value* a, const Value* b);
void Concat(lua_State* L, int total, int last);  // registers base+last-total+1 .. base+last
void Arith(lua_State* L, Value* ra, const Value* rb, const Value* rc, TMS op);

// Debug support (debug.cpp).
[[noreturn]] void TypeError(lua_State* L, const Value* o, const char* op);
[[noreturn]] void ConcatError(lua_State* L, const Value* p1, const Value* p2);
[[noreturn]] void ArithError(lua_State* L, const Value* p1, const Value* p2);
[[noreturn]] void OrderError(lua_State* L, const Value* p1, const Value* p2);
[[noreturn]] void ErrorMsg(lua_State* L);  // calls the error handler, throws LUA_ERRRUN
int CurrentLine(lua_State* L, CallInfo* ci);
void AddInfo(lua_State* L, const char* msg);  // pushes "chunk:line: msg"

const char* TypeName(int tt);
inline const char* TypeNameOf(const Value* o) { return TypeName(o->tt); }

}  // namespace nbl

#endif
