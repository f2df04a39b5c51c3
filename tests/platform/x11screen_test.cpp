// The game's screen on a real X server with no window manager: an Xvfb of
// the test's own at 1024x768, the picture read back from the server's
// screen. Full screen is asked for, as the game does at its start, but
// nothing carries the request out: the window keeps its 800x600 while SDL
// reports the desktop's size. The frame must still be shown whole, at its
// own scale, and the pointer must reach all of it. A switch between a
// window and full screen fades the screen to black and back.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "nblib/base/clock.h"
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/platform/windowsize.h"
#include "nblib/render/renderer.h"
#include "nblib/render/rendererseams.h"
#include "tests/platform/platform_fakes.h"

// Last: X11's headers define names the engine's use as words.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// An Xvfb on the first free display number, ended with the test.
class OwnXServer {
public:
    OwnXServer() {
        for (int n = 60; n < 120 && !mDisplay; ++n) {
            std::string const number = std::to_string(n);
            if (fs::exists("/tmp/.X11-unix/X" + number) || fs::exists("/tmp/.X" + number + "-lock")) continue;
            std::string const name = ":" + number;
            char const* argv[] = {"Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
            if (posix_spawnp(&mPid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
            // Ready once it takes a connection; a server that ends at once
            // lost the number to another one: try the next.
            for (int i = 0; i < 400 && !mDisplay; ++i) {
                if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
                    mPid = 0;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                mDisplay = XOpenDisplay(name.c_str());
            }
            if (mDisplay) mName = name;
        }
    }
    ~OwnXServer() {
        if (mDisplay) XCloseDisplay(mDisplay);
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    Display* display() const { return mDisplay; }
    std::string const& name() const { return mName; }

    // The colour the screen shows at a point of the root window.
    void Pixel(int x, int y, unsigned char rgb[3]) const {
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
        unsigned long const p = image ? XGetPixel(image, 0, 0) : 0;
        if (image) XDestroyImage(image);
        rgb[0] = (p >> 16) & 0xff;
        rgb[1] = (p >> 8) & 0xff;
        rgb[2] = p & 0xff;
    }

private:
    pid_t mPid = 0;
    Display* mDisplay = nullptr;
    std::string mName;
};

OwnXServer* gServer = nullptr;
unsigned int gNow = 1000;
unsigned int FakeNow() { return gNow; }

// Where the window's top left lies on the screen.
TPoint ScreenOrigin(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    TPoint at;
    if (!SDL_GetWindowWMInfo(window, &info)) return at;
    Window child;
    XTranslateCoordinates(info.info.x11.display, info.info.x11.window, DefaultRootWindow(info.info.x11.display), 0, 0,
                          &at.x, &at.y, &child);
    return at;
}

// One frame of the given grey with a green square in its bottom-right
// corner (frame pixels 780 to 799 across and 580 to 599 down).
void DrawFrame(float grey) {
    TRenderer* renderer = TRenderer::GetInstance();
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->FillRect(TURect{0, 0, 800, 600}, TColor{grey, grey, grey, 1});
    renderer->FillRect(TURect{780, 580, 800, 600}, TColor{0, 1, 0, 1});
    renderer->End2d();
    renderer->EndDraw(true);
}

// The screen at a pixel of the window (the engine's arrow is drawn at the
// pointer, in the window's middle: points are read away from it).
std::array<int, 3> Shown(SDL_Window* window, int x, int y) {
    TPoint const origin = ScreenOrigin(window);
    unsigned char rgb[3] = {};
    XSync(gServer->display(), False);
    gServer->Pixel(origin.x + x, origin.y + y, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

void Pump(TPlatform* platform, int events) {
    for (int i = 0; i < events; ++i) {
        TEvent e;
        platform->GetEvent(&e);
    }
}

struct FullScreenSeen {
    bool ran = false;
    bool fullscreen = false;
    int realWidth = 0, realHeight = 0;
    TLetterbox box;
    bool scaled = true;
    std::array<int, 3> middle{}, corner{}, topLeft{};
    TPoint click{-1, -1};
} gFull;

void FullScreenAtStart(TPlatform* platform, char const*) {
    platform->SetDisplay(800, 600, true);
    TPlatformData* data = platform->GetPlatformData();
    SDL_Window* window = data->GetWindow();
    if (!window) return;
    gFull.ran = true;
    Pump(platform, 20);
    gFull.fullscreen = platform->IsFullscreen();
    nbWindowPixelSize(window, &gFull.realWidth, &gFull.realHeight);
    gFull.box = data->GetLetterbox();
    int w = 0, h = 0;
    gFull.scaled = data->GetPresentation(&gFull.box, &w, &h);
    gFull.box = data->GetLetterbox();

    DrawFrame(1.0f);
    gFull.middle = Shown(window, 200, 150);
    gFull.corner = Shown(window, 790, 590);
    gFull.topLeft = Shown(window, 5, 5);

    // A click on the green corner lands on it in the frame.
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(window);
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.x = 790;
    click.button.y = 590;
    SDL_PushEvent(&click);
    for (int i = 0; i < 50; ++i) {
        TEvent e;
        platform->GetEvent(&e);
        if (e.type == TEvent::kMouseDown) {
            gFull.click = e.point;
            break;
        }
    }
}

// The X window under the SDL window.
Window XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) ? info.info.x11.window : 0;
}

struct ManagedCase {
    int width, height;     // the size a window manager gives the window
    TPoint corner;         // where the frame's green corner lands on it
    TPoint bar;            // a point beside the frame (black), or (-1, -1)
    TPoint frameOfCorner;  // where a click on that point lands in the frame
};
ManagedCase const kManaged[] = {
    {1024, 768, {1011, 755}, {-1, -1}, {789, 589}}, // 4:3 fills the screen
    {1024, 576, {886, 566}, {60, 288}, {789, 589}}, // 16:9: bars left and right
};
struct ManagedSeen {
    std::array<int, 3> corner{}, middle{}, bar{};
    TPoint click{-1, -1};
};
ManagedSeen gManaged[2];

// The test does what a window manager does with a full-screen request: it
// gives the window the screen's size (here straight through the server).
void ManagedFullScreen(TPlatform* platform, char const*) {
    platform->SetDisplay(800, 600, true);
    SDL_Window* window = platform->GetPlatformData()->GetWindow();
    if (!window) return;
    Pump(platform, 10);
    for (int i = 0; i < 2; ++i) {
        ManagedCase const& c = kManaged[i];
        XMoveResizeWindow(gServer->display(), XWindowOf(window), 0, 0, c.width, c.height);
        XSync(gServer->display(), False);
        int w = 0, h = 0;
        for (int tries = 0; tries < 200 && (w != c.width || h != c.height); ++tries) {
            Pump(platform, 1);
            nbWindowPixelSize(window, &w, &h);
        }
        DrawFrame(1.0f);
        gManaged[i].corner = Shown(window, c.corner.x, c.corner.y);
        gManaged[i].middle = Shown(window, c.width / 3, c.height / 3);
        if (c.bar.x >= 0) gManaged[i].bar = Shown(window, c.bar.x, c.bar.y);
        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.windowID = SDL_GetWindowID(window);
        click.button.button = SDL_BUTTON_LEFT;
        click.button.state = SDL_PRESSED;
        click.button.x = c.corner.x;
        click.button.y = c.corner.y;
        SDL_PushEvent(&click);
        for (int k = 0; k < 50; ++k) {
            TEvent e;
            platform->GetEvent(&e);
            if (e.type == TEvent::kMouseDown) {
                gManaged[i].click = e.point;
                break;
            }
        }
    }
}

struct FadeSeen {
    bool ran = false;
    std::array<int, 3> before{}, afterToFull{}, start{}, half{}, end{}, cornerAtEnd{}, afterToWindow{};
} gFade;

void SwitchWithFades(TPlatform* platform, char const*) {
    nbSetTimeSource(&FakeNow);
    platform->SetDisplay(800, 600, false);
    SDL_Window* window = platform->GetPlatformData()->GetWindow();
    if (!window) return;
    gFade.ran = true;
    Pump(platform, 20);
    DrawFrame(1.0f);
    gFade.before = Shown(window, 200, 150);

    // To full screen: the screen is black when the switch is made ...
    EXPECT_TRUE(platform->SetFullscreen(true));
    gFade.afterToFull = Shown(window, 200, 150);
    // ... and the game's frames come back from black over three seconds.
    DrawFrame(1.0f);
    gFade.start = Shown(window, 200, 150);
    gNow += 1500;
    DrawFrame(1.0f);
    gFade.half = Shown(window, 200, 150);
    gNow += 1600;
    DrawFrame(1.0f);
    gFade.end = Shown(window, 200, 150);
    gFade.cornerAtEnd = Shown(window, 790, 590);

    // Back to a window: black again at the switch.
    EXPECT_TRUE(platform->SetFullscreen(false));
    gFade.afterToWindow = Shown(window, 200, 150);
    nbSetTimeSource(nullptr);
}

class X11Screen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.display()) GTEST_SKIP() << "no Xvfb could be started";
        gServer = &server;
        setenv("DISPLAY", server.name().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        TEngineSeams::Install(&seams);
    }
    void TearDown() override {
        TEngineSeams::Install(nullptr);
        gServer = nullptr;
    }
    int Run(TMainFunction main) {
        char arg0[] = "emberwick";
        char* argv[] = {arg0, nullptr};
        return NimbrelExec(1, argv, main, false);
    }

    OwnXServer server;
    platformtest::TempFolders folders;
    TRendererSeams seams;
};

TEST_F(X11Screen, FullScreenThatIsNotCarriedOutShowsTheWholeFrame) {
    ASSERT_EQ(Run(&FullScreenAtStart), 0);
    ASSERT_TRUE(gFull.ran);
    EXPECT_TRUE(gFull.fullscreen) << "the choice stands";
    EXPECT_EQ(gFull.realWidth, 800);
    EXPECT_EQ(gFull.realHeight, 600);
    // The frame is shown at its own size in the window it really has.
    EXPECT_FALSE(gFull.scaled);
    EXPECT_EQ(gFull.box.x, 0);
    EXPECT_EQ(gFull.box.y, 0);
    EXPECT_EQ(gFull.box.width, 800);
    EXPECT_EQ(gFull.box.height, 600);
    // All of it is on the screen: its middle, its top left and the green
    // square in its bottom-right corner.
    EXPECT_EQ(gFull.middle, (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(gFull.topLeft, (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(gFull.corner, (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(gFull.click.x, 790);
    EXPECT_EQ(gFull.click.y, 590);
}

TEST_F(X11Screen, FullScreenThatAWindowManagerCarriesOutScalesTheFrameIntoIt) {
    ASSERT_EQ(Run(&ManagedFullScreen), 0);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kManaged[i].height);
        EXPECT_EQ(gManaged[i].corner, (std::array<int, 3>{0, 255, 0}));
        EXPECT_EQ(gManaged[i].middle, (std::array<int, 3>{255, 255, 255}));
        if (kManaged[i].bar.x >= 0) {
            EXPECT_EQ(gManaged[i].bar, (std::array<int, 3>{0, 0, 0}));
        }
        EXPECT_EQ(gManaged[i].click.x, kManaged[i].frameOfCorner.x);
        EXPECT_EQ(gManaged[i].click.y, kManaged[i].frameOfCorner.y);
    }
}

TEST_F(X11Screen, SwitchingFadesToBlackAndBack) {
    ASSERT_EQ(Run(&SwitchWithFades), 0);
    ASSERT_TRUE(gFade.ran);
    EXPECT_EQ(gFade.before, (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(gFade.afterToFull, (std::array<int, 3>{0, 0, 0}));
    EXPECT_LE(gFade.start[0], 8) << "the first frame after the switch is still black";
    EXPECT_NEAR(gFade.half[0], 128, 12) << "half way back";
    EXPECT_EQ(gFade.end, (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(gFade.cornerAtEnd, (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(gFade.afterToWindow, (std::array<int, 3>{0, 0, 0}));
}

} // namespace
