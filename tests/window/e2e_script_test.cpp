// Screens and dialogs written as scripts, run end to end: the window script
// loads them from a temporary assets folder, they build windows from
// description tables, wait for messages and run modal dialogs, and the
// frames are drawn on SDL's offscreen driver.
#include <gtest/gtest.h>

#include "nblib/window/image.h"
#include "nblib/window/modalwindow.h"

#include "e2e_fixture.h"

using namespace e2e;

namespace {

unsigned char const kRed[4] = {255, 0, 0, 255};
unsigned char const kBlue[4] = {0, 0, 255, 255};

bool IsColour(TColor32 c, unsigned char r, unsigned char g, unsigned char b) {
    return c.Red() == r && c.Green() == g && c.Blue() == b;
}

TEST_F(ScriptWindowTest, ScriptBuildsAScreenWithImagesFromADescriptionTable) {
    WriteImage("images/red.png", 16, 8, kRed);
    WriteImage("images/blue.png", 10, 10, kBlue);
    WriteAsset("scripts/mainloop.lua",
               "return function()\n"
               "  PushModal( 'title' )\n"
               "  MakeDialog{ Window{ name = 'panel', x = 100, y = 50, w = 400, h = 300,\n"
               "      Bitmap{ name = 'red', image = 'images/red.png', x = 10, y = 20 },\n"
               "      Bitmap{ name = 'blue', image = 'images/blue.png', x = 200, y = 100, scale = 2 } } }\n"
               "  built = 1\n"
               "  WaitForMessage()\n"
               "end\n");
    Scan();

    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(2);
    EXPECT_EQ(script->GetGlobalNumber(str("built")), 1);

    TModalWindow* top = manager->GetTopModalWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetName(), str("title"));
    TWindow* panel = top->GetChildWindow(str("panel"), -1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), top);
    auto* red = static_cast<TImage*>(top->GetChildWindow(str("red"), -1));
    auto* blue = static_cast<TImage*>(top->GetChildWindow(str("blue"), -1));
    ASSERT_TRUE(red && blue);
    ASSERT_TRUE(red->IsKindOf(TImage::ClassId()));
    EXPECT_EQ(red->GetParent(), panel);
    EXPECT_EQ(red->GetWindowWidth(), 16);
    EXPECT_EQ(red->GetWindowHeight(), 8);
    EXPECT_EQ(blue->GetWindowWidth(), 20);
    EXPECT_EQ(blue->GetWindowHeight(), 20);

    Draw();
    // The panel's children, at their places on the screen.
    EXPECT_TRUE(IsColour(Pixel(100 + 10 + 1, 50 + 20 + 1), 255, 0, 0));
    EXPECT_TRUE(IsColour(Pixel(100 + 10 + 15, 50 + 20 + 7), 255, 0, 0));
    EXPECT_TRUE(IsColour(Pixel(100 + 200 + 1, 50 + 100 + 1), 0, 0, 255));
    EXPECT_TRUE(IsColour(Pixel(100 + 200 + 18, 50 + 100 + 18), 0, 0, 255))
        << std::hex << Pixel(318, 168).mValue;
    EXPECT_FALSE(IsColour(Pixel(100 + 200 + 21, 50 + 100 + 21), 0, 0, 255));
    EXPECT_TRUE(script->IsWaiting());
}

TEST_F(ScriptWindowTest, DoModalReturnsTheValueTheDialogClosedWith) {
    WriteAsset("scripts/ask.lua", "MakeDialog{ Window{ name = 'question', w = 200, h = 100 } }\n");
    WriteAsset("scripts/mainloop.lua", "return function()\n"
                                       "  answer = DoModal( 'scripts/ask.lua' )\n"
                                       "  left = gReturnValue\n"
                                       "  WaitForMessage()\n"
                                       "end\n");
    Scan();
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(2);
    TModalWindow* dialog = manager->GetTopModalWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetName(), str("scripts/ask.lua"));
    EXPECT_NE(dialog->GetChildWindow(str("question"), -1), nullptr);

    // The dialog closes with a value that would be code if it were pasted
    // into source: it arrives as the very text.
    std::string const value = "yes'); answer = ('injected";
    EXPECT_EQ(script->CallFunction("CloseWindow", {str(value.c_str())}), 0);
    Frames(4);
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
    EXPECT_EQ(script->GetGlobalString(str("answer")), str(value.c_str()));
    EXPECT_EQ(script->GetGlobalString(str("left")), str());
}

// A test-only global that delivers the manager's queue while the script
// runs, as a nested event would.
struct Dispatcher {
    void Dispatch() { manager->DispatchMessages(); }
    TWindowManager* manager;
};

TEST_F(ScriptWindowTest, MessagesQueuedWhileTheScriptRunsArriveNewestFirst) {
    Dispatcher dispatcher{manager};
    LuaBind::Register(script->GetState(), "DispatchNow", &dispatcher, &Dispatcher::Dispatch);
    WriteAsset("scripts/mainloop.lua",
               "return function()\n"
               "  PostMessage( CreateNamedMessage( kUserMessageBase, 'first' ) )\n"
               "  PostMessage( CreateNamedMessage( kUserMessageBase + 1, 'second' ) )\n"
               "  DispatchNow()\n"
               "  local a = WaitForMessage()\n"
               "  local b = WaitForMessage()\n"
               "  order = a.name .. ',' .. b.name\n"
               "  local c = WaitForMessage()\n"
               "  later = c.name .. ':' .. c.type\n"
               "  WaitForMessage()\n"
               "end\n");
    Scan();
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(1);
    EXPECT_EQ(script->GetGlobalString(str("order")), str("second,first"));
    EXPECT_TRUE(script->IsWaiting());

    // While it waits, a message resumes it at once.
    manager->PostWindowMessage(new TMessage(TMessage::kButtonPress, str("go")));
    Frames(1);
    EXPECT_EQ(script->GetGlobalString(str("later")), str("go:3"));
}

TEST_F(ScriptWindowTest, FaultsInScriptsAreReportedAndTheGameGoesOn) {
    WriteAsset("scripts/broken.lua", "MakeDialog{ Window{ name = 'ok' } }\nlocal x = nil\nx.field = 1\n");
    WriteAsset("scripts/mainloop.lua",
               "return function()\n"
               "  PushModal( 'main' )\n"
               "  MakeDialog{ Widget{ name = 'w' }, Window{ name = 'after', w = 10, h = 10 } }\n"
               "  step = 1\n"
               "  WaitForMessage()\n"
               "  step = 2\n"
               "  DoModal( 'scripts/missing.lua' )\n"
               "  step = 3\n"
               "end\n");
    WriteAsset("scripts/second.lua", "return function()\n"
                                     "  DoModal( 'scripts/broken.lua' )\n"
                                     "  step = 4\n"
                                     "end\n");
    Scan();
    // An unknown window type creates nothing; the rest of the description is built.
    script->AddWindowType(str("Widget"), 0);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("GenericCreate: no window type \"Widget\""), std::string::npos) << log;
    EXPECT_EQ(script->GetGlobalNumber(str("step")), 1);
    TModalWindow* main = manager->GetTopModalWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main->GetChildWindow(str("after"), -1), nullptr);
    EXPECT_EQ(main->GetChildWindow(str("w"), -1), nullptr);

    // A missing dialog file: the script's error is reported and the coroutine ends.
    testing::internal::CaptureStderr();
    manager->PostWindowMessage(new TMessage(TMessage::kGeneric, str("next")));
    Frames(2);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(script->GetGlobalNumber(str("step")), 2);
    EXPECT_NE(log.find("lua_resume ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("missing.lua"), std::string::npos) << log;

    // The game goes on: frames draw, and the next script runs in the same state.
    Frames(2);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(script->RunScript(str("scripts/second.lua")));
    Frames(2);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("attempt to index"), std::string::npos) << log;
    EXPECT_NE(script->GetGlobalNumber(str("step")), 4);
    EXPECT_EQ(host.exits, 0);
}

} // namespace

namespace {

} // namespace
