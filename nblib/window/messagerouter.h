// The message queue and its routing: posted messages are drained after each
// input event and around each frame. A targeted message climbs from its
// target to the first modal level, which offers it to its default-focus
// window and then to the window script; an untargeted one goes to the
// listeners, then the focus window, then the top modal.
//
// The window manager derives from this and supplies the focus window, the
// top modal, the exit and the window script through the hooks below.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "nblib/script/message.h"

class TLuaFunction;

class TMessageRouter {
public:
    TMessageRouter() {}
    // Deletes the listeners still registered and the messages still queued.
    virtual ~TMessageRouter();
    TMessageRouter(TMessageRouter const&) = delete;
    TMessageRouter& operator=(TMessageRouter const&) = delete;

    // The router owns the message from now on.
    void PostWindowMessage(TMessage* message);
    // Dispatches from the front until the queue is empty; messages posted
    // meanwhile are dispatched in the same call, after those already queued.
    void DispatchMessages();
    // Routes one message, which the router owns.
    void DispatchWindowMessage(TMessage* message);
    // Routes a message from a window up its parent chain.
    void SendWindowMessage(TMessageWindow* window, TMessage* message);
    // Hands the message (and a command) to the window script, which takes it;
    // without a script, or when the script refuses it, it is deleted.
    void OnScriptMessage(TMessage* message, TLuaFunction* command);

    // The router owns the listener until it is orphaned.
    void AdoptMessageListener(TMessageListener* listener);
    // False when the listener was not registered; never deletes it.
    bool OrphanMessageListener(TMessageListener* listener);

    // A window is going away: every queued message aimed at it or at a
    // window under it becomes untargeted.
    void ClearMessageTargets(TMessageWindow* window);

    size_t GetQueuedCount() const { return mQueue.size(); }

    // Whether a message without a target that no listener takes is offered
    // to the window: the focus window and its parents up to their modal
    // level, then that level's default focus window (with no focus, the top
    // modal and its default focus window). A listener that hands messages
    // to a window on that path would make it hear them twice.
    bool RoutesToWindow(TMessageWindow const* window);

protected:
    virtual TMessageWindow* GetFocusMessageWindow() { return nullptr; }
    virtual TMessageWindow* GetTopModalMessageWindow() { return nullptr; }
    // A kQuitNow message was dispatched.
    virtual void OnQuitNow() {}
    // Offers a message to the window script; true when the script took it.
    virtual bool DeliverToScript(TMessage*, TLuaFunction*) { return false; }

private:
    std::deque<TMessage*> mQueue;
    std::vector<TMessageListener*> mListeners;
};
