// TScreen: the root modal window at the bottom of the stack. It clears the
// display while it is the top modal and shows the render target's picture
// under the modals above it.
#pragma once

#include "nblib/base/colour.h"
#include "nblib/window/modalwindow.h"

TWindow* TScreenDynamicCreate();

class TScreen : public TModalWindow {
public:
    TScreen();
    ~TScreen() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TScreen"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TModalWindow::IsKindOf(id); }
    void Draw() override;

    void SetAlwaysClear(bool clear) { mAlwaysClear = clear; }
    void SetNeverClear(bool never) { mNeverClear = never; }
    void SetBackground(TColor const& colour) { mBackground = colour; }

private:
    bool mAlwaysClear = false;
    bool mNeverClear = false;
    TColor mBackground;
};
