/*
 * Keeps the game-state store as a single instance that is made on first use. GetInstance builds it
 * with the window script's Lua state once the platform exists, and refuses after Shutdown until
 * Reopen clears the closed flag. A write handles the "++" increment form, stores the value, then
 * offers it to each handler in order; a handler that returns true ends the chain and skips the
 * mute handling. A read starts from the table and lets each handler replace the answer in turn.
 */
#include "nblib/state/gamestate.h"

#include "nblib/platform/platform.h"
#include "nblib/script/script.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"

std::vector<TGameStateHandler*> TGameStateData::mHandlers;
TGameState* TGameStateData::mGameState = nullptr;

namespace {

TMasterVolume* gMasterVolume = nullptr;
// Set while the platform is being torn down, so that nothing makes the
// store again after it wrote its last lines.
bool gClosed = false;

// Follows platform, window manager, script link and script, and returns null at the first missing
// link, so the store can still be made without script globals.
lua_State* WindowScriptState() {
    TPlatform* platform = TPlatform::GetInstance();
    TWindowManager* manager = platform ? platform->GetWindowManager() : nullptr;
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    TScript* script = link ? link->GetScript() : nullptr;
    return script ? script->GetState() : nullptr;
}

} // namespace

void TMasterVolume::Install(TMasterVolume* volume) {
    gMasterVolume = volume;
}

TMasterVolume* TMasterVolume::Get() {
    return gMasterVolume;
}

// Before the platform exists this returns null and makes nothing; after Shutdown the closed flag
// keeps it null even though the platform is still there.
TGameState* TGameState::GetInstance() {
    if (!TGameStateData::mGameState && !gClosed && TPlatform::GetInstance())
        Create(WindowScriptState());
    return TGameStateData::mGameState;
}

TGameState* TGameState::Create(lua_State* script) {
    // Only the first call makes a store; later calls return the existing one and ignore their
    // script argument.
    if (!TGameStateData::mGameState) TGameStateData::mGameState = new TGameState(script);
    return TGameStateData::mGameState;
}

void TGameState::Shutdown() {
    // The static pointer is cleared by the destructor, not here; the flag set first keeps
    // GetInstance from making a new store afterwards.
    gClosed = true;
    delete TGameStateData::mGameState;
}

void TGameState::Reopen() {
    gClosed = false;
}

void TGameState::RegisterHandler(TGameStateHandler* handler) {
    if (handler) TGameStateData::mHandlers.push_back(handler);
}

TGameState::TGameState(lua_State* script) : mData(new TGameStateData) {
    TGameStateData::mGameState = this;
    if (script) {
        mBindings.Register(script, "GetState", this, &TGameState::GetState);
        mBindings.Register(script, "_SetState", this, &TGameState::ScriptSetState);
        mBindings.Register(script, "QueryMuteGame", this, &TGameState::QueryMuteGame);
        mBindings.Register(script, "QueryRestartMode", this, &TGameState::QueryRestartMode);
        mBindings.Register(script, "QueryJumpToMenu", this, &TGameState::QueryJumpToMenu);
    }
}

TGameState::~TGameState() {
    // The bindings go first, so that scripts can no longer call into a store that is being torn
    // down.
    mBindings.RemoveAll();
    // Handlers may write while shutting down; they no longer reach the store.
    std::vector<TGameStateHandler*> handlers;
    // Swapping empties the static list before any handler runs, and every handler is shut down
    // before any is deleted.
    handlers.swap(TGameStateData::mHandlers);
    for (TGameStateHandler* handler : handlers) handler->ShutdownHandler();
    for (TGameStateHandler* handler : handlers) delete handler;
    delete mData;
    mData = nullptr;
    // The static pointer is cleared only if it still points at this store.
    if (TGameStateData::mGameState == this) TGameStateData::mGameState = nullptr;
}

// Goes through GetInstance rather than this object, so after Shutdown a script write reaches no
// store.
void TGameState::ScriptSetState(str key, str value) {
    ::SetState(key, value);
}

void TGameState::SetState(str key, str value) {
    // The stored value is read through GetState, so the handlers' answers count; for example,
    // "++score" with a reported "4" stores "5" under "score", and the incoming value is ignored.
    if (key.length() >= 2 && key[0] == '+' && key[1] == '+') {
        key = key.substr(2);
        value = str::getFormatted("%d", GetState(key).to_int() + 1);
    }
    // The old flag is read before the slot is overwritten, so the mute handling sees the
    // transition.
    str& slot = mData->mStates[key];
    int const oldFlag = slot.to_int();
    slot = value;
    // The table is already updated, so a handler that consumes the write only skips the later
    // handlers and the mute handling.
    for (TGameStateHandler* handler : TGameStateData::mHandlers)
        if (handler->SetState(key.c_str(), value.c_str())) return;
    if (key == str(kMute)) ApplyMute(oldFlag, value.to_int());
}

// Acts only on a change of state: setting mute to 1 twice keeps the volume saved the first time.
// Without an installed volume, 0 is saved and nothing is restored.
void TGameState::ApplyMute(int oldFlag, int newFlag) {
    TMasterVolume* volume = TMasterVolume::Get();
    if (newFlag == 0 && oldFlag != 0) {
        if (volume) volume->SetVolume(mData->mSavedVolume);
        mData->mSavedVolume = 0.0f;
    } else if (newFlag != 0 && oldFlag == 0) {
        mData->mSavedVolume = volume ? volume->GetVolume() : 0.0f;
        if (volume) volume->SetVolume(0.0f);
    }
}

str TGameState::GetState(str key) {
    // Indexing adds an empty entry for a key that has never been written.
    str result = mData->mStates[key];
    // Each handler receives the answer of the handler before it as current.
    for (TGameStateHandler* handler : TGameStateData::mHandlers) {
        char const* answer = handler->GetState(key.c_str(), result.c_str());
        // Copied before the next handler runs: an answer may live in a
        // buffer its handler reuses.
        if (answer != result.c_str()) result = str(answer ? answer : "");
    }
    return result;
}

// The first handler that answers true decides; with no handlers the answer is false.
bool TGameState::QueryRestartMode() {
    for (TGameStateHandler* handler : TGameStateData::mHandlers)
        if (handler->QueryRestartMode()) return true;
    return false;
}

bool TGameState::QueryJumpToMenu() {
    for (TGameStateHandler* handler : TGameStateData::mHandlers)
        if (handler->QueryJumpToMenu()) return true;
    return false;
}

bool TGameState::QueryMuteGame() {
    for (TGameStateHandler* handler : TGameStateData::mHandlers)
        if (handler->QueryMuteGame()) return true;
    // The stored flag decides only when no handler asks for mute.
    return GetState(str(kMute)).to_int() != 0;
}

// Does nothing when no store can be had, either before the platform exists or after Shutdown.
void SetState(str key, str value) {
    if (TGameState* state = TGameState::GetInstance()) state->SetState(key, value);
}
