// The window tree: adoption order, drawing order, hit tests, the event walk
// with its fall-through, focus on press, flags and class identity.
#include "window_fixture.h"

namespace windowtest {
namespace {

using Tree = WindowTest;

// P sits at 100,100 on the screen, A at 0,0 and B at 50,50 inside P, so B is the newest child and
// overlaps A from 50 to 100 on both axes.
TEST_F(Tree, NewerChildIsDrawnLastAndHitFirstThenOlderSiblingThenParent)
{
    TestWindow* parent = Add(screen, "P", 100, 100, 300, 300);
    TestWindow* a = Add(parent, "A", 0, 0, 100, 100);
    TestWindow* b = Add(parent, "B", 50, 50, 100, 100);
    // Adoption puts the newest child at the front of the child list, which the hit walk visits
    // first.
    ASSERT_EQ(parent->GetChildren().front(), b);

    Frame();
    // Drawing starts with the parent and then runs over the children from the back of the list, so
    // the oldest child is painted first and the newest ends on top.
    EXPECT_EQ(Only(" draw"), (Log{"P draw", "A draw", "B draw"}));

    log.clear();
    // Screen 175,175 is 75,75 in P and in A, and 25,25 in B; each unhandled event passes to the
    // older sibling and then to the parent.
    Send(TEvent::kMouseDown, 175, 175);  // inside both A and B
    EXPECT_EQ(log, (Log{"B down 25,25", "A down 75,75", "P down 75,75"}));

    // Outside A: B's refusal goes straight to the parent.
    log.clear();
    // Screen 240,240 is 140,140 in P, outside A's 100 by 100, so after B refuses the event only P
    // is tried.
    Send(TEvent::kMouseUp, 240, 240);
    EXPECT_EQ(log, (Log{"B up 90,90", "P up 140,140"}));

    // A handler that takes the event ends the walk.
    log.clear();
    b->takesMouse = true;
    Send(TEvent::kMouseDown, 175, 175);
    EXPECT_EQ(log, (Log{"B down 25,25"}));
    (void)a;
}

// A is older and covers B. Point 20,30 is inside B, inside A, and inside A's child at 10,10, where
// it becomes 10,20.
TEST_F(Tree, FallThroughReachesTheDeepestWindowOfTheOlderSibling)
{
    TestWindow* a = Add(screen, "A", 0, 0, 200, 200);
    TestWindow* inner = Add(a, "inner", 10, 10, 50, 50);
    TestWindow* b = Add(screen, "B", 0, 0, 100, 100);
    Send(TEvent::kMouseDown, 20, 30);
    // The fall-through tries the older sibling's deepest hit window before the sibling itself. The
    // screen is no TestWindow, so it logs nothing.
    EXPECT_EQ(log, (Log{"B down 20,30", "inner down 10,20", "A down 20,30"}));
    (void)inner;
    (void)b;
}

TEST_F(Tree, InvisibleParentHidesItsSubtreeFromDrawingAndHits)
{
    TestWindow* parent = Add(screen, "P", 0, 0, 200, 200);
    TestWindow* child = Add(parent, "C", 0, 0, 100, 100);
    Add(screen, "V", 300, 300, 10, 10);
    parent->SetFlags(parent->GetFlags() & ~TWindow::kVisible);
    // The child's own visible flag stays set; only its parent's flag is cleared, and that is
    // enough to hide the whole subtree.
    ASSERT_TRUE(child->IsVisible());

    Frame();
    EXPECT_EQ(Only(" draw"), (Log{"V draw"}));
    // With P skipped, the point finds no visible child and the search answers the screen itself.
    EXPECT_EQ(manager->GetTopModalWindow()->ChildWindowFromPoint(TPoint{10, 10}, -1), screen);
    Send(TEvent::kMouseDown, 10, 10);
    EXPECT_TRUE(Only("10,10").empty());
}

TEST_F(Tree, SetFlagsKeepsTheKindByteAndDropsHighBits)
{
    TestModal* modal = Push("M");
    // 0x100 survives and 0x10000 is dropped, while the low byte keeps the 0x03 the modal already
    // had, giving 0x103.
    modal->SetFlags(0x100 | 0x10000);
    EXPECT_EQ(modal->GetFlags(), 0x103u);
    TestWindow* w = Add(modal, "W", 0, 0, 10, 10);
    // Setting every low bit on a plain window still leaves its low byte at zero.
    w->SetFlags(0xFFFF);
    EXPECT_EQ(w->GetFlags() & 0xFF, 0u);
}

TEST_F(Tree, LookupsByNameAndPointHonourTheirDepth)
{
    TestWindow* a = Add(screen, "A", 0, 0, 200, 200);
    TestWindow* deep = Add(a, "deep", 10, 10, 50, 50);
    // Depth 0 matches only the window itself, and depth 1 stops before the grandchild, so only -1
    // (no limit) finds it.
    EXPECT_EQ(screen->GetChildWindow(str("_screen_"), 0), screen);
    EXPECT_EQ(screen->GetChildWindow(str("deep"), 0), nullptr);
    EXPECT_EQ(screen->GetChildWindow(str("deep"), 1), nullptr);
    EXPECT_EQ(screen->GetChildWindow(str("deep"), -1), deep);

    // At depth 1 the point lies in A, which would need a further level, so the search gives
    // nullptr rather than A.
    EXPECT_EQ(screen->ChildWindowFromPoint(TPoint{20, 20}, 1), nullptr);  // ran out over a child
    EXPECT_EQ(screen->ChildWindowFromPoint(TPoint{500, 500}, 1), screen);
    EXPECT_EQ(screen->ChildWindowFromPoint(TPoint{20, 20}, -1), deep);
    // 100,100 is inside A but past deep, which spans 10 to 60, so A is the deepest hit.
    EXPECT_EQ(screen->ChildWindowFromPoint(TPoint{100, 100}, -1), a);
    // Right and bottom edges are exclusive.
    EXPECT_EQ(screen->ChildWindowFromPoint(TPoint{200, 10}, -1), screen);
}

TEST_F(Tree, UnhandledInputTurnsIntoPressAnyKeyAtTheModalLevel)
{
    TestModal* modal = Push("M");
    TestWindow* text = Add(modal, "text", 0, 0, 100, 100);
    manager->SetFocusWindow(text);
    log.clear();

    // Only the key-down and the mouse-up reach the script as messages; the mouse-down and the
    // key-up produce nothing.
    Send(TEvent::kKeyDown, 0, 0, 'Q');
    Send(TEvent::kMouseUp, 10, 10);
    Send(TEvent::kMouseDown, 10, 10);
    Send(TEvent::kKeyUp, 0, 0, 'Q');
    EXPECT_EQ(script.received, (Log{"4 raw:Q", "4 mouse:up"}));

    // With overlay mouse events on, the modal posts nothing and the manager
    // makes exactly one mouse-up message.
    script.received.clear();
    // The setting stays on for the rest of this test.
    TConfig::SetConfig(str("overlaymouse"), str("1"));
    Send(TEvent::kKeyDown, 0, 0, 'Q');
    Send(TEvent::kMouseUp, 10, 10);
    EXPECT_EQ(script.received, (Log{"4 mouse:up"}));
}

TEST_F(Tree, PressGivesFocusToTheNearestFocusableWindowOncePerEvent)
{
    TestWindow* group = Add(screen, "group", 0, 0, 300, 300);
    group->MakeFocusable();
    Add(group, "plain", 0, 0, 100, 100);
    TestWindow* other = Add(screen, "other", 0, 0, 50, 50);
    other->MakeFocusable();
    log.clear();

    // "other" is hit first and takes the focus; the fall-through to the
    // group does not move it again.
    Send(TEvent::kMouseDown, 10, 10);
    EXPECT_EQ(manager->GetFocusWindow(), other);
    EXPECT_EQ(Only(" focus"), (Log{"other focus"}));

    log.clear();
    // 80,80 is outside other, so plain is hit. plain is not focusable, and the nearest focusable
    // window above it, group, takes the focus.
    Send(TEvent::kMouseDown, 80, 80);
    EXPECT_EQ(manager->GetFocusWindow(), group);
    EXPECT_EQ(Only(" focus"), (Log{"group focus"}));

    // Keys go to the focus window.
    log.clear();
    Send(TEvent::kKeyDown, 0, 0, 'K');
    EXPECT_EQ(log.front(), "group key K");
}

TEST_F(Tree, WheelAndOtherButtonsArriveAsExtendedEventsWithTheirCode)
{
    TestWindow* w = Add(screen, "W", 100, 100, 100, 100);
    w->takesMouse = true;
    // The point 150,120 becomes 50,20 in W, which sits at 100,100; each extended event is logged
    // with the code it was sent with.
    Send(TEvent::kExtendedMouse, 150, 120, kWheelDown);
    Send(TEvent::kExtendedMouse, 150, 120, kRightButtonDown);
    EXPECT_EQ(log, (Log{"W ext7 50,20", "W ext1 50,20"}));
}

TEST_F(Tree, CharacterAfterAHotKeyIsSwallowedOnce)
{
    TestModal* modal = Push("M");
    auto* button = new TestButton("save", &log, false, false);
    modal->AdoptChild(button, true);
    // The hotkey "s" names the button "save", so key-down 'S' presses it and marks the next
    // character to be ignored.
    modal->AddHotkey(str("s"), str("save"));
    log.clear();

    Send(TEvent::kKeyDown, 0, 0, 'S');
    Send(TEvent::kChar, 0, 0, 's');
    // The first 's' only clears the ignore mark, and the second goes on to the modal.
    Send(TEvent::kChar, 0, 0, 's');
    EXPECT_EQ(Only(" pressed"), (Log{"save pressed"}));
    // The first character was swallowed, the second reached the modal (and
    // was refused, so it produced no message).
    EXPECT_FALSE(gIgnoreNextChar);
}

TEST_F(Tree, TypedCodePointsFallBackToSingleByteCharacters)
{
    TestWindow* w = Add(screen, "W", 0, 0, 10, 10);
    manager->SetFocusWindow(w);
    log.clear();
    Send(TEvent::kUTF8Char, 0, 0, 'a');
    // A typed code point is passed as a character only when it fits in one UTF-8 byte.
    Send(TEvent::kUTF8Char, 0, 0, 0xE9);  // two bytes in UTF-8: no character call
    EXPECT_EQ(log, (Log{"W char 97"}));

    // The mark swallows 'b' and is cleared by it, so only 'c' (99) arrives.
    gIgnoreNextChar = true;
    log.clear();
    Send(TEvent::kUTF8Char, 0, 0, 'b');
    Send(TEvent::kUTF8Char, 0, 0, 'c');
    EXPECT_EQ(log, (Log{"W char 99"}));
}

TEST_F(Tree, RefusedAdoptionIsUndone)
{
    struct Refusing : TestWindow {
        using TestWindow::TestWindow;
        bool OnNewParent() override { return false; }
    };
    auto* w = new Refusing("R", nullptr);
    // With notification the refusal from OnNewParent makes AdoptChild fail and unlinks the window
    // again.
    EXPECT_FALSE(screen->AdoptChild(w, true));
    EXPECT_EQ(w->GetParent(), nullptr);
    EXPECT_TRUE(screen->GetChildren().empty());
    EXPECT_TRUE(screen->AdoptChild(w, false));  // without notification it stays
    // The adoption without notification is undone by hand before the window is deleted.
    screen->OrphanChild(w);
    delete w;
}

TEST_F(Tree, ClassIdsCreateWindowsAndAnswerKindTests)
{
    TWindow* w = TWindow::CreateFromId(TWindow::ClassId());
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->GetTypeName(), "TWindow");
    delete w;
    // Modal and dialog class ids create nothing, and neither does id 0; only the plain window id
    // yields a window.
    EXPECT_EQ(TWindow::CreateFromId(TModalWindow::ClassId()), nullptr);
    EXPECT_EQ(TWindow::CreateFromId(TDialog::ClassId()), nullptr);
    EXPECT_EQ(TWindow::CreateFromId(0), nullptr);

    EXPECT_TRUE(screen->IsKindOf(TScreen::ClassId()));
    EXPECT_TRUE(screen->IsKindOf(TModalWindow::ClassId()));
    EXPECT_TRUE(screen->IsKindOf(TWindow::ClassId()));
    EXPECT_FALSE(screen->IsKindOf(TLayeredWindow::ClassId()));
    EXPECT_TRUE(TDialog::IsKindOf(TModalWindow::ClassId()));

    manager->AddWindowType(str("Layers"), TLayeredWindow::ClassId());
    manager->AddWindowType(str("Modal"), TModalWindow::ClassId());
    TWindow* layered = manager->GetWindowTypes().CreateWindow(str("Layers"));
    ASSERT_NE(layered, nullptr);
    EXPECT_STREQ(layered->GetTypeName(), "TLayeredWindow");
    delete layered;
    // A registered name still gives nullptr when its class cannot be created from its id.
    EXPECT_EQ(manager->GetWindowTypes().CreateWindow(str("Modal")), nullptr);
    EXPECT_EQ(manager->GetWindowTypes().CreateWindow(str("Nothing")), nullptr);
    EXPECT_TRUE(nbWindowClassName(TScreen::ClassId()) == str("TScreen"));
}

TEST_F(Tree, FitToChildrenGrowsButNeverShrinks)
{
    TestWindow* box = Add(screen, "box", 0, 0, 50, 300);
    Add(box, "a", 10, 10, 100, 20);
    Add(box, "b", 0, 40, 30, 30);
    // a reaches 10+100 = 110 wide and 10+20 = 30 high, and b reaches 30 wide and 70 high. The
    // width grows from 50 to 110, and the height stays 300 because 70 is smaller.
    box->FitToChildren();
    EXPECT_EQ(box->GetWindowWidth(), 110);
    EXPECT_EQ(box->GetWindowHeight(), 300);
}

TEST_F(Tree, WindowAnimationRunsOnItsModalClockAndOutlivesItsWindow)
{
    TestModal* modal = Push("M");
    TestWindow* w = Add(modal, "W", 0, 0, 10, 10);
    ASSERT_TRUE(w->StartWindowAnimation(100, true, true, false));
    auto animations = [&] { return Only(" animate").size(); };

    // With a period of 100, 50 ms gives no step; 50+60 = 110 gives the first.
    Advance(50);
    Send(TEvent::kIdle);
    EXPECT_EQ(animations(), 0u);
    Advance(60);
    Send(TEvent::kIdle);
    EXPECT_EQ(animations(), 1u);

    // Covered, the modal's clock stops; uncovered it goes on from there.
    Push("cover");
    // While the cover is on top, the modal's clock stands, so 500 ms give no step.
    Advance(500);
    Send(TEvent::kIdle);
    EXPECT_EQ(animations(), 1u);
    manager->PopModal(str("cover"));
    // After the pop, 50 ms are not enough for the next step and a further 50 are.
    Advance(50);
    Send(TEvent::kIdle);
    EXPECT_EQ(animations(), 1u);
    Advance(50);
    Send(TEvent::kIdle);
    EXPECT_EQ(animations(), 2u);

    // Deleting the window leaves the task, which ends without calling it.
    modal->OrphanChild(w);
    // Destruction is deferred: the window is gone only after the next event, while its animation
    // task stays in the modal's list.
    manager->SafeDestroyWindow(w);
    Send(TEvent::kMouseMove, 1, 1);
    EXPECT_EQ(Only("W deleted").size(), 1u);
    EXPECT_EQ(modal->GetTaskList()->GetCount(), 1u);
    // The orphaned task runs out without calling the deleted window and leaves the list.
    Advance(100);
    Send(TEvent::kIdle);
    EXPECT_EQ(animations(), 2u);
    EXPECT_EQ(modal->GetTaskList()->GetCount(), 0u);
}

TEST_F(Tree, AnimationThatReturnsFalseEndsAndCanStartAgain)
{
    TestModal* modal = Push("M");
    TestWindow* w = Add(modal, "W", 0, 0, 10, 10);
    w->animating = false;
    // Because animating is false, the animation returns false at its first step, and that step
    // removes the task.
    w->StartWindowAnimation(10, true, true, false);
    Advance(10);
    Send(TEvent::kIdle);
    EXPECT_EQ(modal->GetTaskList()->GetCount(), 0u);
    // Asking for the animation again puts a new task in the list.
    TWindowAnim* again = w->GetWindowAnim();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(modal->GetTaskList()->GetCount(), 1u);
}

TEST(WindowWithoutModal, AnimationIsRefused)
{
    TWindow w;
    // A window with no modal above it has no clock for the animation, so the start is refused.
    EXPECT_FALSE(w.StartWindowAnimation(10, false, true, false));
    EXPECT_EQ(w.GetWindowAnim(), nullptr);
}

}  // namespace
}  // namespace windowtest
