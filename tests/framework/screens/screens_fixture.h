// The framework's screens on a real offscreen frame: the window system with
// its script (tests/window/e2e_fixture.h), the frame time, the transform
// manager and the framework tick driven by hand, and the framework's window
// types registered as the game registers them.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>

#include "framework/motion/deltatime.h"
#include "framework/screens/gamewindow.h"
#include "framework/screens/screentypes.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "tests/support/topmodal.h"
#include "tests/window/e2e_fixture.h"

namespace frameworktest {

// Stand-ins for the widget layers: windows whose names start with "button"
// or "slider" are widgets; the hooks record their state.
struct Widgets {
    static inline std::map<std::string, bool> enabled;
    static inline std::map<std::string, float> alpha;

    static bool IsWidget(TWindow* w)
    {
        std::string const name = w->GetName().c_str();
        return name.rfind("button", 0) == 0 || name.rfind("slider", 0) == 0;
    }
    static bool Enable(TWindow* w, bool on)
    {
        if (!IsWidget(w))
            return false;
        enabled[w->GetName().c_str()] = on;
        return true;
    }
    static bool Fade(TWindow* w, float a)
    {
        if (!IsWidget(w))
            return false;
        alpha[w->GetName().c_str()] = a;
        return true;
    }
};

class ScreensTest : public e2e::ScriptWindowTest {
protected:
    void SetUp() override
    {
        e2e::ScriptWindowTest::SetUp();
        // Without its window system (a failed set-up) there is nothing to add to.
        if (HasFatalFailure())
            return;
        mkdir((mRoot + "/assets/fx").c_str(), 0755);
        mkdir((mRoot + "/assets/dialogs").c_str(), 0755);
        // Particle textures load through the asset map.
        TTexture::RegisterLoader();
        CreateSingleton<DeltaTime>();
        transforms = new TransformManager();
        tick = new WindowManager();
        tick->AddToUpdateList(transforms, true);
        RegisterScreenWindowTypes(*manager);
        Widgets::enabled.clear();
        Widgets::alpha.clear();
        GameWindow::ms_enableWidget = &Widgets::Enable;
        GameWindow::ms_fadeWidget = &Widgets::Fade;
    }
    void TearDown() override
    {
        GameWindow::ms_enableWidget = &GameWindow::EnableWidget;
        GameWindow::ms_fadeWidget = &GameWindow::FadeWidget;
        Singleton<WindowManager>::Destroy();
        e2e::ScriptWindowTest::TearDown();
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
    }
    // One framework tick ms after the last, with the messages it posted
    // dispatched.
    void Tick(unsigned int ms = 16)
    {
        e2e::gNow += ms;
        tick->Animate();
        manager->DispatchMessages();
    }
    // 16 ms ticks while the condition holds (at most two seconds).
    template <class F>
    void TickWhile(F condition)
    {
        for (int i = 0; i < 125 && condition(); ++i)
            Tick();
    }
    // The title modal holding the description's windows.
    void Start(std::string const& windows)
    {
        WriteAsset("scripts/mainloop.lua", "return function()\n"
                                           "  PushModal( 'title' )\n"
                                           "  MakeDialog{ " +
                                               windows +
                                               " }\n"
                                               "  WaitForMessage()\n"
                                               "end\n");
        Scan();
        ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
        Frames(2);
        Tick(0);
    }
    // A window of the type under the top modal window.
    template <class W>
    W* Find(char const* name)
    {
        return testsupport::TopModalChild<W>(manager, name);
    }
    // Runs Lua in the window script.
    void Lua(char const* text) { ASSERT_EQ(script->DoLuaString(str(text)), 0) << text; }
    double Global(char const* name) { return script->GetGlobalNumber(str(name)); }

    TransformManager* transforms = nullptr;
    WindowManager* tick = nullptr;
};

}  // namespace frameworktest
