// The collector: reachability, weak tables, "__gc" and the threshold rule.
#include "support.h"

namespace {

std::vector<int>* gFinalized = nullptr;

int RecordGC(lua_State* L) {
    int* tag = static_cast<int*>(lua_touserdata(L, 1));
    if (gFinalized) gFinalized->push_back(*tag);
    return 0;
}

// Pushes a userdata holding tag whose metatable has "__gc" = RecordGC.
void PushTagged(lua_State* L, int tag) {
    *static_cast<int*>(lua_newuserdata(L, sizeof(int))) = tag;
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, RecordGC);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

// Pushes a table whose metatable has __mode = mode.
void PushWeak(lua_State* L, const char* mode) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, mode);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

int CountEntries(lua_State* L, int idx) {
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        n++;
        lua_pop(L, 1);
    }
    return n;
}

}  // namespace

TEST_F(LuaTest, UnreachableObjectsAreFreedAndReachableOnesKept) {
    FullCollect();
    int base = lua_getgccount(L);
    lua_newtable(L);
    for (int i = 1; i <= 2000; i++) {
        lua_pushfstring(L, "value %d", i);
        lua_rawseti(L, 1, i);
    }
    FullCollect();
    EXPECT_GT(lua_getgccount(L), base);
    lua_rawgeti(L, 1, 1234);
    EXPECT_STREQ(lua_tostring(L, -1), "value 1234");
    lua_settop(L, 0);
    FullCollect();
    EXPECT_LE(lua_getgccount(L), base + 1);
    // the threshold is twice the bytes in use after a collection
    EXPECT_NEAR(lua_getgcthreshold(L), 2 * lua_getgccount(L), 2);
}

TEST_F(LuaTest, WeakTablesDropCollectedEntries) {
    struct Case {
        const char* mode;
        int keptWithDeadKey;    // entries left of {dead key -> live value}
        int keptWithDeadValue;  // entries left of {live key -> dead value}
    } cases[] = {{"k", 0, 1}, {"v", 1, 0}, {"kv", 0, 0}, {"", 1, 1}};
    for (const Case& c : cases) {
        lua_settop(L, 0);
        PushWeak(L, c.mode);  // 1
        lua_newtable(L);      // 2: a live key/value
        lua_newtable(L);      // dead key -> live value
        lua_pushvalue(L, 2);
        lua_rawset(L, 1);
        lua_pushvalue(L, 2);  // live key -> dead value
        lua_newtable(L);
        lua_rawset(L, 1);
        lua_pushstring(L, "s");  // strings are never cleared
        lua_pushstring(L, "t");
        lua_rawset(L, 1);
        lua_newtable(L);  // array slot holding a dead value
        lua_rawseti(L, 1, 1);
        FullCollect();
        int strings = 1;
        int arrayKept = std::string(c.mode).find('v') == std::string::npos ? 1 : 0;
        EXPECT_EQ(CountEntries(L, 1), c.keptWithDeadKey + c.keptWithDeadValue + strings + arrayKept) << c.mode;
    }
}

TEST_F(LuaTest, GcHandlersRunOnCollectionOnceAndAtClose) {
    std::vector<int> finalized;
    gFinalized = &finalized;
    PushTagged(L, 1);
    PushTagged(L, 2);
    lua_pop(L, 1);  // 2 becomes garbage
    FullCollect();
    EXPECT_EQ(finalized, std::vector<int>{2});
    FullCollect();  // freed now, not finalized again
    EXPECT_EQ(finalized, std::vector<int>{2});
    lua_close(L);
    L = nullptr;
    EXPECT_EQ(finalized, (std::vector<int>{2, 1}));
    gFinalized = nullptr;
}

TEST_F(LuaTest, GcHandlerErrorsAreDropped) {
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, [](lua_State* l) -> int {
        lua_pushstring(l, "boom");
        return lua_error(l);
    });
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    lua_pushnumber(L, 7);
    FullCollect();
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 7);
}

TEST_F(LuaTest, ThreadsAreCollectable) {
    FullCollect();
    int base = lua_getgccount(L);
    for (int i = 0; i < 200; i++) {
        lua_State* co = lua_newthread(L);
        lua_pushstring(co, "kept on the thread's stack");
        lua_pop(L, 1);
    }
    FullCollect();
    EXPECT_LE(lua_getgccount(L), base + 1);
}
