// The window manager: mouse capture, frame pacing, which levels are drawn,
// the render-target passes, overlays and the quit and exit paths.
#include "window_fixture.h"

namespace windowtest {
namespace {

using Manager = WindowTest;

// The slider at 100,100 captures the mouse, so a press at 310,310 over the button reaches the
// slider as 210,210. Adding the slider twice still leaves one listener.
TEST_F(Manager, CapturingWindowGetsEveryMouseEventRelativeToItself)
{
    TestWindow* slider = Add(screen, "slider", 100, 100, 50, 20);
    TestWindow* button = Add(screen, "button", 300, 300, 50, 50);
    button->takesMouse = true;
    manager->AddMouseListener(slider);
    manager->AddMouseListener(slider);  // once only
    EXPECT_EQ(manager->GetMouseListeners().size(), 1u);
    host.cursorMode = 1;  // no leave notices

    Send(TEvent::kMouseDown, 310, 310);
    EXPECT_EQ(log, (Log{"slider down 210,210"}));

    // In cursor mode 0 a listener the mouse is outside of hears that first.
    log.clear();
    // Cursor mode 1, set above, gave no leave notice. In mode 0 the point 10,10 lies outside the
    // slider, so it first gets leave and then the move at 10 - 100 = -90.
    host.cursorMode = 0;
    Send(TEvent::kMouseMove, 10, 10);
    EXPECT_EQ(log, (Log{"slider leave", "slider move -90,-90"}));

    // A listener that drops its capture when told gets no event.
    log.clear();
    slider->onLeave = [&] { manager->RemoveMouseListener(slider); };
    Send(TEvent::kMouseMove, 10, 10);
    EXPECT_EQ(log, (Log{"slider leave"}));
    EXPECT_TRUE(manager->GetMouseListeners().empty());

    // Without listeners the button under the point has it again.
    log.clear();
    Send(TEvent::kMouseDown, 310, 310);
    EXPECT_EQ(log, (Log{"button down 10,10"}));
}

TEST_F(Manager, PushingAModalEndsEveryCapture)
{
    // Listeners hear leave in the reverse of the order they were added, b before a, and the
    // listener list is then emptied.
    TestWindow* a = Add(screen, "a", 0, 0, 10, 10);
    TestWindow* b = Add(screen, "b", 20, 0, 10, 10);
    manager->AddMouseListener(a);
    manager->AddMouseListener(b);
    log.clear();
    Push("dialog");
    EXPECT_EQ(Only(" leave"), (Log{"b leave", "a leave"}));
    EXPECT_TRUE(manager->GetMouseListeners().empty());
}

TEST_F(Manager, ListenerWalkStopsWhenAHandlerChangesTheTopModal)
{
    TestWindow* a = Add(screen, "a", 0, 0, 100, 100);
    TestWindow* b = Add(screen, "b", 0, 0, 100, 100);
    manager->AddMouseListener(a);
    manager->AddMouseListener(b);  // b is walked first
    // Because b's handler pushes a modal before a is reached, a never hears the press.
    b->onDown = [&] {
        Push("dialog");
        return true;
    };
    log.clear();
    Send(TEvent::kMouseDown, 5, 5);
    EXPECT_TRUE(Only("a down 5,5").empty());
}

TEST_F(Manager, MouseLeavingTheApplicationTellsEveryListener)
{
    TestWindow* a = Add(screen, "a", 0, 0, 100, 100);
    manager->AddMouseListener(a);
    log.clear();
    Send(TEvent::kMouseLeave);
    EXPECT_EQ(log, (Log{"a leave"}));
}

TEST_F(Manager, FramesArePacedAndDrawnOnlyWhenTheScreenChanged)
{
    // Advances are gaps from the step before. The frame 5 ms after a draw is skipped even though
    // the screen was invalidated, and that invalidation is drawn 7 ms later, 12 ms after the last
    // draw. In the background, an invalidation made 120 ms after the last draw waits, and it is
    // drawn at 220 ms.
    struct Step {
        char const* what;
        unsigned int advance;
        bool foreground;
        bool invalidate;
        bool drawn;
    } const steps[] = {
        {"first frame", 1000, true, true, true},
        {"5 ms later", 5, true, true, false},
        {"12 ms after the last", 7, true, false, true},
        {"nothing changed", 20, true, false, false},
        {"background, 100 ms", 100, false, true, false},
        {"background, 200 ms", 100, false, false, true},
        {"foreground again", 12, true, true, true},
    };
    renderer.log.clear();
    for (Step const& s : steps) {
        host.foreground = s.foreground;
        Advance(s.advance);
        if (s.invalidate)
            manager->InvalidateScreen();
        size_t const before = renderer.log.size();
        Send(TEvent::kIdle);
        bool const drawn = renderer.log.size() != before;
        EXPECT_EQ(drawn, s.drawn) << s.what;
        if (drawn) {
            EXPECT_FALSE(manager->IsDirty()) << s.what;
        }
    }
}

TEST_F(Manager, SuppressedOrFailedFramesDrawNothingAndStayDirty)
{
    // A suppressed frame neither draws nor runs draw-pass tasks. A frame whose begin fails still
    // runs the draw pass but draws nothing. In both cases the screen stays dirty, and the next
    // frame, 12 ms later, draws it.
    Advance(1000);
    manager->SetDrawingSuppressed(true);
    renderer.log.clear();
    Send(TEvent::kIdle);
    EXPECT_TRUE(renderer.log.empty());
    EXPECT_TRUE(host.frameTasks.empty());  // nor do the draw-context tasks run
    EXPECT_TRUE(manager->IsDirty());

    manager->SetDrawingSuppressed(false);
    renderer.beginResult = false;
    Send(TEvent::kIdle);
    EXPECT_EQ(renderer.log, (Log{"begin"}));
    EXPECT_EQ(host.frameTasks, (std::vector<int>{TTask::kDrawPass}));
    EXPECT_TRUE(manager->IsDirty());

    renderer.beginResult = true;
    Advance(12);
    Send(TEvent::kIdle);
    EXPECT_FALSE(manager->IsDirty());
}

TEST_F(Manager, LevelsUnderAnOpaqueFullScreenModalAreNotDrawn)
{
    // The full-screen modal becomes opaque once it holds an opaque child that covers it, so low,
    // which lies under it, is not drawn.
    TestModal* low = Push("low", 100, 100, 200, 200);
    TestModal* full = Push("full");
    TestWindow* picture = Add(full, "picture", 0, 0, 800, 600);
    picture->SetFlags(picture->GetFlags() | TWindow::kOpaque);
    EXPECT_TRUE(full->GetFlags() & TWindow::kOpaque);
    Push("top", 300, 300, 100, 100);
    log.clear();
    Frame();
    EXPECT_EQ(Only(" draw"), (Log{"full draw", "picture draw", "top draw"}));

    // Once the covering picture goes, the levels below show again.
    full->OrphanChild(picture);
    EXPECT_FALSE(full->GetFlags() & TWindow::kOpaque);
    manager->SafeDestroyWindow(picture);
    log.clear();
    Frame();
    EXPECT_EQ(Only(" draw"), (Log{"low draw", "full draw", "top draw"}));

    // Top-modal-only mode draws just the top level, whatever lies beneath it.
    manager->SetTopModalOnly(true);
    log.clear();
    Frame();
    EXPECT_EQ(Only(" draw"), (Log{"top draw"}));
    (void)low;
}

TEST_F(Manager, OpaqueChildDeletedWithItsParentDoesNotKeepTheModalOpaque)
{
    // The picture is a grandchild, yet it still makes the modal opaque. Its deletion waits for the
    // next event, here the mouse move, which logs both deletions and leaves the modal no longer
    // opaque.
    TestModal* full = Push("full");
    TestWindow* holder = Add(full, "holder", 0, 0, 800, 600);
    TestWindow* picture = Add(holder, "picture", 0, 0, 800, 600);
    picture->SetFlags(picture->GetFlags() | TWindow::kOpaque);
    ASSERT_TRUE(full->GetFlags() & TWindow::kOpaque);
    full->DestroyAllChildren();
    Send(TEvent::kMouseMove, 1, 1);
    EXPECT_EQ(Only(" deleted").size(), 2u);
    EXPECT_FALSE(full->GetFlags() & TWindow::kOpaque);
}

TEST_F(Manager, RenderTargetFrameShowsTheTargetUnderTheTopAndEvent17ReleasesIt)
{
    // With a render target set, the frame first passes through the target and the main pass then
    // copies it. Event type 17 releases the target, after which frames go back to a plain begin
    // and end.
    Add(screen, "backdrop", 0, 0, 800, 600);
    Push("top", 100, 100, 100, 100);
    // The recorder never touches the texture: any non-null handle will do.
    static int token;
    // The no-op deleter keeps the shared pointer from freeing the static int.
    manager->SetRenderTarget(std::shared_ptr<TTexture>(reinterpret_cast<TTexture*>(&token), [](TTexture*) {}));
    log.clear();
    renderer.log.clear();
    Frame();
    EXPECT_EQ(renderer.log, (Log{"target", "end target", "begin", "copy target", "end"}));
    EXPECT_EQ(Only(" draw"), (Log{"backdrop draw", "top draw"}));

    Send(17);
    EXPECT_FALSE(manager->GetRenderTarget());
    log.clear();
    renderer.log.clear();
    Frame();
    EXPECT_EQ(renderer.log, (Log{"begin", "end"}));
    EXPECT_EQ(Only(" draw"), (Log{"backdrop draw", "top draw"}));
}

TEST_F(Manager, OverlaysAreDrawnLastAndTakeMouseEventsWhenConfigured)
{
    // The overlay is drawn after the screen's children. A press over both goes to the window under
    // the overlay until the overlaymouse setting is 1; after that the overlay takes the press and
    // becomes the hover window.
    auto* overlay = new TestWindow("overlay", &log);
    Place(overlay, 0, 0, 50, 50);
    overlay->takesMouse = true;
    manager->AdoptOverlayWindow(overlay);
    Add(screen, "under", 0, 0, 100, 100);
    log.clear();
    Frame();
    EXPECT_EQ(Only(" draw"), (Log{"under draw", "overlay draw"}));

    log.clear();
    Send(TEvent::kMouseDown, 10, 10);
    EXPECT_EQ(log, (Log{"under down 10,10"}));
    TConfig::SetConfig(str("overlaymouse"), str("1"));
    log.clear();
    Send(TEvent::kMouseDown, 10, 10);
    EXPECT_EQ(log, (Log{"overlay down 10,10"}));
    EXPECT_EQ(manager->GetHoverWindow(), overlay);
}

TEST_F(Manager, QuitMessageAndANullTopEndTheProgram)
{
    // A quit message ends the program once, and its target never sees the message.
    TestWindow* w = Add(screen, "w", 0, 0, 10, 10);
    manager->PostWindowMessage(new TMessage(TMessage::kQuitNow, str(), w));
    Send(TEvent::kIdle);
    EXPECT_EQ(host.exits, 1);
    EXPECT_TRUE(Only(" message").empty());

    // Without a stack events are ignored after the deferred deletions.
    manager->PopModal(str("_screen_"));
    EXPECT_EQ(manager->GetTopModalWindow(), nullptr);
    Send(TEvent::kMouseDown, 1, 1);
    EXPECT_EQ(host.exits, 1);
}

TEST_F(Manager, HighlightFrameOutlinesTheHoverWindow)
{
    // The highlight outlines the 50-pixel hover window with strips starting at 100,100. The right
    // and bottom strips start at 148, 2 pixels in from the far edges.
    Add(screen, "w", 100, 100, 50, 50);
    manager->SetHighlightHoverWindow(true);
    Send(TEvent::kMouseMove, 120, 120);
    renderer.log.clear();
    Advance(1000);
    Send(TEvent::kIdle);
    Log fills;
    for (auto const& line : renderer.log)
        if (line.rfind("fill", 0) == 0)
            fills.push_back(line);
    EXPECT_EQ(fills, (Log{"fill 0,0", "fill 100,100", "fill 148,100", "fill 100,148", "fill 100,100"}));
}

}  // namespace
}  // namespace windowtest
