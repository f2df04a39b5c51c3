/*
 * Fits the game's frame into a window at the largest size that keeps its shape, and maps points
 * both ways between window and frame pixels. All scaling goes through ScaleDown, which works in 64
 * bits and rounds down.
 */
#include "nblib/platform/letterbox.h"

#include <cstdint>

namespace {

// a * b / c rounded towards minus infinity, without overflow for window sizes.
int ScaleDown(int a, int b, int c)
{
    int64_t const n = static_cast<int64_t>(a) * b;
    int64_t q = n / c;
    // Division truncates towards zero, so the quotient steps down when it was inexact and
    // negative; e.g. -800 / 1600 gives 0, made -1, so a pointer just left of the frame maps
    // outside it.
    if ((n % c != 0) && ((n < 0) != (c < 0)))
        --q;
    return static_cast<int>(q);
}

}  // namespace

TLetterbox nbLetterbox(int frameWidth, int frameHeight, int windowWidth, int windowHeight)
{
    TLetterbox box;
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return box;
    // Compare the shapes without dividing: full width when the window is
    // relatively taller than the frame, else full height.
    if (static_cast<int64_t>(windowWidth) * frameHeight <= static_cast<int64_t>(windowHeight) * frameWidth) {
        box.width = windowWidth;
        box.height = ScaleDown(windowWidth, frameHeight, frameWidth);
    } else {
        box.height = windowHeight;
        box.width = ScaleDown(windowHeight, frameWidth, frameHeight);
    }
    box.x = (windowWidth - box.width) / 2;
    box.y = (windowHeight - box.height) / 2;
    return box;
}

TPoint nbFramePoint(TLetterbox const& box, int frameWidth, int frameHeight, TPoint window)
{
    if (box.width <= 0 || box.height <= 0)
        return window;
    TPoint frame;
    frame.x = ScaleDown(window.x - box.x, frameWidth, box.width);
    frame.y = ScaleDown(window.y - box.y, frameHeight, box.height);
    return frame;
}

TPoint nbWindowPoint(TLetterbox const& box, int frameWidth, int frameHeight, TPoint frame)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return frame;
    TPoint window;
    // Scales the pixel centre, frame x + 1/2; e.g. x 1 with frame width 800 and box width 1440
    // gives 3 * 1440 / 1600 = 2.
    window.x = box.x + ScaleDown(2 * frame.x + 1, box.width, 2 * frameWidth);
    window.y = box.y + ScaleDown(2 * frame.y + 1, box.height, 2 * frameHeight);
    return window;
}
