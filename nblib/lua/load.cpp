// Loading and dumping chunks: source text and precompiled chunks both come
// through lua_load; the collector is paused while a chunk is built.
#include "nblib/lua/compile.h"
#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

using namespace nbl;

namespace {

// Carries the reader wrapper and the chunk name through the single untyped argument that
// RawRunProtected passes to LoadBody.
struct LoadArgs {
    ChunkInput* in;
    const char* name;
};

void LoadBody(lua_State* L, void* ud) {
    auto* a = static_cast<LoadArgs*>(ud);
    GCPause pause(L);
    // A first byte of 27 selects the precompiled-chunk reader; any other first byte is compiled as
    // source text.
    Proto* f = (a->in->Peek() == 27) ? UndumpChunk(L, *a->in, a->name) : CompileSource(L, *a->in, a->name);
    Closure* cl = NewLClosure(L, f->nups, Globals(L));
    cl->l.p = f;
    // Each upvalue slot gets its own fresh UpVal object, linked into the collector's object list,
    // before the closure is pushed onto the stack.
    for (int i = 0; i < f->nups; i++) {
        UpVal* u = NewUpVal(L);
        LinkObject(L, u, TUPVAL);
        cl->l.upvals[i] = u;
    }
    SetClosure(L->top, cl);
    IncrTop(L);
}

bool BigEndianMachine() {
    const uint16_t probe = 1;
    return *reinterpret_cast<const uint8_t*>(&probe) == 0;
}

}  // namespace

int lua_load(lua_State* L, lua_Chunkreader reader, void* data, const char* chunkname) {
    ChunkInput in(L, reader, data);
    LoadArgs args{&in, chunkname ? chunkname : "?"};
    // The top and call-info positions are kept as offsets from the stack and call bases, so the
    // failure path can rebuild the pointers from them.
    ptrdiff_t oldtop = SaveStack(L, L->top);
    ptrdiff_t oldci = L->ci - L->base_ci;
    int status = RawRunProtected(L, LoadBody, &args);
    // On failure the error object is placed at the saved top, and the call info and base go back
    // to what they were before the load.
    if (status != 0) {
        Value* top = RestoreStack(L, oldtop);
        SetErrorObj(L, status, top);
        L->ci = L->base_ci + oldci;
        L->base = L->ci->base;
    }
    CheckGC(L);
    return status;
}

int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data) {
    const Value* o = L->top - 1;
    // Returns 1 without writing anything when the stack is empty, when the top value is not a
    // function, or when it is a C function.
    if (L->top <= L->base || o->tt != TFUNCTION || ClosureValue(o)->isC) return 1;
    return DumpChunk(L, ClosureValue(o)->l.p, writer, data, BigEndianMachine());
}
