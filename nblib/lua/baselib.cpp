// The base library: the global functions every script state has.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "nblib/files/file.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lualib.h"

// Builds the base library of a script state: value conversion and printing with wide-string
// support, error raising and protected calls, metatable and environment access guarded by
// protecting fields, raw table access, iteration, collector control, and loading of chunks and
// packages. File names given by scripts pass through ScriptMayRead first. luaopen_base registers
// kBaseFuncs into the globals, then registers getmetatable and setmetatable again with the name
// "__metatable" as their upvalue, adds ipairs and _VERSION, and stores in the registry what
// lua_getdefaultmetatable gives for each type. Loaders share LoadResult's nil-and-message
// convention. require records packages in the _LOADED global and sets _REQUIREDNAME while a
// package's chunk runs.
int nbl_opencoroutine(lua_State* L);  // corolib.cpp

namespace {

// Writes a wide string to the standard output, as UTF-8 (pairs of
// surrogates joined, a lone surrogate written as it stands).
void WriteWide(const unsigned short* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; i++) {
        unsigned long c = s[i];
        // A high surrogate followed by a low one becomes one code point: units D83D DE00 give
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which the four-byte branch writes as F0 9F 98
        // 80.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            i++;
        }
        // One to four bytes by the size of the code point; a lone surrogate such as D800 is below
        // 0x10000 and takes the three-byte branch.
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    // Written in one call with no newline; Print adds the separators and the final newline.
    fwrite(out.data(), 1, out.size(), stdout);
}

int Print(lua_State* L) {
    int n = lua_gettop(L);
    // The global tostring is looked up raw once and left at index n+1, then copied for each
    // argument, so a replaced tostring changes how print shows every value except wide strings.
    lua_pushliteral(L, "tostring");
    lua_rawget(L, LUA_GLOBALSINDEX);
    for (int i = 1; i <= n; i++) {
        if (i > 1) fputs("\t", stdout);
        // Wide strings skip tostring and go out as UTF-8, so units above the low byte are kept.
        if (lua_type(L, i) == LUA_TWSTRING) {
            WriteWide(lua_towstring(L, i), lua_strlen(L, i));
            continue;
        }
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* s = lua_tostring(L, -1);
        if (!s) return luaL_error(L, "`tostring' must return a string to `print'");
        // The length comes from the string object, so embedded zero bytes are written too.
        fwrite(s, 1, lua_strlen(L, -1), stdout);
        lua_pop(L, 1);
    }
    fputs("\n", stdout);
    return 0;
}

// The narrow text of a wide string: the low byte of every unit.
void PushLowBytes(lua_State* L, int idx) {
    const unsigned short* w = lua_towstring(L, idx);
    size_t n = lua_strlen(L, idx);
    std::string s(n, '\0');
    // Higher bits are dropped: unit 0x263A gives byte 0x3A.
    for (size_t i = 0; i < n; i++) s[i] = (char)(w[i] & 0xFF);
    lua_pushlstring(L, s.data(), s.size());
}

// What tostring gives for values without a handler, as narrow text.
void PushDescription(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNUMBER:
            // A copy is converted, so the argument keeps the number type.
            lua_pushvalue(L, idx);
            lua_tostring(L, -1);
            break;
        case LUA_TSTRING:
            lua_pushvalue(L, idx);
            break;
        case LUA_TWSTRING:
            PushLowBytes(L, idx);
            break;
        case LUA_TBOOLEAN:
            lua_pushstring(L, lua_toboolean(L, idx) ? "true" : "false");
            break;
        case LUA_TNIL:
            lua_pushliteral(L, "nil");
            break;
        case LUA_TUSERDATA:
        case LUA_TLIGHTUSERDATA:  // a box shows the pointer it holds
            lua_pushfstring(L, "userdata: %p", lua_touserdata(L, idx));
            break;
        default:
            lua_pushfstring(L, "%s: %p", lua_typename(L, lua_type(L, idx)), lua_topointer(L, idx));
            break;
    }
}

int ToString(lua_State* L) {
    luaL_checkany(L, 1);
    // When a __tostring field exists, luaL_callmeta leaves the handler's result on top and that is
    // returned.
    if (luaL_callmeta(L, 1, "__tostring")) return 1;
    PushDescription(L, 1);
    return 1;
}

int ToWString(lua_State* L) {
    luaL_checkany(L, 1);
    int t = lua_type(L, 1);
    if (t == LUA_TWSTRING) {
        // Extra arguments are dropped so the wide string is the single result.
        lua_settop(L, 1);
        return 1;
    }
    if (t == LUA_TNUMBER) {
        lua_pushvalue(L, 1);
        // The copy is converted in place, leaving the argument itself a number.
        lua_towstring(L, -1);
        return 1;
    }
    if (t != LUA_TSTRING) PushDescription(L, 1);
    else lua_pushvalue(L, 1);
    // One unit per byte, the byte read as a signed 8-bit value.
    const char* s = lua_tostring(L, -1);
    size_t n = lua_strlen(L, -1);
    std::basic_string<unsigned short> w(n, 0);
    // Byte 0x41 gives unit 0x0041; byte 0xE9 gives 0xFFE9, the sign carried through short.
    for (size_t i = 0; i < n; i++) w[i] = (unsigned short)(short)(signed char)s[i];
    lua_pushlwstring(L, w.data(), n);
    return 1;
}

int ToNumber(lua_State* L) {
    int base = luaL_optint(L, 2, 10);
    if (base == 10) {
        luaL_checkany(L, 1);
        // Base 10 uses the state's own conversion, so any string the state reads as a number is
        // accepted.
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
        const char* s1;
        if (lua_type(L, 1) == LUA_TWSTRING) {
            // A wide string longer than 99 units gives nil without any conversion.
            if (lua_strlen(L, 1) > 99) {
                lua_pushnil(L);
                return 1;
            }
            PushLowBytes(L, 1);
            s1 = lua_tostring(L, -1);
        } else {
            s1 = luaL_checkstring(L, 1);
        }
        char* s2;
        // strtoul skips leading white space; only white space may follow the digits.
        // tonumber("ff", 16) gives 255, tonumber("1g", 16) gives nil, and a string with no digits
        // leaves s1 == s2 and gives nil.
        unsigned long n = strtoul(s1, &s2, base);
        if (s1 != s2) {
            while (*s2 == ' ' || (*s2 >= '\t' && *s2 <= '\r')) s2++;
            if (*s2 == '\0') {
                lua_pushnumber(L, (lua_Number)n);
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

int Error(lua_State* L) {
    int level = luaL_optint(L, 2, 1);
    luaL_checkany(L, 1);
    lua_settop(L, 1);
    int t = lua_type(L, 1);
    // Only a string or number message gets the position prefix, and only for a level above 0; a
    // table raised as error passes through unchanged.
    if ((t == LUA_TSTRING || t == LUA_TNUMBER) && level > 0) {
        luaL_where(L, level);
        lua_pushvalue(L, 1);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int GetMetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    // The upvalue is the name "__metatable"; the value on top after the lookup is the result, so a
    // metatable carrying that field can be hidden behind it.
    nbl_getmetafieldat(L, 1, lua_upvalueindex(1));
    return 1;
}

int SetMetatable(lua_State* L) {
    int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    // A metatable carrying the protecting field can be neither replaced nor removed with nil.
    if (nbl_getmetafieldat(L, 1, lua_upvalueindex(1))) luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    // lua_setmetatable pops the new metatable, leaving the table at index 1 on top as the result.
    return 1;
}

// Pushes the function that argument 1 names: itself or a stack level.
void GetFunc(lua_State* L) {
    if (lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
        return;
    }
    lua_Debug ar;
    // Level 0 is the running C function itself; level 1, the default, is the function that called
    // getfenv or setfenv.
    int level = luaL_optint(L, 1, 1);
    luaL_argcheck(L, level >= 0, 1, "level must be non-negative");
    if (lua_getstack(L, level, &ar) == 0) luaL_argerror(L, 1, "invalid level");
    lua_getinfo(L, "f", &ar);
    // A tail call leaves no function at its level, so there is nothing to read an environment
    // from.
    if (lua_isnil(L, -1)) luaL_error(L, "no function environment for tail call at level %d", level);
}

// Pushes the environment of the function on the top, or the thread's
// globals for a C function; the function is replaced.
void PushEnv(lua_State* L) {
    if (lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    } else {
        lua_getfenv(L, -1);
        lua_remove(L, -2);
    }
}

int GetFEnv(lua_State* L) {
    GetFunc(L);
    PushEnv(L);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "__fenv");
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) return 1;  // a protected environment shows this instead
        lua_pop(L, 1);
    }
    return 1;
}

int SetFEnv(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    GetFunc(L);
    // PushEnv consumes what it reads, so it gets a copy; the function itself stays at index 3 for
    // lua_setfenv.
    lua_pushvalue(L, -1);
    PushEnv(L);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "__fenv");
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) luaL_error(L, "`setfenv' cannot change a protected environment");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    // Level 0 replaces the thread's globals rather than a function's environment.
    if (lua_isnumber(L, 1) && lua_tonumber(L, 1) == 0) {
        lua_replace(L, LUA_GLOBALSINDEX);
    } else if (lua_iscfunction(L, -2) || lua_setfenv(L, -2) == 0) {
        luaL_error(L, "`setfenv' cannot change environment of given function");
    }
    return 0;
}

int RawEqual(lua_State* L) {
    luaL_checkany(L, 1);
    luaL_checkany(L, 2);
    lua_pushboolean(L, lua_rawequal(L, 1, 2));
    return 1;
}

int RawGet(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

int RawSet(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    // Trimming to three puts key and value on top; lua_rawset pops both, leaving the table as the
    // result.
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 1;
}

int GcInfo(lua_State* L) {
    lua_pushnumber(L, (lua_Number)lua_getgccount(L));
    lua_pushnumber(L, (lua_Number)lua_getgcthreshold(L));
    return 2;
}

int CollectGarbage(lua_State* L) {
    lua_setgcthreshold(L, luaL_optint(L, 1, 0));
    return 0;
}

int Type(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    return 1;
}

int Next(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    // Setting the top to 2 turns an omitted key into nil, which starts the traversal.
    lua_settop(L, 2);
    if (lua_next(L, 1)) return 2;
    // After the last key a single nil is returned, which ends a generic for.
    lua_pushnil(L);
    return 1;
}

int Pairs(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    // The global next is read at each call, so pairs hands out whatever next currently is.
    lua_pushliteral(L, "next");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

int IPairsStep(lua_State* L) {
    // The second argument is the index handed out last. For {10, 20}: 0 gives 1 and 10, 1 gives 2
    // and 20, 2 finds nil and returns no values, ending the loop.
    lua_Number n = lua_tonumber(L, 2) + 1;
    lua_pushnumber(L, n);
    lua_rawgeti(L, 1, luaL_numtoint(n));
    return lua_isnil(L, -1) ? 0 : 2;
}

int IPairs(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    // Iteration starts from control value 0, so the first element read is t[1].
    lua_pushnumber(L, 0);
    return 3;
}

// The result of a load: the function, or nil and the message.
int LoadResult(lua_State* L, int status) {
    if (status == 0) return 1;
    // A failed load left its message on top; nil is slid beneath it, giving nil and the message.
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int LoadString(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    // Without a name the source text itself names the chunk.
    const char* chunkname = luaL_optstring(L, 2, s);
    return LoadResult(L, luaL_loadbuffer(L, s, l, chunkname));
}

// A script reads files only inside the game's folders: its resources, the
// user and common folders, and by the literal-path form "::" only what lies
// below the working folder (no absolute path, no ".."); never the desktop.
bool ScriptMayRead(const char* name) {
    if (!name) return true;  // the standard input
    // A bare "::" with nothing after it is refused.
    if (name[0] == ':' && name[1] == ':') return name[2] != 0 && nbIsContainedName(str(name + 2));
    // The prefix is compared ignoring case, so "Desktop:" is refused too; every other name is
    // allowed.
    return strncasecmp(name, "desktop:", 8) != 0;
}

// luaL_loadfile for a name a script gave: a name outside the game's folders
// fails as a file that cannot be read.
int ScriptLoadFile(lua_State* L, const char* name) {
    if (ScriptMayRead(name)) return luaL_loadfile(L, name);
    // The message is pushed as luaL_loadfile would leave one, so callers treat both failures
    // alike.
    lua_pushfstring(L, "cannot read %s: it lies outside the game's folders", name);
    return LUA_ERRFILE;
}

int LoadFile(lua_State* L) {
    const char* fname = luaL_optstring(L, 1, NULL);
    return LoadResult(L, ScriptLoadFile(L, fname));
}

int DoFile(lua_State* L) {
    const char* fname = luaL_optstring(L, 1, NULL);
    // The top before loading marks where the chunk's results begin, so the count is exactly what
    // the chunk returned.
    int n = lua_gettop(L);
    if (ScriptLoadFile(L, fname) != 0) lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - n;
}

int Assert(lua_State* L) {
    luaL_checkany(L, 1);
    // The message goes through "%s", so percent signs in it are shown as written.
    if (!lua_toboolean(L, 1)) return luaL_error(L, "%s", luaL_optstring(L, 2, "assertion failed!"));
    lua_settop(L, 1);
    return 1;
}

int Unpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    int n = luaL_getn(L, 1);
    // Room for all n values is ensured before any is pushed.
    luaL_checkstack(L, n, "table too big to unpack");
    for (int i = 1; i <= n; i++) lua_rawgeti(L, 1, i);
    return n;
}

int PCall(lua_State* L) {
    luaL_checkany(L, 1);
    // Everything from index 1 is called: the function and its arguments. Afterwards the stack
    // holds the results, or the error message.
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int XPCall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    // xpcall(f, handler): after trimming to two, moving the handler to index 1 leaves f alone
    // above it, called with no arguments.
    lua_insert(L, 1);  // the handler below the function
    int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    // The status overwrites the handler's slot, so the results follow the status.
    lua_replace(L, 1);
    return lua_gettop(L);
}

// ---------------------------------------------------------------- require

const char kDefaultPath[] = "?;?.lua";

const char* GetPath(lua_State* L) {
    lua_pushliteral(L, "LUA_PATH");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // Only a real string counts; a number stored in LUA_PATH is not used.
    const char* path = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : NULL;
    lua_pop(L, 1);  // the string stays reachable from the globals
    if (!path) path = getenv("LUA_PATH");
    return path ? path : kDefaultPath;
}

int Require(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_pushliteral(L, "_LOADED");
    lua_gettable(L, LUA_GLOBALSINDEX);  // index 2
    if (!lua_istable(L, 2)) luaL_error(L, "`_LOADED' is not a table");
    lua_pushvalue(L, 1);
    lua_rawget(L, 2);
    // A false entry counts as not loaded, so the package is searched for again.
    if (lua_toboolean(L, -1)) return 1;  // already loaded: its result
    lua_pop(L, 1);
    std::string name = lua_tostring(L, 1);
    std::string path = GetPath(L);
    int status = LUA_ERRFILE;
    size_t pos = 0;
    // Templates are split on ';' and tried in order until one loads or fails otherwise than
    // missing. Path "?;lib/?.lua" and name "foo" try "foo", then "lib/foo.lua"; an empty template
    // from ";;" is skipped, and pos <= size lets the last template run.
    while (status == LUA_ERRFILE && pos <= path.size()) {
        size_t end = path.find(';', pos);
        if (end == std::string::npos) end = path.size();
        std::string templ = path.substr(pos, end - pos);
        pos = end + 1;
        if (templ.empty()) continue;
        std::string file;
        for (char c : templ) {
            if (c == '?') file += name;
            else file += c;
        }
        status = ScriptLoadFile(L, file.c_str());
        // The message of the failed attempt is dropped, so only the outcome of the last attempt
        // stays on the stack.
        if (status == LUA_ERRFILE) lua_pop(L, 1);
    }
    if (status == LUA_ERRFILE)
        return luaL_error(L, "could not load package `%s' from path `%s'", name.c_str(), path.c_str());
    if (status != 0) return luaL_error(L, "error loading package `%s' (%s)", name.c_str(), lua_tostring(L, -1));
    lua_pushliteral(L, "_REQUIREDNAME");
    lua_rawget(L, LUA_GLOBALSINDEX);  // the previous name, restored afterwards
    // The stack is now: name, _LOADED, previous _REQUIREDNAME, chunk.
    lua_insert(L, -2);
    lua_pushliteral(L, "_REQUIREDNAME");
    lua_pushvalue(L, 1);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_call(L, 0, 1);
    lua_pushliteral(L, "_REQUIREDNAME");
    // Index -3 holds the saved previous name, which is put back.
    lua_pushvalue(L, -3);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_remove(L, -2);
    // A package that returns nothing or nil is recorded as true, so a later require treats it as
    // loaded.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, 2);  // mark it as loaded
    return 1;
}

const luaL_reg kBaseFuncs[] = {
    {"error", Error},
    {"getmetatable", GetMetatable},
    {"setmetatable", SetMetatable},
    {"getfenv", GetFEnv},
    {"setfenv", SetFEnv},
    {"next", Next},
    {"pairs", Pairs},
    {"print", Print},
    {"tonumber", ToNumber},
    {"tostring", ToString},
    {"towstring", ToWString},
    {"type", Type},
    {"assert", Assert},
    {"unpack", Unpack},
    {"rawequal", RawEqual},
    {"rawget", RawGet},
    {"rawset", RawSet},
    {"pcall", PCall},
    {"xpcall", XPCall},
    {"collectgarbage", CollectGarbage},
    {"gcinfo", GcInfo},
    {"loadfile", LoadFile},
    {"dofile", DoFile},
    {"loadstring", LoadString},
    {"require", Require},
    {NULL, NULL},
};

// Registry names of the per-type default tables, by type number from 1.
const char* const kDefaultNames[] = {"_boolean", "_lightuserdata", "_number", "_string", "_table",
                                     "_function", "_userdata", "_thread", "_wstring"};

}  // namespace

int luaopen_base(lua_State* L) {
    // The key "_G" and the globals stay pushed while every registration writes into the table on
    // top; the pair is stored last.
    lua_pushliteral(L, "_G");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_openlib(L, NULL, kBaseFuncs, 0);  // into the table on the top: the globals
    // The metatable functions again (in the same slots of the globals), now
    // keeping the name of the protecting field as their upvalue.
    const luaL_reg metaFuncs[] = {{"getmetatable", GetMetatable}, {"setmetatable", SetMetatable}, {NULL, NULL}};
    lua_pushliteral(L, "__metatable");
    luaL_openlib(L, NULL, metaFuncs, 1);
    lua_pushliteral(L, "ipairs");
    lua_pushcfunction(L, IPairsStep);
    // The step function is the closure's upvalue, so every ipairs call returns the same step
    // function.
    lua_pushcclosure(L, IPairs, 1);
    lua_rawset(L, -3);
    lua_pushliteral(L, "_VERSION");
    lua_pushliteral(L, LUA_VERSION);
    lua_rawset(L, -3);
    lua_rawset(L, LUA_GLOBALSINDEX);  // _G
    for (int t = 1; t <= 9; t++) {
        lua_pushstring(L, kDefaultNames[t - 1]);
        // Each of the nine kDefaultNames entries gets what lua_getdefaultmetatable pushes for type
        // t.
        lua_getdefaultmetatable(L, t);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushliteral(L, "_LOADED");  // the packages require has loaded
    lua_newtable(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    nbl_opencoroutine(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_insert(L, -2);  // the globals below the coroutine table
    return 2;
}
