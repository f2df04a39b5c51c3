/*
 * Runs the window system around a stack of modal windows, where the front entry is the top, and
 * routes platform events into it. Each event first frees windows queued for deferred deletion,
 * then goes to mouse listeners, overlays, the focused window or the top modal, and most branches
 * dispatch queued messages afterwards. Drawing happens only when the state is dirty, the display
 * is ready and the frame gap has passed, from the highest full-screen opaque modal upward, with
 * overlays and a hover highlight on top. Pushing a modal reparents it under the previous top and
 * pauses that top's clock; popping defers its deletion and restarts the new top's clock.
 */
#include "nblib/window/windowmanager.h"

#include <algorithm>

#include "nblib/base/clock.h"
#include "nblib/base/debug.h"
#include "nblib/platform/platform.h"
#include "nblib/script/script.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/screen.h"
#include "nblib/window/windowrenderer.h"
#include "nblib/window/windowscriptlink.h"

// Set by the constructor and cleared by the destructor only while it still points at that manager,
// so destroying an older manager leaves a newer one registered.
TWindowManager* TWindowManager::mInstance = nullptr;

// --- Host defaults ---

unsigned int TWindowHost::Timer()
{
    return nbPlatformTimer();
}

bool TWindowHost::IsForeground()
{
    TPlatform* platform = TPlatform::GetInstance();
    // With no platform instance the host reports foreground and display ready, and the cursor mode
    // falls back to 0.
    return platform ? platform->IsForeground() : true;
}

bool TWindowHost::GetDisplayReady()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetDisplayReady() : true;
}

int TWindowHost::GetCursorMode()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? static_cast<int>(platform->GetCursorMode()) : 0;
}

void TWindowHost::Exit(int code)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->Exit(code);
}

void TWindowHost::RunFrameTasks(TTask::ETaskContext context)
{
    TPlatform* platform = TPlatform::GetInstance();
    // Frame tasks run only when both a platform and its task list exist.
    if (TTaskList* tasks = platform ? platform->GetTaskList() : nullptr)
        tasks->DoAll(context);
}

void TWindowHost::AdoptTask(TTask* task)
{
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->AdoptTask(task);
}

// --- Life ---

TWindowManager::TWindowManager()
    : mEngineRenderer(std::make_unique<TEngineWindowRenderer>()), mRenderer(mEngineRenderer.get())
{
    mInstance = this;
}

TWindowManager::~TWindowManager()
{
    // The router's base destructor deletes the message listeners and what is
    // still queued, the kModalClosed messages of the windows below included.
    mMouseListeners.clear();
    // Popping hands each modal to SafeDestroyWindow, which only queues it, so
    // ClearDestroyedWindows must follow to delete them.
    while (!mModals.empty())
        _PopModal();
    ClearDestroyedWindows();
    while (!mOverlays.empty()) {
        TWindow* overlay = mOverlays.front();
        mOverlays.pop_front();
        delete overlay;
    }
    mRenderTarget.reset();
    if (mInstance == this)
        mInstance = nullptr;
}

void TWindowManager::SetHost(TWindowHost* host)
{
    // Null selects the built-in host rather than leaving mHost null.
    mHost = host ? host : &mDefaultHost;
}

void TWindowManager::SetRenderer(TWindowRenderer* renderer)
{
    // Null restores the engine renderer owned by the manager.
    mRenderer = renderer ? renderer : mEngineRenderer.get();
}

void TWindowManager::SetRenderTarget(std::shared_ptr<TTexture> target)
{
    mRenderTarget = std::move(target);
    mDirty = true;
}

str TWindowManager::IdText(int id)
{
    // Ids are hexadecimal padded with spaces to eight characters: 255 gives six spaces then "ff".
    // PopModal compares names against this text.
    return str::getFormatted("%8x", static_cast<unsigned int>(id));
}

// --- Script ---

void TWindowManager::AttachWindowScript(TWindowScriptLink* script)
{
    // Null only detaches. Otherwise the current top modal is pushed so the script starts with it
    // as its window, and the script is handed to the host as a task.
    mScript = script;
    if (!script)
        return;
    if (TModalWindow* top = GetTopModalWindow())
        script->PushWindow(top);
    if (TScript* state = script->GetScript()) {
        if (state->GetState())
            mBindings.Register(state->GetState(), "SetTopModalOnly", this, &TWindowManager::SetTopModalOnly);
        mHost->AdoptTask(state);
    }
}

void TWindowManager::AddWindowType(str name, intptr_t classId)
{
    mWindowTypes.AddWindowType(name, classId);
    // The manager's own table is filled even without a script; the script link learns only names
    // added while it is attached.
    if (mScript)
        mScript->AddWindowType(name, classId);
}

bool TWindowManager::EnableStringTable(bool enable)
{
    return mScript ? mScript->EnableStringTable(enable) : false;
}

void TWindowManager::RunScript(TWindow* window, char const* file)
{
    if (!mScript || !mScript->GetScript())
        return;
    // The push and pop bracket the run, so the window is the script's current one only during it.
    mScript->PushWindow(window);
    mScript->GetScript()->RunScript(str(file));
    mScript->PopWindow();
}

void TWindowManager::DoLuaString(TWindow* window, str text)
{
    if (!mScript || !mScript->GetScript())
        return;
    mScript->PushWindow(window);
    mScript->GetScript()->DoLuaString(text);
    mScript->PopWindow();
}

bool TWindowManager::DeliverToScript(TMessage* message, TLuaFunction* command)
{
    return mScript ? mScript->OnMessage(message, command) : false;
}

TMessageWindow* TWindowManager::GetTopModalMessageWindow()
{
    return GetTopModalWindow();
}

void TWindowManager::OnQuitNow()
{
    mHost->Exit(0);
}

// --- Events ---

bool TWindowManager::OverlayMouse()
{
    return TPlatform::IsEnabled(str(TPlatform::kOverlayWindowMouseEvents));
}

void TWindowManager::HandleEvent(TEvent* event)
{
    // Type 2 events are dropped outright, and type 17 discards the render target before any other
    // handling.
    if (!event || event->type == 2)
        return;
    if (event->type == 17)
        mRenderTarget.reset();
    if (event->type == TEvent::kQuit && mScript && mScript->GetScript())
        mScript->GetScript()->Resume(0);
    // Deferred deletions are freed before the stack is consulted, so no queued window is reached
    // by this event.
    ClearDestroyedWindows();
    if (mModals.empty())
        return;
    TModalWindow* top = mModals.front();
    // A null entry at the top of the stack exits with code 0.
    if (!top) {
        mHost->Exit(0);
        return;
    }
    switch (event->type) {
    case TEvent::kIdle:
        // Messages are dispatched both before and after drawing, so messages posted while drawing
        // are handled in the same event.
        top->DoModalProcess(TTask::kFramePass);
        DispatchMessages();
        DrawStack();
        DispatchMessages();
        break;
    case 15:
        mDirty = true;
        DispatchMessages();
        DrawStack();
        DispatchMessages();
        break;
    case TEvent::kMouseDown:
    case TEvent::kExtendedMouse:
    case TEvent::kMouseUp:
    case TEvent::kMouseMove:
    case TEvent::kMouseHover:
        // While any mouse listener is registered, listeners receive mouse events instead of hit
        // testing.
        if (!mMouseListeners.empty()) {
            RouteMouseToListeners(*event);
        } else {
            // A move in cursor mode 1 is dropped without a dispatch.
            if (event->type == TEvent::kMouseMove && mHost->GetCursorMode() == 1)
                return;
            RouteMouse(*event);
        }
        DispatchMessages();
        break;
    case TEvent::kMouseLeave:
        MouseLeft();
        DispatchMessages();
        break;
    case TEvent::kKeyDown:
    case TEvent::kKeyUp:
    case TEvent::kChar:
    case TEvent::kUTF8Char: {
        TEvent copy = *event;
        // Keyboard events go to the focused window, or to the top modal when nothing has focus.
        TWindow* target = mFocus ? mFocus : top;
        target->HandleEvent(&copy, false);
        DispatchMessages();
        break;
    }
    case TEvent::kActivate:
        // Activation is ignored, without even a message dispatch.
        break;
    default:
        DispatchMessages();
        // The top is read again after dispatching, because dispatched messages can push or pop
        // modals.
        if (TModalWindow* now = GetTopModalWindow())
            now->HandleEvent(event, false);
        break;
    }
}

// Walks the mouse listeners from the front. The next entry is fetched before
// a listener is called; the walk stops when the top modal changes and finds
// its place again when listeners were removed meanwhile.
template <class Visit>
void TWindowManager::WalkListeners(Visit visit)
{
    mListenersChanged = false;
    TModalWindow* const top = GetTopModalWindow();
    auto it = mMouseListeners.begin();
    while (it != mMouseListeners.end()) {
        TWindow* w = *it;
        auto nextIt = std::next(it);
        TWindow* next = nextIt == mMouseListeners.end() ? nullptr : *nextIt;
        visit(w);
        // A listener that pushed or popped a modal ends the walk; PushModal also empties the
        // listener list.
        if (GetTopModalWindow() != top)
            break;
        if (mListenersChanged) {
            mListenersChanged = false;
            // If the saved next entry was itself removed, find returns end and the walk stops.
            it = next ? std::find(mMouseListeners.begin(), mMouseListeners.end(), next) : mMouseListeners.end();
        } else {
            it = nextIt;
        }
    }
}

void TWindowManager::RouteMouseToListeners(TEvent const& event)
{
    WalkListeners([&](TWindow* w) {
        TRect rect;
        w->GetWindowRect(&rect);
        // Right and bottom edges are exclusive: a rect spanning 0 to 100 contains x 99 but not x
        // 100.
        bool const inside = event.point.x >= rect.left && event.point.x < rect.right && event.point.y >= rect.top &&
                            event.point.y < rect.bottom;
        int const cursorMode = mHost->GetCursorMode();
        // Outside the rect in cursor mode 0 the listener is told the mouse left; if that removed
        // it, the event is not delivered.
        if (!inside && cursorMode == 0) {
            w->OnMouseLeave();
            if (std::find(mMouseListeners.begin(), mMouseListeners.end(), w) == mMouseListeners.end())
                return;
        }
        TEvent copy = event;
        // Moves in a nonzero cursor mode keep screen coordinates; every other event is made
        // client-relative.
        if (!(event.type == TEvent::kMouseMove && cursorMode != 0))
            w->ScreenToClient(&copy.point);
        w->HandleEvent(&copy, false);
    });
}

void TWindowManager::MouseLeft()
{
    WalkListeners([](TWindow* w) { w->OnMouseLeave(); });
}

void TWindowManager::SetHover(TWindow* window)
{
    // A hover change forces a redraw only when hover highlighting is on.
    if (mHighlightHover && window != mHover)
        mDirty = true;
    mHover = window;
}

void TWindowManager::RouteMouse(TEvent const& event)
{
    bool const overlayMouse = OverlayMouse();
    if (overlayMouse) {
        // AdoptOverlayWindow pushes to the front, so the newest overlay is tried first; the first
        // hit child that handles the event takes the hover and ends routing.
        for (TWindow* overlay : mOverlays) {
            TPoint inOverlay = event.point;
            overlay->ScreenToClient(&inOverlay);
            TWindow* d = overlay->ChildWindowFromPoint(inOverlay, -1);
            if (!d)
                continue;
            TEvent copy = event;
            d->ScreenToClient(&copy.point);
            if (d->HandleEvent(&copy, false)) {
                SetHover(d);
                return;
            }
        }
    }
    TModalWindow* top = GetTopModalWindow();
    TPoint inTop = event.point;
    // HandleEvent reaches here only after checking that the top of the stack is not null.
    top->ScreenToClient(&inTop);
    TWindow* w = top->ChildWindowFromPoint(inTop, -1);
    SetHover(w);
    TEvent copy = event;
    w->ScreenToClient(&copy.point);
    if (w->HandleEvent(&copy, false))
        return;
    // An unhandled mouse-up, with overlay mouse events enabled, posts a press-any-key message.
    if (overlayMouse && event.type == TEvent::kMouseUp)
        PostWindowMessage(new TMessage(TMessage::kPressAnyKey, str("mouse:up")));
}

// --- Drawing ---

void TWindowManager::DrawStack()
{
    // mAbortDraw is reset each frame; a pop during drawing sets it again.
    mAbortDraw = false;
    if (mDrawingSuppressed || !mDirty || !mHost->GetDisplayReady())
        return;
    unsigned int const gap = mHost->IsForeground() ? kForegroundFrameGap : kBackgroundFrameGap;
    // Throttled by the host timer: with gap g and a last draw at t, nothing is drawn before t + g.
    // mDirty stays set, so a later event draws.
    if (mHost->Timer() < mLastDrawTime + gap)
        return;
    mLastDrawTime = mHost->Timer();

    // The bottom modal and all its descendants lose kDrawnToTarget each frame before drawing.
    if (!mModals.empty() && mModals.back()) {
        TModalWindow* bottom = mModals.back();
        bottom->SetFlags(bottom->GetFlags() & ~TWindow::kDrawnToTarget);
        TWindowClearFlags clear(~static_cast<unsigned int>(TWindow::kDrawnToTarget), true);
        bottom->ForEachChild(&clear, false);
    }
    if (mModals.empty() || !mModals.front())
        return;

    mHost->RunFrameTasks(TTask::kDrawPass);
    if (TModalWindow* top = GetTopModalWindow())
        top->DoModalProcess(TTask::kDrawPass);

    // Without a render target, one pass draws the stack. With one, the stack below the top draws
    // into the target, then the screen, then the top in after-target mode.
    if (!mRenderTarget) {
        if (!mRenderer->BeginDraw(false))
            return;
        // mDirty is cleared only once BeginDraw succeeds, so a failed begin retries on a later
        // event.
        mDirty = false;
        DrawLayer(TWindow::kDrawNormal);
    } else {
        if (mRenderer->BeginRenderTarget(mRenderTarget)) {
            DrawLayer(TWindow::kDrawRenderTarget);
            mRenderer->EndRenderTarget();
        }
        if (!mRenderer->BeginDraw(false))
            return;
        mDirty = false;
        if (mScreen)
            mScreen->DoDraw(TWindow::kDrawNormal);
        DrawLayer(TWindow::kDrawAfterRenderTarget);
    }
    // Overlays and then the highlight draw after the stack, so they appear on top.
    for (TWindow* overlay : mOverlays)
        overlay->DoDraw(TWindow::kDrawNormal);
    DrawHighlight();
    mRenderer->EndDraw(true);
}

void TWindowManager::DrawHighlight()
{
    if (!mHighlightHover || !mHover || !mScreen)
        return;
    // Renderer rectangles are unsigned: edges left of or above the origin clamp to 0.
    auto clamped = [](int l, int t, int r, int b) {
        return TURect{static_cast<unsigned int>(std::max(l, 0)), static_cast<unsigned int>(std::max(t, 0)),
                      static_cast<unsigned int>(std::max(r, 0)), static_cast<unsigned int>(std::max(b, 0))};
    };
    TRect screen;
    mScreen->GetWindowRect(&screen);
    // Clipping and the viewport are set to the screen rect while four strips 2 pixels wide are
    // filled along the hover rect's edges; a rect (10,10,50,30) gets a top strip (10,10,50,12).
    mRenderer->PushClippingRectangle(clamped(screen.left, screen.top, screen.right, screen.bottom));
    mRenderer->PushViewport(screen);
    TRect r;
    mHover->GetWindowRect(&r);
    TColor const yellow{1, 1, 0, 1};
    mRenderer->FillRect(clamped(r.left, r.top, r.right, r.top + 2), yellow);
    mRenderer->FillRect(clamped(r.right - 2, r.top, r.right, r.bottom), yellow);
    mRenderer->FillRect(clamped(r.left, r.bottom - 2, r.right, r.bottom), yellow);
    mRenderer->FillRect(clamped(r.left, r.top, r.left + 2, r.bottom), yellow);
    mRenderer->PopViewport();
    mRenderer->PopClippingRectangle();
}

void TWindowManager::DrawLayer(TWindow::EDrawMode mode)
{
    if (mAbortDraw || mModals.empty())
        return;
    TModalWindow* top = mModals.front();
    if (!top)
        return;
    // After-target mode and top-only mode draw just the top modal.
    if (mode == TWindow::kDrawAfterRenderTarget || mTopModalOnly) {
        top->DoDraw(mode);
        return;
    }
    // The highest modal that covers the whole screen; nothing under it shows.
    auto start = std::prev(mModals.end());
    if (mScreen) {
        for (auto it = mModals.begin(); it != mModals.end(); ++it) {
            TModalWindow* m = *it;
            if (m && (m->GetFlags() & TWindow::kOpaque) && m->GetWindowWidth() == mScreen->GetWindowWidth() &&
                m->GetWindowHeight() == mScreen->GetWindowHeight()) {
                start = it;
                break;
            }
        }
    }
    // From the start level up to the top, lower levels first.
    for (auto it = start;; --it) {
        TModalWindow* m = *it;
        bool const isTop = it == mModals.begin();
        // In render-target mode the top is skipped here; DrawStack draws it afterwards in
        // after-target mode.
        if (m && !(mode == TWindow::kDrawRenderTarget && isTop)) {
            m->DoDraw(mode);
            // A pop during a modal's draw stops this layer and leaves the frame unfinished.
            if (mAbortDraw)
                return;
        }
        if (isTop)
            break;
    }
}

// --- The modal stack ---

void TWindowManager::SetFocusWindow(TWindow* window)
{
    TWindow* previous = mFocus;
    mFocus = window;
    // Null clears focus without notifying anyone.
    if (window)
        window->OnSetFocus(previous);
}

void TWindowManager::PushModal(TModalWindow* modal)
{
    if (!modal)
        return;
    mHover = nullptr;
    if (!mMouseListeners.empty()) {
        std::list<TWindow*> captured;
        // The list is swapped out before OnMouseLeave, so a listener re-adding itself lands in the
        // new, empty list rather than the one being walked.
        captured.swap(mMouseListeners);
        for (TWindow* w : captured)
            w->OnMouseLeave();
    }
    TModalWindow* previous = GetTopModalWindow();
    mModals.push_front(modal);
    if (previous) {
        // The new modal becomes a child of the previous top, whose clock pauses until a pop
        // restarts it.
        previous->AdoptChild(modal, false);
        previous->GetClock().Pause();
    }
    SetFocusWindow(modal);
    if (mScript)
        mScript->NewModalWindow(modal);
    modal->OnNewParent();
    // A modal without width takes its parent's full size; a modal with no parent keeps its size.
    if (modal->GetWindowWidth() == 0 && modal->GetParent()) {
        TWindow* parent = modal->GetParent();
        modal->SetWindowSize(static_cast<unsigned int>(parent->GetWindowWidth()),
                             static_cast<unsigned int>(parent->GetWindowHeight()));
    }
    mDirty = true;
}

void TWindowManager::SetScreen(TScreen* screen)
{
    mScreen = screen;
    // The screen is pushed as a modal, then sized to the renderer's viewport: a viewport from
    // (0,0) to (1280,720) gives 1280 by 720.
    PushModal(screen);
    TRect viewport;
    mRenderer->GetViewport(&viewport);
    screen->SetWindowSize(static_cast<unsigned int>(viewport.right - viewport.left),
                          static_cast<unsigned int>(viewport.bottom - viewport.top));
    screen->OnNewParent();
}

void TWindowManager::_PopModal()
{
    if (mModals.empty())
        return;
    TModalWindow* m = mModals.front();
    // Detached from its parent first, so the parent no longer lists a window queued for deletion.
    if (m && m->GetParent())
        m->GetParent()->OrphanChild(m);
    // Off the stack before it is handed to the deferred deletion.
    mModals.pop_front();
    if (m) {
        SafeDestroyWindow(m);
        m->DestroyTasks();
    }
    if (!mModals.empty()) {
        TModalWindow* t = mModals.front();
        if (mScript)
            mScript->NewModalWindow(t);
        if (t)
            SetFocusWindow(t);
    } else if (mScript) {
        mScript->NewModalWindow(nullptr);
    }
    if (m) {
        TModalPoppedSpider spider;
        // The spider visits the popped modal's children after the new top has been focused.
        m->ForEachChild(&spider, false);
    }
    // Popping the screen clears mScreen, so drawing no longer uses it.
    if (m == mScreen)
        mScreen = nullptr;
    mDirty = true;
    // Aborts any draw in progress, since the stack it was walking has changed.
    mAbortDraw = true;
}

void TWindowManager::PopModal(str name)
{
    mHover = nullptr;
    if (mModals.empty())
        return;
    TWindow* target = nullptr;
    // Searches from the top modal up its parent chain, matching the name or IdText: id 31 matches
    // six spaces then "1f".
    for (TWindow* w = mModals.front(); w && !target; w = w->GetParent()) {
        if (w->GetName() == name || IdText(w->GetId()) == name)
            target = w;
    }
    // A match that is not on the stack, or no match at all, restarts the top's clock without
    // popping.
    if (!PopModalWindow(target) && !mModals.empty() && mModals.front())
        mModals.front()->GetClock().Start();
}

bool TWindowManager::PopModalWindow(TWindow* modal)
{
    if (!modal || std::find(mModals.begin(), mModals.end(), modal) == mModals.end())
        return false;
    mHover = nullptr;
    // Pops from the top down to and including the target, stopping early at a null entry: for a
    // stack C, B, A and target B, C and B go and A's clock restarts.
    while (!mModals.empty()) {
        TModalWindow* popped = mModals.front();
        _PopModal();
        if (!popped || popped == modal)
            break;
    }
    if (!mModals.empty() && mModals.front())
        mModals.front()->GetClock().Start();
    return true;
}

// --- Focus, hover and capture ---

void TWindowManager::AddMouseListener(TWindow* window)
{
    // Null and duplicates are ignored; new listeners go to the front and are walked first.
    if (!window || std::find(mMouseListeners.begin(), mMouseListeners.end(), window) != mMouseListeners.end())
        return;
    mMouseListeners.push_front(window);
}

void TWindowManager::RemoveMouseListener(TWindow* window)
{
    auto it = std::find(mMouseListeners.begin(), mMouseListeners.end(), window);
    if (it != mMouseListeners.end())
        mMouseListeners.erase(it);
    // The flag is set even when the window was not listed, so a running walk seeks its place
    // again.
    mListenersChanged = true;
}

bool TWindowManager::OnMouseHover(TWindow* window, TPoint const& point)
{
    return mHoverHandler ? mHoverHandler->OnMouseHover(window, point) : false;
}

// --- Overlays and deletion ---

void TWindowManager::AdoptOverlayWindow(TWindow* window)
{
    if (window)
        mOverlays.push_front(window);
}

void TWindowManager::SafeDestroyWindow(TWindow* window)
{
    if (!window)
        return;
    // A modal still on the stack leaves through the modal path, which hands
    // it back here once the stack no longer holds it. The same goes for the
    // lowest stacked modal below the window: deleting the window would
    // delete it under the stack.
    if (PopModalWindow(window))
        return;
    // Walking from the bottom finds the lowest modal the window holds; popping it also pops every
    // modal above it.
    for (auto it = mModals.rbegin(); it != mModals.rend(); ++it) {
        if (*it && window->IsAncestorOf(*it)) {
            WriteDbg("Window '%s' holds the modal '%s': that modal and those above it are popped first",
                     window->GetName().c_str(), (*it)->GetName().c_str());
            PopModalWindow(*it);
            break;
        }
    }
    mHover = nullptr;
    mDestroyList.push_back(window);
    // Queued messages lose this window as a target, and it stops receiving mouse events before it
    // is deleted.
    ClearMessageTargets(window);
    mMouseListeners.remove(window);
    mListenersChanged = true;
}

void TWindowManager::ClearDestroyedWindows()
{
    if (mDestroyList.empty())
        return;
    mHover = nullptr;
    // The loop rereads the list each turn, so windows queued by a destructor during deletion are
    // freed in the same call.
    while (!mDestroyList.empty()) {
        TWindow* w = mDestroyList.front();
        mDestroyList.pop_front();
        delete w;
    }
    mDirty = true;
}

void TWindowManager::OnDestroyWindow(TWindow* window)
{
    mHover = nullptr;
    if (mFocus == window)
        mFocus = nullptr;
    RemoveMouseListener(window);
    // A message aimed at a window deleted without the deferred path would
    // otherwise keep a dangling target.
    ClearMessageTargets(window);
    if (mModals.empty() || !mModals.front())
        return;
    // Walks from the top modal through consecutive modal ancestors, stopping at the first
    // non-modal one, and clears any default focus that points at the window.
    for (TWindow* w = mModals.front(); w && w->IsKindOf(TModalWindow::ClassId()); w = w->GetParent()) {
        TModalWindow* modal = static_cast<TModalWindow*>(w);
        if (modal->GetDefaultFocus() == window)
            modal->SetDefaultFocus(nullptr);
    }
}
