// framework/shell: the shell screens and the illustrated story panels.
//
// The page arithmetic of the story panels, apart from any drawing so that it
// can be checked (and fuzzed) on its own: the pivot a cell grows about when it
// has the focus, and the rearrangement that keeps the grown cell from
// covering the others. Rectangles are integer screen rectangles of the 800 by
// 600 page (left, top, right, bottom; right and bottom exclusive).
#pragma once

#include <cstdint>
#include <vector>

#include "nblib/base/rect.h"
#include "nblib/base/vec.h"

// The page the cells live on.
constexpr int kStoryboardPageWidth = 800;
constexpr int kStoryboardPageHeight = 600;

// The value held at the ends of the int range: sums of rectangle edges from
// descriptions never overflow.
int nbSaturateInt(int64_t value);

// The point about which a cell at location grows by scale so that it grows
// toward the middle of the page and stays on it. Always finite: a scale that
// is not a finite number grows nothing and leaves the pivot where the edge
// search put it.
TVec2 nbStoryboardPivot(TRect const& location, float scale);

// rect grown (or shrunk) about the integer point by scale: each edge's
// distance from the point times scale, truncated toward zero. Sums that leave
// the int range are held at its ends.
TRect nbStoryboardScaleAbout(TRect const& rect, TPoint const& about, float scale);

// What the rearrangement reads and writes of a cell.
struct StoryboardLayoutCell {
    TRect home;
    TRect location;
    // The pivot less home's top-left corner.
    float centerX = 0;
    float centerY = 0;
    float scaleActive = 1;
    bool gone = false;
    bool ignoreScaleEffects = false;
    bool adjustPending = false;
};

// Rewrites the cells' locations around the current cell (an index; -1 for
// none): the current cell, grown about its pivot, pushes the cells it
// overlaps (with buffer pixels of margin) away from it, nearest first, and
// every pushed cell pushes the ones after it in turn. The current cell keeps
// its home: it grows through its own animation. Gone cells other than the
// current one stay out of it unless they ignore scale effects.
void nbStoryboardLayout(std::vector<StoryboardLayoutCell>& cells, int current, int buffer);
