// Values and collectable objects of the script language.
//
// A value is 16 bytes: an 8-byte payload and a type tag. Collectable objects
// share a small header (`GCObject`) that links every object of a state into
// one list walked by the collector. Objects are created only through the
// New* calls below, which account their size to the state's collector; a new
// object is not anchored anywhere, so the caller stores it in a reachable
// place (the stack, a table, a prototype) before the next collection point.
// The collector runs only at collection points (`CheckGC`), never inside an
// allocation, and is paused while a chunk is compiled or undumped.
#ifndef NBLIB_LUA_OBJECT_H
#define NBLIB_LUA_OBJECT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nblib/lua/lua.h"

namespace nbl {

using Instruction = uint32_t;

// Type tags of values (as lua_type gives them) and of internal objects.
enum : uint8_t {
    TNIL = LUA_TNIL,
    TBOOLEAN = LUA_TBOOLEAN,
    TLIGHTUD = LUA_TLIGHTUSERDATA,
    TNUMBER = LUA_TNUMBER,
    TSTRING = LUA_TSTRING,
    TTABLE = LUA_TTABLE,
    TFUNCTION = LUA_TFUNCTION,
    TUSERDATA = LUA_TUSERDATA,
    TTHREAD = LUA_TTHREAD,
    TWSTRING = LUA_TWSTRING,
    TPROTO = 10,  // objects only, never values
    TUPVAL = 11,
};

struct GCObject {
    GCObject* gcnext;  // every object of the state, for the sweep
    uint8_t tt;        // type tag
    uint8_t marked;    // collector bits
};

struct String;
struct Table;
struct Closure;
struct Udata;
struct Proto;
struct UpVal;

// A value: payload and tag. Wide and narrow strings are both `String`
// objects, told apart by the tag (TSTRING / TWSTRING).
struct Value {
    union {
        GCObject* gc;
        void* p;
        double n;
        int b;
    };
    int tt;
};
static_assert(sizeof(Value) == 16, "a value must fit in 16 bytes");

// Interned string, narrow (bytes) or wide (16-bit units). The characters
// follow the header and end with a zero char / zero unit not counted in len.
struct String : GCObject {
    uint8_t wide;      // 1 for a wide string
    uint8_t reserved;  // free for the lexer (reserved-word index), 0 otherwise
    uint32_t hash;
    String* hnext;     // chain of the string table
    size_t len;        // bytes, or units for a wide string

    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
    char* data() { return reinterpret_cast<char*>(this + 1); }
    const uint16_t* wdata() const { return reinterpret_cast<const uint16_t*>(this + 1); }
    uint16_t* wdata() { return reinterpret_cast<uint16_t*>(this + 1); }
};

// Hash part node of a table.
struct Node {
    Value val;
    Value key;
    Node* next;  // collision chain
};

// Table: array part for keys 1..sizearray, hash part of 2^lsizenode nodes.
struct Table : GCObject {
    uint8_t lsizenode;
    uint32_t flags;      // bit e set: metamethod e known absent (cache)
    Table* metatable;    // never null: the type default or the root table
    Value* array;
    int sizearray;
    Node* node;
    Node* lastfree;      // all free positions are below this
    GCObject* gclist;    // collector work list
    int sizenode() const { return 1 << lsizenode; }
};

// Local variable debug record of a prototype.
struct LocVar {
    String* varname;
    int startpc;  // first point where the variable is active
    int endpc;    // first point where it is dead
};

// Function prototype, filled by the compiler or the chunk loader. The arrays
// are plain vectors: resize them and fill them in place. Every String*, Proto*
// and collectable constant stored here must be created on the same state.
struct Proto : GCObject {
    std::vector<Instruction> code;
    std::vector<int> lineinfo;      // source line per instruction (may be empty)
    std::vector<Value> k;           // constants: nil, number, string, wide string
    std::vector<Proto*> p;          // nested functions
    std::vector<LocVar> locvars;
    std::vector<String*> upvalues;  // upvalue names (may be empty)
    String* source = nullptr;       // chunk name
    int lineDefined = 0;
    uint8_t nups = 0;
    uint8_t numparams = 0;
    uint8_t is_vararg = 0;
    uint8_t maxstacksize = 0;
    GCObject* gclist = nullptr;
};

// Upvalue: open while its variable lives on a stack (v points there), closed
// once the variable's scope ended (v points at `value`).
struct UpVal : GCObject {
    Value* v;
    Value value;
    UpVal* next;  // open list of the thread, sorted by stack level, highest first
};

// Closure: a Lua function (proto + upvalue objects) or a C function (+ values).
struct Closure : GCObject {
    uint8_t isC;
    uint8_t nupvalues;
    GCObject* gclist;
    Table* env;  // globals of the function
    union {
        struct {
            lua_CFunction f;
            Value upvalue[1];
        } c;
        struct {
            Proto* p;
            UpVal* upvals[1];
        } l;
    };
};

// Full userdata. The block follows the header, aligned for any type. A box
// holds one pointer in its block; lua_touserdata gives that pointer.
struct alignas(16) Udata : GCObject {
    uint8_t box;
    uint8_t finalized;  // its __gc already ran (or is queued)
    Table* metatable;
    size_t len;
    void* block() { return reinterpret_cast<char*>(this) + sizeof(Udata); }
};

// ---- value access ----
inline bool IsNil(const Value* o) { return o->tt == TNIL; }
inline bool IsNumber(const Value* o) { return o->tt == TNUMBER; }
inline bool IsString(const Value* o) { return o->tt == TSTRING; }
inline bool IsWString(const Value* o) { return o->tt == TWSTRING; }
inline bool IsAnyString(const Value* o) { return o->tt == TSTRING || o->tt == TWSTRING; }
inline bool IsTable(const Value* o) { return o->tt == TTABLE; }
inline bool IsFunction(const Value* o) { return o->tt == TFUNCTION; }
inline bool IsCollectable(const Value* o) { return o->tt >= TSTRING && o->tt != TLIGHTUD; }
inline bool IsFalse(const Value* o) { return o->tt == TNIL || (o->tt == TBOOLEAN && o->b == 0); }

inline String* StrValue(const Value* o) { return static_cast<String*>(o->gc); }
inline Table* TableValue(const Value* o) { return static_cast<Table*>(o->gc); }
inline Closure* ClosureValue(const Value* o) { return static_cast<Closure*>(o->gc); }
inline Udata* UdataValue(const Value* o) { return static_cast<Udata*>(o->gc); }
inline lua_State* ThreadValue(const Value* o) { return reinterpret_cast<lua_State*>(o->gc); }

// The setters write payload and tag with one 16-byte store where the machine
// has one: a later copy of the whole value (a register move, a table store)
// then reads from a single pending store instead of waiting until two
// smaller ones have reached the cache.
#if defined(__SSE2__)
inline void StorePointer(Value* o, const void* p, int tt) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_set_epi64x(tt, static_cast<long long>(reinterpret_cast<uintptr_t>(p))));
}
inline void SetNil(Value* o) { _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_setzero_si128()); }
inline void SetNumber(Value* o, double n) {
    // the number joins the tag in one register: a single step after the
    // arithmetic that made it
    __m128d tag = _mm_castsi128_pd(_mm_set_epi64x(TNUMBER, 0));
    _mm_storeu_pd(reinterpret_cast<double*>(o), _mm_move_sd(tag, _mm_set_sd(n)));
}
inline void SetBool(Value* o, bool b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_set_epi64x(TBOOLEAN, b ? 1 : 0));
}
#else
inline void StorePointer(Value* o, const void* p, int tt) {
    o->tt = tt;
    o->p = const_cast<void*>(p);
}
inline void SetNil(Value* o) { o->tt = TNIL; o->p = nullptr; }
inline void SetNumber(Value* o, double n) { o->tt = TNUMBER; o->n = n; }
inline void SetBool(Value* o, bool b) { o->tt = TBOOLEAN; o->p = nullptr; o->b = b ? 1 : 0; }
#endif
inline void SetLightUd(Value* o, void* p) { StorePointer(o, p, TLIGHTUD); }
inline void SetString(Value* o, String* s) { StorePointer(o, static_cast<GCObject*>(s), s->wide ? TWSTRING : TSTRING); }
inline void SetTable(Value* o, Table* t) { StorePointer(o, static_cast<GCObject*>(t), TTABLE); }
inline void SetClosure(Value* o, Closure* c) { StorePointer(o, static_cast<GCObject*>(c), TFUNCTION); }
inline void SetUdata(Value* o, Udata* u) { StorePointer(o, static_cast<GCObject*>(u), TUSERDATA); }
void SetThread(Value* o, lua_State* th);
inline void SetObj(Value* to, const Value* from) { *to = *from; }

// Raw equality (no metamethods).
inline bool RawEqual(const Value* a, const Value* b) {
    if (a->tt != b->tt) return false;
    switch (a->tt) {
        case TNIL: return true;
        case TNUMBER: return a->n == b->n;
        case TBOOLEAN: return a->b == b->b;
        default: return a->p == b->p;
    }
}

extern const Value kNilValue;

// The int equal to d, when there is one.
inline bool DoubleToInt(double d, int* out) {
    if (!(d >= -2147483648.0 && d < 2147483648.0)) return false;  // NaN too
    int i = static_cast<int>(d);
    *out = i;
    return static_cast<double>(i) == d;
}
// d truncated toward zero, clamped to the int range (NaN gives 0).
inline int TruncToInt(double d) {
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

// ---- object creation (all accounted to the state's collector) ----
String* NewString(lua_State* L, const char* s, size_t len);          // interned narrow
inline String* NewString(lua_State* L, const char* s) { return NewString(L, s, std::strlen(s)); }
String* NewWString(lua_State* L, const uint16_t* s, size_t len);     // interned wide
Table* NewTable(lua_State* L, int narray, int nhash);  // sizes are hints (entries)
Proto* NewProto(lua_State* L);
Closure* NewCClosure(lua_State* L, int nupvalues, Table* env);
Closure* NewLClosure(lua_State* L, int nupvalues, Table* env);
UpVal* NewUpVal(lua_State* L);
Udata* NewUdata(lua_State* L, size_t size);

// ---- tables (raw access; see table.cpp) ----
const Value* TableGet(Table* t, const Value* key);   // kNilValue when absent
const Value* TableGetNum(Table* t, double key);      // hash part only
inline const Value* TableGetInt(Table* t, int key) {
    if ((static_cast<unsigned>(key) - 1u) < static_cast<unsigned>(t->sizearray)) return &t->array[key - 1];
    return TableGetNum(t, key);
}
inline const Value* TableGetStr(Table* t, String* key) {
    Node* n = &t->node[key->hash & ((1u << t->lsizenode) - 1)];
    do {
        if (n->key.gc == key && (n->key.tt == TSTRING || n->key.tt == TWSTRING)) return &n->val;
        n = n->next;
    } while (n);
    return &kNilValue;
}
// Slot for key, created (holding nil) when absent; raises "table index is
// nil" / "table index is NaN". The slot is valid until the next insertion.
Value* TableSet(lua_State* L, Table* t, const Value* key);
Value* TableSetInt(lua_State* L, Table* t, int key);
Value* TableSetStr(lua_State* L, Table* t, String* key);
// Iteration: key/value pair after `key` (nil key = first). Returns false at
// the end; raises "invalid key to `next'" for a key not in the table.
bool TableNext(lua_State* L, Table* t, Value* key, Value* val);
void TableResize(lua_State* L, Table* t, int narray, int nhash);
void TableEnsureArray(lua_State* L, Table* t, int n);
// lua_getn's rule (field "n" when numeric, else the largest non-nil index).
int TableGetN(lua_State* L, Table* t);

// ---- errors ----
// Raises a script error with the message (or error object) on the stack top.
[[noreturn]] void ThrowError(lua_State* L, int status);
// Raises a runtime error "chunk:line: message" formatted as lua_pushfstring.
[[noreturn]] void RunError(lua_State* L, const char* fmt, ...);

// ---- conversions ----
// The language's rule: strtod of the whole string (hex "0x" too), surrounding
// white space allowed, nothing else.
bool StrToNumber(const char* s, double* out);
// Value of a hexadecimal digit (byte or wide unit), -1 for anything else.
inline int HexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Wide-string number reader (see the number rules for wide strings).
bool WStrToNumber(const uint16_t* s, size_t len, double* out);
// Number to text with "%.14g"; returns the length written (buffer >= 32).
int NumberToText(double n, char* buf);
// Chunk name for messages: "[string \"...\"]", "file" from "@file", "name" from "=name".
void ChunkId(char* out, const char* source, size_t bufflen);
// Formats like lua_pushfstring (%s %d %f %p %c %%) and pushes the result.
const char* PushVFString(lua_State* L, const char* fmt, va_list argp);
const char* PushFString(lua_State* L, const char* fmt, ...);

// Hash of bytes or 16-bit units (the string table's).
uint32_t HashBytes(const char* s, size_t len);
uint32_t HashUnits(const uint16_t* s, size_t len);

// Ceiling of log2(x) for x >= 1; 0 for x <= 1.
int CeilLog2(unsigned int x);

}  // namespace nbl

#endif
