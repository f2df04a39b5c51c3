// TWindowManager: the one owner of the window system. It keeps the modal
// stack (the root screen at the bottom), the focus window, the window under
// the mouse, the windows that capture the mouse, the overlay windows, the
// deferred deletions and the message queue, and turns platform events into
// routed input, message dispatch and paced redraws.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "nblib/platform/event.h"
#include "nblib/script/luabind.h"
#include "nblib/script/task.h"
#include "nblib/window/messagerouter.h"
#include "nblib/window/window.h"
#include "nblib/window/windowclass.h"

class TModalWindow;
class TScreen;
class TTexture;
class TWindowRenderer;
class TWindowScriptLink;

// The platform services the manager reads. The default forwards to the
// platform facade when there is one (and otherwise answers as a running,
// foreground program would); tests put a fake in its place.
class TWindowHost {
public:
    virtual ~TWindowHost() {}
    virtual unsigned int Timer();
    virtual bool IsForeground();
    virtual bool GetDisplayReady();
    virtual int GetCursorMode();
    virtual void Exit(int code);
    // The platform's per-frame task list, run in the given context.
    virtual void RunFrameTasks(TTask::ETaskContext context);
    virtual void AdoptTask(TTask* task);
};

// A hook that sees the hover event of every window.
class THoverHandler {
public:
    virtual ~THoverHandler() {}
    virtual bool OnMouseHover(TWindow* window, TPoint const& point) = 0;
};

class TWindowManager : public TMessageRouter {
public:
    // Frames are drawn at most this often.
    static constexpr unsigned int kForegroundFrameGap = 12;
    static constexpr unsigned int kBackgroundFrameGap = 200;

    TWindowManager();
    ~TWindowManager() override;

    // The manager of this process; null before it is made and after it is gone.
    static TWindowManager* GetInstance() { return mInstance; }

    // --- Environment (not owned; null goes back to the defaults) ---
    void SetHost(TWindowHost* host);
    TWindowHost* GetHost() { return mHost; }
    // Not owned; null goes back to the engine's renderer.
    void SetRenderer(TWindowRenderer* renderer);
    TWindowRenderer* GetRenderer() { return mRenderer; }
    void SetRenderTarget(std::shared_ptr<TTexture> target);
    std::shared_ptr<TTexture> const& GetRenderTarget() const { return mRenderTarget; }
    void SetDrawingSuppressed(bool suppressed) { mDrawingSuppressed = suppressed; }
    void SetHighlightHoverWindow(bool highlight) { mHighlightHover = highlight; }
    void SetHoverHandler(std::unique_ptr<THoverHandler> handler) { mHoverHandler = std::move(handler); }

    // --- Script ---
    TWindowScriptLink* GetScript() { return mScript; }
    // The script's task is adopted by the platform's per-frame list.
    void AttachWindowScript(TWindowScriptLink* script);
    // Also tells the window script.
    void AddWindowType(str name, intptr_t classId);
    TWindowTypes const& GetWindowTypes() const { return mWindowTypes; }
    bool EnableStringTable(bool enable);
    void RunScript(TWindow* window, char const* file);
    void DoLuaString(TWindow* window, str text);

    // --- Events and frames ---
    void HandleEvent(TEvent* event);
    void DrawStack();
    void DrawLayer(TWindow::EDrawMode mode);
    void InvalidateScreen() { mDirty = true; }
    bool IsDirty() const { return mDirty; }
    unsigned int GetLastDrawTime() const { return mLastDrawTime; }

    // --- The modal stack ---
    void SetScreen(TScreen* screen);
    TScreen* GetScreen() const { return mScreen; }
    void PushModal(TModalWindow* modal);
    // Pops the topmost modal whose name or "%8x" id text is name, and every
    // modal above it.
    void PopModal(str name);
    // Pops the given modal and every modal above it, as PopModal does; false
    // (nothing popped) when the window is not on the modal stack.
    bool PopModalWindow(TWindow* modal);
    void _PopModal();
    TModalWindow* GetTopModalWindow() const { return mModals.empty() ? nullptr : mModals.front(); }
    std::list<TModalWindow*> const& GetModalStack() const { return mModals; }
    void SetTopModalOnly(bool only) { mTopModalOnly = only; }

    // --- Focus, hover and capture ---
    TWindow* GetFocusWindow() const { return mFocus; }
    // The window becomes the focus window and hears of the previous one.
    void SetFocusWindow(TWindow* window);
    TWindow* GetHoverWindow() const { return mHover; }
    void AddMouseListener(TWindow* window);
    void RemoveMouseListener(TWindow* window);
    std::list<TWindow*> const& GetMouseListeners() const { return mMouseListeners; }
    bool OnMouseHover(TWindow* window, TPoint const& point);

    // --- Overlays and deletion ---
    void AdoptOverlayWindow(TWindow* window);
    // Deletes the window at the start of the next event. A window on the
    // modal stack, or holding one below it, never goes this way while the
    // stack refers to it: those modals are popped (PopModalWindow) first.
    void SafeDestroyWindow(TWindow* window);
    void ClearDestroyedWindows();
    // Every window destructor reports here.
    void OnDestroyWindow(TWindow* window);

    // The "%8x" text of a window id.
    static str IdText(int id);
    // Whether overlays and modal levels pass mouse events on as configured.
    static bool OverlayMouse();

protected:
    TMessageWindow* GetFocusMessageWindow() override { return mFocus; }
    TMessageWindow* GetTopModalMessageWindow() override;
    void OnQuitNow() override;
    bool DeliverToScript(TMessage* message, TLuaFunction* command) override;

private:
    template <class Visit>
    void WalkListeners(Visit visit);
    void RouteMouseToListeners(TEvent const& event);
    void RouteMouse(TEvent const& event);
    void MouseLeft();
    void SetHover(TWindow* window);
    void DrawHighlight();
    void PauseModalClock(TModalWindow* modal);

    static TWindowManager* mInstance;

    TWindowHost mDefaultHost;
    TWindowHost* mHost = &mDefaultHost;
    std::unique_ptr<TWindowRenderer> mEngineRenderer;
    TWindowRenderer* mRenderer;
    std::shared_ptr<TTexture> mRenderTarget;
    TScreen* mScreen = nullptr;
    bool mAbortDraw = false;
    unsigned int mLastDrawTime = 0;
    std::list<TModalWindow*> mModals;       // the top at the front
    std::list<TWindow*> mDestroyList;       // owned
    std::list<TWindow*> mOverlays;          // owned
    bool mDrawingSuppressed = false;
    bool mTopModalOnly = false;
    bool mDirty = true;
    bool mHighlightHover = false;
    bool mListenersChanged = false;
    TWindow* mHover = nullptr;
    std::list<TWindow*> mMouseListeners;
    TWindow* mFocus = nullptr;
    TWindowScriptLink* mScript = nullptr;
    std::unique_ptr<THoverHandler> mHoverHandler;
    TWindowTypes mWindowTypes;
    TLuaBindings mBindings;
};
