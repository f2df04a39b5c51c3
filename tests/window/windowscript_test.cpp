// The window script's globals and its dialog library, one behaviour per
// test: label helpers, window creation, values handed over as values, the
// message queue, pauses, splash screens and posting without a top modal.
#include <gtest/gtest.h>

#include "nblib/lua/lua.h"
#include "nblib/window/image.h"
#include "nblib/window/modalwindow.h"

#include "e2e_fixture.h"

using namespace e2e;

namespace {

// Adds nothing to ScriptWindowTest; it only groups these tests under their own fixture name.
class WindowScriptTest : public ScriptWindowTest {};

// Each case is a Lua expression and the string it must produce. The cases show that TagHotKey
// matches the key regardless of case ('X' still tags the 'x' of "Exit"), and that it leaves the
// label untouched when the key is absent or empty. StripKeyFromLabel returns the label without its
// '&' plus the key after '@', and an empty key when there is no '&' or the '&' ends the label.
TEST_F(WindowScriptTest, LabelHelpersAndStringIds) {
    struct Case {
        char const* expression;
        char const* expected;
    } const cases[] = {
        {"TagHotKey('x', 'Exit')", "E<u>x</u>it"},
        {"TagHotKey('X', 'Exit')", "E<u>x</u>it"},
        {"TagHotKey('q', 'Exit')", "Exit"},
        {"TagHotKey('', 'Exit')", "Exit"},
        {"table.concat({StripKeyFromLabel('E&xit')}, '|')", "Exit|@x"},
        {"table.concat({StripKeyFromLabel('Quit')}, '|')", "Quit|"},
        {"table.concat({StripKeyFromLabel('End&')}, '|')", "End|"},
        {"_GetString('#Hello')", "Hello"},
        {"GetLabel('abc')", "abc_is_not_found"},
        {"GetLabel('_screen_')", "_screen__is_not_a_TText_window_or_TButton"},
    };
    for (Case const& c : cases) {
        // The value goes into the Lua global result so the C++ side can read it back through
        // Global; the expression is streamed into the failure message to tell the cases apart.
        Do(std::string("result = ") + c.expression);
        EXPECT_EQ(Global("result"), str(c.expected)) << c.expression;
    }
}

// _SetState and _GetString are replaced by Lua stubs first, so SetState and GetString are checked
// by what they pass down. GetString('id') shows six arguments reach _GetString, five of them
// empty. SetState turns true and false into 1 and 0, and kPause into 'pause'.
TEST_F(WindowScriptTest, LibraryHelpers) {
    Do("_SetState = function(k, v) stateSeen = k .. '=' .. v end;"
       "_GetString = function(...) return table.concat(arg, ',') end");
    // Color(255, 0, 0) yields "1 0 0 1": each component divided by 255, with alpha 1.
    // DistributeX(3) at width 400 yields 100, 200 and 300, and DistributeY(2) at height 300 yields
    // 100 and 200. In both, the dialog is split into n + 1 equal steps.
    struct Case {
        char const* expression;
        char const* expected;
    } const cases[] = {
        {"table.concat(Color(255, 0, 0), ' ')", "1 0 0 1"},
        {"table.concat(FColor(0.5, 0.5, 0.5, 0.2), ' ')", "0.5 0.5 0.5 0.2"},
        {"(function() gDialogWidth = 400; return table.concat(DistributeX(3), ' ') end)()", "100 200 300"},
        {"(function() gDialogHeight = 300; return table.concat(DistributeY(2), ' ') end)()", "100 200"},
        {"GetString('id')", "id,,,,,"},
        {"(function() SetState('mute', true); return stateSeen end)()", "mute=1"},
        {"(function() SetState(kPause, false); return stateSeen end)()", "pause=0"},
        {"(function() gCurrentDefaultStyle = { parent = { font = 'a' } }; return GetTag({}, 'font') end)()",
         "a"},
        // The table's own parent is not followed; the default style's chain is.
        {"tostring(GetTag({ parent = { font = 'b' } }, 'font'))", "a"},
        {"kPushButtonAlignment .. ' ' .. kRadioButtonAlignment .. ' ' .. kSliderPageDown", "5 4 12"},
    };
    for (Case const& c : cases) {
        Do(std::string("result = ") + c.expression);
        EXPECT_EQ(Global("result"), str(c.expected)) << c.expression;
    }
}

// The id is formatted with "%8x", which pads with spaces rather than zeros, so the length check is
// what proves eight characters. Depth 2 counts the screen and the pushed modal.
TEST_F(WindowScriptTest, PushModalNamesItsIdInEightHexDigits) {
    Do("id = PushModal('dialog'); depth = GetWindowDepth()");
    TModalWindow* top = manager->GetTopModalWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetName(), str("dialog"));
    EXPECT_EQ(Global("id"), str::getFormatted("%8x", static_cast<unsigned int>(top->GetId())));
    EXPECT_EQ(Global("id").length(), 8u);
    EXPECT_EQ(Number("depth"), 2);
    Do("DoPopModal(id)");
    // The check comes only after a frame has run, so it sees the pop that DoPopModal asked for.
    Frame();
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
}

TEST_F(WindowScriptTest, CreatedWindowSetsTheDialogSizeAndUnknownTypesCreateNothing) {
    WriteImage("images/wide.png", 200, 100, {0, 255, 0, 255});
    // Scan runs after the image is written and before the script names it.
    Scan();
    Do("PushModal('m'); MakeDialog{ Bitmap{ name = 'pic', image = 'images/wide.png' } }");
    // The dialog takes the bitmap's own size, 200 by 100, because MakeDialog was given no size of
    // its own.
    EXPECT_EQ(Number("gDialogWidth"), 200);
    EXPECT_EQ(Number("gDialogHeight"), 100);
    // EnableWindow with false leaves 'pic' invisible. On the unknown name 'none' it gives back
    // nothing, which Global reads as an empty string.
    Do("shown = ImageLoaded('pic'); hidden = EnableWindow('pic', false); absent = EnableWindow('none', "
       "true)");
    TWindow* pic = manager->GetTopModalWindow()->GetChildWindow(str("pic"), -1);
    ASSERT_NE(pic, nullptr);
    EXPECT_FALSE(pic->IsVisible());
    EXPECT_EQ(Global("absent"), str());

    // Only the window the script made is the current window afterwards.
    EXPECT_EQ(script->GetCurrentWindow(), manager->GetTopModalWindow());
    // The unknown type name is reported only on stderr. The current window and the window stack,
    // one entry deep, stay as they were.
    testing::internal::CaptureStderr();
    Do("made = GenericCreate{ typename = 'Nothing' }");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no window type \"Nothing\""), std::string::npos);
    EXPECT_EQ(script->GetCurrentWindow(), manager->GetTopModalWindow());
    EXPECT_EQ(script->GetWindowStackSize(), 1u);
}

// A type name containing a quote is registered from C++ and reached through _G. The child 'odd'
// being created shows that the name was used as a plain key.
TEST_F(WindowScriptTest, TypeNamesAndReturnValuesAreValuesNotSource) {
    // A type name that would break out of source text is just a name.
    script->AddWindowType(str("Odd'Name"), TWindow::ClassId());
    Do("PushModal('m'); MakeDialog{ _G[\"Odd'Name\"]{ name = 'odd', w = 5, h = 5 } }");
    EXPECT_NE(manager->GetTopModalWindow()->GetChildWindow(str("odd"), -1), nullptr);

    // The return value holds quote and statement text. It must come back in gReturnValue byte for
    // byte, with CallFunction returning 0.
    std::string const value = "x'); os = nil; ('";
    EXPECT_EQ(script->CallFunction("ModalReturn", {str(value.c_str())}), 0);
    EXPECT_EQ(Global("gReturnValue"), str(value.c_str()));
}

// The function's only other holder is a table with weak values. After two full collections,
// held[1] is nil only if SetCommand kept no reference when the button was not found.
TEST_F(WindowScriptTest, CommandWithoutAButtonIsReleased) {
    Do("PushModal('m'); held = setmetatable({}, { __mode = 'v' }); held[1] = function() end;"
       "SetCommand('no such button', held[1]); collectgarbage(); collectgarbage();"
       "gone = held[1] == nil and 1 or 0");
    EXPECT_EQ(Number("gone"), 1);
}

TEST_F(WindowScriptTest, PostingWithoutATopModalGoesUntargeted) {
    // Popping "_screen_" and running a frame leaves no top modal at all, which is the case under
    // test.
    manager->PopModal(str("_screen_"));
    Frame();
    ASSERT_EQ(manager->GetTopModalWindow(), nullptr);
    // PostMessageToParent still queues exactly one message with no modal to target. A number and a
    // plain table are refused with "not a message" on stderr, and the queue count stays the same.
    size_t const before = manager->GetQueuedCount();
    Do("PostMessageToParent(CreateNamedMessage(kUserMessageBase, 'up'))");
    EXPECT_EQ(manager->GetQueuedCount(), before + 1);
    testing::internal::CaptureStderr();
    Do("PostMessage(5); PostMessage({ type = 1, name = 'x' })");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a message"), std::string::npos);
    EXPECT_EQ(manager->GetQueuedCount(), before + 1);
}

TEST_F(WindowScriptTest, MessageFieldsAndCloseMessage) {
    // A named message exposes only type and name; any other field reads as nil.
    Do("local m = CreateNamedMessage(7, 'named'); t = m.type; n = m.name; other = m.other == nil and 1 or 0");
    EXPECT_EQ(Number("t"), 7);
    EXPECT_EQ(Global("n"), str("named"));
    EXPECT_EQ(Number("other"), 1);
    // CreateCloseMessage, made while 'closing' is on top, is named with that modal's id string and
    // has type 1.
    Do("id = PushModal('closing'); c = CreateCloseMessage(); same = (c.name == id) and 1 or 0; ct = c.type");
    EXPECT_EQ(Number("same"), 1);
    EXPECT_EQ(Number("ct"), 1);
}

// Pause(100, true) is ended early by the press-any-key message. The generic message posted before
// it is not consumed by the pause; the following WaitForMessage returns it as "kept". The trailing
// WaitForMessage leaves the script waiting instead of finishing.
TEST_F(WindowScriptTest, PauseForAKeyEndsEarlyAndKeepsOtherMessages) {
    RunMain("Pause(100, true)\n"
            "paused = GetTimer()\n"
            "local m = WaitForMessage()\n"
            "after = m.name\n"
            "WaitForMessage()");
    unsigned int const start = gNow;
    Frame();
    manager->PostWindowMessage(new TMessage(TMessage::kGeneric, str("kept")));
    Frame();
    manager->PostWindowMessage(new TMessage(TMessage::kPressAnyKey, str("key")));
    Frame();
    EXPECT_GT(Number("paused"), 0);
    // paused is read when the pause returns; being under start + 100 shows the key cut the pause
    // short.
    EXPECT_LT(Number("paused") - start, 100);
    EXPECT_EQ(Global("after"), str("kept"));
}

// Without the key flag, the pause runs its full 100 even though a key is posted before any frame.
// That key stays in gMessageQueue, as one entry, and is delivered by the next WaitForMessage.
TEST_F(WindowScriptTest, PauseWithoutAKeyRunsItsTime) {
    RunMain("local start = GetTimer()\nPause(100)\nwaited = GetTimer() - start\n"
            "queued = table.getn(gMessageQueue)\nlocal m = WaitForMessage()\ndelivered = "
            "m.name\nWaitForMessage()");
    manager->PostWindowMessage(new TMessage(TMessage::kPressAnyKey, str("key")));
    Frames(8);
    EXPECT_GE(Number("waited"), 100);
    EXPECT_EQ(Number("queued"), 1);
    EXPECT_EQ(Global("delivered"), str("key"));
}

// With nothing to show, the first DisplaySplash returns at depth 1, so no modal is left behind.
// The second one opens a modal named DisplaySplash around the image and pops it once its 200 has
// passed.
TEST_F(WindowScriptTest, SplashPopsItsModalOnEveryPath) {
    WriteImage("images/splash.png", 40, 30, {255, 255, 0, 255});
    RunMain("DisplaySplash(nil, nil, 100)\n"
            "early = GetWindowDepth()\n"
            "DisplaySplash('intro.swf', 'images/splash.png', 200)\n"
            "late = GetWindowDepth()\n"
            "WaitForMessage()");
    Frame();
    EXPECT_EQ(Number("early"), 1);
    // The movie cannot play here, so the image stands in for it.
    TModalWindow* top = manager->GetTopModalWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetName(), str("DisplaySplash"));
    auto* image = static_cast<TImage*>(top->GetChildWindow(str("splashimage"), -1));
    ASSERT_NE(image, nullptr);
    // Scaled up to the display: 600 / 30.
    EXPECT_EQ(image->GetWindowWidth(), 800);
    Frames(20);
    EXPECT_EQ(Number("late"), 1);
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
}

// While waiting for a's close, the script receives b's close first and records it in
// gClosedWindows.
TEST_F(WindowScriptTest, WaitForCloseMessageRemembersClosesSeenByAnInnerWait) {
    // Popping a pops b above it; b's close arrives first and is remembered.
    RunMain("local a = PushModal('a')\n"
            "local b = PushModal('b')\n"
            "PopModal(a)\n"
            "WaitForCloseMessage(a)\n"
            "remembered = gClosedWindows[b] and 1 or 0\n"
            "WaitForCloseMessage(b)\n"
            "cleared = gClosedWindows[b] == nil and 1 or 0\n"
            "WaitForMessage()");
    // After four frames the second wait has not returned, since cleared is still 0, even though
    // b's close is remembered. One more message of any kind wakes it; it then finds the entry and
    // removes it.
    Frames(4);
    EXPECT_EQ(Number("remembered"), 1);
    EXPECT_EQ(Number("cleared"), 0);
    // One wake-up of any kind ends the second wait.
    manager->PostWindowMessage(new TMessage(TMessage::kGeneric, str("wake")));
    Frames(2);
    EXPECT_EQ(Number("remembered"), 1);
    EXPECT_EQ(Number("cleared"), 1);
}

} // namespace

namespace {

// A second fixture, built on WindowScriptTest, for tests that drive window calls from the script.
class WindowScriptCalls : public WindowScriptTest {};

TEST_F(WindowScriptCalls, DestroyingAStackedModalByNamePopsItThroughTheModalPath) {
    // The current window after PushModal is the modal itself.
    Do("id = PushModal('m'); DestroyWindow('m')");
    // All three checks run before any frame: destroying the modal by name pops it at once and puts
    // the current window back to the screen.
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
    EXPECT_EQ(manager->GetModalStack().size(), 1u);
    EXPECT_EQ(script->GetCurrentWindow(), screen);
    Frame();
    // Popping it afterwards finds nothing; the next frames touch nothing gone.
    Do("DoPopModal('m'); DoPopModal(id)");
    Frames(2);
    EXPECT_EQ(manager->GetTopModalWindow(), screen);

    // A lower modal destroyed from a script run for it takes those above along.
    Do("PushModal('a'); PushModal('b')");
    // The test relies on b's parent being a, the modal pushed just before it.
    TWindow* a = manager->GetTopModalWindow()->GetParent();
    ASSERT_NE(a, nullptr);
    // DoLuaString runs the script with a as its window; destroying a also removes b above it.
    manager->DoLuaString(a, str("DestroyWindow('a')"));
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
    Frames(2);
    EXPECT_EQ(manager->GetModalStack().size(), 1u);
}

TEST_F(WindowScriptCalls, EveryErrorOfAWindowCallCarriesAMessage) {
    // FillRect with no arguments must fail with a string error mentioning "attempt to index".
    Do("ok, err = pcall(FillRect); fillType = type(err)");
    EXPECT_EQ(std::string(Global("fillType").c_str()), "string");
    EXPECT_NE(std::string(Global("err").c_str()).find("attempt to index"), std::string::npos) << Global("err").c_str();

    // Every global of the window API with arguments of the wrong kinds: an
    // error, when there is one, is a text.
    testing::internal::CaptureStderr();
    // Each listed global is called with seven argument shapes while a modal 'sweep' is on top. Any
    // failure whose error value is not a string is appended to bad as name#shape:type.
    Do(R"(
        local names = { 'PostCreate', 'GetLabel', '_RegisterHotkey', 'SetLabel', 'TagHotKey', '_SetBitmap',
            'SetPosition', 'SetCommand', 'StripKeyFromLabel', 'SetWindowName', 'FillRect', 'GetTimer',
            'GetConfig', 'IsEnabled', 'DoSelectLayer', 'EnableWindow', 'GetButtonToggleState',
            'SetButtonToggleState', 'RealSetFocus', 'StringToClipboard', 'UpdateWindow',
            'GetWindowDepth', 'GenericCreate', 'CreateNamedMessage', 'CreateCloseMessage', 'PostMessage',
            'PostMessageToParent', '_GetString', 'IsMoviePlaying', 'StopMovie', 'ImageLoaded',
            'DestroyWindow', 'DoFitToChildren', 'SetTopModalOnly' }
        local f = function() end
        local calls = {
            function(g) return g() end,
            function(g) return g(nil, nil, nil) end,
            function(g) return g(1, 2, 3) end,
            function(g) return g({}, {}, {}) end,
            function(g) return g(f, f, f) end,
            function(g) return g('x', true, 'z') end,
            function(g) return g({ 1, 2 }, 'c', f) end,
        }
        bad = ''
        PushModal('sweep')
        for _, name in ipairs(names) do
            for i, call in ipairs(calls) do
                local ok, e = pcall(call, _G[name])
                if not ok and type(e) ~= 'string' then bad = bad .. name .. '#' .. i .. ':' .. type(e) .. ' ' end
            end
        end
    )");
    // Whatever the sweep printed is dropped; only the bad list is checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(Global("bad").c_str()), "");
}

// The Bitmap's width, 50, comes from its style, while its height, 100, is the image's own. The
// fitting box around it ends up at least as wide as the bitmap.
TEST_F(WindowScriptCalls, ImageTakesTheSizeItsStyleGivesInsideAFittingWindow) {
    WriteImage("images/square.png", 100, 100, {0, 255, 0, 255});
    Scan();
    Do("PushModal('m'); MakeDialog{ Window{ name = 'box', fit = true,"
       " Bitmap{ name = 'pic', image = 'images/square.png', w = 50, x = kCenter } } }");
    TWindow* pic = manager->GetTopModalWindow()->GetChildWindow(str("pic"), -1);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GetWindowWidth(), 50);
    EXPECT_EQ(pic->GetWindowHeight(), 100);
    TWindow* box = manager->GetTopModalWindow()->GetChildWindow(str("box"), -1);
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->GetWindowWidth(), 50);
}

} // namespace
