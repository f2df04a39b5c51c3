// Triangle hit tests and the segment crossing test: the documented cases,
// then random triangles and points against a barycentric reference.
#include <gtest/gtest.h>

#include <random>

#include "framework/widgets/triangle.h"

namespace {

Triangle const kCorner{{10, 0}, {10, 10}, {0, 10}};

TEST(TriangleTest, BoundsOffsetAndSelfContainment)
{
    TRect const r = kCorner.GetRectBounds();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 10);
    EXPECT_TRUE(kCorner.Contains(kCorner));

    Triangle moved = kCorner;
    moved.Offset(TPoint{5, -3});
    EXPECT_EQ(moved.a.x, 15);
    EXPECT_EQ(moved.a.y, -3);
    EXPECT_EQ(moved.b.x, 15);
    EXPECT_EQ(moved.b.y, 7);
    EXPECT_EQ(moved.c.x, 5);
    EXPECT_EQ(moved.c.y, 7);
    EXPECT_FALSE(kCorner.Contains(moved));
    // A smaller one inside, one corner out.
    EXPECT_TRUE(kCorner.Contains(Triangle{{9, 2}, {8, 9}, {3, 9}}));
    EXPECT_FALSE(kCorner.Contains(Triangle{{9, 2}, {9, 9}, {1, 2}}));
}

TEST(TriangleTest, PointCases)
{
    struct Case {
        TPoint p;
        bool edgesInside;
        bool inside;
    };
    Case const cases[] = {
        {{9, 3}, true, true},     // crosses the vertical edge at (10, 6)
        {{9, 3}, false, true},
        {{4, 6}, true, true},     // on the slanted edge
        {{4, 6}, false, false},   // the slanted edge counts as well
        {{11, 5}, true, false},   // outside the bounds
        {{-1, 10}, false, false},
        {{3, 2}, true, false},    // in the bounds, beyond the slanted edge
        {{8, 9}, false, true},    // crosses the bottom edge only
        {{2, 2}, true, true},     // its segment meets the corner (10, 10): two edges, each end excluded
        {{2, 2}, false, false},   // ends included: three crossings
    };
    // A triangle of no area contains nothing, not even its own corners.
    Triangle const flat{{0, 0}, {4, 4}, {4, 4}};
    for (bool edges : {true, false}) {
        EXPECT_FALSE(flat.Contains(TPoint{2, 2}, edges));
        EXPECT_FALSE(flat.Contains(TPoint{1, 3}, edges));
    }
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " edges " << c.edgesInside);
        EXPECT_EQ(kCorner.Contains(c.p, c.edgesInside), c.inside);
    }
}

TEST(TriangleTest, SegmentCases)
{
    struct Case {
        TPoint p1, p2, p3, p4;
        bool parallelCounts, inclusive, meet;
    };
    Case const cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, false, false, true},   // cross at (5, 5)
        {{0, 0}, {10, 0}, {20, 0}, {30, 0}, true, true, false},     // horizontal: 0 / 0
        {{0, 1}, {1, 3}, {2, 5}, {3, 7}, true, true, true},         // one line, apart
        {{0, 1}, {1, 3}, {2, 5}, {3, 7}, false, true, false},
        {{0, 0}, {2, 2}, {1, 1}, {3, 3}, true, true, false},        // through the origin
        {{1, 1}, {1, 1}, {0, 3}, {2, 3}, true, true, false},        // a point
        {{1, 1}, {1, 1}, {2, 3}, {4, 7}, true, true, false},        // a point
        {{2, 3}, {4, 7}, {1, 1}, {1, 1}, true, true, false},        // a point second, either side
        {{0, 3}, {2, 3}, {1, 3}, {1, 3}, true, true, false},        // a point on the other segment
        {{0, 0}, {10, 0}, {5, -5}, {5, 5}, true, false, true},      // each range waived on its own flat axis
        {{0, 0}, {10, 0}, {5, 1}, {5, 5}, true, true, false},       // the vertical one stops above
        {{0, 0}, {10, 0}, {10, -5}, {10, 5}, true, true, true},     // touching the end
        {{0, 0}, {10, 0}, {10, -5}, {10, 5}, true, false, false},
        {{0, 0}, {10, 10}, {0, 10}, {4, 6}, true, true, false},     // stops short of (5, 5)
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Case const& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(LinesIntersect(c.p1, c.p2, c.p3, c.p4, c.parallelCounts, c.inclusive), c.meet);
    }
}

long long Cross(TPoint const& a, TPoint const& b, TPoint const& p)
{
    return static_cast<long long>(b.x - a.x) * (p.y - a.y) - static_cast<long long>(b.y - a.y) * (p.x - a.x);
}

bool OnSegment(TPoint const& a, TPoint const& b, TPoint const& p)
{
    return Cross(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

TEST(TriangleTest, RandomPointsAgreeWithBarycentricReference)
{
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> coord(-60, 60);
    int compared = 0;
    for (int n = 0; n < 20000; ++n) {
        Triangle t{{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)}};
        long long const area = Cross(t.a, t.b, t.c);
        if (area == 0)
            continue;
        TPoint const p{coord(rng), coord(rng)};
        TPoint const edges[3][2] = {{t.a, t.b}, {t.a, t.c}, {t.b, t.c}};
        bool skip = false;
        for (auto const& e : edges)
            skip = skip || OnSegment(e[0], e[1], p);
        // The test segment to the outside point: through a corner it meets
        // two edges at once, along an edge's line the line rule applies.
        TRect const r = t.GetRectBounds();
        bool const inBox = p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
        if (inBox) {
            TPoint const o{(p.x == r.right && p.x != r.left) ? r.left - 1 : r.right + 2,
                           (p.y == r.bottom && p.y != r.top) ? r.top - 1 : r.bottom + 2};
            for (TPoint const& corner : {t.a, t.b, t.c})
                skip = skip || OnSegment(p, o, corner);
            for (auto const& e : edges)
                skip = skip || (Cross(e[0], e[1], p) == 0 && Cross(e[0], e[1], o) == 0);
        }
        if (skip)
            continue;
        long long const w0 = Cross(t.b, t.c, p), w1 = Cross(t.c, t.a, p), w2 = Cross(t.a, t.b, p);
        bool const inside = area > 0 ? (w0 > 0 && w1 > 0 && w2 > 0) : (w0 < 0 && w1 < 0 && w2 < 0);
        SCOPED_TRACE(testing::Message() << "(" << t.a.x << "," << t.a.y << ") (" << t.b.x << "," << t.b.y << ") ("
                                        << t.c.x << "," << t.c.y << ") p (" << p.x << "," << p.y << ")");
        ASSERT_EQ(t.Contains(p, true), inside);
        ASSERT_EQ(t.Contains(p, false), inside);
        ++compared;
    }
    EXPECT_GT(compared, 15000);
}

}  // namespace
