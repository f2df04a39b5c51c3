// The button: its click mask, its layers, radio groups, closing dialogs,
// commands, the keys of its dialog, built from descriptions through the
// dialog library and driven by events through the window manager.
#include <gtest/gtest.h>

#include <algorithm>

#include "nblib/base/config.h"
#include "nblib/window/button.h"

#include "widget_fixture.h"

using namespace widgets;

namespace {

// True only when some log line equals the given line exactly.
bool Has(Log const& log, std::string const& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Fully opaque pixel of the given colour.
std::array<unsigned char, 4> Solid(unsigned char r, unsigned char g, unsigned char b) {
    return {r, g, b, 255};
}

class ButtonTest : public WidgetTest {
protected:
    // Four 20 x 20 pictures, one colour per layer.
    void WriteLayerImages() {
        // Layers 0 to 3 are red, green, blue and white. The tests tell which layer is drawn by the
        // colour of one pixel.
        WriteImage("images/l0.png", 20, 20, kRed);
        WriteImage("images/l1.png", 20, 20, kGreen);
        WriteImage("images/l2.png", 20, 20, kBlue);
        WriteImage("images/l3.png", 20, 20, kWhite);
    }
    static constexpr unsigned char kRed[4] = {255, 0, 0, 255};
    static constexpr unsigned char kGreen[4] = {0, 255, 0, 255};
    static constexpr unsigned char kBlue[4] = {0, 0, 255, 255};
    static constexpr unsigned char kWhite[4] = {255, 255, 255, 255};
};

// The 100 x 40 button uses a 50 x 20 mask. With the config key at "1" a button position is halved
// before the lookup, (60, 30) to (30, 15). With "0" or no key it is doubled, (14, 4) to (28, 8),
// and positions that land past the mask's size do not fire.
TEST_F(ButtonTest, TheClickMaskIsReadAtTheScaledPositionAndItsDarkPixelsAreHoles) {
    // 50 x 20: the left half (19, 19, 19) is a hole, the right half
    // (20, 0, 0) is clickable.
    WritePattern("images/mask.png", 50, 20, [](int x, int) { return x < 25 ? Solid(19, 19, 19) : Solid(20, 0, 0); });
    Scan();
    PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Button{ name = 'b', x = 100, y = 100, w = 100, h = 40, mask = 'images/mask.png' } }"), 0);
    auto* button = Find<TButton>("b");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetMaskWidth(), 50);
    EXPECT_EQ(button->GetMaskHeight(), 20);

    struct Case {
        char const* fix;  // nullptr: the key is absent
        int x, y;
        bool fires;
    } const cases[] = {
        {"1", 60, 30, true},      // mask pixel (30, 15): clickable
        {"1", 20, 10, false},     // (10, 5): a hole
        {nullptr, 60, 30, false}, // (120, 60): beyond the mask, the button is left
        {"0", 14, 4, true},       // (28, 8)
        {nullptr, 10, 4, false},  // (20, 8): a hole
        {"1", 100, 20, false},    // outside the button
        {"1", -1, 20, false},
    };
    // Clear removes the key, so the nullptr cases test the behaviour with no setting at all.
    for (Case const& c : cases) {
        if (c.fix)
            TConfig::SetConfig(str(TConfig::kFixButtonMaskScaling), str(c.fix));
        else
            TConfig::Clear();
        // Moving away first and draining the log means each case starts with an idle button. Only
        // this case's click can add a press line.
        Move(5, 5);
        Take();
        Click(100 + c.x, 100 + c.y);
        // A "3 b" line is the press message of button b, as logged by the fixture.
        EXPECT_EQ(Has(Take(), "3 b"), c.fires) << (c.fix ? c.fix : "absent") << " " << c.x << "," << c.y;
        // A press that was refused leaves the button idle.
        if (!c.fires) {
            EXPECT_EQ(button->GetMouseState(), TButton::kNormal);
        }
    }
}

// Layer = (on ? 1 : 0) + (hovered ? 2 : 0) while not held. Off and hovered gives 2; on and hovered
// gives 3; on and away gives 1. While held the button instead shows the idle look of the state it
// will switch to.
TEST_F(ButtonTest, ToggleShowsTheLookItWillTakeWhilePressed) {
    WriteLayerImages();
    Scan();
    PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Button{ name = 't', x = 40, y = 40, type = kToggle,"
                  " graphics = { 'images/l0.png', 'images/l1.png', 'images/l2.png', 'images/l3.png' } } }"),
              0);
    auto* button = Find<TButton>("t");
    ASSERT_NE(button, nullptr);
    // With no size given, the width is taken from the 20-pixel pictures.
    EXPECT_EQ(button->GetWindowWidth(), 20);
    Draw();
    EXPECT_TRUE(IsColour(Pixel(50, 50), 255, 0, 0));

    Move(50, 50);
    EXPECT_EQ(button->GetCurrentLayer(), 2);
    Down(50, 50);
    // Off and held: the "on" picture.
    EXPECT_EQ(button->GetCurrentLayer(), 1);
    Draw();
    EXPECT_TRUE(IsColour(Pixel(50, 50), 0, 255, 0));
    Up(50, 50);
    EXPECT_TRUE(button->IsOn());
    EXPECT_EQ(button->GetCurrentLayer(), 3);
    Move(300, 300);
    EXPECT_EQ(button->GetCurrentLayer(), 1);
    // On and held: the "off" picture.
    Move(50, 50);
    Down(50, 50);
    EXPECT_EQ(button->GetCurrentLayer(), 0);
    Draw();
    EXPECT_TRUE(IsColour(Pixel(50, 50), 255, 0, 0));
    Up(50, 50);
    EXPECT_FALSE(button->IsOn());
}

// BeginGroup() sets kRadioGroupStart on the next button. A group runs from that button to the next
// mark, so A, B and C form one group and D another.
TEST_F(ButtonTest, RadioButtonsSwitchOffTheirGroupOnly) {
    PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Window{ name = 'grouped', w = 400, h = 100,"
                  "  BeginGroup(), Button{ name = 'A', type = kRadio, on = true, w = 10, h = 10 },"
                  "  Button{ name = 'B', type = kRadio, x = 20, w = 10, h = 10 },"
                  "  Button{ name = 'C', type = kRadio, x = 40, w = 10, h = 10 },"
                  "  BeginGroup(), Button{ name = 'D', type = kRadio, x = 60, w = 10, h = 10 } },"
                  " Window{ name = 'loose', y = 200, w = 400, h = 100,"
                  "  Button{ name = 'E', type = kRadio, on = true, w = 10, h = 10 },"
                  "  Button{ name = 'F', type = kRadio, on = true, x = 20, w = 10, h = 10 },"
                  "  Button{ name = 'G', type = kRadio, x = 40, w = 10, h = 10 } } }"),
              0);
    auto on = [&](char const* name) { return Find<TButton>(name)->IsOn(); };
    ASSERT_TRUE(Find<TButton>("A") && Find<TButton>("G"));
    EXPECT_TRUE(Find<TButton>("A")->GetFlags() & TWindow::kRadioGroupStart);
    EXPECT_FALSE(Find<TButton>("B")->GetFlags() & TWindow::kRadioGroupStart);
    EXPECT_TRUE(on("A"));
    // D starts a group of its own: switching it on leaves A on.
    ASSERT_EQ(Lua("SetButtonToggleState( 'D', true )"), 0);
    EXPECT_TRUE(on("A"));
    EXPECT_TRUE(on("D"));

    // Switching B on through the script, then clicking C.
    ASSERT_EQ(Lua("SetButtonToggleState( 'B', true )"), 0);
    EXPECT_FALSE(on("A"));
    EXPECT_TRUE(on("B"));
    // The click at (45, 5) lands on C, which spans x 40 to 50 in the window at the origin.
    Click(45, 5);
    EXPECT_TRUE(on("C"));
    EXPECT_FALSE(on("A"));
    EXPECT_FALSE(on("B"));
    EXPECT_TRUE(on("D"));
    // Reading the states back through the script API checks that scripts see the same switch-offs
    // as the C++ side.
    ASSERT_EQ(Lua("stateC = GetButtonToggleState( 'C' ); stateB = GetButtonToggleState( 'B' )"), 0);
    EXPECT_EQ(Lua("assert( stateC == true and stateB == false )"), 0);

    // Without a group mark nothing is switched off.
    Click(45, 205);
    EXPECT_TRUE(on("E"));
    EXPECT_TRUE(on("F"));
    EXPECT_TRUE(on("G"));
}

TEST_F(ButtonTest, CloseButtonPostsTheCloseBeforeThePressAndSetsTheReturnValue) {
    // The listener logs each message as its type number and name. It returns false so the message
    // still reaches the other listeners.
    struct Listener : TMessageListener {
        explicit Listener(Log* log) : log(log) {}
        bool OnMessage(TMessage* m) override {
            log->push_back(std::to_string(m->mType) + " " + m->mName.c_str());
            return false;
        }
        Log* log;
    };
    manager->AdoptMessageListener(new Listener(&messages));
    LoggingModal* modal = PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Button{ name = 'shut', close = true, x = 10, y = 10, w = 50, h = 20 } }"), 0);
    Click(20, 20);
    // The close pops the dialog, so the press that follows finds its target
    // gone and goes out untargeted: a listener hears both, in order.
    Log const log = Take();
    ASSERT_GE(log.size(), 2u);
    // The close message carries the modal's id text, not a button name.
    std::string const close = "1 " + std::string(TWindowManager::IdText(modal->GetId()).c_str());
    EXPECT_EQ(log[0], close);
    auto const press = std::find(log.begin(), log.end(), "3 shut");
    ASSERT_NE(press, log.end());
    // Every line before the press must be the close line, which proves the close went out first.
    EXPECT_EQ(std::count(log.begin(), press, close), std::distance(log.begin(), press));
    EXPECT_EQ(script->GetGlobalString(str("gReturnValue")), str("shut"));
    // The pop completes only after frames run, so the top modal is checked after two frames.
    Frames(2);
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
}

// The main loop script runs as a coroutine driven by Frames, so the dialog exists only after
// frames have passed, and answer is set only once the close has been handled.
TEST_F(ButtonTest, DoModalReturnsTheNameOfTheCloseButton) {
    WriteAsset("scripts/dialog.lua",
               "MakeDialog{ Button{ name = 'keep', close = true, x = 10, y = 10, w = 50, h = 20 },"
               "  Button{ name = 'plain', x = 100, y = 10, w = 50, h = 20 } }\n");
    WriteAsset("scripts/mainloop.lua", "return function()\n"
                                       "  answer = DoModal( 'scripts/dialog.lua' )\n"
                                       "  WaitForMessage()\n"
                                       "end\n");
    Scan();
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(2);
    ASSERT_NE(manager->GetTopModalWindow(), screen);
    // A plain button does not close the dialog.
    Click(110, 20);
    Frames(2);
    ASSERT_NE(manager->GetTopModalWindow(), screen);
    Click(20, 20);
    Frames(3);
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
    EXPECT_EQ(script->GetGlobalString(str("answer")), str("keep"));
}

TEST_F(ButtonTest, ACommandInAModalOutsideTheScreenPostsNoPress) {
    struct Case {
        bool belowScreen;
        bool sendToParent;
        size_t posted;  // the press, when it goes out
    } const cases[] = {{true, false, 1}, {false, false, 0}, {false, true, 1}};
    for (Case const& c : cases) {
        LoggingModal* modal = nullptr;
        if (c.belowScreen) {
            modal = PushLogged();
        } else {
            // This modal is handed to the script without being pushed on the manager, so it stays
            // outside the screen.
            modal = new LoggingModal(&messages);
            script->NewModalWindow(modal);
        }
        std::string const send = c.sendToParent ? "true" : "false";
        ASSERT_EQ(Lua("ran = 0; MakeDialog{ Button{ name = 'act', w = 10, h = 10, sendToParent = " + send +
                      ", command = function() ran = ran + 1 end } }"),
                  0);
        auto* button = static_cast<TButton*>(modal->GetChildWindow(str("act"), -1));
        ASSERT_NE(button, nullptr);
        // Draining first leaves the queue empty, so the count after Press counts only the press.
        manager->DispatchMessages();
        button->Press();
        EXPECT_EQ(manager->GetQueuedCount(), c.posted) << c.belowScreen << c.sendToParent;
        manager->DispatchMessages();
        // The command reached the script's queue in every case.
        ASSERT_EQ(Lua("local f = table.remove( gCommandQueue ); if f then f() end"), 0);
        EXPECT_EQ(script->GetGlobalNumber(str("ran")), 1);
        if (c.belowScreen) {
            manager->PopModal(modal->GetName());
            Frames(1);
        } else {
            // The unpushed modal is freed here, and the script is pointed back at the manager's
            // top modal before the next case.
            delete modal;
            script->NewModalWindow(manager->GetTopModalWindow());
            manager->DispatchMessages();
        }
        Take();
    }
}

TEST_F(ButtonTest, AnEmptyGraphicsEntryRepeatsThePreviousPicture) {
    WriteLayerImages();
    Scan();
    PushLogged();
    // The empty second entry creates no image1 child. Layer 1 then draws the layer 0 picture, red,
    // as the cases below expect.
    ASSERT_EQ(Lua("MakeDialog{ Button{ name = 'p', x = 40, y = 40, graphics = { 'images/l0.png', '', 'images/l2.png' } } }"), 0);
    auto* button = Find<TButton>("p");
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetChildWindow(str("image0"), 1), nullptr);
    EXPECT_EQ(button->GetChildWindow(str("image1"), 1), nullptr);
    EXPECT_NE(button->GetChildWindow(str("image2"), 1), nullptr);
    struct Case {
        int layer;
        unsigned char r, g, b;
    } const cases[] = {{0, 255, 0, 0}, {1, 255, 0, 0}, {2, 0, 0, 255}};
    for (Case const& c : cases) {
        button->SetCurrentLayer(c.layer);
        Draw();
        EXPECT_TRUE(IsColour(Pixel(50, 50), c.r, c.g, c.b)) << c.layer;
    }
}

TEST_F(ButtonTest, MovingOffAHeldButtonCancelsThePress) {
    PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Button{ name = 'held', x = 10, y = 10, w = 50, h = 20 } }"), 0);
    auto* button = Find<TButton>("held");
    Move(20, 20);
    Down(20, 20);
    // Press needs the mouse to have entered first, which is why Move comes before Down.
    EXPECT_EQ(button->GetMouseState(), TButton::kPressed);
    // Leaving while held returns the button to idle, so the later release fires nothing.
    Move(300, 300);
    EXPECT_EQ(button->GetMouseState(), TButton::kNormal);
    Up(300, 300);
    EXPECT_FALSE(Has(Take(), "3 held"));
    // A press that stays on the button fires.
    Click(20, 20);
    EXPECT_TRUE(Has(Take(), "3 held"));
}

TEST_F(ButtonTest, GetButtonNameAnswersTheNameAsItIs) {
    // The name contains "]]", a quote and "--". If it were pasted into Lua source it would run
    // "injected = 1", so injected staying 0 shows the name is passed as a value.
    WriteAsset("scripts/mainloop.lua", "return function()\n"
                                       "  PushModal( 'main' )\n"
                                       "  MakeDialog{ Button{ name = \"a]]; injected = 1; --'\", w = 40, h = 20,\n"
                                       "    command = function() got = GetButtonName() end } }\n"
                                       "  while true do WaitForMessage() end\n"
                                       "end\n");
    Scan();
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(1);
    Click(10, 10);
    Frames(1);
    EXPECT_EQ(script->GetGlobalString(str("got")), str("a]]; injected = 1; --'"));
    EXPECT_EQ(script->GetGlobalNumber(str("injected")), 0);
    // The function is the same one after the next press.
    ASSERT_EQ(Lua("first = GetButtonName"), 0);
    Click(10, 10);
    Frames(1);
    ASSERT_EQ(Lua("assert( first == GetButtonName )"), 0);
}

TEST_F(ButtonTest, ReturnEscapeAndHotKeysPressTheirButtons) {
    PushLogged();
    // default binds Return, cancel binds Escape, and '@x' binds the hot key to 'other', which
    // KeyDown('X') triggers.
    ASSERT_EQ(Lua("MakeDialog{ Button{ name = 'ok', default = true, w = 40, h = 20 },"
                  " Button{ name = 'no', cancel = true, x = 50, w = 40, h = 20 },"
                  " Button{ name = 'other', x = 100, w = 40, h = 20 } }"
                  " RegisterHotkey( '@x', 'other' )"),
              0);
    Char(TEvent::kEnter);
    EXPECT_TRUE(Has(Take(), "3 ok"));
    Char(TEvent::kEscape);
    EXPECT_TRUE(Has(Take(), "3 no"));
    KeyDown('X');
    EXPECT_TRUE(Has(Take(), "3 other"));
    // The character of the hot key is swallowed.
    Char('x');
    // A hidden default button leaves Return to the default action.
    ASSERT_EQ(Lua("EnableWindow( 'ok', false )"), 0);
    Char(TEvent::kEnter);
    Log const log = Take();
    EXPECT_FALSE(Has(log, "3 ok"));
    EXPECT_TRUE(Has(log, "2 "));
}

// Stands in for a text window under the button until the text widget exists.
struct FakeLabel : TWindow, TScriptLabelWindow {
    // Implements the script label interface over the text field, so the test can read what
    // SetLabel stored.
    str GetScriptLabel() override { return text; }
    void SetScriptLabel(str t) override { text = t; }
    str text;
};

// With no label window under it, the button reports an empty label and ignores SetLabel. Once a
// window named "label" is adopted two levels down, the script's SetLabel and GetLabel both go
// through it.
TEST_F(ButtonTest, TheLabelIsTheTextOfTheLabelWindowBelow) {
    PushLogged();
    ASSERT_EQ(Lua("MakeDialog{ Button{ name = 'b', w = 40, h = 20 } }"), 0);
    auto* button = Find<TButton>("b");
    EXPECT_EQ(button->GetLabel(), str());
    button->SetLabel(str("ignored"));
    auto* inner = new TWindow();
    button->AdoptChild(inner, true);
    auto* label = new FakeLabel();
    label->SetName(str("label"));
    inner->AdoptChild(label, true);
    ASSERT_EQ(Lua("SetLabel( 'b', 'Play' ); shown = GetLabel( 'b' )"), 0);
    EXPECT_EQ(label->text, str("Play"));
    EXPECT_EQ(script->GetGlobalString(str("shown")), str("Play"));
}

} // namespace
