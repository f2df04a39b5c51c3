/*
 * Lays out a storyboard page when one cell has the focus. nbStoryboardPivot picks the point a cell
 * grows about, so that the grown cell heads toward the page middle without passing it and stays on
 * the page. nbStoryboardScaleAbout grows a rectangle about a point, holding every edge within int.
 * nbStoryboardLayout puts the cells back home, grows the focused cell, and pushes the others away
 * from it, nearest first. Each pushed cell then pushes the cells after it. Only the cells'
 * location and adjustPending are written, and the focused cell ends back at home.
 */
#include "framework/shell/storyboardlayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "nblib/script/luabind.h"

namespace {

// The middle is a float, so an odd page size gives a half-pixel middle.
constexpr int kPageWidth = kStoryboardPageWidth;
constexpr int kPageHeight = kStoryboardPageHeight;
constexpr float kMiddleX = kPageWidth / 2.0f;
constexpr float kMiddleY = kPageHeight / 2.0f;

int Saturate(int64_t value) { return nbSaturateInt(value); }

// Toward zero; beyond int held at its ends, NaN 0 (never undefined).
int Trunc(double value) { return LuaBind::ToInt(value); }

// a + (b - a) / 2, the division truncating toward zero.
int Half(int a, int b) { return Saturate(int64_t(a) + (int64_t(b) - a) / 2); }

float Distance(float ax, float ay, float bx, float by)
{
    float const dx = ax - bx;
    float const dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

// Whether a float truncates to an int without leaving its range.
bool FitsInt(float value)
{
    // The bounds are strict because float(INT_MAX) rounds up to 2^31, which no int can hold.
    return std::isfinite(value) && value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX);
}

TRect Scaled(TRect const& rect, TVec2 const& pivot, float scale)
{
    // The pivot is truncated toward zero before scaling.
    return nbStoryboardScaleAbout(rect, TPoint{Trunc(pivot.x), Trunc(pivot.y)}, scale);
}

}  // namespace

int nbSaturateInt(int64_t value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

TRect nbStoryboardScaleAbout(TRect const& rect, TPoint const& about, float scale)
{
    auto grown = [scale](int from, int edge) {
        // Each edge's distance from the point is scaled and truncated. For example, left 100 and
        // right 200 about 150 at 1.5 become 75 and 225.
        return Trunc(static_cast<float>(static_cast<float>(int64_t(edge) - from) * scale));
    };
    TRect out;
    out.left = Saturate(int64_t(about.x) - grown(rect.left, about.x));
    out.right = Saturate(int64_t(about.x) + grown(about.x, rect.right));
    out.top = Saturate(int64_t(about.y) - grown(rect.top, about.y));
    out.bottom = Saturate(int64_t(about.y) + grown(about.y, rect.bottom));
    return out;
}

TVec2 nbStoryboardPivot(TRect const& location, float scale)
{
    // A scale that is not finite is treated as 1.
    if (!std::isfinite(scale))
        scale = 1.0f;
    float const left = static_cast<float>(location.left);
    float const top = static_cast<float>(location.top);
    // Right and bottom are exclusive, so these hold the last column and row.
    float const lastX = static_cast<float>(int64_t(location.right) - 1);
    float const lastY = static_cast<float>(int64_t(location.bottom) - 1);
    // For example, left 100 and right 301 give a centre of 200.
    float const cx = static_cast<float>(Half(location.left, location.right));
    float const cy = static_cast<float>(Half(location.top, location.bottom));

    // The edge point on the line from the middle through the cell's centre
    // that lies farthest from the middle.
    TVec2 pivot(0, 0);
    if (cx != kMiddleX) {
        // For example, on an 800x600 page with a cell at 0..100: m ≈ 0.714 and k ≈ 14.3. Of the
        // candidates, only (0, 14.3) and (99, 85) fall inside the cell, and the first is farther
        // from the middle, so the cell grows toward the middle.
        float const m = (kMiddleY - cy) / (kMiddleX - cx);
        float const k = cy - cx * m;
        TVec2 candidates[4] = {TVec2(left, left * m + k), TVec2(lastX, lastX * m + k)};
        int count = 2;
        // A level line meets no top or bottom edge (and would divide by 0).
        if (m != 0.0f) {
            candidates[count++] = TVec2((top - k) / m, top);
            candidates[count++] = TVec2((lastY - k) / m, lastY);
        }
        // Ties keep the earlier candidate. When no candidate passes, the pivot stays at (0, 0).
        float best = 0.0f;
        for (int i = 0; i < count; ++i) {
            TVec2 const& c = candidates[i];
            if (!FitsInt(c.x) || !FitsInt(c.y))
                continue;
            int const x = static_cast<int>(c.x);
            int const y = static_cast<int>(c.y);
            if (x < location.left || x >= location.right || y < location.top || y >= location.bottom)
                continue;
            float const d = Distance(c.x, c.y, kMiddleX, kMiddleY);
            if (d > best) {
                best = d;
                pivot = c;
            }
        }
    } else {
        // The centre lies on the middle column. The pivot goes to the top edge when the centre is
        // at or above the middle, otherwise to the last row.
        pivot = TVec2(kMiddleX, cy <= kMiddleY ? top : lastY);
    }

    // One step back when the grown cell would overshoot the middle: moving
    // the pivot by d moves the grown centre by d (1 - s), so the pivot moves
    // by (S - Cs) / (1 - s) to put the grown centre on the middle.
    TRect grown = Scaled(location, pivot, scale);
    float const gx = static_cast<float>(Half(grown.left, grown.right));
    float const gy = static_cast<float>(Half(grown.top, grown.bottom));
    // The grown centre is judged to overshoot when it lies farther from the old centre than the
    // middle does. A result that is not finite is dropped.
    if (scale != 1.0f && Distance(cx, cy, kMiddleX, kMiddleY) < Distance(cx, cy, gx, gy)) {
        TVec2 const moved(pivot.x + (kMiddleX - gx) / (1.0f - scale), pivot.y + (kMiddleY - gy) / (1.0f - scale));
        if (std::isfinite(moved.x) && std::isfinite(moved.y)) {
            pivot = moved;
            grown = Scaled(location, pivot, scale);
        }
    }

    // Keep the grown cell on the page: moving the pivot by d moves each grown
    // edge by d (1 - s). At scale 1 nothing grows and nothing is shifted.
    auto keep = [scale](float& at, int low, int high, int extent, float middle) {
        // A grown cell wider than the page cannot fit, so the pivot goes to the page middle on
        // that axis.
        if (int64_t(high) - low > extent) {
            at = middle;
            return;
        }
        if (scale == 1.0f)
            return;
        float shift = 0.0f;
        // For example, low -30 at scale 1.5 gives a shift of -60, which moves the left edge by +30
        // to 0.
        if (low < 0)
            shift = static_cast<float>(low) / (scale - 1.0f);
        else if (high > extent)
            shift = static_cast<float>(int64_t(high) - extent) / (scale - 1.0f);
        if (std::isfinite(at + shift))
            at += shift;
    };
    keep(pivot.x, grown.left, grown.right, kPageWidth, kMiddleX);
    keep(pivot.y, grown.top, grown.bottom, kPageHeight, kMiddleY);
    return pivot;
}

void nbStoryboardLayout(std::vector<StoryboardLayoutCell>& cells, int current, int buffer)
{
    // A current index out of range means no focus: every cell is reset and the first one pushes.
    bool const hasCurrent = current >= 0 && static_cast<size_t>(current) < cells.size();
    std::vector<size_t> work;
    for (size_t i = 0; i < cells.size(); ++i) {
        StoryboardLayoutCell const& cell = cells[i];
        // Gone cells keep their location and flag, but only while some cell has the focus.
        if (hasCurrent && i != static_cast<size_t>(current) && cell.gone && !cell.ignoreScaleEffects)
            continue;
        work.push_back(i);
    }
    for (size_t i : work) {
        cells[i].location = cells[i].home;
        // The flag makes each reset cell move at its next step.
        cells[i].adjustPending = true;
    }
    if (work.empty())
        return;

    size_t pusher = hasCurrent ? static_cast<size_t>(current) : work.front();
    // find always succeeds here, since the pusher is either the focus, which is never skipped, or
    // work's first entry.
    work.erase(std::find(work.begin(), work.end(), pusher));

    if (hasCurrent) {
        StoryboardLayoutCell& focus = cells[pusher];
        // The focused cell grows about its home top-left plus its centre offset.
        TPoint const about{Trunc(static_cast<float>(focus.location.left) + focus.centerX),
                           Trunc(static_cast<float>(focus.location.top) + focus.centerY)};
        focus.location = nbStoryboardScaleAbout(focus.location, about, focus.scaleActive);
        // Nearest first. Only strictly nearer cells overtake, so cells at the
        // same distance keep their page order.
        auto distance = [&cells, &focus](size_t i) {
            return Distance(static_cast<float>(cells[i].home.left), static_cast<float>(cells[i].home.top),
                            static_cast<float>(focus.home.left), static_cast<float>(focus.home.top));
        };
        std::stable_sort(work.begin(), work.end(),
                         [&distance](size_t a, size_t b) { return distance(a) < distance(b); });
    }

    // Growth is the saturated absolute distance of each side from its home.
    auto growth = [](int a, int b) { return Saturate(std::llabs(int64_t(a) - b)); };
    // Each round, the pusher shoves every remaining cell it touches. The nearest remaining cell
    // then becomes the pusher and leaves the list, so a cell only pushes the cells after it.
    while (!work.empty()) {
        StoryboardLayoutCell const& p = cells[pusher];
        int const gl = growth(p.location.left, p.home.left);
        int const gr = growth(p.location.right, p.home.right);
        int const gt = growth(p.location.top, p.home.top);
        int const gb = growth(p.location.bottom, p.home.bottom);
        for (size_t i : work) {
            TRect& c = cells[i].location;
            // The buffer widens the pushed cell, so a gap smaller than the buffer still counts as
            // contact.
            int64_t const overlapWidth = std::min(int64_t(c.right) + buffer, int64_t(p.location.right)) -
                                         std::max(int64_t(c.left) - buffer, int64_t(p.location.left));
            int64_t const overlapHeight = std::min(int64_t(c.bottom) + buffer, int64_t(p.location.bottom)) -
                                          std::max(int64_t(c.top) - buffer, int64_t(p.location.top));
            if (overlapWidth <= 0 || overlapHeight <= 0)
                continue;
            // The direction comes from the pusher's home. A cell overlapping that home on an axis
            // gets no push on that axis.
            int dy = 0;
            if (c.bottom < p.home.top)
                dy = -gt;
            else if (c.top > p.home.bottom)
                dy = gb;
            int dx = 0;
            if (c.left > p.home.right)
                dx = gr;
            else if (c.right < p.home.left)
                dx = -gl;
            // The larger push wins and ties go sideways. For example, dx 40 and dy -40 move the
            // cell right. When both are 0, nothing moves.
            if (std::llabs(int64_t(dx)) >= std::llabs(int64_t(dy))) {
                c.left = Saturate(int64_t(c.left) + dx);
                c.right = Saturate(int64_t(c.right) + dx);
            } else {
                c.top = Saturate(int64_t(c.top) + dy);
                c.bottom = Saturate(int64_t(c.bottom) + dy);
            }
        }
        pusher = work.front();
        work.erase(work.begin());
    }

    // The grown rectangle only served for pushing, so the focused cell itself is left at home.
    if (hasCurrent)
        cells[static_cast<size_t>(current)].location = cells[static_cast<size_t>(current)].home;
}
