// The slider window built by a script on a real offscreen frame: its layout
// along and across the rail, the value and its message, dragging, hover and
// the thumb's frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/motion/deltatime.h"
#include "framework/widgets/slider.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/textsprite.h"
#include "nblib/script/message.h"
#include "tests/window/e2e_fixture.h"
#include "tests/framework/widgets/anim_strip.h"

namespace {

// Pure colours, so each rail piece and thumb can be told apart on read-back pixels.
unsigned char const kRed[4] = {255, 0, 0, 255};
unsigned char const kGreen[4] = {0, 255, 0, 255};
unsigned char const kBlue[4] = {0, 0, 255, 255};
unsigned char const kWhite[4] = {255, 255, 255, 255};
unsigned char const kGrey[4] = {128, 128, 128, 255};

// Each test writes its own main script and runs it on the fixture's offscreen frame.
class SliderTest : public e2e::ScriptWindowTest {
protected:
    void SetUp() override
    {
        e2e::ScriptWindowTest::SetUp();
        // Registered so the script's Slider constructor builds this class.
        manager->AddWindowType(str("Slider"), Slider::ClassId());
        // Rail: 10 wide, end pieces 4 long, middle 2; thumbs 12 x 12.
        WriteImage("images/railtop.png", 10, 4, kRed);
        WriteImage("images/railmiddle.png", 10, 2, kGreen);
        WriteImage("images/railbottom.png", 10, 4, kBlue);
        // Build lists the three thumbs in this order, and the tests read them from m_thumbs as
        // normal, pressed and hovered.
        WriteImage("images/thumb.png", 12, 12, kWhite);
        WriteImage("images/thumbdown.png", 12, 12, kGrey);
        WriteImage("images/thumbover.png", 12, 12, kGreen);
    }

    // A slider in a panel at (100, 100) built by the main script.
    Slider* Build(std::string const& keys)
    {
        // The script pushes the modal, builds the panel at (100, 100) holding the slider, then
        // waits for a message so the modal stays up while the test runs.
        WriteAsset("scripts/mainloop.lua",
                   "return function()\n"
                   "  PushModal( 'title' )\n"
                   "  MakeDialog{ Window{ name = 'panel', x = 100, y = 100, w = 600, h = 400,\n"
                   "      Slider{ name = 'level', railtop = 'images/railtop.png', railmiddle = 'images/railmiddle.png',\n"
                   "              railbottom = 'images/railbottom.png',\n"
                   "              graphics = { 'images/thumb.png', 'images/thumbdown.png', 'images/thumbover.png' },\n"
                   "              " + keys + " } } }\n"
                   "  WaitForMessage()\n"
                   "end\n");
        // Scan picks up the script and images just written before the script runs.
        Scan();
        EXPECT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
        // Two frames let the script run and the dialog lay out.
        Frames(2);
        // The slider is looked up by name under the top modal; callers stop on a null result.
        TWindow* window = manager->GetTopModalWindow()->GetChildWindow(str("level"), -1);
        EXPECT_TRUE(window && window->IsKindOf(Slider::ClassId()));
        return static_cast<Slider*>(window);
    }

    static bool Is(TColor32 c, int r, int g, int b)
    {
        // Each channel may be off from the target by up to 7.
        return std::abs(c.Red() - r) < 8 && std::abs(c.Green() - g) < 8 && std::abs(c.Blue() - b) < 8;
    }
};

TEST_F(SliderTest, HorizontalLayoutOnPixels)
{
    Slider* slider = Build("x = 50, y = 60, w = 200, h = 20, xoffset = 10");
    ASSERT_TRUE(slider);
    // A 200 x 20 window is wider than tall, so the rail runs horizontally.
    EXPECT_FALSE(slider->m_vertical);
    EXPECT_TRUE(slider->IsKindOf(TWindow::ClassId()));
    EXPECT_STREQ(slider->GetTypeName(), "Slider");
    // Thickness 10, thumb centre across at 5, half thumb 6: one pixel
    // before; after is the room below the thumb (10 - 5 - 6, none). The
    // window becomes 11 high and moves up by 1.
    EXPECT_EQ(slider->GetWindowWidth(), 200);
    EXPECT_EQ(slider->GetWindowHeight(), 11);
    EXPECT_EQ(slider->GetRect().left, 50);
    EXPECT_EQ(slider->GetRect().top, 59);
    // Across, the thumb centre sits at half its 12 texels, 6. Along, it sits at 100, halfway
    // between xoffset 10 and 200 - 10.
    EXPECT_FLOAT_EQ(slider->m_thumbSpec.mMatrix.m[2][1], 6);
    EXPECT_FLOAT_EQ(slider->m_thumbSpec.mMatrix.m[2][0], 100);

    slider->SetPosition(0);
    // Position 0 puts the thumb centre at the xoffset, 10.
    EXPECT_FLOAT_EQ(slider->m_thumbSpec.mMatrix.m[2][0], 10);
    Draw();
    // Screen origin of the window: (150, 159). Rail across y 160..169:
    // bottom image over x 0..4, top image over 196..200, middle between.
    int const ox = 150, oy = 159;
    // The samples sit at oy + 5, mid-rail, near each end and in the middle.
    EXPECT_TRUE(Is(Pixel(ox + 1, oy + 5), 0, 0, 255)) << std::hex << Pixel(ox + 1, oy + 5).mValue;
    EXPECT_TRUE(Is(Pixel(ox + 198, oy + 5), 255, 0, 0)) << std::hex << Pixel(ox + 198, oy + 5).mValue;
    EXPECT_TRUE(Is(Pixel(ox + 100, oy + 5), 0, 255, 0)) << std::hex << Pixel(ox + 100, oy + 5).mValue;
    // The thumb, white, centred on (10, 6).
    EXPECT_TRUE(Is(Pixel(ox + 10, oy + 6), 255, 255, 255)) << std::hex << Pixel(ox + 10, oy + 6).mValue;
    // x 30 is 20 from the thumb centre, beyond its half-width of 6.
    EXPECT_FALSE(Is(Pixel(ox + 30, oy + 6), 255, 255, 255));
}

TEST_F(SliderTest, VerticalLayoutAndSquare)
{
    // Taller than wide, so vertical. The layout across matches the horizontal case: width 11, and
    // left moved by 1 to 49.
    Slider* slider = Build("x = 50, y = 60, w = 20, h = 200");
    ASSERT_TRUE(slider);
    EXPECT_TRUE(slider->m_vertical);
    EXPECT_EQ(slider->GetWindowHeight(), 200);
    EXPECT_EQ(slider->GetWindowWidth(), 11);
    EXPECT_EQ(slider->GetRect().left, 49);
    EXPECT_FLOAT_EQ(slider->m_thumbSpec.mMatrix.m[2][0], 6);
    Draw();
    // Screen origin is the panel (100, 100) plus (49, 60).
    int const ox = 149, oy = 160;
    // Unlike the horizontal rail, the top image lies at the start and the bottom image at the far
    // end.
    EXPECT_TRUE(Is(Pixel(ox + 5, oy + 1), 255, 0, 0)) << std::hex << Pixel(ox + 5, oy + 1).mValue;
    EXPECT_TRUE(Is(Pixel(ox + 5, oy + 198), 0, 0, 255)) << std::hex << Pixel(ox + 5, oy + 198).mValue;
    EXPECT_TRUE(Is(Pixel(ox + 5, oy + 50), 0, 255, 0)) << std::hex << Pixel(ox + 5, oy + 50).mValue;
}

TEST_F(SliderTest, SquareIsVertical)
{
    // Equal width and height also give a vertical slider.
    Slider* slider = Build("x = 50, y = 60, w = 20, h = 20");
    ASSERT_TRUE(slider);
    EXPECT_TRUE(slider->m_vertical);
}

TEST_F(SliderTest, ValuesTextsAndMessages)
{
    // The font and shadow offset make the value and shadow texts; flags is passed on as the script
    // gives it.
    Slider* slider = Build("x = 50, y = 60, w = 200, h = 20, xoffset = 10, showvalue = true, flags = 5,"
                           " font = { 'fonts/sans.mvec', 10, { 0, 0, 0, 1 } }, dropshadowoffset = 1");
    ASSERT_TRUE(slider && slider->m_valueText && slider->m_valueShadow);
    EXPECT_EQ(slider->m_valueShadow->mLayer, -1);
    struct Case {
        float value;
        char const* text;
        float x;
    };
    // Values outside 0..1 clamp, so 1.5 acts as 1 and -2 as 0, and NaN acts as 0. The thumb sits
    // at 10 + value * 180: 0.5 gives 100 and 1 gives 190.
    Case const cases[] = {{1.5f, "99", 190}, {-2, "0", 10}, {0.5f, "49", 100}, {NAN, "0", 10}, {1, "99", 190}};
    for (Case const& c : cases) {
        size_t const queued = manager->GetQueuedCount();
        slider->SetValue(c.value);
        EXPECT_EQ(slider->m_valueText->GetText(), str(c.text));
        EXPECT_EQ(slider->m_valueShadow->GetText(), str(c.text));
        EXPECT_FLOAT_EQ(slider->m_thumbSpec.mMatrix.m[2][0], c.x);
        // Each SetValue queues exactly one message, even one clamped to the value already held (1
        // after 1.5).
        EXPECT_EQ(manager->GetQueuedCount(), queued + 1);
    }
    // GetValue reads back from the thumb's place: (100 - 10) / 180 = 0.5.
    slider->m_thumbSpec.mMatrix.m[2][0] = 100;
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    // SetPosition posts nothing.
    size_t const queued = manager->GetQueuedCount();
    // Unlike SetValue, SetPosition queues no message.
    slider->SetPosition(0.25f);
    EXPECT_EQ(manager->GetQueuedCount(), queued);
}

TEST_F(SliderTest, DragHoverAndDisabled)
{
    Slider* slider = Build("x = 50, y = 60, w = 200, h = 20, xoffset = 10");
    ASSERT_TRUE(slider);
    // The points below are in window coordinates, the frame the thumb spec uses.
    slider->SetPosition(0.5f);  // thumb centre (100, 6), box 94..105 x 0..11
    TAnimatedSprite* normal = slider->m_thumbs[0].get();
    TAnimatedSprite* pressed = slider->m_thumbs[1].get();
    TAnimatedSprite* over = slider->m_thumbs[2].get();

    // Hover in and out.
    slider->OnMouseMove(TPoint{100, 6});
    EXPECT_TRUE(slider->m_hovered);
    EXPECT_EQ(slider->m_currentThumb, over);
    slider->OnMouseMove(TPoint{150, 6});
    EXPECT_FALSE(slider->m_hovered);
    EXPECT_EQ(slider->m_currentThumb, normal);

    // With the button held elsewhere there is no highlight.
    Slider::ms_mouseDown = [] { return true; };
    slider->OnMouseMove(TPoint{100, 6});
    EXPECT_FALSE(slider->m_hovered);
    Slider::ms_mouseDown = &Slider::SettingsMouseDown;

    // A press outside the thumb does nothing.
    slider->OnMouseDown(TPoint{150, 6});
    EXPECT_FALSE(slider->m_dragging);

    // Press 2 pixels right of the centre, drag: one message per moving step.
    slider->OnMouseDown(TPoint{102, 6});
    EXPECT_TRUE(slider->m_dragging);
    EXPECT_EQ(slider->m_currentThumb, pressed);
    EXPECT_EQ(slider->m_dragOffsetX, -2);
    size_t queued = manager->GetQueuedCount();
    // Pointers at 122 and 142 put the centre at 120 and 140, and 542 clamps it to 190, value 1. At
    // y 30 the pointer is off the thumb, yet the drag goes on, with one message per moving step.
    for (int x : {122, 142, 142 + 400}) {
        slider->OnMouseMove(TPoint{x, 30});
        EXPECT_EQ(manager->GetQueuedCount(), ++queued);
    }
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    // -88 plus the offset gives -90, clamped to 10, so the value is 0.
    slider->OnMouseMove(TPoint{12 - 100, 6});
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
    slider->OnMouseMove(TPoint{102, 6});
    EXPECT_FLOAT_EQ(slider->m_thumbSpec.mMatrix.m[2][0], 100);
    queued = manager->GetQueuedCount();
    // Releasing posts nothing; only the moves did.
    slider->OnMouseUp(TPoint{102, 6});
    EXPECT_EQ(manager->GetQueuedCount(), queued);
    EXPECT_FALSE(slider->m_dragging);
    EXPECT_EQ(slider->m_currentThumb, normal);

    // Disabled: nothing reacts.
    slider->SetDisabled(true);
    slider->OnMouseDown(TPoint{100, 6});
    slider->OnMouseMove(TPoint{100, 6});
    EXPECT_FALSE(slider->m_dragging);
    EXPECT_FALSE(slider->m_hovered);
    slider->SetDisabled(false);

    slider->SetRailAlpha(0.25f);
    EXPECT_FLOAT_EQ(slider->m_railSpec.mAlpha, 0.25f);
}

// A thumb of four frames at 100 ms each, ticked every 16 ms: it moves on a
// frame each time more than 100 ms have gathered. Without looping it shows
// frames 1, 2 and 3 and stays on 3; looping, the fifth step shows frame 0.
TEST_F(SliderTest, AnAnimatedThumbStopsOnItsLastFrameUnlessItLoops)
{
    // The strip XML cuts the 48 x 12 sheet into four 12 x 12 frames.
    WriteImage("images/sheet.png", 48, 12, kWhite);
    WriteAsset("images/spin.xml", StripAnimationXml("sheet.png", 4, 12, 12));
    // The test's own frame clock, marked past its first update, gives 16 ms per tick and is
    // destroyed through Singleton at the end.
    DeltaTime* time = new DeltaTime();
    time->m_firstUpdate = false;
    time->m_delta = 16;

    // A frame step needs more than 100 ms gathered, and the rest is kept. So 100 ticks is 1600 ms,
    // but after 15 steps exactly 100 ms remain, which is not more, giving 15.
    struct Case {
        char const* keys;
        int ticks;
        // Without looping, m_frame runs past the last frame while the sprite keeps showing frame
        // 3.
        int frame;  // the index the slider holds
        int shown;  // the frame on screen
    } const cases[] = {
        {"animatespeed = 100, loopanimation = false", 7, 1, 1},      // 112 ms
        {"animatespeed = 100, loopanimation = false", 19, 3, 3},     // 304 ms
        {"animatespeed = 100, loopanimation = false", 28, 4, 3},     // 448 ms: past the last
        {"animatespeed = 100, loopanimation = false", 100, 15, 3},
        {"animatespeed = 100", 28, 0, 0},                            // looped round
        {"animatespeed = 0", 28, 0, 0},                              // no frame rate: the first
    };
    // Each case builds a fresh slider with all three thumbs on the strip.
    for (Case const& c : cases) {
        Slider* slider = Build(std::string("x = 50, y = 60, w = 20, h = 200, ") + c.keys +
                               ", graphics = { 'images/spin', 'images/spin', 'images/spin' }");
        ASSERT_TRUE(slider);
        ASSERT_EQ(slider->m_currentThumb->GetNumFrames(), 4) << c.keys;
        for (int i = 0; i < c.ticks; ++i)
            slider->OnTaskAnimate();
        EXPECT_EQ(slider->m_frame, c.frame) << c.keys << " " << c.ticks;
        EXPECT_EQ(slider->m_currentThumb->GetCurrentFrame(), c.shown) << c.keys << " " << c.ticks;
        // The modal is popped and a frame run before the next case's Build looks up its own
        // slider.
        manager->PopModalWindow(manager->GetTopModalWindow());
        Frames(1);
    }
    Singleton<DeltaTime>::Destroy();
}

TEST_F(SliderTest, WithoutGraphicsOnlyTheRail)
{
    // stderr is captured to check the error logged for the missing graphics list.
    testing::internal::CaptureStderr();
    WriteAsset("scripts/mainloop.lua",
               "return function()\n"
               "  PushModal( 'title' )\n"
               "  MakeDialog{ Slider{ name = 'level', x = 10, y = 10, w = 200, h = 20,"
               "      railmiddle = 'images/railmiddle.png' } }\n"
               "  WaitForMessage()\n"
               "end\n");
    Scan();
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(2);
    std::string const said = testing::internal::GetCapturedStderr();
    // Without the graphics key an error is logged, yet the slider is still made with the rail
    // alone.
    EXPECT_NE(said.find("ERROR:graphicsTable"), std::string::npos);
    auto* slider = static_cast<Slider*>(manager->GetTopModalWindow()->GetChildWindow(str("level"), -1));
    ASSERT_TRUE(slider);
    EXPECT_TRUE(slider->m_thumbs.empty());
    // With no thumbs, press, move and tick leave the slider undragged, and Draw is still called
    // with the rail alone.
    slider->OnMouseDown(TPoint{100, 10});
    slider->OnMouseMove(TPoint{100, 10});
    slider->OnTaskAnimate();
    EXPECT_FALSE(slider->m_dragging);
    Draw();
}

}  // namespace
