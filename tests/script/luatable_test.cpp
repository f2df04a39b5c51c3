/*
 * Tests TLuaTable, a handle on a Lua value taken from the top of the stack. The tests cover typed
 * getters with defaults, __index lookups, nested tables and colours, assignment, size, walking
 * entries, release of the held value and wide-string reading. Most tests build their table through
 * Table, and several record lua_gettop first, so each getter is expected to leave the stack as it
 * found it.
 */
#include "nblib/script/luaobject.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "tests/script/script_fixture.h"

namespace {

struct LuaTableTest : ScriptTest {
    // A handle on the table a Lua expression makes.
    std::unique_ptr<TLuaTable> Table(std::string const& expression)
    {
        // The global gT keeps the table reachable while the test runs; the handle is built from
        // the value PushGlobal leaves on top.
        Run(("gT = " + expression).c_str());
        PushGlobal("gT");
        return std::make_unique<TLuaTable>(L);
    }
};

TEST_F(LuaTableTest, NumberStringAndBooleanGetters)
{
    // The mix of types lets each getter meet a number, a numeric string, other types and a missing
    // key.
    auto t = Table("{ x = '12', t = true, name = 7, s = 'abc', f = false, n = 2.5, [3] = 'three', w = {} }");
    struct NumberCase {
        char const* key;
        double def;
        double expected;
    } const numbers[] = {
        {"x", 5, 12},       // numeric string
        {"t", 5, 0},        // present, not a number
        {"missing", 5, 5},  // absent
        {"n", 0, 2.5},
        {"s", 1, 0},
    };
    int const top = lua_gettop(L);
    // Only a missing key yields the default; a present non-number such as true or 'abc' reads 0,
    // and the string '12' converts to 12.
    for (auto const& c : numbers)
        EXPECT_EQ(t->GetNumber(c.key, c.def), c.expected) << c.key;
    // Numeric keys work the same way: key 3 holds 'three', so it reads 0, and key 4 is absent, so
    // it reads 9.
    EXPECT_EQ(t->GetNumber(3.0, 9), 0);
    EXPECT_EQ(t->GetNumber(4.0, 9), 9);

    struct StringCase {
        char const* key;
        char const* def;
        char const* expected;
    } const strings[] = {
        {"name", "def", "7"},
        {"s", "def", "abc"},
        {"missing", "def", "def"},
        {"t", "def", ""},  // present, another type
        {"w", "def", ""},
        {"n", "", "2.5"},
    };
    // Numbers read as their text (7 gives "7"); a boolean or a table reads as empty text rather
    // than the default.
    for (auto const& c : strings)
        EXPECT_STREQ(t->GetString(c.key, c.def).c_str(), c.expected) << c.key;
    EXPECT_STREQ(t->GetString(3.0, "").c_str(), "three");

    // Only a stored false reads false; a missing key gives the default.
    EXPECT_FALSE(t->GetBoolean("f", true));
    EXPECT_TRUE(t->GetBoolean("missing", true));
    EXPECT_FALSE(t->GetBoolean("missing", false));
    EXPECT_TRUE(t->GetBoolean("n", false));  // any present value but false
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTableTest, IndexMetamethodApplies)
{
    // The __index function returns its key with '!' appended, so a missing key still reads a value
    // through both GetString and PushValue.
    auto t = Table("setmetatable({}, { __index = function(t, k) return k .. '!' end })");
    EXPECT_STREQ(t->GetString("a", "").c_str(), "a!");
    EXPECT_TRUE(t->PushValue("b"));
    EXPECT_STREQ(lua_tostring(L, -1), "b!");
    lua_pop(L, 1);
    auto plain = Table("{}");
    int const top = lua_gettop(L);
    // With no metamethod a missing key makes PushValue return false and push nothing.
    EXPECT_FALSE(plain->PushValue("b"));
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTableTest, SubTablesAndColours)
{
    auto t = Table("{ sub = { v = 3 }, color = { 0.5 }, full = { 0.1, 0.2, 0.3, 0.4 }, notable = 4, [2] = { v = 8 } }");
    int const top = lua_gettop(L);
    // GetTable gives a new handle that the caller deletes, or nullptr for a missing key or a value
    // that is not a table.
    std::unique_ptr<TLuaTable> sub(t->GetTable("sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetNumber("v", 0), 3);
    EXPECT_EQ(t->GetTable("notable"), nullptr);
    EXPECT_EQ(t->GetTable("missing"), nullptr);
    std::unique_ptr<TLuaTable> second(t->GetTable(2.0));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetNumber("v", 0), 8);

    TColor const white{1, 1, 1, 1};
    // A one-entry table sets only r and keeps g, b and a from the default; a non-table returns the
    // default whole.
    TColor c = t->GetColor(str("color"), white);
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 1);
    EXPECT_FLOAT_EQ(c.b, 1);
    EXPECT_FLOAT_EQ(c.a, 1);
    c = t->GetColor(str("full"), white);
    EXPECT_FLOAT_EQ(c.a, 0.4f);
    c = t->GetColor(str("notable"), TColor{0.25f, 0, 0, 1});
    EXPECT_FLOAT_EQ(c.r, 0.25f);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTableTest, AssignAndSize)
{
    auto t = Table("{ n = 3 }");
    // The n field decides the size here even though no array entries exist, and the nil hole in {
    // 1, 2, nil, 4 } still counts as 4.
    EXPECT_EQ(t->GetSize(), 3);
    t->Assign("x", 42);
    EXPECT_EQ(t->GetNumber("x", 0), 42);
    EXPECT_EQ(Table("{ 1, 2, nil, 4 }")->GetSize(), 4);
    EXPECT_EQ(Table("{}")->GetSize(), 0);
}

TEST_F(LuaTableTest, WalkVisitsEveryEntryThenEnds)
{
    auto t = Table("{ a = 1, b = 2 }");
    int const top = lua_gettop(L);
    TLuaObjectWrapper* key = nullptr;
    std::set<std::string> seen;
    int count = 0;
    // key starts null and GetNext moves it along; each value handle is the caller's to delete, and
    // null marks the end.
    while (TLuaTable* value = t->GetNext(&key)) {
        seen.insert(std::string(key->AsString().c_str()) + "=" + value->AsString().c_str());
        delete value;
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(seen, (std::set<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(lua_gettop(L), top);
    // The walk deleted the last key: a caller tidying up after it deletes nothing.
    EXPECT_EQ(key, nullptr);
    delete key;
}

TEST_F(LuaTableTest, HandleReleasesItsValue)
{
    // gWeak has weak values, so its entry survives a collection only while some other reference
    // holds the inner table.
    Run("gWeak = setmetatable({}, { __mode = 'v' }); gWeak[1] = {}");
    Run("gT = gWeak[1]");
    PushGlobal("gT");
    auto* held = new TLuaTable(L);
    Run("gT = nil; collectgarbage(); collectgarbage()");
    Run("gAlive = gWeak[1] ~= nil");
    EXPECT_EQ(script->GetGlobalString("gAlive"), str(""));  // booleans are not text
    PushGlobal("gAlive");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    // Deleting the handle drops the last reference, so the next collection clears the weak entry.
    delete held;
    Run("collectgarbage(); collectgarbage(); gAlive = gWeak[1] ~= nil");
    PushGlobal("gAlive");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaTableTest, WideStringsReadAsUtf8)
{
    unsigned short const units[] = {'h', 0xE9, 0xD83D, 0xDE00};
    // The table is built on the stack directly, and the handle takes it from the top.
    lua_newtable(L);
    lua_pushstring(L, "w");
    lua_pushlwstring(L, units, 4);
    lua_settable(L, -3);
    TLuaTable t(L);
    // Four 16-bit units go in; GetString is expected to return their UTF-8 form.
    EXPECT_STREQ(t.GetString("w", "").c_str(), "h\xC3\xA9\xF0\x9F\x98\x80");
}

}  // namespace
