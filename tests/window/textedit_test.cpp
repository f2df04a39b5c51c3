// The text entry: its limits, filters and edits, the Tab order of a
// dialog's entries, the blinking caret, and typed markup shown as text.
// Entries are built through the dialog library and typed into through the
// window manager.
#include <gtest/gtest.h>

#include <algorithm>

#include "nblib/render/textgraphic.h"
#include "nblib/window/textedit.h"
#include "nblib/window/widgettext.h"

#include "widget_fixture.h"

using namespace widgets;

namespace {

// An entry that writes down what its filters are asked.
struct RecordingEdit : TTextEdit {
    bool KeyHit(eKeyType type, char c) override {
        if (type == kKeyRefused) refused.push_back(c);
        return TTextEdit::KeyHit(type, c);
    }
    bool KeyHitUTF8(eKeyType type, unsigned int codePoint) override {
        if (type == kKeyRefused) refusedCodes.push_back(codePoint);
        return TTextEdit::KeyHitUTF8(type, codePoint);
    }
    std::string refused;
    std::vector<unsigned int> refusedCodes;
};

TWindow* MakeRecordingEdit() {
    return new RecordingEdit();
}

class TextEditTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        static intptr_t const id = nbRegisterWindowClass("RecordingEdit", &MakeRecordingEdit);
        script->AddWindowType(str("RecordingEdit"), id);
        PushLogged();
    }
    // An entry named e at (10, 10), 200 x 24, with the extra keys given; it
    // has the focus.
    RecordingEdit* Entry(std::string const& keys = "") {
        EXPECT_EQ(Lua("MakeDialog{ RecordingEdit{ name = 'e', x = 10, y = 10, w = 200, h = 24" + keys + " } }"), 0);
        auto* entry = Find<RecordingEdit>("e");
        if (entry) manager->SetFocusWindow(entry);
        return entry;
    }
    void Type(std::string const& text) {
        for (size_t i = 0; i < text.size();) {
            unsigned int const cp = str::to_utf32(text.c_str() + i);
            i += nbUtf8CharLength(str(text.c_str() + i), 0);
            Send(TEvent::kUTF8Char, 0, 0, static_cast<int>(cp));
        }
    }
    size_t Changes(char const* name = "e") {
        Log const log = Take();
        return static_cast<size_t>(std::count(log.begin(), log.end(), std::string("7 ") + name));
    }
};

std::string Text(TTextEdit* entry) {
    return entry->GetText().c_str();
}

TEST_F(TextEditTest, TheLengthLimitCountsBytesOrInUtf8Characters) {
    RecordingEdit* plain = Entry(", length = 10");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetLimit(), 10u);
    Type("abcdefghij");
    // Nine fit; the tenth is refused and reported.
    EXPECT_EQ(Text(plain), "abcdefghi");
    EXPECT_EQ(plain->refused, "j");
    EXPECT_EQ(Changes(), 9u);

    ASSERT_EQ(Lua("MakeDialog{ RecordingEdit{ name = 'u', y = 40, w = 200, h = 24, utf8 = true } }"), 0);
    auto* utf8 = Find<RecordingEdit>("u");
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(utf8->GetLimit(), TTextEdit::kDefaultLimit);
    manager->SetFocusWindow(utf8);
    Type("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "abcde" "\xC3\xA9");
    // Ten characters (fifteen bytes) are taken, the eleventh is refused.
    EXPECT_EQ(Text(utf8), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "abcde");
    ASSERT_EQ(utf8->refusedCodes.size(), 1u);
    EXPECT_EQ(utf8->refusedCodes[0], 0xE9u);
}

TEST_F(TextEditTest, IgnoredCharactersAreSwallowedButReported) {
    RecordingEdit* entry = Entry(", ignore = '- '");
    Take();
    Type("a-b c");
    EXPECT_EQ(Text(entry), "abc");
    EXPECT_EQ(Changes(), 5u);
}

TEST_F(TextEditTest, PasswordShowsOneAsteriskPerByteAndTakesHighBytes) {
    RecordingEdit* entry = Entry(", password = true");
    ASSERT_TRUE(entry->IsPassword());
    Type("ab\xC3\xA9");
    EXPECT_EQ(Text(entry), "ab\xC3\xA9");
    manager->SetFocusWindow(nullptr);
    entry->UpdateText();
    EXPECT_EQ(std::string(entry->GetDisplayedText().c_str()), "****");
}

TEST_F(TextEditTest, HighBytesOutsideUtf8AndMissingGlyphsAreRefused) {
    RecordingEdit* plain = Entry();
    Take();
    Type("\xC3\xA9");
    EXPECT_EQ(Text(plain), "");
    EXPECT_EQ(Changes(), 0u);

    ASSERT_EQ(Lua("MakeDialog{ RecordingEdit{ name = 'u', y = 40, w = 200, h = 24, utf8 = true } }"), 0);
    auto* utf8 = Find<RecordingEdit>("u");
    manager->SetFocusWindow(utf8);
    // A private-use character: no font here has it.
    Type("\xEE\x80\x80");
    EXPECT_EQ(Text(utf8), "");
    ASSERT_EQ(utf8->refusedCodes.size(), 1u);
    EXPECT_EQ(utf8->refusedCodes[0], 0xE000u);
}

TEST_F(TextEditTest, BackspaceAndDeleteTakeWholeCharacters) {
    RecordingEdit* entry = Entry(", utf8 = true");
    Take();
    Send(TEvent::kUTF8Char, 0, 0, 8);
    // At the start: refused, reported, and nothing changes.
    EXPECT_EQ(entry->refused, "\b");
    EXPECT_EQ(Changes(), 0u);

    Type("a\xC3\xA9z");
    Send(TEvent::kUTF8Char, 0, 0, 8);
    Send(TEvent::kUTF8Char, 0, 0, 8);
    EXPECT_EQ(Text(entry), "a");
    EXPECT_EQ(entry->GetCursor(), 1u);

    Type("\xC3\xA9z");
    KeyDown(TEvent::kLeft);
    KeyDown(TEvent::kLeft);
    EXPECT_EQ(entry->GetCursor(), 1u);
    KeyDown(TEvent::kDelete);
    EXPECT_EQ(Text(entry), "az");
    EXPECT_EQ(entry->GetCursor(), 1u);
    KeyDown(TEvent::kRight);
    EXPECT_EQ(entry->GetCursor(), 2u);
    entry->refused.clear();
    KeyDown(TEvent::kRight);
    KeyDown(TEvent::kDelete);
    EXPECT_EQ(entry->refused, "\x1d\x7f");
    EXPECT_EQ(Text(entry), "az");
}

TEST_F(TextEditTest, ATextEndingInACutSequenceIsEditedWithinItsEnd) {
    RecordingEdit* entry = Entry(", utf8 = true");
    // A script may set any bytes: here a three-byte sequence cut after one.
    entry->SetText(str("ab\xE2"));
    KeyDown(TEvent::kLeft);
    EXPECT_EQ(entry->GetCursor(), 2u);
    KeyDown(TEvent::kRight);
    EXPECT_EQ(entry->GetCursor(), 3u);
    KeyDown(TEvent::kLeft);
    KeyDown(TEvent::kDelete);
    EXPECT_EQ(Text(entry), "ab");
    entry->SetText(str("a\xF0"));
    Send(TEvent::kUTF8Char, 0, 0, 8);
    EXPECT_EQ(Text(entry), "a");
    EXPECT_EQ(entry->GetCursor(), 1u);
    // A cut character handed in is inserted with the bytes it has.
    EXPECT_TRUE(entry->OnUTF8Char(str("\xC3")));
    EXPECT_EQ(Text(entry), "a\xC3");
    EXPECT_EQ(entry->GetCursor(), 2u);
}

TEST_F(TextEditTest, TabMovesThroughTheDialogsEntriesInOrder) {
    ASSERT_EQ(Lua("MakeDialog{ TextEdit{ name = 'A', x = 300, y = 300, w = 100, h = 20 },"
                  " Window{ name = 'inner', x = 300, y = 330, w = 200, h = 100,"
                  "  TextEdit{ name = 'B', w = 100, h = 20 } },"
                  " TextEdit{ name = 'C', x = 300, y = 450, w = 100, h = 20 } }"),
              0);
    auto* a = Find<TTextEdit>("A");
    auto* b = Find<TTextEdit>("B");
    auto* c = Find<TTextEdit>("C");
    ASSERT_TRUE(a && b && c);
    ASSERT_TRUE(a->GetGroup());
    EXPECT_EQ(a->GetGroup(), c->GetGroup());
    EXPECT_EQ(std::vector<TTextEdit*>(a->GetGroup()->begin(), a->GetGroup()->end()),
              (std::vector<TTextEdit*>{a, b, c}));

    struct Case {
        TTextEdit* from;
        bool bVisible;
        TTextEdit* to;
    } const cases[] = {{a, true, b}, {b, true, c}, {c, true, a}, {a, false, c}};
    for (Case const& k : cases) {
        TWindow* inner = Find<TWindow>("inner");
        inner->SetFlags(k.bVisible ? (inner->GetFlags() | TWindow::kVisible)
                                   : (inner->GetFlags() & ~static_cast<unsigned int>(TWindow::kVisible)));
        manager->SetFocusWindow(k.from);
        Take();
        Send(TEvent::kUTF8Char, 0, 0, 9);
        EXPECT_EQ(manager->GetFocusWindow(), k.to) << k.from->GetName().c_str();
        // Moving the focus is no change of text.
        EXPECT_EQ(Changes(k.from->GetName().c_str()), 0u);
    }

    // An entry outside any modal window has no group: Tab does nothing.
    TTextEdit loose;
    manager->SetFocusWindow(a);
    EXPECT_FALSE(loose.OnUTF8Char(str("\t")));
    EXPECT_FALSE(loose.GetGroup());
    EXPECT_EQ(manager->GetFocusWindow(), a);
}

TEST_F(TextEditTest, ReturnIsLeftToTheDialog) {
    RecordingEdit* entry = Entry();
    Take();
    EXPECT_FALSE(entry->OnUTF8Char(str("\r")));
    EXPECT_EQ(Changes(), 0u);
    EXPECT_EQ(Text(entry), "");
}

TEST_F(TextEditTest, TheCaretBlinksOnlyWhileFocused) {
    RecordingEdit* entry = Entry(", label = 'hi'");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry), "hi");
    auto shown = [&] { return std::string(entry->GetDisplayedText().c_str()); };
    // t mod 800 of 400 or less: hidden; above: shown, at the cursor.
    struct Case {
        unsigned int advance;
        bool caret;
    } const cases[] = {{100, false}, {300, false}, {1, true}, {398, true}, {1, false}};
    // The blink clock started with the entry; no time has passed since.
    for (Case const& c : cases) {
        e2e::gNow += c.advance;
        entry->UpdateText();
        EXPECT_EQ(entry->IsCursorShown(), c.caret) << c.advance;
        EXPECT_EQ(shown(), c.caret ? "hi<cursor>" : "hi") << c.advance;
    }
    // Without the focus there is no caret.
    e2e::gNow += 500;
    manager->SetFocusWindow(nullptr);
    entry->UpdateText();
    EXPECT_EQ(shown(), "hi");
}

TEST_F(TextEditTest, TypedMarkupIsShownAsTextWithTheCaret) {
    RecordingEdit* entry = Entry(", length = 20");
    Type("a<b\\");
    EXPECT_EQ(Text(entry), "a<b\\");
    // Find a moment the caret shows.
    while (!entry->IsCursorShown()) {
        e2e::gNow += 50;
        entry->UpdateText();
    }
    EXPECT_EQ(std::string(entry->GetDisplayedText().c_str()), "a\\<b\\\\<cursor>");
    auto const& lines = entry->GetGraphic()->GetLines();
    ASSERT_FALSE(lines.empty());
    bool caret = false, bold = false;
    for (auto const& run : lines[0]->mRuns) {
        caret |= run.mCursor;
        bold |= run.mBold;
    }
    EXPECT_TRUE(caret);
    EXPECT_FALSE(bold);
    // Drawn: light pixels in the entry (green, the default text colour).
    Draw();
    int lit = 0;
    for (TColor32 p : mGL->Pixels(10, 10, 200, 24))
        lit += p.Green() > 128;
    EXPECT_GT(lit, 20);
}

TEST_F(TextEditTest, PasteFromAnEmptyClipboardLeavesTheText) {
    RecordingEdit* entry = Entry(", label = 'keep'");
    KeyDown('V', TEvent::kControl);
    KeyDown(static_cast<char>(TEvent::kPaste));
    EXPECT_EQ(Text(entry), "keep");
}

} // namespace
