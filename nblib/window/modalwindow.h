// TModalWindow: one level of the modal stack, a screen or dialog that takes
// over input until it is closed. It has its own clock (paused while another
// modal covers it) and its own task list (run only while it is on top), maps
// hot keys to its buttons, answers Return and Escape through its default and
// cancel buttons, hands the focus on to its default-focus window and keeps
// the set of its windows that cover it completely.
#pragma once

#include <map>
#include <set>

#include "nblib/base/clock.h"
#include "nblib/window/window.h"

// What a modal window needs of a button. The button class implements it.
class TModalButton {
public:
    virtual bool IsDefaultButton() const = 0;
    virtual bool IsCancelButton() const = 0;
    // Runs the button's command; true when it did something.
    virtual bool DoCommand() = 0;
    // Presses the button as a click would.
    virtual void Press() = 0;

protected:
    ~TModalButton() {}
};

class TModalWindow : public TWindow {
public:
    TModalWindow();
    ~TModalWindow() override;

    // A kind without instances: creating from this id gives nothing.
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TModalWindow"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    bool OnNewParent() override;
    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool OnChar(char c) override;
    bool OnKeyDown(char c, unsigned int modifiers) override;
    void OnSetFocus(TWindow* previous) override;
    TMessageWindow* GetDefaultFocusWindow() const override { return mDefaultFocus; }
    virtual void AddHotkey(str key, str button);

    void AdoptTask(TTask* task);
    void DestroyTasks();
    void DoModalProcess(TTask::ETaskContext context);
    TTaskList* GetTaskList() { return mTasks; }
    TClock& GetClock() { return mClock; }

    TWindow* GetDefaultFocus() const { return mDefaultFocus; }
    void SetDefaultFocus(TWindow* window);
    void SetOpaqueChild(TWindow* window, bool opaque);
    bool HasOpaqueChild(TWindow* window) const { return mOpaqueChildren.count(window) != 0; }

    void PressButton(str name);
    static str NormalizeKeyString(str key);

private:
    TTaskList* mTasks;
    TWindow* mDefaultFocus = nullptr;
    std::set<TWindow*> mOpaqueChildren;
    TClock mClock;
    std::map<str, str> mHotkeys;
};

// A kind name between the modal window and the dialogs of the program; it
// has no instances.
class TDialog {
public:
    static intptr_t ClassId();
    static bool IsKindOf(intptr_t id) { return id == ClassId() || TModalWindow::ClassId() == id || TWindow::ClassId() == id; }
};

// Finds the visible default and cancel buttons under a modal window.
class FindDefault : public TWindowSpider {
public:
    bool Process(TWindow* window) override;
    TModalButton* mDefault = nullptr;
    TModalButton* mCancel = nullptr;
};
