// The virtual machine, run from source.
#include "support.h"

#include "nblib/lua/lualib.h"

TEST_F(LuaTest, ArithmeticComparisonsAndControlFlow) {
    // Division yields fractions rather than truncating, so 1 / 4 prints as 0.25.
    EXPECT_EQ(Out("out(1 + 2, 7 - 10, 3 * 4, 1 / 4, -(3))"), "3 -3 12 0.25 -3\n");
    // Numeric strings are coerced in arithmetic, including hex. So '0x10' * 1 gives 16.
    EXPECT_EQ(Out("out('10' + 1, '0x10' * 1, 2 < 3, 'a' < 'b', 3 <= 3, not nil)"), "11 16 true true true true\n");
    EXPECT_EQ(Out("local s = 0 for i = 1, 10 do s = s + i end out(s)"), "55\n");
    // With a step of -2 the loop visits 10, 8, 6, 4 and 2, which sum to 30.
    EXPECT_EQ(Out("local s = 0 for i = 10, 1, -2 do s = s + i end out(s)"), "30\n");
    // continue skips only the addition for i == 3, so n collects 1 + 2 + 4 + 5 = 12.
    EXPECT_EQ(Out("local i, n = 0, 0 while i < 5 do i = i + 1 if i == 3 then continue end n = n + i end out(n)"),
              "12\n");
    EXPECT_EQ(Out("local n = 0 repeat n = n + 1 until n >= 4 out(n)"), "4\n");
    // and/or return an operand, not a boolean. nil or 'd' is 'd', false and 1 is false, and 1 and
    // 2 is 2.
    EXPECT_EQ(Out("local x = nil or 'd' local y = false and 1 out(x, y, 1 and 2)"), "d false 2\n");
    EXPECT_EQ(Out("out('a' .. 'b' .. 1 .. 2, 1 .. 2)"), "ab12 12\n");
}

TEST_F(LuaTest, BitOperatorsAndPower) {
    // The expectations show bit operands clamped into 0..4294967295 (-1 becomes 0, 4294967296
    // becomes 4294967295) and shift counts taken modulo 32, so 1 << 33 gives 2.
    EXPECT_EQ(Out("out(-1 & 255, 4294967296 | 0, 1 << 32, 1 << 33, 2147483648 >> 31)"), "0 4294967295 1 2 1\n");
    // On numbers ^ acts as exclusive or: 5 ^ 3 is 6 and 2 ^ 10 is 8. Unary minus binds looser than
    // ^, so -1 ^ 0 is -(1 ^ 0) = -1, while (-1) ^ 0 clamps -1 to 0 and gives 0.
    EXPECT_EQ(Out("out(5 ^ 3, 2 ^ 10, 5 ^ 1, (-1) ^ 0, -1 ^ 0)"), "6 8 4 0 -1\n");
    // Bit operators do not coerce strings the way + and * do.
    EXPECT_NE(Run("local x = '1' & 1").find("attempt to perform arithmetic on"), std::string::npos);
    EXPECT_NE(Run("local x = '2' ^ 2").find("`__pow' (`^' operator) is not a function"), std::string::npos);
    // A string operand of ^ goes to a global __pow function. Here '2' * 100 + 2 gives 202.
    EXPECT_EQ(Out("__pow = function(a, b) return a * 100 + b end out('2' ^ 2)"), "202\n");
}

TEST_F(LuaTest, WideStringsInTheMachine) {
    // Wide strings coerce like narrow ones. A lone minus reads as zero, so L"-" + 1 gives 1.
    EXPECT_EQ(Out("out(L\"12\" + 1, L\"0x10\" * 1, L\"-\" + 1)"), "13 16 1\n");
    // A leading space or a signed hex form stops the coercion.
    EXPECT_NE(Run("local x = L\" 12\" + 1").find("perform arithmetic"), std::string::npos);
    EXPECT_NE(Run("local x = L\"-0x10\" * 1").find("perform arithmetic"), std::string::npos);
    // Concatenating a number onto a wide string keeps it wide, and a wide string never equals a
    // narrow one with the same text.
    EXPECT_EQ(Out("out(L\"a\" .. 1, 1 .. L\"a\", L\"ab\" == L\"ab\", L\"ab\" == 'ab')"), "L\"a1\" L\"1a\" true false\n");
    EXPECT_NE(Run("local x = 'a' .. L\"b\"").find("attempt to concatenate"), std::string::npos);
    // Ordering wide strings fails the same way ordering two booleans does. Mixed types get the
    // compare message instead.
    EXPECT_NE(Run("local x = L\"a\" < L\"b\"").find("attempt to call a table value"), std::string::npos);
    EXPECT_NE(Run("local x = true < false").find("attempt to call a table value"), std::string::npos);
    EXPECT_NE(Run("local x = true < 1").find("attempt to compare boolean with number"), std::string::npos);
    // The numeric for accepts wide-string bounds and counts with their values.
    EXPECT_EQ(Out("for i = L\"1\", L\"3\" do out(i) end"), "1\n2\n3\n");
    EXPECT_EQ(Out("out(-L\"3\", -'2')"), "-3 -2\n");
}

TEST_F(LuaTest, TablesConstructorsAndVarargs) {
    EXPECT_EQ(Out("local t = {1, 2, 3; x = 'y', [10] = 'z'} out(t[1], t[3], t.x, t[10], t[4])"), "1 3 y z nil\n");
    // Varargs arrive in the arg table, whose n field counts trailing and embedded nils. f('a',
    // nil, 'c') gives n = 3.
    EXPECT_EQ(Out("local function f(...) return arg.n, arg[1], arg[3] end out(f('a', nil, 'c'))"), "3 a c\n");
    EXPECT_EQ(Out("local function f(...) return unpack and 1 or arg.n end out(f())"), "0\n");
    EXPECT_EQ(Out("local function f() return 1, 2, 3 end local t = {f()} out(t[1], t[2], t[3])"), "1 2 3\n");
    // Only the last call in a constructor expands. So t is {1, 1, 2, 3} and t[4] is 3.
    EXPECT_EQ(Out("local function f() return 1, 2, 3 end local t = {f(), f()} out(t[1], t[2], t[4])"), "1 1 3\n");
    // The constructor accepts the & forms and still yields an ordinary writable table.
    EXPECT_EQ(Out("local t = {&16 &4} t[1] = 'a' out(t[1])"), "a\n");
    // A constructor with 100 positional items and a trailing comma, summed to 5050.
    std::string big = "local t = {";
    for (int i = 1; i <= 100; i++) big += std::to_string(i) + ",";
    big += "} local s = 0 for i = 1, 100 do s = s + t[i] end out(s)";
    EXPECT_EQ(Out(big), "5050\n");
}

TEST_F(LuaTest, ClosuresUpvaluesAndTailCalls) {
    // Each call to counter makes a fresh n. c1 reaches 3 after three calls, while c2 starts over
    // at 1.
    EXPECT_EQ(Out("local function counter() local n = 0 return function() n = n + 1 return n end end "
                  "local c1, c2 = counter(), counter() c1() c1() out(c1(), c2())"),
              "3 1\n");
    // The loop body makes a new x on every iteration, so each closure keeps its own value.
    EXPECT_EQ(Out("local fs = {} for i = 1, 3 do local x = i * 10 fs[i] = function() return x end end "
                  "out(fs[1](), fs[2](), fs[3]())"),
              "10 20 30\n");
    // Leaving an iteration by continue must still close the captured local. Otherwise all three
    // closures would share one x.
    EXPECT_EQ(Out("local i = 0 local t = {} while i < 3 do i = i + 1 local x = i t[i] = function() return x end "
                  "if i < 3 then continue end end out(t[1](), t[2](), t[3]())"),
              "1 2 3\n");
    // deep tail recursion does not grow the stack
    EXPECT_EQ(Out("local function loop(n) if n == 0 then return 'done' end return loop(n - 1) end out(loop(100000))"),
              "done\n");
    // call records grow while C calls are under way
    EXPECT_EQ(Out("local function f(n) if n == 0 then return 0 end local ok, v = pcall(f, n - 1) return v + 1 end "
                  "out(f(150))"),
              "150\n");
    EXPECT_EQ(Out("local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end out(fib(20))"),
              "6765\n");
}

TEST_F(LuaTest, Metamethods) {
    EXPECT_EQ(Out("local mt = {__index = function(t, k) return k .. '!' end} local t = setmeta({}, mt) out(t.x, t[1])"),
              "x! 1!\n");
    EXPECT_EQ(Out("local base = {hello = function(self) return 'hi ' .. self.name end} "
                  "local o = setmeta({name = 'bob'}, {__index = base}) out(o:hello())"),
              "hi bob\n");
    // __newindex takes the write, so the table itself stays empty and next(t) is nil. rawget is
    // not defined in this environment.
    EXPECT_EQ(Out("local log = {} local t = setmeta({}, {__newindex = function(t, k, v) log[k] = v end}) "
                  "t.a = 1 out(rawget == nil, log.a, next(t))"),
              "true 1 nil\n");
    // Every operator is routed through the shared metatable, including reversed operands like 1 +
    // a and 'x' .. a. a ~= b is the negation of __eq, so it prints false.
    EXPECT_EQ(Out("local mt = {__add = function(a, b) return 'added' end, __unm = function(a) return 'neg' end, "
                  "__concat = function(a, b) return 'cat' end, __call = function(self, x) return x * 2 end, "
                  "__lt = function(a, b) return true end, __le = function(a, b) return false end, "
                  "__eq = function(a, b) return true end} "
                  "local a, b = setmeta({}, mt), setmeta({}, mt) "
                  "out(a + 1, 1 + a, -a, a .. 'x', 'x' .. a, a(21), a < b, a <= b, a == b, a ~= b)"),
              "added added neg cat cat 42 true false true false\n");
    // Error messages name the kind of variable that held nil: local, global or field.
    EXPECT_NE(Run("local x = nil; local y = x.field").find("attempt to index local `x' (a nil value)"),
              std::string::npos);
    EXPECT_NE(Run("local y = undefinedglobal.field").find("attempt to index global `undefinedglobal' (a nil value)"),
              std::string::npos);
    EXPECT_NE(Run("local t = {} t.x.y = 1").find("attempt to index field `x' (a nil value)"), std::string::npos);
    EXPECT_NE(Run("nofunc()").find("attempt to call global `nofunc' (a nil value)"), std::string::npos);
}

TEST_F(LuaTest, DefaultHandlersOfNonTableValues) {
    // The default string metatable is pushed, then upper is stored in it raw. The function is at
    // -1, the key at -2 and the table at -3, and the table is popped afterwards.
    lua_getdefaultmetatable(L, LUA_TSTRING);
    lua_pushstring(L, "upper");
    lua_pushcfunction(L, [](lua_State* l) -> int {
        std::string s = lua_tostring(l, 1);
        for (char& c : s) c = static_cast<char>(toupper(c));
        lua_pushstring(l, s.c_str());
        return 1;
    });
    lua_rawset(L, -3);
    lua_pop(L, 1);
    // Assigning a field through one string stores it where every string looks it up, so ('q').y
    // reads the 1 set through ('x').
    EXPECT_EQ(Out("out(('abc'):upper()) ; ('x').y = 1 ; out(('q').y)"), "ABC\n1\n");
    EXPECT_NE(Run("local n = nil; n.x = 1").find("attempt to index"), std::string::npos);
    EXPECT_NE(Run("local x = (1)()").find("attempt to call a number value"), std::string::npos);
}

TEST_F(LuaTest, ErrorPositionsAndObjects) {
    // A chunk name starting with = is used as written, giving the prefix chunk:2.
    EXPECT_EQ(Run("local x = 1\nlocal y = x + {}", "=chunk"), "chunk:2: attempt to perform arithmetic on a table value");
    // A message raised by raise carries no position prefix.
    EXPECT_EQ(Run("local t = {}\n\nraise('plain')"), "plain");
    EXPECT_EQ(Out("out(pcall(raise, 'm'))"), "false m\n");
    // A non-string error object comes back unchanged. out prints a table as table.
    EXPECT_EQ(Out("local ok, e = pcall(raise, {}) out(ok, e)"), "false table\n");
    EXPECT_EQ(Out("out(pcall(function(a, b) return a + b end, 2, 3))"), "true 5\n");
    EXPECT_EQ(Run("x = = 1", "=src").substr(0, 6), "src:1:");
    // runaway recursion is an error, not a crash
    std::string overflow = Run("local function f() return 1 + f() end f()");
    EXPECT_NE(overflow.find("stack overflow"), std::string::npos) << overflow;
}

TEST_F(LuaTest, CoroutinesFromLuaCode) {
    // the main state runs a Lua function as its coroutine; yields come from C
    ASSERT_EQ(Run("function body(a) local b = yield(a + 1) local c, d = yield(b * 2) return c + d end"), "");
    // The main state resumes body(1) directly. The first yield hands back a + 1 = 2.
    lua_pushstring(L, "body");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushnumber(L, 1);
    ASSERT_EQ(lua_resume(L, 1), 0);
    EXPECT_TRUE(lua_issuspended(L));
    EXPECT_EQ(lua_tonumber(L, -1), 2);
    lua_pushnumber(L, 10);
    // The 10 passed in becomes b, so the second yield returns b * 2 = 20.
    ASSERT_EQ(lua_resume(L, 1), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 20);
    // a Lua call injected while suspended
    EXPECT_EQ(Out("out('while suspended')"), "while suspended\n");
    EXPECT_TRUE(lua_issuspended(L));
    lua_pushnumber(L, 3);
    lua_pushnumber(L, 4);
    // The values 3 and 4 become c and d, and body returns c + d = 7 and finishes.
    ASSERT_EQ(lua_resume(L, 2), 0);
    EXPECT_FALSE(lua_issuspended(L));
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    lua_settop(L, 0);

    // an error inside a resumed coroutine kills it with its position
    ASSERT_EQ(Run("function bad() yield(1) local x = nil + 1 end", "=co"), "");
    lua_pushstring(L, "bad");
    lua_gettable(L, LUA_GLOBALSINDEX);
    ASSERT_EQ(lua_resume(L, 0), 0);
    // The first resume stops at yield(1). The second runs nil + 1 and fails with the position
    // under the name co.
    EXPECT_EQ(lua_resume(L, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "co:1: attempt to perform arithmetic on a nil value");
    EXPECT_FALSE(lua_issuspended(L));
    lua_settop(L, 0);
    // The state still runs code after the coroutine died.
    EXPECT_EQ(Out("out('usable')"), "usable\n");

    // yield inside a pcall from Lua crosses a C boundary
    ASSERT_EQ(Run("function crossing() local ok, e = pcall(yield, 1) out(ok, e) end"), "");
    lua_pushstring(L, "crossing");
    lua_gettable(L, LUA_GLOBALSINDEX);
    // output is cleared so that only what crossing prints gets compared.
    output.clear();
    ASSERT_EQ(lua_resume(L, 0), 0);
    EXPECT_EQ(output, "false attempt to yield across metamethod/C-call boundary\n");
    // and so does a yield inside a metamethod
    lua_settop(L, 0);
    ASSERT_EQ(Run("function inmeta() local t = setmeta({}, {__index = function() return yield(5) end}) return t.x end"),
              "");
    lua_pushstring(L, "inmeta");
    lua_gettable(L, LUA_GLOBALSINDEX);
    // Yielding from an __index function also fails the resume instead of suspending.
    EXPECT_EQ(lua_resume(L, 0), LUA_ERRRUN);
}

TEST_F(LuaTest, CoroutineThreadsAndCollection) {
    ASSERT_EQ(Run("function gen(n) for i = 1, n do yield(i) end return 'end' end"), "");
    // lua_newthread leaves the thread on L's stack, which keeps it reachable through each
    // collection in the loop.
    lua_State* co = lua_newthread(L);
    lua_pushstring(co, "gen");
    lua_gettable(co, LUA_GLOBALSINDEX);
    lua_pushnumber(co, 3);
    std::string seen;
    int status;
    int nargs = 1;
    // The first resume passes n = 3; later ones pass nothing. The loop ends once the body returns
    // instead of yielding.
    while ((status = lua_resume(co, nargs)) == 0 && lua_issuspended(co)) {
        seen += Show(co, -1) + ",";
        // Each yielded value is cleared before the next resume, so -1 always refers to the newest
        // one.
        lua_settop(co, 0);
        nargs = 0;
        FullCollect();
    }
    EXPECT_EQ(status, 0);
    seen += Show(co, -1);
    EXPECT_EQ(seen, "1,2,3,end");
    // a closure outliving its thread keeps its upvalue
    ASSERT_EQ(Run("function mk() local v = 'kept' yield(function() return v end) end"), "");
    // Clearing L first puts the new thread at index 1, so lua_remove(L, 1) below drops exactly it.
    lua_settop(L, 0);
    lua_State* c2 = lua_newthread(L);
    lua_pushstring(c2, "mk");
    lua_gettable(c2, LUA_GLOBALSINDEX);
    ASSERT_EQ(lua_resume(c2, 0), 0);
    lua_xmove(c2, L, 1);  // the closure
    lua_remove(L, 1);     // drop the thread
    FullCollect();
    // Two full collections give the orphaned thread every chance to be freed before the closure is
    // called.
    FullCollect();
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "kept");
}

TEST_F(LuaTest, ChunksRoundTripThroughDump) {
    ASSERT_EQ(Run("function f(x) return L\"w\" .. x * 2 end"), "");
    lua_pushstring(L, "f");
    lua_gettable(L, LUA_GLOBALSINDEX);
    std::string chunk;
    // The writer appends each block to chunk. Returning 0 lets the dump continue.
    ASSERT_EQ(lua_dump(
                  L,
                  [](lua_State*, const void* p, size_t sz, void* ud) -> int {
                      static_cast<std::string*>(ud)->append(static_cast<const char*>(p), sz);
                      return 0;
                  },
                  &chunk),
              0);
    lua_settop(L, 0);
    // Binary chunks begin with byte 27.
    EXPECT_EQ(chunk[0], 27);
    struct Reader {
        const std::string* s;
        bool done;
    } r{&chunk, false};
    // The reader hands over the whole string once, then returns null to end the input.
    auto read = [](lua_State*, void* ud, size_t* size) -> const char* {
        auto* rd = static_cast<Reader*>(ud);
        if (rd->done) return nullptr;
        rd->done = true;
        *size = rd->s->size();
        return rd->s->data();
    };
    ASSERT_EQ(lua_load(L, read, &r, "=dumped"), 0);
    lua_pushnumber(L, 5);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    // f(5) concatenates the number 10 onto L"w", so the result stays wide.
    EXPECT_EQ(Show(L, -1), "L\"w10\"");
    // a damaged chunk is refused with a message
    std::string damaged = chunk.substr(0, chunk.size() / 2);
    r = {&damaged, false};
    EXPECT_EQ(lua_load(L, read, &r, "=dumped"), LUA_ERRSYNTAX);
    EXPECT_TRUE(lua_isstring(L, -1));
}

namespace {
int gHookCalls = 0;
// Counts count-hook calls and raises step limit on the 50th, so a run with count 100 stops after
// about 5000 instructions.
void StepLimitHook(lua_State* L, lua_Debug* ar) {
    EXPECT_EQ(ar->event, LUA_HOOKCOUNT);
    if (++gHookCalls >= 50) {
        lua_pushstring(L, "step limit");
        lua_error(L);
    }
}
}  // namespace

// A host's step limit: the count hook raises its error from inside endless
// loops and long pattern matches, in coroutines made afterwards too, and the
// state stays usable.
TEST_F(LuaTest, CountHookStopsEndlessScripts) {
    lua_sethook(L, StepLimitHook, LUA_MASKCOUNT, 100);
    // Plain loops, tail calls and table stores all reach exactly 50 hook calls before the error.
    for (const char* src : {"while true do end", "local function f() return f() end f()",
                            "local t = {} for i = 1, 1e9 do t[1] = i end"}) {
        SCOPED_TRACE(src);
        gHookCalls = 0;
        EXPECT_NE(Run(src).find("step limit"), std::string::npos);
        EXPECT_EQ(gHookCalls, 50);
    }
    // A runaway pattern answers to the same limit long before the matcher's
    // own allowance would end it.
    luaopen_string(L);
    lua_settop(L, 0);
    gHookCalls = 0;
    // 25 a* items against 40 a's and no b backtrack a great deal, and the hook still interrupts
    // inside the match.
    EXPECT_NE(Run("string.find(string.rep('a', 40), string.rep('a*', 25) .. 'b')").find("step limit"),
              std::string::npos);
    EXPECT_EQ(gHookCalls, 50);
    lua_State* co = lua_newthread(L);
    // A thread made now inherits the hook function and its count.
    EXPECT_EQ(lua_gethook(co), &StepLimitHook);
    EXPECT_EQ(lua_gethookcount(co), 100);
    lua_pop(L, 1);
    gHookCalls = 0;
    // Ten iterations stay well under 5000 instructions, so the limit does not trip.
    EXPECT_EQ(Out("local s = 0 for i = 1, 10 do s = s + i end out(s)"), "55\n");
    EXPECT_LT(gHookCalls, 50);
    // A count of 0 turns the count hook off.
    lua_sethook(L, StepLimitHook, LUA_MASKCOUNT, 0);
    EXPECT_EQ(lua_gethookmask(L), 0);
}

namespace {
int gCounted = 0;
void CountingHook(lua_State*, lua_Debug*) { gCounted++; }
int HookOn(lua_State* L) {
    // The count comes from the script's first argument, so hookon(1) hooks every following
    // instruction.
    lua_sethook(L, CountingHook, LUA_MASKCOUNT, static_cast<int>(lua_tonumber(L, 1)));
    return 0;
}
}  // namespace

// The count hook fires before every count-th instruction, counted from where
// it was set: before the run, by a C function the script calls, or by a
// metamethod it runs (the listings give 4 instructions after each point).
TEST_F(LuaTest, CountHookFiresAtItsCount) {
    luaopen_base(L);
    lua_settop(L, 0);
    lua_register(L, "hookon", HookOn);
    struct Case {
        const char* src;
        int count;  // set before the run; 0 for none
        int calls;
    };
    // The listing runs 4 instructions. Count 1 fires 4 times, 2 fires twice, 3 once, and 5 never.
    const Case cases[] = {
        {"local a = 1 local b = 2 local c = a + b", 1, 4},
        {"local a = 1 local b = 2 local c = a + b", 2, 2},
        {"local a = 1 local b = 2 local c = a + b", 3, 1},
        {"local a = 1 local b = 2 local c = a + b", 5, 0},
        {"hookon(1) local a = 1 local b = 2 local c = a + b", 0, 4},
        {"local t = setmetatable({}, {__add = function(a, b) hookon(1) return 0 end}) local x = t + 1 local y = x", 0,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        // A count of 0 installs no hook, so only the script's own hookon call can start counting.
        lua_sethook(L, CountingHook, LUA_MASKCOUNT, c.count);
        gCounted = 0;
        EXPECT_EQ(Run(c.src), "");
        EXPECT_EQ(gCounted, c.calls);
        // The hook is removed after each case so that a count set by hookon cannot carry into the
        // next one.
        lua_sethook(L, nullptr, 0, 0);
    }
}
