// TDrawSpec: how one drawable is drawn (transform, opacity, tint, source
// rectangle, mirroring, blend mode), and the helper that turns a quad's
// corners into screen-space vertices.
#pragma once

#include "nblib/base/colour.h"
#include "nblib/base/matrix.h"
#include "nblib/base/rect.h"
#include "nblib/base/vec.h"
#include "nblib/render/vertex.h"

enum {
    kDrawFlipH = 1,
    kDrawFlipV = 2,
    kDrawUseSrcRect = 4,
    kDrawUseCenter = 8,
};

struct TDrawSpec {
    TMat3 mMatrix;
    TVec2 mCenter;
    TColor mColor;
    float mAlpha;
    TRect mSrcRect;
    unsigned int mFlags;
    int mBlendMode;

    // Identity scaled by scale (only when it is not 1), translation set to
    // position afterwards so the scale never multiplies the position.
    explicit TDrawSpec(TVec2 const& position = TVec2(), float alpha = 1.0f, float scale = 1.0f,
                       unsigned int flags = 0);

    // The TDrawSpec this one (a child's own) is drawn with under the
    // `parent` handed down: local = mDrawSpec.Combine(parent). Own matrix
    // first, then the parent's; alphas multiplied; the parent's mirrors
    // toggle the own ones; the parent's blend mode when the own one is -1;
    // centre, colour and source rectangle stay the own ones.
    TDrawSpec Combine(TDrawSpec const& parent) const;

    // The matrix's translation: where the drawable is drawn. Setting it
    // leaves the rest of the matrix as it is.
    TVec2 Position() const { return TVec2(mMatrix.m[2][0], mMatrix.m[2][1]); }
    void SetPosition(float x, float y)
    {
        mMatrix.m[2][0] = x;
        mMatrix.m[2][1] = y;
    }
};

// For quad corner i (top-left, top-right, bottom-right, bottom-left), which
// texture-coordinate corner (0 minimum, 1 maximum) supplies u and which v.
extern int offsets[8];

// Fills four screen-space vertices: each corner is transformed by matrix and
// moved by offset; z 0.1, reciprocal w 0.5; the colour's rgb and the clamped
// alpha packed; opaque black specular; texture coordinates picked from the
// two texture corners through `offsets`. The corners are replaced by their
// transformed values.
void CreateVertsFromRect(TVec2 const& offset, TTransformedLitVert* out, TVec2* corners,
                         TVec2 const* textureCorners, TMat3 const& matrix, float alpha, TColor const& colour);

// The four corners and texture corners of a quad for an image of width w
// and height h held in a surface of sw x sh, as a sprite draw builds them.
struct TSpriteQuad {
    TVec2 corners[4];
    TVec2 tex[2];
};
TSpriteQuad nbBuildSpriteQuad(TDrawSpec const& spec, unsigned int w, unsigned int h, unsigned int sw,
                              unsigned int sh);
