// Translation of the windowing system's events (SDL) into engine events.
//
// Translation is a pure step: it reads one SDL event and a snapshot of the
// state it depends on, and answers the engine records to deliver, in the
// order they are to be delivered, plus the side effects the platform must
// apply (activation, full-screen toggle, quit request, ...). Keeping the side
// effects out of here lets the whole table be checked without a display.
#pragma once

#include <SDL2/SDL_events.h>

#include <vector>

#include "nblib/platform/event.h"

struct TTranslateInput {
    unsigned int modifiers = 0; // modifier bits at the moment of translation
    TPoint mouse;               // pointer in window coordinates (for key records)
    unsigned int windowId = 0;  // SDL id of the application window (ids start at 1; 0 while there is none)
    bool fullscreen = false;
    bool moviePlaying = false;  // a movie window is up: the full-screen key is ignored
    bool codePointText = false; // characters arrive as code points (type 14)
    bool latin1Text = false;    // characters arrive as Latin-1 bytes from text input
};

// Side effects a translation asks for (bits).
enum ETranslateAction : unsigned int {
    kActToggleFullscreen = 1u << 0, // switch full screen to the opposite state
    kActToggleHUD = 1u << 1,        // the renderer's frame-rate overlay
    kActInvalidate = 1u << 2,       // the screen needs drawing again
    kActForeground = 1u << 3,       // the application came to the front
    kActBackground = 1u << 4,       // ... went away
    kActHideApp = 1u << 5,          // minimise (leaving full screen in the background)
    kActSwapDisplayMode = 1u << 6,  // leave or re-enter the switched full-screen mode
    kActQuitRequest = 1u << 7,      // the system or the window's close box asks to quit
    kActRebuildTracker = 1u << 8,   // the window's bounds changed
    kActRebuildDisplay = 1u << 9,   // the display configuration changed
    kActPointerEntered = 1u << 10,  // keep the system cursor hidden over the drawing area
    kActPointerLeft = 1u << 11,     // ... and shown outside it
};

struct TTranslation {
    std::vector<TEvent> events; // in delivery order; never empty
    unsigned int actions = 0;
};

class TEventTranslator {
public:
    TTranslation Translate(SDL_Event const& event, TTranslateInput const& input);

    // A minimise in full screen left the switched mode; the next restore
    // re-enters it only then.
    bool AppHidden() const { return mAppHidden; }

private:
    void KeyDown(SDL_KeyboardEvent const& key, TTranslateInput const& input, TTranslation* out);
    void TextInput(char const* text, TTranslateInput const& input, TTranslation* out);
    void TextUnit(unsigned int unit, TTranslateInput const& input, TTranslation* out);
    void Window(SDL_WindowEvent const& window, TTranslateInput const& input, TTranslation* out);

    bool mAppHidden = false;
};

// The key code of a key as this engine knows it, before the function-key
// replacement: letters upper-cased, the named control keys by their
// character, 0x10 for function keys, 0 for keys without a code. Out of
// range values arrive as signed bytes.
int nbKeyCodeOf(SDL_Keycode key);
