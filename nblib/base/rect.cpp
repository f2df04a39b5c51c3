/*
 * Computes the bounds and the overlap of two TRect values edge by edge.
 */
#include "nblib/base/rect.h"

#include <algorithm>

void TRect::Union(TRect const& a, TRect const& b) {
    // Built in a temporary, so a or b may be this very rectangle.
    TRect r;
    r.left = std::min(a.left, b.left);
    r.top = std::min(a.top, b.top);
    r.right = std::max(a.right, b.right);
    r.bottom = std::max(a.bottom, b.bottom);
    *this = r;
}

void TRect::Intersect(TRect const& a, TRect const& b) {
    TRect r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    *this = r;
}
