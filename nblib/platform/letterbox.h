#pragma once
// Full screen fills the desktop at its own resolution: the game's frame is
// scaled to the largest size that keeps its shape, centred, with black bars
// beside it; pointer positions are mapped back onto the frame.

#include "nblib/base/rect.h"

// Where the frame is shown in the window, in window pixels from the top left.
struct TLetterbox {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of the frame's shape that fits the window, centred.
TLetterbox nbLetterbox(int frameWidth, int frameHeight, int windowWidth, int windowHeight);
// A window position as a frame position (outside the frame over the bars).
TPoint nbFramePoint(TLetterbox const& box, int frameWidth, int frameHeight, TPoint window);
// A frame position as the window position at the middle of its pixel.
TPoint nbWindowPoint(TLetterbox const& box, int frameWidth, int frameHeight, TPoint frame);
