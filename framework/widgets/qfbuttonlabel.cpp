// The image button's label: a text over the images in a font per state,
// with an optional overlay copy without markup and a drop shadow.
#include "framework/core/logerror.h"
#include "framework/widgets/qfbutton.h"
#include "framework/widgets/textobject.h"
#include "nblib/platform/platform.h"
#include "nblib/render/textsprite.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

// Removes tags one at a time and restarts from position 0 after each removal, because the text
// after the cut has shifted left. Each "<br>" met again on a later pass is stepped over again.
// Worked example: "a<b>c<br>d" becomes "ac<br>d". On the next pass the "<br>" is skipped, and no
// further "<" is found, so "ac<br>d" is returned.
str QFButton::StripMarkup(str const& text)
{
    str out = text;
    unsigned int pos = 0;
    for (;;) {
        unsigned int const open = out.find('<', 0, pos);
        // Either result means no "<" is left to handle, so the text is done.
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

// Builds one label per state whose font table is present; only the normal font is required. Each
// label is textwidth times the window's width wide and the window's height tall. The style's
// tables are deleted here once read, on both the failing and the succeeding path.
bool QFButton::BuildLabel(TWindowStyle& style)
{
    TRect rect;
    GetWindowRect(&rect);
    unsigned int const width = static_cast<unsigned int>(rect.right - rect.left);
    unsigned int const height = static_cast<unsigned int>(rect.bottom - rect.top);
    TLuaTable* fonts[kLabelCount] = {style.GetTable(str("font")), style.GetTable(str("fontrollover")),
                                     style.GetTable(str("fontclick")), style.GetTable(str("fontdisabled"))};
    // Deleting the tables of the other states here matters because they are not read later; the
    // null entries in the loop are harmless to delete.
    if (!fonts[kLabelNormal]) {
        LogError("fontTable", str(__FILE__), __LINE__, true);
        for (TLuaTable* font : fonts)
            delete font;
        return false;
    }
    bool const overlay = style.GetBool(str("drawtextoverlay"), false);
    bool const lineBreak = style.GetBool(str("linebreak"), false);
    TColor const shadowColour = style.GetColor(str("dropshadowcolor"), TColor{0, 0, 0, 1});
    unsigned int const shadowOffset = LuaBind::ToUnsigned(style.GetNumber(str("dropshadowoffset"), 0));
    float const textX = static_cast<float>(style.GetNumber(str("textxoffset"), 0));
    float const textY = static_cast<float>(style.GetNumber(str("textyoffset"), 0));
    // textwidth is a fraction of the button's width: 0.5 on a 200 pixel wide button gives a 100
    // pixel label.
    unsigned int const labelWidth = LuaBind::ToUnsigned(style.GetNumber(str("textwidth"), 1.0) * width);

    str const text = style.GetString(str("text"), str());
    // A text starting with "#" is shown as written, without the "#" (so "#Play" shows "Play"). Any
    // other text is looked up with nbLocalisedText.
    str shown = text.substr(1, -1);
    if (text.substr(0, 1) != str("#")) {
        shown = nbLocalisedText(text);
    }
    str const plain = StripMarkup(shown);
    TColor const noShadow{0, 0, 0, 0.5f};

    // States whose font is missing keep an empty slot; DrawLabel then falls back to the normal
    // label.
    for (int i = 0; i < kLabelCount; ++i) {
        TLuaTable* font = fonts[i];
        if (!font)
            continue;
        std::shared_ptr<TextObject> label =
            TextObject::Create(labelWidth, height, 5, font, shown, lineBreak, 0, noShadow, false, 1.0f);
        m_labels[i] = label;
        label->SetXY(textX, textY);
        // The font table holds its file in entry 1, its size in entry 2 and its colour in entry 3.
        // The overlay and shadow reuse the file and size.
        str const fontName = font->GetString(1.0, str());
        unsigned int const size = LuaBind::ToUnsigned(font->GetNumber(2.0, 0));
        // The overlay copy is drawn from the text with its markup stripped, in the font's own
        // colour, and is attached as a child of the label's sprite.
        if (overlay) {
            TColor const colour = font->GetColor(3.0, TColor{0, 0, 0, 0});
            std::shared_ptr<TextObject> copy = TextObject::Create(labelWidth, height, 5, fontName, size, colour, plain,
                                                                  lineBreak, 0, noShadow, false, 1.0f);
            label->m_textSprite->AddChild(copy->m_textSprite);
            m_labelExtras.push_back(copy);
        }
        // The shadow is the same shown text in the shadow colour, on layer -1, moved by
        // dropshadowoffset on both axes. Like the overlay, it is a child of the label's sprite.
        if (shadowOffset != 0) {
            std::shared_ptr<TextObject> shadow = TextObject::Create(
                labelWidth, height, 5, fontName, size, shadowColour, shown, lineBreak, 0, noShadow, false, 1.0f);
            shadow->m_textSprite->SetLayer(-1);
            shadow->SetXY(static_cast<float>(shadowOffset), static_cast<float>(shadowOffset));
            label->m_textSprite->AddChild(shadow->m_textSprite);
            m_labelExtras.push_back(shadow);
        }
        delete font;
    }
    return true;
}

// Picks the label by state, in the order disabled, pressed, then hovered. A state without its own
// font uses the normal label. The chosen label is drawn at the matching text offset, combined with
// the spec it is given.
void QFButton::DrawLabel(TDrawSpec const& spec)
{
    if (!m_labels[kLabelNormal])
        return;
    TDrawSpec offset;
    TVec2 const& t = StateOffset(m_textDisabledOffset, m_textClickOffset, m_textRolloverOffset);
    offset.SetPosition(t.x, t.y);
    TDrawSpec const labelSpec = offset.Combine(spec);
    TextObject* label = m_labels[kLabelNormal].get();
    if (m_disabled && m_labels[kLabelDisabled])
        label = m_labels[kLabelDisabled].get();
    else if (m_pressed && m_labels[kLabelClick])
        label = m_labels[kLabelClick].get();
    else if (m_hovered && m_labels[kLabelRollover])
        label = m_labels[kLabelRollover].get();
    label->Draw(labelSpec);
}

// Only the normal label's alpha is set; labels of the other states keep their own.
void QFButton::SetLabelAlpha(float alpha)
{
    if (m_labels[kLabelNormal])
        m_labels[kLabelNormal]->SetAlpha(alpha);
}

// Without a built label, the text goes to the engine button's own label instead. Otherwise every
// state label and every overlay and shadow copy gets the same text as given.
void QFButton::SetText(str const& text)
{
    if (!m_labels[kLabelNormal]) {
        SetLabel(text);
        return;
    }
    for (auto const& label : m_labels)
        if (label)
            label->SetText(text);
    for (auto const& extra : m_labelExtras)
        extra->SetText(text);
}

// The keys of a button's text (the load check and the authoring guide read
// them).
namespace {

// Registers the keys BuildLabel reads under "Button.label", naming "Button.engine" beside it.
nbDescriptionSchemaRegistrar const s_labelKeys({"Button.label", "Button.engine", "The text a button may carry.",
        {{"text", TKeyKind::String, false, "its text, or a string-table name"},
         {"font", TKeyKind::Table, false, "the text's font: file, size, colour"},
         {"fontrollover", TKeyKind::Table, false, "the font under the pointer"},
         {"fontclick", TKeyKind::Table, false, "the font while pressed"},
         {"fontdisabled", TKeyKind::Table, false, "the font while disabled"},
         {"drawtextoverlay", TKeyKind::Boolean, false, "the text is drawn over the pictures' top layer"},
         {"linebreak", TKeyKind::Boolean, false, "the text breaks into lines"},
         {"textwidth", TKeyKind::Number, false, "the text's width, a fraction of the button's"},
         {"textxoffset", TKeyKind::Number, false, "the text's place, pixels"},
         {"textyoffset", TKeyKind::Number, false, "the text's place, pixels"},
         {"dropshadowoffset", TKeyKind::Number, false, "the text's shadow, pixels"},
         {"dropshadowcolor", TKeyKind::Table, false, "the shadow's colour: red, green, blue, alpha from 0 to 1"}}});

}  // namespace
