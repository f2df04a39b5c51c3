/*
 * Turns one SDL event into the engine records to deliver and the action bits the platform applies,
 * reading only the TTranslateInput snapshot and the translator's flag mAppHidden. Translate
 * dispatches by event type: key-downs go to KeyDown, text to TextInput, and in the two text modes
 * both feed TextUnit; window events go to Window. nbKeyCodeOf maps SDL keys to engine codes for
 * key-downs and key-ups alike. An event that produces no record of its own gets an idle record, so
 * the result is never empty.
 */
#include "nblib/platform/translate.h"

namespace {

// Character codes of the keys that type a control character.
constexpr int kHomeCode = 0x01;
constexpr int kEndCode = 0x04;
constexpr int kHelpCode = 0x05;
constexpr int kBackspaceCode = 0x08;
constexpr int kTabCode = 0x09;
constexpr int kPageUpCode = 0x0b;
constexpr int kPageDownCode = 0x0c;
constexpr int kFunctionKeyCode = 0x10;
constexpr int kUpCode = 0x1e;
constexpr int kDownCode = 0x1f;
constexpr int kF1Code = 0x70;
constexpr unsigned int kReplacementChar = 0x3f; // '?'

TEvent Record(int type, int param, TPoint point, unsigned int modifiers) {
    TEvent e;
    e.type = type;
    e.param = param;
    e.point = point;
    e.modifiers = modifiers;
    return e;
}

TPoint Point(int x, int y) {
    TPoint p;
    p.x = x;
    p.y = y;
    return p;
}

// Keeps the low 8 bits and reads them as signed, so 0xe9 (233) gives 233 - 256 = -23, while values
// below 0x80 are unchanged.
int SignedByte(unsigned int code) {
    return static_cast<signed char>(static_cast<unsigned char>(code & 0xff));
}

// Only ASCII a to z shift, so 'q' (0x71) becomes 'Q' (0x51); Latin-1 letters and every other value
// pass unchanged.
unsigned int UpperAscii(unsigned int c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// These keys give no record on their own down or up; their state reaches records only through
// input.modifiers.
bool IsModifierKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
    case SDLK_MODE:
        return true;
    default:
        return false;
    }
}

// Keys whose typed character is a control code: it is delivered as a
// character record right after the key-down, since text input never
// carries it.
bool TypesControlCode(int code) {
    // The range from TEvent::kLeft to kDownCode is taken whole, so any code lying between them
    // also counts as typing a control code.
    return code == TEvent::kEnter || code == TEvent::kEscape || code == TEvent::kDelete ||
           code == kBackspaceCode || code == kTabCode || code == kHomeCode || code == kEndCode ||
           code == kHelpCode || code == kPageUpCode || code == kPageDownCode ||
           (code >= TEvent::kLeft && code <= kDownCode);
}

// F1 to F4 have codes of their own; the other function keys have none.
int FunctionKeyCode(SDL_Keycode key) {
    // F5 and above give 0 here, so in raw-key mode they arrive as a key-down with code 0 and no
    // character.
    switch (key) {
    case SDLK_F1:
        return kF1Code;
    case SDLK_F2:
        return kF1Code + 1;
    case SDLK_F3:
        return kF1Code + 2;
    case SDLK_F4:
        return kF1Code + 3;
    default:
        return 0;
    }
}

// Decodes one UTF-8 sequence at *p and advances past it; a malformed byte
// is skipped and gives 0.
unsigned int NextCodePoint(unsigned char const*& p) {
    // Bytes below 0x80 are themselves; the lead byte then decides the count: 0xc0 to 0xdf one
    // continuation, 0xe0 to 0xef two, 0xf0 to 0xf7 three.
    unsigned int c = *p++;
    if (c < 0x80) return c;
    int more = c >= 0xf0 && c < 0xf8 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
    // The ternary puts bytes of 0xf8 and above in the two-continuation case, so they are rejected
    // here explicitly, along with stray continuation bytes (0x80 to 0xbf).
    if (more < 0 || c >= 0xf8) return 0;
    // The mask keeps the lead byte's payload bits: 0x1f for two-byte, 0x0f for three-byte and 0x07
    // for four-byte sequences. For C3 A9, cp starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xe9.
    unsigned int cp = c & (0x3f >> more);
    for (int i = 0; i < more; ++i) {
        // A bad continuation is not consumed, so the caller's next call reads it as a new lead
        // byte; a sequence cut off by the terminating NUL stops here without reading past it.
        if ((*p & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (*p++ & 0x3f);
    }
    return cp;
}

} // namespace

// Tests run in order: letters, named keys, keypad keys, function keys, then the remaining keys
// whose SDL code is their character.
int nbKeyCodeOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return TEvent::kEnter;
    case SDLK_ESCAPE:
        return TEvent::kEscape;
    case SDLK_DELETE:
        return TEvent::kDelete;
    case SDLK_BACKSPACE:
        return kBackspaceCode;
    case SDLK_TAB:
        return kTabCode;
    case SDLK_LEFT:
        return TEvent::kLeft;
    case SDLK_RIGHT:
        return TEvent::kRight;
    case SDLK_UP:
        return kUpCode;
    case SDLK_DOWN:
        return kDownCode;
    case SDLK_HOME:
        return kHomeCode;
    case SDLK_END:
        return kEndCode;
    case SDLK_HELP:
        return kHelpCode;
    case SDLK_PAGEUP:
        return kPageUpCode;
    case SDLK_PAGEDOWN:
        return kPageDownCode;
    case SDLK_KP_DIVIDE:
        return '/';
    case SDLK_KP_MULTIPLY:
        return '*';
    case SDLK_KP_MINUS:
        return '-';
    case SDLK_KP_PLUS:
        return '+';
    case SDLK_KP_PERIOD:
        return '.';
    case SDLK_KP_EQUALS:
        return '=';
    default:
        break;
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return '1' + (key - SDLK_KP_1);
    if (key == SDLK_KP_0) return '0';
    if ((key >= SDLK_F1 && key <= SDLK_F12) || (key >= SDLK_F13 && key <= SDLK_F24)) return kFunctionKeyCode;
    // SDL gives printable keys their character as key code, so the digit key 1 yields 0x31 and
    // punctuation yields itself.
    if (key >= 0x20 && key < 0x7f) return key;
    // Codes 0x80 to 0xff come back negative, e.g. 0xe9 gives -23; everything else, including SDL's
    // scancode-based codes, gives 0.
    if (key >= 0x80 && key <= 0xff) return SignedByte(static_cast<unsigned int>(key));
    return 0;
}

// mods is read once from the snapshot, so every record from this event carries the same modifier
// bits.
TTranslation TEventTranslator::Translate(SDL_Event const& event, TTranslateInput const& input) {
    TTranslation out;
    unsigned int mods = input.modifiers;
    switch (event.type) {
    case SDL_KEYDOWN:
        KeyDown(event.key, input, &out);
        break;
    case SDL_KEYUP:
        // Key-ups are reported in every text mode and use the code before the function-key
        // replacement, so F1 is released with 0x10 although its key-down reported kF1Code.
        if (!IsModifierKey(event.key.keysym.sym))
            out.events.push_back(
                Record(TEvent::kKeyUp, nbKeyCodeOf(event.key.keysym.sym), input.mouse, mods));
        break;
    case SDL_TEXTINPUT:
        TextInput(event.text.text, input, &out);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        SDL_MouseButtonEvent const& b = event.button;
        // Left, right and middle give 1, 2 and 3; X1 gives 4 and X2 gives 5.
        int button = b.button == SDL_BUTTON_LEFT     ? 1
                     : b.button == SDL_BUTTON_RIGHT  ? 2
                     : b.button == SDL_BUTTON_MIDDLE ? 3
                                                     : 4 + (b.button - SDL_BUTTON_X1);
        // A held Control makes any button the right button and a held Option the middle one;
        // Control wins when both are held.
        if (mods & TEvent::kControl)
            button = 2;
        else if (mods & TEvent::kOption)
            button = 3;
        TPoint at = Point(b.x, b.y);
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // Buttons past the middle one give only an idle record at the click point, plus the move
        // record on release.
        if (button == 1)
            out.events.push_back(Record(down ? TEvent::kMouseDown : TEvent::kMouseUp, 0, at, mods));
        else if (button == 2)
            out.events.push_back(
                Record(TEvent::kExtendedMouse, down ? kRightButtonDown : kRightButtonUp, at, mods));
        else if (button == 3)
            out.events.push_back(
                Record(TEvent::kExtendedMouse, down ? kMiddleButtonDown : kMiddleButtonUp, at, mods));
        else
            out.events.push_back(Record(TEvent::kIdle, 0, at, mods));
        // A release is followed by a move to where it happened.
        if (!down) out.events.push_back(Record(TEvent::kMouseMove, 0, at, mods));
        break;
    }
    case SDL_MOUSEMOTION:
        out.events.push_back(Record(TEvent::kMouseMove, 0, Point(event.motion.x, event.motion.y), mods));
        // Motion also asks for a redraw.
        out.actions |= kActInvalidate;
        break;
    case SDL_MOUSEWHEEL: {
        SDL_MouseWheelEvent const& w = event.wheel;
        int flip = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        int code;
        // Vertical motion takes precedence; an event with both deltas zero reports wheel up. A
        // flipped device reverses the sign, so y = 1 flipped gives -1 and wheel down.
        if (w.y != 0 || w.x == 0)
            code = w.y * flip >= 0 ? kWheelUp : kWheelDown;
        else
            code = w.x * flip >= 0 ? kWheelHorizontalPlus : kWheelHorizontalMinus;
        out.events.push_back(Record(TEvent::kExtendedMouse, code, Point(w.mouseX, w.mouseY), mods));
        break;
    }
    case SDL_WINDOWEVENT:
        // Events for any other window id fall through to the idle record.
        if (event.window.windowID == input.windowId) Window(event.window, input, &out);
        break;
    case SDL_QUIT:
        out.actions |= kActQuitRequest;
        break;
    case SDL_DISPLAYEVENT:
        out.actions |= kActRebuildDisplay;
        break;
    default:
        break;
    }
    // An event without a translation of its own is an idle frame.
    if (out.events.empty()) out.events.push_back(Record(TEvent::kIdle, 0, TPoint(), mods));
    return out;
}

void TEventTranslator::KeyDown(SDL_KeyboardEvent const& key, TTranslateInput const& input,
                               TTranslation* out) {
    SDL_Keycode sym = key.keysym.sym;
    if (IsModifierKey(sym)) return;
    unsigned int mods = input.modifiers;
    int code = nbKeyCodeOf(sym);
    // typed holds the control code the key types, or 0 when it types none.
    int typed = TypesControlCode(code) ? code : 0;
    if (code == kFunctionKeyCode) {
        code = FunctionKeyCode(sym);
        typed = 0;
    }
    // kEnter covers both Return keys and keypad Enter. Over a movie the key is swallowed with no
    // record, so Translate supplies the idle record.
    if (code == TEvent::kEnter && (mods & TEvent::kOption)) {
        // Option-Return toggles full screen, except over a movie.
        if (!input.moviePlaying) {
            out->actions |= kActToggleFullscreen;
            out->events.push_back(Record(TEvent::kFullscreenToggle, 0, TPoint(), mods));
        }
        return;
    }
    // Option-F1 produces only the action; its key-down is not delivered.
    if (code == kF1Code && (mods & TEvent::kOption)) {
        out->actions |= kActToggleHUD;
        return;
    }
    // For other keys nothing is pushed here; their records come with the SDL_TEXTINPUT event that
    // follows.
    if (input.codePointText || input.latin1Text) {
        // Key and character records come from text input; keys that type a
        // control code have no text of their own, so they are fed through
        // the same rule here.
        if (typed) TextUnit(static_cast<unsigned int>(typed), input, out);
        return;
    }
    // Raw-key mode: Tab, for example, gives a key-down 0x09 followed by a character 0x09, both at
    // the pointer position.
    out->events.push_back(Record(TEvent::kKeyDown, code, input.mouse, mods));
    if (typed)
        out->events.push_back(
            Record(TEvent::kChar, SignedByte(static_cast<unsigned int>(typed)), input.mouse, mods));
}

void TEventTranslator::TextInput(char const* text, TTranslateInput const& input, TTranslation* out) {
    auto p = reinterpret_cast<unsigned char const*>(text);
    while (*p) {
        unsigned int cp = NextCodePoint(p);
        // Malformed sequences decode to 0 and are dropped; a real NUL cannot arrive since the loop
        // ends there.
        if (cp == 0) continue;
        // In raw mode code points above 0xff become '?', and 0x80 to 0xff arrive as negative
        // bytes, so 'e' with acute (0xe9) gives -23.
        if (input.codePointText || input.latin1Text)
            TextUnit(cp, input, out);
        else
            // Raw keys: the typed character as one signed byte; the key-down
            // came with the key event before it.
            out->events.push_back(Record(TEvent::kChar, SignedByte(cp > 0xff ? kReplacementChar : cp),
                                         input.mouse, input.modifiers));
    }
}

// One typed character in a text mode; the key-down (when there is one) is
// delivered before the character.
void TEventTranslator::TextUnit(unsigned int unit, TTranslateInput const& input, TTranslation* out) {
    // Records from text modes carry an empty point rather than input.mouse. Code-point mode is
    // tested first, so it wins when both flags are set.
    unsigned int mods = input.modifiers;
    if (input.codePointText) {
        // Only ASCII units get a key-down, upper-cased: 'a' gives key-down 'A' then kUTF8Char
        // 0x61, while 0xe9 gives only kUTF8Char 0xe9.
        if (unit <= 0x7f)
            out->events.push_back(
                Record(TEvent::kKeyDown, static_cast<int>(UpperAscii(unit)), TPoint(), mods));
        out->events.push_back(Record(TEvent::kUTF8Char, static_cast<int>(unit), TPoint(), mods));
        return;
    }
    unsigned int byte = unit >= 0x100 ? kReplacementChar : unit;
    // The key-down carries the signed byte but the character the unsigned one, so 0xe9 gives
    // key-down -23 and character 233.
    out->events.push_back(Record(TEvent::kKeyDown, SignedByte(UpperAscii(byte)), TPoint(), mods));
    out->events.push_back(Record(TEvent::kChar, static_cast<int>(byte), TPoint(), mods));
}

void TEventTranslator::Window(SDL_WindowEvent const& window, TTranslateInput const& input,
                              TTranslation* out) {
    unsigned int mods = input.modifiers;
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out->events.push_back(Record(TEvent::kActivate, 1, TPoint(), mods));
        out->actions |= kActForeground;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out->events.push_back(Record(TEvent::kActivate, 0, TPoint(), mods));
        out->actions |= kActBackground;
        // In full screen the application steps aside entirely.
        if (input.fullscreen) out->actions |= kActHideApp;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        out->events.push_back(Record(TEvent::kActivate, 0, TPoint(), mods));
        out->actions |= kActBackground;
        // mAppHidden records that this minimise left the switched mode, so only the matching
        // restore re-enters it.
        if (input.fullscreen) {
            out->actions |= kActSwapDisplayMode;
            mAppHidden = true;
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        out->events.push_back(Record(TEvent::kActivate, 1, TPoint(), mods));
        out->actions |= kActForeground;
        // A restore after a windowed minimise, or after the flag was cleared, does not swap modes.
        if (input.fullscreen && mAppHidden) {
            out->actions |= kActSwapDisplayMode;
            mAppHidden = false;
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The close box asks to quit; the window stays.
        out->actions |= kActQuitRequest;
        break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out->actions |= kActRebuildTracker;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // The system does not keep the window's contents: draw again.
        out->actions |= kActInvalidate;
        break;
    // Entering gives no record, only the action; leaving gives a kMouseLeave record at the
    // snapshot's pointer position.
    case SDL_WINDOWEVENT_ENTER:
        out->actions |= kActPointerEntered;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        out->events.push_back(Record(TEvent::kMouseLeave, 0, input.mouse, mods));
        out->actions |= kActPointerLeft;
        break;
    default:
        break;
    }
}
