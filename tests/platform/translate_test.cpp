// Translation of SDL events into engine records, as a table: each row is one
// SDL event under given modes, the records in delivery order and the side
// effects asked for.
#include "nblib/platform/translate.h"

#include "platform_fakes.h"

using namespace platformtest;

namespace {

// One expected engine record; x and y default to 0, so rows that leave them out, such as the
// text-mode and most idle rows, expect the point (0, 0), while raw key and character rows spell
// out the (40, 50) that Input gives.
struct Rec {
    // A plain int compared with the record's type, so the rows can write event types as bare
    // numbers; only kIdle, kMod and kCtl below are named.
    int type;
    // Key code, character, button or wheel code; in raw mode a Latin-1 character arrives as a
    // signed byte, e.g. 0xE9 (233) becomes 233 - 256 = -23.
    int param;
    int x = 0;
    int y = 0;
};

// Bit flags combined with |, e.g. kCodePoints | kLatin1 is 3; kRaw sets no bit, so all four text
// and state fields of the input stay off.
enum Mode : unsigned int {
    kRaw = 0,
    kCodePoints = 1,
    kLatin1 = 2,
    kFullscreen = 4,
    kMovie = 8,
};

// One line of the table: an SDL event under given modifiers and modes, the records it must yield
// in delivery order and the side-effect bits it must ask for.
struct Row {
    char const* name;
    SDL_Event event;
    // Passed into the input and also expected back on every record the row yields.
    unsigned int modifiers;
    unsigned int mode;
    std::vector<Rec> expected;
    // Compared exactly with the translation's action bits, so 0 means the event must ask for no
    // side effect at all.
    unsigned int actions;
};

constexpr int kIdle = TEvent::kIdle;
// The modifier the rows call option: with Return it asks for the full-screen toggle (not while a
// movie plays), with F1 for the overlay toggle, and on a left click it gives the same param 3 as a
// middle press.
constexpr int kMod = TEvent::kOption;
constexpr int kCtl = TEvent::kControl;

// Every row shares the pointer at (40, 50) and window id 1, so rows for window 2 count as another
// window and yield only an idle record with no action.
TTranslateInput Input(unsigned int modifiers, unsigned int mode) {
    TTranslateInput in;
    in.modifiers = modifiers;
    in.mouse.x = 40;
    in.mouse.y = 50;
    in.windowId = 1;
    // Each field takes its masked bit of mode, which is nonzero only when that mode is set.
    in.codePointText = mode & kCodePoints;
    in.latin1Text = mode & kLatin1;
    in.fullscreen = mode & kFullscreen;
    in.moviePlaying = mode & kMovie;
    return in;
}

// One row per line, for reading the table down.
// clang-format off
std::vector<Row> Rows()
{
    // Several records in a row are listed in the order they are delivered, e.g. Return in raw mode
    // gives a key-down record then a character record, both with param 13.
    return {
        // Raw keys: the key-down comes with the key event, the character
        // with the text that follows it.
        {"letter key", Key(SDLK_a), 0, kRaw, {{11, 'A', 40, 50}}, 0},
        {"letter text", Text("a"), 0, kRaw, {{13, 'a', 40, 50}}, 0},
        {"shifted text", Text("A"), TEvent::kShift, kRaw, {{13, 'A', 40, 50}}, 0},
        {"latin-1 text as a signed byte", Text("\xc3\xa9"), 0, kRaw, {{13, -23, 40, 50}}, 0},
        {"text beyond latin-1", Text("\xe2\x82\xac"), 0, kRaw, {{13, '?', 40, 50}}, 0},
        {"key repeat", Key(SDLK_b, true, true), 0, kRaw, {{11, 'B', 40, 50}}, 0},
        {"key up", Key(SDLK_a, false), 0, kRaw, {{12, 'A', 40, 50}}, 0},
        {"digit", Key(SDLK_7), 0, kRaw, {{11, '7', 40, 50}}, 0},
        {"return types its code", Key(SDLK_RETURN), 0, kRaw, {{11, 13, 40, 50}, {13, 13, 40, 50}}, 0},
        {"keypad enter", Key(SDLK_KP_ENTER), 0, kRaw, {{11, 13, 40, 50}, {13, 13, 40, 50}}, 0},
        {"escape", Key(SDLK_ESCAPE), 0, kRaw, {{11, 27, 40, 50}, {13, 27, 40, 50}}, 0},
        {"backspace", Key(SDLK_BACKSPACE), 0, kRaw, {{11, 8, 40, 50}, {13, 8, 40, 50}}, 0},
        {"delete", Key(SDLK_DELETE), 0, kRaw, {{11, 127, 40, 50}, {13, 127, 40, 50}}, 0},
        {"left", Key(SDLK_LEFT), 0, kRaw, {{11, 28, 40, 50}, {13, 28, 40, 50}}, 0},
        {"right", Key(SDLK_RIGHT), 0, kRaw, {{11, 29, 40, 50}, {13, 29, 40, 50}}, 0},
        {"up", Key(SDLK_UP), 0, kRaw, {{11, 30, 40, 50}, {13, 30, 40, 50}}, 0},
        {"down", Key(SDLK_DOWN), 0, kRaw, {{11, 31, 40, 50}, {13, 31, 40, 50}}, 0},
        {"F1", Key(SDLK_F1), 0, kRaw, {{11, 0x70, 40, 50}}, 0},
        {"F2", Key(SDLK_F2), 0, kRaw, {{11, 0x71, 40, 50}}, 0},
        {"F3", Key(SDLK_F3), 0, kRaw, {{11, 0x72, 40, 50}}, 0},
        {"F4", Key(SDLK_F4), 0, kRaw, {{11, 0x73, 40, 50}}, 0},
        {"F5 has no code", Key(SDLK_F5), 0, kRaw, {{11, 0, 40, 50}}, 0},
        {"function key up keeps the function code", Key(SDLK_F2, false), 0, kRaw, {{12, 0x10, 40, 50}}, 0},
        {"modifier key alone", Key(SDLK_LSHIFT), TEvent::kShift, kRaw, {{kIdle, 0}}, 0},
        {"modifier key released", Key(SDLK_LALT, false), 0, kRaw, {{kIdle, 0}}, 0},
        {"option-return toggles full screen", Key(SDLK_RETURN), kMod, kRaw, {{19, 0}}, kActToggleFullscreen},
        {"option-return over a movie", Key(SDLK_RETURN), kMod, kMovie, {{kIdle, 0}}, 0},
        {"option-return in a text mode", Key(SDLK_RETURN), kMod, kCodePoints, {{19, 0}}, kActToggleFullscreen},
        {"option-F1 toggles the overlay", Key(SDLK_F1), kMod, kRaw, {{kIdle, 0}}, kActToggleHUD},

        // Code-point text mode: characters and their key-downs come from text.
        {"code points: key event is silent", Key(SDLK_b), 0, kCodePoints, {{kIdle, 0}}, 0},
        {"code points: ascii", Text("b"), 0, kCodePoints, {{11, 'B'}, {14, 'b'}}, 0},
        {"code points: accented letter", Text("\xc3\xa9"), 0, kCodePoints, {{14, 0xe9}}, 0},
        {"code points: beyond the basic plane", Text("\xf0\x9f\x98\x80"), 0, kCodePoints, {{14, 0x1f600}}, 0},
        {"code points: return", Key(SDLK_RETURN), 0, kCodePoints, {{11, 13}, {14, 13}}, 0},
        {"code points: two characters", Text("ab"), 0, kCodePoints, {{11, 'A'}, {14, 'a'}, {11, 'B'}, {14, 'b'}}, 0},
        {"code points win over latin-1", Text("\xc3\xa9"), 0, kCodePoints | kLatin1, {{14, 0xe9}}, 0},
        {"code points: key up still raw", Key(SDLK_a, false), 0, kCodePoints, {{12, 'A', 40, 50}}, 0},

        // Latin-1 text mode.
        {"latin-1: accented letter", Text("\xc3\xa9"), 0, kLatin1, {{11, -23}, {13, 233}}, 0},
        {"latin-1: beyond latin-1", Text("\xe2\x82\xac"), 0, kLatin1, {{11, 63}, {13, 63}}, 0},
        {"latin-1: letter", Text("q"), 0, kLatin1, {{11, 'Q'}, {13, 'q'}}, 0},
        {"latin-1: backspace", Key(SDLK_BACKSPACE), 0, kLatin1, {{11, 8}, {13, 8}}, 0},

        // Mouse.
        {"primary press", Button(true, SDL_BUTTON_LEFT, 3, 4), 0, kRaw, {{5, 0, 3, 4}}, 0},
        {"primary release then move", Button(false, SDL_BUTTON_LEFT, 3, 4), 0, kRaw, {{7, 0, 3, 4}, {8, 0, 3, 4}}, 0},
        {"secondary press", Button(true, SDL_BUTTON_RIGHT, 3, 4), 0, kRaw, {{6, 1, 3, 4}}, 0},
        {"secondary release", Button(false, SDL_BUTTON_RIGHT, 3, 4), 0, kRaw, {{6, 0, 3, 4}, {8, 0, 3, 4}}, 0},
        {"middle press", Button(true, SDL_BUTTON_MIDDLE, 3, 4), 0, kRaw, {{6, 3, 3, 4}}, 0},
        {"middle release", Button(false, SDL_BUTTON_MIDDLE, 3, 4), 0, kRaw, {{6, 2, 3, 4}, {8, 0, 3, 4}}, 0},
        {"control-click press", Button(true, SDL_BUTTON_LEFT, 3, 4), kCtl, kRaw, {{6, 1, 3, 4}}, 0},
        {"control-click release", Button(false, SDL_BUTTON_LEFT, 3, 4), kCtl, kRaw, {{6, 0, 3, 4}, {8, 0, 3, 4}}, 0},
        {"option-click press", Button(true, SDL_BUTTON_LEFT, 3, 4), kMod, kRaw, {{6, 3, 3, 4}}, 0},
        {"option-click release", Button(false, SDL_BUTTON_LEFT, 3, 4), kMod, kRaw, {{6, 2, 3, 4}, {8, 0, 3, 4}}, 0},
        {"control wins over option", Button(true, SDL_BUTTON_MIDDLE, 3, 4), kCtl | kMod, kRaw, {{6, 1, 3, 4}}, 0},
        {"extra button press", Button(true, SDL_BUTTON_X1, 3, 4), 0, kRaw, {{kIdle, 0, 3, 4}}, 0},
        {"extra button release", Button(false, SDL_BUTTON_X1, 3, 4), 0, kRaw, {{kIdle, 0, 3, 4}, {8, 0, 3, 4}}, 0},
        {"move", Motion(10, 20), 0, kRaw, {{8, 0, 10, 20}}, kActInvalidate},
        {"wheel away", Wheel(0, 1), 0, kRaw, {{6, 6, 7, 9}}, 0},
        {"wheel towards", Wheel(0, -2), 0, kRaw, {{6, 7, 7, 9}}, 0},
        {"wheel flipped", Wheel(0, 1, true), 0, kRaw, {{6, 7, 7, 9}}, 0},
        {"wheel horizontal plus", Wheel(1, 0), 0, kRaw, {{6, 4, 7, 9}}, 0},
        {"wheel horizontal minus", Wheel(-1, 0), 0, kRaw, {{6, 5, 7, 9}}, 0},

        // The application window.
        {"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED, 1), 0, kRaw, {{18, 1}}, kActForeground},
        {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST, 1), 0, kRaw, {{18, 0}}, kActBackground},
        {"focus lost in full screen", Window(SDL_WINDOWEVENT_FOCUS_LOST, 1), 0, kFullscreen, {{18, 0}}, kActBackground | kActHideApp},
        {"minimised", Window(SDL_WINDOWEVENT_MINIMIZED, 1), 0, kRaw, {{18, 0}}, kActBackground},
        {"restored", Window(SDL_WINDOWEVENT_RESTORED, 1), 0, kRaw, {{18, 1}}, kActForeground},
        {"close box", Window(SDL_WINDOWEVENT_CLOSE, 1), 0, kRaw, {{kIdle, 0}}, kActQuitRequest},
        {"moved", Window(SDL_WINDOWEVENT_MOVED, 1), 0, kRaw, {{kIdle, 0}}, kActRebuildTracker},
        {"exposed", Window(SDL_WINDOWEVENT_EXPOSED, 1), 0, kRaw, {{kIdle, 0}}, kActInvalidate},
        {"pointer enters", Window(SDL_WINDOWEVENT_ENTER, 1), 0, kRaw, {{kIdle, 0}}, kActPointerEntered},
        {"pointer leaves", Window(SDL_WINDOWEVENT_LEAVE, 1), 0, kRaw, {{9, 0, 40, 50}}, kActPointerLeft},
        {"another window", Window(SDL_WINDOWEVENT_CLOSE, 2), 0, kRaw, {{kIdle, 0}}, 0},

        // The system.
        {"quit request", Plain(SDL_QUIT), 0, kRaw, {{kIdle, 0}}, kActQuitRequest},
        {"display change", Plain(SDL_DISPLAYEVENT), 0, kRaw, {{kIdle, 0}}, kActRebuildDisplay},
        {"anything else", Plain(SDL_CLIPBOARDUPDATE), 0, kRaw, {{kIdle, 0}}, 0},
    };
}
// clang-format on

} // namespace

// Walks every row of the table and checks the count, each field of each record and the action
// bits.
TEST(EventTranslation, Table) {
    for (Row const& row : Rows()) {
        // Names the failing row in the test output, since all rows run inside this one test.
        SCOPED_TRACE(row.name);
        // A fresh translator per row, so state one row leaves behind (such as the hidden flag)
        // cannot change the next; order in the table does not matter.
        TEventTranslator translator;
        TTranslation t = translator.Translate(row.event, Input(row.modifiers, row.mode));
        // An assertion, so a wrong count stops before row.expected is indexed past its end; it
        // also ends the whole test, leaving later rows unchecked.
        ASSERT_EQ(t.events.size(), row.expected.size());
        for (size_t i = 0; i < t.events.size(); ++i) {
            // Adds the record's index, so a failure shows which record of a multi-record row
            // differs.
            SCOPED_TRACE(i);
            EXPECT_EQ(t.events[i].type, row.expected[i].type);
            EXPECT_EQ(t.events[i].param, row.expected[i].param);
            EXPECT_EQ(t.events[i].point.x, row.expected[i].x);
            EXPECT_EQ(t.events[i].point.y, row.expected[i].y);
            // Every record carries the modifiers held when it was made.
            EXPECT_EQ(t.events[i].modifiers, row.modifiers);
        }
        // Checked even when the record count matched, so an extra or missing side effect fails the
        // row.
        EXPECT_EQ(t.actions, row.actions);
    }
}

// A minimise in full screen leaves the switched mode; only the restore that
// follows it re-enters the mode.
TEST(EventTranslation, HiddenInFullScreenPairsWithTheNextRestore) {
    // One translator for the whole sequence, since the minimise-restore pairing lives in its state
    // between calls.
    TEventTranslator translator;
    // Every call in this sequence is made in full-screen mode.
    TTranslateInput full = Input(0, kFullscreen);

    // A restore with no minimise before it only brings the game forward: it asks for no
    // display-mode swap.
    EXPECT_EQ(translator.Translate(Window(SDL_WINDOWEVENT_RESTORED, 1), full).actions,
              unsigned(kActForeground));

    // In full screen a minimise also asks to swap the display mode and leaves the translator
    // marked hidden; in a window the same event gives only the background bit.
    TTranslation hidden = translator.Translate(Window(SDL_WINDOWEVENT_MINIMIZED, 1), full);
    EXPECT_EQ(hidden.actions, unsigned(kActBackground | kActSwapDisplayMode));
    EXPECT_TRUE(translator.AppHidden());

    // The restore that follows the minimise swaps the mode back and clears the hidden mark.
    TTranslation shown = translator.Translate(Window(SDL_WINDOWEVENT_RESTORED, 1), full);
    EXPECT_EQ(shown.actions, unsigned(kActForeground | kActSwapDisplayMode));
    EXPECT_FALSE(translator.AppHidden());

    // With the mark cleared, a further restore is again a plain foreground with no swap.
    EXPECT_EQ(translator.Translate(Window(SDL_WINDOWEVENT_RESTORED, 1), full).actions,
              unsigned(kActForeground));
}
