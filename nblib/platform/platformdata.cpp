#include "nblib/platform/platformdata.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "nblib/assets/assetmanager.h"
#include "nblib/base/clock.h"
#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/datafolders.h"
#include "nblib/files/file.h"
#include "nblib/files/stringtable.h"
#include "nblib/platform/bundle.h"
#include "nblib/platform/flashhost.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/quitsignals.h"
#include "nblib/platform/seams.h"
#include "nblib/script/scriptcode.h"

bool gbNBUnicode = false;
bool gbQuendarUnicode = false;

namespace {

constexpr unsigned int kEventWait = 1;       // ms: the longest wait for a system event
constexpr unsigned int kBackgroundStep = 10; // ms added to the sleep on each background idle frame
constexpr unsigned int kBackgroundMaxSleep = 1000;

TEvent PlainRecord(int type, unsigned int modifiers) {
    TEvent e;
    e.type = type;
    e.modifiers = modifiers;
    return e;
}

} // namespace

TPlatformData::TPlatformData(int, char**, bool, std::unique_ptr<TEventSource> source)
    : mSource(std::move(source)) {
    nbStartPlatformTimer();
    srand(static_cast<unsigned int>(time(nullptr)));
    if (!mSource) {
        mSource = std::make_unique<TSdlEventSource>();
        mVideoReady = StartVideo();
    }

    // The folder that holds the assets stands in for the bundle's resources.
    TFile::mWorkDir = TDataFolders::FindWorkDir();
    TFile::mRegisterFiles = &TPlatform::RegisterFiles;
    // A first scan without the user and common folders; the facade scans
    // again once it has them.
    TFile::mUserDir = str();
    TFile::mCommonDir = str();
    TFile::ScanForResources();

    TEngineSeams& seams = TEngineSeams::Get();
    mWindowManager = seams.NewWindowManager();
    mAssetManager = new TAssetManager();
    // Asset maps load compiled scripts from here on.
    TScriptCode::RegisterLoader();
    mStringTable = new TStringTable();

    str gameFolder = TDataFolders::GameFolderName(str(kBundleName));
    TDataFolders folders = TDataFolders::Locate(gameFolder, TDataFolders::PublisherFolderName());
    mUserDir = folders.mUserDir;
    mCommonDir = folders.mCommonDir;
    mDesktopDir = folders.mDesktopDir;
    mVersion = str(kBundleVersion);
    ResetDbg(mUserDir.c_str());
    mWindowTitle = gameFolder;
}

TPlatformData::~TPlatformData() {
    if (mContext) {
        SDL_GL_MakeCurrent(mWindow, nullptr);
        SDL_GL_DeleteContext(mContext);
        mContext = nullptr;
    }
    if (mWindow) {
        SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
    }

    // Whatever the facade has not torn down already.
    TEngineSeams& seams = TEngineSeams::Get();
    if (mWindowManager) seams.DeleteWindowManager(mWindowManager);
    if (mSoundManager) seams.DeleteSoundManager(mSoundManager);
    mTasks.DestroyAll();
    delete mStringTable;
    delete mAssetManager;

    if (mVideoStarted) {
        nbRemoveQuitSignals();
        SDL_Quit();
    }
    nbStopPlatformTimer();
}

// SDL falls back to drawing off screen when no display can be reached; that
// is only wanted when it was asked for (tests, benchmarks).
bool TPlatformData::StartVideo() {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Full screen never takes the window manager's own keys away.
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        WriteDbg("Cannot open the display: %s", SDL_GetError());
        return false;
    }
    mVideoStarted = true;
    nbInstallQuitSignals();
    char const* driver = SDL_GetCurrentVideoDriver();
    char const* asked = getenv("SDL_VIDEODRIVER");
    bool headless = driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
    if (headless && !(asked && strstr(asked, driver))) {
        WriteDbg("Cannot open the display: no windowing system could be reached");
        return false;
    }
    return true;
}

str TPlatformData::GetProductName() const {
    str name(kBundleName);
    name.downcase();
    return name;
}

void TPlatformData::Exit(int) {
    mExitRequested = true;
}

TTranslateInput TPlatformData::TranslateInput() {
    TTranslateInput in;
    in.modifiers = mSource->Modifiers();
    in.mouse = GetMouse();
    in.windowId = mWindow ? SDL_GetWindowID(mWindow) : 0;
    in.fullscreen = mFullscreen;
    in.moviePlaying = gbFlashPlaying;
    in.codePointText = gbNBUnicode;
    in.latin1Text = gbQuendarUnicode;
    return in;
}

void TPlatformData::QueueEvent(SDL_Event const& windowEvent) {
    SDL_Event const event = ToFrame(windowEvent);
    if (!FilterPointerEvent(event)) {
        // A warp makes no motion of its own for the game: an idle frame.
        TEvent idle = PlainRecord(TEvent::kIdle, mSource->Modifiers());
        mEvents.push_back(idle);
        return;
    }
    TTranslation t = mTranslator.Translate(event, TranslateInput());
    ApplyActions(t.actions);
    // The system's time stamp, moved onto the platform timer: how long
    // ago the event happened is kept, however late it is handled.
    Uint32 const ticks = SDL_GetTicks();
    Uint32 const stamp = event.common.timestamp;
    unsigned int const age = stamp != 0 && SDL_TICKS_PASSED(ticks, stamp) ? ticks - stamp : 0;
    unsigned int const when = nbPlatformTimer() - age;
    for (TEvent& e : t.events)
        e.time = when;
    // The stack is popped from the back: push in reverse delivery order.
    for (auto it = t.events.rbegin(); it != t.events.rend(); ++it)
        mEvents.push_back(*it);
}

void TPlatformData::ApplyActions(unsigned int actions) {
    TEngineSeams& seams = TEngineSeams::Get();
    if (actions & kActQuitRequest) mQuitRequested = true;
    if (actions & kActBackground) {
        mForeground = false;
        if (mSoundManager) seams.AppActivate(mSoundManager, false);
    }
    if (actions & kActForeground) {
        mForeground = true;
        if (mSoundManager) seams.AppActivate(mSoundManager, true);
    }
    if ((actions & kActHideApp) && mWindow) SDL_MinimizeWindow(mWindow);
    if (actions & kActSwapDisplayMode) SwapDisplayMode();
    if (actions & kActToggleFullscreen) SetFullscreen(!mFullscreen);
    if (actions & kActToggleHUD) seams.ToggleHUD();
    if ((actions & kActInvalidate) && mWindowManager) seams.InvalidateScreen(mWindowManager);
    if (actions & kActRebuildTracker) BuildMouseTracker();
    if (actions & kActRebuildDisplay) seams.RebuildDisplay();
    if (actions & (kActPointerEntered | kActPointerLeft | kActForeground)) UpdateSystemCursor();
}

void TPlatformData::GetEvent(TEvent* event) {
    TEngineSeams& seams = TEngineSeams::Get();

    // The program's own exit is reported once.
    if (mExitRequested && !mQuitSent) {
        mQuitSent = true;
        *event = PlainRecord(TEvent::kExit, mSource->Modifiers());
        return;
    }
    // A quit request from the system is reported each time one arrives; the
    // window script hears of it first.
    if (mQuitRequested) {
        mQuitRequested = false;
        if (mWindowManager) seams.CloseRequested(mWindowManager);
        *event = PlainRecord(TEvent::kQuit, mSource->Modifiers());
        return;
    }
    if (!mEvents.empty()) {
        *event = mEvents.back();
        mEvents.pop_back();
        return;
    }

    SDL_Event sdlEvent;
    switch (mSource->Wait(kEventWait, &sdlEvent)) {
    case TEventSource::kGotEvent:
        QueueEvent(sdlEvent);
        *event = mEvents.back();
        mEvents.pop_back();
        break;
    case TEventSource::kTimedOut:
        // An idle frame. In the background the loop slows down step by step.
        if (!mForeground) {
            mSleepTime = std::min(mSleepTime + kBackgroundStep, kBackgroundMaxSleep);
            mSource->Sleep(mSleepTime);
        } else {
            mSleepTime = 0;
        }
        mTasks.DoAll(TTask::kFramePass);
        *event = PlainRecord(TEvent::kIdle, mSource->Modifiers());
        break;
    case TEventSource::kStopped:
        break;
    }
    if (mSoundManager) seams.HandleNotifications(mSoundManager);
}
