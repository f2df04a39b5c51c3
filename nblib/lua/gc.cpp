// Memory accounting and the collector: stop-the-world mark and sweep.
//
// Collections happen only at collection points (CheckGC), when the bytes in
// use reach the threshold; afterwards the threshold is twice the bytes still
// in use. Weak tables are cleared after marking; unreachable userdata with a
// "__gc" metamethod are kept one more cycle and their handlers run after the
// sweep.
#include <cstdlib>
#include <new>

#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

namespace nbl {

void SweepStrings(lua_State* L, bool all);
void Collect(lua_State* L, bool finalize);
void FreeTable(lua_State* L, Table* t);
// Tag that replaces the type of a collectable key in a node whose value is nil or was cleared.
constexpr int TDEADKEY = 12;

void* Alloc(lua_State* L, size_t size) {
    // A zero-size request still gets a one-byte block, so a successful call never returns null;
    // the byte count kept is the requested size.
    void* p = std::malloc(size ? size : 1);
    if (!p) {
        // Collect once and retry before giving up.
        GlobalState* g = G(L);
        // Retries after a collection only when collection is not paused and none is running.
        // Collect(false) queues finalizers without running them.
        if (g->gcpaused == 0 && !g->gcrunning) {
            Collect(L, false);  // no script code in the middle of an allocation
            p = std::malloc(size ? size : 1);
        }
        if (!p) {
            // The memory error message is left on the top for the protected run that catches
            // LUA_ERRMEM.
            SetString(L->top, G(L)->memerrmsg);
            L->top++;
            throw LuaError{LUA_ERRMEM};
        }
    }
    G(L)->totalbytes += size;
    return p;
}

void* Realloc(lua_State* L, void* p, size_t oldsize, size_t newsize) {
    // A new size of zero frees the block and returns null.
    if (newsize == 0) {
        Free(L, p, oldsize);
        return nullptr;
    }
    void* np = std::realloc(p, newsize);
    // Unlike Alloc, no collection is tried before failing.
    if (!np) {
        SetString(L->top, G(L)->memerrmsg);
        L->top++;
        throw LuaError{LUA_ERRMEM};
    }
    GlobalState* g = G(L);
    // Only the difference is counted: growing from 100 to 160 bytes adds 60.
    g->totalbytes = g->totalbytes - oldsize + newsize;
    return np;
}

// size must match what was counted at allocation, or totalbytes drifts; ObjectSize recomputes it
// for variable-size objects.
void Free(lua_State* L, void* p, size_t size) {
    std::free(p);
    G(L)->totalbytes -= size;
}

// Adjusts the count for memory not allocated through these functions; delta may be negative.
void AccountBytes(lua_State* L, ptrdiff_t delta) { G(L)->totalbytes += delta; }

// New objects go at the head of allgc, unmarked; the sweep in Collect walks this list.
void LinkObject(lua_State* L, GCObject* o, uint8_t tt) {
    GlobalState* g = G(L);
    o->tt = tt;
    o->marked = 0;
    o->gcnext = g->allgc;
    g->allgc = o;
}

Proto* NewProto(lua_State* L) {
    void* mem = Alloc(L, sizeof(Proto));
    // Built with placement new in Alloc's memory, so FreeObject runs the destructor explicitly
    // before Free.
    Proto* p = new (mem) Proto();
    LinkObject(L, p, TPROTO);
    return p;
}

static size_t ClosureSize(bool isC, int n) {
    // The Closure struct already holds one upvalue slot, so only n-1 more are added. A C closure
    // with 3 upvalues takes sizeof(Closure) + 2 * sizeof(Value); 0 or 1 upvalues add nothing.
    size_t extra = n > 1 ? static_cast<size_t>(n - 1) : 0;
    return sizeof(Closure) + extra * (isC ? sizeof(Value) : sizeof(UpVal*));
}

Closure* NewCClosure(lua_State* L, int n, Table* env) {
    Closure* c = static_cast<Closure*>(Alloc(L, ClosureSize(true, n)));
    c->isC = 1;
    c->nupvalues = static_cast<uint8_t>(n);
    c->gclist = nullptr;
    c->env = env;
    c->c.f = nullptr;
    // Upvalues start nil, so marking never reads an uninitialized slot.
    for (int i = 0; i < n; i++) SetNil(&c->c.upvalue[i]);
    LinkObject(L, c, TFUNCTION);
    return c;
}

Closure* NewLClosure(lua_State* L, int n, Table* env) {
    Closure* c = static_cast<Closure*>(Alloc(L, ClosureSize(false, n)));
    c->isC = 0;
    c->nupvalues = static_cast<uint8_t>(n);
    c->gclist = nullptr;
    c->env = env;
    c->l.p = nullptr;
    // TraverseClosure skips null upvalue slots until they are filled.
    for (int i = 0; i < n; i++) c->l.upvals[i] = nullptr;
    LinkObject(L, c, TFUNCTION);
    return c;
}

// Open upvalues live in their thread's list, not in the object list; they
// join it when closed.
UpVal* NewUpVal(lua_State* L) {
    UpVal* u = static_cast<UpVal*>(Alloc(L, sizeof(UpVal)));
    u->gcnext = nullptr;
    u->tt = TUPVAL;
    u->marked = 0;
    // v pointing at its own value is the closed state, the test TraverseClosure uses; FindUpval
    // repoints it at a stack slot.
    u->v = &u->value;
    SetNil(&u->value);
    u->next = nullptr;
    return u;
}

Udata* NewUdata(lua_State* L, size_t size) {
    // Sizes above 2^40 bytes are refused with a script error before the header size is added.
    if (size > ((size_t)1 << 40)) RunError(L, "not enough memory");
    Udata* u = static_cast<Udata*>(Alloc(L, sizeof(Udata) + size));
    u->box = 0;
    u->finalized = 0;
    // Uses defmeta[TUSERDATA] when set, else root.
    u->metatable = G(L)->defmeta[TUSERDATA] ? G(L)->defmeta[TUSERDATA] : G(L)->root;
    u->len = size;
    LinkObject(L, u, TUSERDATA);
    return u;
}

// Open upvalues are kept sorted by stack address, highest first, so the walk stops at the first
// one below level. One already open for the slot is shared; otherwise a new one is inserted in
// order. With open slots 7, 5 and 2 and level 4, it goes between 5 and 2.
UpVal* FindUpval(lua_State* L, Value* level) {
    UpVal** pp = &L->openupval;
    UpVal* p;
    while ((p = *pp) != nullptr && p->v >= level) {
        if (p->v == level) return p;
        pp = &p->next;
    }
    UpVal* u = NewUpVal(L);
    u->v = level;
    u->next = p;
    *pp = u;
    return u;
}

void CloseUpvals(lua_State* L, Value* level) {
    UpVal* u;
    // Because of that order, every open upvalue at or above level is at the front. Each one gets
    // its value copied in, becomes closed and joins the object list, so the collector can free it.
    while ((u = L->openupval) != nullptr && u->v >= level) {
        u->value = *u->v;
        u->v = &u->value;
        L->openupval = u->next;
        LinkObject(L, u, TUPVAL);
    }
}

// Only functions and userdata have a variable size here; other types return 0 and are freed with
// their own size in FreeObject.
size_t ObjectSize(GCObject* o) {
    switch (o->tt) {
        case TFUNCTION: {
            Closure* c = static_cast<Closure*>(o);
            return ClosureSize(c->isC, c->nupvalues);
        }
        case TUSERDATA: return sizeof(Udata) + static_cast<Udata*>(o)->len;
        default: return 0;
    }
}

// ---------------------------------------------------------------- marking

namespace {

struct Marker {
    lua_State* L;
    GlobalState* g;
    std::vector<GCObject*> gray;
    std::vector<Table*> weak;  // weak tables found while marking

    // Bit 1 of marked is the mark, and checking it keeps any object from being queued twice.
    // Strings hold no references, so they are never queued.
    void MarkObject(GCObject* o) {
        if (o->marked & 1) return;
        o->marked |= 1;
        if (o->tt != TSTRING && o->tt != TWSTRING) gray.push_back(o);
    }
    void MarkValue(const Value* v) {
        // Follows only tags from TSTRING to TWSTRING, except TLIGHTUD.
        if (v->tt >= TSTRING && v->tt <= TWSTRING && v->tt != TLIGHTUD) MarkObject(v->gc);
    }
    void MarkTable(Table* t) {
        if (t) MarkObject(t);
    }

    void TraverseTable(Table* h) {
        MarkTable(h->metatable);
        bool weakkey = false, weakvalue = false;
        // A "__mode" string containing k or v (or both) makes keys or values weak; bits 4 and 8 of
        // marked record this for ClearWeak.
        const Value* mode = FastTM(L, h->metatable, TM_MODE);
        if (mode && mode->tt == TSTRING) {
            const char* m = StrValue(mode)->data();
            weakkey = std::strchr(m, 'k') != nullptr;
            weakvalue = std::strchr(m, 'v') != nullptr;
            if (weakkey || weakvalue) {
                h->marked = (h->marked & ~(4 | 8)) | (weakkey ? 4 : 0) | (weakvalue ? 8 : 0);
                weak.push_back(h);
            }
        }
        // Weak values in the array part stay unmarked, except strings, which the loop at the end
        // marks.
        if (!weakvalue)
            for (int i = 0; i < h->sizearray; i++) MarkValue(&h->array[i]);
        for (int i = h->sizenode() - 1; i >= 0; i--) {
            Node* n = &h->node[i];
            if (n->val.tt == TNIL) {
                // an empty node's key can be anything that died
                if (IsCollectable(&n->key) && n->key.tt != TNIL) n->key.tt = TDEADKEY;
                continue;
            }
            // Weak keys and values are marked only when they are strings, which are never cleared.
            if (!weakkey || n->key.tt == TSTRING || n->key.tt == TWSTRING) MarkValue(&n->key);
            if (!weakvalue || n->val.tt == TSTRING || n->val.tt == TWSTRING) MarkValue(&n->val);
        }
        if (weakvalue)  // strings in weak tables are values, never cleared
            for (int i = 0; i < h->sizearray; i++)
                if (h->array[i].tt == TSTRING || h->array[i].tt == TWSTRING) MarkValue(&h->array[i]);
    }

    void TraverseProto(Proto* f) {
        // Source, constants, upvalue and local names and nested prototypes stay alive as long as
        // the prototype.
        if (f->source) MarkObject(f->source);
        for (auto& k : f->k) MarkValue(&k);
        for (auto* s : f->upvalues)
            if (s) MarkObject(s);
        for (auto* p : f->p)
            if (p) MarkObject(p);
        for (auto& lv : f->locvars)
            if (lv.varname) MarkObject(lv.varname);
    }

    void TraverseClosure(Closure* cl) {
        if (cl->env) MarkTable(cl->env);
        if (cl->isC) {
            for (int i = 0; i < cl->nupvalues; i++) MarkValue(&cl->c.upvalue[i]);
        } else {
            if (cl->l.p) MarkObject(cl->l.p);
            for (int i = 0; i < cl->nupvalues; i++) {
                UpVal* u = cl->l.upvals[i];
                if (!u) continue;
                // A closed upvalue is an object of its own; for an open one only its stack value
                // is marked.
                if (u->v == &u->value) {
                    MarkObject(u);
                } else {
                    MarkValue(u->v);  // open: its value lives on a stack
                }
            }
        }
    }

    void TraverseThread(lua_State* th) {
        MarkValue(&th->gt);
        // Live values are below the top; a running Lua frame keeps its
        // registers up to its frame top. What lies above is stale: cleared.
        Value* lim = th->top;
        if ((th->ci->status & CIST_LUA) && th->ci->top > lim) lim = th->ci->top;
        Value* o = th->stack;
        for (; o < lim; o++) MarkValue(o);
        // Slots from the limit up to stack_last + kExtraStack are cleared, so no stale reference
        // stays above it.
        for (; o < th->stack_last + kExtraStack; o++) SetNil(o);
        for (UpVal* u = th->openupval; u; u = u->next) MarkValue(u->v);
    }

    void Propagate() {
        // Gray objects are taken last-in first-out until none remain; each traversal may queue
        // more.
        while (!gray.empty()) {
            GCObject* o = gray.back();
            gray.pop_back();
            switch (o->tt) {
                case TTABLE: TraverseTable(static_cast<Table*>(o)); break;
                case TFUNCTION: TraverseClosure(static_cast<Closure*>(o)); break;
                case TUSERDATA: MarkTable(static_cast<Udata*>(o)->metatable); break;
                case TTHREAD: TraverseThread(reinterpret_cast<lua_State*>(o)); break;
                case TPROTO: TraverseProto(static_cast<Proto*>(o)); break;
                case TUPVAL: MarkValue(static_cast<UpVal*>(o)->v); break;
                default: break;
            }
        }
    }

    // The roots are the main and running threads, the registry, the default metatables, root, the
    // metamethod names, nstring, the memory error message and the userdata waiting for "__gc".
    void MarkRoots(lua_State* running) {
        MarkObject(g->mainthread);
        MarkObject(running);
        MarkValue(&g->registry);
        for (Table* t : g->defmeta)
            if (t) MarkObject(t);
        MarkTable(g->root);
        for (String* s : g->tmname)
            if (s) MarkObject(s);
        if (g->nstring) MarkObject(g->nstring);
        if (g->memerrmsg) MarkObject(g->memerrmsg);
        for (Udata* u : g->tobefnz) MarkObject(u);
    }
};

bool IsCleared(const Value* v) {
    // Non-collectable values and strings are never cleared; any other value is cleared when its
    // object stayed unmarked.
    if (!IsCollectable(v) || v->tt == TSTRING || v->tt == TWSTRING) return false;
    return !(v->gc->marked & 1);
}

void ClearWeak(std::vector<Table*>& weak) {
    for (Table* h : weak) {
        bool weakkey = h->marked & 4, weakvalue = h->marked & 8;
        if (weakvalue)
            for (int i = 0; i < h->sizearray; i++)
                if (IsCleared(&h->array[i])) SetNil(&h->array[i]);
        for (int i = h->sizenode() - 1; i >= 0; i--) {
            Node* n = &h->node[i];
            if (n->val.tt == TNIL) continue;
            // An entry goes when its weak key or weak value died, such as a weak-key entry keyed
            // by an unreachable table. Its value becomes nil, and a collectable key is tagged
            // dead.
            if ((weakkey && IsCleared(&n->key)) || (weakvalue && IsCleared(&n->val))) {
                SetNil(&n->val);
                if (IsCollectable(&n->key)) n->key.tt = TDEADKEY;
            }
        }
        // The weak bits are cleared, so the next cycle decides again from the mode found then.
        h->marked &= ~(4 | 8);
    }
}

void FreeObject(lua_State* L, GCObject* o) {
    // Strings are not freed here; SweepStrings frees them.
    switch (o->tt) {
        case TTABLE: FreeTable(L, static_cast<Table*>(o)); break;
        case TFUNCTION: Free(L, o, ObjectSize(o)); break;
        case TUSERDATA: Free(L, o, ObjectSize(o)); break;
        case TUPVAL: Free(L, o, sizeof(UpVal)); break;
        case TPROTO: {
            Proto* p = static_cast<Proto*>(o);
            p->~Proto();
            Free(L, p, sizeof(Proto));
            break;
        }
        case TTHREAD: FreeThread(L, reinterpret_cast<lua_State*>(o)); break;
        default: break;
    }
}

bool HasGCMeta(lua_State* L, Udata* u) {
    const Value* tm = FastTM(L, u->metatable, TM_GC);
    return tm && tm->tt == TFUNCTION;
}

// Runs the pending "__gc" handlers, each protected; their errors are dropped.
void RunFinalizers(lua_State* L) {
    GlobalState* g = G(L);
    // No collection runs meanwhile (gcrunning), so the list only shrinks here.
    std::vector<Udata*> due;
    // Taking the whole list first leaves g->tobefnz empty while the handlers run.
    due.swap(g->tobefnz);
    for (Udata* u : due) {
        const Value* tm = FastTM(L, u->metatable, TM_GC);
        if (!tm || tm->tt != TFUNCTION) continue;
        CheckStack(L, 3);
        Value* func = L->top;
        func[0] = *tm;
        SetUdata(&func[1], u);
        L->top += 2;
        uint8_t oldhook = L->allowhook;
        // Hooks are off while each handler runs.
        L->allowhook = 0;
        // Each handler gets the userdata as its one argument and no results. A failed handler
        // leaves its error object at func, and that object is dropped.
        int status = PCall(L, func, 0, 0);
        L->allowhook = oldhook;
        if (status != 0) L->top = func;  // drop the error object
    }
}

}  // namespace

void FullGC(lua_State* L) { Collect(L, true); }

// A collection; the "__gc" handlers it finds due run at its end unless
// `finalize` is false (then at the next collection that runs them).
void Collect(lua_State* L, bool finalize) {
    GlobalState* g = G(L);
    // A call while a collection runs does nothing.
    if (g->gcrunning) return;
    g->gcrunning = true;
    Marker m{L, g, {}, {}};
    m.MarkRoots(L);
    m.Propagate();
    // Unreachable userdata with a handler survive this cycle to be finalized.
    for (GCObject* o = g->allgc; o; o = o->gcnext) {
        if (o->tt != TUSERDATA || (o->marked & 1)) continue;
        Udata* u = static_cast<Udata*>(o);
        if (u->finalized || !HasGCMeta(L, u)) continue;
        u->finalized = 1;
        g->tobefnz.push_back(u);
    }
    // Marking them again keeps them, and all they reach, alive until their handlers run, so weak
    // entries pointing at them survive this cycle.
    for (Udata* u : g->tobefnz) m.MarkObject(u);
    m.Propagate();
    // Weak entries are cleared only after both marking passes.
    ClearWeak(m.weak);
    // sweep; dead threads are freed afterwards, as freeing one closes its
    // upvalues into the object list
    std::vector<lua_State*> deadThreads;
    GCObject** p = &g->allgc;
    while (GCObject* o = *p) {
        // Survivors are unmarked for the next cycle; the rest are unlinked and freed.
        if (o->marked & 1) {
            o->marked = 0;
            p = &o->gcnext;
        } else {
            *p = o->gcnext;
            if (o->tt == TTHREAD)
                deadThreads.push_back(reinterpret_cast<lua_State*>(o));
            else
                FreeObject(L, o);
        }
    }
    for (lua_State* th : deadThreads) FreeThread(L, th);
    SweepStrings(L, false);
    g->mainthread->marked = 0;  // not in the object list
    // The next collection comes when the bytes in use double: 3 MB still in use gives a threshold
    // of 6 MB.
    g->threshold = 2 * g->totalbytes;
    // The shared buffer is released when it has grown past 4096 bytes.
    if (finalize && g->buff.capacity() > 4096) std::vector<char>().swap(g->buff);  // not while in use
    if (finalize) RunFinalizers(L);
    g->gcrunning = false;
}

// At close: every userdata's "__gc" runs, then everything is freed.
void CallAllGCMeta(lua_State* L) {
    GlobalState* g = G(L);
    g->gcrunning = true;
    // Every userdata with "__gc" not yet finalized is queued, reachable or not.
    for (GCObject* o = g->allgc; o; o = o->gcnext) {
        if (o->tt != TUSERDATA) continue;
        Udata* u = static_cast<Udata*>(o);
        if (u->finalized || !HasGCMeta(L, u)) continue;
        u->finalized = 1;
        g->tobefnz.push_back(u);
    }
    RunFinalizers(L);
    g->gcrunning = false;
}

void FreeAll(lua_State* L) {
    GlobalState* g = G(L);
    // Each object is unlinked from the head before it is freed, so objects linked while freeing
    // are freed by the same loop.
    while (GCObject* o = g->allgc) {
        g->allgc = o->gcnext;
        FreeObject(L, o);
    }
    // All strings are freed last.
    SweepStrings(L, true);
}

}  // namespace nbl
