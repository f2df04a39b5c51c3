#include "game/gamemain.h"

#include "framework/core/descriptioncheck.h"
#include "game/minigames/minigamechecks.h"
#include "framework/adventure/mapprogress.h"
#include "framework/audio/audiomanager.h"
#include "framework/widgets/cursoroverlay.h"
#include "framework/motion/deltatime.h"
#include "framework/core/frameworkutils.h"
#include "framework/core/logerror.h"
#include "framework/screens/screentypes.h"
#include "framework/core/settings.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/base/clock.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/files/stringtable.h"
#include "nblib/platform/platform.h"
#include "nblib/render/renderer.h"
#include "nblib/script/script.h"
#include "nblib/script/scriptstop.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/screen.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

std::function<void(char const* step)> g_startUpTrace;

namespace {

// ---- Start-up timing ----
// With EMBERWICK_TIMING in the environment the game prints monotonic marks
// (seconds, CLOCK_MONOTONIC) at Main's entry, once the saved display is
// made (window, GL context and sound devices), once the main script has
// built its first screen (the location loaded) and at the first frame
// shown after that, then ends: bench/startup.sh reads them.
bool gTiming = false;
bool gTimingDrawn = false;

void TimingMark(char const* what)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("timing %s %ld.%09ld\n", what, static_cast<long>(now.tv_sec), now.tv_nsec);
    std::fflush(stdout);
}

void TimingFrameDrawn() { gTimingDrawn = true; }

// ---- Starting at a location ----
// With EMBERWICK_LOCATION=N (1 to 256) the main script skips the splash and
// the menu and opens location N, so an author can try a location without
// playing the ones before it. EMBERWICK_TIMING=location times a start
// straight into location 1 the same way. The script reads the number as the
// setting "startlocation" (empty without the switch).
void PassStartLocation()
{
    char const* asked = std::getenv("EMBERWICK_LOCATION");
    char const* timing = std::getenv("EMBERWICK_TIMING");
    if ((!asked || !*asked) && timing && str(timing) == str("location"))
        asked = "1";
    str value;
    if (asked && *asked) {
        char* end = nullptr;
        unsigned long const location = std::strtoul(asked, &end, 10);
        if (*end == '\0' && asked[0] != '-' && location >= 1 && location <= 256)
            value = str::getFormatted("%lu", location);
        else
            WriteDbg("EMBERWICK_LOCATION=\"%s\" is not a location number from 1 to 256: ignored", asked);
    }
    TPlatform::SetConfig(str("startlocation"), value);
}
// ----

// The lock of the user folder while this copy runs; -1 when none is held.
int gFolderLock = -1;
// This copy found the folder in use and did not run.
bool gSecondCopy = false;

// The one event record of the loop, reused for every event.
TEvent gEvent;

// The map and the tutorials read and write the player's progress through
// this, over the profile record.
class ProfileProgress : public PlayerProgress {
public:
    unsigned int GetCurrentLocation(bool zeroBased) override
    {
        return Player() ? Player()->GetCurrentLocation(zeroBased) : (zeroBased ? 0u : 1u);
    }
    unsigned char GetTutorialsShown() override { return Player() ? Player()->m_tutorialsShown : 0; }
    void AddTutorialShown(unsigned int bit) override
    {
        if (Player())
            Player()->AddTutorialShown(bit);
    }
    void SetGameState(unsigned char state) override
    {
        if (Player())
            Player()->m_gameState = state;
    }
    void SaveProfile() override
    {
        if (Player())
            Player()->SaveProfile();
    }

private:
    static PlayerData* Player() { return Singleton<PlayerData>::m_instance; }
};
ProfileProgress gProfileProgress;

TScript* WindowScript(TWindowManager* manager)
{
    TWindowScriptLink* link = manager ? manager->GetScript() : nullptr;
    return link ? link->GetScript() : nullptr;
}

void StepDone(char const* step)
{
    if (g_startUpTrace)
        g_startUpTrace(step);
}

}  // namespace

void MainStartUp(TPlatform* platform)
{
    LogErrorResetFatal();
    // 1-2: the frame time before anything asks for the engine's window
    // manager and renderer, then the rest in their order.
    CreateSingleton<DeltaTime>();
    StepDone("frame time");
    TWindowManager* manager = TWindowManager::GetInstance();
    TRenderer* renderer = TRenderer::GetInstance();
    Settings* settings = CreateSingleton<Settings>();
    CreateSingleton<PlayerData>();
    PlayerProgress::ms_instance = &gProfileProgress;
    AudioManager* audio = CreateSingleton<AudioManager>();
    TransformManager* transforms = CreateSingleton<TransformManager>();
    WindowManager* tick = CreateSingleton<WindowManager>();
    StepDone("singletons");
    // 3: the tick updates the transform manager, then the audio manager,
    // while they have work.
    tick->AddToUpdateList(transforms, true);
    tick->AddToUpdateList(audio, true);
    StepDone("update list");
    // 4: "new_subtractive" and "new_render_blend" change nothing here.
    if (renderer) {
        renderer->SetOption(str("fps"), str("0"));
        renderer->SetOption(str("new_subtractive"), str("1"));
        renderer->SetOption(str("new_render_blend"), str("1"));
        renderer->SetOption(str("mac_use_hw_cursors"), str("1"));
        // Every OpenGL we run on takes textures of any power-of-two sides:
        // an 800 x 110 picture then needs 1024 x 128 texels, not 1024 x 1024.
        renderer->SetOption(str("texture_rectangle"), str("1"));
    }
    StepDone("renderer options");
    // 5-8
    if (TStringTable* strings = platform->GetStringTable())
        platform->SetWindowTitle(strings->GetString(str("windowtitle"), str(), str(), str(), str(), str()));
    StepDone("title");
    platform->AdoptTask(tick);
    settings->InitGameSettings();
    StepDone("saved settings");
    if (gTiming)
        TimingMark("display");
    InitChannelShiftsAndMasks();
    // 9
    RegisterWindowTypes(manager, g_windowTypes, g_windowTypeCount);
    InstallScreenTextureCheck();
    nbInstallDescriptionCheck();
    nbRegisterMinigameChecks();
    StepDone("window types");
    // 10: the game's own cursors, drawn above the whole window stack; the
    // play screen and the minigames find the controller by its name.
    if (manager) {
        auto* cursors = new CursorOverlayController();
        settings->m_windowMap[str("cursoroverlay")] = cursors;
        manager->AdoptOverlayWindow(cursors);
    }
    StepDone("cursor overlay");
    // 11
    PassStartLocation();
    if (TScript* script = WindowScript(manager))
        script->RunScript(str("scripts/mainloop.lua"));
    StepDone("main script");
    if (gTiming) {
        TimingMark("loaded");
        gPostDrawFunc = &TimingFrameDrawn;
    }
    // 12-13
    if (TScreen* screen = manager ? manager->GetScreen() : nullptr)
        screen->SetNeverClear(true);
    TPlatform::SetConfig(str(TPlatform::kVsyncWindowedMode), str("1"));
    StepDone("vsync");
    gEvent = TEvent();
}

bool MainHandleEvent(TEvent* event)
{
    Settings* settings = Settings::m_instance;
    TWindowManager* manager = TWindowManager::GetInstance();
    bool const mouse = event->type == TEvent::kMouseDown || event->type == TEvent::kMouseUp ||
                       event->type == TEvent::kMouseMove;
    if (settings && mouse)
        settings->m_mouseEventTime = event->time ? event->time : nbPlatformTimer();
    switch (event->type) {
    case TEvent::kQuit:
    case TEvent::kExit:
        // The quit was read: no script is stuck, none is to be stopped.
        nbCancelScriptStop();
        return false;
    case TEvent::kMouseDown:
        if (settings)
            settings->MouseDown();
        break;
    case TEvent::kMouseUp:
        if (settings)
            settings->m_mouseDown = false;
        break;
    case TEvent::kMouseMove:
        if (settings)
            settings->MouseMove(event->point);
        break;
    case TEvent::kMouseLeave:
        if (settings)
            settings->MouseLeave();
        break;
    case TEvent::kKeyDown:
        if (event->param == TEvent::kEscape && manager) {
            TModalWindow* top = manager->GetTopModalWindow();
            if (!top || top->GetName() != str("quitverify"))
                if (TScript* script = WindowScript(manager))
                    script->DoLuaString(str("DisplayQuitVerify();"), -1, 0);
        }
        break;
    case TEvent::kFullscreenToggle:
        if (settings)
            settings->UpdateFullScreen();
        break;
    default:
        break;
    }
    if (manager)
        manager->HandleEvent(event);
    // A script error that ended the main flow leaves nothing to answer the
    // player: the game ends as a failed load does.
    TScript* script = WindowScript(manager);
    if (script && script->TakeCoroutineFailure())
        LogError("The main script stopped on the error reported above", str(__FILE__), __LINE__, true);
    return true;
}

bool MainStep(TPlatform* platform)
{
    platform->GetEvent(&gEvent);
    bool const going = MainHandleEvent(&gEvent);
    if (gTiming && gTimingDrawn) {
        TimingMark("frame");
        gPostDrawFunc = nullptr;
        return false;
    }
    return going;
}

int MainExitStatus()
{
    return LogErrorFatalSeen() || gSecondCopy ? 1 : 0;
}

bool MainLockUserFolder()
{
    str const folder = TFile::mUserDir;
    if (folder.length() == 0 || gFolderLock >= 0)
        return true;
    std::string const path = std::string(folder.c_str()) + "/.lock";
    int const fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        WriteDbg("The lock file %s does not open (%s): a second copy of the game would not be noticed", path.c_str(),
                 std::strerror(errno));
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        gFolderLock = fd;
        return true;
    }
    int const why = errno;
    close(fd);
    if (why != EWOULDBLOCK) {
        WriteDbg("The user folder %s cannot be locked (%s): a second copy of the game would not be noticed",
                 folder.c_str(), std::strerror(why));
        return true;
    }
    return false;
}

void MainUnlockUserFolder()
{
    if (gFolderLock < 0)
        return;
    close(gFolderLock);
    gFolderLock = -1;
}

int PopModalsAboveRoot(std::function<TWindow*()> const& top, TWindow* root, std::function<void(str)> const& pop)
{
    int pops = 0;
    for (TWindow* window = top(); window && window != root;) {
        pop(TWindowManager::IdText(window->GetId()));
        ++pops;
        TWindow* next = top();
        if (next == window) {
            WriteDbg("Main: the modal window \"%s\" could not be closed", window->GetName().c_str());
            break;
        }
        window = next;
    }
    return pops;
}

void MainShutDown(TPlatform* platform)
{
    TWindowManager* manager = TWindowManager::GetInstance();
    if (manager) {
        PopModalsAboveRoot([manager]() -> TWindow* { return manager->GetTopModalWindow(); }, manager->GetScreen(),
                           [manager](str idText) { manager->PopModal(idText); });
        gEvent.type = TEvent::kIdle;
        manager->HandleEvent(&gEvent);
    }
    if (PlayerData* player = Singleton<PlayerData>::m_instance)
        player->SaveProfile();
    Singleton<Settings>::Destroy();
    if (WindowManager* tick = Singleton<WindowManager>::m_instance) {
        platform->OrphanTask(tick);
        Singleton<WindowManager>::Destroy();
    }
}

void Main(TPlatform* platform, char const*)
{
    gTiming = std::getenv("EMBERWICK_TIMING") != nullptr;
    if (gTiming)
        TimingMark("entry");
    gSecondCopy = false;
    if (!MainLockUserFolder()) {
        // Before anything reads or writes the folder.
        std::fprintf(stderr,
                     "Another copy of the game is already running for this user (its files are in %s). "
                     "This copy ends, so that the two do not undo each other's saves.\n",
                     TFile::mUserDir.c_str());
        gSecondCopy = true;
        return;
    }
    MainStartUp(platform);
    while (MainStep(platform)) {
    }
    MainShutDown(platform);
    MainUnlockUserFolder();
}
