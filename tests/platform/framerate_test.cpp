#include "nblib/platform/framerate.h"

#include <gtest/gtest.h>

TEST(FrameRateLine, SilentWhenNotEnabled) {
    TFrameRateLine line(false);
    float fps = -1;
    for (unsigned int t = 0; t < 100000; t += 100)
        EXPECT_FALSE(line.Frame(t, &fps));
    EXPECT_EQ(fps, -1);
}

// One line per fifteen frames at most, and at most one a second; the rate
// is fifteen frames over the span the ring holds.
TEST(FrameRateLine, OneLineASecondAtMost) {
    TFrameRateLine line(true);
    float fps = 0;
    int lines = 0;
    unsigned int t = 2000;
    for (int frame = 0; frame < 15 * 10; ++frame, t += 20) {
        if (line.Frame(t, &fps)) {
            ++lines;
            // 15 slots, the oldest 14 frames (280 ms) before the newest.
            EXPECT_FLOAT_EQ(fps, 15000.0f / 280.0f);
        }
    }
    // 150 frames of 20 ms: 3 s, so the lines come after the seconds pass.
    EXPECT_EQ(lines, 3);
}

TEST(FrameRateLine, NoLineForAnEmptySpan) {
    TFrameRateLine line(true);
    float fps = 0;
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE(line.Frame(5000, &fps));
}
