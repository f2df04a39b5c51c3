// The engine started from its entry on SDL's offscreen driver: it reads its
// settings and string table from a temporary assets folder, opens its
// window and OpenGL context, runs idle frames, quits on a quit event and
// tears everything down.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <dlfcn.h>

#include "nblib/files/stringtable.h"
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"

#include "platform_fakes.h"

using namespace platformtest;

namespace {

// Mesa's EGL driver keeps some allocations in its own globals for the life
// of the module. SDL unloads it when video shuts down, after which the leak
// checker can no longer see those globals and reports the allocations; the
// module is kept loaded so that what it holds stays reachable.
[[maybe_unused]] void* const gKeepMesaLoaded = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_NODELETE);

struct Seen {
    bool ran = false;
    int idleFrames = 0;
    bool quit = false;
    std::string glVersion;
    unsigned char firstPixel[4] = {1, 1, 1, 1};
    std::string title;
    std::string setting;
    std::string greeting;
    unsigned int width = 0, height = 0;
    bool fullscreen = true;
    int pixelSize = 0;
} gSeen;

void GameMain(TPlatform* platform, char const*) {
    gSeen.ran = true;
    gSeen.setting = TPlatform::GetConfig(str("difficulty"), str()).c_str();
    gSeen.greeting = platform->GetStringTable()->GetString(str("GREETING")).c_str();

    platform->SetDisplay(800, 600, false);
    TPlatformData* data = platform->GetPlatformData();
    if (!data->GetWindow()) return;
    gSeen.glVersion = reinterpret_cast<char const*>(glGetString(GL_VERSION));
    // The first frame shown is black: read it back from the front buffer.
    glReadBuffer(GL_FRONT);
    glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, gSeen.firstPixel);
    platform->GetDisplay(&gSeen.width, &gSeen.height, &gSeen.fullscreen);
    gSeen.pixelSize = data->GetPixelSize();
    platform->SetWindowTitle(str("Emberwick \xe2\x80\x94 test"));
    gSeen.title = SDL_GetWindowTitle(data->GetWindow());

    // A second SetDisplay re-sizes but makes no second window or context.
    SDL_Window* window = data->GetWindow();
    platform->SetDisplay(640, 480, false);
    EXPECT_EQ(data->GetWindow(), window);
    platform->SetDisplay(800, 600, false);
    EXPECT_TRUE(platform->SetFullscreen(false));

    // Full screen and back, keeping the window; the keyboard is never
    // grabbed away from the window manager.
    EXPECT_TRUE(platform->SetFullscreen(true));
    EXPECT_TRUE(platform->IsFullscreen());
    EXPECT_EQ(data->GetWindow(), window);
    EXPECT_FALSE(SDL_GetWindowKeyboardGrab(window));
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_GRAB_KEYBOARD), "0");
    EXPECT_TRUE(platform->SetFullscreen(false));
    EXPECT_FALSE(platform->IsFullscreen());
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);

    // A few frames, then the system asks to quit.
    for (int i = 0; i < 200 && !gSeen.quit; ++i) {
        TEvent e;
        platform->GetEvent(&e);
        if (e.type == TEvent::kIdle) {
            ++gSeen.idleFrames;
            platform->GetPlatformData()->BeginDraw(false);
            glClearColor(0.2f, 0.4f, 0.6f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            platform->GetPlatformData()->EndDraw(true);
            if (gSeen.idleFrames == 5) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
        }
        if (e.type == TEvent::kQuit || e.type == TEvent::kExit) gSeen.quit = true;
    }
}

} // namespace

TEST(StartUp, RunsOffscreenAndTearsDown) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    TempFolders folders;
    folders.WriteAsset("settings.xml",
                       "<?xml version=\"1.0\"?><settings><difficulty>hard</difficulty></settings>");
    folders.WriteAsset("strings.xml", StringTableXml("GREETING", "Welcome"));

    char arg0[] = "emberwick";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(NimbrelExec(1, argv, &GameMain, false), 0);

    EXPECT_TRUE(gSeen.ran);
    EXPECT_EQ(gSeen.setting, "hard");
    EXPECT_EQ(gSeen.greeting, "Welcome");
    EXPECT_FALSE(gSeen.glVersion.empty());
    EXPECT_EQ(gSeen.firstPixel[0], 0);
    EXPECT_EQ(gSeen.firstPixel[1], 0);
    EXPECT_EQ(gSeen.firstPixel[2], 0);
    EXPECT_EQ(gSeen.width, 800u);
    EXPECT_EQ(gSeen.height, 600u);
    EXPECT_FALSE(gSeen.fullscreen);
    EXPECT_GE(gSeen.pixelSize, 24);
    EXPECT_EQ(gSeen.title, "Emberwick \xe2\x80\x94 test");
    EXPECT_GE(gSeen.idleFrames, 5);
    EXPECT_TRUE(gSeen.quit);

    // Everything is gone: the facade, the configuration, SDL itself.
    EXPECT_EQ(TPlatform::GetInstance(), nullptr);
    EXPECT_EQ(TPlatform::GetConfig(str("difficulty"), str("none")), str("none"));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

namespace {

// A renderer that draws the engine's own cursor.
class CursorDrawingSeams : public TEngineSeams {
public:
    bool DrawsCursor() override { return true; }
};

struct CursorSeen {
    int systemCursorBefore = -1;
    int systemCursorAfter = -1;
    bool engineCursorShown = true;
    int mouseX = -1, mouseY = -1;
} gCursor;

void CursorMain(TPlatform* platform, char const*) {
    gCursor.systemCursorBefore = SDL_ShowCursor(SDL_QUERY);
    platform->SetDisplay(800, 600, false);
    // Over the drawing area the system cursor gives way to the engine's.
    gCursor.systemCursorAfter = SDL_ShowCursor(SDL_QUERY);
    platform->ShowCursor(false);
    gCursor.engineCursorShown = platform->GetPlatformData()->IsCursorShown();
    // The pointer starts in the middle of the window.
    TEvent e;
    for (int i = 0; i < 20; ++i)
        platform->GetEvent(&e);
    SDL_GetMouseState(&gCursor.mouseX, &gCursor.mouseY);
}

} // namespace

TEST(StartUp, SystemCursorGivesWayToTheEngines) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    TempFolders folders;
    CursorDrawingSeams seams;
    TEngineSeams::Install(&seams);
    char arg0[] = "emberwick";
    char* argv[] = {arg0, nullptr};
    NimbrelExec(1, argv, &CursorMain, false);
    TEngineSeams::Install(nullptr);

    EXPECT_EQ(gCursor.systemCursorBefore, SDL_ENABLE);
    EXPECT_EQ(gCursor.systemCursorAfter, SDL_DISABLE);
    EXPECT_FALSE(gCursor.engineCursorShown);
    EXPECT_EQ(gCursor.mouseX, 400);
    EXPECT_EQ(gCursor.mouseY, 300);
}
