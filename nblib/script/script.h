// TScript: one script state with the engine's base environment, run as a
// timed task. The state itself is the coroutine: a script that waits yields
// the whole state, and the task resumes it when it is due. Program code that
// wants to run something in a waiting state has its call wrapped in a
// closure and handed to the waiting script (InjectFunction).
#pragma once

#include <vector>

#include "nblib/base/colour.h"
#include "nblib/base/str.h"
#include "nblib/script/task.h"

struct lua_State;
class TLuaTable;

class TScript : public TAnimTask {
public:
    // With null, opens a new state (owned) and sets its "_SCRIPT" global.
    // The task starts paused.
    explicit TScript(lua_State* state = nullptr);
    ~TScript() override;

    // Opens the libraries and defines the base globals.
    void LuaInit();

    // Runs Lua source; length -1 means up to the first NUL. results is the
    // number of values to leave on the stack. 0 on success, else the status.
    int DoLuaString(str text, int length = -1, int results = 0);
    // Runs a script file through the compiled-code cache; true when it ran.
    bool RunScript(str file);
    // Calls the function under its arguments on the stack, or hands it to
    // the waiting coroutine. 0 or the error status.
    int RunFunction(int args, int results);
    // Resumes the coroutine with the top count values.
    int Resume(int count);
    // One task step: resume with no values; pauses once the coroutine ends.
    bool Animate() override;
    // Hands the closure on the stack top to the waiting coroutine; the base
    // declines (pops it, false).
    virtual bool InjectFunction();
    // True while the state is suspended inside its main coroutine.
    bool CoroutineActive(int = 0) const;
    // True once after the coroutine was ended by an error (reported with
    // its traceback when it happened): nothing waits for messages any more.
    bool TakeCoroutineFailure();
    void DeferDeleteTable(TLuaTable* table);

    str GetGlobalString(str name);
    double GetGlobalNumber(str name);
    // Owned by the caller; null when the global is not a table.
    TLuaTable* GetGlobalTable(str name);
    void SetGlobalString(str name, str value);
    void SetGlobalNumber(str name, double value);
    // The stack top as text, popped.
    str PopString();
    // Entries 1..4 of the table on the top (raw, 0 when missing), popped.
    TColor PopColor();
    // Hands a message to the script's _ALERT as a value.
    void Alert(str message);

    lua_State* GetState() const { return mState; }

    // The search path handed to scripts as their global LUA_PATH.
    static str mLuaPath;

    // Sets LUA_PATH in a state. The path is stored as a value, never pasted
    // into source.
    static void SetSearchPath(lua_State* state, str path);

protected:
    // Pushes a global, read as scripts read it.
    static void PushGlobal(lua_State* L, char const* name);
    static void PushGlobal(lua_State* L, str const& name);
    // Pushes _ALERT and inserts it below the function and its args; returns
    // its absolute index.
    int InsertErrorHandler(int args);
    // A protected call of the function under its arguments with _ALERT as
    // error handler.
    int ProtectedCall(int args, int results);
    // Deletes the deferred table handles, unless called from inside a run of
    // this script (a bound operation that calls back into its script keeps
    // its table arguments).
    void FlushDeferredTables();
    // Counts the runs and resumes in progress.
    struct RunDepth {
        explicit RunDepth(TScript* script) : mScript(script) { ++mScript->mRunDepth; }
        ~RunDepth() { --mScript->mRunDepth; }
        TScript* mScript;
    };

    lua_State* mState;
    bool mOwnsState;
    std::vector<TLuaTable*> mDeferredTables;

private:
    void DeleteDeferredTables();
    // Makes the function on the top (under nothing) the main coroutine and starts it.
    void StartCoroutine();
    // Runs a constant piece of the program's own Lua source.
    bool RunInternalSource(char const* source, char const* chunkName);

    // Set when the last RunFunction resumed the coroutine: the stack then
    // belongs to a different frame and must not be cut back by the caller.
    bool mResumed = false;
    int mRunDepth = 0;
    bool mCoroutineFailed = false;
};
