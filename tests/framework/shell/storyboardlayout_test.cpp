// The story page's arithmetic: where a cell grows about, and how the cell
// with the focus pushes the others aside.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/shell/storyboardlayout.h"

namespace {

TRect R(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

void ExpectRect(TRect const& got, TRect const& want, char const* what)
{
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
}

TEST(StoryboardPivot, LiesOnTheEdgeAwayFromTheMiddleAndKeepsTheGrownCellOnThePage)
{
    struct Case {
        char const* what;
        TRect cell;
        float scale;
        float x, y;
    } const cases[] = {
        // Centre on x = 400: the edge farther from the middle.
        {"above the middle on x = 400", R(300, 50, 500, 150), 1.2f, 400, 50},
        {"below the middle on x = 400", R(300, 450, 500, 550), 1.2f, 400, 549},
        // Centre on y = 300 (a level line): only the left and right edges
        // can hold the pivot; here the left one, farther from the middle.
        {"left of the middle on y = 300", R(50, 250, 150, 350), 1.2f, 50, 300},
        // On the left edge of the page: the edge point there grows the
        // cell to the right only.
        {"on the page's left edge", R(0, 250, 100, 350), 1.5f, 0, 300},
        // Grown wider than the page: pivot x at the middle.
        {"wider than the page", R(50, 100, 750, 200), 1.5f, 400, 100},
    };
    for (Case const& c : cases) {
        TVec2 const p = nbStoryboardPivot(c.cell, c.scale);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.what;
    }
}

TEST(StoryboardPivot, GrowsAnOffPageCellBackOntoThePage)
{
    // The left edge at -40: the pivot moves so that the grown left edge
    // lies at 0, up to the truncations.
    TRect const cell = R(-40, 200, 160, 300);
    float const s = 1.25f;
    TVec2 const p = nbStoryboardPivot(cell, s);
    TRect const grown = nbStoryboardScaleAbout(cell, TPoint{int(p.x), int(p.y)}, s);
    EXPECT_NEAR(grown.left, 0, 2);
    EXPECT_LE(grown.right, 800);
}

TEST(StoryboardPivot, CentredCellOvershootsOnceAndEndsCentred)
{
    // On the middle: the pivot starts on the top edge, and the one step
    // back centres the grown cell on (400, 300). (A move of the pivot by
    // S - Cs alone would leave the centre at 355.)
    TRect const cell = R(300, 225, 500, 375);
    TVec2 const p = nbStoryboardPivot(cell, 1.5f);
    TRect const grown = nbStoryboardScaleAbout(cell, TPoint{int(p.x), int(p.y)}, 1.5f);
    EXPECT_NEAR((grown.left + grown.right) / 2, 400, 1);
    EXPECT_NEAR((grown.top + grown.bottom) / 2, 300, 1);
}

TEST(StoryboardPivot, ScaleOneAndWildScalesGiveFinitePivotsWithoutShifts)
{
    // An off-page cell at scale 1: keeping it on the page would divide by
    // 0; nothing grows, so nothing moves.
    TVec2 p = nbStoryboardPivot(R(-100, 100, 100, 200), 1.0f);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_FLOAT_EQ(p.x, -100);
    for (float s : {NAN, INFINITY, -INFINITY, 1e38f, -3.0f, 0.0f, 1.0000001f}) {
        p = nbStoryboardPivot(R(-2147483647, -5, 2147483647, 5), s);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << s;
    }
}

// The current cell of home (100, 100, 300, 250) with its pivot 100, 75 in
// from the corner grows by 1.2: 20 left and right, 15 up and down.
std::vector<StoryboardLayoutCell> PushPage(TRect other)
{
    StoryboardLayoutCell focus;
    focus.home = focus.location = R(100, 100, 300, 250);
    focus.centerX = 100;
    focus.centerY = 75;
    focus.scaleActive = 1.2f;
    StoryboardLayoutCell cell;
    cell.home = cell.location = other;
    cell.scaleActive = 1.2f;
    return {focus, cell};
}

TEST(StoryboardLayout, TheGrownCellPushesByItsGrowthWhenTheMarginOverlaps)
{
    struct Case {
        char const* what;
        TRect other;
        int buffer;
        TRect moved;
    } const cases[] = {
        {"margin 15 reaches the grown edge", R(330, 100, 500, 250), 15, R(350, 100, 520, 250)},
        {"margin 10 only touches it", R(330, 100, 500, 250), 10, R(330, 100, 500, 250)},
        {"below: pushed down by the bottom growth", R(100, 260, 300, 400), 0, R(100, 275, 300, 415)},
        {"above: pushed up by the top growth", R(100, 0, 300, 90), 0, R(100, -15, 300, 75)},
        {"left: pushed left", R(0, 100, 90, 250), 0, R(-20, 100, 70, 250)},
        {"touching edges do not push", R(320, 100, 400, 250), 0, R(320, 100, 400, 250)},
        // Beside the home and neither above nor below: horizontally.
        {"beside and overlapping vertically", R(310, 90, 400, 120), 0, R(330, 90, 420, 120)},
    };
    for (Case const& c : cases) {
        std::vector<StoryboardLayoutCell> page = PushPage(c.other);
        nbStoryboardLayout(page, 0, c.buffer);
        ExpectRect(page[1].location, c.moved, c.what);
        ExpectRect(page[0].location, page[0].home, c.what);
        EXPECT_TRUE(page[0].adjustPending && page[1].adjustPending) << c.what;
    }
}

TEST(StoryboardLayout, PushedCellsPushTheNextNearestFirstAndGoneCellsStayOut)
{
    std::vector<StoryboardLayoutCell> page = PushPage(R(330, 100, 500, 250));
    // A cell beyond the pushed one, and a gone cell in the grown cell's way.
    StoryboardLayoutCell far;
    far.home = far.location = R(525, 100, 600, 250);
    page.push_back(far);
    StoryboardLayoutCell gone;
    gone.home = gone.location = R(310, 100, 400, 250);
    gone.gone = true;
    page.push_back(gone);
    nbStoryboardLayout(page, 0, 15);
    ExpectRect(page[1].location, R(350, 100, 520, 250), "pushed by the current cell");
    // The pushed cell grew by 20 on each side: it pushes the far one on.
    ExpectRect(page[2].location, R(545, 100, 620, 250), "pushed by the pushed cell");
    ExpectRect(page[3].location, R(310, 100, 400, 250), "gone: untouched");
    EXPECT_FALSE(page[3].adjustPending);

    // No current cell: everything goes home.
    nbStoryboardLayout(page, -1, 15);
    for (StoryboardLayoutCell const& cell : page)
        ExpectRect(cell.location, cell.home, "home");
}

}  // namespace

#include <cstring>

#include "framework/core/descriptionkeys.h"
#include "framework/shell/storyboard.h"

namespace {

TEST(StoryboardKeys, TheScreenItsCellsBubblesAndLayersHaveTheirSchemas)
{
    ASSERT_NE(Storyboard::ClassId(), 0);
    TDescriptionSchema const* screen = nbFindDescriptionSchema("Storyboard");
    ASSERT_NE(screen, nullptr);
    for (char const* key : {"panelnumber", "panel", "cellinfo", "playlist", "text", "collisionbuffer"})
        EXPECT_NE(nbFindDescriptionKey(*screen, key), nullptr) << key;
    EXPECT_TRUE(nbFindDescriptionKey(*screen, "cellinfo")->required);
    for (char const* name : {"Storyboard.cell", "Storyboard.bubble", "Storyboard.layer", "Storyboard.progressionentry"})
        EXPECT_NE(nbFindDescriptionSchema(name), nullptr) << name;
    // Every nested shape a storyboard schema names is registered.
    for (TDescriptionSchema const* schema : nbDescriptionSchemas()) {
        if (std::strncmp(schema->name, "Storyboard", 10) != 0)
            continue;
        for (TDescriptionKey const& key : schema->keys) {
            if (key.shape) {
                EXPECT_NE(nbFindDescriptionSchema(key.shape), nullptr) << schema->name << "." << key.name;
            }
        }
    }
}

}  // namespace
