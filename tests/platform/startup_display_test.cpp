// The engine started from its entry on SDL's offscreen driver: it reads its
// settings and string table from a temporary assets folder, opens its
// window and OpenGL context, runs idle frames, quits on a quit event and
// tears everything down.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <dlfcn.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <fstream>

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

namespace {

int gReadyFd = -1;

// Tells the test the game runs and where its folders are.
void SayReady(std::string const& root) {
    std::string const line = root + "\n";
    EXPECT_EQ(write(gReadyFd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    close(gReadyFd);
}

std::string gChildRoot;

// A game stuck in a script that never returns: no event is read again.
void StuckMain(TPlatform* platform, char const*) {
    platform->SetDisplay(800, 600, false);
    SayReady(gChildRoot);
    for (volatile bool stuck = true; stuck;) {
    }
}

// A game that reads its events until it is asked to quit.
void ListeningMain(TPlatform* platform, char const*) {
    platform->SetDisplay(800, 600, false);
    SayReady(gChildRoot);
    for (;;) {
        TEvent e;
        platform->GetEvent(&e);
        if (e.type == TEvent::kQuit || e.type == TEvent::kExit) return;
    }
}

// True while the signal waits to be delivered to the process.
bool SignalPending(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    unsigned long long pending = 0;
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            pending |= std::stoull(line.substr(7), nullptr, 16);
    }
    return (pending >> (sig - 1)) & 1;
}

// Starts the game with main in a child process; its id once it runs.
pid_t StartGame(TMainFunction main, std::string* root) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // A game the signals fail to end goes with the test, not on spinning.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        gReadyFd = ready[1];
        TempFolders folders;
        gChildRoot = folders.root.string();
        char arg0[] = "emberwick";
        char* argv[] = {arg0, nullptr};
        NimbrelExec(1, argv, main, false);
        _exit(0);
    }
    close(ready[1]);
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') *root += c;
    close(ready[0]);
    return pid;
}

} // namespace

TEST(StartUp, ASecondQuitSignalEndsAStuckGame) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    struct Case {
        int first, second;
    } const cases[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGINT, SIGINT}, {SIGINT, SIGTERM}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.first)) + ", then " + strsignal(c.second));
        std::string root;
        pid_t pid = StartGame(&StuckMain, &root);
        ASSERT_GT(pid, 0);
        ASSERT_FALSE(root.empty());
        kill(pid, c.first);
        while (SignalPending(pid, c.first)) sched_yield();
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the first signal ended the game";
        kill(pid, c.second);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.second) << status;
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A game that reads its events still quits in order on the first one.
    std::string root;
    pid_t pid = StartGame(&ListeningMain, &root);
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::error_code ec;
    fs::remove_all(root, ec);
}
