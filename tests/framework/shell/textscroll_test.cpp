// The scrolling text screen on a real offscreen frame with the framework
// tick driven by hand: the roll's length, the column on the read-back frame
// as it rises, the completion script held by a pause, the reports that end
// the layout, the application's messages and the script functions' life.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/shell/textscroll.h"
#include "framework/widgets/animatedbitmap.h"
#include "framework/widgets/textobject.h"
#include "nblib/script/message.h"
#include "tests/framework/screens/screens_fixture.h"
#include "tests/render/textfonts.h"
#include "tests/support/errorlog.h"

namespace frameworktest {
namespace {

class TextScrollTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        textfonts::ServeFonts();
        manager->AddWindowType(str("TextScroll"), TextScroll::ClassId());
        unsigned char const blue[4] = {0, 0, 255, 255};
        WriteImage("images/star.png", 20, 10, blue);
    }
    void TearDown() override
    {
        ScreensTest::TearDown();
        textfonts::ForgetFonts();
    }
    // A roll named "roll" of the given objects at the speed.
    TextScroll* StartRoll(std::string const& objects, std::string const& extra = "scrollspeed = 1000, ")
    {
        Start("TextScroll{ name = 'roll', x = 0, y = 0, w = 800, h = 600, " + extra +
              "completestring = 'gDone = (gDone or 0) + 1', "
              "texttypes = { credit = { font = { 'fonts/box.mvec', 20, { 1, 1, 1, 1 } }, x = 300, y = 0, w = 200, "
              "h = 30 } }, objects = { " +
              objects + " } }");
        return Find<TextScroll>("roll");
    }
    // The first row from the top whose pixel at x is not black; -1 for none.
    int FirstLitRow(int x)
    {
        for (int y = 0; y < kHeight; ++y)
            if (Pixel(x, y).mValue & 0x00FFFFFFu)
                return y;
        return -1;
    }
    // The screen below the title modal, whatever its name.
    TextScroll* AnyRoll()
    {
        TModalWindow* top = manager->GetTopModalWindow();
        for (TWindow* child : top->GetChildren())
            if (child->IsKindOf(TextScroll::ClassId()))
                return static_cast<TextScroll*>(child);
        return nullptr;
    }
};

TEST(TextScrollDuration, HeldToTheRangeOfItsCount)
{
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        float height, speed;
        unsigned int ms;
    } const cases[] = {
        {0, 100, 6000},                 // an empty column still rolls the screen's height
        {200, 50, 16000},               // 800 pixels at 50 a second
        {0, 0, 4294967295u},            // no speed: as long as the count holds
        {300, -20, 0},                  // backwards: no time
        {-600, 0, 0},                   // 0 / 0
        {100, nan, 0},                  // not a number
        {1e12f, 1, 4294967295u},        // past the count
    };
    for (auto const& c : cases)
        EXPECT_EQ(TextScroll::RollDuration(c.height, c.speed), c.ms) << c.height << " " << c.speed;
}

TEST_F(TextScrollTest, TheColumnRisesFromBelowTheScreenAndRunsItsScriptOnce)
{
    TextScroll* roll = StartRoll("{ type = 'credit', text = 'AAAA' }, { type = 'image', yoffset = 40, "
                                 "bitmap = { image = 'images/star.png', x = 390 } }, "
                                 "{ type = 'credit', text = 'BB', leftimage = { image = 'images/star.png', x = -20 } }");
    ASSERT_NE(roll, nullptr);
    ASSERT_EQ(roll->GetTexts().size(), 2u);
    // Image entry, then the side image of the second text.
    ASSERT_EQ(roll->GetImages().size(), 2u);
    float const h = roll->GetColumnHeight();
    EXPECT_GT(h, 40.0f + 10.0f);
    EXPECT_EQ(roll->GetDuration(), TextScroll::RollDuration(h, 1000));

    Tick();
    EXPECT_LT(roll->GetScrollOffset().y, 600.0f);
    EXPECT_GT(roll->GetScrollOffset().y, 500.0f);
    // A third of the way up: the first text's top row is the offset's.
    while (roll->GetScrollOffset().y > 300)
        Tick();
    float const offset = roll->GetScrollOffset().y;
    Draw();
    int const top = FirstLitRow(302);
    EXPECT_GE(top, static_cast<int>(offset) - 1);
    EXPECT_LE(top, static_cast<int>(offset) + 30);
    // The image sits below the text, blue.
    int const imageTop = FirstLitRow(395);
    ASSERT_GE(imageTop, 0);
    EXPECT_EQ(Pixel(395, imageTop).Blue(), 255);
    EXPECT_GT(imageTop, top + 20);
    // Nothing above the column.
    EXPECT_EQ(Pixel(302, static_cast<int>(offset) - 5).mValue & 0x00FFFFFFu, 0u);

    TickWhile([&] { return Global("gDone") == 0; });
    EXPECT_EQ(Global("gDone"), 1);
    EXPECT_NEAR(roll->GetScrollOffset().y, -h, 0.01);
    Tick();
    Tick();
    EXPECT_EQ(Global("gDone"), 1);
}

TEST_F(TextScrollTest, APauseAfterTheEndHoldsTheScriptUntilResumed)
{
    TextScroll* roll = StartRoll("", "scrollspeed = 6000, ");
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->GetDuration(), 100u);
    TickWhile([&] { return !roll->IsComplete(); });
    ASSERT_TRUE(roll->IsComplete());
    EXPECT_EQ(Global("gDone"), 0);
    Lua("PauseTextScroll()");
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Global("gDone"), 0);
    // The application's own pause and return keep the screen paused.
    TMessage away(TMessage::kAppBackground, str());
    TMessage back(TMessage::kUserMessageBase + 2, str());
    EXPECT_FALSE(roll->OnMessage(&away));
    EXPECT_TRUE(roll->OnMessage(&back));
    Tick();
    EXPECT_EQ(Global("gDone"), 0);
    Lua("ResumeTextScroll()");
    Tick();
    EXPECT_EQ(Global("gDone"), 1);
    // Not paused: back is not its business; away without a "menu" button
    // is handled and changes nothing.
    EXPECT_FALSE(roll->OnMessage(&back));
    EXPECT_TRUE(roll->OnMessage(&away));
}

TEST_F(TextScrollTest, APauseMidwayFreezesTheOffset)
{
    TextScroll* roll = StartRoll("{ type = 'credit', text = 'AAAA' }", "scrollspeed = 100, ");
    ASSERT_NE(roll, nullptr);
    for (int i = 0; i < 10; ++i)
        Tick();
    Lua("PauseTextScroll()");
    float const y = roll->GetScrollOffset().y;
    for (int i = 0; i < 10; ++i)
        Tick();
    EXPECT_FLOAT_EQ(roll->GetScrollOffset().y, y);
    Lua("ResumeTextScroll()");
    Tick();
    EXPECT_LT(roll->GetScrollOffset().y, y);
    EXPECT_GT(roll->GetScrollOffset().y, y - 3);
}

TEST_F(TextScrollTest, BrokenDescriptionsEndTheLayoutWithAReport)
{
    struct Case {
        char const* description;
        char const* report;
        size_t texts;
        bool rolls;
    } const cases[] = {
        {"TextScroll{ name = 'roll', objects = {} }", "Cannot find 'texttypes' table in TextScroll!", 0, false},
        {"TextScroll{ name = 'roll', texttypes = {} }", "Cannot find 'objects' table in TextScroll!", 0, false},
        {"TextScroll{ name = 'roll', texttypes = { t = { font = { 'fonts/box.mvec', 20 }, w = 50, h = 20 } }, "
         "objects = { { type = 't', text = 'A' }, { type = 'nope' }, { type = 't', text = 'B' } } }",
         "Cannot find table for text type 'nope'!", 1, false},
        {"TextScroll{ name = 'roll', texttypes = { t = { font = { 'fonts/box.mvec', 20 }, w = 50, h = 20 } }, "
         "objects = { { type = 't', text = 'A' }, { text = 'no type' } } }",
         "Cannot find table for text type ''!", 1, false},
        // A picture without its bitmap is left out; the rest rolls.
        {"TextScroll{ name = 'roll', scrollspeed = 100, texttypes = { t = { font = { 'fonts/box.mvec', 20 }, w = 50, "
         "h = 20 } }, objects = { { type = 'image' }, { type = 't', text = 'A' }, 'end', { type = 't' } } }",
         "Image entry 1 in TextScroll has no 'bitmap' table!", 1, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.report);
        TearDown();
        SetUp();
        std::string description = c.description;
        description.insert(description.find("name = 'roll', "), "fade = true, ");
        std::string const log = testsupport::ErrorLogOf([&] { Start(description); });
        EXPECT_NE(log.find(c.report), std::string::npos) << log;
        TextScroll* roll = AnyRoll();
        ASSERT_NE(roll, nullptr);
        EXPECT_EQ(roll->GetTexts().size(), c.texts);
        // Without a roll the base's Init never ran: no fade-in either.
        EXPECT_EQ(roll->GetState() == GameWindow::kFadingIn, c.rolls);
        Tick();
        Tick();
        if (c.rolls)
            EXPECT_LT(roll->GetScrollOffset().y, 600.0f);
        else
            EXPECT_EQ(roll->GetScrollOffset().y, 0.0f);
    }
}

TEST_F(TextScrollTest, TheFunctionsGoWithTheirScreenButNotWithTheNextOnes)
{
    WriteAsset("scripts/mainloop.lua", "return function()\n"
                                       "  PushModal( 'title' )\n"
                                       "  MakeDialog{ TextScroll{ name = 'roll', texttypes = {}, objects = {} } }\n"
                                       "  while true do WaitForMessage() end\n"
                                       "end\n");
    Scan();
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(2);
    TextScroll* first = Find<TextScroll>("roll");
    ASSERT_NE(first, nullptr);
    Lua("gPause = PauseTextScroll");
    // A second roll replaces the functions; the first one going leaves them.
    Lua("PushModal( 'second' ) MakeDialog{ TextScroll{ name = 'secondroll', scrollspeed = 100, texttypes = {}, "
        "objects = {} } }");
    Frames(1);
    TextScroll* second = Find<TextScroll>("secondroll");
    ASSERT_NE(second, nullptr);
    // The first one goes after the second one was built, as a swap does.
    first->GetParent()->OrphanChild(first);
    delete first;
    Lua("gHere = (PauseTextScroll ~= nil) and 1 or 0 gPause()");
    EXPECT_EQ(Global("gHere"), 1);
    Lua("PauseTextScroll()");
    EXPECT_TRUE(second->IsPaused());
    Lua("PopModal( 'second' )");
    Frames(2);
    Lua("gHere = (PauseTextScroll ~= nil) and 1 or 0");
    EXPECT_EQ(Global("gHere"), 0);
}

}  // namespace
}  // namespace frameworktest
