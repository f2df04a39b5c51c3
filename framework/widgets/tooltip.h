// ToolTip: the hover label. A line of text, optionally with a drop shadow,
// on a plain box that shows after the pointer has rested on something for a
// while, stays for a while and fades in and out through the transform
// manager. The owner calls ShowToolTip every frame the pointer is over a
// labelled thing, HideToolTip when it is not, and Update and Draw every
// frame. The box stays inside a screen rectangle, beside the pointer on the
// side the placement flags choose.
#pragma once

#include <memory>

#include "framework/motion/transform.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/render/vertex.h"

class TLuaTable;
class TSprite;
class TTextSprite;

class ToolTip {
public:
    enum State { kShown = 0, kFadingIn = 1, kFadingOut = 2, kHidden = 3 };
    // Placement: right of the point, else centred on it, else left; below,
    // else centred, else above.
    enum Position { kRight = 2, kCentreX = 1, kBelow = 8, kCentreY = 4 };

    // A table without "font" is a fatal error report; the tip then has no
    // text and never shows.
    explicit ToolTip(TLuaTable* description);
    // Removes the fade from the transform manager without calling it.
    virtual ~ToolTip();
    ToolTip(ToolTip const&) = delete;
    ToolTip& operator=(ToolTip const&) = delete;

    virtual void ShowToolTip(str const& text, TPoint const& point, bool immediately);
    virtual void HideToolTip(bool immediately);
    // The box's opacity follows the text's.
    virtual void Update(unsigned int);
    virtual void Draw();
    virtual void ShowToolTipComplete(TM_Transform*);
    virtual void HideToolTipComplete(TM_Transform*);
    // Lays the tip out at the point and starts the fade in.
    virtual void InitializeToolTip(str const& text, TPoint const& point);

    static void CallbackShowToolTipComplete(void* context, TM_Transform* transform);
    static void CallbackHideToolTipComplete(void* context, TM_Transform* transform);

    bool m_dismissed = false;
    unsigned int m_position = 0;
    str m_text;
    int m_state = kHidden;
    std::shared_ptr<TTextSprite> m_textSprite;
    std::shared_ptr<TTextSprite> m_shadowSprite;
    std::shared_ptr<TSprite> m_rootSprite;
    std::unique_ptr<TM_Transform2D> m_transform;
    TTransformedLitVert m_background[4];
    unsigned short m_indices[6] = {0, 1, 2, 0, 2, 3};
    float m_alphaScrimMax = 0;
    int m_borderWidth = 0;
    int m_borderHeight = 0;
    unsigned int m_timeInitialWait = 0;
    unsigned int m_timeVisible = 0;
    unsigned int m_timer = 0;
    unsigned int m_timeFade = 0;
    int m_minX = 0;
    int m_minY = 0;
    int m_maxX = 0;
    int m_maxY = 0;

private:
    // Replaces the running fade with one to the target alpha.
    void StartFade(float target, void (*done)(void*, TM_Transform*));
};
