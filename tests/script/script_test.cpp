/*
 * Tests TScript, covering Lua text and files, error reports on stderr and through LuaErrorMessage
 * and _ALERT, globals set and read from C++, stop requests, the main coroutine driven by a task
 * list on a fake clock, closure injection into a waiting coroutine, and the compiled-code cache
 * shared through the asset manager. ScriptTest gives a bare state. CoroutineTest hands the script
 * to a TTaskList so Passes drives frame passes. ScriptFileTest writes files under assets/ and
 * rescans them before running. Many failure tests also check that the Lua stack is empty
 * afterwards, so each error path must pop what it pushed.
 */
#include "nblib/script/script.h"

#include <cstdio>
#include <memory>
#include <string>

#include "nblib/assets/assetmanager.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/scriptcode.h"
#include "nblib/script/scriptstop.h"
#include "tests/files/files_fixture.h"
#include "tests/script/fake_time.h"
#include "tests/script/script_fixture.h"

namespace {

bool Contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// What a quit signal does while a script runs: a script that never returns
// ends with an error, once; one that returns in time is not touched, and a
// stop withdrawn stops nothing.
TEST_F(ScriptTest, AStopEndsOnlyAScriptThatDoesNotReturn)
{
    // The stop is asked for from inside Lua, so it arrives while a script is running.
    lua_register(L, "AskStop", [](lua_State*) {
        nbAskRunningScriptToStop();
        return 0;
    });
    lua_register(L, "CancelStop", [](lua_State*) {
        nbCancelScriptStop();
        return 0;
    });
    int status = 0;
    // This script ends before the stop takes effect, so it succeeds.
    std::string out = RunCapturing("AskStop() gQuick = 1", &status);
    EXPECT_EQ(status, 0) << out;
    // Still asked for: the stuck loop of the next script ends.
    out = RunCapturing("gTurns = 0 while true do gTurns = gTurns + 1 end", &status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(Contains(out, "did not return: stopped")) << out;
    // A count above 1000 shows the loop ran for a while before it was stopped.
    EXPECT_GT(script->GetGlobalNumber("gTurns"), 1000);
    // Used up: a long script afterwards runs to its end.
    Run("local n = 0 for i = 1, 1000000 do n = n + i end gSum = n");
    // The sum of 1 to 1000000 is 1000000 * 1000001 / 2 = 500000500000, which is exact in a double.
    EXPECT_EQ(script->GetGlobalNumber("gSum"), 500000500000.0);
    // Withdrawn before it took effect.
    Run("AskStop() CancelStop() local n = 0 for i = 1, 1000000 do n = n + 1 end gCount = n");
    EXPECT_EQ(script->GetGlobalNumber("gCount"), 1000000);
    // In a coroutine too.
    out = RunCapturing("AskStop() local c = coroutine.create(function() while true do end end) "
                       "gResumed = tostring(coroutine.resume(c))",
                       &status);
    // The stopped coroutine makes resume return false as its first result.
    EXPECT_EQ(script->GetGlobalString("gResumed"), str("false"));
    // The stop request is a free function, so it is withdrawn here and no pending request reaches
    // another test.
    nbCancelScriptStop();
}

TEST_F(ScriptTest, ParseErrorIsReportedWithItsPhase)
{
    // A Lua-side LuaErrorMessage captures the text it is given in a global.
    Run("function LuaErrorMessage(m) gReported = m end");
    int status = 0;
    // A parse error goes both to stderr, with a "when parsing" line naming the text, and to
    // LuaErrorMessage.
    std::string const out = RunCapturing("x = = 1", &status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(Contains(out, "DoLuaString Lua Error: ")) << out;
    EXPECT_TRUE(Contains(out, "\n\twhen parsing x = = 1")) << out;
    str const reported = script->GetGlobalString("gReported");
    EXPECT_TRUE(Contains(reported.c_str(), "Lua Error: ")) << reported.c_str();
    EXPECT_TRUE(Contains(reported.c_str(), "\n\twhen parsing")) << reported.c_str();
}

TEST_F(ScriptTest, RunErrorGoesThroughAlertOnly)
{
    Run("function LuaErrorMessage(m) gReported = m end");
    int status = 0;
    // A run-time error shows as "Lua error: " from _ALERT; the absent "Lua Error:" and empty
    // gReported show that LuaErrorMessage was not called.
    std::string const out = RunCapturing("error('boom')", &status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(Contains(out, "Lua error: ")) << out;
    EXPECT_TRUE(Contains(out, "boom")) << out;
    EXPECT_FALSE(Contains(out, "Lua Error:")) << out;
    EXPECT_EQ(script->GetGlobalString("gReported"), str(""));
    // The state stays usable and the stack is as it was.
    EXPECT_EQ(lua_gettop(L), 0);
    Run("gAfter = 1");
    EXPECT_EQ(script->GetGlobalNumber("gAfter"), 1);
}

TEST_F(ScriptTest, FailingErrorHandlerDoesNotEscape)
{
    // The handler itself raises an error; its text still reaches stderr and the stack is left
    // empty.
    Run("function LuaErrorMessage(m) error('handler fails') end");
    int status = 0;
    std::string const out = RunCapturing("x = = 1", &status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(Contains(out, "handler fails")) << out;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, LengthLimitsTheText)
{
    // A length of 6 covers only "gA = 1", so gB is never set and reads 0.
    EXPECT_EQ(script->DoLuaString("gA = 1; gB = 2", 6), 0);
    EXPECT_EQ(script->GetGlobalNumber("gA"), 1);
    EXPECT_EQ(script->GetGlobalNumber("gB"), 0);
}

TEST_F(ScriptTest, ResultsStayOnTheStackWhenAsked)
{
    // The third argument asks for one result to stay on the stack for the caller to pop.
    EXPECT_EQ(script->DoLuaString("return 'a'", -1, 1), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(script->PopString().c_str(), "a");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, SearchPathIsAValueNotSource)
{
    // mLuaPath is static, so it is restored before any check can fail and stop the test.
    str const saved = TScript::mLuaPath;
    // The path holds a quote and code; LUA_PATH must come back verbatim and gInjected must stay
    // unset.
    TScript::mLuaPath = "x'; gInjected = 1; --";
    Run("gPath = LUA_PATH");
    TScript::mLuaPath = saved;
    EXPECT_EQ(script->GetGlobalString("gPath"), str("x'; gInjected = 1; --"));
    EXPECT_EQ(script->GetGlobalNumber("gInjected"), 0);
}

TEST_F(ScriptTest, BaseGlobals)
{
    // toparams spreads a table into separate results and keeps the nil in the middle; wrapping
    // four results in a table counts them.
    Run("gA, gB, gC = toparams({1, nil, 3}); gCount = table.getn({toparams({1, 2, 3, 4})})");
    EXPECT_EQ(script->GetGlobalNumber("gA"), 1);
    PushGlobal("gB");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(script->GetGlobalNumber("gC"), 3);
    EXPECT_EQ(script->GetGlobalNumber("gCount"), 4);

    Run("DebugOut('ignored'); gType = type(_SCRIPT)");
    EXPECT_EQ(script->GetGlobalString("gType"), str("userdata"));
    // No maths, input/output, system or debug library in a script state.
    Run("gLibs = tostring(math) .. tostring(io) .. tostring(os) .. tostring(debug)");
    EXPECT_EQ(script->GetGlobalString("gLibs"), str("nilnilnilnil"));

    // _ALERT writes its message to stderr after "Lua error: ".
    testing::internal::CaptureStderr();
    Run("_ALERT('something odd')");
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStderr(), "Lua error: something odd"));
}

TEST_F(ScriptTest, DumpTableListsNestedTables)
{
    // Replacing DebugOut sends DumpTable's text into gDump.
    Run("DebugOut = function(s) gDump = s end");
    Run("DumpTable({ a = 1 })");
    EXPECT_EQ(script->GetGlobalString("gDump"), str("Dump Table: \n  a -> 1\n"));
    // The scratch global DumpTable builds its text in reads back as empty after the dump.
    EXPECT_EQ(script->GetGlobalString("_accumulated_table_data"), str(""));
    // Five levels open with braces, and the table inside x shows only as "...".
    Run("DumpTable({ t = { u = { v = { w = { x = { y = 1 } } } } } })");
    std::string const dump = script->GetGlobalString("gDump").c_str();
    EXPECT_EQ(dump,
              "Dump Table: \n"
              "  t -> {\n"
              "    u -> {\n"
              "      v -> {\n"
              "        w -> {\n"
              "          x -> {\n"
              "            ...\n"
              "          }\n"
              "        }\n"
              "      }\n"
              "    }\n"
              "  }\n");
}

TEST_F(ScriptTest, GlobalsFromProgramCode)
{
    // Undefined globals read as 0 and as empty text.
    EXPECT_EQ(script->GetGlobalNumber("gUndefined"), 0);
    EXPECT_EQ(script->GetGlobalString("gUndefined"), str(""));
    script->SetGlobalNumber("gNumber", 3);
    // A number is not a table, so GetGlobalTable gives nullptr; the same number reads as text "3".
    EXPECT_EQ(script->GetGlobalTable("gNumber"), nullptr);
    script->SetGlobalString("gText", "hello");
    EXPECT_EQ(script->GetGlobalString("gText"), str("hello"));
    EXPECT_EQ(script->GetGlobalString("gNumber"), str("3"));
    Run("gTable = { k = 'v' }");
    std::unique_ptr<TLuaTable> t(script->GetGlobalTable("gTable"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetString("k", ""), str("v"));

    Run("gColor = { 0.5, 0.25, n = 9 }");
    PushGlobal("gColor");
    // PopColor takes array entries in order, reads missing b and a as 0, ignores the n field and
    // pops the table.
    TColor const c = script->PopColor();
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, PlainCallResultsAndFailures)
{
    Run("function Pair() return 1, 2 end; function Fails() error('x') end");
    PushGlobal("Pair");
    // RunFunction takes the argument count and the result count; on success both results stay on
    // the stack.
    EXPECT_EQ(script->RunFunction(0, 2), 0);
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
    PushGlobal("Fails");
    testing::internal::CaptureStderr();
    // A failing call prints the expected result count with its failure code; the test clears the
    // stack itself.
    int const status = script->RunFunction(0, 2);
    std::string const out = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    EXPECT_TRUE(Contains(out, "TScript::RunFunction failure. Too many return results? (2, FAILURE CODE")) << out;
    lua_settop(L, 0);
}

// Script states driven by a task list on a fake clock.
struct CoroutineTest : faketime::FakeTimeTest {
    // AdoptTask gives the script to list, whose destructor deletes its tasks, so the fixture never
    // deletes script.
    void SetUp() override
    {
        FakeTimeTest::SetUp();
        script = new TScript(nullptr);
        L = script->GetState();
        list.AdoptTask(script);
    }
    // Runs n frame passes and returns n.
    int Passes(int n)
    {
        for (int i = 0; i < n; ++i)
            list.DoAll(TTask::kFramePass);
        return n;
    }
    double Global(char const* name) { return script->GetGlobalNumber(name); }

    TTaskList list;
    TScript* script = nullptr;
    lua_State* L = nullptr;
};

TEST_F(CoroutineTest, ReturnedFunctionBecomesTheMainCoroutine)
{
    EXPECT_EQ(script->GetTimeUntilReady(), -1);  // created paused
    // A chunk that returns a function makes that function the main coroutine and starts it at
    // once, so gStep is 1 before any pass.
    ASSERT_EQ(script->DoLuaString("return function() for i = 1, 3 do gStep = i; coroutine.yield() end; gDone = 1 end"), 0);
    EXPECT_EQ(Global("gStep"), 1);
    EXPECT_TRUE(script->CoroutineActive());
    EXPECT_GE(script->GetTimeUntilReady(), 0);  // runs on every pass now
    Passes(1);
    EXPECT_EQ(Global("gStep"), 2);
    Passes(1);
    EXPECT_EQ(Global("gStep"), 3);
    EXPECT_EQ(Global("gDone"), 0);
    // The third resume leaves the loop, sets gDone and ends the coroutine.
    Passes(1);
    EXPECT_EQ(Global("gDone"), 1);
    EXPECT_FALSE(script->CoroutineActive());
    EXPECT_EQ(script->GetTimeUntilReady(), -1);  // finished: paused again
    Passes(3);
    EXPECT_EQ(list.GetCount(), 1u);  // a script task stays in its list

    // A finished coroutine leaves room for a new one.
    ASSERT_EQ(script->DoLuaString("return function() gSecond = 1; coroutine.yield(); gSecond = 2 end"), 0);
    Passes(1);
    EXPECT_EQ(Global("gSecond"), 2);
}

// A test binding: the waiting script asks to be resumed after ms.
struct Waiter {
    TScript* script;
    // In the SetDelay call, true and true ask for a repeating delay measured from now, and false
    // turns off catching up.
    void WaitFor(unsigned int ms) { script->SetDelay(ms, true, true, false); }
};

TEST_F(CoroutineTest, TimedWaitResumesOnTheClock)
{
    Waiter waiter{script};
    LuaBind::Register(L, "WaitFor", &waiter, &Waiter::WaitFor);
    ASSERT_EQ(script->DoLuaString("return function() while true do gTicks = (gTicks or 0) + 1; WaitFor(100); "
                                  "coroutine.yield() end end"),
              0);
    EXPECT_EQ(Global("gTicks"), 1);
    // Passes on an unchanged clock do not resume the waiting coroutine.
    Passes(5);
    EXPECT_EQ(Global("gTicks"), 1);  // not due yet
    Advance(99);
    Passes(1);
    EXPECT_EQ(Global("gTicks"), 1);
    // At exactly 100 ms the coroutine is due; three passes resume it once, because the next wait
    // counts from that resume.
    Advance(1);
    Passes(3);
    EXPECT_EQ(Global("gTicks"), 2);
    // Although 250 ms passed, there is only one resume, since catching up is off.
    Advance(250);
    Passes(1);
    EXPECT_EQ(Global("gTicks"), 3);  // from now: no catching up
}

TEST_F(CoroutineTest, FailuresStopTheCoroutine)
{
    testing::internal::CaptureStderr();
    // An error in the first resume is printed as "lua_resume error: " while DoLuaString still
    // returns 0.
    ASSERT_EQ(script->DoLuaString("return function() error('early') end"), 0);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(out, "lua_resume error: ")) << out;
    EXPECT_TRUE(Contains(out, "early")) << out;
    EXPECT_FALSE(script->CoroutineActive());

    ASSERT_EQ(script->DoLuaString("return function() coroutine.yield(); error('late') end"), 0);
    testing::internal::CaptureStderr();
    // An error on a later resume, from a pass, is printed as "lua_resume ERROR: " and leaves the
    // task paused.
    Passes(1);
    out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(out, "lua_resume ERROR: ")) << out;
    EXPECT_TRUE(Contains(out, "late")) << out;
    EXPECT_EQ(script->GetTimeUntilReady(), -1);
    EXPECT_EQ(script->DoLuaString("gUsable = 1"), 0);
    EXPECT_EQ(Global("gUsable"), 1);
}

TEST_F(CoroutineTest, CallWhileWaitingRunsAboveTheSuspension)
{
    // The base script declines injection: the call is made plainly.
    ASSERT_EQ(script->DoLuaString("return function() coroutine.yield(); gResumed = 1 end"), 0);
    ASSERT_TRUE(script->CoroutineActive());
    // Text run while the coroutine waits does not end or resume it.
    EXPECT_EQ(script->DoLuaString("gDuring = 1"), 0);
    EXPECT_EQ(Global("gDuring"), 1);
    EXPECT_TRUE(script->CoroutineActive());
    Passes(1);
    EXPECT_EQ(Global("gResumed"), 1);
}

// A script whose waiting coroutine runs injected closures, as the window
// script does: the closure arrives as the second value of the yield.
struct InjectingScript : TScript {
    // The closure is on top of the stack; nil goes below it, so the coroutine's yield returns nil
    // and the closure, and the resume passes both.
    bool InjectFunction() override
    {
        lua_pushnil(mState);
        lua_insert(mState, -2);
        return Resume(2) == 0;
    }
};

TEST(InjectionTest, WaitingScriptRunsTheCallWithSixArguments)
{
    InjectingScript script;
    lua_State* L = script.GetState();
    // gInside is 1 only while the coroutine runs f, so Probe can tell whether it ran inside.
    ASSERT_EQ(script.DoLuaString("return function() while true do local m, f = coroutine.yield(); "
                                 "gInside = 1; if f then f() end; gInside = nil end end"),
              0);
    ASSERT_TRUE(script.CoroutineActive());
    ASSERT_EQ(script.DoLuaString("function Probe(...) gSeenInside = gInside; gN = arg.n; gSix = arg[6]; "
                                 "gSeven = arg[7] end"),
              0);
    lua_pushstring(L, "Probe");
    lua_gettable(L, LUA_GLOBALSINDEX);
    for (int i = 1; i <= 8; ++i)
        lua_pushnumber(L, i);
    // Eight arguments are pushed, but Probe is expected to see arg[6] as 6 and no arg[7].
    EXPECT_EQ(script.RunFunction(8, 0), 0);
    EXPECT_EQ(script.GetGlobalNumber("gSeenInside"), 1);
    EXPECT_EQ(script.GetGlobalNumber("gSix"), 6);
    EXPECT_EQ(script.GetGlobalNumber("gSeven"), 0);  // dropped
    EXPECT_TRUE(script.CoroutineActive());
}

// Script files, through the compiled-code cache.
struct ScriptFileTest : FilesTest {
    // The script exists only between the file fixture's SetUp and TearDown.
    void SetUp() override
    {
        FilesTest::SetUp();
        script = std::make_unique<TScript>(nullptr);
    }
    void TearDown() override
    {
        script.reset();
        FilesTest::TearDown();
    }
    void Write(std::string const& name, std::string const& text)
    {
        Put("assets/" + name, text);
        // Rescanning after each write lets the next lookup find the new file.
        TFile::ScanForResources();
    }
    double Global(char const* name) { return script->GetGlobalNumber(name); }
    TAssetManager assets;  // the registry the platform makes at start-up
    std::unique_ptr<TScript> script;
};

TEST_F(ScriptFileTest, RunsFilesAndReportsFailures)
{
    Write("scripts/ok.lua", "gValue = (gValue or 0) + 1\n");
    Write("scripts/bad.lua", "gValue = = 1\n");
    Write("scripts/fails.lua", "error('at run time')\n");
    lua_State* L = script->GetState();

    // RunScript returns true when the file compiles and runs.
    EXPECT_TRUE(script->RunScript("scripts/ok.lua"));
    EXPECT_EQ(Global("gValue"), 1);

    testing::internal::CaptureStderr();
    // A missing file and an empty name both fail without any output.
    EXPECT_FALSE(script->RunScript("scripts/missing.lua"));
    EXPECT_FALSE(script->RunScript(""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // silently

    testing::internal::CaptureStderr();
    // A compile error reaches stderr through "Lua error: " with file and line.
    EXPECT_FALSE(script->RunScript("scripts/bad.lua"));
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(out, "Lua error: ")) << out;
    EXPECT_TRUE(Contains(out, "bad.lua:1:")) << out;

    testing::internal::CaptureStderr();
    // A run-time failure is printed after "Failed to run script " and the file name.
    EXPECT_FALSE(script->RunScript("scripts/fails.lua"));
    out = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(out, "at run time")) << out;
    EXPECT_TRUE(Contains(out, "Failed to run script scripts/fails.lua: ")) << out;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptFileTest, HeldCodeIsNotCompiledAgain)
{
    Write("scripts/cached.lua", "gVersion = 1\n");
    str error;
    // While this pointer holds the compiled code, Get and RunScript reuse it and ignore changes to
    // the file.
    std::shared_ptr<TScriptCode> held = TScriptCode::Get("scripts/cached.lua", "", &error);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetTypeName(), std::string("TScriptCode"));
    EXPECT_TRUE(held->IsKindOf(TScriptCode::ClassId()));

    Write("scripts/cached.lua", "gVersion = 2\n");
    EXPECT_TRUE(script->RunScript("scripts/cached.lua"));
    EXPECT_EQ(Global("gVersion"), 1);  // the held code, not the changed file
    EXPECT_EQ(TScriptCode::Get("scripts/cached.lua", "", &error), held);

    held.reset();  // nothing holds it now: the next run compiles again
    EXPECT_TRUE(script->RunScript("scripts/cached.lua"));
    EXPECT_EQ(Global("gVersion"), 2);
}

TEST_F(ScriptFileTest, CodeIsSharedThroughTheAssetManager)
{
    Write("scripts/shared.lua", "gShared = 1\n");
    str error;
    std::shared_ptr<TScriptCode> code = TScriptCode::Get("scripts/shared.lua", "", &error);
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->IsKindOf(TAsset::ClassId()));

    // Registered under the file name exactly as given; a holder that finds
    // it there shares the same object.
    std::shared_ptr<TAsset> found = assets.GetAsset("scripts/shared.lua");
    EXPECT_EQ(found.get(), code.get());
    EXPECT_EQ(nbAssetCast<TScriptCode>(found), code);
    // Names are matched exactly, so a change of case finds nothing.
    EXPECT_FALSE(assets.GetAsset("scripts/Shared.lua"));

    // A registered asset of another kind under the name is not taken for code.
    std::shared_ptr<TAsset> other = std::make_shared<TAsset>();
    // A plain TAsset is registered under the name; Get compiles the file anyway and replaces the
    // entry with the code.
    assets.AddAsset("scripts/other.lua", other);
    Write("scripts/other.lua", "gOther = 1\n");
    std::shared_ptr<TScriptCode> compiled = TScriptCode::Get("scripts/other.lua", "", &error);
    ASSERT_TRUE(compiled);
    EXPECT_NE(static_cast<TAsset*>(compiled.get()), other.get());
    EXPECT_EQ(assets.GetAsset("scripts/other.lua"), compiled);

    // Released with its last holder: the registry keeps it from nothing.
    std::weak_ptr<TScriptCode> watch = code;
    code.reset();
    // found still holds the code, so it lives until found is reset.
    EXPECT_FALSE(watch.expired());
    found.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(assets.GetAsset("scripts/shared.lua"));

    // Release and Restore leave the code as it is.
    uint32_t const size = compiled->GetSize();
    compiled->Release();
    compiled->Restore();
    EXPECT_EQ(compiled->GetSize(), size);
}

TEST_F(ScriptFileTest, FailedCompileIsRetried)
{
    Write("scripts/later.lua", "gLater = = 1\n");
    str error;
    // A failed compile is not kept: the error names the file, and once the file is fixed the next
    // Get succeeds.
    EXPECT_FALSE(TScriptCode::Get("scripts/later.lua", "", &error));
    EXPECT_TRUE(Contains(error.c_str(), "later.lua")) << error.c_str();
    Write("scripts/later.lua", "gLater = 1\n");
    EXPECT_TRUE(TScriptCode::Get("scripts/later.lua", "", &error));
    EXPECT_FALSE(TScriptCode::Get("", "", &error));
}

// Writer for lua_dump: it appends each block of bytes to the std::string passed as out.
int AppendBytes(lua_State*, void const* p, size_t size, void* out)
{
    static_cast<std::string*>(out)->append(static_cast<char const*>(p), size);
    return 0;
}

TEST_F(ScriptFileTest, PrecompiledFileLoads)
{
    lua_State* L = script->GetState();
    char const source[] = "gPrecompiled = 'yes'; return function() gCoroutine = 1; coroutine.yield(); gCoroutine = 2 end";
    ASSERT_EQ(luaL_loadbuffer(L, source, sizeof source - 1, "=precompiled"), 0);
    std::string chunk;
    ASSERT_EQ(lua_dump(L, &AppendBytes, &chunk), 0);
    lua_settop(L, 0);
    // Binary Lua chunks begin with the escape byte, which marks the file as precompiled.
    ASSERT_EQ(chunk[0], '\x1b');
    Write("scripts/pre.luc", chunk);
    // The .luc file loads as a binary chunk, and its returned function becomes the main coroutine
    // as with text.
    EXPECT_TRUE(script->RunScript("scripts/pre.luc"));
    EXPECT_EQ(script->GetGlobalString("gPrecompiled"), str("yes"));
    // Its returned function runs as the main coroutine.
    EXPECT_EQ(Global("gCoroutine"), 1);
    EXPECT_TRUE(script->CoroutineActive());
    EXPECT_EQ(script->Resume(0), 0);
    EXPECT_EQ(Global("gCoroutine"), 2);
}

}  // namespace

namespace {

TEST_F(ScriptTest, AlertTakesTextAsAValue)
{
    testing::internal::CaptureStderr();
    // The message holds a quote and code; it must appear verbatim while gInjected stays unset.
    script->Alert("Type not found: x'); gInjected = 1; --");
    std::string const out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Lua error: Type not found: x'); gInjected = 1; --"), std::string::npos) << out;
    EXPECT_EQ(script->GetGlobalNumber("gInjected"), 0);
    // With _ALERT removed, Alert still leaves the stack empty.
    Run("_ALERT = nil");
    script->Alert("nobody listens");
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
