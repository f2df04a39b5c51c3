// Messages posted from a script, routed and handed back to the script.
#include <gtest/gtest.h>

#include "nblib/lua/lua.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luamessage.h"
#include "nblib/script/script.h"
#include "nblib/window/messagerouter.h"

namespace {

// Registered with Lua in both tests, so a script can build a plain message of a given type and
// name and then hand it to PostMessage.
TMessage* CreateNamedMessage(int type, str name)
{
    return new TMessage(type, name);
}

// A router whose script side is a Lua handler, as the window script's.
struct ScriptRouter : TMessageRouter {
    explicit ScriptRouter(TScript* script) : script(script) {}

    // PostMessage(m): queues the very Lua object.
    int PostMessage(lua_State* L)
    {
        // The wrapper is built from the top of the stack, so argument 1 is pushed again first. The
        // Lua value that is queued is then the very object the script passed in. Returning 0 gives
        // the script no results.
        lua_pushvalue(L, 1);
        PostWindowMessage(new TLuaMessageWrapper(L));
        return 0;
    }

    // Dispatching routes window messages to this modal as the top level. It stays null in the
    // second test, which never dispatches.
    TMessageWindow* GetTopModalMessageWindow() override { return top; }
    bool DeliverToScript(TMessage* message, TLuaFunction*) override
    {
        // Looks up the global OnMsg first, so the message pushed next becomes its single argument.
        lua_State* L = script->GetState();
        lua_pushstring(L, "OnMsg");
        lua_gettable(L, LUA_GLOBALSINDEX);
        // A wrapped script message pushes back the original Lua object, which is why rawequal(m,
        // gPosted) holds in the handler. Any other message is pushed as a fresh Lua object.
        if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
            static_cast<TLuaMessageWrapper*>(message)->PushLuaMessage();
            delete message;  // the Lua object lives on
        } else {
            LuaBind::Push(L, message);  // the new object owns it
        }
        // Runs OnMsg with one argument and no results. Both pushes above must come before this
        // call.
        script->RunFunction(1, 0);
        return true;
    }

    TScript* script;
    TMessageWindow* top = nullptr;
};

// Offered messages as the top modal level, with no parent to pass them on to. It records whether
// the message it got was the wrapper and returns false.
struct Modal : TMessageWindow {
    TMessageWindow* GetMessageParent() const override { return nullptr; }
    bool IsModalLevel() const override { return true; }
    bool OnMessage(TMessage* m) override
    {
        seenWrapper = m->IsKindOf(TLuaMessageWrapper::ClassId());
        return false;
    }
    bool seenWrapper = false;
};

// Keeps the last message offered and its type. It returns false, so delivery goes on to the
// windows and the script.
struct Listener : TMessageListener {
    bool OnMessage(TMessage* m) override
    {
        seen = m;
        seenType = m->mType;
        return false;
    }
    TMessage* seen = nullptr;
    int seenType = -1;
};

TEST(ScriptMessageTest, HandlerReceivesTheObjectThatWasPosted)
{
    TScript script(nullptr);
    lua_State* L = script.GetState();
    ScriptRouter router(&script);
    Modal modal;
    router.top = &modal;
    auto* listener = new Listener;
    router.AdoptMessageListener(listener);
    LuaBind::Register(L, "CreateNamedMessage", &CreateNamedMessage);
    LuaBind::Register(L, "PostMessage", &router, &ScriptRouter::PostMessage);

    // The handler copies three facts into globals, because the test can only check them after
    // dispatch. Those facts are whether it got the posted object itself, and the message's type
    // and name.
    ASSERT_EQ(script.DoLuaString("function OnMsg(m) gSame = rawequal(m, gPosted); gType = m.type; gName = m.name end\n"
                                 "gPosted = CreateNamedMessage(1005, 'hello'); PostMessage(gPosted); gPosted2 = nil"),
              0);
    EXPECT_EQ(router.GetQueuedCount(), 1u);
    // This single dispatch carries the one queued wrapper to the listener, the modal and the
    // script's OnMsg.
    router.DispatchMessages();
    // The listener is offered the message inside, the windows the wrapper.
    EXPECT_EQ(listener->seenType, 1005);
    EXPECT_FALSE(listener->seen->IsKindOf(TLuaMessageWrapper::ClassId()));
    EXPECT_TRUE(modal.seenWrapper);
    // gSame is a boolean, so it is read straight from the stack and popped to keep the stack
    // balanced.
    lua_pushstring(L, "gSame");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(script.GetGlobalNumber("gType"), 1005);
    EXPECT_EQ(script.GetGlobalString("gName"), str("hello"));

    // A plain message reaches the script as a new object.
    router.PostWindowMessage(new TMessage(TMessage::kButtonPress, "button"));
    router.DispatchMessages();
    EXPECT_EQ(script.GetGlobalString("gName"), str("button"));
    // Dropping gPosted and collecting frees the posted Lua object while the script is still alive.
    ASSERT_EQ(script.DoLuaString("gPosted = nil; collectgarbage()"), 0);
}

TEST(ScriptMessageTest, QueuedScriptMessagesAreFreedWithTheRouter)
{
    TScript script(nullptr);
    lua_State* L = script.GetState();
    {
        // Scoped to this block so the router is destroyed with two messages still queued, while
        // the script outlives it.
        ScriptRouter router(&script);
        LuaBind::Register(L, "CreateNamedMessage", &CreateNamedMessage);
        LuaBind::Register(L, "PostMessage", &router, &ScriptRouter::PostMessage);
        ASSERT_EQ(script.DoLuaString("PostMessage(CreateNamedMessage(0, 'a')); PostMessage(CreateNamedMessage(5, 'q'))"), 0);
        EXPECT_EQ(router.GetQueuedCount(), 2u);
    }
    // The router's wrappers are gone; the Lua objects are collected.
    ASSERT_EQ(script.DoLuaString("PostMessage = nil; collectgarbage(); collectgarbage()"), 0);
}

}  // namespace
