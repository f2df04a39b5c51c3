/*
 * Runs Lua source and script files in one state that a script can suspend as a whole, and that
 * this object, as a timed task, resumes when due. Every call goes through ProtectedCall, which
 * slips _ALERT under the function as its error handler. RunFunction either calls directly or,
 * while the state is suspended, wraps the call in a GetClosure closure for InjectFunction; when a
 * call returns a function, that function becomes the coroutine and is started. A count hook polls
 * a stop flag that a signal handler may set. Deferred table handles are freed only when no run of
 * this script and no bound call is in progress.
 */
#include "nblib/script/script.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/lua/lualib.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/scriptcode.h"
#include "nblib/script/scriptstop.h"

// Set as LUA_PATH before each DoLuaString and RunScript, and handed to the compiled-code cache as
// its search path.
str TScript::mLuaPath = "assets/?;?;../?;../../?";

namespace {

// A stop asked for, and the hook periods that saw it.
std::atomic<bool> gStopAsked{false};
std::atomic<int> gStopSeen{0};
// nbAskRunningScriptToStop may run inside a signal handler, where only lock-free atomics may be
// touched.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

// Instructions between two looks at a stop request: a few milliseconds.
constexpr int kStopCheckPeriod = 100000;

// A script still running two periods after a stop was asked for did not
// return by itself: it ends with an error (the request is then used up).
void StopHook(lua_State* L, lua_Debug*)
{
    // The usual case: no stop asked, so the hook returns at once every period.
    if (!gStopAsked.load())
        return;
    // fetch_add returns the old count: the first period after the request sees 0 and lets the
    // script go on, the second sees 1 and stops it, so a script gets between one and two periods
    // to return.
    if (gStopSeen.fetch_add(1) < 1)
        return;
    // Cleared first because luaL_error does not return; the next script would otherwise be stopped
    // too.
    nbCancelScriptStop();
    luaL_error(L, "the game is quitting and this script did not return: stopped");
}

// The closure maker of injected calls: a function without parameters that
// calls f with at most the first six arguments.
char const kGetClosureSource[] =
    "function GetClosure( f, ... ) return function() return f( arg[1], arg[2], arg[3], arg[4], arg[5], arg[6] ); end; end";

// DumpTable and its helpers: an indented listing of a table, handed to
// DebugOut.
char const kDumpTableSource[] =
    "function _Internal_DumpEntry( indent, k, v )\n"
    "  local pad = string.rep( ' ', indent )\n"
    "  if type( v ) == 'table' then\n"
    "    _accumulated_table_data = _accumulated_table_data .. pad .. tostring( k ) .. ' -> {\\n'\n"
    "    _Internal_DumpTable( v, indent + 2 )\n"
    "    _accumulated_table_data = _accumulated_table_data .. pad .. '}\\n'\n"
    "  else\n"
    "    _accumulated_table_data = _accumulated_table_data .. pad .. tostring( k ) .. ' -> ' .. tostring( v ) .. '\\n'\n"
    "  end\n"
    "end\n"
    "function _Internal_DumpTable( t, indent )\n"
    "  if indent > 10 then\n"
    "    _accumulated_table_data = _accumulated_table_data .. string.rep( ' ', indent ) .. '...\\n'\n"
    "    return\n"
    "  end\n"
    "  table.foreach( t, function( k, v ) _Internal_DumpEntry( indent, k, v ) end )\n"
    "end\n"
    "function DumpTable( t )\n"
    "  _accumulated_table_data = 'Dump Table: \\n'\n"
    "  _Internal_DumpTable( t, 2 )\n"
    "  DebugOut( _accumulated_table_data )\n"
    "  _accumulated_table_data = ''\n"
    "end\n";

// The error value as text for a report; values that are not text by their
// type name.
str ValueText(lua_State* L, int index)
{
    // A table or nil error value is reported as its type name, such as "table".
    int const type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TWSTRING)
        return nbLuaToStr(L, index);
    return str(lua_typename(L, type));
}

// As the error handler of a protected call it sees the failed calls above
// it: the report names them.
int AlertFunction(lua_State* L)
{
    str const text = ValueText(L, 1);
    lua_Debug ar;
    // Level 0 is this handler, so level 1 exists only when a Lua function raised the error; Alert
    // calls _ALERT straight from C, which takes the plain branch.
    if (lua_getstack(L, 1, &ar)) {
        luaL_traceback(L, text.c_str(), 1);
        WriteDbg("Lua error: %s", lua_tostring(L, -1));
    } else {
        WriteDbg("Lua error: %s", text.c_str());
    }
    return 0;
}

// The error of a failed resume with the calls it ended.
int CoroutineTraceback(lua_State* L)
{
    // Registered by LuaInit for failed resumes; its single result is the message extended with the
    // traceback.
    str const text = ValueText(L, 1);
    luaL_traceback(L, text.c_str(), 1);
    return 1;
}

// Returns no values; the text DumpTable hands it is not used here.
int DebugOut(lua_State*)
{
    return 0;
}

// Spreads entries 1..n of a table as results: toparams({10, 20, 30}) returns 10, 20, 30; a
// non-table or an empty table returns nothing.
int ToParams(lua_State* L)
{
    if (!lua_istable(L, 1))
        return 0;
    int const n = lua_getn(L, 1);
    if (n <= 0)
        return 0;
    // Grows the stack for n values or raises the given error.
    luaL_checkstack(L, n, "too many results to unpack");
    for (int i = 1; i <= n; ++i)
        lua_rawgeti(L, 1, i);
    return n;
}

}  // namespace

void TScript::PushGlobal(lua_State* L, char const* name)
{
    lua_pushstring(L, name);
    lua_gettable(L, LUA_GLOBALSINDEX);
}

void TScript::PushGlobal(lua_State* L, str const& name)
{
    // Passes the length, so the whole name is used even with an embedded NUL.
    lua_pushlstring(L, name.c_str(), name.length());
    lua_gettable(L, LUA_GLOBALSINDEX);
}

// mOwnsState is decided from the argument before mState is replaced by the new state.
TScript::TScript(lua_State* state) : TAnimTask(nullptr), mState(state), mOwnsState(state == nullptr)
{
    // The task stays idle until StartCoroutine gives it a delay.
    Pause();
    if (mOwnsState) {
        mState = lua_open();
        // A light userdata pointing back at this object; rawset bypasses any metamethods on the
        // globals table.
        lua_pushstring(mState, "_SCRIPT");
        lua_pushlightuserdata(mState, this);
        lua_rawset(mState, LUA_GLOBALSINDEX);
        // Only an owned state gets the stop hook; a borrowed state keeps its own hook.
        nbWatchForScriptStop(mState);
    }
    LuaInit();
}

void nbAskRunningScriptToStop()
{
    // The count is reset before the flag is raised, so the hook never sees the new request with a
    // count left from an old one.
    gStopSeen.store(0);
    gStopAsked.store(true);
}

void nbCancelScriptStop()
{
    gStopAsked.store(false);
    gStopSeen.store(0);
}

void nbWatchForScriptStop(lua_State* L)
{
    // Replaces any earlier hook of the state.
    lua_sethook(L, &StopHook, LUA_MASKCOUNT, kStopCheckPeriod);
}

TScript::~TScript()
{
    // Done before lua_close, because releasing a handle uses its state's registry.
    DeleteDeferredTables();
    if (mOwnsState && mState)
        lua_close(mState);
}

void TScript::LuaInit()
{
    lua_State* L = mState;
    int const top = lua_gettop(L);
    luaopen_base(L);
    luaopen_string(L);
    luaopen_table(L);
    // The library openers may leave their tables on the stack; this drops them.
    lua_settop(L, top);
    lua_atresumeerror(L, &CoroutineTraceback);
    lua_register(L, "_ALERT", &AlertFunction);
    lua_register(L, "DebugOut", &DebugOut);
    lua_register(L, "toparams", &ToParams);
    // GetClosure is not defined here; RunFunction defines it on first need.
    RunInternalSource(kDumpTableSource, "DumpTable");
}

bool TScript::RunInternalSource(char const* source, char const* chunkName)
{
    lua_State* L = mState;
    int const top = lua_gettop(L);
    // The call runs only if loading succeeded; either way settop drops the chunk or the load
    // message.
    bool ok = luaL_loadbuffer(L, source, std::strlen(source), chunkName) == 0 && ProtectedCall(0, 0) == 0;
    lua_settop(L, top);
    return ok;
}

void TScript::SetSearchPath(lua_State* L, str path)
{
    lua_pushstring(L, "LUA_PATH");
    lua_pushlstring(L, path.c_str(), path.length());
    lua_settable(L, LUA_GLOBALSINDEX);
}

// Trace with args 2 and top T, stack f, a1, a2 at T-2..T: _ALERT is pushed at T+1 and inserted at
// T-2, moving f to T-1; the return is T+1-2-1 = T-2, the handler's index.
int TScript::InsertErrorHandler(int args)
{
    lua_State* L = mState;
    PushGlobal(L, "_ALERT");
    lua_insert(L, -(args + 2));
    return lua_gettop(L) - args - 1;
}

int TScript::ProtectedCall(int args, int results)
{
    int const handler = InsertErrorHandler(args);
    int const status = lua_pcall(mState, args, results, handler);
    // Removing the handler shifts the results, or the error value, down into its place.
    lua_remove(mState, handler);
    return status;
}

void TScript::FlushDeferredTables()
{
    if (mRunDepth == 0 && !LuaBind::InBoundCall())
        DeleteDeferredTables();
}

void TScript::DeleteDeferredTables()
{
    // Swapped out first, so a table deferred while these are deleted lands in the fresh vector
    // rather than the one being walked.
    std::vector<TLuaTable*> tables;
    tables.swap(mDeferredTables);
    for (TLuaTable* table : tables)
        delete table;
}

void TScript::DeferDeleteTable(TLuaTable* table)
{
    if (table)
        mDeferredTables.push_back(table);
}

bool TScript::CoroutineActive(int) const
{
    return lua_issuspended(mState) != 0;
}

int TScript::RunFunction(int args, int results)
{
    lua_State* L = mState;
    // Reset so the caller sees only whether this call resumed the coroutine.
    mResumed = false;
    FlushDeferredTables();
    RunDepth depth(this);
    // Trace with stack f, a, b and args 2: func is f's index, GetClosure is inserted there, and
    // the protected call GetClosure(f, a, b) leaves one closure in their place. Only the first six
    // arguments reach f.
    if (CoroutineActive() && results <= 1) {
        // Never call across the suspension: wrap the call in a closure for
        // the waiting script.
        int const func = lua_gettop(L) - args;
        PushGlobal(L, "GetClosure");
        // Also redefined when a script has replaced GetClosure with a non-function.
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            RunInternalSource(kGetClosureSource, "GetClosure");
            PushGlobal(L, "GetClosure");
        }
        lua_insert(L, func);
        int const status = ProtectedCall(args + 1, 1);
        if (status != 0)
            return status;
        // The handle pops the closure and keeps it alive for both pushes; the base InjectFunction
        // pops its copy, so a second push is needed for the direct call.
        TLuaFunction closure(L);
        closure.Push();
        if (InjectFunction()) {
            mResumed = true;
            return 0;
        }
        closure.Push();
        args = 0;
    }
    int const status = ProtectedCall(args, results);
    if (status != 0) {
        if (results >= 2)
            WriteDbg("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)", results, status);
        return status;
    }
    // The call left the state suspended; nothing on the stack is a function to start.
    if (CoroutineActive())
        return 0;
    // A chunk that returns a function, such as a script file run by RunScript, makes that function
    // the main coroutine.
    if (results == 1 && lua_isfunction(L, -1))
        StartCoroutine();
    return 0;
}

void TScript::StartCoroutine()
{
    lua_State* L = mState;
    // Only a task reporting -1 gets delay 0 before the first resume; an existing delay is left as
    // it is.
    if (GetTimeUntilReady() == -1)
        SetDelay(0, true, true, false);
    // Set before resuming so callers do not cut a stack that now belongs to the coroutine.
    mResumed = true;
    int const status = lua_resume(L, 0);
    if (status != 0) {
        str const message = ValueText(L, -1);
        WriteDbg("lua_resume error: %s", message.c_str());
        lua_pop(L, 1);
        // Read and cleared by TakeCoroutineFailure.
        mCoroutineFailed = true;
    }
}

int TScript::Resume(int count)
{
    FlushDeferredTables();
    // Counts this resume, so a run nested inside it does not free the deferred tables.
    RunDepth depth(this);
    int const status = lua_resume(mState, count);
    if (status != 0) {
        str const message = ValueText(mState, -1);
        WriteDbg("lua_resume ERROR: %s", message.c_str());
        lua_pop(mState, 1);
        mCoroutineFailed = true;
    }
    return status;
}

bool TScript::Animate()
{
    // An error or a coroutine that has ended pauses the task; it is not resumed again until a new
    // coroutine starts.
    if (Resume(0) != 0 || !CoroutineActive())
        Pause();
    return true;
}

bool TScript::TakeCoroutineFailure()
{
    bool const failed = mCoroutineFailed;
    mCoroutineFailed = false;
    return failed;
}

bool TScript::InjectFunction()
{
    lua_pop(mState, 1);
    return false;
}

int TScript::DoLuaString(str text, int length, int results)
{
    lua_State* L = mState;
    SetSearchPath(L, mLuaPath);
    size_t const whole = std::strlen(text.c_str());
    // Length 10 on a 4-character text loads 4 bytes; -1 loads up to the first NUL.
    size_t const size = length < 0 ? whole : std::min(static_cast<size_t>(length), static_cast<size_t>(text.length()));
    int const top = lua_gettop(L);
    bool const wasSuspended = CoroutineActive();
    char const* phase = "parsing";
    int status = luaL_loadbuffer(L, text.c_str(), size, text.c_str());
    if (status == 0) {
        phase = "running";
        // 0 results is run as 1, because only a call with one result may start a returned function
        // as the coroutine.
        status = RunFunction(0, results ? results : 1);
        if (status == 0) {
            // Values in a frame the coroutine switched to are not ours to cut.
            if (results == 0 && (!mResumed || (!wasSuspended && !CoroutineActive())))
                lua_settop(L, top);
            return 0;
        }
    }
    // A non-text error value is not reported here; settop below only drops it.
    int const type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TWSTRING) {
        str const value = nbLuaToStr(L, -1);
        str const message = str::getFormatted("Lua Error: %s\n\twhen %s", value.c_str(), phase);
        WriteDbg("DoLuaString %s %s", message.c_str(), text.c_str());
        // A script may define LuaErrorMessage to receive the formatted message.
        PushGlobal(L, "LuaErrorMessage");
        if (!lua_isnil(L, -1)) {
            // Protected: a failing handler must not take the program down.
            lua_pushlstring(L, message.c_str(), message.length());
            ProtectedCall(1, 0);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return status;
}

bool TScript::RunScript(str file)
{
    if (file.length() == 0 || !TFile::Exists(file))
        return false;
    lua_State* L = mState;
    int const top = lua_gettop(L);
    bool const wasSuspended = CoroutineActive();
    SetSearchPath(L, mLuaPath);
    str error;
    // On a compile failure code is empty and error holds the compiler's message.
    std::shared_ptr<TScriptCode> code = TScriptCode::Get(file, mLuaPath, &error);
    bool ran = false;
    mResumed = false;
    if (code && luaL_loadbuffer(L, code->GetCode(), code->GetSize(), file.c_str()) == 0) {
        int const status = RunFunction(0, 1);
        if (status == 0)
            ran = true;
        else
            WriteDbg("Failed to run script %s: %d", file.c_str(), status);
    } else {
        if (code)
            error = nbLuaToStr(L, -1);  // the load's message
        Alert(error);
    }
    // Same rule as in DoLuaString; on a load failure this also drops the message.
    if (!mResumed || (!wasSuspended && !CoroutineActive()))
        lua_settop(L, top);
    return ran;
}

void TScript::Alert(str message)
{
    lua_State* L = mState;
    int const top = lua_gettop(L);
    PushGlobal(L, "_ALERT");
    lua_pushlstring(L, message.c_str(), message.length());
    // No error handler: an error inside _ALERT is dropped by the settop below.
    lua_pcall(L, 1, 0, 0);
    lua_settop(L, top);
}

str TScript::GetGlobalString(str name)
{
    PushGlobal(mState, name);
    str const value = nbLuaToStr(mState, -1);
    lua_pop(mState, 1);
    return value;
}

double TScript::GetGlobalNumber(str name)
{
    PushGlobal(mState, name);
    // A value that is not a number or numeric string gives 0.
    double const value = lua_tonumber(mState, -1);
    lua_pop(mState, 1);
    return value;
}

TLuaTable* TScript::GetGlobalTable(str name)
{
    PushGlobal(mState, name);
    if (!lua_istable(mState, -1)) {
        lua_pop(mState, 1);
        return nullptr;
    }
    // The handle pops the table and holds it in the registry.
    return new TLuaTable(mState);
}

void TScript::SetGlobalString(str name, str value)
{
    // lua_settable runs the globals table's metamethods, as a script assignment would.
    lua_pushlstring(mState, name.c_str(), name.length());
    lua_pushlstring(mState, value.c_str(), value.length());
    lua_settable(mState, LUA_GLOBALSINDEX);
}

void TScript::SetGlobalNumber(str name, double value)
{
    lua_pushlstring(mState, name.c_str(), name.length());
    lua_pushnumber(mState, value);
    lua_settable(mState, LUA_GLOBALSINDEX);
}

str TScript::PopString()
{
    str const value = nbLuaToStr(mState, -1);
    lua_pop(mState, 1);
    return value;
}

TColor TScript::PopColor()
{
    TColor c;
    // A non-table top leaves the default colour; lua_rawgeti skips __index, and a missing entry
    // becomes 0.
    if (lua_istable(mState, -1)) {
        float* channels[4] = {&c.r, &c.g, &c.b, &c.a};
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(mState, -1, i + 1);
            *channels[i] = static_cast<float>(lua_tonumber(mState, -1));
            lua_pop(mState, 1);
        }
    }
    // Pops the table, or whatever other value was on the top.
    lua_pop(mState, 1);
    return c;
}
