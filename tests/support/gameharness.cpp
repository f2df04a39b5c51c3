#include "tests/support/gameharness.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <GL/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <thread>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "game/gamemain.h"
#include "game/playerdata.h"
#include "game/programseams.h"
#include "nblib/base/clock.h"
#include "nblib/base/config.h"
#include "nblib/files/datafolders.h"
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "tests/render/imagewriters.h"

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer the libraries loaded at run time (the GL
// driver and what it loads) stay loaded to the end, as in the sanitized
// game run: what they hold at exit is reported under their own names, which
// the suppressions of tools/sanitize know, instead of an unknown module.
extern "C" int dlclose(void*)
{
    return 0;
}

// What those libraries still hold at exit is theirs, as the suppressions of
// the sanitized game run (tools/sanitize/lsan.supp) say; ours is reported.
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:_dri.so\nleak:libgallium\nleak:libGLX_mesa.so\nleak:libEGL_mesa.so\nleak:libglapi.so\n"
           "leak:libLLVM\nleak:libdbus-1.so\n";
}
#endif

namespace {

unsigned int gFakeNow = 1000;
unsigned int FakeClock() { return gFakeNow; }

Uint32 WindowId(TPlatform* platform)
{
    SDL_Window* window = platform ? platform->GetPlatformData()->GetWindow() : nullptr;
    return window ? SDL_GetWindowID(window) : 0;
}

}  // namespace

GameHarness* GameHarness::ms_running = nullptr;

GameHarness::GameHarness(std::filesystem::path assetsParent) : m_assetsParent(std::move(assetsParent))
{
    char pattern[] = "/tmp/nbgameXXXXXX";
    m_dataHome = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_CONF", NB_SOURCE_DIR "/tests/sound/alsoft-null.conf", 1);
    nbSetTimeSource(&FakeClock);
}

GameHarness::~GameHarness()
{
    nbSetTimeSource(nullptr);
    TDataFolders::SetWorkDirOverride(str());
    std::error_code ec;
    std::filesystem::remove_all(m_dataHome, ec);
}

unsigned int GameHarness::Now() { return gFakeNow; }

std::filesystem::path GameHarness::UserFolder() const
{
    // <publisher>/<game>/user under the data home; the one folder made.
    for (auto const& entry : std::filesystem::recursive_directory_iterator(m_dataHome))
        if (entry.is_directory() && entry.path().filename() == "user")
            return entry.path();
    return {};
}

int GameHarness::Run(std::function<void(GameHarness&)> const& body)
{
    TConfig::Clear();
    TDataFolders::SetWorkDirOverride(str(m_assetsParent.c_str()));
    m_body = &body;
    m_ended = false;
    m_shutDown = false;
    m_pace = nullptr;
    ms_running = this;
    int result;
    {
        GameProgramSeams seams;
        KelvaneInit();
        char arg0[] = "emberwick";
        char* argv[] = {arg0, nullptr};
        result = NimbrelExec(1, argv, &Trampoline, false);
    }
    ms_running = nullptr;
    m_platform = nullptr;
    // What the process's exit would do: the other four singletons go.
    Singleton<TransformManager>::Destroy();
    Singleton<AudioManager>::Destroy();
    Singleton<PlayerData>::Destroy();
    Singleton<DeltaTime>::Destroy();
    TConfig::Clear();
    return result;
}

void GameHarness::Trampoline(TPlatform* platform, char const*)
{
    GameHarness* self = ms_running;
    self->m_platform = platform;
    MainStartUp(platform);
    // Full screen scales the frame to the desktop; the tests address and read
    // the 800x600 frame pixel for pixel, so the game plays in its window (the
    // stored setting is left as the game made it).
    platform->SetFullscreen(false);
    // The engine entry would catch what the body throws and report it as a
    // fault of the game: a test whose body throws must fail, not pass.
    try {
        (*self->m_body)(*self);
    } catch (std::exception const& e) {
        ADD_FAILURE() << "the test body threw: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "the test body threw";
    }
    self->ShutDown();
}

void GameHarness::ShutDown()
{
    if (m_shutDown || !m_platform)
        return;
    m_shutDown = true;
    MainShutDown(m_platform);
}

void GameHarness::MoveTo(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId(m_platform);
    e.motion.state = m_buttonHeld ? SDL_BUTTON_LMASK : 0;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void GameHarness::Button(int x, int y, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = WindowId(m_platform);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    m_buttonHeld = down;
}

void GameHarness::Press(int x, int y)
{
    Button(x, y, true);
}

void GameHarness::Release(int x, int y)
{
    Button(x, y, false);
}

void GameHarness::ClickAt(int x, int y)
{
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
}

void GameHarness::Key(int sdlKey)
{
    SDL_Event e{};
    e.key.windowID = WindowId(m_platform);
    e.key.keysym.sym = sdlKey;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKey);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    // A key that types a character types it as text too, between its press
    // and its release, as the system's keyboard does.
    if (sdlKey >= 0x20 && sdlKey < 0x7f) {
        char const text[2] = {static_cast<char>(sdlKey), 0};
        Type(text);
    }
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void GameHarness::Type(char const* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = WindowId(m_platform);
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
}

void GameHarness::PaceTo(std::function<double()> clockMs)
{
    m_pace = std::move(clockMs);
    if (m_pace) {
        m_paceFrom = m_pace();
        m_paceFakeFrom = gFakeNow;
    }
}

void GameHarness::WaitForPace()
{
    double const due = m_paceFrom + double(gFakeNow - m_paceFakeFrom);
    double last = m_pace();
    auto stood = std::chrono::steady_clock::now();
    for (double now = last; now < due; now = m_pace()) {
        if (now != last) {
            last = now;
            stood = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stood > std::chrono::seconds(5)) {
            m_pace = nullptr;  // a clock that stopped paces nothing
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool GameHarness::StepOnce()
{
    TEvent event;
    m_platform->GetEvent(&event);
    bool const idle = event.type == TEvent::kIdle;
    // Input is stamped on the fake clock, as the system stamps it on its
    // own (the platform's stamp measures an event's age on the real clock,
    // which means nothing against the fake one). The fake clock moves on
    // idle frames only, so its reading now is when the test queued it.
    if (!idle)
        event.time = nbPlatformTimer();
    // The frame's time is the fake clock's now: it is shown no sooner than
    // the paced clock has reached it.
    if (idle && m_pace)
        WaitForPace();
    if (!MainHandleEvent(&event))
        m_ended = true;
    if (idle)
        gFakeNow += 16;
    return idle;
}

bool GameHarness::Settle()
{
    // A bound, so that a loop that never idles fails the test instead of
    // hanging it.
    for (int i = 0; i < 1000 && !m_ended && m_platform; ++i) {
        if (!StepOnce())
            continue;
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0)
            break;
    }
    return !m_ended;
}

bool GameHarness::Step(int n)
{
    for (int i = 0; i < n && !m_ended && m_platform; ++i)
        StepOnce();
    return !m_ended;
}

namespace {

// The drawable's size, or false without a window.
bool FrameSize(TPlatform* platform, int* width, int* height)
{
    SDL_Window* window = platform ? platform->GetPlatformData()->GetWindow() : nullptr;
    if (!window)
        return false;
    SDL_GL_GetDrawableSize(window, width, height);
    return *width > 0 && *height > 0;
}

// RGBA rows of the front buffer, bottom row first as OpenGL gives them.
std::vector<unsigned char> ReadFront(int x, int y, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    glReadBuffer(GL_FRONT);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glReadBuffer(GL_BACK);
    return pixels;
}

}  // namespace

bool GameHarness::GrabFrame(std::filesystem::path const& png)
{
    int width = 0;
    int height = 0;
    if (!FrameSize(m_platform, &width, &height))
        return false;
    std::vector<unsigned char> const pixels = ReadFront(0, 0, width, height);
    TPngSpec spec;
    spec.width = width;
    spec.height = height;
    std::size_t const row = static_cast<std::size_t>(width) * 4;
    spec.samples.reserve(pixels.size());
    for (int y = height - 1; y >= 0; --y)
        spec.samples.insert(spec.samples.end(), pixels.begin() + y * row, pixels.begin() + (y + 1) * row);
    TBytes const bytes = MakePng(spec);
    std::ofstream out(png, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool GameHarness::ReadPixel(int x, int y, unsigned char rgba[4])
{
    int width = 0;
    int height = 0;
    if (!FrameSize(m_platform, &width, &height) || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    std::vector<unsigned char> const pixel = ReadFront(x, height - 1 - y, 1, 1);
    std::copy(pixel.begin(), pixel.end(), rgba);
    return true;
}
