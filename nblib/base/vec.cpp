/*
 * Computes vector lengths with std::sqrt; Normalize divides by the length, skipping a zero one.
 */
#include "nblib/base/vec.h"

#include <cmath>

float TVec2::Length() const {
    return std::sqrt(x * x + y * y);
}

TVec2& TVec2::Normalize() {
    float len = Length();
    if (len != 0.0f) {
        x /= len;
        y /= len;
    }
    return *this;
}

float TVec3::Length() const {
    return std::sqrt(DotProduct(*this, *this));
}
