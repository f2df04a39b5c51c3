#include "framework/widgets/triangle.h"

#include <algorithm>
#include <cmath>

namespace {

// v within [a, b] or (a, b) whichever way round the ends are; always true
// when the ends are equal (the segment has no extent on this axis).
bool WithinRange(float v, int a, int b, bool inclusive)
{
    if (a == b)
        return true;
    float const lo = static_cast<float>(std::min(a, b));
    float const hi = static_cast<float>(std::max(a, b));
    return inclusive ? (lo <= v && v <= hi) : (lo < v && v < hi);
}

// Equal quotients that are numbers; an infinite or undefined one never
// matches (a segment that is a single point lies on no line).
bool SameQuotient(float a, float b)
{
    return std::isfinite(a) && std::isfinite(b) && a == b;
}

}  // namespace

bool LinesIntersect(TPoint const& p1, TPoint const& p2, TPoint const& p3, TPoint const& p4, bool parallelCounts,
                    bool inclusive)
{
    float const a1 = static_cast<float>(p2.y - p1.y);
    float const b1 = static_cast<float>(p1.x - p2.x);
    float const c1 = a1 * static_cast<float>(p1.x) + b1 * static_cast<float>(p1.y);
    float const a2 = static_cast<float>(p4.y - p3.y);
    float const b2 = static_cast<float>(p3.x - p4.x);
    float const c2 = a2 * static_cast<float>(p3.x) + b2 * static_cast<float>(p3.y);
    float const det = a1 * b2 - b1 * a2;
    if (det == 0) {
        // A single point lies on no line, whichever argument it is (its own
        // quotients would be undefined, the other segment's all zero).
        bool const degenerate = (p1.x == p2.x && p1.y == p2.y) || (p3.x == p4.x && p3.y == p4.y);
        if (!parallelCounts || degenerate)
            return false;
        float const qa = a2 / a1;
        float const qb = b2 / b1;
        float const qc = c2 / c1;
        return SameQuotient(qa, qb) && SameQuotient(qb, qc);
    }
    float const x = (b2 * c1 - b1 * c2) / det;
    float const y = (a1 * c2 - a2 * c1) / det;
    return WithinRange(x, p1.x, p2.x, inclusive) && WithinRange(x, p3.x, p4.x, inclusive) &&
           WithinRange(y, p1.y, p2.y, inclusive) && WithinRange(y, p3.y, p4.y, inclusive);
}

TRect Triangle::GetRectBounds() const
{
    return TRect{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                 std::max({a.y, b.y, c.y})};
}

bool Triangle::Contains(TPoint const& p, bool edgesInside) const
{
    TRect const r = GetRectBounds();
    if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom)
        return false;
    TPoint const o{(p.x == r.right && p.x != r.left) ? r.left - 1 : r.right + 2,
                   (p.y == r.bottom && p.y != r.top) ? r.top - 1 : r.bottom + 2};
    int crossings = 0;
    if (LinesIntersect(p, o, a, b, true, !edgesInside))
        ++crossings;
    if (LinesIntersect(p, o, a, c, true, !edgesInside))
        ++crossings;
    if (crossings == 2)
        return false;
    if (LinesIntersect(p, o, b, c, true, !edgesInside))
        ++crossings;
    return crossings == 1;
}

bool Triangle::Contains(Triangle const& other) const
{
    return Contains(other.a, true) && Contains(other.b, true) && Contains(other.c, true);
}

void Triangle::Offset(TPoint const& d)
{
    for (TPoint* corner : {&a, &b, &c}) {
        corner->x += d.x;
        corner->y += d.y;
    }
}
