// Full screen on the desktop: where the 800x600 frame is shown, and where
// pointer positions fall on it.
#include <gtest/gtest.h>

#include "nblib/platform/letterbox.h"

namespace {

TEST(Letterbox, LargestRectangleOfTheFramesShapeCentred)
{
    struct Case {
        int windowWidth, windowHeight;
        int x, y, width, height;
    } const cases[] = {
        {800, 600, 0, 0, 800, 600},       // the frame itself
        {1024, 768, 0, 0, 1024, 768},     // same shape: no bars
        {1920, 1080, 240, 0, 1440, 1080}, // wide: bars left and right
        {1366, 768, 171, 0, 1024, 768},
        {1280, 1024, 0, 32, 1280, 960},   // tall: bars above and below
        {801, 600, 0, 0, 800, 600},       // one column over: the odd pixel goes right
        {640, 480, 0, 0, 640, 480},       // smaller than the frame: scaled down
        {0, 600, 0, 0, 0, 0},             // no window: nothing
    };
    for (Case const& c : cases) {
        TLetterbox const box = nbLetterbox(800, 600, c.windowWidth, c.windowHeight);
        EXPECT_EQ((std::vector<int>{box.x, box.y, box.width, box.height}),
                  (std::vector<int>{c.x, c.y, c.width, c.height}))
            << c.windowWidth << "x" << c.windowHeight;
    }
}

TEST(Letterbox, PointerPositionsMapBackToTheFrame)
{
    TLetterbox const wide = nbLetterbox(800, 600, 1920, 1080);
    struct Case {
        int wx, wy, fx, fy;
    } const cases[] = {
        {240, 0, 0, 0},         // the frame's top-left pixel
        {1679, 1079, 799, 599}, // its bottom-right pixel
        {960, 540, 400, 300},   // the middle
        {239, 540, -1, 300},    // the bar on the left is outside the frame
        {1680, 540, 800, 300},  // and so is the one on the right
        {0, 0, -134, 0},
    };
    for (Case const& c : cases) {
        TPoint const p = nbFramePoint(wide, 800, 600, TPoint{c.wx, c.wy});
        EXPECT_EQ(p.x, c.fx) << c.wx << "," << c.wy;
        EXPECT_EQ(p.y, c.fy) << c.wx << "," << c.wy;
    }

    // Every frame position goes to the window and comes back unchanged, for
    // each shape of desktop; a window as large as the frame changes nothing.
    for (TLetterbox const& box : {wide, nbLetterbox(800, 600, 1280, 1024), nbLetterbox(800, 600, 800, 600)}) {
        for (int x = 0; x < 800; x += 7) {
            for (int y = 0; y < 600; y += 13) {
                TPoint const back = nbFramePoint(box, 800, 600, nbWindowPoint(box, 800, 600, TPoint{x, y}));
                ASSERT_EQ(back.x, x);
                ASSERT_EQ(back.y, y);
            }
        }
    }
    TPoint const same = nbWindowPoint(nbLetterbox(800, 600, 800, 600), 800, 600, TPoint{123, 456});
    EXPECT_EQ(same.x, 123);
    EXPECT_EQ(same.y, 456);
}

} // namespace
