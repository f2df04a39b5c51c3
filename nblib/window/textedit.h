// TTextEdit: the one-line text entry. A text window that keeps an edit text
// and a byte cursor, shows the text (or asterisks) with a blinking caret
// while it has the focus, and edits it from character and key events. Each
// key passes a filter (KeyHit, KeyHitUTF8) that a subclass may override to
// accept, refuse or react; the base filter keeps the length limit and
// refuses characters the font cannot draw. The entries of one modal window
// share a group that gives the Tab order. Scripts create it as the window
// type "TextEdit".
#pragma once

#include <list>
#include <memory>

#include "nblib/base/clock.h"
#include "nblib/window/text.h"

TWindow* TTextEditDynamicCreate();

class TTextEdit : public TText {
public:
    enum eKeyType { kKeyChar = 0, kKeyEdit = 1, kKeyEnter = 2, kKeyTab = 3, kKeyPaste = 4, kKeyRefused = 5 };
    using Group = std::list<TTextEdit*>;
    static constexpr unsigned int kDefaultLimit = 10;
    static constexpr int kAnimationPeriod = 200;
    static constexpr unsigned int kBlinkPeriod = 800;
    static constexpr unsigned int kBlinkHidden = 400;

    TTextEdit();
    ~TTextEdit() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TTextEdit"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TText::IsKindOf(id); }

    bool OnNewParent() override;
    void Init(TWindowStyle& style) override;
    void Draw() override;
    bool OnTaskAnimate() override;
    bool OnChar(char c) override;
    bool OnUTF8Char(str ch) override;
    bool OnKeyDown(char key, unsigned int modifiers) override;
    void SetText(str text) override;
    str GetText() override;

    // True lets the key through.
    virtual bool KeyHit(eKeyType type, char c);
    virtual bool KeyHitUTF8(eKeyType type, unsigned int codePoint);

    // Joins the group of the modal window's entries; cheap when in one.
    void CheckRegistration();
    void Unregister();
    // Rebuilds the displayed text from the edit text and the caret.
    void UpdateText();
    // Deletes the character before the cursor.
    void Backspace();

    unsigned int GetCursor() const { return mCursor; }
    unsigned int GetLimit() const { return mLimit; }
    bool IsPassword() const { return mPassword; }
    bool IsUtf8() const { return mUtf8; }
    bool IsCursorShown() const { return mCursorShown; }
    std::shared_ptr<Group> const& GetGroup() const { return mGroup; }
    // The text handed to the text graphic, markup included.
    str GetDisplayedText() { return TText::GetText(); }

private:
    friend class TextSpider;
    bool TypeCharacter(str const& ch);
    // The start of the character that ends at the cursor.
    unsigned int PreviousBoundary() const;
    void PostChange();
    void MoveFocus();
    bool Paste(unsigned int modifiers);
    // Whether the entry's font, or else the fallback font, can draw it.
    bool HasGlyph(unsigned int codePoint);

    unsigned int mLimit = kDefaultLimit;
    std::shared_ptr<Group> mGroup;
    str mText;
    unsigned int mCursor = 0;
    bool mUtf8 = false;
    bool mPassword = false;
    bool mCursorShown = false;
    str mIgnore;
    TClock mBlink;
    // The character OnUTF8Char declined last, until the next key.
    str mDeclined;
};

// Finds the group a text entry joins: the first other entry under the modal
// window that has one.
class TextSpider : public TWindowSpider {
public:
    explicit TextSpider(TTextEdit* entry) : mEntry(entry) {}
    bool Process(TWindow* window) override;

private:
    TTextEdit* mEntry;
};
