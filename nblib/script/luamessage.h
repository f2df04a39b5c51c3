// Messages in scripts. A message crosses into Lua as a message object: a
// full userdata holding the TMessage pointer, with the registry's
// "nbMessageMetatable" as its (protected) metatable; the object owns the
// message and its collector deletes it. A message posted from Lua is queued
// as a TLuaMessageWrapper that keeps the very Lua object alive, so that Lua
// handlers receive the object that was posted.
#pragma once

#include "nblib/script/luaobject.h"
#include "nblib/script/message.h"

namespace LuaBind {
// Makes the message metatable in the registry, once per state.
void RegisterMessageMetatable(lua_State* L);
// True when the value at the index is a message object.
bool IsMessageObject(lua_State* L, int index);
}  // namespace LuaBind

// A handle on a Lua message object.
class TLuaMessage : public TLuaObjectWrapper {
public:
    explicit TLuaMessage(lua_State* state) : TLuaObjectWrapper(state) {}
};

class TLuaMessageWrapper : public TMessage {
public:
    // Takes the Lua message object on the stack top (popped) and copies its
    // type, name and target.
    explicit TLuaMessageWrapper(lua_State* state);

    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TLuaMessageWrapper::ClassId); }
    char const* GetTypeName() const override { return "TLuaMessageWrapper"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TMessage::IsKindOf(id); }
    // The message inside the Lua object; null when the value is not one.
    TMessage* GetRoutedMessage() override;

    // Pushes the Lua object as it was posted.
    void PushLuaMessage() const { mLuaMessage.Push(); }

private:
    static TMessage FieldsOf(lua_State* state);

    TLuaMessage mLuaMessage;
};
