// framework/widgets: the image button (this file) and its labels, the slider,
// text field, text object, tool tip, overlay cursors, animated bitmaps, mask
// collision sprites, triangles and the font table of descriptions.
//
// QFButton: the framework's image button, created for the window type
// "Button". It keeps the engine button's behaviour (kinds, on state, mask,
// commands, roles, sounds, press logic) and draws its own state images, one
// per mouse state (a second set for a toggle button that is on), extra fixed
// images, offsets per state, a label in a font per state with an optional
// overlay and shadow, frame animation of animated state images, on and off
// alpha factors and an animated fade when disabled or enabled, and rotation
// by quarter turns.
#pragma once

#include <memory>
#include <vector>

#include "framework/screens/messagelistener.h"
#include "framework/motion/transform.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"
#include "nblib/window/button.h"

class TAnimatedSprite;
class TSprite;
class TextObject;

TWindow* QFButtonDynamicCreate();

class QFButton : public TButton {
public:
    // The label objects by state.
    enum { kLabelNormal = 0, kLabelRollover = 1, kLabelClick = 2, kLabelDisabled = 3, kLabelCount = 4 };

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "QFButton"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TButton::IsKindOf(id); }

    QFButton();
    ~QFButton() override;

    void Init(TWindowStyle& style) override;
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;

    void Enable(bool enable, bool animate);
    void SetAlpha(float alpha);
    void SetText(str const& text);
    bool OnMessageListener(TMessage* message);
    static bool ListenerOnMessageListener(void* button, TMessage* message);

    // The plain text of a label: every markup tag removed except "<br>"; a
    // "<" with no ">" after it removes the rest.
    static str StripMarkup(str const& text);

    std::vector<std::shared_ptr<TAnimatedSprite>> m_images;
    size_t m_current = 0;  // may lie past the list: nothing is drawn then
    std::vector<std::shared_ptr<TSprite>> m_extraImages;
    MessageListener* m_listener = nullptr;
    std::shared_ptr<TextObject> m_labels[kLabelCount];
    std::vector<std::shared_ptr<TextObject>> m_labelExtras;
    unsigned int m_clickSound = 0;
    unsigned int m_enterSound = 0;
    unsigned int m_exitSound = 0;
    unsigned int m_framePeriod = 0;
    unsigned int m_frameClock = 0;
    unsigned int m_frame = 0;
    unsigned int m_disabledFadeTime = 0;
    bool m_fadePaused = false;
    bool m_resetRequest = false;
    bool m_onMirror = false;
    bool m_disabled = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_loopAnimation = false;
    float m_onAlpha = 0.0f;
    float m_offAlpha = 0.0f;
    float m_disabledAlpha = 0.0f;
    TDrawSpec m_imageSpec;
    // Its translation is the window's place in the parent; others animate it.
    TDrawSpec m_positionSpec;
    TDrawSpec m_fadeSpec;
    TM_Transform2D m_fadeTransform{m_fadeSpec};
    TVec2 m_clickOffset, m_rolloverOffset, m_disabledOffset;
    TVec2 m_textClickOffset, m_textRolloverOffset, m_textDisabledOffset;

private:
    bool IsToggle() const { return GetButtonType() == kToggle; }
    bool IsOnOff() const { return GetButtonType() == kToggle || GetButtonType() == kRadio; }
    // Slot 1 to 6 of the state images, three further on for a toggle button
    // that is on when asked.
    void ShowSlot(unsigned int slot, bool plusThree);
    // The label (qfbuttonlabel.cpp): built at the end of the layout, drawn
    // last, faded with the on state.
    // False after a fatal fault in the label's data.
    bool BuildLabel(TWindowStyle& style);
    void DrawLabel(TDrawSpec const& spec);
    void SetLabelAlpha(float alpha);
    // The offset of the state: disabled, pressed, hovered, none.
    TVec2 const& StateOffset(TVec2 const& disabled, TVec2 const& click, TVec2 const& rollover) const;
};
