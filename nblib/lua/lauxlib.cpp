// The auxiliary library, written only against the public C interface.
#include "nblib/lua/lauxlib.h"

#include <math.h>
#include <stdarg.h>
#include <string.h>

#include <climits>

namespace {

// Pseudo-indices stay as they are; negative stack indices become absolute.
int AbsIndex(lua_State* L, int i) {
    // Pseudo-indices are at or below LUA_REGISTRYINDEX and are returned unchanged. A negative
    // index is turned into an absolute one so it stays valid after later pushes: with 5 values on
    // the stack, -1 becomes 5 and -2 becomes 4.
    return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1;
}

// Goes through luaL_typerror, so the message names the expected type and the type that was found,
// and luaL_argerror adds the function's name.
void TagError(lua_State* L, int narg, int tag) {
    luaL_typerror(L, narg, lua_typename(L, tag));
}

}  // namespace

int luaL_numtoint(lua_Number n) {
    // Only NaN is unequal to itself. The range tests come before the cast: 3e9 gives INT_MAX, and
    // -2.7 reaches the cast and gives -2.
    if (n != n) return 0;
    if (n >= (lua_Number)INT_MAX) return INT_MAX;
    if (n <= (lua_Number)INT_MIN) return INT_MIN;
    return (int)n;
}

// ---------------------------------------------------------------- errors

int luaL_argerror(lua_State* L, int narg, const char* extramsg) {
    lua_Debug ar;
    // Level 0 is the running function. If there is none, there is no function name to report, so
    // the message gives only the argument number.
    if (!lua_getstack(L, 0, &ar)) return luaL_error(L, "bad argument #%d (%s)", narg, extramsg);
    lua_getinfo(L, "n", &ar);
    // In a method call the first argument is self, so visible argument numbers shift down by one.
    // Argument 1 becomes 0 and is reported as a bad self.
    if (ar.namewhat && strcmp(ar.namewhat, "method") == 0) {
        narg--;
        if (narg == 0) return luaL_error(L, "calling `%s' on bad self (%s)", ar.name ? ar.name : "?", extramsg);
    }
    // luaL_error raises through lua_error. The int return type lets callers write "return
    // luaL_argerror(...)" inside C functions.
    return luaL_error(L, "bad argument #%d to `%s' (%s)", narg, ar.name ? ar.name : "?", extramsg);
}

int luaL_typerror(lua_State* L, int narg, const char* tname) {
    // The formatted message is pushed onto the stack and stays there while the error is raised. An
    // index past the top has type LUA_TNONE and is named as such.
    const char* msg = lua_pushfstring(L, "%s expected, got %s", tname, lua_typename(L, lua_type(L, narg)));
    return luaL_argerror(L, narg, msg);
}

void luaL_where(lua_State* L, int level) {
    lua_Debug ar;
    // One string is pushed in every case: "source:line: ", or an empty string when the level is
    // not active or has no current line, as with a C function.
    if (lua_getstack(L, level, &ar)) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushliteral(L, "");
}

void luaL_traceback(lua_State* L, const char* msg, int level) {
    enum { kFirst = 12, kLast = 10 };
    lua_Debug ar;
    // After this loop, last is one past the deepest active level, so levels level through last-1
    // are listed.
    int last = level;
    while (lua_getstack(L, last, &ar)) last++;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (msg) {
        luaL_addstring(&b, msg);
        luaL_addchar(&b, '\n');
    }
    luaL_addstring(&b, "stack traceback:");
    for (int i = level; i < last; i++) {
        // a deep stack keeps its first and last calls, where faults show
        if (i == level + kFirst && last - i > kLast + 1) {
            // With level 0 and last 30: at i == 12 there are 18 levels left, which is more than
            // 11. The dots are added, i is set to 19, and the loop's increment makes it 20, so
            // levels 20 to 29 are shown. With last 23 nothing is skipped, because eliding would
            // hide only one line.
            luaL_addstring(&b, "\n\t...");
            i = last - kLast - 1;
            continue;
        }
        // The record is fetched again because the counting loop above overwrote ar.
        lua_getstack(L, i, &ar);
        lua_getinfo(L, "Snl", &ar);
        if (ar.currentline > 0)
            lua_pushfstring(L, "\n\t%s:%d: ", ar.short_src, ar.currentline);
        else
            lua_pushfstring(L, "\n\t%s: ", ar.short_src);
        luaL_addvalue(&b);
        // A non-empty namewhat means the caller knew a name for the function. Otherwise the line
        // shows the main chunk, a C function, or the Lua function's place of definition.
        if (*ar.namewhat != '\0')
            lua_pushfstring(L, "in function `%s'", ar.name);
        else if (*ar.what == 'm')
            lua_pushliteral(L, "in main chunk");
        else if (*ar.what == 'C')
            lua_pushliteral(L, "in a C function");
        else
            lua_pushfstring(L, "in function <%s:%d>", ar.short_src, ar.linedefined);
        luaL_addvalue(&b);
    }
    // The joined text replaces every partial result, leaving a single string on the stack.
    luaL_pushresult(&b);
}

int luaL_error(lua_State* L, const char* fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    // Level 1 is the caller of the running C function, so the prefix points at the script line
    // that made the call.
    luaL_where(L, 1);
    lua_pushvfstring(L, fmt, argp);
    va_end(argp);
    // Joins the position prefix and the formatted message into one string, which becomes the error
    // value.
    lua_concat(L, 2);
    return lua_error(L);
}

int luaL_findstring(const char* name, const char* const list[]) {
    // Linear search of a null-terminated list. It returns the index of the first equal entry, or
    // -1 when no entry matches.
    for (int i = 0; list[i]; i++)
        if (strcmp(list[i], name) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------- metatables

int luaL_newmetatable(lua_State* L, const char* tname) {
    lua_pushstring(L, tname);
    // Raw lookup, so any metatable on the registry is bypassed. When the name is not yet
    // registered the lookup pushes nil.
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1)) return 0;  // name already in use; leaves its table
    lua_pop(L, 1);
    // The new table is stored both ways, registry[name] = table and registry[table] = name, so a
    // metatable can be mapped back to its name. A copy is left on top.
    lua_newtable(L);
    lua_pushstring(L, tname);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);  // registry.name = metatable
    lua_pushvalue(L, -1);
    lua_pushstring(L, tname);
    lua_rawset(L, LUA_REGISTRYINDEX);  // registry[metatable] = name
    // Both outcomes leave exactly one table on top: the existing one with 0, the new one with 1.
    return 1;
}

void luaL_getmetatable(lua_State* L, const char* tname) {
    lua_pushstring(L, tname);
    // Pushes nil when no table was registered under tname.
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void* luaL_checkudata(lua_State* L, int ud, const char* tname) {
    // Made absolute first, because the pushes below would shift a negative index.
    ud = AbsIndex(L, ud);
    // Returns NULL rather than raising. When there is no metatable, lua_getmetatable pushes
    // nothing, so the stack is unchanged.
    if (lua_type(L, ud) != LUA_TUSERDATA || !lua_getmetatable(L, ud)) return NULL;
    luaL_getmetatable(L, tname);
    // The registered table is at -1 and the userdata's metatable at -2. A raw comparison means no
    // __eq handler is consulted.
    if (!lua_rawequal(L, -1, -2)) {
        lua_pop(L, 2);
        return NULL;
    }
    lua_pop(L, 2);
    return lua_touserdata(L, ud);
}

int luaL_getmetafield(lua_State* L, int obj, const char* event) {
    obj = AbsIndex(L, obj);
    lua_pushstring(L, event);
    // The event name just pushed at -1 is passed as the key index.
    int found = nbl_getmetafieldat(L, obj, -1);
    // On success the field is on top and the name just below it, so the name is removed from -2.
    // On failure only the name remains and is popped. Either way the net push is the field or
    // nothing.
    lua_remove(L, found ? -2 : -1);
    return found;
}

int nbl_getmetafieldat(lua_State* L, int obj, int key) {
    // Absolute before lua_getmetatable pushes; obj is used before any push, so it may stay
    // relative.
    key = AbsIndex(L, key);
    if (!lua_getmetatable(L, obj)) return 0;
    lua_pushvalue(L, key);
    // Raw lookup in the metatable, without __index. A nil field counts as absent and both pushed
    // values are dropped.
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    // Drops the metatable so that only the field remains.
    lua_remove(L, -2);
    return 1;
}

int luaL_callmeta(lua_State* L, int obj, const char* event) {
    obj = AbsIndex(L, obj);
    // Returns 0 with nothing pushed when there is no such metafield.
    if (!luaL_getmetafield(L, obj, event)) return 0;
    lua_pushvalue(L, obj);
    // Calls the field with obj as its only argument and keeps one result. lua_call is unprotected,
    // so errors propagate to the caller.
    lua_call(L, 1, 1);
    return 1;
}

void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup) {
    // The nup upvalues must be on top. With a name, the global table of that name is fetched or
    // created (via lua_gettable, so metamethods apply). Without a name, the target table must
    // already lie just below the upvalues.
    if (libname) {
        lua_pushstring(L, libname);
        lua_gettable(L, LUA_GLOBALSINDEX);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, libname);
            lua_pushvalue(L, -2);
            lua_settable(L, LUA_GLOBALSINDEX);
        }
        lua_insert(L, -(nup + 1));  // library table below the upvalues
    }
    for (; l->name; l++) {
        lua_pushstring(L, l->name);
        // Each push shifts the stack, so -(nup+1) walks through the upvalues in order. With nup 2,
        // the stack [lib,u1,u2,name] becomes [lib,u1,u2,name,u1,u2].
        for (int i = 0; i < nup; i++) lua_pushvalue(L, -(nup + 1));
        lua_pushcclosure(L, l->func, nup);
        // pushcclosure pops the nup copies and pushes the closure, so -(nup+3) is the library
        // table. With nup 2 that is -5.
        lua_settable(L, -(nup + 3));
    }
    // Leaves the library table on top.
    lua_pop(L, nup);
}

// ---------------------------------------------------------------- arguments

void luaL_checkstack(lua_State* L, int space, const char* mes) {
    // Grows the stack by space slots or raises, with mes in the message.
    if (!lua_checkstack(L, space)) luaL_error(L, "stack overflow (%s)", mes);
}

void luaL_checktype(lua_State* L, int narg, int t) {
    if (lua_type(L, narg) != t) TagError(L, narg, t);
}

void luaL_checkany(lua_State* L, int narg) {
    // A present nil passes; only an index beyond the top fails.
    if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

const char* luaL_checklstring(lua_State* L, int narg, size_t* len) {
    const char* s = lua_tostring(L, narg);  // null for wide strings too
    if (!s) TagError(L, narg, LUA_TSTRING);
    if (len) *len = lua_strlen(L, narg);
    return s;
}

const char* luaL_optlstring(lua_State* L, int narg, const char* def, size_t* len) {
    if (lua_isnoneornil(L, narg)) {
        // A null default yields length 0.
        if (len) *len = def ? strlen(def) : 0;
        return def;
    }
    return luaL_checklstring(L, narg, len);
}

const unsigned short* luaL_checklwstring(lua_State* L, int narg, size_t* len) {
    int t = lua_type(L, narg);
    // Numbers are accepted as well as wide strings. Any other type gives NULL and a type error.
    const unsigned short* s = (t == LUA_TWSTRING || t == LUA_TNUMBER) ? lua_towstring(L, narg) : NULL;
    if (!s) luaL_typerror(L, narg, "wstring");
    // lua_strlen of a wide string is treated as a count of 16-bit units here and in luaL_addvalue.
    if (len) *len = lua_strlen(L, narg);
    return s;
}

lua_Number luaL_checknumber(lua_State* L, int narg) {
    lua_Number d = lua_tonumber(L, narg);
    // lua_tonumber gives 0 for a value it cannot convert, so only a zero result needs the second
    // test that tells a real 0 (or "0") apart.
    if (d == 0 && !lua_isnumber(L, narg)) TagError(L, narg, LUA_TNUMBER);
    return d;
}

lua_Number luaL_optnumber(lua_State* L, int narg, lua_Number def) {
    if (lua_isnoneornil(L, narg)) return def;
    return luaL_checknumber(L, narg);
}

// ---------------------------------------------------------------- table sizes
//
// A table's size is its field "n" when that is a number; otherwise the size
// last given by luaL_setn, kept in a registry table with weak keys so that
// sizes do not keep tables alive; otherwise the count of non-nil slots from 1.

namespace {

// Registry key of the shared sizes table.
const char kSizesKey[] = "_nb_sizes";

void PushSizes(lua_State* L) {
    lua_pushstring(L, kSizesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The table already exists and is left on top; it is created only once.
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);  // the sizes table
    // Weak keys ("k"), so a recorded size does not keep its table alive.
    lua_newtable(L);  // its metatable: weak keys
    lua_pushliteral(L, "__mode");
    lua_pushliteral(L, "k");
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    lua_pushstring(L, kSizesKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pops the top value; its integer value when it is a number, else -1.
int PopInt(lua_State* L) {
    // A string that reads as a number counts, as everywhere a number is read.
    int n = lua_isnumber(L, -1) ? luaL_numtoint(lua_tonumber(L, -1)) : -1;
    lua_pop(L, 1);
    // A negative "n" also comes back negative, so luaL_getn treats it as absent.
    return n;
}

}  // namespace

void luaL_setn(lua_State* L, int t, int n) {
    t = AbsIndex(L, t);
    lua_pushliteral(L, "n");
    lua_rawget(L, t);
    // Only a field whose type is number is overwritten. Any other value, including a numeric
    // string, leaves "n" alone and the size goes to the sizes table.
    if (lua_type(L, -1) == LUA_TNUMBER) {
        lua_pop(L, 1);
        lua_pushliteral(L, "n");
        lua_pushnumber(L, (lua_Number)n);
        lua_rawset(L, t);
        return;
    }
    lua_pop(L, 1);
    // Stack: sizes, t, n; the rawset at -3 stores sizes[t] = n.
    PushSizes(L);
    lua_pushvalue(L, t);
    lua_pushnumber(L, (lua_Number)n);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Tried in order: a numeric "n", a recorded size, then a count. For {10,20,nil,40} with neither
// "n" nor a recorded size, slots 1 and 2 are read, slot 3 is nil, and the result is 2.
int luaL_getn(lua_State* L, int t) {
    t = AbsIndex(L, t);
    lua_pushliteral(L, "n");
    lua_rawget(L, t);
    int n = PopInt(L);
    if (n >= 0) return n;
    PushSizes(L);
    lua_pushvalue(L, t);
    lua_rawget(L, -2);
    n = PopInt(L);
    lua_pop(L, 1);
    if (n >= 0) return n;
    // Linear in the size. Slot 0 is never counted.
    for (n = 1;; n++) {
        lua_rawgeti(L, t, n);
        bool end = lua_isnil(L, -1);
        lua_pop(L, 1);
        if (end) return n - 1;
    }
}

// ---------------------------------------------------------------- references
//
// Slot 0 of the reference table heads the list of freed references.

int luaL_ref(lua_State* L, int t) {
    t = AbsIndex(L, t);
    // A nil value is popped and gets LUA_REFNIL without being stored.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    // t[0] heads the free list; a missing head converts to 0, meaning an empty list.
    lua_rawgeti(L, t, 0);
    int ref = luaL_numtoint(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (ref != 0) {  // reuse a freed reference
        // Pops the next free reference from t[ref] into t[0]. After unref 3 and then unref 5, t[0]
        // is 5 and t[5] is 3, so this call returns 5 and leaves t[0] at 3.
        lua_rawgeti(L, t, ref);
        lua_rawseti(L, t, 0);
    } else {
        // A new reference one past the size. It is recorded with luaL_setn, so freed slots set to
        // nil do not shrink the count later.
        ref = luaL_getn(L, t) + 1;
        luaL_setn(L, t, ref);
    }
    // The value still on top is stored in the slot and popped.
    lua_rawseti(L, t, ref);
    return ref;
}

void luaL_unref(lua_State* L, int t, int ref) {
    // LUA_REFNIL and other negative references have nothing stored and are ignored.
    if (ref < 0) return;
    t = AbsIndex(L, t);
    lua_rawgeti(L, t, 0);
    lua_rawseti(L, t, ref);  // t[ref] = old list head
    lua_pushnumber(L, (lua_Number)ref);
    lua_rawseti(L, t, 0);  // t[0] = ref
}

// ---------------------------------------------------------------- buffers

namespace {

// Partial results kept on the stack before they are joined.
const int kBufferLevels = LUA_MINSTACK / 2;

size_t BufLen(luaL_Buffer* B) { return (size_t)(B->p - B->buffer); }
// Bytes still free in the block, from 0 up to LUAL_BUFFERSIZE.
size_t BufFree(luaL_Buffer* B) { return LUAL_BUFFERSIZE - BufLen(B); }

void PushChunk(luaL_Buffer* B, const char* s, size_t bytes) {
    if (B->wide) {
        // Half the block in units, so a full block always fits. An odd trailing byte is dropped.
        unsigned short units[LUAL_BUFFERSIZE / 2];
        size_t n = bytes / 2;
        memcpy(units, s, n * 2);
        lua_pushlwstring(B->L, units, n);
    } else {
        lua_pushlstring(B->L, s, bytes);
    }
}

// Pushes the block's contents as one more partial result and counts it in lvl. An empty block
// pushes nothing and returns false, so lvl matches the strings on the stack.
bool EmptyBuffer(luaL_Buffer* B) {
    size_t l = BufLen(B);
    if (l == 0) return false;
    PushChunk(B, B->buffer, l);
    B->p = B->buffer;
    B->lvl++;
    return true;
}

// Joins the top partial results while the one below is not longer than
// what lies above it (or too many pile up), keeping the work linear.
void AdjustStack(luaL_Buffer* B) {
    // Example with partial lengths, bottom to top, of 100, 30, 40 (lvl 3). 40 > 30 takes the 30,
    // giving 70. 70 is not over 100, so it stops and joins 2, leaving 100, 70 with lvl 2.
    if (B->lvl <= 1) return;
    lua_State* L = B->L;
    int toget = 1;
    size_t toplen = lua_strlen(L, -1);
    do {
        size_t l = lua_strlen(L, -(toget + 1));
        // Once joining leaves fewer than kBufferLevels pieces, joining is forced regardless of
        // length, which caps the stack use.
        if (B->lvl - toget + 1 >= kBufferLevels || toplen > l) {
            toplen += l;
            toget++;
        } else {
            break;
        }
    } while (toget < B->lvl);
    lua_concat(L, toget);
    // The joined pieces count as one partial result.
    B->lvl = B->lvl - toget + 1;
}

void InitBuffer(lua_State* L, luaL_Buffer* B, int wide) {
    B->L = L;
    B->p = B->buffer;
    B->lvl = 0;
    B->wide = wide;
}

}  // namespace

void luaL_buffinit(lua_State* L, luaL_Buffer* B) { InitBuffer(L, B, 0); }
void luaL_wbuffinit(lua_State* L, luaL_Buffer* B) { InitBuffer(L, B, 1); }

char* luaL_prepbuffer(luaL_Buffer* B) {
    // Only a flush adds a partial result, so only then may pieces need joining. Callers may write
    // up to LUAL_BUFFERSIZE bytes at the returned pointer and then call luaL_addsize.
    if (EmptyBuffer(B)) AdjustStack(B);
    return B->buffer;
}

void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l) {
    // Copies in block-sized pieces: 2500 bytes into an empty buffer give 1024, a flush, 1024, a
    // flush, and 452 bytes left in the block.
    while (l > 0) {
        if (BufFree(B) == 0) luaL_prepbuffer(B);
        size_t n = l < BufFree(B) ? l : BufFree(B);
        memcpy(B->p, s, n);
        B->p += n;
        s += n;
        l -= n;
    }
}

// s must be NUL-terminated; a zero byte ends the text.
void luaL_addstring(luaL_Buffer* B, const char* s) { luaL_addlstring(B, s, strlen(s)); }

void luaL_addlwstring(luaL_Buffer* B, const unsigned short* s, size_t len) {
    // Units never straddle a flush: the block holds an even number of bytes.
    for (size_t i = 0; i < len; i++) {
        // A 1024-byte block holds 512 units.
        if (BufFree(B) < 2) luaL_prepbuffer(B);
        memcpy(B->p, &s[i], 2);
        B->p += 2;
    }
}

void luaL_addvalue(luaL_Buffer* B) {
    lua_State* L = B->L;
    int t = lua_type(L, -1);
    // A narrow buffer takes strings and numbers; a wide one takes wide strings and numbers.
    // Anything else raises.
    bool fits = B->wide ? (t == LUA_TWSTRING || t == LUA_TNUMBER) : (t == LUA_TSTRING || t == LUA_TNUMBER);
    if (!fits) luaL_error(L, "invalid value (a %s) added to a %s buffer", lua_typename(L, t), B->wide ? "wide" : "narrow");
    if (B->wide) {
        size_t n = 0;
        const unsigned short* w = lua_towstring(L, -1);
        n = lua_strlen(L, -1);
        // If the value fits in the free space, addlwstring never flushes, so copying it and then
        // popping it is enough.
        if (n * 2 <= BufFree(B)) {
            luaL_addlwstring(B, w, n);
            lua_pop(L, 1);
            return;
        }
    } else {
        const char* s = lua_tostring(L, -1);
        size_t vl = lua_strlen(L, -1);
        if (vl <= BufFree(B)) {
            memcpy(B->p, s, vl);
            B->p += vl;
            lua_pop(L, 1);
            return;
        }
    }
    if (EmptyBuffer(B)) lua_insert(L, -2);  // the value goes above the flushed part
    // A value too large for the block stays on the stack as its own partial result.
    B->lvl++;
    AdjustStack(B);
}

void luaL_pushresult(luaL_Buffer* B) {
    // Flushes whatever is left in the block; after this every part is on the stack.
    EmptyBuffer(B);
    if (B->lvl == 0) {
        // Gives a valid pointer for the zero-length wide push when nothing was ever added.
        static const unsigned short kNone = 0;
        if (B->wide)
            lua_pushlwstring(B->L, &kNone, 0);
        else
            lua_pushlstring(B->L, "", 0);
    } else {
        lua_concat(B->L, B->lvl);
    }
    // The result is now the buffer's only partial result.
    B->lvl = 1;
}

// ---------------------------------------------------------------- loading

namespace {

struct BufferSource {
    const char* s;
    size_t size;
};

const char* ReadBuffer(lua_State*, void* ud, size_t* size) {
    BufferSource* src = (BufferSource*)ud;
    // The block is handed out whole on the first call; the size set to 0 makes the next call
    // return NULL, ending the load. An empty block ends it at once.
    if (src->size == 0) return NULL;
    *size = src->size;
    src->size = 0;
    return src->s;
}

int CallChunk(lua_State* L, int status) {
    // Runs the chunk protected, keeping all its results, only if loading succeeded. Otherwise the
    // load status is returned with the error message pushed by the load.
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    return status;
}

}  // namespace

int luaL_loadbuffer(lua_State* L, const char* buff, size_t size, const char* name) {
    // src lives on this frame; lua_load calls ReadBuffer only while it runs.
    BufferSource src{buff, size};
    return lua_load(L, ReadBuffer, &src, name);
}

int lua_dofile(lua_State* L, const char* filename) { return CallChunk(L, luaL_loadfile(L, filename)); }

int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name) {
    return CallChunk(L, luaL_loadbuffer(L, buff, size, name));
}

// The source text itself serves as the chunk name.
int lua_dostring(lua_State* L, const char* str) { return lua_dobuffer(L, str, strlen(str), str); }
