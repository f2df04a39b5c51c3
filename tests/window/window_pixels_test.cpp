// A window stack drawn by the engine's renderer into a real offscreen
// frame: clearing by the root screen, newer siblings over older ones,
// clipping to the parent, hidden windows, and a dialog level on top.
#include <memory>

#include "nblib/assets/assetmanager.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"
#include "tests/support/glcontext.h"
#include "window_fixture.h"

namespace windowtest {
namespace {

class WindowPixels : public testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<TOffscreenGL>(800, 600);
        ASSERT_TRUE(gl->Ready());
        assets = std::make_unique<TAssetManager>();
        TRenderer* renderer = TRenderer::GetInstance();
        TGLDisplayHandler::GetInstance()->SetDisplay(800, 600, false, false, false, false);
        renderer->SetClippingRectangle(TURect{0, 0, 800, 600});
        manager = std::make_unique<TWindowManager>();
        manager->SetHost(&host);
        screen = new TScreen();
        manager->SetScreen(screen);
    }
    void TearDown() override
    {
        manager.reset();
        TRenderer::ShutDown();
        assets.reset();
        gl.reset();
    }
    TestWindow* Filled(TWindow* parent, char const* name, int x, int y, int w, int h, TColor colour)
    {
        auto* window = new TestWindow(name, &log);
        parent->AdoptChild(window, true);
        Place(window, x, y, w, h);
        window->fills = true;
        window->colour = colour;
        return window;
    }
    unsigned int At(int x, int y) const { return gl->Pixel(x, y).mValue; }

    Log log;
    FakeHost host;
    std::unique_ptr<TOffscreenGL> gl;
    std::unique_ptr<TAssetManager> assets;
    std::unique_ptr<TWindowManager> manager;
    TScreen* screen = nullptr;
};

TEST_F(WindowPixels, StackIsDrawnOldestFirstClippedToEachParent)
{
    ASSERT_EQ(screen->GetWindowWidth(), 800);
    TColor const red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    Filled(screen, "A", 100, 100, 200, 200, red);
    TestWindow* b = Filled(screen, "B", 150, 150, 200, 200, green);
    Filled(b, "C", 150, 150, 100, 100, blue);  // runs past B's edges
    TestWindow* hidden = Filled(screen, "hidden", 0, 0, 60, 60, white);
    hidden->SetFlags(hidden->GetFlags() & ~TWindow::kVisible);

    auto* dialog = new TModalWindow();
    Place(dialog, 400, 300, 200, 100);
    manager->PushModal(dialog);
    Filled(dialog, "panel", 0, 0, 200, 100, white);

    host.foreground = true;
    gFakeNow = 100000;
    TEvent frame;
    frame.type = TEvent::kIdle;
    manager->HandleEvent(&frame);
    ASSERT_FALSE(manager->IsDirty());

    EXPECT_EQ(At(20, 20), 0x00000000u);     // cleared; the hidden window is not drawn
    EXPECT_EQ(At(120, 120), 0xFFFF0000u);   // A
    EXPECT_EQ(At(200, 200), 0xFF00FF00u);   // B over A
    EXPECT_EQ(At(320, 320), 0xFF0000FFu);   // C inside B
    EXPECT_EQ(At(360, 360), 0x00000000u);   // C beyond B is clipped away
    EXPECT_EQ(At(500, 350), 0xFFFFFFFFu);   // the dialog level
    EXPECT_EQ(At(650, 350), 0x00000000u);
}

}  // namespace
}  // namespace windowtest
