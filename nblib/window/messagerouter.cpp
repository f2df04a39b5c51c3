/*
 * Queues messages that the router owns, and routes each one to a single taker, deleting it once it
 * is taken or nobody takes it. A targeted message climbs from its target's parent chain to the
 * first modal level and then reaches the script; an untargeted one tries the listeners, the focus
 * window and the top modal. The window manager supplies the hooks.
 */
#include "nblib/window/messagerouter.h"

#include <algorithm>

TMessageRouter::~TMessageRouter()
{
    // The list is moved out before the deletions, so they walk a list that nothing else can
    // change.
    std::vector<TMessageListener*> listeners;
    listeners.swap(mListeners);
    for (TMessageListener* listener : listeners)
        delete listener;
    while (!mQueue.empty()) {
        TMessage* message = mQueue.front();
        mQueue.pop_front();
        delete message;
    }
}

void TMessageRouter::PostWindowMessage(TMessage* message)
{
    if (message)
        mQueue.push_back(message);
}

void TMessageRouter::DispatchMessages()
{
    while (!mQueue.empty()) {
        // The message leaves the queue before it is handled, so a ClearMessageTargets call made
        // during handling never touches it.
        TMessage* message = mQueue.front();
        mQueue.pop_front();
        DispatchWindowMessage(message);
    }
}

namespace {

// The message handed to listeners and default-focus windows; a script
// message whose object no longer holds one is offered as it stands.
TMessage* Routed(TMessage* message)
{
    TMessage* inner = message->GetRoutedMessage();
    return inner ? inner : message;
}

}  // namespace

void TMessageRouter::DispatchWindowMessage(TMessage* message)
{
    if (!message)
        return;
    TMessage* m = Routed(message);
    // The type is read from the routed message; the outer message is freed before OnQuitNow runs.
    if (m->mType == TMessage::kQuitNow) {
        delete message;
        OnQuitNow();
        return;
    }
    // A targeted message skips the listeners entirely.
    if (message->mTarget) {
        SendWindowMessage(message->mTarget, message);
        return;
    }
    // A listener may orphan itself or others while it runs: walk a copy and
    // skip those no longer registered.
    if (!mListeners.empty()) {
        std::vector<TMessageListener*> listeners = mListeners;
        for (TMessageListener* listener : listeners) {
            if (std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
                continue;
            // Listeners see the routed message, but the router deletes the outer one it owns.
            if (listener->OnMessage(m)) {
                delete message;
                return;
            }
        }
    }
    if (TMessageWindow* focus = GetFocusMessageWindow()) {
        SendWindowMessage(focus, message);
        return;
    }
    if (TMessageWindow* top = GetTopModalMessageWindow()) {
        SendWindowMessage(top, message);
        return;
    }
    // With no focus window and no top modal, the message is dropped.
    delete message;
}

bool TMessageRouter::RoutesToWindow(TMessageWindow const* target)
{
    TMessageWindow* window = GetFocusMessageWindow();
    if (!window)
        window = GetTopModalMessageWindow();
    for (; window; window = window->GetMessageParent()) {
        if (window == target)
            return true;
        // A modal level ends the climb: above it nothing counts, and only its default focus window
        // can still match.
        if (window->IsModalLevel())
            return window->GetDefaultFocusWindow() == target;
    }
    return false;
}

void TMessageRouter::SendWindowMessage(TMessageWindow* window, TMessage* message)
{
    while (window) {
        if (window->OnMessage(message)) {
            delete message;
            return;
        }
        // At a modal level the climb stops for good: the default focus window is offered the
        // routed message, and then the script receives it.
        if (window->IsModalLevel()) {
            TMessageWindow* focus = window->GetDefaultFocusWindow();
            if (focus && focus->OnMessage(Routed(message))) {
                delete message;
                return;
            }
            // OnScriptMessage now owns the message, so it must not be deleted here.
            OnScriptMessage(message, nullptr);
            return;
        }
        window = window->GetMessageParent();
    }
    // A window outside the modal tree that nobody above took it.
    delete message;
}

void TMessageRouter::OnScriptMessage(TMessage* message, TLuaFunction* command)
{
    if (!DeliverToScript(message, command))
        delete message;
}

void TMessageRouter::AdoptMessageListener(TMessageListener* listener)
{
    if (listener)
        mListeners.push_back(listener);
}

bool TMessageRouter::OrphanMessageListener(TMessageListener* listener)
{
    auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it == mListeners.end())
        return false;
    mListeners.erase(it);
    return true;
}

void TMessageRouter::ClearMessageTargets(TMessageWindow* window)
{
    for (TMessage* message : mQueue) {
        // The target's parent chain is checked, so a message aimed at any descendant of the window
        // is untargeted as well. It stays queued and is later routed as untargeted.
        for (TMessageWindow* w = message->mTarget; w; w = w->GetMessageParent()) {
            if (w == window) {
                message->mTarget = nullptr;
                break;
            }
        }
    }
}
