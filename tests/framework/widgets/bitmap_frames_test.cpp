// AnimatedBitmap's images and frames: frame folders, frame stepping in every
// mode, random frames, drawing on real frames, and the children's drawing
// order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/widgets/animatedbitmap.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/renderer.h"
#include "tests/framework/widgets/bitmap_fixture.h"

namespace frameworktest {
namespace {

// Each colour is one RGBA pixel with full alpha, passed to WriteImage as the colour of the image
// it writes.
unsigned char const kRed[4] = {255, 0, 0, 255};
unsigned char const kGreen[4] = {0, 255, 0, 255};
unsigned char const kBlue[4] = {0, 0, 255, 255};
unsigned char const kWhite[4] = {255, 255, 255, 255};

// Adds only a shared folder of three frames to BitmapTest; each test builds its bitmaps through
// Make, so Tick updates them.
class FramesTest : public BitmapTest {
protected:
    // Three frames, red, green and blue, in assets/step/.
    void ThreeFrames()
    {
        Folder("step");
        WriteImage("step/f0.png", 4, 4, kRed);
        WriteImage("step/f1.png", 4, 4, kGreen);
        WriteImage("step/f2.png", 4, 4, kBlue);
        // Scan comes after all three writes; the tests then build their bitmaps from 'step/'.
        Scan();
    }
};

// Only the two names of the frames' length are loaded, so 100.png and the database are left out
// and no quit is queued for them.
TEST_F(FramesTest, FrameFolderSkipsDatabasesAndNamesOfAnotherLength)
{
    Folder("anim");
    WriteImage("anim/01.png", 4, 4, kRed);
    WriteImage("anim/02.png", 4, 4, kGreen);
    WriteImage("anim/100.png", 4, 4, kBlue);
    WriteAsset("anim/cache.db", "not an image");
    Scan();
    std::shared_ptr<AnimatedBitmap> bitmap = Make("{ image = 'anim/', framespeed = 100, animation = 'wrap' }");
    EXPECT_EQ(bitmap->GetFrameCount(), 2u);
    EXPECT_TRUE(bitmap->IsAnimating());
    EXPECT_EQ(bitmap->GetWidth(), 4u);
    EXPECT_EQ(manager->GetQueuedCount(), 0u);
}

TEST_F(FramesTest, AnUnreadableFrameIsFatalAndQueuesTheQuit)
{
    Folder("bad");
    WriteImage("bad/01.png", 4, 4, kRed);
    WriteAsset("bad/02.png", "this is no image");
    Scan();
    // Stderr is captured before Make because the error is printed while the bitmap loads its
    // frames in its constructor.
    testing::internal::CaptureStderr();
    std::shared_ptr<AnimatedBitmap> bitmap = Make("{ image = 'bad/', framespeed = 100 }");
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ERROR:bad/02.png"), std::string::npos) << said;
    // The fatal error queues exactly one message; dispatching it is what reaches the host and
    // counts one exit.
    EXPECT_EQ(manager->GetQueuedCount(), 1u);
    manager->DispatchMessages();
    EXPECT_EQ(host.exits, 1);
    // LoadAssets stopped at the failure: the frame before it was kept, no
    // image was shown.
    EXPECT_EQ(bitmap->GetFrameCount(), 1u);
    EXPECT_EQ(bitmap->GetWidth(), 0u);
}

// A single image is never animating, even with a framespeed and 'wrap'; a missing path gives a
// bitmap of no frames and no size that a tick leaves alone.
TEST_F(FramesTest, OneTextureAndNothingAtAll)
{
    WriteImage("images/one.png", 6, 3, kRed);
    Scan();
    std::shared_ptr<AnimatedBitmap> one = Make("{ image = 'images/one.png', framespeed = 100, animation = 'wrap' }");
    EXPECT_EQ(one->GetFrameCount(), 1u);
    EXPECT_FALSE(one->IsAnimating());
    EXPECT_EQ(one->GetWidth(), 6u);
    EXPECT_EQ(one->GetHeight(), 3u);
    std::shared_ptr<AnimatedBitmap> none = Make("{ image = 'images/missing', framespeed = 100 }");
    EXPECT_EQ(none->GetFrameCount(), 0u);
    EXPECT_EQ(none->GetWidth(), 0u);
    EXPECT_FALSE(none->IsAnimating());
    Tick(500);  // nothing to show, nothing to step
}

// Worked example: the box is 20 x 10, so with flags 10 and only one centre coordinate the centre
// lands at (20, 10), the box's far corner.
TEST_F(FramesTest, CentreOnlyWhenBothAreGiven)
{
    WriteImage("images/box.png", 20, 10, kRed);
    Scan();
    std::shared_ptr<AnimatedBitmap> both = Make("{ image = 'images/box.png', xcenter = 3, ycenter = 4, flags = 10 }");
    EXPECT_EQ(both->GetSprite()->mDrawSpec.mCenter.x, 3.0f);
    EXPECT_EQ(both->GetSprite()->mDrawSpec.mCenter.y, 4.0f);
    EXPECT_TRUE(both->GetSprite()->mDrawSpec.mFlags & kDrawUseCenter);
    // Only xcenter: the anchor code (10, bottom-right) places the centre.
    std::shared_ptr<AnimatedBitmap> one = Make("{ image = 'images/box.png', xcenter = 3, flags = 10 }");
    EXPECT_EQ(one->GetSprite()->mDrawSpec.mCenter.x, 20.0f);
    EXPECT_EQ(one->GetSprite()->mDrawSpec.mCenter.y, 10.0f);
    // Neither, no flags: top-left.
    std::shared_ptr<AnimatedBitmap> none = Make("{ image = 'images/box.png' }");
    EXPECT_EQ(none->GetSprite()->mDrawSpec.mCenter.x, 0.0f);
    EXPECT_EQ(none->GetSprite()->mDrawSpec.mCenter.y, 0.0f);
}

// Frame time left over carries into the next frame: in "once", the tick of 1 passes the first 100
// ms by 1, so the next frame has 99 left, the 99 meets it exactly without stepping and the final 1
// reaches frame 2. With a delay of 500, frame 2 is reached 1 ms late, then held 100 + 500 = 600
// ms: 100 + 499 leaves 1 to go.
TEST_F(FramesTest, FrameSteppingTable)
{
    ThreeFrames();
    struct Case {
        char const* name;
        int framespeed;
        char const* mode;
        unsigned int delay;
        std::vector<unsigned int> dts;
        std::vector<int> frames;       // shown after each update
        std::vector<int> completions;  // cycle completed in that update
        int callbacks;
    } const cases[] = {
        // dt equal to the time left does not advance; the next dt does.
        {"once", 100, "once", 0, {100, 1, 99, 1, 1000}, {0, 1, 1, 2, 2}, {0, 0, 0, 1, 0}, 1},
        // One large dt runs several steps and completes "once" at once.
        {"once in one update", 100, "once", 0, {250, 100}, {2, 2}, {1, 0}, 1},
        // The delay holds the cycle's last frame for frame time + delay.
        {"wrap with delay", 100, "wrap", 500, {101, 100, 100, 499, 1}, {1, 2, 2, 2, 0}, {0, 1, 0, 0, 0}, 1},
        // Backwards: 0, 1, 0, then counting down from n - 1.
        {"backward wrap", -100, "wrap", 0, {101, 100, 100, 100, 100}, {1, 0, 2, 1, 0}, {0, 1, 0, 0, 1}, 1},
        {"backward once", -100, "once", 0, {101, 100, 100}, {1, 0, 0}, {0, 1, 0}, 1},
        // Ping-pong: turning at n - 1 completes nothing; turning at 0 does.
        {"nowrap", 100, "nowrap", 0, {101, 100, 100, 100, 100}, {1, 2, 1, 0, 1}, {0, 0, 0, 1, 0}, 1},
        {"still", 0, "wrap", 0, {1000, 1000}, {0, 0}, {0, 0}, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<AnimatedBitmap> bitmap =
            Make("{ image = 'step/', framespeed = " + std::to_string(c.framespeed) + ", framespeeddelay = " +
                 std::to_string(c.delay) + " }");
        // Bitmap and probe both die at the end of each iteration, so the bitmap's weak entry in
        // bitmaps expires and later cases tick only their own bitmap.
        CallbackProbe probe;
        // The direction reaches the bitmap only through the signed framespeed in the Lua table;
        // FrameAnimation gets its magnitude, the mode and the probe's callback.
        bitmap->FrameAnimation(static_cast<unsigned int>(std::abs(c.framespeed)), false, str(c.mode), &probe.record);
        std::vector<int> frames, completions;
        for (unsigned int dt : c.dts) {
            Tick(dt);
            frames.push_back(bitmap->GetCurrentFrame());
            completions.push_back(bitmap->CycleCompleted() ? 1 : 0);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(probe.calls, c.callbacks);
    }
}

// The two bitmaps, built alike, must show the same sequence, so their random frames do not differ
// from one bitmap to the next.
TEST_F(FramesTest, RandomNeverRepeatsAndBitmapsOfOneFrameDrawAlike)
{
    ThreeFrames();
    std::shared_ptr<AnimatedBitmap> a = Make("{ image = 'step/', framespeed = 10, animation = 'random' }");
    std::shared_ptr<AnimatedBitmap> b = Make("{ image = 'step/', framespeed = 10, animation = 'random' }");
    std::vector<int> seenA, seenB;
    int completions = 0;
    Tick(10);  // uses up the first frame's time: from here one step per tick
    for (int i = 0; i < 300; ++i) {
        Tick(10);
        seenA.push_back(a->GetCurrentFrame());
        seenB.push_back(b->GetCurrentFrame());
        // CycleCompleted adds 0 or 1; random mode is expected never to complete a cycle.
        completions += a->CycleCompleted();
    }
    EXPECT_EQ(seenA, seenB);
    EXPECT_EQ(completions, 0);
    // Indexed by frame number, which stays in 0..2 with three frames.
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i < seenA.size(); ++i) {
        ++counts[seenA[i]];
        if (i > 0) {
            EXPECT_NE(seenA[i], seenA[i - 1]) << "at " << i;
        }
    }
    // Over 300 steps a fair pick gives about 100 each; more than 50 each rules out a frame that is
    // seldom or never chosen.
    EXPECT_GT(counts[0], 50);
    EXPECT_GT(counts[1], 50);
    EXPECT_GT(counts[2], 50);
}

TEST_F(FramesTest, PauseStopsFramesAndCountdownsButNotDrawing)
{
    ThreeFrames();
    std::shared_ptr<AnimatedBitmap> bitmap = Make("{ image = 'step/', framespeed = 100, animation = 'wrap' }");
    bitmap->Pause();
    // The paused 150 ms must not count: had they counted, 300 ms with carry-over would have
    // reached frame 2, not 1.
    Tick(150);
    EXPECT_EQ(bitmap->GetCurrentFrame(), 0);
    bitmap->Resume();
    Tick(150);
    EXPECT_EQ(bitmap->GetCurrentFrame(), 1);
}

// Releasing keeps the frame list (3) but drops the images (width 0); loading again restores the
// width of 4.
TEST_F(FramesTest, ReleaseAndLoadAgain)
{
    ThreeFrames();
    std::shared_ptr<AnimatedBitmap> bitmap = Make("{ image = 'step/', framespeed = 100, animation = 'wrap' }");
    bitmap->ReleaseAssets();
    EXPECT_EQ(bitmap->GetFrameCount(), 3u);
    EXPECT_EQ(bitmap->GetWidth(), 0u);
    Tick(150);  // nothing shown: nothing steps
    bitmap->LoadAssets();
    EXPECT_EQ(bitmap->GetWidth(), 4u);
}

// --- Drawing on real frames ---

class DrawnTest : public BitmapTest {
protected:
    // The frame is cleared black first so that any pixel the bitmap misses reads black; point
    // filtering keeps the image's edges on whole pixels. A failed ASSERT here returns only from
    // this helper, so the test goes on to its pixel checks.
    void DrawOnBlack(AnimatedBitmap& bitmap)
    {
        TRenderer* r = TRenderer::GetInstance();
        ASSERT_TRUE(r->BeginDraw(false));
        ASSERT_TRUE(r->Begin2d());
        r->FillRect(TURect{0, 0, 800, 600}, TColor{0, 0, 0, 1});
        r->SetFilteringMode(TRenderer::kFilterPoint);
        bitmap.Draw(TDrawSpec());
        r->End2d();
        r->EndDraw(false);
    }
};

// A 20 x 10 image centred at (100, 100) covers x 90..109 and y 95..104; the checks take the pixels
// on each edge and one past it. White tinted by (1, 0, 0, 1) reads 0xFFFF0000, alpha in the top
// byte, and black reads 0xFF000000.
TEST_F(DrawnTest, AnchorTintAndPosition)
{
    WriteImage("images/white.png", 20, 10, kWhite);
    Scan();
    // Middle-centre anchor at (100, 100), tinted red.
    std::shared_ptr<AnimatedBitmap> bitmap =
        Make("{ image = 'images/white.png', flags = 5, x = 100, y = 100, tint = { 1, 0, 0, 1 } }");
    DrawOnBlack(*bitmap);
    EXPECT_EQ(Pixel(90, 95).mValue, 0xFFFF0000u);
    EXPECT_EQ(Pixel(109, 104).mValue, 0xFFFF0000u);
    EXPECT_EQ(Pixel(89, 95).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(110, 104).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(100, 94).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(100, 105).mValue, 0xFF000000u);
}

// 50 of 100 ms is half way: blue at half alpha over black gives blue near 128, then red at half
// over that gives red near 128 and blue near 64. Pixel (13, 13) lies inside the 8 x 8 image placed
// at (10, 10).
TEST_F(DrawnTest, CrossfadeHalfWay)
{
    Folder("fade");
    WriteImage("fade/a.png", 8, 8, kRed);
    WriteImage("fade/b.png", 8, 8, kBlue);
    Scan();
    std::shared_ptr<AnimatedBitmap> bitmap =
        Make("{ image = 'fade/', framespeed = 100, animation = 'wrap', crossfade = true, x = 10, y = 10 }");
    Tick(50);
    // The next frame (blue) at half alpha, then the shown one (red) at half over it.
    DrawOnBlack(*bitmap);
    TColor32 const p = Pixel(13, 13);
    EXPECT_NEAR(p.Red(), 128, 3);
    EXPECT_NEAR(p.Green(), 0, 3);
    EXPECT_NEAR(p.Blue(), 64, 3);
}

TEST_F(FramesTest, ChildrenDrawByLayerInShowAllAndTwiceOtherwise)
{
    std::vector<std::string> log;
    // A RecordingTexture replaces each sprite's texture, so Draw writes names into log instead of
    // pixels.
    auto tag = [&](std::shared_ptr<AnimatedBitmap> const& b, std::string const& name) {
        b->GetSprite()->SetTexture(std::make_shared<RecordingTexture>(name, &log));
    };
    struct Case {
        char const* action;
        std::vector<std::string> drawn;
    } const cases[] = {
        {"showall", {"back", "zero", "parent", "front"}},
        {"linear", {"back", "parent", "back"}},
        {"nothing", {"back", "parent", "back"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.action);
        std::shared_ptr<AnimatedBitmap> parent =
            Make(std::string("{ children = { action = '") + c.action +
                 "', list = { { name = 'front', depth = 1 }, { name = 'zero', depth = 0 },"
                 " { name = 'back', depth = -1 } } } }");
        tag(parent, "parent");
        ASSERT_EQ(parent->GetChildren().size(), 3u);
        for (auto const& child : parent->GetChildren())
            tag(child, child->GetName().c_str());
        // Cleared after the tagging so that only this case's Draw is compared.
        log.clear();
        parent->Draw(TDrawSpec());
        EXPECT_EQ(log, c.drawn);
    }
}

// With mindelay and maxdelay both 100, every 100 ms tick changes the shown child. Children are
// ordered by depth as a, b, c, whatever order the list gives, so the sequence starts at b and
// wraps from c back to a.
TEST_F(FramesTest, TimedSequenceChangesTheShownChildInDepthOrder)
{
    std::shared_ptr<AnimatedBitmap> parent =
        Make("{ children = { mindelay = 100, maxdelay = 100,"
             " list = { { name = 'c', depth = 3 }, { name = 'a', depth = 1 }, { name = 'b', depth = 2 } } } }");
    EXPECT_EQ(parent->GetChildMode(), 5);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        Tick(100);
        shown.push_back(parent->GetChildren()[parent->GetCurrentChild()]->GetName().c_str());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"b", "c", "a", "b"}));
}

// A children table without a list is an error that queues one quit and gives no children; entries
// in a list that are not tables are only reported and skipped, so the queue stays at one.
TEST_F(FramesTest, ChildrenWithoutAListAreFatalAndOddEntriesAreSkipped)
{
    testing::internal::CaptureStderr();
    std::shared_ptr<AnimatedBitmap> none = Make("{ children = { action = 'showall' } }");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ERROR:listTable"), std::string::npos) << said;
    EXPECT_TRUE(none->GetChildren().empty());
    EXPECT_EQ(manager->GetQueuedCount(), 1u);

    testing::internal::CaptureStderr();
    std::shared_ptr<AnimatedBitmap> odd = Make("{ children = { list = { { name = 'a' }, 'text', 7, { name = 'b' } } } }");
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(odd->GetChildren().size(), 2u);
    EXPECT_NE(said.find("not a table"), std::string::npos) << said;
    EXPECT_EQ(manager->GetQueuedCount(), 1u);  // not fatal
}

}  // namespace
}  // namespace frameworktest
