/*
 * Tests the Lua message objects that LuaBind::Push makes from a TMessage pointer. Scripts read
 * type and name through __index, getmetatable shows only the string 'message', and __gc deletes
 * the owned message exactly once. CountedMessage bumps a shared counter in its destructor, so each
 * test can see exactly when a deletion happens. The last tests cover TLuaMessageWrapper, which
 * takes a value off the stack, copies its type and name, and keeps the Lua object from being
 * collected until the wrapper is destroyed.
 */
#include "nblib/script/luamessage.h"

#include <memory>

#include "nblib/script/luabind.h"
#include "tests/script/script_fixture.h"

namespace {

// Counts deletions.
struct CountedMessage : TMessage {
    CountedMessage(int* deleted, int type, char const* name) : TMessage(type, name), deleted(deleted) {}
    ~CountedMessage() override { ++*deleted; }
    int* deleted;
};

struct LuaMessageTest : ScriptTest {
    // Sets a global to a new message object owning a counted message.
    CountedMessage* PushGlobalMessage(char const* name, int type, char const* text)
    {
        // The test never deletes this message itself: the Lua object takes ownership, and only
        // collection or closing the script frees it.
        auto* message = new CountedMessage(&deleted, type, text);
        lua_pushstring(L, name);
        LuaBind::Push(L, message);
        lua_settable(L, LUA_GLOBALSINDEX);
        return message;
    }
    void Collect() { Run("collectgarbage(); collectgarbage()"); }
    int deleted = 0;
};

TEST_F(LuaMessageTest, ScriptsReadTypeAndNameAndTheCollectorDeletes)
{
    PushGlobalMessage("gM", TMessage::kButtonPress, "ok");
    Run("gType = gM.type; gName = gM.name; gOther = tostring(gM.target)");
    EXPECT_EQ(script->GetGlobalNumber("gType"), 3);
    EXPECT_EQ(script->GetGlobalString("gName"), str("ok"));
    // A field other than type or name, such as target, reads as nil.
    EXPECT_EQ(script->GetGlobalString("gOther"), str("nil"));
    Collect();
    // While gM still refers to the object, collection deletes nothing.
    EXPECT_EQ(deleted, 0);
    Run("gM = nil");
    Collect();
    EXPECT_EQ(deleted, 1);
}

TEST_F(LuaMessageTest, MetatableIsProtected)
{
    PushGlobalMessage("gM", 0, "m");
    // getmetatable returns the protected 'message' string instead of the real table. setmetatable
    // raises an error, so pcall returns false.
    Run("gMeta = getmetatable(gM); gOk = pcall(setmetatable, gM, {})");
    EXPECT_EQ(script->GetGlobalString("gMeta"), str("message"));
    PushGlobal("gOk");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaMessageTest, CollectorTwiceDeletesOnceAndForeignValuesAreIgnored)
{
    CountedMessage* message = PushGlobalMessage("gM", 0, "m");
    // The real metatable is kept in the registry under nbMessageMetatable. The test fetches its
    // __gc and __index functions to call them directly; gc and index are their stack slots.
    lua_pushstring(L, "nbMessageMetatable");
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "__gc");
    lua_rawget(L, -2);
    lua_pushstring(L, "__index");
    lua_rawget(L, -3);
    int const gc = lua_gettop(L) - 1;
    int const index = lua_gettop(L);
    // Running __gc twice on the same object must delete the message only once.
    for (int i = 0; i < 2; ++i) {
        lua_pushvalue(L, gc);
        PushGlobal("gM");
        ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
    }
    EXPECT_EQ(deleted, 1);
    // The payload is cleared: the object no longer yields a message.
    PushGlobal("gM");
    EXPECT_EQ(LuaBind::Get(LuaBind::TypeWrapper<TMessage*>(), L, -1), nullptr);
    lua_pop(L, 1);
    Run("gName = tostring(gM.name)");
    EXPECT_EQ(script->GetGlobalString("gName"), str("nil"));
    (void)message;

    // A userdata of another kind holding a pointer: neither read nor deleted.
    auto* other = new CountedMessage(&deleted, 0, "other");
    *static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*))) = other;
    // A plain userdata of the right size holding a TMessage* is not treated as a message object.
    // Get returns nullptr, __gc leaves it alone and __index yields nil, so the counter stays at 1
    // and the test frees it itself.
    int const foreign = lua_gettop(L);
    EXPECT_EQ(LuaBind::Get(LuaBind::TypeWrapper<TMessage*>(), L, foreign), nullptr);
    EXPECT_FALSE(LuaBind::IsMessageObject(L, foreign));
    lua_pushvalue(L, gc);
    lua_pushvalue(L, foreign);
    ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
    lua_pushvalue(L, index);
    lua_pushvalue(L, foreign);
    lua_pushstring(L, "name");
    ASSERT_EQ(lua_pcall(L, 2, 1, 0), 0);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(deleted, 1);
    lua_settop(L, 0);
    delete other;
}

TEST_F(LuaMessageTest, WrapperKeepsThePostedObjectAlive)
{
    CountedMessage* message = PushGlobalMessage("gM", 1001, "posted");
    PushGlobal("gM");
    // The wrapper pops the value from the top of the stack, leaving it empty, then copies type and
    // name and reports the original message as its routed message.
    auto wrapper = std::make_unique<TLuaMessageWrapper>(L);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(wrapper->mType, 1001);
    EXPECT_EQ(wrapper->mName, str("posted"));
    EXPECT_TRUE(wrapper->IsKindOf(TLuaMessageWrapper::ClassId()));
    EXPECT_TRUE(wrapper->IsKindOf(TMessage::ClassId()));
    EXPECT_STREQ(wrapper->GetTypeName(), "TLuaMessageWrapper");
    EXPECT_EQ(wrapper->GetRoutedMessage(), message);

    Run("gM = nil");
    Collect();
    EXPECT_EQ(deleted, 0);  // queued: the wrapper holds it
    // PushLuaMessage pushes the held Lua object back, and it still yields the same TMessage
    // pointer.
    wrapper->PushLuaMessage();
    EXPECT_EQ(LuaBind::Get(LuaBind::TypeWrapper<TMessage*>(), L, -1), message);
    lua_pop(L, 1);
    wrapper.reset();
    Collect();
    EXPECT_EQ(deleted, 1);
}

TEST_F(LuaMessageTest, WrapperOverAnotherValue)
{
    // For a value that is not a message object, the wrapper falls back to kGeneric, an empty name
    // and no routed message.
    lua_pushnumber(L, 5);
    TLuaMessageWrapper wrapper(L);
    EXPECT_EQ(wrapper.mType, TMessage::kGeneric);
    EXPECT_EQ(wrapper.mName, str(""));
    EXPECT_EQ(wrapper.GetRoutedMessage(), nullptr);
}

TEST_F(LuaMessageTest, MessagesStillHeldAreDeletedWhenTheStateCloses)
{
    PushGlobalMessage("gA", 0, "a");
    PushGlobalMessage("gB", 0, "b");
    // Deleting the script must delete both messages still referenced by globals, with no
    // collection run beforehand.
    delete script;
    script = nullptr;
    EXPECT_EQ(deleted, 2);
}

}  // namespace
