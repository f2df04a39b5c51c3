/*
 * Implements the text window on a TTextGraphic, which does the layout, drawing, scrolling, link
 * picking and roll-over. Init reads font, flags, padding and rotation from the style, resolves the
 * label, lets the base window take its size, then builds the graphic through Create. A link fires
 * only when the same link lies under the pointer at both press and release, and firing runs the
 * command of the same-named button in the enclosing modal. A roll-over registers the window as a
 * mouse listener, and OnMouseLeave removes it.
 */
#include "nblib/window/text.h"

#include "nblib/base/debug.h"
#include "nblib/platform/platform.h"
#include "nblib/render/renderer.h"
#include "nblib/render/textgraphic.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

// Requests a full redraw; does nothing without a manager.
void Invalidate()
{
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->InvalidateScreen();
}

// The label as shown: with string-table lookup on, "#..." is literal
// without its '#', digits and points are literal, anything else is an id.
str ResolveLabel(str label)
{
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager || !label.length())
        return label;
    // Turns lookup on and then restores the value the call returned, so the flag is read and left
    // as it was.
    bool const lookup = manager->EnableStringTable(true);
    manager->EnableStringTable(lookup);
    if (!lookup)
        return label;
    if (label[0] == '#')
        return label.substr(1);
    // A label counts as literal only if it starts with a digit or point and has nothing else, so
    // "1.5" stays as it is and "2nd" is looked up.
    if (label.find_first_of(str("0123456789.")) == 0) {
        bool literal = true;
        for (unsigned int i = 0; i < label.length() && literal; ++i)
            literal = (label[i] >= '0' && label[i] <= '9') || label[i] == '.';
        if (literal)
            return label;
    }
    return nbLocalisedText(label);
}

} // namespace

TWindow* TTextDynamicCreate()
{
    return new TText(false);
}

intptr_t TText::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("TText", &TTextDynamicCreate);
    return id;
}

TText::TText(bool renderTargetPass)
{
    if (renderTargetPass)
        AddKindFlags(kRenderTargetPass);
}

// The window manager drops the window from its listeners as TWindow goes.
TText::~TText()
{
    TTextGraphic::Destroy(mGraphic);
}

void TText::Init(TWindowStyle& style)
{
    str font("__DEFAULT");
    int lineHeight = 16;
    TColor colour{0, 1, 0, 1};
    if (TLuaTable* table = style.GetTable(str("font"))) {
        // The font table is positional: entry 1 is the font, entry 2 the line height, entry 3 the
        // colour. Missing entries keep the defaults, and the table is deleted here.
        font = table->GetString(1.0, font);
        lineHeight = LuaBind::ToInt(table->GetNumber(2.0, lineHeight));
        colour = table->GetColor(3.0, colour);
        delete table;
    }
    // An explicit 0 falls back to 12, while an absent line height stays 16.
    if (lineHeight == 0)
        lineHeight = 12;

    str const name = style.GetString(str("name"), str());
    str const label = ResolveLabel(style.GetString(str("label"), str()));

    int const defFlags = LuaBind::ToInt(style.GetNumber(str("defflags"), 0));
    // flags defaults to defflags, which defaults to 0.
    int const flags = LuaBind::ToInt(style.GetNumber(str("flags"), defFlags));
    int const padding = LuaBind::ToInt(style.GetNumber(str("padding"), 0));
    float const rotation = static_cast<float>(style.GetNumber(str("rotation"), 0));
    int originX = LuaBind::ToInt(style.GetNumber(str("rotationOriginX"), 0));
    int originY = LuaBind::ToInt(style.GetNumber(str("rotationOriginY"), 0));
    int const rotationAlign = LuaBind::ToInt(style.GetNumber(str("rotationAlign"), 0));

    // Style values are read before the base Init, and the size used next comes from that Init.
    TWindow::Init(style);

    int width = GetWindowWidth();
    int height = GetWindowHeight();
    // A zero-size window gets no graphic, so every later method that needs mGraphic returns early.
    if (width == 0 || height == 0) {
        WriteDbg("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name.c_str(),
                 label.c_str());
        return;
    }
    mSpacing = padding;
    Create(label, static_cast<unsigned int>(width), static_cast<unsigned int>(height),
           static_cast<unsigned int>(flags), font.c_str(), static_cast<unsigned int>(lineHeight), colour);
    if (rotation != 0 && mGraphic) {
        // rotationAlign bits 1 and 2 go with the x origin and bits 4 and 8 with the y origin, each
        // pair passed to FixSize.
        FixSize(&originX, &width, &TWindow::GetWindowWidth, (rotationAlign & 1) != 0, (rotationAlign & 2) != 0,
                false);
        FixSize(&originY, &height, &TWindow::GetWindowHeight, (rotationAlign & 4) != 0, (rotationAlign & 8) != 0,
                false);
        mGraphic->SetRotation(rotation, static_cast<unsigned int>(originX), static_cast<unsigned int>(originY));
    }
}

bool TText::Create(str text, unsigned int width, unsigned int height, unsigned int flags, char const* font,
                   unsigned int lineHeight, TColor const& colour)
{
    if (width == 0 || height == 0)
        return false;
    // Destroys any previous graphic before making the new one.
    TTextGraphic::Destroy(mGraphic);
    mGraphic = TTextGraphic::Create(text, width, height, flags, font, lineHeight, colour);
    SetWindowSize(width, height);
    SetText(text);
    return true;
}

void TText::SetText(str text)
{
    // Unchanged text neither resets nor redraws; a redraw is requested only when non-empty text is
    // replaced.
    if (!mGraphic || text == mGraphic->GetText())
        return;
    if (mGraphic->GetText().length())
        Invalidate();
    mGraphic->SetText(text);
}

str TText::GetText()
{
    return mGraphic ? mGraphic->GetText() : str();
}

void TText::Draw()
{
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!mGraphic || !renderer || !renderer->InDraw())
        return;
    bool const entered = renderer->Begin2d();
    TRect client;
    GetClientRect(&client);
    mGraphic->Draw(TVec2(0, 0), static_cast<unsigned int>(client.bottom - client.top), mScale, mSpacing, mAlpha,
                   nullptr);
    // End2d is called only when Begin2d returned true.
    if (entered)
        renderer->End2d();
}

void TText::SetScroll(float x, float)
{
    if (!mGraphic)
        return;
    // The range is the graphic's maximum scroll plus mScrollBias; for example, a maximum of 100
    // and x 0.5 give (100 + 0.5) × 0.5 = 50.25. The y argument is ignored.
    mGraphic->mScroll = (static_cast<float>(mGraphic->GetMaxScroll(mScale, mSpacing)) + mScrollBias) * x;
    Invalidate();
}

bool TText::OnMouseDown(TPoint const& point)
{
    if (!mGraphic)
        return false;
    // Keeps the link under the press; a non-empty id makes the press handled.
    mPressedLink = mGraphic->Pick(point, mSpacing);
    return mPressedLink.length() != 0;
}

bool TText::OnMouseUp(TPoint const& point)
{
    if (!mPressedLink.length())
        return false;
    // The pending link is cleared before anything else, so any release ends the press; a release
    // off the link fires nothing but still reports handled.
    str const pressed = mPressedLink;
    mPressedLink = str();
    if (mGraphic && mGraphic->Pick(point, mSpacing) == pressed)
        FireLink(pressed);
    return true;
}

void TText::FireLink(str const& id)
{
    TModalWindow* modal = FindParentModal();
    // The button is looked up by the link's id among the enclosing modal's windows.
    TWindow* target = modal ? modal->GetChildWindow(id, -1) : nullptr;
    if (!target) {
        WriteDbg("ERROR: Command window %s not found", id.c_str());
        return;
    }
    TModalButton* button = target->GetModalButton();
    if (!button) {
        WriteDbg("ERROR: Command window %s not a derived class of TButton", id.c_str());
        return;
    }
    button->DoCommand();
}

bool TText::OnMouseMove(TPoint const& point)
{
    // When Rollover returns true, the window redraws and registers as a mouse listener.
    if (!mGraphic || !mGraphic->Rollover(&point, mSpacing))
        return false;
    Invalidate();
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->AddMouseListener(this);
    return true;
}

bool TText::OnMouseLeave()
{
    if (mGraphic) {
        // A null point clears the roll-over.
        mGraphic->Rollover(nullptr, mSpacing);
        Invalidate();
    }
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->RemoveMouseListener(this);
    return true;
}
