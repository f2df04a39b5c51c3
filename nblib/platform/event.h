// The engine's input event: a small fixed vocabulary that the platform layer
// makes out of the windowing system's events and hands to the game.
#pragma once

#include "nblib/base/rect.h"

struct TEvent {
    // Event types. 2, 10 and 15 to 17 are never produced on this platform.
    enum EType {
        kIdle = 1,          // one frame
        kQuit = 3,          // the system asked the program to quit
        kExit = 4,          // the program asked itself to end (TPlatform::Exit)
        kMouseDown = 5,     // primary button
        kExtendedMouse = 6, // other buttons and the wheel; param is an ExtendedMouseEvents code
        kMouseUp = 7,       // primary button
        kMouseMove = 8,     // also sent after every button release
        kMouseLeave = 9,
        kMouseHover = 10,
        kKeyDown = 11, // also for repeats
        kKeyUp = 12,
        kChar = 13,     // a typed character as one signed byte
        kUTF8Char = 14, // a typed character as a code point
        kActivate = 18, // param 1 came to the front, 0 went away
        kFullscreenToggle = 19,
    };

    // Modifier bits. The command key is not reported.
    enum EModifier {
        kShift = 1,
        kControl = 2,
        kOption = 4,
    };

    // Key codes of keys without a printable character (the rest arrive as
    // their character, letters upper-cased).
    static constexpr int kEnter = 0x0d;
    static constexpr int kEscape = 0x1b;
    static constexpr int kLeft = 0x1c;
    static constexpr int kRight = 0x1d;
    static constexpr int kDelete = 0x7f;
    static constexpr int kPaste = 0; // no dedicated paste key here

    int type = kIdle;
    int param = 0; // key, character, button code or activation flag
    TPoint point;  // window coordinates, (0, 0) when the type has none
    unsigned int modifiers = 0;
    // When the system saw it, ms of the platform timer; 0 when not known.
    // Two of them tell how long a button was really held, however late
    // the events were handled.
    unsigned int time = 0;
};

// The param of kExtendedMouse events.
enum ExtendedMouseEvents {
    kRightButtonUp = 0,
    kRightButtonDown = 1,
    kMiddleButtonUp = 2,
    kMiddleButtonDown = 3,
    kWheelHorizontalPlus = 4,  // horizontal axis, delta >= 0
    kWheelHorizontalMinus = 5, // horizontal axis, delta < 0
    kWheelUp = 6,              // vertical axis, turned away from the user
    kWheelDown = 7,            // vertical axis, turned towards the user
};
