// The game-state store: one table of named text values that the scripts
// write and read. Every write and read is offered, in registration order,
// to the game-state handlers (the metrics handlers turn some keys into
// metrics lines). The store itself knows one key: "mute" silences the
// master volume and restores it again.
#pragma once

#include <map>
#include <vector>

#include "nblib/base/str.h"
#include "nblib/script/luabind.h"

struct lua_State;

class TGameStateHandler {
public:
    TGameStateHandler() : mShutdown(false) {}
    virtual ~TGameStateHandler() {}
    // True when the handler consumed the write: later handlers and the
    // store's own handling of the key are skipped.
    virtual bool SetState(char const* key, char const* value) = 0;
    // The value to report for the key; current when the handler does not
    // know it.
    virtual char const* GetState(char const* /*key*/, char const* current) { return current; }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    virtual bool QueryPauseGame() { return false; }
    virtual void ShutdownHandler() { mShutdown = true; }

protected:
    bool mShutdown;
};

// Where "mute" reaches the master volume. The sound side installs an
// implementation (TSoundManager::GetVolume(-1) and SetVolume(-1, v)); until
// then muting only changes the table.
class TMasterVolume {
public:
    virtual ~TMasterVolume() {}
    virtual float GetVolume() = 0;
    virtual void SetVolume(float volume) = 0;

    // Not owned; null removes it.
    static void Install(TMasterVolume* volume);
    static TMasterVolume* Get();
};

class TGameState;

struct TGameStateData {
    std::map<str, str> mStates;
    // The master volume in force when "mute" was switched on.
    float mSavedVolume = 0.0f;

    // The handlers in registration order, owned by the store.
    static std::vector<TGameStateHandler*> mHandlers;
    static TGameState* mGameState;
};

class TGameState {
public:
    static constexpr char const* kMute = "mute";

    // The store; made on first use once the platform exists (its script
    // globals go into the window script's state). Null before the platform
    // and after Shutdown.
    static TGameState* GetInstance();
    // Makes the store for a given script state (null: no globals). Used by
    // GetInstance and by tests that run without a platform.
    static TGameState* Create(lua_State* script);
    // Destroys the store: every handler is shut down (session lines are
    // written) and deleted, and the time file saved. Until Reopen, the store
    // is not made again.
    static void Shutdown();
    static void Reopen();

    // Takes ownership.
    static void RegisterHandler(TGameStateHandler* handler);

    void SetState(str key, str value);
    str GetState(str key);
    bool QueryRestartMode();
    bool QueryJumpToMenu();
    bool QueryMuteGame();

    virtual ~TGameState();

private:
    explicit TGameState(lua_State* script);
    TGameState(TGameState const&) = delete;
    TGameState& operator=(TGameState const&) = delete;

    // Script entry of "_SetState": through the free SetState.
    void ScriptSetState(str key, str value);
    void ApplyMute(int oldFlag, int newFlag);

    TGameStateData* mData;
    TLuaBindings mBindings;
};

// Obtains the store as GetInstance does and writes to it.
void SetState(str key, str value);
