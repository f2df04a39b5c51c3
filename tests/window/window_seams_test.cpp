// The window system's part of the platform seams: the manager's life, the
// root screen made at the first display set-up, and redraw requests.
#include "nblib/window/windowseams.h"
#include "window_fixture.h"

namespace windowtest {
namespace {

TEST(WindowSeams, MakeTheManagerAndTheRootScreen)
{
    TWindowSeams seams;
    TWindowManager* manager = seams.NewWindowManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(TWindowManager::GetInstance(), manager);
    RecordingRenderer renderer;
    renderer.screen = TRect{0, 0, 0, 0};  // no viewport yet
    manager->SetRenderer(&renderer);

    seams.CreateScreen(manager, 640, 480);
    TScreen* screen = manager->GetScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(manager->GetTopModalWindow(), screen);
    EXPECT_TRUE(screen->GetName() == str("_screen_"));
    EXPECT_EQ(screen->GetWindowWidth(), 640);
    EXPECT_EQ(screen->GetWindowHeight(), 480);
    EXPECT_EQ(screen->GetFlags() & 0xFF, static_cast<unsigned int>(TWindow::kModal | TWindow::kCanFocus |
                                                                  TWindow::kRenderTargetPass));
    EXPECT_TRUE(screen->GetFlags() & TWindow::kOpaque);

    TEvent frame;
    frame.type = TEvent::kIdle;
    nbSetTimeSource([] { return 5000u; });
    manager->HandleEvent(&frame);
    EXPECT_FALSE(manager->IsDirty());
    seams.InvalidateScreen(manager);
    EXPECT_TRUE(manager->IsDirty());
    nbSetTimeSource(nullptr);

    seams.DeleteWindowManager(manager);
    EXPECT_EQ(TWindowManager::GetInstance(), nullptr);
}

}  // namespace
}  // namespace windowtest
