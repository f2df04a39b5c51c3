// The slider: orientation, the knob's place along the rail, dragging and
// paging through the window manager, the rail's size and its drawn pieces.
#include <gtest/gtest.h>

#include <algorithm>

#include "nblib/render/vertex.h"
#include "nblib/window/image.h"
#include "nblib/window/slider.h"

#include "widget_fixture.h"

using namespace widgets;

namespace {

// Counts exact matches only. Lines such as "9 s" pair a message type with the slider's name, as
// the script test's "9:vol;" shows.
size_t Count(Log const& log, std::string const& line) {
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
}

// SetUp writes solid-colour images: a 20 x 20 white knob, red and blue 20 x 10 rail caps and a
// green 20 x 4 middle piece. Pixel checks can then tell each piece apart by colour.
class SliderTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        WriteImage("images/knob.png", 20, 20, kWhite);
        WriteImage("images/top.png", 20, 10, kRed);
        WriteImage("images/mid.png", 20, 4, kGreen);
        WriteImage("images/bot.png", 20, 10, kBlue);
    }
    // A vertical slider 20 x 200 at (100, 100) with a 20 x 20 knob.
    TSlider* Vertical(std::string const& extra = "") {
        Scan();
        PushLogged();
        // extra is spliced in before the closing braces, so callers can add fields such as ",
        // value = 0.5".
        EXPECT_EQ(Lua("MakeDialog{ Slider{ name = 's', x = 100, y = 100, w = 20, h = 200,"
                      " sliderimage = 'images/knob.png'" + extra + " } }"),
                  0);
        return Find<TSlider>("s");
    }
    // Each colour is four bytes in red, green, blue, alpha order, all fully opaque.
    static constexpr unsigned char kRed[4] = {255, 0, 0, 255};
    static constexpr unsigned char kGreen[4] = {0, 255, 0, 255};
    static constexpr unsigned char kBlue[4] = {0, 0, 255, 255};
    static constexpr unsigned char kWhite[4] = {255, 255, 255, 255};
};

// Without hslider, only a slider wider than tall is horizontal, so 20 x 20 is vertical. With
// hslider the value decides whatever the shape. false and 0 give vertical; true, -1 and 2 give
// horizontal.
TEST_F(SliderTest, OrientationFollowsHsliderOrElseTheShape) {
    struct Case {
        int w, h;
        char const* hslider;  // nullptr: absent
        bool horizontal;
    } const cases[] = {
        {200, 20, nullptr, true}, {20, 20, nullptr, false}, {20, 200, nullptr, false},
        {200, 20, "false", false}, {20, 200, "true", true}, {200, 20, "-1", true},
        {200, 20, "0", false},     {20, 200, "2", true},
    };
    PushLogged();
    int n = 0;
    for (Case const& c : cases) {
        // Each case gets its own name so Find returns the slider just made, not an earlier one.
        std::string const name = "s" + std::to_string(n++);
        std::string text = "MakeDialog{ Slider{ name = '" + name + "', w = " + std::to_string(c.w) +
                           ", h = " + std::to_string(c.h);
        if (c.hslider) text += std::string(", hslider = ") + c.hslider;
        ASSERT_EQ(Lua(text + " } }"), 0);
        auto* slider = Find<TSlider>(name.c_str());
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->IsHorizontal(), c.horizontal) << c.w << "x" << c.h << " " << (c.hslider ? c.hslider : "-");
    }
}

TEST_F(SliderTest, TheKnobSitsAtItsValueAndTheStartValueIsClamped) {
    TSlider* slider = Vertical(", value = 0.5");
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->IsHorizontal());
    // The knob travels 200 - 20 = 180 along the rail, so the value 0.5 puts its top at 90.
    EXPECT_EQ(slider->GetKnob()->GetRect().top, 90);
    EXPECT_EQ(slider->GetKnob()->GetRect().left, 0);
    // Set quietly: the parent heard nothing.
    EXPECT_EQ(Count(Take(), "9 s"), 0u);
    // 1.5 is clamped to 1.0, which moves the knob to the end of its 180 of travel.
    slider->SetValue(1.5f, true);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(slider->GetKnob()->GetRect().top, 180);

    // A start value of 1.5 given from the script is clamped the same way, leaving the knob at 180.
    ASSERT_EQ(Lua("MakeDialog{ Slider{ name = 'over', w = 20, h = 200, value = 1.5, sliderimage = 'images/knob.png' } }"), 0);
    EXPECT_EQ(Find<TSlider>("over")->GetKnob()->GetRect().top, 180);
}

TEST_F(SliderTest, DraggingReportsEveryMoveAndTheReleaseToTheParent) {
    TSlider* slider = Vertical();
    ASSERT_NE(slider, nullptr);
    Move(110, 110);
    // With the value 0, the knob covers y 100 to 120, so the press at 110 lands on it and starts a
    // drag.
    Down(110, 110);
    EXPECT_TRUE(slider->IsDragging());
    Take();
    // The value 0.75 matches the pointer's offset into the slider over its full length: (250 -
    // 100) / 200.
    Move(110, 250);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.75f);
    EXPECT_EQ(Count(Take(), "9 s"), 1u);
    // Above the top, outside the slider: 0 is sent again on every move.
    Move(110, 50);
    Move(110, 40);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(Count(Take(), "9 s"), 2u);
    Up(110, 40);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(Count(Take(), "10 s"), 1u);
    // After the release moves report nothing.
    Move(110, 150);
    EXPECT_EQ(Count(Take(), "9 s"), 0u);
}

// At 0.5 the knob covers y 190 to 210 on screen. A click at 120, above it, asks for page 11, and a
// click at 280, below it, asks for page 12. Neither sends a value change.
TEST_F(SliderTest, AClickBesideTheKnobAsksForAPageAndLeavesTheValue) {
    TSlider* slider = Vertical(", value = 0.5");
    ASSERT_NE(slider, nullptr);
    Take();
    Click(110, 120);
    Log log = Take();
    EXPECT_EQ(Count(log, "11 s"), 1u);
    EXPECT_EQ(Count(log, "12 s"), 0u);
    Click(110, 280);
    log = Take();
    EXPECT_EQ(Count(log, "12 s"), 1u);
    EXPECT_EQ(Count(log, "9 s"), 0u);
    EXPECT_EQ(slider->GetValue(), 0.5f);
}

// For v, the 30-wide knob plus the 4 of its offset gives 34, which beats the widest rail piece's
// 24. The height stays 200. For wide there is no knob, so the scale of 2 doubles the 24 to 48.
TEST_F(SliderTest, TheBreadthIsTheWidestRailPieceOrTheKnobWithItsOffset) {
    WriteImage("images/w16.png", 16, 8, kRed);
    WriteImage("images/w24.png", 24, 8, kRed);
    WriteImage("images/w20.png", 20, 8, kRed);
    WriteImage("images/k30.png", 30, 10, kWhite);
    Scan();
    PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Slider{ name = 'v', w = 10, h = 200, railtop = 'images/w16.png',"
                  " railmid = 'images/w24.png', railbot = 'images/w20.png', sliderimage = 'images/k30.png',"
                  " yoffset = -4 },"
                  " Slider{ name = 'wide', w = 10, h = 200, railtop = 'images/w16.png',"
                  " railmid = 'images/w24.png', railbot = 'images/w20.png', scale = 2 } }"),
              0);
    EXPECT_EQ(Find<TSlider>("v")->GetWindowWidth(), 34);
    EXPECT_EQ(Find<TSlider>("v")->GetWindowHeight(), 200);
    EXPECT_EQ(Find<TSlider>("wide")->GetWindowWidth(), 48);
}

TEST_F(SliderTest, TheMiddlePieceStretchesBetweenTheCaps) {
    Scan();
    PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Slider{ name = 'r', x = 100, y = 100, w = 20, h = 200, railtop = 'images/top.png',"
                  " railmid = 'images/mid.png', railbot = 'images/bot.png' },"
                  " Slider{ name = 'h', x = 300, y = 100, w = 200, h = 20, railtop = 'images/top.png',"
                  " railmid = 'images/mid.png', railbot = 'images/bot.png' },"
                  " Slider{ name = 'nocap', x = 600, y = 100, w = 20, h = 200,"
                  " railmid = 'images/mid.png', railbot = 'images/bot.png' } }"),
              0);
    auto* rail = Find<TSlider>("r");
    ASSERT_NE(rail, nullptr);
    TTransformedLitVert v[6];
    // Starting after the 10-high top cap, the middle quad runs from y 10 to 190 at the rail's
    // width of 20. The 180 it spans is returned.
    EXPECT_EQ(rail->BuildTexture(TTexture::Get(str("images/mid.png")), 10, v, true), 180);
    EXPECT_EQ(v[0].y, 10.0f);
    EXPECT_EQ(v[4].y, 190.0f);
    EXPECT_EQ(v[4].x, 20.0f);
    EXPECT_EQ(v[0].color.Alpha(), 255);
    // A missing piece writes nothing.
    v[0].x = -7;
    EXPECT_EQ(rail->BuildTexture(nullptr, 0, v, false), 0);
    EXPECT_EQ(v[0].x, -7.0f);

    // The vertical rail spans y 100 to 300 and the horizontal one x 300 to 500. The caps fill the
    // first and last 10 pixels, and y 305 lies past the slider, where nothing is drawn.
    Draw();
    struct Case {
        int x, y;
        unsigned char r, g, b;
    } const cases[] = {
        // Vertical: the caps at both ends, the middle between them.
        {110, 105, 255, 0, 0}, {110, 150, 0, 255, 0}, {110, 295, 0, 0, 255}, {110, 305, 0, 0, 0},
        // Horizontal: the same pieces laid along x.
        {305, 110, 255, 0, 0}, {400, 110, 0, 255, 0}, {495, 110, 0, 0, 255},
        // Without a start cap the middle starts at the top and nothing else is drawn there.
        {610, 102, 0, 255, 0}, {610, 295, 0, 0, 255},
    };
    for (Case const& c : cases)
        EXPECT_TRUE(IsColour(Pixel(c.x, c.y), c.r, c.g, c.b))
            << c.x << "," << c.y << " " << std::hex << Pixel(c.x, c.y).mValue;
}

TEST_F(SliderTest, DraggingAZeroLengthSliderGivesZero) {
    TSlider* slider = Vertical(", value = 0.5");
    ASSERT_NE(slider, nullptr);
    // With a height of 0 the rail has no length to map onto, and the drag still yields 0.
    slider->SetWindowSize(20, 0);
    slider->SetValue(0.5f, true);
    ASSERT_TRUE(slider->OnMouseDown(TPoint{5, 5}));
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_TRUE(slider->OnMouseMove(TPoint{5, 50}));
    EXPECT_EQ(slider->GetValue(), 0.0f);
    slider->OnMouseUp(TPoint{5, 50});
}

TEST_F(SliderTest, ValuesReachAWaitingScript) {
    // The script pushes a modal and builds the slider. It then waits forever, appending
    // "type:name;" for each message it receives. The test reads the result back from the global
    // seen.
    WriteAsset("scripts/mainloop.lua", "return function()\n"
                                       "  PushModal( 'main' )\n"
                                       "  MakeDialog{ Slider{ name = 'vol', x = 100, y = 100, w = 20, h = 200,\n"
                                       "    sliderimage = 'images/knob.png' } }\n"
                                       "  seen = ''\n"
                                       "  while true do\n"
                                       "    local m = WaitForMessage()\n"
                                       "    if m then seen = seen .. m.type .. ':' .. m.name .. ';' end\n"
                                       "  end\n"
                                       "end\n");
    Scan();
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(1);
    Move(110, 110);
    Down(110, 110);
    Move(110, 200);
    Up(110, 200);
    Frames(1);
    std::string const seen = script->GetGlobalString(str("seen")).c_str();
    // The drag must deliver at least one value change (9) and the release (10) to the waiting
    // script.
    EXPECT_NE(seen.find("9:vol;"), std::string::npos) << seen;
    EXPECT_NE(seen.find("10:vol;"), std::string::npos) << seen;
}

} // namespace
