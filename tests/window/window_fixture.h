// A window system on fakes: a host with a settable timer, a renderer that
// records what is drawn, a script that keeps the messages it is handed, and
// windows that log the events they see.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nblib/base/clock.h"
#include "nblib/base/config.h"
#include "nblib/window/layeredwindow.h"
#include "nblib/window/modalwindow.h"
#include "nblib/window/screen.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowrenderer.h"
#include "nblib/window/windowscriptlink.h"

namespace windowtest {

using Log = std::vector<std::string>;

// The one time of a test: the host's timer and every engine clock read it.
inline unsigned int gFakeNow = 1000;
// Handed to nbSetTimeSource so engine clocks read gFakeNow.
inline unsigned int FakeNow() { return gFakeNow; }

struct FakeHost : TWindowHost {
    // The host's timer reads the same gFakeNow, so Advance moves both at once.
    unsigned int Timer() override { return gFakeNow; }
    bool IsForeground() override { return foreground; }
    bool GetDisplayReady() override { return ready; }
    int GetCursorMode() override { return cursorMode; }
    void Exit(int) override { ++exits; }
    // Records the context of each frame-task run, in order.
    void RunFrameTasks(TTask::ETaskContext context) override { frameTasks.push_back(context); }
    void AdoptTask(TTask*) override {}

    // The fields below are the answers the host gives; tests change them to play a background
    // window, a display not ready or another cursor mode.
    bool foreground = true;
    bool ready = true;
    int cursorMode = 0;
    // Counts Exit calls; the exit code is dropped.
    int exits = 0;
    std::vector<int> frameTasks;
};

// Logs each frame and each fill with the viewport it was made in.
struct RecordingRenderer : TWindowRenderer {
    bool BeginDraw(bool) override
    {
        log.push_back("begin");
        // beginResult false plays a frame the renderer refuses to start.
        return beginResult;
    }
    void EndDraw(bool) override { log.push_back("end"); }
    bool BeginRenderTarget(std::shared_ptr<TTexture> const&) override
    {
        log.push_back("target");
        return true;
    }
    void EndRenderTarget() override { log.push_back("end target"); }
    void PushViewport(TRect const& r) override { viewports.push_back(r); }
    void PopViewport() override { viewports.pop_back(); }
    // With no viewport pushed, the whole screen is the viewport.
    void GetViewport(TRect* r) override { *r = viewports.empty() ? screen : viewports.back(); }
    void PushClippingRectangle(TURect const& r) override { clips.push_back(r); }
    void PopClippingRectangle() override { clips.pop_back(); }
    TURect GetClippingRectangle() override
    {
        // With no clip pushed, the clip is the full screen from (0, 0).
        return clips.empty() ? TURect{0, 0, static_cast<unsigned int>(screen.right), static_cast<unsigned int>(screen.bottom)}
                             : clips.back();
    }
    // The colour is not logged, only where the fill lands.
    void FillRect(TURect const& r, TColor const&) override
    {
        TRect v;
        GetViewport(&v);
        // Logs screen coordinates: the fill's local corner plus the current viewport's, so a fill
        // at (0, 0) in a viewport at (100, 50) logs "fill 100,50".
        log.push_back("fill " + std::to_string(v.left + static_cast<int>(r.left)) + "," +
                      std::to_string(v.top + static_cast<int>(r.top)));
    }
    void CopyPixels(std::shared_ptr<TTexture> const&) override { log.push_back("copy target"); }

    TRect screen{0, 0, 800, 600};
    bool beginResult = true;
    Log log;
    std::vector<TRect> viewports;
    std::vector<TURect> clips;
};

// Keeps what reaches the script: "type name" per message.
struct FakeScript : TWindowScriptLink {
    // No script is given: tests that use this fake never reach Lua.
    TScript* GetScript() override { return nullptr; }
    void NewModalWindow(TModalWindow* m) override { modals.push_back(m); }
    void PushWindow(TWindow*) override {}
    void PopWindow() override {}
    bool EnableStringTable(bool) override { return false; }
    bool OnMessage(TMessage* message, TLuaFunction*) override
    {
        received.push_back(std::to_string(message->mType) + " " + message->mName.c_str());
        // The fake takes the message and frees it once logged, so nothing else may use it after
        // this call.
        delete message;
        // Returning true reports the message handled.
        return true;
    }
    std::vector<TModalWindow*> modals;
    Log received;
};

// A window that logs what it is offered and takes what it is told to.
struct TestWindow : TWindow {
    // tag keeps the name as a std::string for the log lines.
    TestWindow(std::string name, Log* log) : tag(std::move(name)), log(log) { SetName(str(tag.c_str())); }
    ~TestWindow() override
    {
        // A window built with a null log skips this line.
        if (log)
            log->push_back(tag + " deleted");
    }
    bool Record(char const* what, TPoint const& p)
    {
        log->push_back(tag + " " + what + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        // Every mouse handler reports handled only when takesMouse is set.
        return takesMouse;
    }
    // onDown runs only when the logged handler declined the press, and its result then decides.
    bool OnMouseDown(TPoint const& p) override { return Record("down", p) || (onDown && onDown()); }
    bool OnMouseUp(TPoint const& p) override { return Record("up", p); }
    bool OnMouseMove(TPoint const& p) override { return Record("move", p); }
    bool OnExtendedMouseEvent(TPoint const& p, TPlatform::ExtendedMouseEvents e) override
    {
        return Record(("ext" + std::to_string(static_cast<int>(e))).c_str(), p);
    }
    // Logs first, then runs onLeave, and always reports not handled.
    bool OnMouseLeave() override
    {
        log->push_back(tag + " leave");
        if (onLeave)
            onLeave();
        return false;
    }
    bool OnKeyDown(char c, unsigned int) override
    {
        log->push_back(tag + " key " + std::string(1, c));
        return takesKeys;
    }
    bool OnChar(char c) override
    {
        log->push_back(tag + " char " + std::to_string(static_cast<int>(c)));
        return takesKeys;
    }
    void OnSetFocus(TWindow*) override { log->push_back(tag + " focus"); }
    bool OnMessage(TMessage* m) override
    {
        log->push_back(tag + " message " + std::to_string(m->mType) + " " + m->mName.c_str());
        return takesMessages;
    }
    void Draw() override
    {
        log->push_back(tag + " draw");
        // With fills set, the whole window is filled in local coordinates, so the renderer logs
        // its top-left corner on the screen.
        if (fills)
            TWindowManager::GetInstance()->GetRenderer()->FillRect(
                TURect{0, 0, static_cast<unsigned int>(GetWindowWidth()), static_cast<unsigned int>(GetWindowHeight())},
                colour);
    }
    bool OnTaskAnimate() override
    {
        log->push_back(tag + " animate");
        // The answer is set per test: true by default.
        return animating;
    }
    void OnParentModalPopped() override { log->push_back(tag + " popped"); }
    // Without kCanFocus the window is not counted as focusable.
    void MakeFocusable() { AddKindFlags(kCanFocus); }

    std::string tag;
    Log* log;
    bool takesMouse = false;
    bool takesKeys = false;
    bool takesMessages = false;
    bool fills = false;
    bool animating = true;
    TColor colour{1, 1, 1, 1};
    std::function<bool()> onDown;
    std::function<void()> onLeave;
};

struct TestModal : TModalWindow {
    TestModal(std::string name, Log* log) : tag(std::move(name)), log(log) { SetName(str(tag.c_str())); }
    // Logs unconditionally, so the log must outlive the modal.
    ~TestModal() override { log->push_back(tag + " deleted"); }
    void Draw() override { log->push_back(tag + " draw"); }
    void OnSetFocus(TWindow* previous) override
    {
        log->push_back(tag + " focus");
        // Logs before the modal's own focus handling runs.
        TModalWindow::OnSetFocus(previous);
    }
    std::string tag;
    Log* log;
};

// A button as a modal window sees it.
struct TestButton : TestWindow, TModalButton {
    TestButton(std::string name, Log* log, bool isDefault, bool isCancel)
        : TestWindow(std::move(name), log), isDefault(isDefault), isCancel(isCancel)
    {
    }
    TModalButton* GetModalButton() override { return this; }
    bool IsDefaultButton() const override { return isDefault; }
    bool IsCancelButton() const override { return isCancel; }
    bool DoCommand() override
    {
        log->push_back(tag + " command");
        // The result of a command is set per test: true by default.
        return commandResult;
    }
    // Logs the press and does nothing else.
    void Press() override { log->push_back(tag + " pressed"); }
    bool isDefault;
    bool isCancel;
    bool commandResult = true;
};

inline void Place(TWindow* w, int x, int y, int width, int height)
{
    // Position first, then size.
    w->SetWindowPos(x, y);
    w->SetWindowSize(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
}

inline TEvent MakeEvent(int type, int x = 0, int y = 0, int param = 0, unsigned int modifiers = 0)
{
    TEvent e;
    e.type = type;
    e.point = TPoint{x, y};
    e.param = param;
    e.modifiers = modifiers;
    return e;
}

// A manager on the fakes with an 800 x 600 root screen.
class WindowTest : public testing::Test {
protected:
    WindowTest()
    {
        // Overlay mouse is turned off so no extra cursor layer joins the drawing.
        TConfig::SetConfig(str("overlaymouse"), str("0"));
        // Each test starts its clock at 1000.
        gFakeNow = 1000;
        nbSetTimeSource(&FakeNow);
        manager = new TWindowManager();
        manager->SetHost(&host);
        manager->SetRenderer(&renderer);
        manager->AttachWindowScript(&script);
        // The root screen fills the renderer's 800 x 600.
        screen = new TScreen();
        manager->SetScreen(screen);
    }
    ~WindowTest() override
    {
        // The manager is deleted in the body, before the fields are destroyed, so the log and the
        // fakes it uses still exist while its windows are freed and log their deletion.
        delete manager;
        TConfig::SetConfig(str("overlaymouse"), str("0"));
        // The engine clock stops reading gFakeNow once the test is over.
        nbSetTimeSource(nullptr);
    }

    void Send(int type, int x = 0, int y = 0, int param = 0, unsigned int modifiers = 0)
    {
        TEvent e = MakeEvent(type, x, y, param, modifiers);
        manager->HandleEvent(&e);
    }
    // A window adopted by parent at (x, y) with the size given.
    TestWindow* Add(TWindow* parent, std::string name, int x, int y, int w, int h)
    {
        auto* window = new TestWindow(std::move(name), &log);
        // Adopted before it is placed, so its position is given inside the parent.
        parent->AdoptChild(window, true);
        Place(window, x, y, w, h);
        return window;
    }
    TestModal* Push(std::string name, int x = 0, int y = 0, int w = 800, int h = 600)
    {
        auto* modal = new TestModal(std::move(name), &log);
        // Placed before it is pushed, so the manager sees the modal at its final size.
        Place(modal, x, y, w, h);
        manager->PushModal(modal);
        return modal;
    }
    static void Advance(unsigned int ms) { gFakeNow += ms; }
    // Draws one frame now, whatever the pacing.
    void Frame()
    {
        // A whole second passes and the screen is invalidated, so the idle event draws a frame
        // whatever the frame pacing.
        Advance(1000);
        manager->InvalidateScreen();
        Send(TEvent::kIdle);
    }
    // The entries of the log that end with suffix, in order.
    Log Only(std::string const& suffix) const
    {
        Log out;
        for (auto const& line : log)
            if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(line);
        return out;
    }

    // Declared before manager, so it is still alive while the manager's windows log their
    // deletion.
    Log log;
    FakeHost host;
    RecordingRenderer renderer;
    FakeScript script;
    TWindowManager* manager;
    TScreen* screen;
};

}  // namespace windowtest
