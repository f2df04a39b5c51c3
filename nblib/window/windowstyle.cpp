/*
 * Reads typed values from a window's description through one lookup, PushFound, which tries the
 * table itself first and then the default style and its parent chain. Each getter converts the one
 * value PushFound leaves on the Lua stack and pops it, or returns its default when nothing was
 * found.
 */
#include "nblib/window/windowstyle.h"

#include <cmath>

#include "nblib/base/debug.h"
#include "nblib/lua/lua.h"
#include "nblib/script/luaobject.h"

namespace {

// Pushes t[key] for the table at index (ordinary indexing).
void PushField(lua_State* L, int index, char const* key)
{
    // Pushing the key shifts relative indices, so a negative one is made absolute first: with
    // three values on the stack, -1 becomes 3. Pseudo-indices are kept as they are.
    int const abs = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    lua_pushstring(L, key);
    lua_gettable(L, abs);
}

}  // namespace

bool TWindowStyle::PushFound(char const* key)
{
    if (!mTable)
        return false;
    lua_State* L = mTable->GetState();
    mTable->Push();
    // A handle that holds no table reads the key from the global table instead.
    if (lua_type(L, -1) == LUA_TTABLE) {
        PushField(L, -1, key);
        lua_remove(L, -2);
    } else {
        lua_pop(L, 1);
        PushField(L, LUA_GLOBALSINDEX, key);
    }
    if (lua_type(L, -1) != LUA_TNIL)
        return true;
    lua_pop(L, 1);

    // The default style and its chain of parents. A chain that loops back on
    // itself ends after a bounded number of steps.
    PushField(L, LUA_GLOBALSINDEX, "gCurrentDefaultStyle");
    // Each round tries the current style; on a miss that style is replaced by its parent, and a
    // parent that is not a table ends the walk.
    for (int level = 0; level < 256 && lua_type(L, -1) == LUA_TTABLE; ++level) {
        PushField(L, -1, key);
        if (lua_type(L, -1) != LUA_TNIL) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
        PushField(L, -1, "parent");
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
}

double TWindowStyle::GetNumber(str key, double defaultValue)
{
    if (!PushFound(key.c_str()))
        return defaultValue;
    lua_State* L = mTable->GetState();
    double const value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

str TWindowStyle::GetString(str key, str defaultValue)
{
    if (!PushFound(key.c_str()))
        return defaultValue;
    lua_State* L = mTable->GetState();
    str const value = nbLuaToStr(L, -1);
    lua_pop(L, 1);
    return value;
}

TColor TWindowStyle::GetColor(str key, TColor defaultValue)
{
    if (!PushFound(key.c_str()))
        return defaultValue;
    lua_State* L = mTable->GetState();
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return defaultValue;
    }
    float channels[4];
    // Entries 1 to 4 are read raw by position and missing ones read as 0, so {1, 0.5} gives red 1,
    // green 0.5, blue 0 and alpha 0.
    for (int i = 0; i < 4; ++i) {
        lua_rawgeti(L, -1, i + 1);
        channels[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return TColor{channels[0], channels[1], channels[2], channels[3]};
}

bool TWindowStyle::GetBool(str key, bool defaultValue)
{
    if (!PushFound(key.c_str()))
        return defaultValue;
    lua_State* L = mTable->GetState();
    bool result = false;
    int const type = lua_type(L, -1);
    if (type == LUA_TBOOLEAN) {
        result = lua_toboolean(L, -1) != 0;
    } else if (type == LUA_TNUMBER) {
        double const n = lua_tonumber(L, -1);
        // NaN counts as true. A found value of any other type is logged and yields false, not the
        // default.
        result = n != 0 || std::isnan(n);
    } else if (type == LUA_TSTRING || type == LUA_TWSTRING) {
        WriteDbg("PopBool used on lua string %s", nbLuaToStr(L, -1).c_str());
    } else {
        WriteDbg("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)", type);
    }
    lua_pop(L, 1);
    return result;
}

TLuaTable* TWindowStyle::GetTable(str key)
{
    if (!PushFound(key.c_str()))
        return nullptr;
    lua_State* L = mTable->GetState();
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return nullptr;
    }
    return new TLuaTable(L);
}

TLuaFunction* TWindowStyle::GetFunction(str key)
{
    if (!PushFound(key.c_str()))
        return nullptr;
    // Unlike GetTable, the found value's type is not checked before the handle is built.
    return new TLuaFunction(mTable->GetState());
}
