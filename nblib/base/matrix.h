// 3 x 3 and 4 x 4 float matrices, stored as rows and applied to row vectors:
// v x M, so A x B applies A first; translations live in the last row.
#pragma once

#include "nblib/base/vec.h"

// The 2D affine transform: rows 0 and 1 are the linear part, row 2 the translation.
struct TMat3 {
    float m[3][3];

    TMat3();
    TMat3(float m00, float m01, float m02,
          float m10, float m11, float m12,
          float m20, float m21, float m22);

    // Scale and rotation act on the linear part only; the translation stays.
    TMat3& Scale(float s);
    TMat3& Scale(float sx, float sy);
    // Turns the x axis toward +y: clockwise on a screen whose y points down.
    TMat3& Rotate(float angle);
};

struct TMat4 {
    float m[4][4];

    TMat4();
    TMat4(float m00, float m01, float m02, float m03,
          float m10, float m11, float m12, float m13,
          float m20, float m21, float m22, float m23,
          float m30, float m31, float m32, float m33);

    TMat4& Identity();
    // Post-multiplies by diag(sx, sy, sz, 1); the translation row scales too.
    TMat4& Scale(float sx, float sy, float sz);
    // Post-multiplies by the rotation about axis (expected to be of unit length).
    TMat4& RotateAxis(TVec3 const& axis, float angle);
    TMat4& RotateY(float angle);
    // Post-multiplies by roll about z, then pitch about x, then yaw about y.
    TMat4& RotateYPR(float yaw, float pitch, float roll);
    // Replaces the matrix by a perspective projection whose centre is shifted
    // by offset; depth maps near to 0 and far to 1 after the divide by w.
    TMat4& OffsetPerspective(float zNear, float zFar, float fov, float aspect, TVec2 const& offset);
};

// The affine point transform.
TVec2 operator*(TVec2 const& v, TMat3 const& m);
// A direction: the linear part only.
TVec2 Multiply2x2(TVec2 const& v, TMat3 const& m);
// The point (x, y, z, 1); no perspective divide.
TVec3 operator*(TVec3 const& v, TMat4 const& m);
TVec4 operator*(TVec4 const& v, TMat4 const& m);
TMat3 operator*(TMat3 const& a, TMat3 const& b);
TMat4 operator*(TMat4 const& a, TMat4 const& b);
// Product of the 2 x 2 blocks; entries (0,2) and (1,2) are 0; row 2 is a's.
TMat3 Multiply2x2(TMat3 const& a, TMat3 const& b);
