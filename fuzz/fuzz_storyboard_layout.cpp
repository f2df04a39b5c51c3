// The story panels' page arithmetic on any rectangles, scales and margins:
// the pivot stays finite and inside no undefined behaviour (clang's
// sanitizer catches float-to-int overflow), and the rearrangement leaves the
// current cell at its home.
#include <stddef.h>
#include <stdint.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/shell/storyboardlayout.h"

namespace {

struct Reader {
    uint8_t const* data;
    size_t size;
    template <class T>
    T Take()
    {
        T value{};
        if (size >= sizeof value) {
            std::memcpy(&value, data, sizeof value);
            data += sizeof value;
            size -= sizeof value;
        }
        return value;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A margin and the current cell's index, then per cell: a rectangle, a
    // scale and flags, as long as the input lasts (up to 16 cells).
    Reader in{data, size};
    int const buffer = in.Take<int32_t>();
    int const current = static_cast<int>(in.Take<int8_t>());
    std::vector<StoryboardLayoutCell> cells;
    while (in.size >= 4 * sizeof(int32_t) + sizeof(float) + 1 && cells.size() < 16) {
        StoryboardLayoutCell cell;
        cell.home.left = in.Take<int32_t>();
        cell.home.top = in.Take<int32_t>();
        cell.home.right = in.Take<int32_t>();
        cell.home.bottom = in.Take<int32_t>();
        cell.location = cell.home;
        cell.scaleActive = in.Take<float>();
        uint8_t const flags = in.Take<uint8_t>();
        cell.gone = flags & 1;
        cell.ignoreScaleEffects = flags & 2;
        TVec2 const pivot = nbStoryboardPivot(cell.home, cell.scaleActive);
        if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y))
            std::abort();
        cell.centerX = pivot.x - static_cast<float>(cell.home.left);
        cell.centerY = pivot.y - static_cast<float>(cell.home.top);
        cells.push_back(cell);
    }
    nbStoryboardLayout(cells, current, buffer);
    if (current >= 0 && static_cast<size_t>(current) < cells.size()) {
        TRect const& home = cells[static_cast<size_t>(current)].home;
        TRect const& location = cells[static_cast<size_t>(current)].location;
        if (home.left != location.left || home.top != location.top || home.right != location.right ||
            home.bottom != location.bottom)
            std::abort();
    }
    return 0;
}
