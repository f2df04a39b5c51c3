/*
 * Implements the window tree: ownership and deletion of children, adoption and orphaning that keep
 * the enclosing modal window's set of opaque children up to date, conversions between parent,
 * client and screen coordinates, hit tests, event routing, clipped drawing and animation tasks run
 * by a modal window. Events enter HandleEvent at a window and, if not handled, pass to older
 * siblings under the point and then to the parent until a modal level stops them. DoDraw goes the
 * other way: a window draws itself, then its children oldest first, so newer ones end on top.
 * Calls that go through the window manager singleton do nothing, or delete what they were given,
 * when there is none.
 */
#include "nblib/window/window.h"

#include <algorithm>

#include "nblib/window/modalwindow.h"
#include "nblib/window/screen.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowrenderer.h"
#include "nblib/window/windowstyle.h"

// Cleared by HandleEvent when it swallows the next kChar or kUTF8Char event.
bool gIgnoreNextChar = false;

namespace {

// Ids count up from zero, one for each window constructed.
int gNextWindowId = 0;

// The event types whose point HandleEvent moves into another window's coordinates before passing
// the event on.
bool IsMouseEvent(int type)
{
    return type == TEvent::kMouseDown || type == TEvent::kExtendedMouse || type == TEvent::kMouseUp ||
           type == TEvent::kMouseMove || type == TEvent::kMouseHover;
}

// May return null; every caller checks for that.
TWindowManager* Manager()
{
    return TWindowManager::GetInstance();
}

// The nearest modal-flagged window from start upwards, as a modal window.
TModalWindow* ModalFrom(TWindow* start)
{
    // Stops at the first window with kModal; if that window is not a TModalWindow the result is
    // null, and no higher window is tried.
    for (TWindow* w = start; w; w = w->GetParent()) {
        if (w->GetFlags() & TWindow::kModal)
            return w->IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(w) : nullptr;
    }
    return nullptr;
}

// Takes a window and everything under it out of a modal's opaque set.
void ForgetOpaqueSubtree(TModalWindow* modal, TWindow* window)
{
    modal->SetOpaqueChild(window, false);
    for (TWindow* child : window->GetChildren())
        ForgetOpaqueSubtree(modal, child);
}

}  // namespace

// --- Class identity ---

TWindow* TWindowDynamicCreate()
{
    return new TWindow();
}

intptr_t TWindow::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("TWindow", &TWindowDynamicCreate);
    return id;
}

// --- Animation task ---

TWindowAnim::~TWindowAnim()
{
    // Breaks the link from the window so that its destructor does not touch a deleted task.
    if (mWindow)
        mWindow->mAnim = nullptr;
}

bool TWindowAnim::Animate()
{
    // Once the window has gone this returns false.
    return mWindow ? mWindow->OnTaskAnimate() : false;
}

// --- Life ---

TWindow::TWindow() : mId(gNextWindowId++) {}

// The window leaves the modal's opaque set while mParent still leads to that modal. Each child's
// mParent is cleared before it is deleted.
TWindow::~TWindow()
{
    if (mAnim) {
        // The task stays in the modal's task list; with mWindow null, Animate returns false.
        mAnim->mWindow = nullptr;
        mAnim = nullptr;
    }
    InvalidateScreen();
    if (TModalWindow* modal = ModalFrom(mParent))
        modal->SetOpaqueChild(this, false);
    ChildList children;
    // Swapping the list out first leaves this window with no children while each child's
    // destructor runs.
    children.swap(mChildren);
    for (TWindow* child : children) {
        child->mParent = nullptr;
        delete child;
    }
    if (TWindowManager* manager = Manager())
        manager->OnDestroyWindow(this);
}

void TWindow::InvalidateScreen()
{
    if (TWindowManager* manager = Manager())
        manager->InvalidateScreen();
}

// --- Tree ---

bool TWindow::AdoptChild(TWindow* child, bool notify)
{
    if (!child)
        return false;
    // A child that is already listed is not added again, but it is still notified. New children go
    // to the front, so they are hit-tested first and drawn last.
    if (std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end()) {
        mChildren.push_front(child);
        child->mParent = this;
    }
    if (!notify)
        return true;
    if (child->OnNewParent())
        return true;
    // A refusal unlinks the child, even one that was listed before this call.
    child->mParent = nullptr;
    mChildren.remove(child);
    InvalidateScreen();
    return false;
}

void TWindow::OrphanChild(TWindow* child)
{
    if (!child)
        return;
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it != mChildren.end()) {
        // The screen is invalidated only when the child was really in this list.
        InvalidateScreen();
        mChildren.erase(it);
    }
    // The windows under the child cannot cover this modal any more either.
    if (TModalWindow* modal = ModalFrom(child->mParent))
        ForgetOpaqueSubtree(modal, child);
    child->mParent = nullptr;
}

TModalWindow* TWindow::FindParentModal() const
{
    return ModalFrom(mParent);
}

TWindow* TWindow::GetChildWindow(str name, int depth)
{
    // Depth 0 checks only this window's name. Depth 1 also checks direct children. A negative
    // depth never reaches 0, so the search is unlimited. The search goes depth first, newest child
    // first.
    if (mName == name)
        return this;
    if (depth == 0)
        return nullptr;
    for (TWindow* child : mChildren) {
        if (TWindow* found = child->GetChildWindow(name, depth - 1))
            return found;
    }
    return nullptr;
}

bool TWindow::ForEachChild(TWindowSpider* spider, bool reverse)
{
    if (reverse) {
        for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
            if (!spider->Process(*it))
                return false;
        }
        return true;
    }
    // The iterator moves on before Process runs, so Process may erase the child it was given, as
    // ChildrenDelete does.
    for (auto it = mChildren.begin(); it != mChildren.end();) {
        TWindow* child = *it;
        ++it;
        if (!spider->Process(child))
            return false;
    }
    return true;
}

void TWindow::DestroyAllChildren()
{
    ChildrenDelete spider(this);
    ForEachChild(&spider, false);
}

// --- Geometry ---

void TWindow::GetClientRect(TRect* rect) const
{
    *rect = TRect{0, 0, GetWindowWidth(), GetWindowHeight()};
}

// Adds up the offsets of every ancestor, and the root's rectangle counts as the screen. For
// example, with the root at (0,0), a parent at (10,20) and a child's left/top of (5,7), the
// child's screen corner is (15,27).
void TWindow::GetWindowRect(TRect* rect) const
{
    if (!mParent) {
        *rect = mRect;
        return;
    }
    TRect parent;
    mParent->GetWindowRect(&parent);
    rect->left = parent.left + mRect.left;
    rect->top = parent.top + mRect.top;
    rect->right = rect->left + GetWindowWidth();
    rect->bottom = rect->top + GetWindowHeight();
}

void TWindow::ScreenToClient(TPoint* point) const
{
    TRect rect;
    GetWindowRect(&rect);
    point->x -= rect.left;
    point->y -= rect.top;
}

void TWindow::ClientToParent(TPoint* point) const
{
    point->x += mRect.left;
    point->y += mRect.top;
}

void TWindow::SetWindowPos(int x, int y)
{
    // The size is read before mRect is overwritten, so the move keeps it.
    int const width = GetWindowWidth();
    int const height = GetWindowHeight();
    mRect = TRect{x, y, x + width, y + height};
    InvalidateScreen();
}

void TWindow::SetWindowSize(unsigned int width, unsigned int height)
{
    mRect.right = mRect.left + static_cast<int>(width);
    mRect.bottom = mRect.top + static_cast<int>(height);
    InvalidateScreen();
    // The window covers its modal only when it has kOpaque and its size matches the screen
    // exactly.
    bool opaque = false;
    TWindowManager* manager = Manager();
    if ((mFlags & kOpaque) && manager && manager->GetScreen()) {
        TScreen* screen = manager->GetScreen();
        opaque = GetWindowWidth() == screen->GetWindowWidth() && GetWindowHeight() == screen->GetWindowHeight();
    }
    UpdateOpaqueChild(opaque);
}

void TWindow::SetFlags(unsigned int flags)
{
    unsigned int const old = mFlags;
    // Only bits 8 to 15 come from the argument. For example, old 0x0103 and flags 0x0800 give
    // 0x0803; kVisible goes off and the screen is invalidated.
    mFlags = (flags & 0xFF00u) + (old & 0xFFu);
    if ((old ^ mFlags) & kVisible)
        InvalidateScreen();
    TModalWindow* modal = ModalFrom(mParent);
    // Here the size is compared with the enclosing modal window rather than with the screen.
    bool const opaque = modal && (mFlags & kOpaque) && GetWindowWidth() == modal->GetWindowWidth() &&
                        GetWindowHeight() == modal->GetWindowHeight();
    UpdateOpaqueChild(opaque);
}

void TWindow::UpdateOpaqueChild(bool opaque)
{
    if (TModalWindow* modal = ModalFrom(mParent))
        modal->SetOpaqueChild(this, opaque);
}

void TWindow::FitToChildren()
{
    GetLargest spider(GetWindowWidth(), GetWindowHeight());
    ForEachChild(&spider, false);
    SetWindowSize(static_cast<unsigned int>(spider.mWidth), static_cast<unsigned int>(spider.mHeight));
}

bool TWindow::IsVisibleToModal() const
{
    // Unlike nbVisibleUpToModal, a chain that reaches the root with no modal window still counts
    // as visible.
    for (TWindow const* w = this;; w = w->mParent) {
        if (!(w->mFlags & kVisible))
            return false;
        if ((w->mFlags & kModal) || !w->mParent)
            return true;
    }
}

// --- Hit tests ---

TWindow* TWindow::NextChildWindowFromPoint(TPoint const& point, ChildList::const_iterator position)
{
    // The point is in this window's coordinates. Starting at position lets HandleEvent resume
    // after a given child. This window is returned when no child is hit.
    for (auto it = position; it != mChildren.cend(); ++it) {
        TWindow* child = *it;
        // A modal level is never entered from its parent.
        if (child->mFlags & kModal)
            continue;
        TRect const& r = child->mRect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom &&
            child->IsVisibleToModal())
            return child;
    }
    return this;
}

TWindow* TWindow::ChildWindowFromPoint(TPoint const& point, int depth)
{
    // A negative depth never reaches 0; HandleEvent passes -2 for an unlimited search. Each step
    // moves the point into the hit child's coordinates.
    if (depth == 0)
        return nullptr;
    TWindow* child = NextChildWindowFromPoint(point, mChildren.cbegin());
    if (child == this)
        return this;
    TPoint const inner{point.x - child->mRect.left, point.y - child->mRect.top};
    return child->ChildWindowFromPoint(inner, depth - 1);
}

// --- Events ---

bool TWindow::OnMouseHover(TPoint const& point)
{
    TWindowManager* manager = Manager();
    return manager ? manager->OnMouseHover(this, point) : false;
}

bool TWindow::HandleEvent(TEvent const* event, bool focusSet)
{
    bool handled = false;
    // For key events the key is the low byte of param.
    char const c = static_cast<char>(event->param);
    switch (event->type) {
    case TEvent::kMouseDown:
        handled = OnMouseDown(event->point);
        break;
    case TEvent::kExtendedMouse:
        handled = OnExtendedMouseEvent(event->point, static_cast<TPlatform::ExtendedMouseEvents>(event->param));
        break;
    case TEvent::kMouseUp:
        handled = OnMouseUp(event->point);
        break;
    case TEvent::kMouseMove:
        handled = OnMouseMove(event->point);
        break;
    case TEvent::kMouseHover:
        handled = OnMouseHover(event->point);
        break;
    case TEvent::kKeyDown:
        handled = OnKeyDown(c, event->modifiers);
        break;
    case TEvent::kKeyUp:
        handled = OnKeyUp(c);
        break;
    case TEvent::kChar:
        if (gIgnoreNextChar) {
            gIgnoreNextChar = false;
            return true;
        }
        handled = OnChar(c);
        break;
    case TEvent::kUTF8Char: {
        if (gIgnoreNextChar) {
            gIgnoreNextChar = false;
            return true;
        }
        str const text = str::from_utf32(static_cast<unsigned int>(event->param));
        handled = OnUTF8Char(text);
        // Only one-byte UTF-8 text, a code point below 0x80, falls back to OnChar, and c then
        // equals that character.
        if (!handled && text.length() == 1)
            handled = OnChar(c);
        break;
    }
    default:
        break;
    }

    TWindowManager* manager = Manager();
    // Focus goes to the nearest kCanFocus window from here upwards, even when the event was
    // handled. focusSet stops this from happening again as the event travels on.
    if (event->type == TEvent::kMouseDown && !focusSet) {
        TWindow* target = this;
        while (target && !(target->mFlags & kCanFocus))
            target = target->mParent;
        if (target && manager) {
            manager->SetFocusWindow(target);
            focusSet = true;
        }
    }
    if (handled)
        return true;

    // A modal level ends the routing. An unhandled mouse-up or key-down becomes a kPressAnyKey
    // message named "mouse:up" or "raw:" plus the key, unless OverlayMouse is true.
    if (mFlags & kModal) {
        if (TWindowManager::OverlayMouse())
            return false;
        str name;
        if (event->type == TEvent::kMouseUp)
            name = str("mouse:up");
        else if (event->type == TEvent::kKeyDown)
            name = str("raw:") + str(&c, 1);
        if (name.length() && manager)
            manager->PostWindowMessage(new TMessage(TMessage::kPressAnyKey, name));
        return false;
    }

    // The copy's point moves into the parent's coordinates by adding this window's offset.
    TEvent copy = *event;
    bool const mouse = IsMouseEvent(event->type);
    if (mouse) {
        copy.point.x += mRect.left;
        copy.point.y += mRect.top;
    }
    if (!mParent)
        return false;
    TWindow* parent = mParent;
    auto self = std::find(parent->mChildren.cbegin(), parent->mChildren.cend(), this);
    // Siblings after this one are older and lie under it, so searching from std::next(self) lets
    // the event fall through to a window underneath.
    if (self != parent->mChildren.cend() && std::next(self) != parent->mChildren.cend()) {
        TWindow* sibling = parent->NextChildWindowFromPoint(copy.point, std::next(self));
        if (sibling != parent) {
            TRect parentRect;
            parent->GetWindowRect(&parentRect);
            // The point goes to screen coordinates through the parent's screen rectangle, then
            // into the sibling and its deepest hit child.
            TPoint const screenPoint{copy.point.x + parentRect.left, copy.point.y + parentRect.top};
            TWindow* target = sibling;
            TPoint inSibling = screenPoint;
            sibling->ScreenToClient(&inSibling);
            TWindow* hit = sibling->NextChildWindowFromPoint(inSibling, sibling->mChildren.cbegin());
            if (hit != sibling) {
                TPoint inHit{inSibling.x - hit->mRect.left, inSibling.y - hit->mRect.top};
                target = hit->ChildWindowFromPoint(inHit, -2);
            }
            if (mouse) {
                copy.point = screenPoint;
                target->ScreenToClient(&copy.point);
            }
            return target->HandleEvent(&copy, focusSet);
        }
    }
    return parent->HandleEvent(&copy, focusSet);
}

void TWindow::SendWindowMessage(TMessage* message)
{
    // Without a manager the message is deleted here, so the caller never keeps ownership.
    if (TWindowManager* manager = Manager())
        manager->SendWindowMessage(this, message);
    else
        delete message;
}

// --- Drawing ---

bool TWindow::DoDraw(EDrawMode mode)
{
    if (!(mFlags & kVisible))
        return false;
    // In a render-target pass a window draws only if it is marked kRenderTargetPass and its parent
    // already has kDrawnToTarget. It then gets kDrawnToTarget itself, so its marked children
    // qualify in turn. The pass after skips those windows and everything under them.
    if (mode == kDrawRenderTarget) {
        if (!(mFlags & kRenderTargetPass) || !mParent || !(mParent->mFlags & kDrawnToTarget))
            return false;
        mFlags |= kDrawnToTarget;
    } else if (mode == kDrawAfterRenderTarget && (mFlags & kDrawnToTarget)) {
        return false;
    }
    TWindowManager* manager = Manager();
    TWindowRenderer* renderer = manager ? manager->GetRenderer() : nullptr;
    if (!renderer)
        return false;

    TRect screen;
    GetWindowRect(&screen);
    TURect const current = renderer->GetClippingRectangle();
    TRect clip{static_cast<int>(current.left), static_cast<int>(current.top), static_cast<int>(current.right),
               static_cast<int>(current.bottom)};
    clip.Intersect(clip, screen);
    // A window that is fully clipped away still returns true.
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return true;

    renderer->PushViewport(screen);
    renderer->PushClippingRectangle(TURect{static_cast<unsigned int>(clip.left), static_cast<unsigned int>(clip.top),
                                           static_cast<unsigned int>(clip.right),
                                           static_cast<unsigned int>(clip.bottom)});
    Draw();
    // Children are drawn from oldest to newest, so newer ones cover older ones. Modal children are
    // skipped.
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        if (!((*it)->mFlags & kModal))
            (*it)->DoDraw(mode);
    }
    PostDraw();
    renderer->PopViewport();
    renderer->PopClippingRectangle();
    return true;
}

// --- Animation ---

TWindowAnim* TWindow::GetWindowAnim()
{
    // The task is made once and then reused.
    if (mAnim)
        return mAnim;
    // A modal window runs its own animation.
    TModalWindow* modal = IsKindOf(TModalWindow::ClassId()) ? static_cast<TModalWindow*>(this) : ModalFrom(mParent);
    // Without a modal window nothing would run or own the task.
    if (!modal || !modal->GetTaskList())
        return nullptr;
    mAnim = new TWindowAnim(this);
    modal->AdoptTask(mAnim);
    mAnim->SetClock(&modal->GetClock());
    return mAnim;
}

bool TWindow::StartWindowAnimation(int delay, bool repeat, bool fromNow, bool catchUp)
{
    TWindowAnim* anim = GetWindowAnim();
    if (!anim)
        return false;
    anim->SetDelay(static_cast<unsigned int>(delay), repeat, fromNow, catchUp);
    return true;
}

void TWindow::StopWindowAnimation()
{
    // The task is not removed from the list; it ends at its next run.
    if (mAnim) {
        mAnim->mWindow = nullptr;
        mAnim = nullptr;
    }
}

// --- Spiders ---

bool ChildrenDelete::Process(TWindow* child)
{
    // The child is orphaned before deletion is deferred. ForEachChild has already moved past it,
    // so the walk goes on.
    mWindow->OrphanChild(child);
    if (TWindowManager* manager = Manager())
        manager->SafeDestroyWindow(child);
    else
        delete child;
    return true;
}

bool GetLargest::Process(TWindow* child)
{
    // Edges are in the window's own coordinates. For example, a 100 by 50 window with a child
    // whose right is 120 and bottom is 40 gives 120 by 50.
    mWidth = std::max(mWidth, child->GetRect().right);
    mHeight = std::max(mHeight, child->GetRect().bottom);
    return true;
}

bool TWindowClearFlags::Process(TWindow* window)
{
    // SetFlags takes only bits 8 to 15 from the result, so the mask can clear only those bits. For
    // example, a mask without kVisible hides the window.
    window->SetFlags(window->GetFlags() & mMask);
    if (mRecursive)
        window->ForEachChild(this, false);
    return true;
}

bool TModalPoppedSpider::Process(TWindow* window)
{
    // A fresh spider visits the children before this window is told, so each parent hears after
    // its whole subtree.
    TModalPoppedSpider inner;
    window->ForEachChild(&inner, false);
    window->OnParentModalPopped();
    return true;
}
