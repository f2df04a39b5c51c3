// The platform object: every piece of operating-system state, the pending
// engine events, the event loop's pacing and the display. One instance,
// made by the engine entry and owned by the platform facade (TPlatform).
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/str.h"
#include "nblib/platform/event.h"
#include "nblib/platform/eventsource.h"
#include "nblib/platform/fader.h"
#include "nblib/platform/framerate.h"
#include "nblib/platform/letterbox.h"
#include "nblib/platform/translate.h"
#include "nblib/script/task.h"

class TPlatform;
class TPointerListener;
class TWindowManager;
class TAssetManager;
class TSoundManager;
class TStringTable;
class TTexture;
struct SDL_Window;

// Characters arrive as code points (configuration "utf8mode" non-zero).
extern bool gbNBUnicode;
// Characters arrive as Latin-1 bytes from text input ("QuendarUnicode" set).
extern bool gbQuendarUnicode;

typedef void (*TMainFunction)(TPlatform*, char const*);

class TPlatformData {
public:
    // With no source given the program's own is used (SDL's queue, with its
    // video subsystem started here).
    TPlatformData(int argc, char** argv, bool flag, std::unique_ptr<TEventSource> source = nullptr);
    ~TPlatformData();
    TPlatformData(TPlatformData const&) = delete;
    TPlatformData& operator=(TPlatformData const&) = delete;

    // Nothing to do on this platform; called after the string tables load.
    void Init() {}

    // --- Events (platformdata.cpp) ---
    void GetEvent(TEvent* event);
    void Exit(int code);
    bool IsForeground() const { return mForeground; }
    // The window is made by the first SetDisplay; nothing to do here.
    void CreateApplicationWindow() {}
    str GetVersion() const { return mVersion; }
    str GetProductName() const;
    // Translates one system event onto the pending stack.
    void QueueEvent(SDL_Event const& event);
    // Whether the windowing system could be reached (false: no display).
    bool VideoReady() const { return mVideoReady; }

    // --- Display (display.cpp) ---
    void SetDisplay(unsigned int width, unsigned int height, bool fullscreen);
    bool SetFullscreen(bool fullscreen);
    void SwapDisplayMode();
    bool IsFullscreen() const { return mFullscreen; }
    void GetDisplay(unsigned int* width, unsigned int* height, bool* fullscreen) const;
    bool GetViewPortScale(float* scale) const;
    bool GetDisplayReady() const { return true; }
    bool BeginDraw(bool keepFrame);
    void EndDraw(bool present);
    void SwapBuffers();
    // Clears the buffer on show to black without presenting a frame.
    void ClearFrontBuffer();
    void SetCursor(std::shared_ptr<TTexture> const& image, TPoint hotSpot, bool hardware);
    void ShowCursor(bool show);
    bool IsCursorShown() const { return mCursorShown; }
    bool IsMouseInContent() const;
    // The game's rule over the system pointer (see TPlatform).
    void ShowSystemCursor(bool show);
    void WarpCursor(TPoint point);
    void SetPointerListener(TPointerListener* listener) { mPointerListener = listener; }
    // Whether a system pointer event reaches the game: the motion of a warp
    // does not; motion and entering are reported to the pointer listener.
    bool FilterPointerEvent(SDL_Event const& event);
    // The pointer in frame coordinates (the display handler's GetMouse).
    TPoint GetMouse() const;
    // Where the frame is shown in the window (window pixels); in full screen
    // scaled to fill the desktop, else the whole window.
    TLetterbox GetLetterbox() const;
    // True, with where and in how large a drawable, when the drawn frame is
    // to be scaled into the window before it is shown.
    bool GetPresentation(TLetterbox* box, int* drawableWidth, int* drawableHeight) const;
    void BuildMouseTracker() {}
    void SetWindowTitle(char const* title);
    void OpenBrowser(char const* url);
    bool StringToClipboard(str) { return false; }
    str StringFromClipboard() { return str(); }
    unsigned int Timer() const;
    void Sleep(unsigned int milliseconds);
    int GetPixelSize() const { return mPixelSize; }
    SDL_Window* GetWindow() const { return mWindow; }

    // The facade reaches the owned objects directly.
    friend class TPlatform;

    TMainFunction mMainFunction = nullptr;
    str mCommandLine;
    str mUserDir;
    str mCommonDir;
    str mDesktopDir;

private:
    TTranslateInput TranslateInput();
    // The event with its pointer position in frame coordinates.
    SDL_Event ToFrame(SDL_Event const& event) const;
    void ApplyActions(unsigned int actions);
    void UpdateSystemCursor();
    // The window's real size while in full screen; false when windowed.
    bool FullscreenSize(int* width, int* height) const;
    bool FaderAvailable() const;
    void FadeToBlack();
    void FadeFromBlack();
    bool StartVideo();
    [[noreturn]] void Fatal(char const* call, int line);

    bool mExitRequested = false;
    bool mQuitRequested = false;
    bool mQuitSent = false; // the exit record (type 4) has been reported
    bool mForeground = true;
    unsigned int mSleepTime = 0; // current background sleep of idle frames, ms
    str mVersion;
    str mWindowTitle;

    TTaskList mTasks; // per-frame tasks, run on every idle frame
    TWindowManager* mWindowManager = nullptr;
    TAssetManager* mAssetManager = nullptr;
    TSoundManager* mSoundManager = nullptr;
    TStringTable* mStringTable = nullptr;

    std::vector<TEvent> mEvents; // pending records, used as a stack
    std::unique_ptr<TEventSource> mSource;
    TEventTranslator mTranslator;
    bool mVideoStarted = false; // this object started SDL's video subsystem
    bool mVideoReady = false;

    // Display state.
    SDL_Window* mWindow = nullptr;
    void* mContext = nullptr; // the OpenGL context
    unsigned int mWidth = 0;  // the surface as last set
    unsigned int mHeight = 0;
    bool mFullscreen = false;
    bool mCursorShown = true;
    bool mCursorRuledByGame = false; // ShowSystemCursor was called
    TPointerListener* mPointerListener = nullptr;
    bool mWarpPending = false;       // the motion of the last warp is still to come
    TPoint mWarpTarget;
    bool mDisplayInited = false; // the first SetDisplay has done its one-time work
    int mPixelSize = 0;
    TFrameRateLine mFrameRate;
    TFader mFader;
};
