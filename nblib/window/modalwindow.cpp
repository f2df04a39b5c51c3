/*
 * Implements the modal level of the window tree, which holds a task list, a default focus window,
 * a set of opaque children and a hot-key table. OnKeyDown builds a key text from the key and its
 * modifiers, normalizes it and presses the child button the table names. OnChar turns Enter and
 * Escape into the default or cancel button's command, found by a FindDefault walk, and otherwise
 * sends a kDefaultAction message. Closing is done by asking the manager to pop a named modal on
 * kCloseWindow, and the destructor posts kModalClosed.
 */
#include "nblib/window/modalwindow.h"

#include "nblib/base/debug.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

// The task list is a raw pointer that the destructor deletes.
TModalWindow::TModalWindow() : mTasks(new TTaskList())
{
    AddKindFlags(kModal | kCanFocus);
}

TModalWindow::~TModalWindow()
{
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->PostWindowMessage(new TMessage(TMessage::kModalClosed, TWindowManager::IdText(GetId())));
    delete mTasks;
    mTasks = nullptr;
}

intptr_t TModalWindow::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("TModalWindow", nullptr);
    return id;
}

intptr_t TDialog::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("TDialog", nullptr);
    return id;
}

bool TModalWindow::OnNewParent()
{
    mClock.Start();
    return true;
}

void TModalWindow::PostChildrenInit(TWindowStyle& style)
{
    FitToChildren();
    TWindow::PostChildrenInit(style);
}

bool TModalWindow::OnMessage(TMessage* message)
{
    if (message->mType != TMessage::kCloseWindow)
        return false;
    // A kCloseWindow without a name is consumed, and nothing is popped.
    if (message->mName.length() == 0)
        return true;
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->PopModal(message->mName);
    return true;
}

void TModalWindow::OnSetFocus(TWindow*)
{
    if (!mDefaultFocus)
        return;
    if (TWindowManager* manager = TWindowManager::GetInstance())
        manager->SetFocusWindow(mDefaultFocus);
}

void TModalWindow::AdoptTask(TTask* task)
{
    if (mTasks)
        mTasks->AdoptTask(task);
}

void TModalWindow::DestroyTasks()
{
    if (mTasks)
        mTasks->DestroyAll();
}

void TModalWindow::DoModalProcess(TTask::ETaskContext context)
{
    if (mTasks)
        mTasks->DoAll(context);
}

void TModalWindow::SetDefaultFocus(TWindow* window)
{
    mDefaultFocus = window;
    TWindowManager* manager = TWindowManager::GetInstance();
    // When this window does not hold the focus, the new default takes effect at its next
    // OnSetFocus.
    if (!manager || manager->GetFocusWindow() != this)
        return;
    // The manager keeps no focus window when the default focus is cleared.
    manager->SetFocusWindow(window);
}

void TModalWindow::SetOpaqueChild(TWindow* window, bool opaque)
{
    if (opaque)
        mOpaqueChildren.insert(window);
    else
        mOpaqueChildren.erase(window);
    unsigned int flags = GetFlags();
    // The window is opaque exactly while at least one child is registered as opaque; the flags are
    // written only when they change.
    flags = mOpaqueChildren.empty() ? (flags & ~static_cast<unsigned int>(kOpaque)) : (flags | kOpaque);
    if (flags != GetFlags())
        SetFlags(flags);
}

// --- Keys ---

str TModalWindow::NormalizeKeyString(str key)
{
    // Only the last character and the modifier words survive, and the modifiers come out in a
    // fixed order. For example, "Alt-Ctrl-x" becomes "alt-ctrl-X" after downcasing and then
    // "ctrl-alt-X", "control-" counts as "ctrl-", and "@q" becomes "@Q".
    key.downcase();
    unsigned int const n = key.length();
    if (n == 0)
        return key;
    char last = key[n - 1];
    if (last >= 'a' && last <= 'z')
        last = static_cast<char>(last - 'a' + 'A');
    if (n > 1 && key[0] == '@')
        return str("@") + last;
    str result;
    if (key.find(str("shift-")) != str::npos)
        result += str("shift-");
    if (key.find(str("ctrl-")) != str::npos || key.find(str("control-")) != str::npos)
        result += str("ctrl-");
    if (key.find(str("alt-")) != str::npos)
        result += str("alt-");
    return result + last;
}

void TModalWindow::AddHotkey(str key, str button)
{
    // Normalizing here and in OnKeyDown makes differently written keys share one table entry; an
    // empty button name removes the key.
    key = NormalizeKeyString(key);
    if (button.length())
        mHotkeys[key] = button;
    else
        mHotkeys.erase(key);
}

void TModalWindow::PressButton(str name)
{
    TWindow* w = GetChildWindow(name, -1);
    if (TModalButton* button = w ? w->GetModalButton() : nullptr)
        button->Press();
    else
        WriteDbg("ERROR: Hot key button not found. Button:'%s'", name.c_str());
}

bool TModalWindow::OnKeyDown(char c, unsigned int modifiers)
{
    // Most levels have no hot keys: no key text is built for them.
    if (mHotkeys.empty())
        return false;
    str key;
    if (modifiers & TEvent::kShift)
        key += str("shift-");
    if (modifiers & TEvent::kControl)
        key += str("ctrl-");
    if (modifiers & TEvent::kOption)
        key += str("alt-");
    key += c;
    key = NormalizeKeyString(key);
    auto it = mHotkeys.find(key);
    // When no modifier form matches, the table is tried for the '@' entry of the raw character.
    if (it == mHotkeys.end())
        it = mHotkeys.find(str("@") + c);
    if (it == mHotkeys.end())
        return false;
    str const button = it->second;
    PressButton(button);
    // The hot key consumes the key press, and this flag marks the character that follows it.
    gIgnoreNextChar = true;
    return true;
}

bool TModalWindow::OnChar(char c)
{
    if (c != TEvent::kEnter && c != TEvent::kEscape)
        return false;
    FindDefault spider;
    ForEachChild(&spider, false);
    // When the button's DoCommand returns false, the key falls through to the kDefaultAction
    // message, so Enter and Escape are always reported as handled.
    if (c == TEvent::kEnter && spider.mDefault && spider.mDefault->DoCommand())
        return true;
    if (c == TEvent::kEscape && spider.mCancel && spider.mCancel->DoCommand())
        return true;
    TMessage* message = new TMessage(TMessage::kDefaultAction, str());
    TWindowManager* manager = TWindowManager::GetInstance();
    // The message starts at the focus window when there is one, otherwise at this window, and
    // climbs from there.
    TWindow* from = manager && manager->GetFocusWindow() ? manager->GetFocusWindow() : this;
    from->SendWindowMessage(message);
    return true;
}

bool FindDefault::Process(TWindow* window)
{
    if (TModalButton* button = window->GetModalButton()) {
        // A button counts when it shows up to its modal level and has one.
        bool counts = window->IsVisibleToModal() && ((window->GetFlags() & TWindow::kModal) || window->FindParentModal());
        // The walk visits parents before their children, so when several buttons match, the last
        // one visited wins.
        if (counts && button->IsDefaultButton())
            mDefault = button;
        if (counts && button->IsCancelButton())
            mCancel = button;
        // Returning false once both roles are filled cuts the walk short.
        if (mDefault && mCancel)
            return false;
    }
    return window->ForEachChild(this, false);
}
