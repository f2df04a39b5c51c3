// Window messages: a type number, a name and an optional target window.
// Messages are posted to the window manager's queue and routed from there
// (see nblib/window/messagerouter.h).
#pragma once

#include <cstdint>

#include "nblib/base/str.h"

class TMessageWindow;

class TMessage {
public:
    enum EMessageType {
        kGeneric = 0,
        kCloseWindow = 1,
        kDefaultAction = 2,
        kButtonPress = 3,
        kPressAnyKey = 4,
        kQuitNow = 5,
        kModalClosed = 6,
        kTextEditChanged = 7,
        kCommandOnly = 8,
        kSliderValChanged = 9,
        kSliderMouseUp = 10,
        kSliderPageUp = 11,
        kSliderPageDown = 12,
        kUserMessageBase = 1000,
        kAppBackground = 1001,
        kAppForeground = 1002,
    };

    TMessage() {}
    TMessage(int type, str name, TMessageWindow* target = nullptr) : mType(type), mName(name), mTarget(target) {}
    virtual ~TMessage() {}

    // Messages have no factory: the id is only for kind tests.
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TMessage::ClassId); }
    virtual char const* GetTypeName() const { return "TMessage"; }
    virtual bool IsKindOf(intptr_t id) const { return id == ClassId(); }
    // The message that listeners and default-focus windows are offered: the
    // message itself, or for a message posted from a script the one its
    // script object holds.
    virtual TMessage* GetRoutedMessage() { return this; }

    int mType = kGeneric;
    str mName;
    // Not owned; null for an untargeted message.
    TMessageWindow* mTarget = nullptr;
};

// What message routing needs of a window. The window classes implement it;
// the router walks these links and never sees more of a window.
class TMessageWindow {
public:
    virtual ~TMessageWindow() {}
    // True when handled; the router then deletes the message.
    virtual bool OnMessage(TMessage*) { return false; }
    // The window that owns this one; null for a root.
    virtual TMessageWindow* GetMessageParent() const = 0;
    // True for a level of the modal stack (flag 0x01): messages stop here.
    virtual bool IsModalLevel() const = 0;
    // A modal window's default-focus window, offered a message that climbed
    // to the modal level; null for other windows.
    virtual TMessageWindow* GetDefaultFocusWindow() const { return nullptr; }
};

// A program object that sees every untargeted message before the windows.
class TMessageListener {
public:
    virtual ~TMessageListener() {}
    // True when handled.
    virtual bool OnMessage(TMessage*) = 0;
};
