/*
 * Builds and combines row-major matrices for row vectors; each in-place operation post-multiplies,
 * so its step applies after what the matrix already did. TMat3 scale and rotation go through
 * Multiply2x2 and touch only the 2 x 2 linear block, leaving the translation row intact. TMat4
 * rotations use the full product. The vector products add the translation row for points, and the
 * projection replaces the matrix rather than composing with it.
 */
#include "nblib/base/matrix.h"

#include <cmath>

TMat3::TMat3() : TMat3(1, 0, 0, 0, 1, 0, 0, 0, 1) {}

TMat3::TMat3(float m00, float m01, float m02,
             float m10, float m11, float m12,
             float m20, float m21, float m22)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

TMat3& TMat3::Scale(float s) {
    return Scale(s, s);
}

TMat3& TMat3::Scale(float sx, float sy) {
    *this = Multiply2x2(*this, TMat3(sx, 0, 0, 0, sy, 0, 0, 0, 1));
    return *this;
}

TMat3& TMat3::Rotate(float angle) {
    // e.g. a quarter turn (c 0, s 1) maps (1, 0) to row 0, which is (0, 1).
    float c = std::cos(angle), s = std::sin(angle);
    *this = Multiply2x2(*this, TMat3(c, s, 0, -s, c, 0, 0, 0, 1));
    return *this;
}

TMat4::TMat4() {
    Identity();
}

TMat4::TMat4(float m00, float m01, float m02, float m03,
             float m10, float m11, float m12, float m13,
             float m20, float m21, float m22, float m23,
             float m30, float m31, float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

TMat4& TMat4::Identity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0f : 0.0f;
    return *this;
}

TMat4& TMat4::Scale(float sx, float sy, float sz) {
    // Multiplying columns 0 to 2 by their factors equals the product with the diagonal; column 3
    // is left, as its factor is 1.
    for (int i = 0; i < 4; ++i) {
        m[i][0] *= sx;
        m[i][1] *= sy;
        m[i][2] *= sz;
    }
    return *this;
}

TMat4& TMat4::RotateAxis(TVec3 const& axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    float x = axis.x, y = axis.y, z = axis.z;
    // The axis-angle rotation written for row vectors, the transpose of the column-vector form;
    // e.g. axis (0, 1, 0) and a quarter turn map (1, 0, 0) to (0, 0, -1).
    TMat4 r(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,
            t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,
            t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,
            0, 0, 0, 1);
    *this = *this * r;
    return *this;
}

TMat4& TMat4::RotateY(float angle) {
    return RotateAxis(TVec3(0, 1, 0), angle);
}

TMat4& TMat4::RotateYPR(float yaw, float pitch, float roll) {
    float cy = std::cos(yaw), sy = std::sin(yaw);
    float cp = std::cos(pitch), sp = std::sin(pitch);
    float cr = std::cos(roll), sr = std::sin(roll);
    // The three rotations are expanded into one matrix; with all angles 0 it is the identity.
    TMat4 r(cy * cr + sy * sp * sr, cp * sr, cy * sp * sr - sy * cr, 0,
            sy * sp * cr - cy * sr, cp * cr, sy * sr + cy * sp * cr, 0,
            sy * cp, -sp, cy * cp, 0,
            0, 0, 0, 1);
    *this = *this * r;
    return *this;
}

namespace {

// Shift of the projection centre for one offset component; a component of
// magnitude 1 would divide by zero and stands for "far off to the side".
float CentreShift(float o) {
    float a = std::fabs(o);
    // e.g. offset 0.5 gives 0.5 / 0.5 = 1 and offset -0.5 gives -1.
    return a == 1.0f ? -10000.0f : o / (1 - a);
}

}  // namespace

TMat4& TMat4::OffsetPerspective(float zNear, float zFar, float fov, float aspect, TVec2 const& offset) {
    // k is the cotangent of half the field of view; e.g. fov pi/2 gives k 1.
    float k = std::cos(fov / 2) / std::sin(fov / 2);
    // With w = z from column 3, z' = depth * (z - zNear): at z = zNear this is 0 and at z = zFar
    // it is w, so 1 after the divide; the shifts in row 2 scale with z and so move every point by
    // the same amount after it.
    float depth = zFar / (zFar - zNear);
    *this = TMat4(k / aspect, 0, 0, 0,
                  0, k, 0, 0,
                  CentreShift(offset.x), CentreShift(offset.y), depth, 1,
                  0, 0, -zNear * depth, 0);
    return *this;
}

TVec2 operator*(TVec2 const& v, TMat3 const& m) {
    // Row 2 is added with weight 1, treating v as the point (x, y, 1).
    return TVec2(v.x * m.m[0][0] + v.y * m.m[1][0] + m.m[2][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1] + m.m[2][1]);
}

TVec2 Multiply2x2(TVec2 const& v, TMat3 const& m) {
    return TVec2(v.x * m.m[0][0] + v.y * m.m[1][0],
                 v.x * m.m[0][1] + v.y * m.m[1][1]);
}

TVec3 operator*(TVec3 const& v, TMat4 const& m) {
    float out[3];
    for (int j = 0; j < 3; ++j)
        out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
    return TVec3(out[0], out[1], out[2]);
}

TVec4 operator*(TVec4 const& v, TMat4 const& m) {
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
    return TVec4(out[0], out[1], out[2], out[3]);
}

TMat3 operator*(TMat3 const& a, TMat3 const& b) {
    TMat3 r;
    // r starts as the identity but each entry is overwritten.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

TMat4 operator*(TMat4 const& a, TMat4 const& b) {
    TMat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

TMat3 Multiply2x2(TMat3 const& a, TMat3 const& b) {
    TMat3 r;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j];
        // Zeroing column 2 of the linear rows keeps the result affine whatever a and b hold there.
        r.m[i][2] = 0;
    }
    // Copying a's translation unchanged is what lets Scale and Rotate leave a position where it
    // was.
    for (int j = 0; j < 3; ++j)
        r.m[2][j] = a.m[2][j];
    return r;
}
