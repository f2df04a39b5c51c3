// Tutorial pop-ups: the arrow's turn, home and bouncing stroke, showing at
// a point, the hide callback, pop-ups the player has seen, the text fitted
// to its box in a DejaVu-made font, and a pop-up on read-back pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "framework/adventure/gameplaytutorial.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textsprite.h"
#include "tests/framework/adventure/map_fixture.h"

namespace maptest {
namespace {

// Whole-pixel points compared as pairs.
std::pair<int, int> XY(TPoint const& p) { return {p.x, p.y}; }

// A 200 x 100 red dialog, a 20 x 40 green arrow; the arrow strokes 50
// pixels in 400 ms.
std::string Tutorials(std::string const& entries, std::string const& info = "")
{
    // The info fields come first and the caller's info text is spliced in just before the info
    // table closes, so it must begin with a comma, as in ", arrowdist = 0"; entries follow as
    // sibling keys of info.
    return "{ info = { fadetime = 160, arrowtime = 400, arrowdist = 50, bounds = { w = 180, h = 80 },"
           "  font = { 'fonts/sans.mvec', 20, { 1, 1, 1, 1 } }, arrowimage = 'arrow.png', dialog = 'dialog.png' " +
           info + " }, " + entries + " }";
}

// SetUp writes both images before any test builds a controller, so every pop-up can load its
// dialog and arrow.
class TutorialTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A red dialog and a green arrow let the drawing test tell the two apart by one channel
        // each.
        Image("dialog.png", 200, 100, {220, 30, 30, 255});
        Image("arrow.png", 20, 40, {30, 220, 30, 255});
    }
    std::unique_ptr<GameplayTutorialController> Make(std::string const& table)
    {
        // The table lives only inside Make, so the controller has it just for the length of its
        // constructor.
        auto tutorials = lua.Table(table);
        return std::make_unique<GameplayTutorialController>(tutorials.get());
    }
};

TEST_F(TutorialTest, QuarterTurnPointsDownAndTheArrowBouncesStraightDownFromItsHome)
{
    // With arrowdist 50 from the info table, the far point is home plus 50 along the turned x
    // axis: (300, 200 + 50) = (300, 250).
    auto controller = Make(Tutorials("a = { name = 'item', index = 0, arrowrotation = 0.25, arrowx = 300, arrowy = 200 }"));
    ASSERT_EQ(controller->GetTutorials().size(), 1u);
    GameplayTutorial& tutorial = *controller->GetTutorials()[0];
    EXPECT_EQ(tutorial.GetArrowHome(), TVec2(300, 200));
    EXPECT_NEAR(tutorial.GetArrowFar().x, 300.0f, 1e-4);
    EXPECT_NEAR(tutorial.GetArrowFar().y, 250.0f, 1e-4);
    // The image's x axis now points down the screen: a quarter turn clockwise.
    TMat3 const& m = tutorial.GetArrow()->mDrawSpec.mMatrix;
    // Row 0 is where the image's x axis lands: cos 0.25 turn = 0, sin = 1, so (0, 1), which is
    // down the screen where y grows downward.
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5);
    EXPECT_NEAR(m.m[0][1], 1.0f, 1e-5);
    EXPECT_NEAR(m.m[1][0], -1.0f, 1e-5);

    // Before any ShowTutorial the position reads as the origin.
    EXPECT_EQ(XY(controller->GetCurrentArrowPosition()), std::make_pair(0, 0)) << "no tutorial yet";
    controller->ShowTutorial(str("item"), TVec2(0, 0));
    int low = 1000, high = -1000;
    // The quarter turn puts the whole stroke on y, so x must stay at 300 on every tick while y
    // sweeps exactly from home to far.
    for (int i = 0; i < 150; ++i) {  // three strokes there and back
        Tick();
        TPoint const p = controller->GetCurrentArrowPosition();
        ASSERT_EQ(p.x, 300) << i;
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_EQ(low, 200);
    EXPECT_EQ(high, 250);
    // Hiding fades the pop-up but the bounce goes on.
    controller->HideTutorial(nullptr);
    Tick(400);
    TPoint const before = controller->GetCurrentArrowPosition();
    Tick(96);
    EXPECT_NE(controller->GetCurrentArrowPosition().y, before.y);
}

// The arrow is not turned here, so the stroke runs along x: far = home + (50, 0).
TEST_F(TutorialTest, ShowKeepsTheHomeAtOriginAndMovesItWithTheSameStrokeElsewhere)
{
    auto controller = Make(Tutorials("a = { name = 'item', arrowrotation = 0, arrowx = 300, arrowy = 200,"
                                     " dialogx = 400, dialogy = 300 }"));
    GameplayTutorial& tutorial = *controller->GetTutorials()[0];
    controller->ShowTutorial(str("item"), TVec2(0, 0));
    EXPECT_EQ(tutorial.GetArrowHome(), TVec2(300, 200));
    EXPECT_EQ(tutorial.GetArrowFar(), TVec2(350, 200));
    // A point other than the origin replaces the configured home: (100, 120) gives far (150, 120).
    controller->ShowTutorial(str("item"), TVec2(100, 120));
    EXPECT_EQ(tutorial.GetArrowHome(), TVec2(100, 120));
    EXPECT_EQ(tutorial.GetArrowFar(), TVec2(150, 120));
    // Element [2][0] is the dialog's x translation, still the configured dialogx of 400.
    EXPECT_EQ(tutorial.GetDialog()->mDrawSpec.mMatrix.m[2][0], 400.0f) << "the dialog stays";
    // The bounce runs on the new home only (the first showing's is gone).
    for (int i = 0; i < 60; ++i) {
        Tick();
        TPoint const p = controller->GetCurrentArrowPosition();
        ASSERT_EQ(p.y, 120);
        ASSERT_GE(p.x, 100);
        ASSERT_LE(p.x, 150);
    }
    // An unknown name changes nothing.
    controller->ShowTutorial(str("nothing"), TVec2(5, 5));
    // The unknown name leaves the earlier pop-up current.
    EXPECT_EQ(controller->GetCurrent(), &tutorial);
}

// -0.5 gives 0 rather than -1, and -10.6 gives -10, so these cases set truncation apart from
// flooring; arrowdist 0 keeps the bounce from moving the point.
TEST_F(TutorialTest, ArrowPositionIsTruncatedTowardZero)
{
    struct Case {
        char const* x;
        char const* y;
        TPoint expected;
    } const cases[] = {{"10.9", "20.2", {10, 20}}, {"-10.6", "-0.5", {-10, 0}}, {"0", "599.99", {0, 599}}};
    for (Case const& c : cases) {
        auto controller = Make(Tutorials(std::string("a = { name = 'item', arrowx = ") + c.x + ", arrowy = " + c.y +
                                         " }", ", arrowdist = 0"));
        controller->ShowTutorial(str("item"), TVec2(0, 0));
        Tick();
        EXPECT_EQ(XY(controller->GetCurrentArrowPosition()), XY(c.expected)) << c.x << ", " << c.y;
    }
}

TEST_F(TutorialTest, HideCallsItsCallbackOnceWhenTheFadeEnds)
{
    // Index 3 is what must appear in progress.recorded once the pop-up is hidden.
    auto controller = Make(Tutorials("a = { name = 'item', index = 3 }"));
    GameplayTutorial& tutorial = *controller->GetTutorials()[0];
    int calls = 0;
    Callback done{&calls, &Count};

    controller->ShowTutorial(str("item"), TVec2(0, 0));
    EXPECT_EQ(tutorial.GetState(), GameplayTutorial::kFadingIn);
    // Only 48 of the 160 ms fade-in have passed when the hide comes.
    Tick(48);
    // Hidden during the fade-in: the fade-out's end is the one reported.
    controller->HideTutorial(&done);
    EXPECT_EQ(tutorial.GetState(), GameplayTutorial::kFadingOut);
    EXPECT_EQ(progress.recorded, std::vector<unsigned int>{3});
    // The fade-out is not shortened to the 48 ms of fade-in: there is no call at 144 ms, only by
    // 176 ms, which brackets the full 160.
    Tick(144);
    EXPECT_EQ(calls, 0);
    Tick(32);
    EXPECT_EQ(tutorial.GetState(), GameplayTutorial::kHidden);
    EXPECT_EQ(calls, 1);
    // Further ticks must not call the callback a second time.
    Tick(1000);
    EXPECT_EQ(calls, 1);

    // Shown fully, hidden without a callback.
    controller->ShowTutorial(str("item"), TVec2(0, 0));
    // 200 ms exceeds the 160 ms fade, so the pop-up reaches kShown at full alpha.
    Tick(200);
    EXPECT_EQ(tutorial.GetState(), GameplayTutorial::kShown);
    EXPECT_FLOAT_EQ(tutorial.GetAlpha(), 1.0f);
    controller->HideTutorial(nullptr);
    Tick(200);
    EXPECT_EQ(tutorial.GetState(), GameplayTutorial::kHidden);
    EXPECT_EQ(calls, 1);
}

TEST_F(TutorialTest, SeenPopUpsAreNotBuiltAndHighIndicesAreNeverRecorded)
{
    // Bits 0 and 2 are set, so the pop-ups with index 0 and 2 are skipped when building.
    progress.shown = 0x05;  // 0 and 2 seen
    auto controller = Make(Tutorials("a = { name = 'zero', index = 0 }, b = { name = 'one', index = 1 },"
                                     " c = { name = 'two', index = 2 }, d = { name = 'nine', index = 9 },"
                                     " e = { name = 'thirtythree', index = 33 }, f = 'not a table'"));
    std::vector<std::string> names;
    for (auto const& t : controller->GetTutorials())
        names.push_back(t->GetName().c_str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"nine", "one", "thirtythree"}));

    controller->HideTutorial(nullptr);  // nothing current: ignored
    controller->ShowTutorial(str("zero"), TVec2(0, 0));
    // "zero" was never built, so showing it makes nothing current.
    EXPECT_EQ(controller->GetCurrent(), nullptr);
    controller->ShowTutorial(str("nine"), TVec2(0, 0));
    controller->HideTutorial(nullptr);
    controller->ShowTutorial(str("thirtythree"), TVec2(0, 0));
    controller->HideTutorial(nullptr);
    controller->ShowTutorial(str("one"), TVec2(0, 0));
    controller->HideTutorial(nullptr);
    // Of the three pop-ups shown and hidden, only index 1 ends up recorded.
    EXPECT_EQ(progress.recorded, std::vector<unsigned int>{1});
}

TEST_F(TutorialTest, MissingTablesAreFatalReports)
{
    struct Case {
        std::string table;
        char const* said;
        size_t built;
    } const cases[] = {
        {"{ a = { name = 'x' } }", "ERROR:No info table", 0},
        {"{ info = { font = { 'fonts/sans.mvec', 20 } }, a = { name = 'x' } }", "ERROR:No bounds table.", 1},
        {"{ info = { bounds = { w = 10, h = 10 } }, a = { name = 'x' } }", "ERROR:No font table.", 1},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        auto controller = Make(c.table);
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(controller->GetTutorials().size(), c.built);
    }
}

TEST_F(TutorialTest, TextIsShownAtTheLargestLineHeightThatFits)
{
    char const* const text = "Click the glowing things you find in the scene to collect them all";
    // The font asks for 40 px; the long text must shrink to fit the 180 x 80 box while "Short"
    // keeps 40.
    auto controller = Make(std::string("{ info = { bounds = { w = 180, h = 80 }, font = { 'fonts/sans.mvec', 40 } },"
                                       " a = { name = '") + text + "' }, b = { name = 'Short' } }");
    ASSERT_EQ(controller->GetTutorials().size(), 2u);
    for (auto const& tutorial : controller->GetTutorials()) {
        std::shared_ptr<TTextSprite> const& sprite = tutorial->GetText();
        ASSERT_TRUE(sprite);
        unsigned int const fitted = tutorial->GetLineHeight();
        if (tutorial->GetName() == str("Short")) {
            EXPECT_EQ(fitted, 40u);
            continue;
        }
        EXPECT_LT(fitted, 40u);
        EXPECT_GT(fitted, 4u);
        EXPECT_EQ(sprite->mTextFlags, 5u);
        // It fits at the height found, and one pixel more would not.
        EXPECT_EQ(sprite->GetMaxScroll(TDrawSpec()), 0);
        auto larger = TTextSprite::Create(180, 80, 1, "fonts/sans.mvec", fitted + 1, TColor{1, 1, 1, 1}, 1);
        larger->SetText(str(text));
        EXPECT_NE(larger->GetMaxScroll(TDrawSpec()), 0);
    }
    // A box no text fits stops at one pixel.
    auto none = Make("{ info = { bounds = { w = 0, h = 0 }, font = { 'fonts/sans.mvec', 20 } },"
                     " a = { name = 'Nothing fits here' } }");
    ASSERT_EQ(none->GetTutorials().size(), 1u);
    // In a zero-sized box the search bottoms out at a line height of 1.
    EXPECT_EQ(none->GetTutorials()[0]->GetLineHeight(), 1u);
}

TEST_F(TutorialTest, DrawsDialogAndArrowWhileShownAndNothingOnceHidden)
{
    // The name is a single space, so the text adds almost nothing over the dialog and arrow pixels
    // being checked.
    auto controller = Make(Tutorials("a = { name = ' ', arrowx = 100, arrowy = 100, dialogx = 400, dialogy = 300 }",
                                     ", arrowdist = 0"));
    auto show = [&] {
        ClearScreen(TColor{0, 0, 0, 1});
        Frame([&] {
            mRenderer->SetBlendMode(TRenderer::kBlendNormal);
            controller->Draw();
        });
    };
    controller->ShowTutorial(str(" "), TVec2(0, 0));
    // 200 ms is past the fade-in, so both parts are drawn at full alpha.
    Tick(200);
    show();
    // The dialog is centred on its point; the arrow hangs from its own.
    EXPECT_GT(Pixel(310, 260).Red(), 200);
    EXPECT_GT(Pixel(490, 340).Red(), 200);
    EXPECT_LT(Pixel(510, 300).Red(), 20);
    // The 20 x 40 arrow's corner sits at (100, 100), covering x 100 to 120, so (110, 120) is green
    // and (125, 120) is not.
    EXPECT_GT(Pixel(110, 120).Green(), 200);
    EXPECT_LT(Pixel(125, 120).Green(), 20);
    controller->HideTutorial(nullptr);
    // After the hide's fade completes, neither part leaves colour on the cleared screen.
    Tick(200);
    show();
    EXPECT_LT(Pixel(310, 260).Red(), 20);
    EXPECT_LT(Pixel(110, 120).Green(), 20);
}

}  // namespace
}  // namespace maptest
