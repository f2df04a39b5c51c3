// TTextSprite: a block of marked-up text in the sprite tree. It owns a text
// graphic laid out in a fixed box and draws it placed, turned, scaled and
// faded by the draw spec handed down the tree; the position names the point
// of the box its alignment flags choose. Apart from the text it is a
// sprite: it may show a texture behind the text and has children.
#pragma once

#include <memory>

#include "nblib/base/colour.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/sprite.h"

class TTextGraphic;

class TTextSprite : public TSprite {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TTextSprite::ClassId); }
    char const* GetTypeName() const override { return "TTextSprite"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || id == TSprite::ClassId(); }

    // An empty text box in the default font, line height 10, opaque black,
    // drawn in sprite mode.
    TTextSprite(unsigned int width, unsigned int height, int layer);
    ~TTextSprite() override;

    static std::shared_ptr<TTextSprite> Create(unsigned int width, unsigned int height, unsigned int flags,
                                               char const* font, unsigned int lineHeight, TColor const& colour,
                                               int layer);

    // The texture and the children, as for any sprite; the text is not
    // part of it (see GetTextBounds).
    TRect GetRect(TDrawSpec const& parent, int depth = -1) override;
    // Inside GetRect; visibility and alpha are not considered.
    bool HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold, int depth = -1) override;

    void SetText(str text);
    str GetText() const;
    void SetColor(TColor const& colour);
    void SetLineHeight(unsigned int lineHeight);
    // Alignment flags: 1 centre, 2 right, 4 middle, 8 bottom; they also
    // choose the anchor.
    void SetFlags(unsigned int flags);
    int GetLineCount() const;
    // In text-box coordinates at the combined scale.
    TRect GetTextBounds(TDrawSpec const& parent) const;
    int GetMaxScroll(TDrawSpec const& parent) const;

    TTextGraphic* GetGraphic() const { return mText; }
    TVec2 const& GetAnchor() const { return mAnchor; }

    unsigned int mWidth;
    unsigned int mHeight;
    unsigned int mTextFlags = 0;
    int mLineSpacing = 0;

protected:
    // The texture, then the text placed by the combined spec.
    void DrawSelf(TDrawSpec const& local) override;

private:
    TDrawSpec Local(TDrawSpec const& parent) const { return mDrawSpec.Combine(parent); }

    TVec2 mAnchor;
    TTextGraphic* mText;
};
