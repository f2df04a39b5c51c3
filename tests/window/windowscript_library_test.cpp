// The window script's calls that scripts use to change windows they built
// (SetBitmap, SetPosition, SelectLayer) and the dialog library's styles and
// waits (SetStyle, AppendStyle, Yield, FlushMessages, DoMainWindow), each
// through a script as a screen would run it.
#include <gtest/gtest.h>

#include "nblib/window/button.h"
#include "nblib/window/image.h"
#include "nblib/window/modalwindow.h"
#include "nblib/script/message.h"

#include "e2e_fixture.h"

using namespace e2e;

namespace {

class DialogLibrary : public ScriptWindowTest {
protected:
    TWindow* Child(char const* name) {
        TModalWindow* top = manager->GetTopModalWindow();
        return top ? top->GetChildWindow(str(name), -1) : nullptr;
    }
    void Post(char const* name) { manager->PostWindowMessage(new TMessage(TMessage::kGeneric, str(name))); }
};

TEST_F(DialogLibrary, SetBitmapChangesAnImagesPictureAndScaleAndLeavesOtherWindowsAlone) {
    WriteImage("images/small.png", 20, 10, {255, 0, 0, 255});
    WriteImage("images/large.png", 60, 40, {0, 0, 255, 255});
    Scan();
    Do("PushModal('m'); MakeDialog{ Bitmap{ name = 'pic', image = 'images/small.png' },"
       " Window{ name = 'plain', w = 30, h = 30 } }");
    auto* pic = static_cast<TImage*>(Child("pic"));
    ASSERT_NE(pic, nullptr);
    ASSERT_TRUE(pic->GetTexture());
    EXPECT_EQ(pic->GetWindowWidth(), 20);

    // Without a scale the picture is drawn at its size; with one, scaled.
    Do("SetBitmap('pic', 'images/large.png')");
    ASSERT_TRUE(pic->GetTexture());
    EXPECT_FLOAT_EQ(pic->GetScale(), 1.0f);
    EXPECT_EQ(pic->GetWindowWidth(), 60);
    EXPECT_EQ(pic->GetWindowHeight(), 40);
    Draw();
    TRect r;
    pic->GetWindowRect(&r);
    TColor32 const shown = Pixel(r.left + 30, r.top + 20);
    EXPECT_GT(shown.Blue(), 200) << "the new picture is drawn";
    EXPECT_LT(shown.Red(), 50);

    Do("SetBitmap('pic', 'images/small.png', 2)");
    EXPECT_FLOAT_EQ(pic->GetScale(), 2.0f);
    EXPECT_EQ(pic->GetWindowWidth(), 40);
    EXPECT_EQ(pic->GetWindowHeight(), 20);

    // A window that is no image, and a name that is nowhere, change nothing.
    Do("SetBitmap('plain', 'images/large.png'); SetBitmap('nowhere', 'images/large.png')");
    EXPECT_EQ(Child("plain")->GetWindowWidth(), 30);
    EXPECT_EQ(pic->GetWindowWidth(), 40);
}

TEST_F(DialogLibrary, SetPositionMovesAWindowAndResolvesSpecialCoordinates) {
    Do("PushModal('m'); MakeDialog{ Window{ name = 'box', x = 0, y = 0, w = 200, h = 100 } }");
    TWindow* box = Child("box");
    ASSERT_NE(box, nullptr);
    TWindow* parent = box->GetParent();
    ASSERT_NE(parent, nullptr);
    TRect outer;
    parent->GetWindowRect(&outer);

    Do("SetPosition('box', 30, 40)");
    TRect r;
    box->GetWindowRect(&r);
    EXPECT_EQ(r.left - outer.left, 30);
    EXPECT_EQ(r.top - outer.top, 40);
    EXPECT_EQ(r.right - r.left, 200) << "moved, not resized";

    // kCenter centres the window in its parent, as in a description.
    Do("SetPosition('box', kCenter, kCenter)");
    box->GetWindowRect(&r);
    EXPECT_EQ(r.left - outer.left, (parent->GetWindowWidth() - 200) / 2);
    EXPECT_EQ(r.top - outer.top, (parent->GetWindowHeight() - 100) / 2);

    Do("SetPosition('nowhere', 1, 1)");  // nothing to move
    box->GetWindowRect(&r);
    EXPECT_EQ(r.left - outer.left, (parent->GetWindowWidth() - 200) / 2);
}

TEST_F(DialogLibrary, SelectLayerPutsTheNextChildrenOfAButtonInOneOfItsLayers) {
    Do("PushModal('m'); MakeDialog{ Button{ name = 'b', w = 80, h = 30,"
       "  SelectLayer(1), Window{ name = 'pressedonly', w = 10, h = 10 },"
       "  SelectLayer(kAllLayers), Window{ name = 'always', w = 10, h = 10 } },"
       " Window{ name = 'plain', w = 50, h = 50, SelectLayer(1), Window{ name = 'inplain', w = 5, h = 5 } } }");
    auto* button = dynamic_cast<TButton*>(Child("b"));
    ASSERT_NE(button, nullptr);
    TWindow* pressed = Child("pressedonly");
    TWindow* always = Child("always");
    ASSERT_NE(pressed, nullptr);
    ASSERT_NE(always, nullptr);
    // At rest the button shows its layer 0.
    EXPECT_FALSE(pressed->IsVisible());
    EXPECT_TRUE(always->IsVisible());
    button->SetCurrentLayer(1);
    EXPECT_TRUE(pressed->IsVisible());
    EXPECT_TRUE(always->IsVisible());
    button->SetCurrentLayer(2);
    EXPECT_FALSE(pressed->IsVisible());
    EXPECT_TRUE(always->IsVisible());
    // A window without layers takes no notice.
    ASSERT_NE(Child("inplain"), nullptr);
    EXPECT_TRUE(Child("inplain")->IsVisible());
}

TEST_F(DialogLibrary, SetStyleAndAppendStyleReachTheRestOfTheirDescriptionOnly) {
    Do("outer = { w = 11 }; SetDefaultStyle(outer);"
       "PushModal('m'); MakeDialog{"
       "  SetStyle({ w = 40, h = 20 }),"
       "  Window{ name = 'styled' },"
       "  AppendStyle({ h = 70 }),"
       "  Window{ name = 'appended' },"
       "  function() appendedParentW = gCurrentDefaultStyle.parent.w end,"
       "}"
       "restored = (gCurrentDefaultStyle == outer) and 1 or 0");
    TWindow* styled = Child("styled");
    TWindow* appended = Child("appended");
    ASSERT_NE(styled, nullptr);
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(styled->GetWindowWidth(), 40);
    EXPECT_EQ(styled->GetWindowHeight(), 20);
    // The appended style adds its keys over the default it found, whose
    // keys still reach the windows that follow.
    EXPECT_EQ(appended->GetWindowWidth(), 40);
    EXPECT_EQ(appended->GetWindowHeight(), 70);
    EXPECT_EQ(Number("appendedParentW"), 40);
    EXPECT_EQ(Number("restored"), 1) << "the description's end gives the default style back";
}

// Yield gives the coroutine up with no values and returns what resumed
// it: nothing from the script task's timed step, nil and a closure from a
// call injected while it waits.
TEST_F(DialogLibrary, YieldHandsBackWhatResumedTheScript) {
    Do("Poke = function() poked = 1 end");
    RunMain("before = 1\n"
            "local a, b = Yield()\n"
            "first = (a == nil and b == nil) and 'nothing' or 'values'\n"
            "local m, c = Yield()\n"
            "second = (m == nil and type(c) == 'function') and 'closure' or 'other'\n"
            "c()\n"
            "WaitForMessage()");
    EXPECT_EQ(Number("before"), 1);
    EXPECT_EQ(Global("first"), str()) << "given up at once";
    Frame();
    EXPECT_EQ(Global("first"), str("nothing"));
    EXPECT_EQ(Global("second"), str());
    EXPECT_EQ(script->CallFunction("Poke", {}), 0);
    EXPECT_EQ(Global("second"), str("closure"));
    EXPECT_EQ(Number("poked"), 1);
}

// FlushMessages drops what arrives while it drains the input, and the
// script's own queues; input after it is delivered.
TEST_F(DialogLibrary, FlushMessagesDropsPendingInputAndQueues) {
    RunMain("table.insert(gMessageQueue, CreateNamedMessage(kGeneric, 'queued'))\n"
            "table.insert(gCommandQueue, function() ranQueued = 1 end)\n"
            "flushing = 1\n"
            "FlushMessages()\n"
            "flushed = 1\n"
            "local m = WaitForMessage()\n"
            "after = m and m.name or 'none'\n"
            "WaitForMessage()");
    EXPECT_EQ(Number("flushing"), 1);
    // Delivered while it drains, before its wait runs out: dropped.
    Post("stale1");
    Post("stale2");
    manager->DispatchMessages();
    EXPECT_EQ(Number("flushed"), 0);
    // A wake-up without a message ends the draining.
    Frame();
    EXPECT_EQ(Number("flushed"), 1);
    EXPECT_EQ(Global("after"), str());
    Post("fresh");
    Frames(2);
    EXPECT_EQ(Global("after"), str("fresh")) << "neither the queued message nor the stale ones";
    EXPECT_EQ(Number("ranQueued"), 0) << "the queued command is dropped, not run";
}

TEST_F(DialogLibrary, DoMainWindowRunsUntilItsWindowIsPopped) {
    WriteAsset("scripts/mainwin.lua", "MakeDialog{ Window{ name = 'inside', w = 120, h = 60 } }\n");
    RunMain("DoMainWindow('scripts/mainwin.lua')\n"
            "returned = 1\n"
            "depthAfter = GetWindowDepth()\n"
            "WaitForMessage()");
    Frames(2);
    TModalWindow* top = manager->GetTopModalWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetName(), str("scripts/mainwin.lua"));
    ASSERT_NE(Child("inside"), nullptr);
    EXPECT_GE(top->GetWindowWidth(), 120) << "fitted to its children";

    // Messages are noted and the window stays.
    Post("seen");
    Frames(2);
    EXPECT_EQ(Number("returned"), 0);
    Do("seenName = gLastMessage and gLastMessage.name or ''");
    EXPECT_EQ(Global("seenName"), str("seen"));

    Do("PopModal('scripts/mainwin.lua')");
    Frames(3);
    EXPECT_EQ(Number("returned"), 1);
    EXPECT_EQ(Number("depthAfter"), 1);
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
}

} // namespace
