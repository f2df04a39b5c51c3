// TWindowScript: the one script state of the GUI. Every screen and dialog
// script runs in it. It binds the window API as script globals, defines a
// constructor function for every window type scripts may create, hands
// window messages to the script that waits for them (or queues them while
// the script runs), plays movies over the game window, and runs the
// built-in dialog library that builds the script-side protocol on top.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nblib/script/script.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowscriptlink.h"

class TFlashHost;
class TLuaFunction;
class TLuaTable;
class TModalWindow;
class TWindow;
class TWindowStyle;

// What the window script asks of windows that show a label (text windows
// and buttons). Those classes implement it.
class TScriptLabelWindow {
public:
    virtual str GetScriptLabel() = 0;
    virtual void SetScriptLabel(str text) = 0;

protected:
    ~TScriptLabelWindow() {}
};

// What the window script asks of buttons.
class TScriptButtonWindow {
public:
    // The button keeps the function and runs it when pressed.
    virtual void SetScriptCommand(std::unique_ptr<TLuaFunction> command) = 0;
    virtual bool GetScriptOn() = 0;
    virtual void SetScriptOn(bool on) = 0;

protected:
    ~TScriptButtonWindow() {}
};

class TWindowScript : public TScript, public TWindowScriptLink {
public:
    // With null, opens a state of its own.
    explicit TWindowScript(lua_State* state = nullptr);
    ~TWindowScript() override;

    // --- The window manager's side ---
    TScript* GetScript() override { return this; }
    void NewModalWindow(TModalWindow* modal) override;
    void PushWindow(TWindow* window) override;
    // Never removes the last window.
    void PopWindow() override;
    bool EnableStringTable(bool enable) override;
    bool OnMessage(TMessage* message, TLuaFunction* command) override;
    void AddWindowType(str name, intptr_t classId) override;

    bool InjectFunction() override;
    // A quit request from the system: the movie stops.
    void CloseRequested();
    // The creation step of a window made by a script: the current window
    // adopts it, it reads its description and becomes the current window.
    // False (and the window deleted) when nothing adopts it.
    bool InitWindow(TWindow* window, TWindowStyle& style);

    // Calls the global function name with text arguments handed over as
    // values (never pasted into script source); run inside the waiting
    // script when it waits. 0 or the error status.
    int CallFunction(char const* name, std::vector<str> const& args);

    TWindow* GetCurrentWindow() const { return mWindows.empty() ? nullptr : mWindows.back(); }
    size_t GetWindowStackSize() const { return mWindows.size(); }
    bool IsWaiting() const { return mWaiting; }
    intptr_t FindWindowType(str name) const;

    // A check that a higher layer makes of every description before its
    // window reads it (the load check). Null: none.
    using DescriptionCheck = void (*)(TLuaTable const& description, str const& typeName);
    static void SetDescriptionCheck(DescriptionCheck check);

private:
    void RegisterGlobals();
    void RunLibrary();
    // Pushes a message for the script: a message posted from a script as
    // its own object, any other as a new object that owns it.
    void PushMessage(TMessage* message);
    // Appends the value on the stack top to the global list named (popped).
    void AppendToQueue(char const* queue);
    // After a resume: the task rests once the coroutine has ended.
    void AfterResume();

    // Searches.
    TWindow* FindInTopModal(str name) const;
    TWindow* FindInCurrent(str name) const;
    // The top modal, then its ancestors in turn.
    std::vector<TWindow*> TopModalChain() const;

    // --- The globals ---
    void PostCreate(TLuaTable* table, str typeName);
    str GetLabel(str name);
    void RegisterHotkey(str key, str button);
    void SetLabel(str name, str text);
    str TagHotKey(str key, str label, str unused);
    void SetBitmap(str name, str image, float scale);
    void SetPosition(str name, int x, int y);
    int SetCommand(lua_State* L);
    int StripKeyFromLabel(lua_State* L);
    void SetWindowName(str name);
    void FillRect(TLuaTable* rect, TLuaTable* colour);
    unsigned int GetTimer();
    str GetConfig(str key, str defaultValue);
    bool IsEnabled(str key);
    void DoSelectLayer(int layer);
    bool EnableWindow(str name, bool on);
    bool GetButtonToggleState(str name);
    void SetButtonToggleState(str name, bool on);
    void ScriptPopWindow();
    void RealSetFocus(str name);
    bool StringToClipboard(str text);
    void UpdateWindow();
    str PushModal(str name);
    void ClearModalChildren();
    int GetWindowDepth();
    void DoPopModal(str name);
    int HandleGetMessage(lua_State* L);
    int GenericCreate(lua_State* L);
    TMessage* CreateNamedMessage(int type, str name);
    TMessage* CreateCloseMessage();
    int PostMessage(lua_State* L);
    int PostMessageToParent(lua_State* L);
    str GetString(str id, str p1, str p2, str p3, str p4, str p5);
    bool StartMovie(str name, bool translate, bool allowInput);
    bool IsMoviePlaying();
    void StopMovie();
    bool ImageLoaded(str name);
    void DestroyWindow(str name);
    void DoFitToChildren();

    int Post(lua_State* L, bool toParent);

    std::vector<TWindow*> mWindows;
    TWindowTypes mWindowTypes;
    bool mWaiting = false;
    bool mStringTableEnabled = false;
    TFlashHost* mMovie = nullptr;
};

// The built-in dialog library as a precompiled chunk.
extern unsigned char const gScreenInit[];
extern unsigned int const gScreenInitSize;
