// Calls, returns, protected execution, errors and coroutines.
//
// Script errors are C++ exceptions (LuaError) carrying a status; the error
// object is on the stack top of the thread that raised it. They are caught
// only here: by protected calls, by resume and by the loaders.
#include <new>

#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

namespace nbl {

namespace {

// Counts nested C++ calls of the interpreter (per thread for the yield
// boundary, per state for the C stack limit).
struct CallDepth {
    // Thread whose nCcalls, and whose global state's cdepth, this guard raised; both are lowered
    // again when the guard is destroyed.
    lua_State* L;
    // Raises both counters first. At exactly kMaxCalls it raises a "C stack overflow" script
    // error, and the error path may nest further. Only from kMaxCalls plus one eighth does it
    // throw LUA_ERRERR without building a message; for a limit of 200 that is depth 225.
    explicit CallDepth(lua_State* l) : L(l) {
        L->nCcalls++;
        GlobalState* g = G(L);
        if (++g->cdepth >= kMaxCalls) {
            if (g->cdepth == kMaxCalls) {
                Release();
                L->nCcalls++;
                g->cdepth++;
                try {
                    RunError(L, "C stack overflow");
                } catch (...) {
                    // A constructor that throws never runs its destructor, so the counts raised
                    // above are undone by hand before the error goes on. The Release before the
                    // LUA_ERRERR throw does the same.
                    L->nCcalls--;
                    g->cdepth--;
                    throw;
                }
            } else if (g->cdepth >= kMaxCalls + (kMaxCalls >> 3)) {
                Release();
                throw LuaError{LUA_ERRERR};
            }
        }
    }
    void Release() {
        L->nCcalls--;
        G(L)->cdepth--;
    }
    ~CallDepth() { Release(); }
};

// Extra arguments of a vararg function go into the table `arg' (with n).
void AdjustVarargs(lua_State* L, Proto* p, Value* base) {
    // Missing fixed parameters are padded with nil, so `actual` ends at least equal to numparams
    // and the count of extras below is never negative.
    int nfix = p->numparams;
    int actual = static_cast<int>(L->top - base);
    if (actual < nfix) {
        CheckStack(L, nfix - actual);
        for (; actual < nfix; actual++) SetNil(L->top++);
    }
    actual -= nfix;
    // With 2 fixed parameters and 5 arguments there are 3 extras, copied to array slots 0..2, and
    // the count 3 is stored in the named field.
    Table* h = NewTable(L, actual, 1);
    for (int i = 0; i < actual; i++) h->array[i] = *(L->top - actual + i);
    SetNumber(TableSetStr(L, h, G(L)->nstring), actual);
    // The extras are popped, and the table takes the slot of the first extra, right after the
    // fixed parameters.
    L->top -= actual;
    SetTable(L->top, h);
    L->top++;
}

}  // namespace

Value* TryFuncTM(lua_State* L, Value* func) {
    // A non-function value is callable only through a TM_CALL metamethod that is itself a
    // function; anything else is a type error.
    const Value* tm = GetTMByObj(L, func, TM_CALL);
    if (tm->tt != TFUNCTION) TypeError(L, func, "call");
    Value tmv = *tm;
    // CheckStack may move the stack, so func is kept as an offset across the call.
    ptrdiff_t funcr = SaveStack(L, func);
    CheckStack(L, 1);
    func = RestoreStack(L, funcr);
    // Shifts the callee and its arguments up one slot and puts the handler in the callee's place,
    // so obj(a, b) becomes handler(obj, a, b).
    for (Value* p = L->top; p > func; p--) *p = *(p - 1);
    L->top++;
    *func = tmv;
    return func;
}

// For a Lua function only the frame is built and kPreLua returned; the caller must run Execute. A
// C function runs here. A negative return means it yielded: kPreYield is returned and the frame is
// left in place. Otherwise PosCall moves its n top values as results and kPreC is returned.
int PreCall(lua_State* L, Value* func, int nresults) {
    if (func->tt != TFUNCTION) func = TryFuncTM(L, func);
    Closure* cl = ClosureValue(func);
    if (!cl->isC) {
        Proto* p = cl->l.p;
        ptrdiff_t funcr = SaveStack(L, func);
        CheckStack(L, p->maxstacksize + p->numparams + 1);
        func = RestoreStack(L, funcr);
        if (p->is_vararg) {
            AdjustVarargs(L, p, func + 1);
            // AdjustVarargs can grow the stack, so func is restored once more.
            func = RestoreStack(L, funcr);
        }
        CallInfo* ci = NextCI(L);
        ci->func = func;
        L->base = ci->base = func + 1;
        ci->top = L->base + p->maxstacksize;
        ci->savedpc = p->code.data();
        ci->nresults = nresults;
        ci->tailcalls = 0;
        ci->status = CIST_LUA;
        // Registers between the arguments and the frame top start as nil, so the frame holds no
        // stale values.
        for (Value* st = L->top; st < ci->top; st++) SetNil(st);
        L->top = ci->top;
        return kPreLua;
    }
    ptrdiff_t funcr = SaveStack(L, func);
    CheckStack(L, LUA_MINSTACK);
    func = RestoreStack(L, funcr);
    CallInfo* ci = NextCI(L);
    ci->func = func;
    L->base = ci->base = func + 1;
    // A C function gets LUA_MINSTACK free slots above its arguments.
    ci->top = L->top + LUA_MINSTACK;
    ci->savedpc = nullptr;
    ci->nresults = nresults;
    ci->tailcalls = 0;
    ci->status = CIST_C;
    int n = cl->c.f(L);
    if (n < 0) return kPreYield;
    PosCall(L, L->top - n);
    return kPreC;
}

void Call(lua_State* L, Value* func, int nresults) {
    // The guard counts this nesting for the C stack limit and the yield check. It lowers the count
    // again on return or on a thrown error.
    CallDepth depth(L);
    int r = PreCall(L, func, nresults);
    if (r == kPreLua) {
        // Marks the frame as entered from this C++ call rather than from a call made inside
        // Execute.
        L->ci->status |= CIST_FRESH;
        Execute(L);
    }
}

int RawRunProtected(lua_State* L, void (*f)(lua_State*, void*), void* ud) {
    struct Protect {
        lua_State* L;
        // nprotect counts nested protected runs; the destructor lowers it on both the normal and
        // the exceptional path.
        explicit Protect(lua_State* l) : L(l) { L->nprotect++; }
        ~Protect() { L->nprotect--; }
    } protect(L);
    try {
        f(L, ud);
        return 0;
    } catch (LuaError& e) {
        return e.status;
    } catch (std::bad_alloc&) {
        SetString(L->top, G(L)->memerrmsg);
        L->top++;
        return LUA_ERRMEM;
    }
}

// Puts the error object for `status` at oldtop and leaves it as the only value from there. For
// other statuses it is the value the thrower left on the top.
void SetErrorObj(lua_State* L, int status, Value* oldtop) {
    switch (status) {
        case LUA_ERRMEM: SetString(oldtop, G(L)->memerrmsg); break;
        case LUA_ERRERR: SetString(oldtop, NewString(L, "error in error handling")); break;
        default: *oldtop = *(L->top - 1); break;
    }
    L->top = oldtop + 1;
}

namespace {
struct CallArgs {
    Value* func;
    int nresults;
};
void CallBody(lua_State* L, void* ud) {
    auto* c = static_cast<CallArgs*>(ud);
    Call(L, c->func, c->nresults);
}
}  // namespace

int PCall(lua_State* L, Value* func, int nresults, ptrdiff_t errfunc) {
    // Kept as offsets, since the stack and the CallInfo array may be reallocated during the call.
    ptrdiff_t oldtop = SaveStack(L, func);
    ptrdiff_t oldci = L->ci - L->base_ci;
    int oldnCcalls = L->nCcalls;
    int oldcdepth = G(L)->cdepth;
    uint8_t oldallowhook = L->allowhook;
    ptrdiff_t olderrfunc = L->errfunc;
    L->errfunc = errfunc;
    CallArgs args{func, nresults};
    int status = RawRunProtected(L, CallBody, &args);
    // On failure the thread is rewound: upvalues above the callee are closed, the error object
    // replaces the callee, and the counters, frame, base and hook flag are restored.
    if (status != 0) {
        Value* top = RestoreStack(L, oldtop);
        CloseUpvals(L, top);
        SetErrorObj(L, status, top);
        L->nCcalls = oldnCcalls;
        G(L)->cdepth = oldcdepth;
        L->ci = L->base_ci + oldci;
        L->base = L->ci->base;
        L->allowhook = oldallowhook;
        ShrinkCI(L);
    }
    // The previous error handler is restored on success and failure alike.
    L->errfunc = olderrfunc;
    return status;
}

[[noreturn]] void ThrowError(lua_State*, int status) { throw LuaError{status}; }

// ------------------------------------------------------------- coroutines

namespace {

void ResumeBody(lua_State* L, void* ud) {
    int nargs = *static_cast<int*>(ud);
    CallInfo* ci = L->ci;
    if (ci->status & CIST_YIELDED) {
        ci->status &= ~CIST_YIELDED;
        PosCall(L, L->top - nargs);  // the resume's values are the yield's results
        // After the yielding C function is finished, a Lua frame below it continues in the
        // interpreter.
        if (L->ci->status & CIST_LUA) Execute(L);
    } else {
        // On a first resume the function lies just below its nargs arguments.
        Value* func = L->top - nargs - 1;
        if (PreCall(L, func, LUA_MULTRET) == kPreLua) {
            L->ci->status |= CIST_FRESH;
            Execute(L);
        }
    }
}

// Calls the thread's resume error function over the error object on the top,
// which its result replaces.
void ResumeErrorBody(lua_State* L, void*) {
    // The handler is placed under the error object and called with it as its one argument, keeping
    // one result.
    lua_pushcfunction(L, L->resumeerror);
    lua_insert(L, -2);
    lua_call(L, 1, 1);
}

int ResumeError(lua_State* L, int nargs, const char* msg) {
    // Drops at most the values above the frame base: with nargs 3 and 2 values there, both go. It
    // then pushes the message and returns LUA_ERRRUN without running anything.
    int avail = static_cast<int>(L->top - L->base);
    L->top -= (nargs < avail ? nargs : avail);
    SetString(L->top, NewString(L, msg));
    IncrTop(L);
    return LUA_ERRRUN;
}

}  // namespace

}  // namespace nbl

using namespace nbl;

int lua_resume(lua_State* L, int nargs) {
    CallInfo* ci = L->ci;
    bool continuing = (ci->status & CIST_YIELDED) != 0;
    // A coroutine cannot be resumed while it is running (inresume), or when it is neither yielded
    // nor at its base frame.
    if (L->inresume || (!continuing && ci != L->base_ci))
        return ResumeError(L, nargs, "cannot resume non-suspended coroutine");
    // A fresh coroutine needs its function below the arguments; nargs equal to or above the values
    // present means there is none.
    if (!continuing && nargs >= L->top - L->base) return ResumeError(L, nargs, "cannot resume dead coroutine");
    if (G(L)->cdepth >= kMaxCalls) return ResumeError(L, nargs, "C stack overflow");
    // Slot of the coroutine's function, recorded on the first resume only and kept across yields;
    // on error the stack is cut back to it.
    if (!continuing) L->resumebase = SaveStack(L, L->top - nargs - 1);
    int oldbase = L->baseCcalls;
    ptrdiff_t olderrfunc = L->errfunc;
    int oldcdepth = G(L)->cdepth;
    // lua_yield compares nCcalls against this base to detect C calls entered since this resume.
    L->baseCcalls = L->nCcalls;
    L->errfunc = 0;
    L->inresume = 1;
    // The resume counts as one C level toward kMaxCalls while it runs; cdepth is put back right
    // after.
    G(L)->cdepth++;
    int status = RawRunProtected(L, ResumeBody, &nargs);
    G(L)->cdepth = oldcdepth;
    L->inresume = 0;
    // The handler's own status is ignored; the status returned stays the coroutine's.
    if (status == LUA_ERRRUN && L->resumeerror) {
        // the failed calls are still on the stack; a failure of the function
        // itself leaves its own error object instead
        RawRunProtected(L, ResumeErrorBody, nullptr);
    }
    if (status != 0) {
        // the coroutine is dead: unwind it and leave the error object where
        // its function was
        Value* rb = RestoreStack(L, L->resumebase);
        CloseUpvals(L, rb);
        SetErrorObj(L, status, rb);
        // The coroutine goes back to its base frame with no C calls counted.
        L->ci = L->base_ci;
        L->base = L->ci->base;
        L->nCcalls = L->baseCcalls;
        ShrinkCI(L);
    }
    L->baseCcalls = oldbase;
    L->errfunc = olderrfunc;
    // A collection point, taken only after the coroutine's state is consistent again.
    CheckGC(L);
    return status;
}

int lua_yield(lua_State* L, int nresults) {
    // Yielding is allowed only inside a resume and with no C call nested since it began, that is
    // with nCcalls not above baseCcalls.
    if (!L->inresume || L->nCcalls > L->baseCcalls)
        RunError(L, "attempt to yield across metamethod/C-call boundary");
    CallInfo* ci = L->ci;
    if (ci->status & CIST_C) {
        // From a C function, the nresults values on the top are moved down to the frame base and
        // the top is set just above them. If they already start at the base, nothing moves.
        Value* from = L->top - nresults;
        if (from > ci->base) {
            for (int i = 0; i < nresults; i++) ci->base[i] = from[i];
            L->top = ci->base + nresults;
        }
    }
    ci->status |= CIST_YIELDED;
    // PreCall takes this negative result as kPreYield and leaves the frame in place, marked, for
    // ResumeBody to finish on the next resume.
    return -1;
}

int lua_issuspended(lua_State* L) { return (L->ci->status & CIST_YIELDED) != 0; }

lua_CFunction lua_atresumeerror(lua_State* L, lua_CFunction f) {
    // Returns the previous handler so a caller can restore it; while the handler is null,
    // lua_resume calls none.
    lua_CFunction old = L->resumeerror;
    L->resumeerror = f;
    return old;
}
