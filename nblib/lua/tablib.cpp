// The table library: concat, foreach, foreachi, getn, setn, sort, insert,
// remove. Sizes follow luaL_getn/luaL_setn, so insert and remove keep a
// recorded size and filling a table with insert stays linear.
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lualib.h"

namespace {

int AuxGetN(lua_State* L, int t) {
    luaL_checktype(L, t, LUA_TTABLE);
    return luaL_getn(L, t);
}

int ForeachI(lua_State* L) {
    int n = AuxGetN(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    for (int i = 1; i <= n; i++) {
        lua_pushvalue(L, 2);
        lua_pushnumber(L, (lua_Number)i);
        lua_rawgeti(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
    }
    return 0;
}

int Foreach(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);  // the result and the value; the key stays for next
    }
    return 0;
}

int GetN(lua_State* L) {
    lua_pushnumber(L, (lua_Number)AuxGetN(L, 1));
    return 1;
}

int SetN(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_setn(L, 1, luaL_checkint(L, 2));
    return 0;
}

int Insert(lua_State* L) {
    int v = lua_gettop(L);
    int n = AuxGetN(L, 1) + 1;
    int pos;
    if (v == 2) {
        pos = n;  // at the end
    } else {
        pos = luaL_checkint(L, 2);
        if (pos > n) n = pos;  // grow to the position
        v = 3;
    }
    luaL_setn(L, 1, n);
    while (--n >= pos) {  // move the elements up
        lua_rawgeti(L, 1, n);
        lua_rawseti(L, 1, n + 1);
    }
    lua_pushvalue(L, v);
    lua_rawseti(L, 1, pos);
    return 0;
}

int Remove(lua_State* L) {
    int n = AuxGetN(L, 1);
    int pos = luaL_optint(L, 2, n);
    if (n <= 0) return 0;  // empty
    luaL_setn(L, 1, n - 1);
    lua_rawgeti(L, 1, pos);
    for (; pos < n; pos++) {
        lua_rawgeti(L, 1, pos + 1);
        lua_rawseti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_rawseti(L, 1, n);
    return 1;
}

int Concat(lua_State* L) {
    size_t lsep;
    const char* sep = luaL_optlstring(L, 2, "", &lsep);
    luaL_checktype(L, 1, LUA_TTABLE);
    int i = luaL_optint(L, 3, 1);
    int last = lua_isnoneornil(L, 4) ? luaL_getn(L, 1) : luaL_checkint(L, 4);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; i <= last; i++) {
        lua_rawgeti(L, 1, i);
        int t = lua_type(L, -1);
        luaL_argcheck(L, t == LUA_TSTRING || t == LUA_TNUMBER, 1, "table contains non-strings");
        luaL_addvalue(&b);
        if (i != last) luaL_addlstring(&b, sep, lsep);
        if (i == last) break;  // no overflow at the top of the int range
    }
    luaL_pushresult(&b);
    return 1;
}

// ---------------------------------------------------------------- sort
//
// Quicksort over the table's slots 1..n with a median of three; the values
// travel through the stack. A comparator that is not a consistent order
// would run the scans off the range: that is reported instead.

void Set2(lua_State* L, int i, int j) {
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

bool SortLess(lua_State* L, int a, int b) {
    if (lua_isnil(L, 2)) return lua_lessthan(L, a, b) != 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);  // -1 to compensate for the function
    lua_pushvalue(L, b - 2);  // -2 for the function and a
    lua_call(L, 2, 1);
    bool res = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return res;
}

void AuxSort(lua_State* L, int lo, int up) {
    while (lo < up) {
        // order a[lo], a[up]
        lua_rawgeti(L, 1, lo);
        lua_rawgeti(L, 1, up);
        if (SortLess(L, -1, -2))
            Set2(L, lo, up);
        else
            lua_pop(L, 2);
        if (up - lo == 1) break;
        int i = (lo + up) / 2;
        lua_rawgeti(L, 1, i);
        lua_rawgeti(L, 1, lo);
        if (SortLess(L, -2, -1)) {  // a[i] < a[lo]
            Set2(L, i, lo);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, 1, up);
            if (SortLess(L, -1, -2))  // a[up] < a[i]
                Set2(L, i, up);
            else
                lua_pop(L, 2);
        }
        if (up - lo == 2) break;
        lua_rawgeti(L, 1, i);  // the pivot
        lua_pushvalue(L, -1);
        lua_rawgeti(L, 1, up - 1);
        Set2(L, i, up - 1);  // a[i] = a[up-1], a[up-1] = pivot; the pivot stays on the stack
        i = lo;
        int j = up - 1;
        for (;;) {
            while (lua_rawgeti(L, 1, ++i), SortLess(L, -1, -2)) {
                if (i >= up) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            while (lua_rawgeti(L, 1, --j), SortLess(L, -3, -1)) {
                if (j <= lo) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            if (j < i) {
                lua_pop(L, 3);  // a[i], a[j] and the pivot
                break;
            }
            Set2(L, i, j);
        }
        lua_rawgeti(L, 1, up - 1);
        lua_rawgeti(L, 1, i);
        Set2(L, up - 1, i);  // the pivot into its place
        // recurse into the smaller part, loop on the larger one
        if (i - lo < up - i) {
            j = lo;
            i = i - 1;
            lo = i + 2;
        } else {
            j = i + 1;
            i = up;
            up = j - 2;
        }
        AuxSort(L, j, i);
    }
}

int Sort(lua_State* L) {
    int n = AuxGetN(L, 1);
    luaL_checkstack(L, 40, "");
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    AuxSort(L, 1, n);
    return 0;
}

const luaL_reg kTabFuncs[] = {
    {"concat", Concat}, {"foreach", Foreach}, {"foreachi", ForeachI}, {"getn", GetN}, {"setn", SetN},
    {"sort", Sort},     {"insert", Insert},   {"remove", Remove},     {NULL, NULL},
};

}  // namespace

int luaopen_table(lua_State* L) {
    luaL_openlib(L, LUA_TABLIBNAME, kTabFuncs, 0);
    return 1;
}
