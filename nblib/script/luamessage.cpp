#include "nblib/script/luamessage.h"

#include "nblib/lua/lua.h"
#include "nblib/script/luabind.h"

namespace {

char const kMessageMetatable[] = "nbMessageMetatable";

void PushMessageMetatable(lua_State* L)
{
    lua_pushstring(L, kMessageMetatable);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// The payload slot of a message object, or null for any other value: the
// metatable is checked before the block is read.
TMessage** MessageSlot(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    PushMessageMetatable(L);
    bool const ours = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<TMessage**>(lua_touserdata(L, index)) : nullptr;
}

// __gc: deletes the message and clears the payload, so a second call (or a
// call on anything else) does nothing.
int CollectMessage(lua_State* L)
{
    if (TMessage** slot = MessageSlot(L, 1)) {
        TMessage* message = *slot;
        *slot = nullptr;
        delete message;
    }
    return 0;
}

// __index: "type" and "name"; nil for other keys; nothing for a value that
// is not a message object.
int IndexMessage(lua_State* L)
{
    TMessage** slot = MessageSlot(L, 1);
    if (!slot)
        return 0;
    TMessage const* message = *slot;
    char const* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (message && key && str(key) == "type")
        lua_pushnumber(L, message->mType);
    else if (message && key && str(key) == "name")
        lua_pushlstring(L, message->mName.c_str(), message->mName.length());
    else
        lua_pushnil(L);
    return 1;
}

}  // namespace

namespace LuaBind {

void RegisterMessageMetatable(lua_State* L)
{
    PushMessageMetatable(L);
    bool const present = lua_istable(L, -1);
    lua_pop(L, 1);
    if (present)
        return;
    lua_pushstring(L, kMessageMetatable);
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, &CollectMessage);
    lua_rawset(L, -3);
    lua_pushstring(L, "__index");
    lua_pushcfunction(L, &IndexMessage);
    lua_rawset(L, -3);
    // Scripts may not read or replace the metatable.
    lua_pushstring(L, "__metatable");
    lua_pushstring(L, "message");
    lua_rawset(L, -3);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool IsMessageObject(lua_State* L, int index)
{
    return MessageSlot(L, index) != nullptr;
}

void Push(lua_State* L, TMessage* message)
{
    RegisterMessageMetatable(L);
    auto** slot = static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*)));
    *slot = message;
    PushMessageMetatable(L);
    lua_setmetatable(L, -2);
}

TMessage* Get(TypeWrapper<TMessage*>, lua_State* L, int index)
{
    TMessage** slot = MessageSlot(L, index);
    return slot ? *slot : nullptr;
}

}  // namespace LuaBind

TMessage TLuaMessageWrapper::FieldsOf(lua_State* L)
{
    TMessage fields;
    if (TMessage const* message = LuaBind::Get(LuaBind::TypeWrapper<TMessage*>(), L, -1)) {
        fields.mType = message->mType;
        fields.mName = message->mName;
        fields.mTarget = message->mTarget;
    }
    return fields;
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L) : TMessage(FieldsOf(L)), mLuaMessage(L)
{
}

TMessage* TLuaMessageWrapper::GetRoutedMessage()
{
    lua_State* L = mLuaMessage.GetState();
    mLuaMessage.Push();
    TMessage* message = LuaBind::Get(LuaBind::TypeWrapper<TMessage*>(), L, -1);
    lua_pop(L, 1);
    return message;
}
