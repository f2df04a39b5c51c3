/*
 * Checks the vector, matrix, colour and rectangle types against hand-worked values. Matrices use
 * row vectors: a point is multiplied on the left, its x and y weight rows 0 and 1, and the last
 * row carries the translation, so in a product the left matrix acts first. Float results are
 * compared within kEps, while vector equality is exact.
 */
#include "nblib/base/colour.h"
#include "nblib/base/matrix.h"
#include "nblib/base/rect.h"
#include "nblib/base/vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.14159265358979f;
// Absolute tolerance for matrix entries and rotated points, where sine and cosine of pi/2 are not
// exact.
constexpr float kEps = 1e-5f;

// Compares one row entry by entry and tags each failure with the row index, since a whole-matrix
// mismatch is hard to read.
void ExpectRow(TMat3 const& m, int row, float a, float b, float c) {
    EXPECT_NEAR(m.m[row][0], a, kEps) << "row " << row;
    EXPECT_NEAR(m.m[row][1], b, kEps) << "row " << row;
    EXPECT_NEAR(m.m[row][2], c, kEps) << "row " << row;
}

void ExpectRow(TMat4 const& m, int row, float a, float b, float c, float d) {
    EXPECT_NEAR(m.m[row][0], a, kEps) << "row " << row;
    EXPECT_NEAR(m.m[row][1], b, kEps) << "row " << row;
    EXPECT_NEAR(m.m[row][2], c, kEps) << "row " << row;
    EXPECT_NEAR(m.m[row][3], d, kEps) << "row " << row;
}

// ---- vectors ----

TEST(Vec, ConstructionAndConversions) {
    // Default vectors are zero; wider vectors are built from narrower ones plus a component, and
    // narrowing keeps the leading components.
    TVec2 z2;
    TVec3 z3;
    TVec4 z4;
    EXPECT_TRUE(z2 == TVec2(0, 0));
    EXPECT_TRUE(z3 == TVec3(0, 0, 0));
    EXPECT_EQ(z4.w, 0.0f);
    TVec4 v4(TVec3(TVec2(1, 2), 3), 4);
    EXPECT_EQ(v4.x, 1.0f);
    EXPECT_EQ(v4.w, 4.0f);
    TVec3 back(v4);  // w dropped
    EXPECT_TRUE(back == TVec3(1, 2, 3));
    EXPECT_TRUE(TVec2(back) == TVec2(1, 2));
    TVec2 a(5, 6);
    a = a;
    EXPECT_TRUE(a == TVec2(5, 6));
}

TEST(Vec, Arithmetic) {
    // (1,2) plus (3,4) is (4,6), and halving gives (2,3).
    TVec2 a(1, 2);
    a += TVec2(3, 4);
    EXPECT_TRUE(a == TVec2(4, 6));
    a *= 0.5f;
    EXPECT_TRUE(a == TVec2(2, 3));
    EXPECT_TRUE(-a == TVec2(-2, -3));
    EXPECT_TRUE(a + TVec2(1, 1) == TVec2(3, 4));
    EXPECT_TRUE(a - TVec2(1, 1) == TVec2(1, 2));
    EXPECT_TRUE(a * 2 == TVec2(4, 6));

    TVec3 b(1, 2, 3);
    b += TVec3(1, 1, 1);
    EXPECT_TRUE(b == TVec3(2, 3, 4));
    EXPECT_TRUE(-b == TVec3(-2, -3, -4));
    EXPECT_TRUE(b - TVec3(2, 3, 4) == TVec3(0, 0, 0));
    EXPECT_TRUE(b + b == b * 2);
    // 1*4 + 2*(-5) + 3*6 = 12, and the length of (2,3,6) is the square root of 49.
    EXPECT_EQ(DotProduct(TVec3(1, 2, 3), TVec3(4, -5, 6)), 12.0f);
    EXPECT_FLOAT_EQ(TVec3(2, 3, 6).Length(), 7.0f);
}

TEST(Vec, LengthAndNormalize) {
    EXPECT_EQ(TVec2(3, 4).Length(), 5.0f);
    TVec2 v(3, 4);
    // Normalize works in place and returns the same object; (3,4) divided by its length 5 gives
    // (0.6,0.8), and a zero vector stays zero instead of turning into NaN.
    TVec2& r = v.Normalize();
    EXPECT_EQ(&r, &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    TVec2 zero;
    zero.Normalize();
    EXPECT_TRUE(zero == TVec2(0, 0));
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST(Vec, EqualityIsExactAndNaNNeverEqual) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    TVec2 n(nan, 0);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    EXPECT_FALSE(TVec3(0, nan, 0) == TVec3(0, nan, 0));
    EXPECT_TRUE(TVec2(1, 2) != TVec2(1, 2.0001f));
    EXPECT_FALSE(TVec2(1, 2) != TVec2(1, 2));
    // Comparison is per component with ==, so negative zero equals zero and any NaN component
    // makes vectors unequal.
    EXPECT_TRUE(TVec2(0.0f, 0.0f) == TVec2(-0.0f, 0.0f));
}

// ---- 3 x 3 ----

TEST(Mat3, DefaultIsIdentityAndPointTransform) {
    TMat3 id;
    ExpectRow(id, 0, 1, 0, 0);
    ExpectRow(id, 1, 0, 1, 0);
    ExpectRow(id, 2, 0, 0, 1);
    // For (1,1), x = 2 + 4 + 10 = 16 and y = 3 + 5 + 20 = 28; Multiply2x2 drops the translation
    // row, leaving (6,8).
    TMat3 m(2, 3, 99, 4, 5, 99, 10, 20, 99);
    TVec2 p = TVec2(1, 1) * m;  // column 2 never enters
    EXPECT_TRUE(p == TVec2(16, 28));
    TVec2 d = Multiply2x2(TVec2(1, 1), m);  // translation ignored
    EXPECT_TRUE(d == TVec2(6, 8));
}

TEST(Mat3, RotateKeepsTranslation) {
    TMat3 r;
    r.Rotate(kPi / 2);
    TVec2 p = TVec2(1, 0) * r;  // the x axis turns toward +y
    EXPECT_NEAR(p.x, 0, kEps);
    EXPECT_NEAR(p.y, 1, kEps);

    TMat3 t;
    t.m[2][0] = 10;
    t.m[2][1] = 20;
    // Rotating a matrix that already holds the translation (10,20) turns only the upper 2x2, so
    // (1,0) maps to (10,21).
    t.Rotate(kPi / 2);
    TVec2 q = TVec2(1, 0) * t;
    EXPECT_NEAR(q.x, 10, kEps);
    EXPECT_NEAR(q.y, 21, kEps);
    ExpectRow(t, 2, 10, 20, 1);
}

TEST(Mat3, ScaleKeepsTranslationRowAndClearsColumnTwo) {
    TMat3 m(1, 0, 7, 0, 1, 8, 5, 7, 1);
    // Scale multiplies the existing rows 0 and 1 and zeroes their column 2, hence 2 * 0.5 = 1 and
    // 2 * 3 = 6 after the second call.
    TMat3& r = m.Scale(2);
    EXPECT_EQ(&r, &m);
    ExpectRow(m, 0, 2, 0, 0);
    ExpectRow(m, 1, 0, 2, 0);
    ExpectRow(m, 2, 5, 7, 1);
    m.Scale(0.5f, 3);
    ExpectRow(m, 0, 1, 0, 0);
    ExpectRow(m, 1, 0, 6, 0);
    ExpectRow(m, 2, 5, 7, 1);
}

TEST(Mat3, Products) {
    TMat3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    TMat3 b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    TMat3 p = a * b;
    // Entry 0,0 is 1*9 + 2*6 + 3*3 = 30.
    ExpectRow(p, 0, 30, 24, 18);
    ExpectRow(p, 1, 84, 69, 54);
    ExpectRow(p, 2, 138, 114, 90);
    // A then B: transforming by the product is transforming by each in turn.
    TMat3 rot;
    rot.Rotate(0.3f);
    TMat3 move(1, 0, 0, 0, 1, 0, 4, -2, 1);
    TVec2 step = (TVec2(3, 5) * rot) * move;
    TVec2 once = TVec2(3, 5) * (rot * move);
    EXPECT_NEAR(step.x, once.x, kEps);
    EXPECT_NEAR(step.y, once.y, kEps);

    // Multiply2x2 multiplies only the upper-left 2x2 blocks, zeroes column 2 of rows 0 and 1, and
    // copies row 2 from the left operand.
    TMat3 m2 = Multiply2x2(a, b);
    ExpectRow(m2, 0, 1 * 9 + 2 * 6, 1 * 8 + 2 * 5, 0);
    ExpectRow(m2, 1, 4 * 9 + 5 * 6, 4 * 8 + 5 * 5, 0);
    ExpectRow(m2, 2, 7, 8, 9);  // a's row 2 unchanged
}

// ---- 4 x 4 ----

TEST(Mat4, IdentityScaleAndPointTransforms) {
    TMat4 m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
    TMat4& r = m.Scale(2, 2, 2);
    EXPECT_EQ(&r, &m);
    ExpectRow(m, 3, 2, 4, 6, 1);  // the translation is scaled too
    ExpectRow(m, 0, 2, 0, 0, 0);
    // (1,1,1) gives the scaled axes (2,2,2) plus the scaled translation (2,4,6), that is (4,6,8).
    TVec3 p = TVec3(1, 1, 1) * m;
    EXPECT_TRUE(p == TVec3(4, 6, 8));
    m.Identity();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);

    TMat4 proj(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 3);
    TVec3 noDivide = TVec3(1, 2, 3) * proj;  // w = 1 in, no division out
    EXPECT_TRUE(noDivide == TVec3(1, 2, 3));
    // With w = 1 the full w is 3*2 + 1*3 = 9; the TVec3 product above returns x, y and z without
    // dividing by that w.
    TVec4 full = TVec4(1, 2, 3, 1) * proj;
    EXPECT_EQ(full.w, 9.0f);
}

TEST(Mat4, Rotations) {
    TMat4 y;
    y.RotateY(kPi / 2);
    // RotateY by pi/2 turns +x toward -z.
    TVec3 p = TVec3(1, 0, 0) * y;
    EXPECT_NEAR(p.x, 0, kEps);
    EXPECT_NEAR(p.z, -1, kEps);
    TMat4 axis;
    axis.RotateAxis(TVec3(0, 1, 0), kPi / 2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(axis.m[i][j], y.m[i][j], kEps);

    // Yaw, pitch and roll one at a time match the axis rotations.
    struct Case { float yaw, pitch, roll; TVec3 axis; float angle; };
    Case const cases[] = {
        {0.7f, 0, 0, TVec3(0, 1, 0), 0.7f},
        {0, 0.4f, 0, TVec3(1, 0, 0), 0.4f},
        {0, 0, 0.9f, TVec3(0, 0, 1), 0.9f},
    };
    for (Case const& k : cases) {
        TMat4 ypr, ax;
        ypr.RotateYPR(k.yaw, k.pitch, k.roll);
        ax.RotateAxis(k.axis, k.angle);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(ypr.m[i][j], ax.m[i][j], kEps) << k.yaw << " " << k.pitch << " " << k.roll;
    }
    // Roll first, then pitch, then yaw.
    TMat4 all, parts, roll, pitch, yaw;
    all.RotateYPR(0.3f, 0.5f, 0.7f);
    roll.RotateYPR(0, 0, 0.7f);
    pitch.RotateYPR(0, 0.5f, 0);
    yaw.RotateYPR(0.3f, 0, 0);
    parts = roll * pitch * yaw;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(all.m[i][j], parts.m[i][j], kEps);
    // Rotation post-multiplies: an existing translation turns with the rest.
    TMat4 moved(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1);
    moved.RotateY(kPi / 2);
    // The translation (1,0,0) turns like +x and lands at (0,0,-1).
    ExpectRow(moved, 3, 0, 0, -1, 1);
}

TEST(Mat4, OffsetPerspective) {
    TMat4 m(5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5);
    // Every entry is overwritten, so none of the 5s survive; k is the cotangent of half the field
    // of view, and x is further divided by the aspect 4/3.
    m.OffsetPerspective(0.1f, 1000, kPi / 4, 4.0f / 3, TVec2(0, 0));
    float k = 1 / std::tan(kPi / 8);
    ExpectRow(m, 0, k * 0.75f, 0, 0, 0);
    ExpectRow(m, 1, 0, k, 0, 0);
    // Column 3 copies z into w, and z is scaled by far / (far - near) and offset by -near * far /
    // (far - near), here 1000/999.9 and -100/999.9.
    ExpectRow(m, 2, 0, 0, 1000 / 999.9f, 1);
    ExpectRow(m, 3, 0, 0, -100 / 999.9f, 0);
    // Near maps to 0 and far to 1 after the divide by w.
    for (float z : {0.1f, 1000.0f}) {
        TVec4 v = TVec4(0, 0, z, 1) * m;
        EXPECT_NEAR(v.z / v.w, z < 1 ? 0 : 1, 1e-4);
    }
    // A nonzero offset writes m[2][0] and m[2][1], whose expected values are checked exactly.
    m.OffsetPerspective(0.1f, 1000, kPi / 4, 4.0f / 3, TVec2(1, 0.5f));
    EXPECT_EQ(m.m[2][0], -10000.0f);
    EXPECT_FLOAT_EQ(m.m[2][1], 1.0f);
    m.OffsetPerspective(0.1f, 1000, kPi / 4, 4.0f / 3, TVec2(-0.5f, -1));
    EXPECT_FLOAT_EQ(m.m[2][0], -1.0f);
    EXPECT_EQ(m.m[2][1], -10000.0f);
}

// ---- colours ----

TEST(Colour, PackedConstruction) {
    EXPECT_EQ(TColor32().mValue, 0u);
    EXPECT_EQ(TColor32(0x12345678u).mValue, 0x12345678u);
    TColor32 c(0x11, 0x22, 0x33, 0x44);  // red, green, blue, alpha
    // Packed as alpha, red, green, blue from the high byte down, so 0x11, 0x22, 0x33, 0x44 becomes
    // 0x44112233.
    EXPECT_EQ(c.mValue, 0x44112233u);
    EXPECT_EQ(c.Red(), 0x11);
    EXPECT_EQ(c.Green(), 0x22);
    EXPECT_EQ(c.Blue(), 0x33);
    EXPECT_EQ(c.Alpha(), 0x44);
    // Pixel memory on this machine reads blue, green, red, alpha.
    unsigned char const* bytes = reinterpret_cast<unsigned char const*>(&c.mValue);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
}

TEST(Colour, FromFloatTruncates) {
    struct Case { TColor in; unsigned int packed; };
    // Each channel is scaled by 255 and truncated: 0.5 gives 127 (0x7F), 0.999 gives 254 and 0.2
    // gives 51 (0x33); negatives and NaN give 0, and values above 1 give 255.
    Case const cases[] = {
        {{1, 0.5f, 0, 1}, 0xFFFF7F00u},
        {{0.999f, 0.999f, 0.999f, 0.999f}, 0xFEFEFEFEu},
        {{-0.5f, 0, 0.2f, 1}, 0xFF000033u},  // negative gives 0
        {{1.5f, 2, 0, 0}, 0x00FFFF00u},  // above 1: clamped to 255
        {{std::numeric_limits<float>::quiet_NaN(), 0, 0, 1}, 0xFF000000u},
        {{1.0f / 255, 2.0f / 255, 0.5f / 255, 254.9f / 255}, 0xFE010200u},
        {{}, 0u},
    };
    for (Case const& k : cases)
        EXPECT_EQ(TColor32(k.in).mValue, k.packed) << std::hex << k.packed;
}

TEST(Colour, SettersReplaceOneByte) {
    using Setter = void (TColor32::*)(unsigned char);
    struct Case { Setter set; unsigned int alone; };
    Case const cases[] = {
        {&TColor32::SetRed, 0x00FF0000u},
        {&TColor32::SetGreen, 0x0000FF00u},
        {&TColor32::SetBlue, 0x000000FFu},
        {&TColor32::SetAlpha, 0xFF000000u},
    };
    // Setting one channel changes only its byte: SetRed with 0x5A on 0xFFFFFFFF gives 0xFF5AFFFF.
    for (Case const& k : cases) {
        TColor32 zero;
        (zero.*k.set)(255);
        EXPECT_EQ(zero.mValue, k.alone);
        TColor32 full(0xFFFFFFFFu);
        (full.*k.set)(0x5A);
        EXPECT_EQ(full.mValue, (0xFFFFFFFFu & ~k.alone) | (0x5A5A5A5Au & k.alone));
    }
}

// ---- rectangles ----

void ExpectRect(TRect const& r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(Rect, UnionAndIntersect) {
    TRect a{0, 0, 10, 10}, b{20, 20, 30, 30};
    TRect i, u;
    // Intersect takes the larger left and top and the smaller right and bottom, and Union the
    // reverse.
    i.Intersect(a, b);
    u.Union(a, b);
    ExpectRect(i, 20, 20, 10, 10);  // disjoint: left past right reads as empty
    ExpectRect(u, 0, 0, 30, 30);
    // The receiver may be one of the inputs.
    TRect c{5, -5, 15, 8};
    // (5,-5,15,8) with (0,0,10,10): max(5,0) = 5, max(-5,0) = 0, min(15,10) = 10 and min(8,10) =
    // 8.
    c.Intersect(c, a);
    ExpectRect(c, 5, 0, 10, 8);
    TRect d{5, -5, 15, 8};
    d.Union(a, d);
    ExpectRect(d, 0, -5, 15, 10);
    TURect clip{1, 2, 3, 4};
    // Check leaves an already ordered rectangle as it was, and a default TPoint is at zero.
    clip.Check();
    EXPECT_EQ(clip.right, 3u);
    TPoint p;
    EXPECT_EQ(p.x + p.y, 0);
}

}  // namespace
