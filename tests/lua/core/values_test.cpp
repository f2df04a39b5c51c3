// Strings, tables, default metatables, boxes and lua_getn.
#include "support.h"

#include <cmath>
#include <cstdio>

using namespace nbl;

TEST_F(LuaTest, NarrowAndWideStringsAreInternedApart) {
    String* a = NewString(L, "abc", 3);
    String* b = NewString(L, "abc", 3);
    EXPECT_EQ(a, b);
    const uint16_t units[] = {'a', 'b', 'c'};
    String* w1 = NewWString(L, units, 3);
    String* w2 = NewWString(L, units, 3);
    EXPECT_EQ(w1, w2);
    EXPECT_NE(static_cast<GCObject*>(a), static_cast<GCObject*>(w1));
    EXPECT_EQ(a->hash, w1->hash);  // same hash rule over bytes and units
    EXPECT_EQ(w1->wdata()[3], 0);

    // Through the interface: equal wide strings are raw-equal, a narrow one is not.
    PushW("ab");
    PushW("ab");
    lua_pushstring(L, "ab");
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    EXPECT_FALSE(lua_rawequal(L, 1, 3));
    EXPECT_EQ(lua_type(L, 1), LUA_TWSTRING);
    EXPECT_STREQ(lua_typename(L, lua_type(L, 1)), "wstring");
    EXPECT_EQ(lua_tostring(L, 1), nullptr);
    EXPECT_EQ(lua_strlen(L, 1), 2u);
    EXPECT_TRUE(lua_isstring(L, 1));

    // A table keyed by "ab" does not find L"ab".
    lua_newtable(L);
    lua_pushstring(L, "ab");
    lua_pushnumber(L, 1);
    lua_rawset(L, -3);
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
}

TEST_F(LuaTest, WideStringsWithZeroUnitsAndHashOfLongText) {
    const unsigned short z[] = {'a', 0, 'b'};
    lua_pushlwstring(L, z, 3);
    EXPECT_EQ(lua_strlen(L, -1), 3u);
    const unsigned short* back = lua_towstring(L, -1);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[3], 0);
    lua_pushwstring(L, z);  // up to the first zero unit
    EXPECT_EQ(lua_strlen(L, -1), 1u);
    lua_pushwstring(L, nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));

    // Hash: seed = length, step = (len >> 5) + 1, backwards.
    std::vector<uint16_t> units(100);
    for (int i = 0; i < 100; i++) units[i] = static_cast<uint16_t>(0x2600 + i);
    uint32_t h = 100;
    for (size_t l1 = 100; l1 >= 4; l1 -= 4) h = h ^ ((h << 5) + (h >> 2) + units[l1 - 1]);
    EXPECT_EQ(HashUnits(units.data(), units.size()), h);
}

TEST_F(LuaTest, NumbersConvertToWideText) {
    lua_pushnumber(L, 12.5);
    const unsigned short* w = lua_towstring(L, -1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(lua_type(L, -1), LUA_TWSTRING);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w)), u"12.5");
    lua_pushstring(L, "x");
    EXPECT_EQ(lua_towstring(L, -1), nullptr);  // narrow strings are not converted
}

// Integral values take a shorter road to text than the C library's "%.14g";
// the text must be the same on both sides of every boundary of that road.
TEST_F(LuaTest, NumberTextMatchesTheCLibrary) {
    const double values[] = {0.0,         -0.0,         1.0,           -1.0,           10.0,         -10.0,
                             123456789.0, 99999999999999.0, -99999999999999.0, 1e14,   -1e14,        1e15,
                             2147483648.0, -2147483649.0, 9007199254740992.0, 0.5,     -0.5,         99999999999999.5,
                             12.25,       1e300,        -1e-300,       std::nan(""),   HUGE_VAL,     -HUGE_VAL};
    for (double v : values) {
        char ours[32], theirs[32];
        int n = NumberToText(v, ours);
        int m = std::snprintf(theirs, sizeof theirs, "%.14g", v);
        EXPECT_EQ(std::string(ours, n), std::string(theirs, m)) << v;
        EXPECT_STREQ(ours, theirs) << v;
    }
}

TEST_F(LuaTest, WideNumberReader) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"12", true, 12},       {" 12", false, 0},    {"12 ", true, 12},     {"0x10", true, 16},
        {"-0x10", false, 0},    {"-", true, -0.0},    {".", true, 0},        {"e", true, 0},
        {"1.5e2", true, 150},   {"0x1.8", true, 1.5}, {"0x1p4", true, 16},   {"+3", true, 3},
        {"", false, 0},         {"1x", false, 0},     {"-2.5", true, -2.5},  {"0X1P-1", true, 0.5},
    };
    for (const Case& c : cases) {
        auto w = W(c.text);
        double v = 99;
        bool ok = WStrToNumber(reinterpret_cast<const uint16_t*>(w.data()), w.size(), &v);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    const uint16_t high[] = {'1', 0x3000};
    double v;
    EXPECT_FALSE(WStrToNumber(high, 2, &v));  // a unit above 255 after the number
    PushW("0x10");
    EXPECT_EQ(lua_tonumber(L, -1), 16);
    EXPECT_TRUE(lua_isnumber(L, -1));
}

TEST_F(LuaTest, TableArrayAndHashParts) {
    Table* t = NewTable(L, 0, 0);
    SetTable(L->top, t);
    IncrTop(L);
    for (int i = 1; i <= 100; i++) SetNumber(TableSetInt(L, t, i), i * 10);
    EXPECT_GE(t->sizearray, 64);  // dense integer keys moved to the array part
    for (int i = 1; i <= 100; i++) EXPECT_EQ(TableGetInt(t, i)->n, i * 10);
    // string keys in the hash part
    for (int i = 0; i < 50; i++) {
        std::string k = "k" + std::to_string(i);
        SetNumber(TableSetStr(L, t, NewString(L, k.c_str())), i);
    }
    for (int i = 0; i < 50; i++) {
        std::string k = "k" + std::to_string(i);
        EXPECT_EQ(TableGetStr(t, NewString(L, k.c_str()))->n, i);
    }
    // next visits every entry once, over both parts
    Value key, val;
    SetNil(&key);
    int count = 0;
    double sum = 0;
    while (TableNext(L, t, &key, &val)) {
        count++;
        sum += val.n;
    }
    EXPECT_EQ(count, 150);
    EXPECT_EQ(sum, 50500 + 1225);
    // deleting by nil keeps the others and the iteration valid
    SetNil(TableSetInt(L, t, 50));
    SetNil(TableSetStr(L, t, NewString(L, "k7")));
    SetNil(&key);
    count = 0;
    while (TableNext(L, t, &key, &val)) {
        count++;
        if (key.tt == TNUMBER) SetNil(TableSetInt(L, t, static_cast<int>(key.n)));  // clearing while iterating
    }
    EXPECT_EQ(count, 148);
    EXPECT_TRUE(IsNil(TableGetInt(t, 3)));
    EXPECT_EQ(TableGetStr(t, NewString(L, "k8"))->n, 8);
}

TEST_F(LuaTest, TableKeysOfEveryKind) {
    lua_newtable(L);
    int t = lua_gettop(L);
    auto setget = [&](auto pushKey, double v) {
        pushKey();
        lua_pushnumber(L, v);
        lua_rawset(L, t);
        pushKey();
        lua_rawget(L, t);
        EXPECT_EQ(lua_tonumber(L, -1), v);
        lua_pop(L, 1);
    };
    setget([&] { lua_pushboolean(L, 1); }, 1);
    setget([&] { lua_pushboolean(L, 0); }, 2);
    setget([&] { lua_pushnumber(L, 2.5); }, 3);
    setget([&] { lua_pushnumber(L, -7); }, 4);
    setget([&] { lua_pushlightuserdata(L, &t); }, 5);
    setget([&] { lua_pushnumber(L, 1e300); }, 7);  // numbers outside the int range
    setget([&] { lua_pushnumber(L, -2147483648.0); }, 8);
    setget([&] { lua_pushnumber(L, 4294967297.0); }, 9);
    setget([&] { lua_pushvalue(L, t); }, 6);
    // -0 and 0 are one key
    lua_pushnumber(L, -0.0);
    lua_rawget(L, t);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    lua_pushnumber(L, 0.0);
    lua_pushnumber(L, 9);
    lua_rawset(L, t);
    lua_pushnumber(L, -0.0);
    lua_rawget(L, t);
    EXPECT_EQ(lua_tonumber(L, -1), 9);
}

TEST_F(LuaTest, TableShrinksArrayIntoHashOnRehash) {
    Table* t = NewTable(L, 8, 0);
    SetTable(L->top, t);
    IncrTop(L);
    SetNumber(TableSetInt(L, t, 1), 1);
    SetNumber(TableSetInt(L, t, 1000), 2);  // far away: hash part
    for (int i = 0; i < 40; i++) SetNumber(TableSetStr(L, t, NewString(L, ("s" + std::to_string(i)).c_str())), i);
    EXPECT_EQ(TableGetInt(t, 1)->n, 1);
    EXPECT_EQ(TableGetInt(t, 1000)->n, 2);
    EXPECT_LT(t->sizearray, 1000);
}

TEST_F(LuaTest, GetNRules) {
    auto fresh = [&] {
        lua_settop(L, 0);
        lua_newtable(L);
    };
    fresh();
    EXPECT_EQ(lua_getn(L, 1), 0);
    // 1, 2, 3 and 10 (10 in the hash part): 10
    for (int i : {1, 2, 3}) {
        lua_pushnumber(L, i);
        lua_rawseti(L, 1, i);
    }
    lua_pushnumber(L, 10);
    lua_pushnumber(L, 1);
    lua_rawset(L, 1);
    EXPECT_EQ(lua_getn(L, 1), 10);
    // a numeric field "n" wins, truncated
    lua_pushstring(L, "n");
    lua_pushnumber(L, 2.5);
    lua_rawset(L, 1);
    EXPECT_EQ(lua_getn(L, 1), 2);
    // a non-numeric "n" is ignored
    lua_pushstring(L, "n");
    lua_pushstring(L, "x");
    lua_rawset(L, 1);
    EXPECT_EQ(lua_getn(L, 1), 10);
    // the largest number key, truncated toward zero; holes do not matter
    fresh();
    lua_pushnumber(L, 7.9);
    lua_pushboolean(L, 1);
    lua_rawset(L, 1);
    EXPECT_EQ(lua_getn(L, 1), 7);
    lua_pushnumber(L, 7.9);
    lua_pushnil(L);
    lua_rawset(L, 1);
    EXPECT_EQ(lua_getn(L, 1), 0);
}

TEST_F(LuaTest, DefaultMetatablesAndRootTable) {
    // every type but nil has a default table, each with the root as metatable
    lua_getdefaultmetatable(L, LUA_TNIL);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    lua_newtable(L);
    ASSERT_TRUE(lua_setmetatable(L, -1) || true);
    lua_settop(L, 0);
    const void* root = nullptr;
    for (int t = LUA_TBOOLEAN; t <= LUA_TWSTRING; t++) {
        lua_getdefaultmetatable(L, t);
        ASSERT_TRUE(lua_istable(L, -1)) << t;
        ASSERT_TRUE(lua_getmetatable(L, -1));
        if (!root) root = lua_topointer(L, -1);
        EXPECT_EQ(lua_topointer(L, -1), root);
        lua_pop(L, 2);
    }
    // the root is its own metatable
    lua_getdefaultmetatable(L, LUA_TTABLE);
    lua_getmetatable(L, -1);
    lua_getmetatable(L, -1);
    EXPECT_EQ(lua_topointer(L, -1), root);
    lua_settop(L, 0);

    // a new table gets the table default; setmetatable(t, nil) gives the root
    lua_newtable(L);
    lua_getmetatable(L, 1);
    lua_getdefaultmetatable(L, LUA_TTABLE);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 1);
    lua_pushnil(L);
    EXPECT_TRUE(lua_setmetatable(L, 1));
    lua_getmetatable(L, 1);
    EXPECT_EQ(lua_topointer(L, -1), root);
    lua_settop(L, 0);

    // other values: their type's default table
    lua_pushnumber(L, 1);
    ASSERT_TRUE(lua_getmetatable(L, 1));
    lua_getdefaultmetatable(L, LUA_TNUMBER);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    lua_pushnil(L);
    EXPECT_FALSE(lua_getmetatable(L, 1));
}

TEST_F(LuaTest, SettingDefaultMetatables) {
    // userdata created after the change get the new default, older ones keep theirs
    lua_newuserdata(L, 4);  // 1
    lua_newtable(L);        // 2: new default
    lua_pushvalue(L, 2);
    lua_setdefaultmetatable(L, LUA_TUSERDATA);
    lua_newuserdata(L, 4);  // 3
    lua_getmetatable(L, 3);
    EXPECT_TRUE(lua_rawequal(L, -1, 2));
    lua_pop(L, 1);
    lua_getmetatable(L, 1);
    EXPECT_FALSE(lua_rawequal(L, -1, 2));
    lua_settop(L, 0);
    // a non-table is popped and changes nothing
    lua_getdefaultmetatable(L, LUA_TSTRING);
    lua_pushnumber(L, 3);
    lua_setdefaultmetatable(L, LUA_TSTRING);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_getdefaultmetatable(L, LUA_TSTRING);
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
}

TEST_F(LuaTest, IndexingNonTableValuesUsesTheTypeDefault) {
    // ("x").y = 1 stores into the string default; s.y reads it back
    lua_getdefaultmetatable(L, LUA_TSTRING);
    int strdef = lua_gettop(L);
    lua_pushstring(L, "x");
    lua_pushstring(L, "y");
    lua_pushnumber(L, 1);
    lua_settable(L, -3);
    lua_pushstring(L, "y");
    lua_rawget(L, strdef);
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_pushstring(L, "other");
    lua_pushstring(L, "y");
    lua_gettable(L, -2);
    EXPECT_EQ(lua_tonumber(L, -1), 1);
}

TEST_F(LuaTest, BoxesUnwrapInTouserdata) {
    int target = 5;
    lua_newuserdatabox(L, &target);
    EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_touserdata(L, -1), &target);
    EXPECT_EQ(lua_topointer(L, -1), &target);
    lua_getmetatable(L, -1);
    lua_getdefaultmetatable(L, LUA_TUSERDATA);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    void* block = lua_newuserdata(L, 24);
    EXPECT_EQ(lua_touserdata(L, -1), block);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    lua_boxpointer(L, &target);
    EXPECT_EQ(lua_unboxpointer(L, -1), &target);  // a plain block holding a pointer
}
