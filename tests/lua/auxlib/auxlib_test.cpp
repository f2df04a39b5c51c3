// The auxiliary library through its C calls.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"

namespace {

// A fresh Lua state for each test, with the base, string and table libraries opened, so
// references, tables and errors never carry over from one test to the next.
class AuxLib : public ::testing::Test {
protected:
    void SetUp() override {
        L = lua_open();
        ASSERT_NE(L, nullptr);
        luaopen_base(L);
        luaopen_string(L);
        luaopen_table(L);
        // The library openers may leave their tables on the stack; the tests use absolute indices
        // such as 1 and count the stack with lua_gettop, so it must start empty.
        lua_settop(L, 0);
    }
    void TearDown() override { lua_close(L); }

    // Runs a C function under lua_pcall with the given number of arguments
    // already pushed; the status.
    int Protected(lua_CFunction f, int nargs) {
        // lua_pcall needs the function below its arguments. For nargs = 1 the stack goes from
        // [arg] to [arg, f], and lua_insert at -2 makes it [f, arg]. LUA_MULTRET keeps every
        // result, and on failure the message is left on top for Top.
        lua_pushcfunction(L, f);
        lua_insert(L, -(nargs + 1));
        return lua_pcall(L, nargs, LUA_MULTRET, 0);
    }

    std::string Top() {
        const char* s = lua_tostring(L, -1);
        // The length comes from lua_strlen so that embedded zero bytes survive. A value that is
        // not a string gives a readable marker instead of a null pointer.
        return s ? std::string(s, lua_strlen(L, -1)) : std::string("(not a string)");
    }

    lua_State* L = nullptr;
};

// Builds a long narrow result from characters, blocks and stack values.
int BuildNarrow(lua_State* L) {
    // Mixes the ways of adding to a narrow buffer: single characters, numbers and 2000-byte
    // strings pushed and taken with luaL_addvalue, and C strings. At i = 0 every branch fires,
    // giving "a0", then 2000 z, then "<s>".
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 0; i < 3000; i++) {
        luaL_putchar(&b, 'a' + i % 26);
        if (i % 100 == 0) {
            lua_pushnumber(L, i);
            luaL_addvalue(&b);
        }
        if (i % 700 == 0) {
            std::string big(2000, 'z');
            lua_pushlstring(L, big.data(), big.size());
            luaL_addvalue(&b);
        }
        if (i % 333 == 0) luaL_addstring(&b, "<s>");
    }
    luaL_pushresult(&b);
    return 1;
}

TEST_F(AuxLib, NarrowBufferJoinsEverythingInOrder) {
    ASSERT_EQ(Protected(BuildNarrow, 0), 0) << Top();
    std::string expected;
    for (int i = 0; i < 3000; i++) {
        expected += (char)('a' + i % 26);
        if (i % 100 == 0) expected += std::to_string(i);
        if (i % 700 == 0) expected += std::string(2000, 'z');
        if (i % 333 == 0) expected += "<s>";
    }
    // Only the joined result is left: every value pushed for luaL_addvalue was taken off the
    // stack, and the called function was replaced by its single result.
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(Top(), expected);
}

// 1500 units counting up from 0x263A, then 42 as the wide text "42", then the first three units
// again. That makes 1500 + 2 + 3 = 1505 units, and the last is 0x263A + 2 = 0x263C.
int BuildWide(lua_State* L) {
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    std::vector<unsigned short> units;
    for (int i = 0; i < 1500; i++) units.push_back((unsigned short)(0x263A + i));
    luaL_addlwstring(&b, units.data(), units.size());
    lua_pushnumber(L, 42);  // numbers join as their wide text
    luaL_addvalue(&b);
    luaL_addlwstring(&b, units.data(), 3);
    luaL_pushresult(&b);
    return 1;
}

// A wide buffer with nothing added still gives a wide string, of length 0, so luaL_wbuffinit alone
// decides the kind of result.
int EmptyWide(lua_State* L) {
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    luaL_pushresult(&b);
    return 1;
}

TEST_F(AuxLib, WideBufferMakesWideStrings) {
    ASSERT_EQ(Protected(BuildWide, 0), 0) << Top();
    ASSERT_EQ(lua_type(L, -1), LUA_TWSTRING);
    ASSERT_EQ(lua_strlen(L, -1), 1505u);
    const unsigned short* w = lua_towstring(L, -1);
    EXPECT_EQ(w[0], 0x263A);
    EXPECT_EQ(w[1499], 0x263A + 1499);
    EXPECT_EQ(w[1500], '4');
    EXPECT_EQ(w[1501], '2');
    EXPECT_EQ(w[1504], 0x263C);
    EXPECT_EQ(w[1505], 0);
    lua_settop(L, 0);
    ASSERT_EQ(Protected(EmptyWide, 0), 0) << Top();
    EXPECT_EQ(lua_type(L, -1), LUA_TWSTRING);
    EXPECT_EQ(lua_strlen(L, -1), 0u);
}

int CheckWide(lua_State* L) {
    // n starts at 99 so the test can see that luaL_checklwstring overwrote it with the real
    // length.
    size_t n = 99;
    const unsigned short* w = luaL_checklwstring(L, 1, &n);
    lua_pushnumber(L, (lua_Number)n);
    lua_pushnumber(L, w[0]);
    return 2;
}

TEST_F(AuxLib, CheckLWStringTakesWideStringsAndNumbersOnly) {
    const unsigned short units[] = {'h', 'i'};
    lua_pushlwstring(L, units, 2);
    ASSERT_EQ(Protected(CheckWide, 1), 0) << Top();
    EXPECT_EQ(lua_tonumber(L, 1), 2);
    EXPECT_EQ(lua_tonumber(L, 2), 'h');
    lua_settop(L, 0);
    lua_pushnumber(L, 12.5);
    // The number 12.5 is taken as the wide text "12.5": 4 units, the first being '1'.
    ASSERT_EQ(Protected(CheckWide, 1), 0) << Top();
    EXPECT_EQ(lua_tonumber(L, 1), 4);
    EXPECT_EQ(lua_tonumber(L, 2), '1');
    lua_settop(L, 0);
    lua_pushstring(L, "narrow");
    ASSERT_NE(Protected(CheckWide, 1), 0);
    EXPECT_NE(Top().find("wstring expected, got string"), std::string::npos) << Top();
    lua_settop(L, 0);
    // No argument at all fails with "got no value" rather than reading past the stack.
    ASSERT_NE(Protected(CheckWide, 0), 0);
    EXPECT_NE(Top().find("wstring expected, got no value"), std::string::npos) << Top();
}

TEST_F(AuxLib, ReferencesAreReusedAfterRelease) {
    lua_newtable(L);
    int t = lua_gettop(L);
    lua_pushnil(L);
    // Storing nil takes no slot and gives LUA_REFNIL.
    EXPECT_EQ(luaL_ref(L, t), LUA_REFNIL);
    lua_pushstring(L, "one");
    int r1 = luaL_ref(L, t);
    lua_pushstring(L, "two");
    int r2 = luaL_ref(L, t);
    EXPECT_GT(r1, 0);
    EXPECT_NE(r1, r2);
    lua_rawgeti(L, t, r1);
    EXPECT_EQ(Top(), "one");
    lua_pop(L, 1);
    luaL_unref(L, t, r1);
    luaL_unref(L, t, LUA_NOREF);  // ignored
    lua_pushstring(L, "three");
    // The slot freed by luaL_unref is handed out again, while r2 keeps "two". Unref of LUA_NOREF
    // changes nothing.
    EXPECT_EQ(luaL_ref(L, t), r1);
    lua_rawgeti(L, t, r1);
    EXPECT_EQ(Top(), "three");
    lua_rawgeti(L, t, r2);
    EXPECT_EQ(Top(), "two");
    // The table, plus the two values read by lua_rawgeti at the last two reads; the earlier "one"
    // was popped.
    EXPECT_EQ(lua_gettop(L), t + 2);
}

TEST_F(AuxLib, SizesFollowFieldNThenRecordedSizeThenCount) {
    lua_newtable(L);
    for (int i = 1; i <= 5; i++) {
        lua_pushnumber(L, i);
        lua_rawseti(L, 1, i);
    }
    // With no field n and no recorded size, the count of the array part gives 5.
    EXPECT_EQ(luaL_getn(L, 1), 5);
    luaL_setn(L, 1, 2);  // recorded aside: no field n appears
    EXPECT_EQ(luaL_getn(L, 1), 2);
    lua_pushliteral(L, "n");
    lua_rawget(L, 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    lua_pushliteral(L, "n");
    lua_pushnumber(L, 7.9);
    lua_rawset(L, 1);
    // A field n wins over the size recorded aside, and 7.9 is cut to 7.
    EXPECT_EQ(luaL_getn(L, 1), 7);
    // Index -1 is the table here, since the stack holds only it. Because the field n now exists,
    // the new size is written into that field.
    luaL_setn(L, -1, 3);  // now stored in the field
    lua_pushliteral(L, "n");
    lua_rawget(L, 1);
    EXPECT_EQ(lua_tonumber(L, -1), 3);
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(AuxLib, MetatableRegistryChecksUserdata) {
    EXPECT_EQ(luaL_newmetatable(L, "Thing"), 1);
    // A second call with the same name returns 0 and pushes the already registered table, which
    // lua_rawequal confirms.
    EXPECT_EQ(luaL_newmetatable(L, "Thing"), 0);
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    lua_settop(L, 0);
    void* block = lua_newuserdata(L, 8);
    luaL_getmetatable(L, "Thing");
    lua_setmetatable(L, 1);
    EXPECT_EQ(luaL_checkudata(L, 1, "Thing"), block);
    // A wrong name or a value that is not userdata gives nullptr rather than raising. Without a
    // lua_pcall around it, a raised error would leave the test.
    EXPECT_EQ(luaL_checkudata(L, 1, "Other"), nullptr);
    lua_newtable(L);
    EXPECT_EQ(luaL_checkudata(L, 2, "Thing"), nullptr);
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(AuxLib, LoadBufferNamesTheChunk) {
    const char* bad = "x = = 1";
    // The leading '=' makes the chunk name be used as it stands, so the message begins "mine:1:".
    EXPECT_EQ(luaL_loadbuffer(L, bad, strlen(bad), "=mine"), LUA_ERRSYNTAX);
    EXPECT_EQ(Top().rfind("mine:1:", 0), 0u) << Top();
    lua_settop(L, 0);
    EXPECT_EQ(lua_dostring(L, "answer = 6 * 7"), 0);
    lua_pushliteral(L, "answer");
    lua_rawget(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(lua_tonumber(L, -1), 42);
}

// lua_dump calls this for each block of the precompiled chunk, and returning 0 lets it go on. The
// target string comes through ud.
int WriteChunk(lua_State*, const void* p, size_t size, void* ud) {
    ((std::string*)ud)->append((const char*)p, size);
    return 0;
}

TEST_F(AuxLib, LoadFileReadsResourcesTextAndPrecompiled) {
    // CRLF line ends and a leading comment must still load.
    static char text[] = "-- comment\r\nreturn 'from text'\r\n";
    TFile::AddMemoryFile("scripts/text.lua", text, sizeof text - 1);
    ASSERT_EQ(luaL_loadfile(L, "scripts/text.lua"), 0) << Top();
    lua_call(L, 0, 1);
    EXPECT_EQ(Top(), "from text");
    lua_settop(L, 0);

    const char* src = "return 'from chunk'";
    ASSERT_EQ(luaL_loadbuffer(L, src, strlen(src), "=src"), 0);
    static std::string chunk;
    chunk.clear();
    lua_dump(L, WriteChunk, &chunk);
    ASSERT_FALSE(chunk.empty());
    lua_settop(L, 0);
    TFile::AddMemoryFile("scripts/chunk.luc", chunk.data(), (unsigned)chunk.size());
    ASSERT_EQ(luaL_loadfile(L, "scripts/chunk.luc"), 0) << Top();
    lua_call(L, 0, 1);
    EXPECT_EQ(Top(), "from chunk");
    lua_settop(L, 0);

    // A UTF-16 source is read again as plain bytes, so the byte 0x0D of
    // the unit 0x010D is not taken for a carriage return.
    static std::string utf16;
    // A UTF-16 little-endian source: FF FE first, then each ASCII character followed by a zero
    // byte. The marker \x01 becomes the bytes 0D 01, which form the unit 0x010D, giving the source
    // return L"…" with that one unit.
    utf16 = std::string("\xFF\xFE", 2);
    for (char c : std::string("return L\"\x01\"")) {
        if (c == '\x01') {
            utf16 += std::string("\x0D\x01", 2);
        } else {
            utf16 += c;
            utf16 += '\0';
        }
    }
    TFile::AddMemoryFile("scripts/wide.lua", utf16.data(), (unsigned)utf16.size());
    ASSERT_EQ(luaL_loadfile(L, "scripts/wide.lua"), 0) << Top();
    lua_call(L, 0, 1);
    ASSERT_EQ(lua_type(L, -1), LUA_TWSTRING);
    ASSERT_EQ(lua_strlen(L, -1), 1u);
    EXPECT_EQ(lua_towstring(L, -1)[0], 0x010D);
    lua_settop(L, 0);
    TFile::AddMemoryFile("scripts/wide.lua", nullptr, 0);

    static char empty[] = "";
    TFile::AddMemoryFile("scripts/empty.lua", empty, 0);
    // An empty file loads as an empty chunk, with status 0.
    EXPECT_EQ(luaL_loadfile(L, "scripts/empty.lua"), 0) << Top();
    lua_settop(L, 0);

    EXPECT_EQ(luaL_loadfile(L, "scripts/missing.lua"), LUA_ERRFILE);
    EXPECT_EQ(Top().rfind("cannot read scripts/missing.lua: ", 0), 0u) << Top();
    // A failed load leaves just its message on the stack.
    EXPECT_EQ(lua_gettop(L), 1);
    TFile::AddMemoryFile("scripts/text.lua", nullptr, 0);
    TFile::AddMemoryFile("scripts/chunk.luc", nullptr, 0);
    TFile::AddMemoryFile("scripts/empty.lua", nullptr, 0);
}

int RaiseHere(lua_State* L) { return luaL_error(L, "raised %d", 5); }

TEST_F(AuxLib, ErrorsCarryThePositionOfTheCaller) {
    lua_register(L, "raise", RaiseHere);
    const char* src = "local x = 1\nraise()";
    ASSERT_EQ(luaL_loadbuffer(L, src, strlen(src), "=where"), 0);
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(Top(), "where:2: raised 5");
}

}  // namespace

namespace {

// Only the base library, whose opening sets up the registry entries and default tables checked
// below.
class BaseLib : public ::testing::Test {
protected:
    void SetUp() override {
        L = lua_open();
        luaopen_base(L);
        lua_settop(L, 0);
    }
    void TearDown() override { lua_close(L); }
    lua_State* L = nullptr;
};

TEST_F(BaseLib, RegistryNamesTheDefaultTableOfEveryType) {
    // The order must follow the type numbers 1 to 9, since names[t - 1] is paired with type t.
    const char* names[] = {"_boolean", "_lightuserdata", "_number", "_string", "_table",
                           "_function", "_userdata", "_thread", "_wstring"};
    for (int t = 1; t <= 9; t++) {
        lua_pushstring(L, names[t - 1]);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_getdefaultmetatable(L, t);
        EXPECT_EQ(lua_type(L, -1), LUA_TTABLE) << names[t - 1];
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << names[t - 1];
        lua_settop(L, 0);
    }
}

TEST_F(BaseLib, ABoxPrintsThePointerItHolds) {
    int object = 0;
    lua_pushliteral(L, "tostring");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // The box is the argument of the tostring pushed before it. The printed address must be that
    // of object, the pointer held in the box, not the box itself.
    lua_newuserdatabox(L, &object);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    char expected[64];
    snprintf(expected, sizeof expected, "userdata: %p", (void*)&object);
    EXPECT_STREQ(lua_tostring(L, -1), expected);
}

}  // namespace
