// The script window fixture's end with a test cut short: windows built by
// the script still open, a button holding its Lua command, a text field,
// and the script waiting in its coroutine. The fixture's teardown runs in a
// child process, so that a crash there fails this test instead of ending
// the suite.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e_fixture.h"

namespace {

// The fixture run by hand: set up, a script that builds windows and waits,
// then torn down as a failed assertion leaves it.
class CutShort : public e2e::ScriptWindowTest {
public:
    void TestBody() override {}
    void Run() {
        SetUp();
        if (HasFatalFailure())
            std::exit(2);
        WriteAsset("scripts/mainloop.lua",
                   "return function()\n"
                   "  PushModal( 'title' )\n"
                   "  MakeDialog{ Window{ name = 'panel', w = 400, h = 300,\n"
                   "    Button{ name = 'go', x = 10, y = 10, w = 50, h = 20, command = function() gGone = 1 end },\n"
                   "    TextEdit{ name = 'field', x = 10, y = 40, w = 200, h = 20, label = '' } } }\n"
                   "  PushModal( 'over' )\n"
                   "  MakeDialog{ Window{ name = 'second', w = 100, h = 100 } }\n"
                   "  WaitForMessage()\n"
                   "end\n");
        Scan();
        if (!script->RunScript(str("scripts/mainloop.lua")))
            std::exit(3);
        Frames(2);
        if (!script->IsWaiting() || manager->GetTopModalWindow() == nullptr)
            std::exit(4);
        TearDown();
        std::exit(0);
    }
};

TEST(ScriptWindowTeardown, WindowsStillOpenGoBeforeTheScript) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CutShort().Run(), testing::ExitedWithCode(0), "");
}

} // namespace
