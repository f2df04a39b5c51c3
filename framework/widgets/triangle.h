// Integer triangles for hit tests, and the segment crossing test they use.
#pragma once

#include "nblib/base/rect.h"

// Whether segment p1-p2 meets segment p3-p4, in single precision after
// integer differences. Parallel lines meet only when parallelCounts is set
// and the two lines are one (every quotient of their coefficients equal and
// a number), wherever on it the segments lie. The crossing must lie within
// both segments' ranges, ends included when inclusive; a range test is
// waived on the axis along which its segment has no extent.
bool LinesIntersect(TPoint const& p1, TPoint const& p2, TPoint const& p3, TPoint const& p4, bool parallelCounts,
                    bool inclusive);

struct Triangle {
    TPoint a;
    TPoint b;
    TPoint c;

    // Inclusive bounds of the corners.
    TRect GetRectBounds() const;
    // Counts the edges crossed by a segment from p to a point outside the
    // bounds: one crossing is inside. With edgesInside a point on an edge
    // is inside.
    bool Contains(TPoint const& p, bool edgesInside) const;
    // Every corner of other inside, edges counting.
    bool Contains(Triangle const& other) const;
    void Offset(TPoint const& d);
};
