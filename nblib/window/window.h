// TWindow: a node of the window tree. A window owns its children (newest
// first in its list), has a rectangle in its parent's coordinates, a name,
// a flag word and a process-wide id. Drawing runs oldest child first; hit
// tests and events look at the newest first, and an event a window does not
// handle falls to the older siblings under the point, then to the parent,
// until a modal level stops it.
#pragma once

#include <cstdint>
#include <list>

#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/platform/event.h"
#include "nblib/platform/platform.h"
#include "nblib/script/message.h"
#include "nblib/script/task.h"
#include "nblib/window/windowclass.h"

class TWindow;
class TWindowStyle;
class TModalWindow;
class TModalButton;

// Set when a hot key pressed a button: the character event that follows
// the key is swallowed once.
extern bool gIgnoreNextChar;

// A window's timed animation: calls OnTaskAnimate on its schedule. It lives
// in its modal window's task list and runs on that modal's clock.
class TWindowAnim : public TAnimTask {
public:
    explicit TWindowAnim(TWindow* window) : TAnimTask(nullptr), mWindow(window) {}
    ~TWindowAnim() override;
    bool Animate() override;
    // Null once the window has gone; the task then ends at its next run.
    TWindow* mWindow;
};

// A visitor handed to ForEachChild.
class TWindowSpider {
public:
    virtual ~TWindowSpider() {}
    // False stops the walk.
    virtual bool Process(TWindow* window) = 0;
};

TWindow* TWindowDynamicCreate();

class TWindow : public TMessageWindow {
public:
    enum EFlags : unsigned int {
        kModal = 0x01,
        kCanFocus = 0x02,
        kRenderTargetPass = 0x04,
        kRadioGroupStart = 0x08,
        kVisible = 0x100,
        kDrawnToTarget = 0x400,
        kOpaque = 0x800,
    };
    enum EDrawMode {
        kDrawNormal = 0,
        kDrawRenderTarget = 1,     // only marked windows under a marked parent
        kDrawAfterRenderTarget = 2,  // skips what the render-target pass drew
    };
    using ChildList = std::list<TWindow*>;
    using ExtentGetter = int (TWindow::*)() const;

    TWindow();
    ~TWindow() override;
    TWindow(TWindow const&) = delete;
    TWindow& operator=(TWindow const&) = delete;

    static intptr_t ClassId();
    static TWindow* CreateFromId(intptr_t id) { return nbCreateWindowFromId(id); }
    virtual char const* GetTypeName() const { return "TWindow"; }
    virtual bool IsKindOf(intptr_t classId) const { return classId == ClassId(); }

    // --- The window's contract with the window system ---
    // False refuses an adoption made with notification.
    virtual bool OnNewParent() { return true; }
    virtual void Init(TWindowStyle& style);
    virtual void PostChildrenInit(TWindowStyle& style);
    virtual void Draw() {}
    virtual void PostDraw() {}
    virtual bool AdoptChild(TWindow* child, bool notify);
    virtual void OrphanChild(TWindow* child);
    virtual void OnParentModalPopped() {}
    virtual void SetScroll(float, float) {}
    bool OnMessage(TMessage*) override { return false; }
    virtual bool OnTaskAnimate() { return false; }
    virtual bool OnMouseDown(TPoint const&) { return false; }
    virtual bool OnExtendedMouseEvent(TPoint const&, TPlatform::ExtendedMouseEvents) { return false; }
    virtual bool OnMouseUp(TPoint const&) { return false; }
    virtual bool OnMouseMove(TPoint const&) { return false; }
    virtual bool OnMouseLeave() { return false; }
    virtual bool CanAcceptFocus() { return false; }
    virtual bool OnChar(char) { return false; }
    virtual bool OnUTF8Char(str) { return false; }
    virtual bool OnKeyDown(char, unsigned int /*modifiers*/) { return false; }
    virtual bool OnKeyUp(char) { return false; }
    virtual bool OnMouseHover(TPoint const& point);
    virtual void OnSetFocus(TWindow* /*previous*/) {}
    virtual void OnKillFocus(TWindow*) {}
    virtual bool Init() { return false; }
    // The button side of this window for modal key handling; null for
    // windows that are not buttons.
    virtual TModalButton* GetModalButton() { return nullptr; }

    // --- Message routing links ---
    TMessageWindow* GetMessageParent() const override { return mParent; }
    bool IsModalLevel() const override { return (mFlags & kModal) != 0; }

    // --- Geometry ---
    int GetWindowWidth() const { return mRect.right - mRect.left; }
    int GetWindowHeight() const { return mRect.bottom - mRect.top; }
    void GetClientRect(TRect* rect) const;
    // The rectangle in screen coordinates.
    void GetWindowRect(TRect* rect) const;
    void ScreenToClient(TPoint* point) const;
    void ClientToParent(TPoint* point) const;
    void SetWindowPos(int x, int y);
    void SetWindowSize(unsigned int width, unsigned int height);
    TRect const& GetRect() const { return mRect; }
    // Grows the window to contain every child; never shrinks it.
    void FitToChildren();

    // --- Flags ---
    unsigned int GetFlags() const { return mFlags; }
    // Changes only bits 8 to 15; the kind bits of the low byte stay.
    void SetFlags(unsigned int flags);
    bool IsVisible() const { return (mFlags & kVisible) != 0; }
    // Visible together with every ancestor up to its modal level or root.
    bool IsVisibleToModal() const;

    // --- Tree ---
    TWindow* GetParent() const { return mParent; }
    // True when other lies somewhere below this window.
    bool IsAncestorOf(TWindow const* other) const
    {
        for (TWindow const* w = other ? other->mParent : nullptr; w; w = w->mParent)
            if (w == this)
                return true;
        return false;
    }
    ChildList const& GetChildren() const { return mChildren; }
    str const& GetName() const { return mName; }
    void SetName(str name) { mName = name; }
    int GetId() const { return mId; }
    TModalWindow* FindParentModal() const;
    // This window or the first match below it; depth -1 is unlimited.
    TWindow* GetChildWindow(str name, int depth);
    // False exactly when a Process call stopped the walk. A forward walk
    // may remove the child it is given.
    bool ForEachChild(TWindowSpider* spider, bool reverse);
    // Orphans every child and hands it to the deferred deletion.
    void DestroyAllChildren();

    // --- Hit tests and events ---
    TWindow* ChildWindowFromPoint(TPoint const& point, int depth);
    TWindow* NextChildWindowFromPoint(TPoint const& point, ChildList::const_iterator position);
    bool HandleEvent(TEvent const* event, bool focusSet);
    void SendWindowMessage(TMessage* message);

    // --- Drawing ---
    bool DoDraw(EDrawMode mode);

    // --- Animation ---
    // Null when the window has no modal window to run it.
    TWindowAnim* GetWindowAnim();
    // False when there is no modal window to run the animation.
    bool StartWindowAnimation(int delay, bool repeat, bool fromNow, bool catchUp);
    void StopWindowAnimation();

    // --- Layout from the style ---
    void SizeAndPositionFromStyle(TWindowStyle& style);
    void FixSize(int* position, int* size, ExtentGetter extent, bool centre, bool far, bool aligned);

protected:
    // Sets kind bits of the low byte; constructors and Init functions only.
    void AddKindFlags(unsigned int bits) { mFlags |= bits; }

private:
    friend class TWindowAnim;
    friend class ChildrenDelete;

    // Tells the modal level above whether this window covers it now.
    void UpdateOpaqueChild(bool opaque);
    static void InvalidateScreen();

    TWindow* mParent = nullptr;
    ChildList mChildren;
    TRect mRect;
    str mName;
    unsigned int mFlags = kVisible;
    int mId;
    TWindowAnim* mAnim = nullptr;
};

// --- The spiders of the window system ---

// Orphans each child and hands it to the deferred deletion.
class ChildrenDelete : public TWindowSpider {
public:
    explicit ChildrenDelete(TWindow* window) : mWindow(window) {}
    bool Process(TWindow* child) override;

private:
    TWindow* mWindow;
};

// The furthest right and bottom edge of the children, starting from the
// window's own size.
class GetLargest : public TWindowSpider {
public:
    GetLargest(int width, int height) : mWidth(width), mHeight(height) {}
    bool Process(TWindow* child) override;
    int mWidth;
    int mHeight;
};

// ANDs each window's flags with a mask, optionally down the whole subtree.
class TWindowClearFlags : public TWindowSpider {
public:
    TWindowClearFlags(unsigned int mask, bool recursive) : mMask(mask), mRecursive(recursive) {}
    bool Process(TWindow* window) override;

private:
    unsigned int mMask;
    bool mRecursive;
};

// Tells every window under a popped modal, children before their parent.
class TModalPoppedSpider : public TWindowSpider {
public:
    bool Process(TWindow* window) override;
};
