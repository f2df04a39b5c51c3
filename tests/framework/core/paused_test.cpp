// The demo's main script with the framework tick on a real offscreen frame:
// while the window is in the background a "Paused" sign lies over the
// title screen, and it goes when the window comes back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "nblib/window/modalwindow.h"
#include "tests/window/e2e_fixture.h"

namespace {

unsigned char const kBlue[4] = {0, 0, 255, 255};
unsigned char const kRed[4] = {255, 0, 0, 255};

// The fixture's host with a foreground flag the test sets.
struct FocusHost : e2e::TaskHost {
    explicit FocusHost(e2e::TaskHost* inner) : inner(inner) {}
    bool IsForeground() override { return foreground; }
    void RunFrameTasks(TTask::ETaskContext context) override { inner->tasks.DoAll(context); }
    void AdoptTask(TTask* task) override { inner->tasks.AdoptTask(task); }
    e2e::TaskHost* inner;
    bool foreground = true;
};

class PausedSignTest : public e2e::ScriptWindowTest {};

TEST_F(PausedSignTest, MainLoopShowsPausedInTheBackground)
{
    std::ifstream source(std::string(NB_SOURCE_DIR) + "/assets/scripts/mainloop.lua");
    std::stringstream text;
    text << source.rdbuf();
    ASSERT_FALSE(text.str().empty());
    WriteAsset("scripts/mainloop.lua", text.str());
    WriteImage("images/title.png", 400, 300, kBlue);
    WriteImage("images/paused.png", 200, 60, kRed);
    Scan();

    FocusHost focus(&host);
    manager->SetHost(&focus);
    new DeltaTime();
    auto* transforms = new TransformManager();
    auto* tick = new WindowManager();
    tick->AddToUpdateList(transforms, true);
    host.tasks.AdoptTask(tick);

    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    Frames(3);
    ASSERT_EQ(manager->GetTopModalWindow()->GetName(), str("title"));
    Draw();
    TColor32 c = Pixel(400, 300);
    EXPECT_EQ(c.Blue(), 255);
    EXPECT_EQ(c.Red(), 0);

    focus.foreground = false;
    Frames(15);  // frames are drawn at most every 200 ms in the background
    ASSERT_EQ(manager->GetTopModalWindow()->GetName(), str("paused"));
    Draw();
    c = Pixel(400, 300);
    EXPECT_EQ(c.Red(), 255);
    EXPECT_EQ(c.Blue(), 0);
    EXPECT_EQ(Pixel(150, 300).Blue(), 255);  // the title shows around the sign

    focus.foreground = true;
    Frames(3);
    EXPECT_EQ(manager->GetTopModalWindow()->GetName(), str("title"));
    Draw();
    EXPECT_EQ(Pixel(400, 300).Blue(), 255);

    host.tasks.OrphanTask(tick);
    Singleton<WindowManager>::Destroy();
    Singleton<TransformManager>::Destroy();
    Singleton<DeltaTime>::Destroy();
    manager->SetHost(&host);
}

}  // namespace
