#include "nblib/window/messagerouter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Messages that log their deletion, so ownership is visible.
struct LoggedMessage : TMessage {
    LoggedMessage(Log* log, int type, char const* name, TMessageWindow* target = nullptr)
        : TMessage(type, name, target), log(log)
    {
    }
    ~LoggedMessage() override { log->push_back(std::string("delete ") + mName.c_str()); }
    Log* log;
};

// A window of the message tree: takes the messages whose names it lists.
struct FakeWindow : TMessageWindow {
    FakeWindow(char const* name, Log* log, FakeWindow* parent = nullptr, bool modal = false)
        : name(name), log(log), parent(parent), modal(modal)
    {
    }
    bool OnMessage(TMessage* m) override
    {
        log->push_back(name + " sees " + m->mName.c_str());
        if (hook)
            hook(m);
        // A window whose takes string is empty refuses every message.
        return takes == m->mName.c_str() || takes == "*";
    }
    TMessageWindow* GetMessageParent() const override { return parent; }
    bool IsModalLevel() const override { return modal; }
    TMessageWindow* GetDefaultFocusWindow() const override { return defaultFocus; }

    std::string name;
    Log* log;
    FakeWindow* parent;
    bool modal;
    std::string takes;
    TMessageWindow* defaultFocus = nullptr;
    std::function<void(TMessage*)> hook;
};

struct FakeListener : TMessageListener {
    FakeListener(char const* name, Log* log, bool takes) : name(name), log(log), takes(takes) {}
    ~FakeListener() override { log->push_back("delete listener " + name); }
    bool OnMessage(TMessage* m) override
    {
        log->push_back(name + " hears " + m->mName.c_str());
        return takes;
    }
    std::string name;
    Log* log;
    bool takes;
};

// The router with the window manager's part played by the test.
struct TestRouter : TMessageRouter {
    TMessageWindow* focus = nullptr;
    TMessageWindow* top = nullptr;
    Log* log = nullptr;
    bool scriptTakes = true;
    int quits = 0;

protected:
    TMessageWindow* GetFocusMessageWindow() override { return focus; }
    TMessageWindow* GetTopModalMessageWindow() override { return top; }
    void OnQuitNow() override { ++quits; }
    // When the script takes a message it deletes it here, so the router must not. When it refuses,
    // the router deletes the message, as the refusal test shows.
    bool DeliverToScript(TMessage* m, TLuaFunction*) override
    {
        log->push_back(std::string("script gets ") + m->mName.c_str());
        if (scriptTakes)
            delete m;
        return scriptTakes;
    }
};

// root (modal level) <- dialog <- button; the root's default focus is "edit".
struct RouterTest : testing::Test {
    // Edit is a child of root but not on the chain up from button, so it sees messages only as
    // root's default focus.
    RouterTest()
    {
        router.log = &log;
        root.defaultFocus = &edit;
    }
    TMessage* Msg(char const* name, TMessageWindow* target = nullptr, int type = TMessage::kGeneric)
    {
        return new LoggedMessage(&log, type, name, target);
    }
    Log Take()
    {
        Log out;
        out.swap(log);
        return out;
    }
    Log log;
    TestRouter router;
    FakeWindow root{"root", &log, nullptr, true};
    FakeWindow dialog{"dialog", &log, &root};
    FakeWindow button{"button", &log, &dialog};
    FakeWindow edit{"edit", &log, &root};
};

TEST_F(RouterTest, TargetedMessageClimbsToItsTaker)
{
    dialog.takes = "m";
    router.PostWindowMessage(Msg("m", &button));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"button sees m", "dialog sees m", "delete m"}));
}

// No window on the chain takes m, so it goes to the modal root's default focus and then to the
// script. Once edit takes n, the script is never called.
TEST_F(RouterTest, RefusedByEveryAncestorReachesDefaultFocusThenScript)
{
    router.PostWindowMessage(Msg("m", &button));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"button sees m", "dialog sees m", "root sees m", "edit sees m", "script gets m", "delete m"}));

    edit.takes = "n";
    router.PostWindowMessage(Msg("n", &button));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"button sees n", "dialog sees n", "root sees n", "edit sees n", "delete n"}));
}

TEST_F(RouterTest, ScriptThatRefusesLeavesTheRouterToDelete)
{
    router.scriptTakes = false;
    router.PostWindowMessage(Msg("m", &root));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"root sees m", "edit sees m", "script gets m", "delete m"}));
}

TEST_F(RouterTest, UntargetedOrder)
{
    // No listener, no focus, no top modal: deleted unseen.
    router.PostWindowMessage(Msg("a"));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"delete a"}));

    // Top modal only: its chain, default focus, script.
    router.top = &root;
    router.PostWindowMessage(Msg("b"));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"root sees b", "edit sees b", "script gets b", "delete b"}));

    // Focus first; a listener that takes it stops everything.
    router.focus = &button;
    button.takes = "*";
    // Listeners are asked in the order they were adopted and before the focus. l1 refuses c and
    // the focus button takes it, while l2 takes d before the focus is reached.
    auto* refuses = new FakeListener("l1", &log, false);
    auto* takes = new FakeListener("l2", &log, true);
    router.AdoptMessageListener(refuses);
    router.PostWindowMessage(Msg("c"));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"l1 hears c", "button sees c", "delete c"}));
    router.AdoptMessageListener(takes);
    router.PostWindowMessage(Msg("d"));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"l1 hears d", "l2 hears d", "delete d"}));
}

TEST_F(RouterTest, WindowOutsideTheModalTreeDeletesWhatNobodyTakes)
{
    // The loose chain has no modal level, so once its top refuses there is no default focus or
    // script to try, and the router deletes the message.
    FakeWindow loose{"loose", &log};
    FakeWindow child{"child", &log, &loose};
    router.PostWindowMessage(Msg("m", &child));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"child sees m", "loose sees m", "delete m"}));
}

TEST_F(RouterTest, MessagePostedDuringDispatchGoesInTheSameCall)
{
    // A message posted from inside a handler is dispatched in the same call, after the message
    // being handled has been deleted.
    button.hook = [&](TMessage* m) {
        if (m->mName == "A")
            router.PostWindowMessage(Msg("B", &button));
    };
    button.takes = "*";
    router.PostWindowMessage(Msg("A", &button));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"button sees A", "delete A", "button sees B", "delete B"}));
    EXPECT_EQ(router.GetQueuedCount(), 0u);
}

TEST_F(RouterTest, QuitNowEndsTheApplicationEvenWithATarget)
{
    // No window sees a quit message, even when its target takes everything; OnQuitNow runs once
    // and the message is deleted.
    button.takes = "*";
    router.PostWindowMessage(Msg("q", &button, TMessage::kQuitNow));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"delete q"}));
    EXPECT_EQ(router.quits, 1);
}

TEST_F(RouterTest, MessageForADestroyedWindowArrivesUntargeted)
{
    router.top = &root;
    root.takes = "*";
    // Clearing targets at dialog also clears them for its child button, so m arrives untargeted
    // and reaches the top root. The message aimed at root keeps its target.
    router.PostWindowMessage(Msg("m", &button));
    router.PostWindowMessage(Msg("other", &root));
    router.ClearMessageTargets(&dialog);  // dialog and button go away
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"root sees m", "delete m", "root sees other", "delete other"}));
}

TEST_F(RouterTest, ListenersAdoptOrphanAndDieWithTheRouter)
{
    // Orphaning a listener that was never adopted returns false. Deleting the router deletes the
    // listeners it still holds and then the queued messages. It does not delete the orphan, which
    // the test frees after the log has been taken.
    auto* router2 = new TestRouter;
    router2->log = &log;
    FakeListener stranger("s", &log, false);
    EXPECT_FALSE(router2->OrphanMessageListener(&stranger));
    auto* kept = new FakeListener("kept", &log, false);
    auto* orphan = new FakeListener("orphan", &log, false);
    router2->AdoptMessageListener(kept);
    router2->AdoptMessageListener(orphan);
    EXPECT_TRUE(router2->OrphanMessageListener(orphan));
    router2->PostWindowMessage(Msg("queued"));
    delete router2;
    EXPECT_EQ(Take(), (Log{"delete listener kept", "delete queued"}));
    delete orphan;
}

// A listener that orphans and deletes another during the walk.
TEST_F(RouterTest, ListenerRemovedDuringTheWalkIsNotCalled)
{
    // The remover is adopted first, so it runs first and frees second before second's turn comes.
    // The log therefore shows only that deletion and the message's.
    auto* second = new FakeListener("second", &log, false);
    struct Remover : TMessageListener {
        bool OnMessage(TMessage*) override
        {
            router->OrphanMessageListener(victim);
            delete victim;
            return false;
        }
        TMessageRouter* router;
        TMessageListener* victim;
    };
    auto* remover = new Remover;
    remover->router = &router;
    remover->victim = second;
    router.AdoptMessageListener(remover);
    router.AdoptMessageListener(second);
    router.PostWindowMessage(Msg("m"));
    router.DispatchMessages();
    EXPECT_EQ(Take(), (Log{"delete listener second", "delete m"}));
}

}  // namespace
