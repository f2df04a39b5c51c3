// The modal stack: push and pop, focus, clocks, deferred deletion and the
// closed-modal message, close messages, hot keys, Return and Escape, the
// root screen and layered windows.
#include <algorithm>

#include "window_fixture.h"

namespace windowtest {
namespace {

using Modal = WindowTest;

TEST_F(Modal, PushMakesTheModalTheTopChildAndFocusAndPausesTheOneBelow)
{
    TestModal* a = Push("A");
    EXPECT_EQ(manager->GetTopModalWindow(), a);
    EXPECT_EQ(a->GetParent(), screen);
    EXPECT_EQ(manager->GetFocusWindow(), a);
    EXPECT_EQ(script.modals.back(), a);

    Advance(100);
    unsigned int const aTime = a->GetClock().GetTime();
    EXPECT_EQ(aTime, 100u);
    TestModal* b = Push("B", 0, 0, 0, 0);
    // A modal pushed without a size takes its parent's.
    EXPECT_EQ(b->GetWindowWidth(), 800);
    EXPECT_EQ(b->GetParent(), a);
    Advance(100);
    EXPECT_EQ(a->GetClock().GetTime(), aTime);
    EXPECT_EQ(b->GetClock().GetTime(), 100u);
}

TEST_F(Modal, PopDefersDeletionAndTheDestructorPostsOneClosedMessage)
{
    TestModal* a = Push("A");
    TestWindow* inside = Add(a, "inside", 0, 0, 10, 10);
    Add(inside, "deeper", 0, 0, 5, 5);
    auto* task = new TWindowAnim(nullptr);
    a->AdoptTask(task);
    str const idText = TWindowManager::IdText(a->GetId());
    ASSERT_EQ(idText.length(), 8u);

    log.clear();
    manager->PopModal(str("A"));
    // Still alive, told children first, its tasks gone, the focus back down.
    EXPECT_EQ(log, (Log{"deeper popped", "inside popped"}));
    EXPECT_EQ(a->GetTaskList()->GetCount(), 0u);
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
    EXPECT_EQ(manager->GetFocusWindow(), screen);
    EXPECT_EQ(script.modals.back(), screen);
    EXPECT_TRUE(script.received.empty());

    // The next event deletes it; its closed message goes to the script.
    log.clear();
    Send(TEvent::kIdle);
    EXPECT_EQ(Only(" deleted"), (Log{"A deleted", "inside deleted", "deeper deleted"}));
    EXPECT_EQ(script.received, (Log{"6 " + std::string(idText.c_str())}));
}

TEST_F(Modal, PopByIdTextTakesTheModalAndEverythingAbove)
{
    TestModal* a = Push("A");
    TestWindow* focusTarget = Add(a, "field", 0, 0, 10, 10);
    a->SetDefaultFocus(focusTarget);
    TestModal* b = Push("B");
    Push("C");
    Advance(30);
    unsigned int const aTime = a->GetClock().GetTime();

    manager->PopModal(TWindowManager::IdText(b->GetId()));
    EXPECT_EQ(manager->GetTopModalWindow(), a);
    EXPECT_EQ(manager->GetModalStack().size(), 2u);
    // A hands the focus on to its default-focus window and its clock runs.
    EXPECT_EQ(manager->GetFocusWindow(), focusTarget);
    Advance(20);
    EXPECT_EQ(a->GetClock().GetTime(), aTime + 20);

    // A name that matches nothing pops nothing.
    manager->PopModal(str("nobody"));
    EXPECT_EQ(manager->GetModalStack().size(), 2u);
}

TEST_F(Modal, PopByNameTakesOnlyTheTopmostMatch)
{
    Push("dialog");
    TestModal* middle = Push("other");
    Push("dialog");
    manager->PopModal(str("dialog"));
    EXPECT_EQ(manager->GetTopModalWindow(), middle);
    EXPECT_EQ(manager->GetModalStack().size(), 3u);
}

TEST_F(Modal, CloseMessagesPopByNameAndAnEmptyNameIsTakenQuietly)
{
    TestModal* a = Push("A");
    TestModal* b = Push("B");
    manager->PostWindowMessage(new TMessage(TMessage::kCloseWindow, str(), b));
    manager->DispatchMessages();
    EXPECT_EQ(manager->GetTopModalWindow(), b);
    EXPECT_TRUE(script.received.empty());

    // Sent from the top, the message names the lower modal: both go.
    manager->PostWindowMessage(new TMessage(TMessage::kCloseWindow, TWindowManager::IdText(a->GetId()), b));
    manager->DispatchMessages();
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
    Send(TEvent::kIdle);
    EXPECT_EQ(script.received.size(), 2u);  // two closed-modal messages
}

TEST_F(Modal, SafeDestroyedWindowStaysIntactUntilTheNextEvent)
{
    TestWindow* w = Add(screen, "W", 0, 0, 100, 100);
    w->onDown = [&] {
        screen->OrphanChild(w);
        manager->SafeDestroyWindow(w);
        log.push_back("still here " + w->tag);
        return true;
    };
    TestWindow* target = Add(screen, "T", 200, 200, 10, 10);
    target->takesMessages = false;
    manager->PostWindowMessage(new TMessage(TMessage::kGeneric, str("for W"), w));
    Send(TEvent::kMouseDown, 5, 5);
    EXPECT_EQ(Only(" deleted").size(), 0u);
    EXPECT_EQ(Only("still here W").size(), 1u);
    // The message that was queued for W went on untargeted (focus: the screen).
    EXPECT_EQ(script.received, (Log{"0 for W"}));
    Send(TEvent::kMouseMove, 300, 300);
    EXPECT_EQ(Only(" deleted"), (Log{"W deleted"}));
}

// Whatever way a stacked modal is handed to the deferred deletion, the stack
// lets go of it first, so it is deleted once and never while still stacked.
TEST_F(Modal, StackedModalHandedToDeletionIsPoppedFirst)
{
    struct Case {
        char const* what;
        bool holder;  // destroyed through a plain window that holds the modal
    } const cases[] = {{"the modal itself", false}, {"a window holding the modal", true}};
    for (Case const& c : cases) {
        log.clear();
        script.received.clear();
        TestModal* a = Push("A");
        TestModal* b = Push("B");
        TWindow* doomed = a;
        if (c.holder) {
            TestWindow* holder = Add(screen, "H", 0, 0, 10, 10);
            screen->OrphanChild(a);
            holder->AdoptChild(a, false);
            doomed = holder;
            testing::internal::CaptureStderr();
        }
        if (doomed->GetParent())
            doomed->GetParent()->OrphanChild(doomed);
        manager->SafeDestroyWindow(doomed);
        if (c.holder) {
            EXPECT_NE(testing::internal::GetCapturedStderr().find("holds the modal 'A'"), std::string::npos);
        }
        // A and B are off the stack at once; the screen is the top again.
        EXPECT_EQ(manager->GetTopModalWindow(), screen) << c.what;
        EXPECT_EQ(manager->GetModalStack().size(), 1u) << c.what;
        EXPECT_EQ(manager->GetFocusWindow(), screen) << c.what;
        EXPECT_EQ(Only(" deleted").size(), 0u) << c.what;
        Send(TEvent::kIdle);
        Log deleted = Only(" deleted");
        std::sort(deleted.begin(), deleted.end());
        EXPECT_EQ(deleted, c.holder ? (Log{"A deleted", "B deleted", "H deleted"}) : (Log{"A deleted", "B deleted"}))
            << c.what;
        EXPECT_EQ(script.received.size(), 2u) << c.what;  // two closed-modal messages
        (void)b;
        // A later pop by name finds nothing to pop.
        manager->PopModal(str("A"));
        Send(TEvent::kIdle);
        EXPECT_EQ(Only(" deleted").size(), deleted.size()) << c.what;
        EXPECT_EQ(manager->GetTopModalWindow(), screen) << c.what;
    }
}

TEST(NormalizeKeyString, ModifiersComeInOneOrderAndTheKeyIsUpperCased)
{
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        {"Ctrl-Shift-q", "shift-ctrl-Q"}, {"shift-control-Q", "shift-ctrl-Q"}, {"SHIFT-CTRL-Q", "shift-ctrl-Q"},
        {"@x", "@X"},                     {"a", "A"},                          {"Alt-Ctrl-S", "ctrl-alt-S"},
        {"@", "@"},                       {"1", "1"},
    };
    for (Case const& c : cases)
        EXPECT_TRUE(TModalWindow::NormalizeKeyString(str(c.in)) == str(c.out)) << c.in;
}

TEST_F(Modal, HotKeysPressTheirButtons)
{
    TestModal* m = Push("M");
    auto* save = new TestButton("save", &log, false, false);
    auto* any = new TestButton("any", &log, false, false);
    m->AdoptChild(save, true);
    m->AdoptChild(any, true);
    m->AddHotkey(str("Alt-Ctrl-S"), str("save"));
    m->AddHotkey(str("@x"), str("any"));
    m->AddHotkey(str("ctrl-x"), str("save"));
    m->AddHotkey(str("q"), str("missing"));

    struct Case {
        int key;
        unsigned int modifiers;
        char const* pressed;  // empty: no button
    } const cases[] = {
        {'S', TEvent::kControl | TEvent::kOption, "save pressed"},
        {'S', TEvent::kShift | TEvent::kControl | TEvent::kOption, ""},
        {'X', 0, "any pressed"},
        {'X', TEvent::kShift, "any pressed"},      // no exact entry: the @ entry
        {'X', TEvent::kControl, "save pressed"},   // the exact entry wins
    };
    for (Case const& c : cases) {
        log.clear();
        gIgnoreNextChar = false;
        Send(TEvent::kKeyDown, 0, 0, c.key, c.modifiers);
        Log const pressed = Only(" pressed");
        if (*c.pressed)
            EXPECT_EQ(pressed, (Log{c.pressed})) << c.key << " " << c.modifiers;
        else
            EXPECT_TRUE(pressed.empty()) << c.key << " " << c.modifiers;
    }

    // A missing button is reported and the key still counts as handled.
    testing::internal::CaptureStderr();
    script.received.clear();
    Send(TEvent::kKeyDown, 0, 0, 'Q');
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR: Hot key button not found. Button:'missing'"), std::string::npos);
    EXPECT_TRUE(script.received.empty());

    // An empty button name removes the hot key: the key goes on as raw input.
    gIgnoreNextChar = false;
    m->AddHotkey(str("@X"), str(""));
    log.clear();
    Send(TEvent::kKeyDown, 0, 0, 'X');
    EXPECT_TRUE(Only(" pressed").empty());
    EXPECT_EQ(script.received, (Log{"4 raw:X"}));
}

// Return and Escape: which button runs, and the default action otherwise.
struct KeyCase {
    char const* name;
    std::vector<std::string> buttons;  // oldest first: "d:name", "c:name", "h" prefix = hidden
    int key;
    std::string expected;              // "name command" or "default action"
};

TEST_F(Modal, ReturnAndEscapeUseTheVisibleDefaultAndCancelButtons)
{
    KeyCase const cases[] = {
        {"default runs", {"d:ok", "c:cancel"}, TEvent::kEnter, "ok command"},
        {"cancel runs", {"d:ok", "c:cancel"}, TEvent::kEscape, "cancel command"},
        {"hidden default", {"hd:ok"}, TEvent::kEnter, "default action"},
        {"no cancel", {"d:ok"}, TEvent::kEscape, "default action"},
        // The walk runs newest first: "d:ok" adopted last is met first, then
        // the newer of the two cancels; the walk stops there.
        {"default first", {"c:one", "c:two", "d:ok"}, TEvent::kEscape, "two command"},
        // Both cancels before the default: the later one met wins.
        {"cancels first", {"d:ok", "c:one", "c:two"}, TEvent::kEscape, "one command"},
    };
    for (KeyCase const& c : cases) {
        TestModal* m = Push("M");
        TestWindow* field = Add(m, "field", 0, 0, 10, 10);
        for (std::string entry : c.buttons) {
            bool hidden = entry[0] == 'h';
            if (hidden)
                entry = entry.substr(1);
            auto* b = new TestButton(entry.substr(2), &log, entry[0] == 'd', entry[0] == 'c');
            m->AdoptChild(b, true);
            if (hidden)
                b->SetFlags(b->GetFlags() & ~TWindow::kVisible);
        }
        manager->SetFocusWindow(field);
        log.clear();
        Send(TEvent::kChar, 0, 0, c.key);
        Log const commands = Only(" command");
        if (c.expected == "default action") {
            EXPECT_TRUE(commands.empty()) << c.name;
            EXPECT_EQ(Only(" message 2 "), (Log{"field message 2 "})) << c.name;
        } else {
            EXPECT_EQ(commands, (Log{c.expected})) << c.name;
        }
        manager->PopModal(str("M"));
        Send(TEvent::kIdle);
    }
}

TEST_F(Modal, DefaultFocusTakesTheFocusAndForgetsADestroyedWindow)
{
    TestModal* m = Push("M");
    TestWindow* field = Add(m, "field", 0, 0, 10, 10);
    log.clear();
    m->SetDefaultFocus(field);
    EXPECT_EQ(manager->GetFocusWindow(), field);
    EXPECT_EQ(log, (Log{"field focus"}));

    m->OrphanChild(field);
    delete field;
    EXPECT_EQ(m->GetDefaultFocus(), nullptr);
    EXPECT_EQ(manager->GetFocusWindow(), nullptr);
}

TEST_F(Modal, LayeredWindowShowsOneLayerAtATime)
{
    auto* layered = new TLayeredWindow(4);
    screen->AdoptChild(layered, true);
    TestWindow* children[3];
    for (int i = 0; i < 3; ++i) {
        layered->SetCurrentLayer(i);
        children[i] = new TestWindow("c" + std::to_string(i), &log);
        layered->AdoptChild(children[i], true);
    }
    layered->SetCurrentLayer(TLayeredWindow::kAllLayers);
    auto* always = new TestWindow("always", &log);
    layered->AdoptChild(always, true);

    auto shown = [&] {
        std::string s;
        for (TestWindow* w : {children[0], children[1], children[2], always})
            s += w->IsVisible() ? "1" : "0";
        return s;
    };
    layered->SetCurrentLayer(1);
    EXPECT_EQ(shown(), "0101");
    children[0]->SetFlags(children[0]->GetFlags() | TWindow::kVisible);
    layered->SetCurrentLayer(1);  // the same layer: nothing happens
    EXPECT_EQ(shown(), "1101");
    layered->SetCurrentLayer(2);
    EXPECT_EQ(shown(), "0011");
    layered->SetCurrentLayer(7);  // outside the layers: ignored
    EXPECT_EQ(layered->GetCurrentLayer(), 2);

    layered->OrphanChild(children[2]);
    delete children[2];
    layered->SetCurrentLayer(0);
    layered->SetCurrentLayer(2);
    EXPECT_TRUE(always->IsVisible());
}

TEST_F(Modal, ScreenClearsOnlyWhileItIsTheTopModal)
{
    Frame();
    EXPECT_EQ(renderer.log, (Log{"begin", "fill 0,0", "end"}));
    renderer.log.clear();
    Push("dialog", 100, 100, 200, 200);
    Frame();
    for (auto const& line : renderer.log)
        EXPECT_EQ(line.rfind("fill", 0), std::string::npos) << line;
    screen->SetAlwaysClear(true);
    renderer.log.clear();
    Frame();
    EXPECT_EQ(renderer.log, (Log{"begin", "fill 0,0", "end"}));
}

}  // namespace
}  // namespace windowtest
