// What the window manager asks of the window script: the script state that
// runs the screens, its current-window stack, the modal it serves and the
// messages no window took. The window script implements it.
#pragma once

#include <cstdint>

#include "nblib/base/str.h"

class TLuaFunction;
class TMessage;
class TModalWindow;
class TScript;
class TWindow;

class TWindowScriptLink {
public:
    virtual ~TWindowScriptLink() {}
    // The script state; it is also the task the platform runs each frame.
    virtual TScript* GetScript() = 0;
    virtual void NewModalWindow(TModalWindow* modal) = 0;
    virtual void PushWindow(TWindow* window) = 0;
    virtual void PopWindow() = 0;
    // Label lookup in the string tables; returns the previous setting.
    virtual bool EnableStringTable(bool enable) = 0;
    // Takes the message; true when it was taken.
    virtual bool OnMessage(TMessage* message, TLuaFunction* command) = 0;
    // A window type scripts may create by name.
    virtual void AddWindowType(str, intptr_t) {}
};
