/*
 * Tests that LuaBind::Register exposes member functions and free functions to Lua as globals,
 * converting each Lua argument to the parameter's C++ type and each result back to a Lua value.
 * BindTest registers one Receiver method per parameter type, and each test runs a script string
 * through the fixture's Run before inspecting the receiver or reading globals back. Later tests
 * cover registering a name again, removing globals when a TLuaBindings object is destroyed or
 * cleared, and how long a table passed to C++ stays reachable by the collector.
 */
#include "nblib/script/luabind.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "nblib/script/luamessage.h"
#include "nblib/script/luaobject.h"
#include "tests/script/script_fixture.h"

namespace {

// Receives one argument of each supported type and records it.
struct Receiver {
    void TakeStr(str v) { s = v; }
    void TakeChars(char const* v) { chars = v ? v : "(null)"; }
    void TakeInt(int v) { i = v; }
    void TakeUnsigned(unsigned int v) { u = v; }
    void TakeByte(unsigned char v) { b = v; }
    void TakeFloat(float v) { f = v; }
    void TakeBool(bool v) { flag = v; }
    void TakeMessage(TMessage* v) { message = v; }
    void TakeTwo(int a, str c)
    {
        i = a;
        s = c;
    }

    str s;
    std::string chars;
    int i = -99;
    unsigned int u = 99;
    unsigned char b = 99;
    float f = -99;
    bool flag = false;
    // The defaults (-99, 99, a non-null pointer value of 1) differ from most expected results, so
    // a call that never reached its method fails most checks instead of passing by accident.
    TMessage* message = reinterpret_cast<TMessage*>(1);
};

struct BindTest : ScriptTest {
    BindTest()
    {
        // Each binding stores the address of the member r, which lives as long as the fixture and
        // so outlives every script run in a test.
        LuaBind::Register(L, "TakeStr", &r, &Receiver::TakeStr);
        LuaBind::Register(L, "TakeChars", &r, &Receiver::TakeChars);
        LuaBind::Register(L, "TakeInt", &r, &Receiver::TakeInt);
        LuaBind::Register(L, "TakeUnsigned", &r, &Receiver::TakeUnsigned);
        LuaBind::Register(L, "TakeByte", &r, &Receiver::TakeByte);
        LuaBind::Register(L, "TakeFloat", &r, &Receiver::TakeFloat);
        LuaBind::Register(L, "TakeBool", &r, &Receiver::TakeBool);
        LuaBind::Register(L, "TakeMessage", &r, &Receiver::TakeMessage);
        LuaBind::Register(L, "TakeTwo", &r, &Receiver::TakeTwo);
    }
    Receiver r;
};

TEST_F(BindTest, ArgumentConversions)
{
    struct Case {
        char const* call;
        std::function<void(Receiver const&)> check;
    };
    // The expected conversions are as follows. Numbers become their Lua text when a string is
    // wanted. int truncates toward zero and saturates at its limits. unsigned clamps to
    // 0..4294967295. unsigned char wraps modulo 256, so 258 gives 2 and -1 gives 255. NaN gives 0
    // for every integer type. bool follows Lua truthiness, so 0 and '' are true and only false or
    // a missing argument is false. A missing argument or a table gives nullptr for a message.
    // Extra arguments are ignored.
    Case const cases[] = {
        {"TakeStr()", [](Receiver const& r) { EXPECT_EQ(r.s, str("")); }},
        {"TakeStr(12)", [](Receiver const& r) { EXPECT_EQ(r.s, str("12")); }},
        {"TakeStr({})", [](Receiver const& r) { EXPECT_EQ(r.s, str("")); }},
        {"TakeChars('x')", [](Receiver const& r) { EXPECT_EQ(r.chars, "x"); }},
        {"TakeChars(1.5)", [](Receiver const& r) { EXPECT_EQ(r.chars, "1.5"); }},
        {"TakeChars(true)", [](Receiver const& r) { EXPECT_EQ(r.chars, "(null)"); }},
        {"TakeInt(2.9)", [](Receiver const& r) { EXPECT_EQ(r.i, 2); }},
        {"TakeInt(-2.9)", [](Receiver const& r) { EXPECT_EQ(r.i, -2); }},
        {"TakeInt('17')", [](Receiver const& r) { EXPECT_EQ(r.i, 17); }},
        {"TakeInt('x')", [](Receiver const& r) { EXPECT_EQ(r.i, 0); }},
        {"TakeInt()", [](Receiver const& r) { EXPECT_EQ(r.i, 0); }},
        {"TakeInt(1e300)", [](Receiver const& r) { EXPECT_EQ(r.i, std::numeric_limits<int>::max()); }},
        {"TakeInt(-1e300)", [](Receiver const& r) { EXPECT_EQ(r.i, std::numeric_limits<int>::min()); }},
        {"TakeInt(0/0)", [](Receiver const& r) { EXPECT_EQ(r.i, 0); }},
        {"TakeUnsigned(-1)", [](Receiver const& r) { EXPECT_EQ(r.u, 0u); }},
        {"TakeUnsigned(4294967296)", [](Receiver const& r) { EXPECT_EQ(r.u, 4294967295u); }},
        {"TakeUnsigned(4294967295)", [](Receiver const& r) { EXPECT_EQ(r.u, 4294967295u); }},
        {"TakeUnsigned(7.9)", [](Receiver const& r) { EXPECT_EQ(r.u, 7u); }},
        {"TakeUnsigned(0/0)", [](Receiver const& r) { EXPECT_EQ(r.u, 0u); }},
        {"TakeByte(258)", [](Receiver const& r) { EXPECT_EQ(r.b, 2); }},
        {"TakeByte(-1)", [](Receiver const& r) { EXPECT_EQ(r.b, 255); }},
        {"TakeByte(1e20)", [](Receiver const& r) { EXPECT_EQ(r.b, 0); }},  // 1e20 is a multiple of 256
        {"TakeByte(0/0)", [](Receiver const& r) { EXPECT_EQ(r.b, 0); }},
        {"TakeFloat(0.1)", [](Receiver const& r) { EXPECT_EQ(r.f, 0.1f); }},
        {"TakeBool(0)", [](Receiver const& r) { EXPECT_TRUE(r.flag); }},
        {"TakeBool('')", [](Receiver const& r) { EXPECT_TRUE(r.flag); }},
        {"TakeBool(false)", [](Receiver const& r) { EXPECT_FALSE(r.flag); }},
        {"TakeBool()", [](Receiver const& r) { EXPECT_FALSE(r.flag); }},
        {"TakeMessage()", [](Receiver const& r) { EXPECT_EQ(r.message, nullptr); }},
        {"TakeMessage({})", [](Receiver const& r) { EXPECT_EQ(r.message, nullptr); }},
        {"TakeTwo(5, 'five', 'extra')", [](Receiver const& r) { EXPECT_EQ(r.i, 5); EXPECT_EQ(r.s, str("five")); }},
    };
    // All cases share one Receiver and run in order, so each check reads only the field its own
    // call writes. SCOPED_TRACE labels any failure with the script text.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.call);
        Run(c.call);
        c.check(r);
    }
}

struct Producer {
    bool Bool() { return true; }
    int Int() { return -3; }
    // A const-qualified return type must bind like a plain one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
    int const IntConst() { return 4; }
#pragma GCC diagnostic pop
    unsigned int Unsigned() { return 4000000000u; }
    unsigned char Byte() { return 200; }
    float Float() { return 0.5f; }
    str Str() { return "text"; }
    str const StrConst() const { return "const"; }
    // Returns a fresh heap message, which becomes a Lua message object; the script then reads its
    // type and name fields.
    TMessage* Message() { return new TMessage(TMessage::kButtonPress, "ok"); }
    TMessage* NoMessage() { return nullptr; }
    // A method taking lua_State* and returning int is bound as a raw Lua function. For Raw(1, 2,
    // 3), lua_gettop sees exactly the three script arguments, so Raw pushes 3 and 'second' and
    // returns the count 2, giving gA = 3 and gB = 'second'.
    int Raw(lua_State* L)
    {
        lua_pushnumber(L, lua_gettop(L));
        lua_pushstring(L, "second");
        return 2;
    }
};

int FreeAdd(int a, int b) { return a + b; }

TEST_F(BindTest, ResultConversions)
{
    Producer p;
    LuaBind::Register(L, "Bool", &p, &Producer::Bool);
    LuaBind::Register(L, "Int", &p, &Producer::Int);
    LuaBind::Register(L, "IntConst", &p, &Producer::IntConst);
    LuaBind::Register(L, "Unsigned", &p, &Producer::Unsigned);
    LuaBind::Register(L, "Byte", &p, &Producer::Byte);
    LuaBind::Register(L, "Float", &p, &Producer::Float);
    LuaBind::Register(L, "Str", &p, &Producer::Str);
    LuaBind::Register(L, "StrConst", &p, &Producer::StrConst);
    LuaBind::Register(L, "Message", &p, &Producer::Message);
    LuaBind::Register(L, "NoMessage", &p, &Producer::NoMessage);
    LuaBind::Register(L, "Raw", &p, &Producer::Raw);
    LuaBind::Register(L, "FreeAdd", &FreeAdd);
    // tostring wraps Bool() because Lua's .. operator raises an error on a boolean. The numbers
    // use Lua's own formatting, so 4000000000 and 0.5 print exactly as the expected line shows.
    Run("gOut = tostring(Bool()) .. ' ' .. Int() .. ' ' .. IntConst() .. ' ' .. Unsigned() .. ' ' .. Byte() .. ' ' "
        ".. Float() .. ' ' .. Str() .. ' ' .. StrConst() .. ' ' .. FreeAdd(2, 3)");
    EXPECT_EQ(script->GetGlobalString("gOut"), str("true -3 4 4000000000 200 0.5 text const 5"));
    Run("local m = Message(); gType = m.type; gName = m.name; gNil = type(NoMessage())");
    EXPECT_EQ(script->GetGlobalNumber("gType"), TMessage::kButtonPress);
    EXPECT_EQ(script->GetGlobalString("gName"), str("ok"));
    EXPECT_EQ(script->GetGlobalString("gNil"), str("userdata"));  // a null pointer is boxed too
    Run("gA, gB = Raw(1, 2, 3)");
    EXPECT_EQ(script->GetGlobalNumber("gA"), 3);
    EXPECT_EQ(script->GetGlobalString("gB"), str("second"));
}

struct Base {
    virtual ~Base() {}
    virtual str Name() { return "base"; }
};
struct Derived : Base {
    str Name() override { return "derived"; }
};

TEST_F(BindTest, VirtualMemberReachesTheOverride)
{
    Derived d;
    // The call goes through a Base pointer and &Base::Name but still dispatches virtually, so the
    // script sees the Derived override.
    LuaBind::Register(L, "Name", static_cast<Base*>(&d), &Base::Name);
    Run("gName = Name()");
    EXPECT_EQ(script->GetGlobalString("gName"), str("derived"));
}

TEST_F(BindTest, LaterRegistrationReplacesTheEarlier)
{
    Receiver second;
    // Registering the same global name again replaces the function. r keeps its default -99, so
    // the old binding was not called as well.
    LuaBind::Register(L, "TakeInt", &second, &Receiver::TakeInt);
    Run("TakeInt(8)");
    EXPECT_EQ(second.i, 8);
    EXPECT_EQ(r.i, -99);
}

TEST_F(BindTest, DeadObjectsGlobalsGoAndKeptCopiesDoNothing)
{
    Receiver shortLived;
    // TLuaBindings remembers the globals it registered and removes them when destroyed. It removes
    // only the ones still bound to its own object: ShortStr was taken over by r first, so it
    // survives.
    auto bindings = std::make_unique<TLuaBindings>();
    bindings->Register(L, "ShortInt", &shortLived, &Receiver::TakeInt);
    bindings->Register(L, "ShortStr", &shortLived, &Receiver::TakeStr);
    Run("gKept = ShortInt; ShortInt(3)");
    EXPECT_EQ(shortLived.i, 3);
    // Another object takes over one of the names before the first dies.
    LuaBind::Register(L, "ShortStr", &r, &Receiver::TakeStr);
    bindings.reset();

    Run("gGone = type(ShortInt)");
    EXPECT_EQ(script->GetGlobalString("gGone"), str("nil"));
    Run("ShortStr('still here')");
    EXPECT_EQ(r.s, str("still here"));  // not removed: it is not the dead object's

    // gKept holds a copy of the function value. Calling it after the object is gone must leave
    // shortLived untouched and write a diagnostic naming ShortInt to stderr.
    testing::internal::CaptureStderr();
    Run("gKept(4)");
    std::string const out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shortLived.i, 3);
    EXPECT_NE(out.find("ShortInt"), std::string::npos) << out;
}

TEST_F(BindTest, RemoveAllThenRegisterAgain)
{
    Receiver obj;
    TLuaBindings bindings;
    bindings.Register(L, "Again", &obj, &Receiver::TakeInt);
    // RemoveAll deletes the globals but leaves the bindings object usable, so the same name can be
    // registered and called again.
    bindings.RemoveAll();
    Run("gGone = type(Again)");
    EXPECT_EQ(script->GetGlobalString("gGone"), str("nil"));
    bindings.Register(L, "Again", &obj, &Receiver::TakeInt);
    Run("Again(6)");
    EXPECT_EQ(obj.i, 6);
}

// A callee that keeps its table argument and calls back into its script.
struct TableUser {
    TScript* script = nullptr;
    TLuaTable* kept = nullptr;
    double nested = 0;
    // Runs a nested script before reading t, checking that the table handle stays valid across a
    // nested DoLuaString.
    void Use(TLuaTable* t)
    {
        kept = t;
        script->DoLuaString("gNested = 1");
        nested = t->GetNumber("v", -1);  // still valid after the nested run
    }
};

TEST_F(BindTest, TableArgumentLivesUntilTheNextRun)
{
    TableUser user;
    user.script = script;
    LuaBind::Register(L, "Use", &user, &TableUser::Use);
    // gWeak has weak values, so its entry disappears once nothing else keeps the table alive.
    // After this chunk ends, the only holder is the handle created for Use's argument.
    Run("gWeak = setmetatable({}, { __mode = 'v' }); local t = { v = 5 }; gWeak[1] = t; Use(t)");
    EXPECT_EQ(user.nested, 5);
    Run("collectgarbage(); collectgarbage(); gHeld = gWeak[1] ~= nil");
    PushGlobal("gHeld");
    // That run flushed the handle, so the table went with this collection
    // or goes with the next one.
    lua_pop(L, 1);
    // By this second check the handle has been gone for a whole run, so two more full collections
    // must clear the weak entry.
    Run("collectgarbage(); collectgarbage(); gHeld = gWeak[1] ~= nil");
    PushGlobal("gHeld");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(BindTest, HandleStillHeldBeforeTheNextRun)
{
    TableUser user;
    user.script = script;
    LuaBind::Register(L, "Use", &user, &TableUser::Use);
    // Call through a raw protected call, not a script run: nothing flushes.
    Run("gWeak = setmetatable({}, { __mode = 'v' }); function Go() local t = { v = 7 }; gWeak[1] = t; Use(t) end");
    // Calling Go with lua_pcall directly means the argument handle is never flushed. The full
    // collection that follows must therefore leave the table in gWeak, and user.kept still reads v
    // = 7 after the stack is cleared.
    PushGlobal("Go");
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    PushGlobal("collectgarbage");
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    PushGlobal("gWeak");
    lua_rawgeti(L, -1, 1);
    EXPECT_TRUE(lua_istable(L, -1));
    lua_settop(L, 0);
    EXPECT_EQ(user.kept->GetNumber("v", 0), 7);
}

}  // namespace
