/*
 * Provides handles on Lua values kept in the registry under the handle's own address, reads from
 * tables through them, and conversion of string-like values to str. Each handle's constructor
 * takes the value on the stack top, Push brings it back and the destructor clears the slot. Table
 * getters fetch entries with PushEntry and restore the stack height through StackKeeper, except
 * while a script error is unwinding.
 */
#include "nblib/script/luaobject.h"

#include <exception>

#include "nblib/lua/lua.h"
#include "nblib/script/script.h"

namespace {

// Keeps the stack height of a getter: whatever happens inside, the stack is
// cut back to its height at entry.
class StackKeeper {
public:
    explicit StackKeeper(lua_State* state)
        : mState(state), mTop(lua_gettop(state)), mUnwinding(std::uncaught_exceptions()) {}
    // A script error raised meanwhile travels with its message on the stack
    // top: the stack is left alone for the protected call that catches it.
    ~StackKeeper()
    {
        // Compared with the count at entry, so an exception already in flight when the keeper was
        // made does not stop the cleanup.
        if (std::uncaught_exceptions() == mUnwinding)
            lua_settop(mState, mTop);
    }

private:
    lua_State* mState;
    int mTop;
    int mUnwinding;
};

void PushKey(lua_State* L, double index) { lua_pushnumber(L, index); }
// A null key reads the entry under the empty string.
void PushKey(lua_State* L, char const* key) { lua_pushstring(L, key ? key : ""); }
void PushKey(lua_State* L, str const& key) { lua_pushlstring(L, key.c_str(), key.length()); }

void AppendUtf8(str& out, unsigned int cp)
{
    out += str::from_utf32(cp);
}

}  // namespace

str nbLuaToStr(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        // lua_tostring converts a number in place: work on a copy.
        lua_pushvalue(L, index);
        size_t const length = lua_strlen(L, -1);
        str text(lua_tostring(L, -1), static_cast<unsigned long>(length));
        lua_pop(L, 1);
        return text;
    }
    case LUA_TWSTRING: {
        unsigned short const* units = lua_towstring(L, index);
        size_t const count = lua_strlen(L, index);
        str text;
        for (size_t i = 0; i < count; ++i) {
            unsigned int cp = units[i];
            // A high surrogate followed by a low one is joined: 0xD83D, 0xDE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600. An unpaired surrogate is passed on as its own code point.
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            AppendUtf8(text, cp);
        }
        return text;
    }
    default:
        // Nil, booleans, tables and every other type give an empty string.
        return str();
    }
}

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mState(state)
{
    // The key is pushed and moved below the value on top, then rawset pops both, storing the value
    // under this object's address.
    lua_pushlightuserdata(mState, this);
    lua_insert(mState, -2);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper()
{
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const
{
    lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(mState, LUA_REGISTRYINDEX);
}

str TLuaObjectWrapper::AsString() const
{
    Push();
    str text = nbLuaToStr(mState, -1);
    lua_pop(mState, 1);
    return text;
}

template <class Key>
bool TLuaTable::PushEntry(Key key) const
{
    Push();
    PushKey(mState, key);
    lua_gettable(mState, -2);
    lua_remove(mState, -2);
    // A nil entry counts as absent and is popped, so a key set to nil gets the default and the
    // stack is unchanged on false.
    if (lua_isnil(mState, -1)) {
        lua_pop(mState, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushValue(double index) const { return PushEntry(index); }
bool TLuaTable::PushValue(char const* key) const { return PushEntry(key); }

template <class Key>
double TLuaTable::NumberAt(Key key, double defaultValue) const
{
    StackKeeper keep(mState);
    return PushEntry(key) ? lua_tonumber(mState, -1) : defaultValue;
}

template <class Key>
str TLuaTable::StringAt(Key key, str defaultValue) const
{
    StackKeeper keep(mState);
    return PushEntry(key) ? nbLuaToStr(mState, -1) : defaultValue;
}

template <class Key>
TLuaTable* TLuaTable::TableAt(Key key) const
{
    StackKeeper keep(mState);
    if (!PushEntry(key) || !lua_istable(mState, -1))
        return nullptr;
    // The new handle takes the entry off the stack top; null means the entry is missing or not a
    // table.
    return new TLuaTable(mState);
}

double TLuaTable::GetNumber(double index, double defaultValue) const { return NumberAt(index, defaultValue); }
double TLuaTable::GetNumber(char const* key, double defaultValue) const { return NumberAt(key, defaultValue); }
str TLuaTable::GetString(double index, str defaultValue) const { return StringAt(index, defaultValue); }
str TLuaTable::GetString(char const* key, str defaultValue) const { return StringAt(key, defaultValue); }
TLuaTable* TLuaTable::GetTable(double index) const { return TableAt(index); }
TLuaTable* TLuaTable::GetTable(char const* key) const { return TableAt(key); }

bool TLuaTable::GetBoolean(char const* key, bool defaultValue) const
{
    StackKeeper keep(mState);
    return PushEntry(key) ? lua_toboolean(mState, -1) != 0 : defaultValue;
}

template <class Key>
TColor TLuaTable::ReadColor(Key key, TColor const& defaultValue) const
{
    StackKeeper keep(mState);
    if (!PushEntry(key) || !lua_istable(mState, -1))
        return defaultValue;
    // Missing components keep the default's: {1, 0.5} gives r 1 and g 0.5, with b and a from
    // defaultValue.
    TLuaTable sub(mState);
    TColor c;
    c.r = static_cast<float>(sub.GetNumber(1.0, defaultValue.r));
    c.g = static_cast<float>(sub.GetNumber(2.0, defaultValue.g));
    c.b = static_cast<float>(sub.GetNumber(3.0, defaultValue.b));
    c.a = static_cast<float>(sub.GetNumber(4.0, defaultValue.a));
    return c;
}

TColor TLuaTable::GetColor(str key, TColor const& defaultValue) const { return ReadColor(key, defaultValue); }
TColor TLuaTable::GetColor(double index, TColor const& defaultValue) const { return ReadColor(index, defaultValue); }

void TLuaTable::Assign(str key, double value)
{
    StackKeeper keep(mState);
    Push();
    PushKey(mState, key);
    lua_pushnumber(mState, value);
    lua_settable(mState, -3);
}

int TLuaTable::GetSize() const
{
    StackKeeper keep(mState);
    Push();
    return lua_getn(mState, -1);
}

TLuaTable* TLuaTable::GetNext(TLuaObjectWrapper** key) const
{
    StackKeeper keep(mState);
    Push();
    // The previous key handle is consumed, pushed and then deleted, so the caller passes back what
    // the last call returned; a null key starts the walk.
    if (key && *key) {
        (*key)->Push();
        delete *key;
        *key = nullptr;
    } else {
        lua_pushnil(mState);
    }
    // At the end lua_next pushes nothing, so no value is returned and *key stays null, ready for a
    // new walk.
    if (!lua_next(mState, -2))
        return nullptr;
    // Stack: table, key, value. The value handle takes the top, then the key.
    auto* value = new TLuaTable(mState);
    auto* nextKey = new TLuaObjectWrapper(mState);
    // With no key out-parameter the walk cannot continue, so the key handle is dropped.
    if (key)
        *key = nextKey;
    else
        delete nextKey;
    return value;
}

void TLuaTable::DeferDelete(TLuaTable* table)
{
    if (!table)
        return;
    lua_State* L = table->GetState();
    lua_pushstring(L, "_SCRIPT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // Only a light userdata stored in the global _SCRIPT counts as the script; any other value
    // there counts as none.
    auto* script = static_cast<TScript*>(lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr);
    lua_pop(L, 1);
    if (script)
        script->DeferDeleteTable(table);
    // Without a script the handle stays registered for the state's life; the
    // callee may still be using it, so it cannot be deleted here.
}
