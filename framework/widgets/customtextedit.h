// CustomTextEdit: the framework's one-line text field, created for the
// window type "TextEdit". Over the engine's entry it adds a hint text that
// the first click or key removes, the focus on a click, upper- or lower-case
// forcing of typed letters, a random key sound on every accepted key, and a
// named window of the same dialog (the OK button, say) shown only while the
// field holds text.
#pragma once

#include <vector>

#include "nblib/base/random.h"
#include "nblib/window/textedit.h"

TWindow* CustomTextEditDynamicCreate();

class CustomTextEdit : public TTextEdit {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "CustomTextEdit"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TTextEdit::IsKindOf(id); }

    CustomTextEdit();
    ~CustomTextEdit() override;

    // Reads "clearinitial", "enablewindow", "forceupper", "forcelower" and
    // "sounds", then the entry's own keys.
    void Init(TWindowStyle& style) override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnChar(char c) override;
    bool KeyHit(eKeyType type, char c) override;

    // Shows the window to enable when the text, delta bytes longer, is not
    // empty, and hides it otherwise.
    void TestEnable(int delta);

    TRandom m_random;
    bool m_cleared = true;
    bool m_forceUpper = false;
    bool m_forceLower = false;
    std::vector<unsigned int> m_keySounds;
    str m_enableWindow;
    // The index of the key sound played last (for the curious; ~0: none).
    size_t m_lastKeySound = ~size_t(0);

private:
    // Removes the hint once.
    bool ClearInitial();
};
