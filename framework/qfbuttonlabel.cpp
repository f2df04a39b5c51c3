// The image button's label: a text over the images in a font per state,
// with an optional overlay copy without markup and a drop shadow.
#include "framework/logerror.h"
#include "framework/qfbutton.h"
#include "nblib/window/windowstyle.h"

str QFButton::StripMarkup(str const& text)
{
    str out = text;
    unsigned int pos = 0;
    for (;;) {
        unsigned int const open = out.find('<', 0, pos);
        if (open == ~0u || open >= out.length())
            return out;
        if (out.substr(open, 4) == str("<br>")) {
            pos = open + 4;
            continue;
        }
        unsigned int const close = out.find('>', 0, open);
        if (close == ~0u || close >= out.length())
            return out.substr(0, static_cast<int>(open));
        out = out.substr(0, static_cast<int>(open)) + out.substr(close + 1, -1);
        pos = 0;
    }
}

// Text objects join the framework with the text object itself; until then a
// button shows no label of its own, and "text" without "font" is still the
// fatal fault in the script's data.
bool QFButton::BuildLabel(TWindowStyle& style)
{
    TLuaTable* font = style.GetTable(str("font"));
    if (!font) {
        LogError("fontTable", str(__FILE__), __LINE__, true);
        return false;
    }
    delete font;
    return true;
}

void QFButton::DrawLabel(TDrawSpec const&) {}

void QFButton::SetLabelAlpha(float) {}

void QFButton::SetText(str const& text)
{
    SetLabel(text);
}
