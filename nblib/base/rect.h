// Integer points and rectangles. Right and bottom edges are exclusive: a
// rectangle with left >= right or top >= bottom is empty.
#pragma once

struct TPoint {
    int x = 0, y = 0;
};

struct TRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    // This rectangle becomes the bounds of a and b (either may be this one).
    void Union(TRect const& a, TRect const& b);
    // This rectangle becomes the overlap of a and b (either may be this one);
    // disjoint inputs leave it empty, not normalised.
    void Intersect(TRect const& a, TRect const& b);
    // Whether the point lies in the rectangle (left and top edges in, right
    // and bottom out).
    bool Contains(TPoint const& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
};

// Clipping and fill rectangles handed to the renderer, built from a TRect
// that lies within the screen.
struct TURect {
    unsigned int left = 0, top = 0, right = 0, bottom = 0;

    // Validation hook called before the rectangle goes to the renderer.
    void Check() const {}
};
