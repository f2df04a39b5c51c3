// Draw-spec maths: construction, combination and the quad a
// sprite draw builds from a draw spec.
#include <gtest/gtest.h>

#include "nblib/render/drawspec.h"

namespace {

TDrawSpec Spec(unsigned int flags, float alpha = 1.0f, int blend = -1)
{
    // Builds a spec at the origin with unit scale, so the combination cases below differ only in
    // flags, alpha and blend mode.
    TDrawSpec s(TVec2(), alpha, 1.0f, flags);
    s.mBlendMode = blend;
    return s;
}

}  // namespace

// The position goes into row 2 as a translation and the scale onto the diagonal, so (10, 20) at
// scale 2 stays at (10, 20). By default the colour is opaque white, the blend mode is -1 and the
// source rectangle is empty.
TEST(DrawSpec, ConstructorNeverScalesThePosition)
{
    TDrawSpec s(TVec2(10, 20), 0.75f, 2.0f, 5);
    EXPECT_FLOAT_EQ(s.mMatrix.m[0][0], 2);
    EXPECT_FLOAT_EQ(s.mMatrix.m[1][1], 2);
    EXPECT_FLOAT_EQ(s.mMatrix.m[2][0], 10);
    EXPECT_FLOAT_EQ(s.mMatrix.m[2][1], 20);
    EXPECT_FLOAT_EQ(s.mMatrix.m[2][2], 1);
    EXPECT_FLOAT_EQ(s.mAlpha, 0.75f);
    EXPECT_EQ(s.mFlags, 5u);
    EXPECT_EQ(s.mBlendMode, -1);
    EXPECT_FLOAT_EQ(s.mColor.r, 1);
    EXPECT_FLOAT_EQ(s.mColor.a, 1);
    EXPECT_EQ(s.mSrcRect.right, 0);
}

// The cases show the rules of Combine: kDrawFlipH is exclusive-or'd, kDrawFlipV is kept, the
// parent's kDrawUseCenter, kDrawUseSrcRect and other bits are dropped, and the child's own flags
// are all kept. A child blend of -1 takes the parent's blend, even a parent blend of 0.
TEST(DrawSpec, CombinationTable)
{
    struct Case {
        unsigned int parentFlags, childFlags, wantFlags;
        int parentBlend, childBlend, wantBlend;
    } cases[] = {
        {kDrawFlipH, kDrawFlipH, 0, -1, -1, -1},                          // two mirrors cancel
        {kDrawFlipH | kDrawFlipV, kDrawFlipH, kDrawFlipV, 2, -1, 2},      // blend inherited
        {kDrawUseCenter, kDrawFlipH, kDrawFlipH, -1, 3, 3},               // centring not inherited
        {kDrawUseSrcRect | kDrawFlipV, 0, kDrawFlipV, 4, 1, 1},           // child's blend wins
        {0x100, 0x200 | kDrawUseCenter, 0x200 | kDrawUseCenter, 0, -1, 0},  // other parent bits dropped
    };
    for (Case const& c : cases) {
        TDrawSpec parent = Spec(c.parentFlags, 1, c.parentBlend);
        TDrawSpec child = Spec(c.childFlags, 1, c.childBlend);
        TDrawSpec s = child.Combine(parent);
        EXPECT_EQ(s.mFlags, c.wantFlags) << c.parentFlags << "/" << c.childFlags;
        EXPECT_EQ(s.mBlendMode, c.wantBlend) << c.parentBlend << "/" << c.childBlend;
    }

    // Child matrix first, then the parent's; alphas multiply; the child's
    // colour, centre and source rectangle stay its own.
    TDrawSpec parent(TVec2(100, 0), 0.5f, 2.0f, 0);
    parent.mColor = TColor{0, 0, 0, 1};
    TDrawSpec child(TVec2(10, 5), 0.5f, 1.0f, 0);
    child.mCenter = TVec2(3, 4);
    TDrawSpec s = child.Combine(parent);
    // Row vectors times the matrix, the child's matrix first: (1, 1) moves by (10, 5) to (11, 6),
    // then the parent scales by 2 and adds (100, 0), giving (122, 12).
    TVec2 p = TVec2(1, 1) * s.mMatrix;
    EXPECT_FLOAT_EQ(p.x, 100 + 2 * 11);
    EXPECT_FLOAT_EQ(p.y, 2 * 6);
    EXPECT_FLOAT_EQ(s.mAlpha, 0.25f);
    // The parent is black, but the child's default white survives.
    EXPECT_FLOAT_EQ(s.mColor.r, 1);
    EXPECT_FLOAT_EQ(s.mCenter.x, 3);

    TTransformedLitVert v[4];
    TVec2 corners[4];
    TVec2 tex[2];
    // The combined alpha of 0.25 gives 0.25 x 255 = 63.75 in the vertex colour.
    CreateVertsFromRect(TVec2(), v, corners, tex, s.mMatrix, s.mAlpha, s.mColor);
    EXPECT_EQ(v[0].color.Alpha(), 63);  // trunc(0.25 x 255)
}

// The receiver is the drawable's own spec and the argument the one handed
// down, as every drawable writes it: local = mDrawSpec.Combine(parent).
TEST(DrawSpec, CombineTakesTheParentAsArgument)
{
    TDrawSpec parent(TVec2(100, 0), 1.0f, 2.0f, 0);
    TDrawSpec own(TVec2(10, 0), 1.0f, 1.0f, kDrawUseCenter);
    own.mCenter = TVec2(5, 6);
    // The parent scales the own offset of 10 to 20 and adds its 100, giving 120. Swapped,
    // parent.Combine(own) would give 100 + 10 = 110 and would drop the centring flag.
    TDrawSpec local = own.Combine(parent);
    EXPECT_FLOAT_EQ(local.mMatrix.m[2][0], 120);
    EXPECT_FLOAT_EQ(local.mMatrix.m[0][0], 2);
    EXPECT_EQ(local.mFlags, static_cast<unsigned int>(kDrawUseCenter));
    EXPECT_FLOAT_EQ(local.mCenter.x, 5);
}

// With no centre the quad is centred on the origin at plus or minus half its size, so an odd width
// lands on half pixels. A given centre is subtracted. A source rectangle sets both the quad size
// and the texture corners. Flips swap the quad's corner positions, not the texture coordinates.
TEST(DrawSpec, QuadTable)
{
    struct Case {
        char const* what;
        unsigned int flags;
        TVec2 center;
        TRect src;
        unsigned int w, h;
        float x0, y0, x1, y1;  // corners 0 (top-left) and 2 (bottom-right)
        float u0, v0, u1, v1;  // texture corners
    } cases[] = {
        {"centred even", 0, {}, {}, 40, 20, -20, -10, 20, 10, 0, 0, 40 / 64.f, 20 / 32.f},
        {"odd width half a pixel off", 0, {}, {}, 5, 3, -2.5f, -1.5f, 2.5f, 1.5f, 0, 0, 5 / 8.f, 3 / 4.f},
        {"centre given", kDrawUseCenter, {4, 2}, {}, 40, 20, -4, -2, 36, 18, 0, 0, 40 / 64.f, 20 / 32.f},
        {"source rectangle", kDrawUseSrcRect, {}, {8, 4, 24, 12}, 40, 20, -8, -4, 8, 4, 8 / 64.f, 4 / 32.f,
         24 / 64.f, 12 / 32.f},
        {"empty source rectangle", kDrawUseSrcRect, {}, {0, 0, 0, 0}, 40, 20, 0, 0, 0, 0, 0, 0, 0, 0},
        {"flip h", kDrawFlipH, {}, {}, 40, 20, 20, -10, -20, 10, 0, 0, 40 / 64.f, 20 / 32.f},
        {"flip v", kDrawFlipV, {}, {}, 40, 20, -20, 10, 20, -10, 0, 0, 40 / 64.f, 20 / 32.f},
        {"flip both with centre", kDrawFlipH | kDrawFlipV | kDrawUseCenter, {0, 0}, {}, 4, 2, 4, 2, 0, 0, 0, 0,
         4 / 4.f, 2 / 2.f},
    };
    for (Case const& c : cases) {
        TDrawSpec spec(TVec2(), 1, 1, c.flags);
        spec.mCenter = c.center;
        spec.mSrcRect = c.src;
        // Rounds each side up to a power of two as the texture surface: 40 x 20 becomes 64 x 32, 5
        // x 3 becomes 8 x 4, and 1 stays 1. This is why u1 is 40/64.
        unsigned int sw = 1, sh = 1;
        while (sw < c.w) sw <<= 1;
        while (sh < c.h) sh <<= 1;
        TSpriteQuad q = nbBuildSpriteQuad(spec, c.w, c.h, sw, sh);
        EXPECT_FLOAT_EQ(q.corners[0].x, c.x0) << c.what;
        EXPECT_FLOAT_EQ(q.corners[0].y, c.y0) << c.what;
        EXPECT_FLOAT_EQ(q.corners[2].x, c.x1) << c.what;
        EXPECT_FLOAT_EQ(q.corners[2].y, c.y1) << c.what;
        EXPECT_FLOAT_EQ(q.tex[0].x, c.u0) << c.what;
        EXPECT_FLOAT_EQ(q.tex[0].y, c.v0) << c.what;
        EXPECT_FLOAT_EQ(q.tex[1].x, c.u1) << c.what;
        EXPECT_FLOAT_EQ(q.tex[1].y, c.v1) << c.what;
    }
}

// Corner 2 at (2, 1) is scaled by 2 to (4, 2), moved by the matrix's 10 in x and by the offset (1,
// 1), landing at (15, 3). Every vertex gets z 0.1 and rhw 0.5.
TEST(DrawSpec, VerticesFromCorners)
{
    TVec2 corners[4] = {TVec2(0, 0), TVec2(2, 0), TVec2(2, 1), TVec2(0, 1)};
    TVec2 tex[2] = {TVec2(0.1f, 0.2f), TVec2(0.3f, 0.4f)};
    TMat3 m;
    m.Scale(2);
    m.m[2][0] = 10;
    TTransformedLitVert v[4];
    // A colour whose own alpha is 0 still draws at the draw spec's alpha.
    CreateVertsFromRect(TVec2(1, 1), v, corners, tex, m, 1.0f, TColor{1, 0.5f, 0, 0});
    EXPECT_FLOAT_EQ(v[2].x, 10 + 4 + 1);
    EXPECT_FLOAT_EQ(v[2].y, 2 + 1);
    EXPECT_FLOAT_EQ(v[2].z, 0.1f);
    EXPECT_FLOAT_EQ(v[2].rhw, 0.5f);
    // Green is 0.5 x 255 = 127.5, stored as 0x7F. The alpha byte comes from the spec's 1.0, not
    // from the colour's 0.
    EXPECT_EQ(v[0].color.mValue, 0xFFFF7F00u);
    EXPECT_EQ(v[0].specular.mValue, 0xFF000000u);
    // Corners take u and v from the texture corners named by the table.
    float wantU[4] = {0.1f, 0.3f, 0.3f, 0.1f};
    float wantV[4] = {0.2f, 0.2f, 0.4f, 0.4f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].u, wantU[i]) << i;
        EXPECT_FLOAT_EQ(v[i].v, wantV[i]) << i;
    }
    // Alpha is clamped to a byte.
    CreateVertsFromRect(TVec2(), v, corners, tex, TMat3(), 2.0f, TColor{0, 0, 0, 1});
    EXPECT_EQ(v[0].color.Alpha(), 255);
    CreateVertsFromRect(TVec2(), v, corners, tex, TMat3(), -1.0f, TColor{0, 0, 0, 1});
    EXPECT_EQ(v[0].color.Alpha(), 0);
}
