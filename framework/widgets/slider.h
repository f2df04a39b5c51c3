// Slider: the framework's slider window (window type "Slider"). A rail of
// three images (top, middle, bottom) stretched to the window's length and a
// thumb the player drags along it; the value runs from 0 to 1 and is the
// thumb's place on the rail. It can show the value as a number from 0 to 99
// on the thumb, highlights the thumb under the pointer and while pressed,
// animates the thumb's frames, plays sounds, and posts a slider-value
// message to its parent whenever its value is set.
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"
#include "nblib/window/window.h"

class TAnimatedSprite;
class TSprite;
class TTextSprite;

class Slider : public TWindow {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "Slider"; }
    bool IsKindOf(intptr_t classId) const override;

    Slider();
    ~Slider() override;

    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseUp(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnMouseLeave() override;

    // Clamped to 0..1 (NaN gives 0); shows the number, moves the thumb and
    // posts a slider-value message named after the slider to its parent.
    void SetValue(float value);
    float GetValue() const;
    // Moves the thumb only: no clamping, no text, no message.
    void SetPosition(float value);

    // For the screens' walks: a disabled slider ignores the mouse; the rail
    // alpha fades the whole slider.
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsDisabled() const { return m_disabled; }
    void SetRailAlpha(float alpha) { m_railSpec.mAlpha = alpha; }
    float GetRailAlpha() const { return m_railSpec.mAlpha; }

    // Whether the mouse button is held anywhere: the flag Settings keeps
    // from the main loop's events (never without Settings). Tests may put a
    // stand-in in its place.
    static bool SettingsMouseDown();
    static inline bool (*ms_mouseDown)() = &SettingsMouseDown;

    bool m_showValue = false;
    bool m_vertical = true;
    bool m_disabled = false;
    bool m_hovered = false;
    bool m_dragging = false;
    bool m_loopAnimation = true;
    int m_railInset = 0;
    unsigned int m_frameTime = 0;
    unsigned int m_frameClock = 0;
    int m_frame = 0;
    unsigned int m_soundEnter = 0;
    unsigned int m_soundExit = 0;
    unsigned int m_soundClick = 0;
    unsigned int m_soundTick = 0;
    TDrawSpec m_thumbSpec;
    // Normal, pressed, roll-over; empty without "graphics".
    std::vector<std::shared_ptr<TAnimatedSprite>> m_thumbs;
    TAnimatedSprite* m_currentThumb = nullptr;
    std::shared_ptr<TSprite> m_railTop;
    std::shared_ptr<TSprite> m_railMiddle;
    std::shared_ptr<TSprite> m_railBottom;
    std::shared_ptr<TTextSprite> m_valueText;
    std::shared_ptr<TTextSprite> m_valueShadow;
    TDrawSpec m_railSpec;
    int m_dragOffsetX = 0;
    int m_dragOffsetY = 0;
    unsigned int m_halfThumbW = 0;
    unsigned int m_halfThumbH = 0;
    TVec2 m_textClickOffset;
    TVec2 m_textRolloverOffset;

private:
    float Length() const { return static_cast<float>(m_vertical ? GetWindowHeight() : GetWindowWidth()); }
    float& AlongRail() { return m_vertical ? m_thumbSpec.mMatrix.m[2][1] : m_thumbSpec.mMatrix.m[2][0]; }
    float AlongRail() const { return m_vertical ? m_thumbSpec.mMatrix.m[2][1] : m_thumbSpec.mMatrix.m[2][0]; }
    bool InThumb(TPoint const& point) const;
    void UseThumb(size_t index);
    static void PlaySound(unsigned int id);
};
