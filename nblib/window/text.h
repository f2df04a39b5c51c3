// TText: the static text window. It shows one block of marked-up text laid
// out by a text graphic, looks its label up in the string table, rotates
// the text about an origin given as a window position, and turns a click
// on a link into a press of the button named by the link's id. Scripts
// create it as the window type "Text".
#pragma once

#include "nblib/base/colour.h"
#include "nblib/base/str.h"
#include "nblib/window/window.h"
#include "nblib/window/windowscript.h"

class TTextGraphic;

TWindow* TTextDynamicCreate();

class TText : public TWindow, public TScriptLabelWindow {
public:
    // renderTargetPass sets window flag 0x04.
    explicit TText(bool renderTargetPass = false);
    ~TText() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TText"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void Draw() override;
    // Scrolls by the first argument, a fraction 0..1 of the range.
    void SetScroll(float x, float y) override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;

    virtual void SetText(str text);
    virtual str GetText();

    // False for a zero width or height (nothing changes).
    bool Create(str text, unsigned int width, unsigned int height, unsigned int flags, char const* font,
                unsigned int lineHeight, TColor const& colour);
    void SetAlpha(float alpha) { mAlpha = alpha; }

    str GetScriptLabel() override { return GetText(); }
    void SetScriptLabel(str text) override { SetText(text); }

    TTextGraphic* GetGraphic() const { return mGraphic; }
    float GetScale() const { return mScale; }
    int GetSpacing() const { return mSpacing; }
    str const& GetPressedLink() const { return mPressedLink; }

private:
    void FireLink(str const& id);

    TTextGraphic* mGraphic = nullptr;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    int mSpacing = 0;
    float mScrollBias = 0.5f;
    str mPressedLink;
};
