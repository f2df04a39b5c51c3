// The framework's screens on a real offscreen frame: the window system with
// its script (tests/window/e2e_fixture.h), the frame time, the transform
// manager and the framework tick driven by hand, and the framework's window
// types registered as the game registers them.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "framework/deltatime.h"
#include "framework/screentypes.h"
#include "framework/transformmanager.h"
#include "framework/windowmanager.h"
#include "tests/window/e2e_fixture.h"

namespace frameworktest {

class ScreensTest : public e2e::ScriptWindowTest {
protected:
    void SetUp() override
    {
        e2e::ScriptWindowTest::SetUp();
        mkdir((mRoot + "/assets/fx").c_str(), 0755);
        mkdir((mRoot + "/assets/dialogs").c_str(), 0755);
        // Particle textures load through the asset map.
        TTexture::RegisterLoader();
        CreateSingleton<DeltaTime>();
        transforms = new TransformManager();
        tick = new WindowManager();
        tick->AddToUpdateList(transforms, true);
        RegisterScreenWindowTypes(*manager);
    }
    void TearDown() override
    {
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
    // Runs Lua in the window script.
    void Lua(char const* text) { ASSERT_EQ(script->DoLuaString(str(text)), 0) << text; }
    double Global(char const* name) { return script->GetGlobalNumber(str(name)); }

    TransformManager* transforms = nullptr;
    WindowManager* tick = nullptr;
};

}  // namespace frameworktest
