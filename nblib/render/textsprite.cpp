/*
 * Wraps a text graphic in a sprite: the constructor creates the graphic in sprite mode and the
 * destructor destroys it, so the sprite owns it for its whole life. SetText, SetColor and
 * SetLineHeight pass straight through to the graphic, while SetFlags also records the flags and
 * moves the anchor to the point of the box that the alignment picks. Each draw first draws the
 * sprite's own texture, then reads position, turn and scale from the combined matrix and hands
 * them, with the anchor as the turn's origin, to the graphic. The bounds and scroll queries
 * combine the parent's spec with the sprite's own, so they get the same scale that a draw would
 * use.
 */
#include "nblib/render/textsprite.h"

#include <cmath>

#include "nblib/render/textgraphic.h"
#include "nblib/render/texture.h"

namespace {

// The horizontal scale under the parents: the length of the matrix's row 0.
float MatrixScale(TMat3 const& m)
{
    // Row 0 of a matrix that is scaled by s and then turned holds s·cos and s·sin, so its length
    // is s whatever the turn; for example, (1.2, 1.6, 0) gives 2.
    return std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
}

unsigned int AnchorPixels(float v)
{
    // The rotation origin is unsigned, so negative anchors clamp to 0 and fractions are cut, e.g.
    // 12.7 gives 12.
    return v > 0 ? static_cast<unsigned int>(v) : 0u;
}

} // namespace

TTextSprite::TTextSprite(unsigned int width, unsigned int height, int layer)
    : TSprite(layer), mWidth(width), mHeight(height),
      mText(TTextGraphic::Create(str(), width, height, 0, "", 10, TColor{0, 0, 0, 1}))
{
    mText->SetSpriteRender(true);
}

TTextSprite::~TTextSprite()
{
    // The graphic came from TTextGraphic::Create, so it goes back through Destroy.
    TTextGraphic::Destroy(mText);
    mText = nullptr;
}

std::shared_ptr<TTextSprite> TTextSprite::Create(unsigned int width, unsigned int height, unsigned int flags,
                                                 char const* font, unsigned int lineHeight, TColor const& colour,
                                                 int layer)
{
    auto sprite = std::make_shared<TTextSprite>(width, height, layer);
    sprite->SetColor(colour);
    // With zero flags the anchor stays at the zero the constructor left it at.
    if (flags)
        sprite->SetFlags(flags);
    // A null or empty font keeps the default font the constructor set.
    if (font && *font)
        sprite->mText->SetFont(font);
    sprite->SetLineHeight(lineHeight);
    return sprite;
}

void TTextSprite::DrawSelf(TDrawSpec const& local)
{
    TSprite::DrawSelf(local);
    TMat3 const& m = local.mMatrix;
    // Subtracting the anchor puts the anchored point of the box on the sprite's position; e.g.
    // kCenter with width 200 shifts the block 100 to the left.
    TVec2 position(m.m[2][0] - mAnchor.x, m.m[2][1] - mAnchor.y);
    // The turn comes from row 0 as atan2(sin, cos) in radians, converted to degrees; row (0, 1)
    // gives 90.
    float degrees = std::atan2(m.m[0][1], m.m[0][0]) / (2 * 3.14159265f) * 360.0f;
    mText->SetRotation(degrees, AnchorPixels(mAnchor.x), AnchorPixels(mAnchor.y));
    // The graphic has its own colour: the TDrawSpec's tint does not apply.
    mText->Draw(position, mHeight, MatrixScale(m), mLineSpacing, local.mAlpha, nullptr);
}

TRect TTextSprite::GetRect(TDrawSpec const& parent, int depth)
{
    return TSprite::GetRect(parent, depth);
}

bool TTextSprite::HitTest(TPoint const& point, TDrawSpec const& parent, int, int depth)
{
    TRect r = GetRect(parent, depth);
    // Right and bottom edges are outside, so a rectangle from 0 to 10 hits x from 0 to 9.
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

void TTextSprite::SetText(str text)
{
    mText->SetText(text);
}

str TTextSprite::GetText() const
{
    return mText->GetText();
}

void TTextSprite::SetColor(TColor const& colour)
{
    mText->SetColor(colour);
}

void TTextSprite::SetLineHeight(unsigned int lineHeight)
{
    mText->SetLineHeight(lineHeight);
}

void TTextSprite::SetFlags(unsigned int flags)
{
    mTextFlags = flags;
    mText->SetFlags(flags);
    // The anchor is reset first so that an earlier alignment does not linger; kCenter wins over
    // kRight and kVCenter over kBottom when both are set.
    mAnchor = TVec2();
    if (flags & TTextGraphic::kCenter)
        mAnchor.x = static_cast<float>(mWidth) * 0.5f;
    else if (flags & TTextGraphic::kRight)
        mAnchor.x = static_cast<float>(mWidth);
    if (flags & TTextGraphic::kVCenter)
        mAnchor.y = static_cast<float>(mHeight) * 0.5f;
    else if (flags & TTextGraphic::kBottom)
        mAnchor.y = static_cast<float>(mHeight);
}

int TTextSprite::GetLineCount() const
{
    return mText->GetLineCount();
}

TRect TTextSprite::GetTextBounds(TDrawSpec const& parent) const
{
    TRect rect;
    mText->GetTextBounds(&rect, MatrixScale(Local(parent).mMatrix));
    return rect;
}

int TTextSprite::GetMaxScroll(TDrawSpec const& parent) const
{
    return mText->GetMaxScroll(MatrixScale(Local(parent).mMatrix), mLineSpacing);
}
