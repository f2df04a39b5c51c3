/*
 * Keeps the shared state behind script bindings: a set of live owner numbers, a count of bound
 * calls in progress, and the conversions that generated dispatchers call. TLuaBindings takes an
 * owner from NewOwner and tags each record it registers with it. On removal it deletes only
 * globals whose record still carries that owner, then ends the owner, so kept copies fail
 * IsOwnerAlive.
 */
#include "nblib/script/luabind.h"

#include <cmath>
#include <unordered_set>

#include "nblib/base/debug.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/script/luaobject.h"

namespace LuaBind {

namespace {

// Owners whose objects still live. Main thread only, like every script call.
std::unordered_set<uint64_t>& LiveOwners()
{
    static std::unordered_set<uint64_t> owners;
    return owners;
}

// Starts at 1 because owner 0 always counts as alive; numbers only go up, so an ended owner is not
// handed out again.
uint64_t gNextOwner = 1;
int gBoundCalls = 0;

}  // namespace

bool InBoundCall()
{
    return gBoundCalls > 0;
}

namespace detail {
BoundCall::BoundCall() { ++gBoundCalls; }
BoundCall::~BoundCall() { --gBoundCalls; }
}  // namespace detail

uint64_t NewOwner()
{
    uint64_t const owner = gNextOwner++;
    LiveOwners().insert(owner);
    return owner;
}

void EndOwner(uint64_t owner)
{
    LiveOwners().erase(owner);
}

bool IsOwnerAlive(uint64_t owner)
{
    return owner == 0 || LiveOwners().count(owner) != 0;
}

int ToInt(double n)
{
    return luaL_numtoint(n);
}

unsigned int ToUnsigned(double n)
{
    // The cast below only sees in-range values: 3.7 gives 3, -2 and NaN give 0, anything from
    // 4294967295 up gives 4294967295.
    if (std::isnan(n) || n <= 0)
        return 0;
    if (n >= 4294967295.0)
        return 4294967295u;
    return static_cast<unsigned int>(n);
}

unsigned char ToByte(double n)
{
    if (!std::isfinite(n))
        return 0;
    // A negative remainder is shifted up: -1.5 truncates to -1, fmod keeps -1, adding 256 gives
    // 255.
    double low = std::fmod(std::trunc(n), 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<unsigned char>(low);
}

str Get(TypeWrapper<str>, lua_State* L, int index)
{
    return nbLuaToStr(L, index);
}

char const* Get(TypeWrapper<char const*>, lua_State* L, int index)
{
    int const type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return nullptr;
    return lua_tostring(L, index);
}

int Get(TypeWrapper<int>, lua_State* L, int index)
{
    return ToInt(lua_tonumber(L, index));
}

unsigned int Get(TypeWrapper<unsigned int>, lua_State* L, int index)
{
    return ToUnsigned(lua_tonumber(L, index));
}

unsigned char Get(TypeWrapper<unsigned char>, lua_State* L, int index)
{
    return ToByte(lua_tonumber(L, index));
}

float Get(TypeWrapper<float>, lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

bool Get(TypeWrapper<bool>, lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

TLuaTable* Get(TypeWrapper<TLuaTable*>, lua_State* L, int index)
{
    // The new handle takes the stack top, so the argument is copied there first; deferred deletion
    // means the bound operation must not delete it.
    lua_pushvalue(L, index);
    auto* table = new TLuaTable(L);
    TLuaTable::DeferDelete(table);
    return table;
}

void Push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
void Push(lua_State* L, int value) { lua_pushnumber(L, value); }
void Push(lua_State* L, unsigned int value) { lua_pushnumber(L, value); }
void Push(lua_State* L, unsigned char value) { lua_pushnumber(L, value); }
void Push(lua_State* L, float value) { lua_pushnumber(L, value); }
void Push(lua_State* L, str const& value) { lua_pushlstring(L, value.c_str(), value.length()); }

void Unregister(lua_State* L, char const* name)
{
    lua_pushstring(L, name);
    lua_pushnil(L);
    lua_settable(L, LUA_GLOBALSINDEX);
}

namespace detail {

int DeadCall(lua_State* L)
{
    char const* name = lua_tostring(L, lua_upvalueindex(2));
    WriteDbg("Script called %s after its object was destroyed; nothing done", name ? name : "?");
    return 0;
}

void StoreGlobal(lua_State* L, char const* name, lua_CFunction dispatch)
{
    // Stack: name, record.
    lua_pushstring(L, name);
    // The record pushed before the name becomes upvalue 1 and the name upvalue 2, the slots
    // Dispatch and DeadCall read.
    lua_pushcclosure(L, dispatch, 2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

}  // namespace detail

}  // namespace LuaBind

namespace {

// The owner of the bound function at the stack top, or 0 when it is not one.
uint64_t OwnerOf(lua_State* L)
{
    // Only a C closure carrying a tagged record as upvalue 1 yields an owner; any other value
    // gives 0.
    if (!lua_iscfunction(L, -1) || !lua_getupvalue(L, -1, 1))
        return 0;
    uint64_t owner = 0;
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        auto const* head = static_cast<LuaBind::detail::RecordHead const*>(lua_touserdata(L, -1));
        if (head && head->tag == LuaBind::detail::kRecordTag)
            owner = head->owner;
    }
    lua_pop(L, 1);
    return owner;
}

}  // namespace

void TLuaBindings::RemoveAll()
{
    RemoveGlobals();
    LuaBind::EndOwner(mOwner);
    // A fresh owner lets the object register again while copies held from before stay dead.
    mOwner = LuaBind::NewOwner();
}

void TLuaBindings::RemoveGlobals()
{
    for (auto const& [L, name] : mNames) {
        lua_pushlstring(L, name.c_str(), name.length());
        lua_rawget(L, LUA_GLOBALSINDEX);
        // A name that another owner has registered since no longer matches and keeps its global.
        bool const ours = OwnerOf(L) == mOwner;
        lua_pop(L, 1);
        if (ours)
            LuaBind::Unregister(L, name.c_str());
    }
    mNames.clear();
}
