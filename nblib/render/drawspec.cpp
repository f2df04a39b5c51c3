/*
 * Turns per-drawable draw settings into screen quads. TDrawSpec holds a 3x3 matrix whose third row
 * is the translation. Combine folds a child's spec under its parent's. nbBuildSpriteQuad lays out
 * four corners around a centre and two texture corners for an image in a surface.
 * CreateVertsFromRect then transforms those corners by a matrix into lit vertices, picking each
 * corner's u and v through the offsets table.
 */
#include "nblib/render/drawspec.h"

#include <algorithm>
#include <utility>

// Read in pairs by CreateVertsFromRect: entry 2i indexes the texture corner that gives u for quad
// corner i, and entry 2i+1 the one that gives v.
int offsets[8] = {0, 0, 1, 0, 1, 1, 0, 1};

TDrawSpec::TDrawSpec(TVec2 const& position, float alpha, float scale, unsigned int flags)
    : mColor{1, 1, 1, 1}, mAlpha(alpha), mFlags(flags), mBlendMode(-1)
{
    // The scale is applied before the translation is written, so the position stays unscaled; a
    // scale of exactly 1 leaves the identity untouched.
    if (scale != 1.0f)
        mMatrix.Scale(scale);
    mMatrix.m[2][0] = position.x;
    mMatrix.m[2][1] = position.y;
    mMatrix.m[2][2] = 1;
}

TDrawSpec TDrawSpec::Combine(TDrawSpec const& parent) const
{
    TDrawSpec s = *this;
    // Own matrix first, then the parent's, so a child's offset is placed in the parent's space and
    // then moved with the parent.
    s.mMatrix = mMatrix * parent.mMatrix;
    s.mAlpha = mAlpha * parent.mAlpha;
    // The flip bits are XORed: a child mirrored horizontally under a parent mirrored horizontally
    // comes out unmirrored. Parent bits other than the two mirrors never reach the child.
    s.mFlags = mFlags ^ (parent.mFlags & (kDrawFlipH | kDrawFlipV));
    // -1 means the child has no blend mode of its own, so it inherits the parent's, which may
    // itself be -1.
    if (mBlendMode == -1)
        s.mBlendMode = parent.mBlendMode;
    return s;
}

static unsigned char ColourByte(float c)
{
    // Only the low eight bits of the truncated value are kept.
    return static_cast<unsigned char>(static_cast<int>(c * 255.0f));
}

void CreateVertsFromRect(TVec2 const& offset, TTransformedLitVert* out, TVec2* corners,
                         TVec2 const* textureCorners, TMat3 const& matrix, float alpha, TColor const& colour)
{
    // Alpha is clamped after scaling: 1.5 gives 382, which becomes 255, and -0.2 becomes 0. The
    // colour channels go through ColourByte without any clamping.
    int a = std::min(std::max(static_cast<int>(alpha * 255.0f), 0), 255);
    TColor32 packed(ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b), static_cast<unsigned char>(a));
    for (int i = 0; i < 4; ++i) {
        // The caller's corners are overwritten with their transformed values, then moved by offset
        // only in the output vertices.
        corners[i] = corners[i] * matrix;
        out[i].x = corners[i].x + offset.x;
        out[i].y = corners[i].y + offset.y;
        out[i].z = 0.1f;
        out[i].rhw = 0.5f;
        out[i].color = packed;
        out[i].specular = TColor32(0xFF000000u);
        // With the table's pairs, corners whose u comes from the same texture corner share a u, so
        // the two texture corners alone describe the whole rectangle.
        out[i].u = textureCorners[offsets[2 * i]].x;
        out[i].v = textureCorners[offsets[2 * i + 1]].y;
    }
}

TSpriteQuad nbBuildSpriteQuad(TDrawSpec const& spec, unsigned int w, unsigned int h, unsigned int sw,
                              unsigned int sh)
{
    TRect r;
    // The source rectangle from the spec is used only when its flag is set; otherwise the whole w
    // x h image is used.
    if (spec.mFlags & kDrawUseSrcRect)
        r = spec.mSrcRect;
    else
        r = TRect{0, 0, static_cast<int>(w), static_cast<int>(h)};
    float width = static_cast<float>(r.right - r.left);
    float height = static_cast<float>(r.bottom - r.top);
    TVec2 c;
    if (spec.mFlags & kDrawUseCenter)
        c = -spec.mCenter;
    else
        c = TVec2(static_cast<float>(r.left - r.right) * 0.5f, static_cast<float>(r.top - r.bottom) * 0.5f);

    TSpriteQuad q;
    q.corners[0] = c;
    q.corners[1] = TVec2(c.x + width, c.y);
    q.corners[2] = TVec2(c.x + width, c.y + height);
    q.corners[3] = TVec2(c.x, c.y + height);
    // Mirroring swaps the corner positions, not the texture coordinates, so the image is drawn
    // reversed within the same screen rectangle.
    if (spec.mFlags & kDrawFlipV) {
        std::swap(q.corners[0].y, q.corners[2].y);
        std::swap(q.corners[1].y, q.corners[3].y);
    }
    if (spec.mFlags & kDrawFlipH) {
        std::swap(q.corners[0].x, q.corners[1].x);
        std::swap(q.corners[2].x, q.corners[3].x);
    }
    // A zero surface side counts as 1, so the texture coordinates stay in pixels rather than
    // dividing by zero.
    float fw = sw ? static_cast<float>(sw) : 1.0f;
    float fh = sh ? static_cast<float>(sh) : 1.0f;
    // For example, rectangle (0, 0, 48, 48) in a 64x64 surface gives texture corners (0, 0) and
    // (0.75, 0.75).
    q.tex[0] = TVec2(r.left / fw, r.top / fh);
    q.tex[1] = TVec2(r.right / fw, r.bottom / fh);
    return q;
}
