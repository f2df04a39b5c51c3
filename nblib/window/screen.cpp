/*
 * Registers TScreen with the window factory and draws it. The constructor names the root
 * "_screen_", marks it for the render-target pass and makes it opaque. Draw fills the viewport
 * with the background colour when clearing applies, then copies the manager's render target over
 * it.
 */
#include "nblib/window/screen.h"

#include "nblib/window/windowmanager.h"
#include "nblib/window/windowrenderer.h"

TWindow* TScreenDynamicCreate()
{
    return new TScreen();
}

intptr_t TScreen::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("TScreen", &TScreenDynamicCreate);
    return id;
}

TScreen::TScreen()
{
    SetName(str("_screen_"));
    AddKindFlags(kRenderTargetPass);
    SetFlags(GetFlags() | kOpaque);
}

TScreen::~TScreen() {}

void TScreen::Draw()
{
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowRenderer* renderer = manager ? manager->GetRenderer() : nullptr;
    if (!renderer)
        return;
    // mNeverClear overrides mAlwaysClear. With neither set, clearing happens only while this
    // screen is the top modal.
    if (!mNeverClear && (mAlwaysClear || manager->GetTopModalWindow() == this)) {
        TRect viewport;
        renderer->GetViewport(&viewport);
        // The fill uses viewport-relative coordinates, from 0,0 to the viewport's width and
        // height.
        renderer->FillRect(TURect{0, 0, static_cast<unsigned int>(viewport.right - viewport.left),
                                  static_cast<unsigned int>(viewport.bottom - viewport.top)},
                           mBackground);
    }
    if (manager->GetRenderTarget())
        renderer->CopyPixels(manager->GetRenderTarget());
}
