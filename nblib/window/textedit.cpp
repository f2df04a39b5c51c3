/*
 * Implements the text entry field on TText. mText holds the raw text and mCursor a byte offset
 * into it; UpdateText rebuilds the shown markup, escaped, starred for passwords and with a
 * blinking <cursor> tag while focused. Entries under the same modal share a group list, joined by
 * a spider walk, that Tab cycles through. KeyHit and KeyHitUTF8 accept or refuse each key and
 * report refusals. OnChar, OnUTF8Char and OnKeyDown route typing, editing keys and paste, and
 * typed changes post kTextEditChanged.
 */
#include "nblib/window/textedit.h"

#include <algorithm>

#include "nblib/base/debug.h"
#include "nblib/platform/platform.h"
#include "nblib/render/fontdata.h"
#include "nblib/render/mvecfont.h"
#include "nblib/render/textgraphic.h"
#include "nblib/script/luabind.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/widgettext.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

TWindowManager* Manager() {
    return TWindowManager::GetInstance();
}

// Modifier bits that make an unhandled key go on through the tree.
constexpr unsigned int kCommandModifiers = 2 | 4 | 8;

// OnKeyDown and Paste return this, so a declined key without a command modifier still counts as
// handled.
bool Unmodified(unsigned int modifiers) {
    return (modifiers & kCommandModifiers) == 0;
}

// The shown text as markup: '<' and '\' are escaped with the markup's
// backslash so that typed text stays text.
str Escape(str const& text) {
    str out;
    for (unsigned int i = 0; i < text.length(); ++i) {
        char const c = text[i];
        // For example, a<b becomes a\<b.
        if (c == '<' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

unsigned int CharCount(str const& text) {
    unsigned int count = 0;
    // Counts characters by stepping over the length each lead byte gives.
    for (unsigned int at = 0; at < text.length(); at += nbUtf8CharLength(text, at))
        ++count;
    return count;
}

// The code point of the character at the start of ch (its lead byte alone
// for a cut or broken sequence).
unsigned int CodePoint(str const& ch) {
    if (!ch.length()) return 0;
    unsigned char const lead = static_cast<unsigned char>(ch[0]);
    // ASCII gives its byte; a sequence shorter than its lead byte claims, or a 0 from to_utf32,
    // gives the lead byte.
    if (lead < 0x80 || nbUtf8LeadLength(lead) > ch.length()) return lead;
    unsigned int const cp = str::to_utf32(ch.c_str());
    return cp ? cp : lead;
}

// What a code point is to a filter that takes a char: itself below 128,
// otherwise a space.
char FilterChar(unsigned int codePoint) {
    return codePoint < 128 ? static_cast<char>(codePoint) : ' ';
}

} // namespace

TWindow* TTextEditDynamicCreate() {
    return new TTextEdit();
}

intptr_t TTextEdit::ClassId() {
    static intptr_t const id = nbRegisterWindowClass("TTextEdit", &TTextEditDynamicCreate);
    return id;
}

TTextEdit::TTextEdit() {
    // The blink timer runs from construction; UpdateText reads it modulo kBlinkPeriod.
    AddKindFlags(kCanFocus);
    mBlink.Reset();
    mBlink.Start();
}

TTextEdit::~TTextEdit() {
    Unregister();
}

// --- Set-up and the group ---

bool TTextEdit::OnNewParent() {
    CheckRegistration();
    return true;
}

void TTextEdit::Init(TWindowStyle& style) {
    CheckRegistration();
    bool const password = style.GetBool(str("password"), false);
    // A negative length becomes 0; without one, kDefaultLimit applies.
    unsigned int const limit = static_cast<unsigned int>(std::max(0, LuaBind::ToInt(style.GetNumber(str("length"), kDefaultLimit))));
    str const ignore = style.GetString(str("ignore"), str());
    mUtf8 = style.GetBool(str("utf8"), false);
    // The label becomes the first text as it stands.
    TWindowManager* manager = Manager();
    // Lookup is off during TText::Init so the label becomes the text as written; afterwards the
    // previous setting returns.
    bool const lookup = manager ? manager->EnableStringTable(false) : false;
    // mPassword is set before TText::Init, so the label reaches this class's SetText through
    // Create and shows starred.
    if (password) {
        mPassword = true;
        UpdateText();
    }
    TText::Init(style);
    if (manager) manager->EnableStringTable(lookup);
    // The limit and ignore list are set after Init, so the label is neither cut nor filtered by
    // them.
    mLimit = limit;
    mIgnore = ignore;
}

bool TextSpider::Process(TWindow* window) {
    // Joins the first other entry that already has a group, and returning false ends the walk.
    // Entries without a group are passed over, and other windows are searched through their
    // children.
    if (window != mEntry && window->IsKindOf(TTextEdit::ClassId())) {
        auto* other = static_cast<TTextEdit*>(window);
        if (!other->mGroup) return true;
        mEntry->mGroup = other->mGroup;
        mEntry->mGroup->push_back(mEntry);
        return false;
    }
    return window->ForEachChild(this, false);
}

void TTextEdit::CheckRegistration() {
    if (mGroup) return;
    TModalWindow* modal = FindParentModal();
    if (!modal) return;
    // Runs only once a modal parent exists: it starts the blink animation and joins or starts a
    // group. It is called again from OnNewParent, Init, Draw and OnKeyDown because the parent may
    // arrive later.
    StartWindowAnimation(kAnimationPeriod, true, true, false);
    TextSpider spider(this);
    modal->ForEachChild(&spider, false);
    // With no grouped entry found, starts a new group holding only this entry.
    if (!mGroup) mGroup = std::make_shared<Group>(1, this);
}

void TTextEdit::Unregister() {
    if (mGroup) {
        // Leaves the shared list; the list goes when its last holder releases it.
        mGroup->remove(this);
        mGroup.reset();
    }
    StopWindowAnimation();
}

void TTextEdit::MoveFocus() {
    if (!mGroup) return;
    TWindowManager* manager = Manager();
    if (!manager) return;
    // Searches from the entry after this one, wrapping round, for the first visible entry. For
    // example, in a group A, B, C with B hidden, Tab from A goes to C; if none is visible, focus
    // is set on this entry again.
    auto self = std::find(mGroup->begin(), mGroup->end(), this);
    TTextEdit* next = this;
    if (self != mGroup->end()) {
        auto it = self;
        for (size_t n = 1; n < mGroup->size(); ++n) {
            if (++it == mGroup->end()) it = mGroup->begin();
            if (nbVisibleUpToModal(*it)) {
                next = *it;
                break;
            }
        }
    }
    manager->SetFocusWindow(next);
}

// --- The text ---

void TTextEdit::SetText(str text) {
    mText = text;
    // The cursor goes to the end of the new text.
    mCursor = mText.length();
    UpdateText();
}

str TTextEdit::GetText() {
    return mText;
}

void TTextEdit::UpdateText() {
    // One star per byte, so a multi-byte character shows as several stars and byte offsets still
    // line up.
    str const shown = mPassword ? str(std::string(mText.length(), '*').c_str()) : mText;
    TWindowManager* manager = Manager();
    // Unfocused entries show no cursor and do not blink.
    if (!manager || manager->GetFocusWindow() != this) {
        TText::SetText(Escape(shown));
        return;
    }
    // The cursor is visible in the part of each period past kBlinkHidden; a change of state
    // invalidates the screen.
    bool const visible = mBlink.GetTime() % kBlinkPeriod > kBlinkHidden;
    if (visible != mCursorShown) {
        mCursorShown = visible;
        manager->InvalidateScreen();
    }
    if (!visible) {
        TText::SetText(Escape(shown));
        return;
    }
    // The cursor is clamped to the shown text before the <cursor> tag is put in at that byte.
    unsigned int const at = std::min(mCursor, shown.length());
    TText::SetText(Escape(shown.substr(0, static_cast<int>(at))) + str("<cursor>") + Escape(shown.substr(at)));
}

unsigned int TTextEdit::PreviousBoundary() const {
    unsigned int previous = 0;
    // Walks character by character from the start to the last boundary before the cursor; max(1,
    // …) keeps the loop moving on a zero length.
    for (unsigned int at = 0; at < mCursor; at += std::max(1u, nbUtf8CharLength(mText, at)))
        previous = at;
    return previous;
}

void TTextEdit::Backspace() {
    if (mCursor == 0) return;
    // Never more bytes than lie before the cursor.
    unsigned int const start = PreviousBoundary();
    mText.erase(start, static_cast<int>(mCursor - start));
    mCursor = start;
    UpdateText();
}

void TTextEdit::Draw() {
    // Registration is checked again here for an entry whose modal parent appeared after Init.
    CheckRegistration();
    TText::Draw();
}

bool TTextEdit::OnTaskAnimate() {
    // Each animation tick refreshes the blinking cursor.
    UpdateText();
    return true;
}

void TTextEdit::PostChange() {
    if (TWindowManager* manager = Manager())
        manager->PostWindowMessage(new TMessage(TMessage::kTextEditChanged, GetName()));
}

// --- Filters ---

bool TTextEdit::KeyHit(eKeyType type, char c) {
    // Edits and paste are accepted; other non-character kinds are not.
    if (type == kKeyEdit || type == kKeyPaste) return true;
    if (type != kKeyChar) return false;
    // Without UTF-8 the limit counts bytes: a limit of 10 accepts a character only while the
    // length is at most 8, so the text stops at 9 bytes. Refusals go back through KeyHit as
    // kKeyRefused.
    if (mUtf8 || mText.length() + 1 < mLimit) return true;
    KeyHit(kKeyRefused, c);
    return false;
}

bool TTextEdit::HasGlyph(unsigned int codePoint) {
    TTextGraphic* graphic = GetGraphic();
    TFontData* fonts = TFontData::GetInstance();
    // Without a graphic, font data or font, every code point counts as drawable.
    if (!graphic || !fonts) return true;
    TMvecFont* font = fonts->GetMvec(graphic->GetFont());
    if (!font) return true;
    if (font->GetGlyphIndex(codePoint) != -1) return true;
    // Otherwise the fallback font must have the glyph.
    TMvecFont* fallback = fonts->GetMvec(str(TFontData::kFallbackFile));
    return fallback && fallback->GetGlyphIndex(codePoint) != -1;
}

bool TTextEdit::KeyHitUTF8(eKeyType type, unsigned int codePoint) {
    // Code points of 128 and above reach the char filter as a space.
    char const c = FilterChar(codePoint);
    if (type != kKeyChar) return KeyHit(type, c);
    // In UTF-8 mode the limit counts characters instead of bytes.
    bool const full = mUtf8 && CharCount(mText) >= mLimit;
    if (!full && HasGlyph(codePoint)) return KeyHit(kKeyChar, c);
    if (codePoint >= 128)
        KeyHitUTF8(kKeyRefused, codePoint);
    else
        KeyHit(kKeyRefused, c);
    return false;
}

// --- Input ---

bool TTextEdit::OnChar(char c) {
    // The window hands a declined one-byte character to OnChar as well: it
    // was answered already.
    if (mDeclined.length() == 1 && mDeclined[0] == c) {
        mDeclined = str();
        return false;
    }
    return OnUTF8Char(str(&c, 1));
}

bool TTextEdit::OnUTF8Char(str ch) {
    mDeclined = str();
    bool const handled = TypeCharacter(ch);
    // Remembered so that the same one-byte character, handed on to OnChar, is not typed twice.
    if (!handled) mDeclined = ch;
    return handled;
}

bool TTextEdit::TypeCharacter(str const& ch) {
    if (!ch.length()) return false;
    unsigned char const first = static_cast<unsigned char>(ch[0]);
    unsigned int const codePoint = CodePoint(ch);
    switch (first) {
    // A Tab the key filter does not take moves focus to the next entry in the group and reports
    // unhandled.
    case 9:
        if (KeyHitUTF8(kKeyTab, codePoint)) {
            PostChange();
            return true;
        }
        MoveFocus();
        return false;
    case 13:
        if (!KeyHitUTF8(kKeyEnter, codePoint)) return false;
        PostChange();
        return true;
    case 8:
        if (mCursor > 0) {
            if (!KeyHit(kKeyEdit, 8)) return false;
            Backspace();
            PostChange();
            return true;
        }
        if (!KeyHitUTF8(kKeyRefused, codePoint)) return false;
        PostChange();
        return true;
    default:
        break;
    }
    // Other control bytes are not typed, and bytes of 0x80 and up are typed only in UTF-8 or
    // password entries.
    if (first < 32) return false;
    if (first >= 0x80 && !mUtf8 && !mPassword) return false;
    // A character in the ignore list is swallowed: it counts as handled and posts a change without
    // altering the text.
    if (mIgnore.length() && mIgnore.find(ch) != str::npos) {
        PostChange();
        return true;
    }
    if (!KeyHitUTF8(kKeyChar, codePoint)) return false;
    // The character's length from its lead byte, never more than it has.
    unsigned int const length = nbUtf8CharLength(ch, 0);
    unsigned int const at = std::min(mCursor, mText.length());
    // Inserted at the cursor, which then moves past the inserted bytes.
    mText = mText.substr(0, static_cast<int>(at)) + ch.substr(0, static_cast<int>(length)) + mText.substr(at);
    mCursor = at + length;
    UpdateText();
    PostChange();
    return true;
}

bool TTextEdit::OnKeyDown(char key, unsigned int modifiers) {
    mDeclined = str();
    CheckRegistration();
    // Left and right move by whole UTF-8 characters; at either end the key is refused but still
    // handled.
    if (key == TEvent::kLeft) {
        if (mCursor == 0) {
            KeyHit(kKeyRefused, key);
            return true;
        }
        if (!KeyHit(kKeyEdit, key)) return Unmodified(modifiers);
        mCursor = PreviousBoundary();
        UpdateText();
        return true;
    }
    if (key == TEvent::kRight) {
        if (mCursor >= mText.length()) {
            KeyHit(kKeyRefused, key);
            return true;
        }
        if (!KeyHit(kKeyEdit, key)) return Unmodified(modifiers);
        mCursor += nbUtf8CharLength(mText, mCursor);
        UpdateText();
        return true;
    }
    // Delete removes the character after the cursor without consulting KeyHit and without posting
    // a change.
    if (key == TEvent::kDelete) {
        if (mCursor >= mText.length()) {
            KeyHit(kKeyRefused, key);
            return true;
        }
        mText.erase(mCursor, static_cast<int>(nbUtf8CharLength(mText, mCursor)));
        UpdateText();
        return true;
    }
    // Keys above 'Z' are left to others; Ctrl+V or the paste key pastes.
    if (key > 'Z') return false;
    if ((key == 'V' && (modifiers & TEvent::kControl)) || key == TEvent::kPaste) return Paste(modifiers);
    return Unmodified(modifiers);
}

bool TTextEdit::Paste(unsigned int modifiers) {
    if (!KeyHitUTF8(kKeyPaste, 0)) return Unmodified(modifiers);
    TPlatform* platform = TPlatform::GetInstance();
    str clip = platform ? platform->StringFromClipboard() : str();
    if (!clip.length()) return Unmodified(modifiers);
    if (!mUtf8 && !SafeString(clip)) return Unmodified(modifiers);
    // At most limit characters, without ignored characters or control bytes.
    unsigned int end = 0;
    // Cuts the clipboard to mLimit characters; for example, limit 5 on "héllo world" keeps
    // "héllo", 6 bytes.
    for (unsigned int n = 0; n < mLimit && end < clip.length(); ++n)
        end += nbUtf8CharLength(clip, end);
    clip = clip.substr(0, static_cast<int>(end));
    // Removes every occurrence of each ignored character.
    for (unsigned int at = 0; at < mIgnore.length();) {
        unsigned int const length = nbUtf8CharLength(mIgnore, at);
        clip.replace(mIgnore.substr(at, static_cast<int>(length)), str(), str::kAll);
        at += length;
    }
    str kept;
    // Drops every byte up to 0x1F.
    for (unsigned int i = 0; i < clip.length(); ++i)
        if (static_cast<unsigned char>(clip[i]) > 0x1F) kept += clip[i];
    // Paste replaces the whole text instead of inserting; a clip that filtering empties leaves the
    // entry empty.
    SetText(str());
    if (!kept.length()) return true;
    KeyHitUTF8(kKeyChar, 32);
    SetText(kept);
    return true;
}
