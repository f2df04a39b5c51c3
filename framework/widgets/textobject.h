// TextObject: a positioned block of text in a box of fixed size, with an
// optional drop shadow. Its line height is lowered until the text fits the
// box; it moves and fades through a transform target, and it can be shown
// from a texture its owner renders the text into. It is not a window: the
// owner keeps it in a shared pointer and draws it with its own draw spec.
#pragma once

#include <memory>

#include "nblib/base/colour.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"

class TLuaTable;
class TM_Transform2D;
class TTextSprite;
class TTexture;
struct TDrawSpec;

class TextObject {
public:
    // Every flag false, every number 0, every pointer null; usable after
    // Initialize.
    TextObject();
    ~TextObject();
    TextObject(TextObject const&) = delete;
    TextObject& operator=(TextObject const&) = delete;

    static std::shared_ptr<TextObject> Create(TLuaTable* description);
    // font: entry 1 name, entry 2 size, entry 3 colour; missing entries read
    // as "", 0 and transparent black.
    static std::shared_ptr<TextObject> Create(unsigned int width, unsigned int height, unsigned int flags,
                                              TLuaTable* font, str const& text, bool allowLineBreaks,
                                              unsigned int dropShadowOffset, TColor dropShadowColour,
                                              bool drawToTexture, float textureScale);
    static std::shared_ptr<TextObject> Create(unsigned int width, unsigned int height, unsigned int flags,
                                              str const& font, unsigned int size, TColor colour, str const& text,
                                              bool allowLineBreaks, unsigned int dropShadowOffset,
                                              TColor dropShadowColour, bool drawToTexture, float textureScale);

    // Reads the description; a missing "font" table is a fatal error report
    // after which the object is built from the defaults.
    void Initialize(TLuaTable* description);
    void Initialize(unsigned int width, unsigned int height, unsigned int flags, str const& font, unsigned int size,
                    TColor colour, str const& text, bool allowLineBreaks, unsigned int dropShadowOffset,
                    TColor dropShadowColour, bool drawToTexture, float textureScale);

    // Sets the text and lowers the line height from the starting one until
    // the text fits: to one line without line breaks (not below 1), to no
    // overflow of the box with them (not below 4).
    void SetText(str const& text);

    // From the render texture when drawing to a texture (nothing until one
    // is rendered), else the text sprite with its shadow.
    void Draw(TDrawSpec const& spec);

    // Renders the text, shadow included, into a new texture of the bounds'
    // size, which Draw shows from then on. Needs a renderer outside a frame;
    // false when the texture or the render target cannot be made.
    bool RenderToTexture();

    TVec2 GetXY() const;
    void SetXY(float x, float y);
    void SetXY(TVec2 const& xy) { SetXY(xy.x, xy.y); }
    void SetAlpha(float alpha);

    bool m_allowLineBreaks = false;
    bool m_drawToTexture = false;
    unsigned int m_lineHeight = 0;
    unsigned int m_fittedLineHeight = 0;
    unsigned int m_flags = 0;
    std::shared_ptr<TTextSprite> m_textSprite;
    std::shared_ptr<TTextSprite> m_shadowSprite;
    std::shared_ptr<TTexture> m_renderTexture;
    float m_textureScale = 0;
    TRect m_bounds;
    std::shared_ptr<TM_Transform2D> m_transform;

    // The floors of the two fittings.
    static constexpr unsigned int ms_minLineHeightSingleLine = 1;
    static constexpr unsigned int ms_minLineHeightWrapped = 4;
};
