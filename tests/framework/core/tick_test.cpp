// The framework tick over a window system on fakes with the real window
// script: foreground changes, "GetFocus" from Lua, texture re-creation,
// window animation order and the update list. Also DeltaTime and LogError.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/motion/deltatime.h"
#include "framework/core/logerror.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
#include "nblib/window/windowscript.h"
#include "tests/framework/motion/manager_fixture.h"
#include "tests/window/window_fixture.h"
#include "tests/support/errorlog.h"

namespace frameworktest {
namespace {

using windowtest::gFakeNow;

// A host whose frame tasks live in a list (the window script's task among
// them) and whose foreground flag the test sets.
struct TickHost : windowtest::FakeHost {
    void AdoptTask(TTask* task) override { tasks.AdoptTask(task); }
    TTaskList tasks;
};

// Keeps the types of the untargeted messages it sees; takes none.
struct MessageLog : TMessageListener {
    explicit MessageLog(std::vector<int>* types) : types(types) {}
    bool OnMessage(TMessage* m) override
    {
        types->push_back(m->mType);
        return false;
    }
    std::vector<int>* types;
};

// A singleton of the update list that counts its updates.
struct Counter : SingletonBase {
    void Update() override { ++updates; }
    int updates = 0;
};

class TickTest : public testing::Test {
protected:
    void SetUp() override
    {
        TConfig::SetConfig(str("overlaymouse"), str("0"));
        gFakeNow = 1000;
        nbSetTimeSource(&windowtest::FakeNow);
        windows = new TWindowManager();
        windows->SetHost(&host);
        windows->SetRenderer(&renderer);
        script = new TWindowScript();
        windows->AttachWindowScript(script);
        screen = new TScreen();
        windows->SetScreen(screen);
        windows->AdoptMessageListener(new MessageLog(&messages));

        new DeltaTime();
        transforms = new TransformManager();
    }
    void TearDown() override
    {
        WindowManager::ms_createTexturesFailed = nullptr;
        Singleton<WindowManager>::Destroy();
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
        delete windows;
        host.tasks.DestroyAll();
        TConfig::Clear();
        nbSetTimeSource(nullptr);
    }
    // The framework tick, made now: it reads the foreground flag as it is.
    void MakeTick()
    {
        tick = new WindowManager();
        tick->AddToUpdateList(transforms, true);
    }
    // One tick, ms after the last, and the messages it posted dispatched.
    void Tick(unsigned int ms = 16)
    {
        gFakeNow += ms;
        tick->Animate();
        windows->DispatchMessages();
    }
    bool FocusFromLua()
    {
        EXPECT_EQ(script->DoLuaString(str("gFocus = GetFocus() and 1 or 0")), 0);
        return script->GetGlobalNumber(str("gFocus")) == 1;
    }

    TickHost host;
    windowtest::RecordingRenderer renderer;
    TWindowManager* windows = nullptr;
    TWindowScript* script = nullptr;
    TScreen* screen = nullptr;
    TransformManager* transforms = nullptr;
    WindowManager* tick = nullptr;
    std::vector<int> messages;
    windowtest::Log log;  // outlives the windows that write to it
};

TEST_F(TickTest, ScheduledEvery16MillisecondsFromNow)
{
    MakeTick();
    EXPECT_EQ(tick->GetPeriod(), 16u);
    EXPECT_EQ(tick->GetNextRunTime(), gFakeNow + 16);
    Tick();
    EXPECT_EQ(DeltaTime::m_instance->m_now, gFakeNow);
    Tick(20);
    EXPECT_EQ(DeltaTime::m_instance->m_delta, 20u);
}

TEST_F(TickTest, StartingInTheBackgroundPausesOnceAndPostsOnce)
{
    host.foreground = false;
    MakeTick();
    EXPECT_TRUE(FocusFromLua());  // nothing paused yet
    Tick();
    EXPECT_TRUE(transforms->IsPaused());
    EXPECT_EQ(messages, (std::vector<int>{TMessage::kAppBackground}));
    EXPECT_FALSE(FocusFromLua());
    unsigned int const before = DeltaTime::m_instance->m_now;
    Tick();
    Tick();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(DeltaTime::m_instance->m_now, before + 32);  // frame time goes on
    EXPECT_FALSE(FocusFromLua());

    host.foreground = true;
    Tick();
    EXPECT_TRUE(FocusFromLua());
    EXPECT_FALSE(transforms->IsPaused());
    EXPECT_EQ(messages, (std::vector<int>{TMessage::kAppBackground, TMessage::kAppForeground}));
}

TEST_F(TickTest, AnimationsResumeWhereTheyStopped)
{
    MakeTick();
    Sprite sprite;
    TM_InstructionSet* set = new TM_InstructionSet();
    set->m_instructions.push_back(new TM_Alpha(1000, 1, 0, 0, TM_Instruction::ms_none, true));
    transforms->Add(&sprite.target, set, nullptr, nullptr);
    Tick();     // starts: alpha 0
    Tick(300);  // elapsed 300
    EXPECT_FLOAT_EQ(sprite.target.GetAlpha(), 0.3f);
    host.foreground = false;
    Tick(100);  // pauses at elapsed 400, without updating
    EXPECT_FLOAT_EQ(sprite.target.GetAlpha(), 0.3f);
    for (int i = 0; i < 300; ++i)
        Tick();
    host.foreground = true;
    Tick(50);  // resumed and updated in the same tick, at the elapsed it was paused at
    EXPECT_FLOAT_EQ(sprite.target.GetAlpha(), 0.4f);
    Tick(16);
    EXPECT_FLOAT_EQ(sprite.target.GetAlpha(), 0.416f);
}

TEST_F(TickTest, AFailingScreenSkipsOneInvalidationAndIsRetried)
{
    MakeTick();
    auto* modal = new TModalWindow();
    modal->SetName(str("dialog"));
    windows->PushModal(modal);
    static std::vector<std::string> asked;
    static int failures;
    asked.clear();
    failures = 1;
    WindowManager::ms_createTexturesFailed = [](TWindow* w) {
        asked.push_back(w->GetName().c_str());
        return w->GetName() == str("dialog") && failures-- > 0;
    };
    auto drawn = [&] {
        gFakeNow += 100;
        windows->DrawStack();
        return !windows->IsDirty();
    };
    ASSERT_TRUE(drawn());
    Tick();  // nothing lost: invalidates
    EXPECT_TRUE(windows->IsDirty());
    EXPECT_TRUE(asked.empty());

    ASSERT_TRUE(drawn());
    tick->m_texturesLost = true;
    Tick();  // the dialog fails: no invalidation, asked again next tick
    EXPECT_FALSE(windows->IsDirty());
    EXPECT_TRUE(tick->m_texturesLost);
    EXPECT_EQ(asked, (std::vector<std::string>{"dialog"}));  // the root screen itself is not asked
    Tick();
    EXPECT_TRUE(windows->IsDirty());
    EXPECT_FALSE(tick->m_texturesLost);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(TickTest, WindowsBelowTheTopModalAnimateParentsFirst)
{
    MakeTick();
    auto* below = new windowtest::TestWindow("below", &log);
    screen->AdoptChild(below, false);
    auto* modal = new windowtest::TestModal("top", &log);
    windows->PushModal(modal);
    auto* a = new windowtest::TestWindow("a", &log);
    modal->AdoptChild(a, false);
    auto* b = new windowtest::TestWindow("b", &log);
    modal->AdoptChild(b, false);
    a->AdoptChild(new windowtest::TestWindow("a1", &log), false);
    Tick();
    // Children newest first; the top modal itself and the windows under it
    // are not animated.
    windowtest::Log animated;
    for (auto const& line : log)
        if (line.find(" animate") != std::string::npos)
            animated.push_back(line);
    EXPECT_EQ(animated, (windowtest::Log{"b animate", "a animate", "a1 animate"}));
}

TEST_F(TickTest, OnlyEntriesThatAreAwakeAreUpdated)
{
    MakeTick();
    Counter awake, asleep;
    tick->AddToUpdateList(&awake, false);
    tick->AddToUpdateList(&asleep, true);
    Tick();
    Tick();
    EXPECT_EQ(awake.updates, 2);
    EXPECT_EQ(asleep.updates, 0);
    tick->SetSingletonState(&asleep, false);
    host.foreground = false;
    Tick();  // background ticks update nothing
    EXPECT_EQ(awake.updates, 2);
    host.foreground = true;
    Tick();
    EXPECT_EQ(asleep.updates, 1);
}

TEST_F(TickTest, GetFocusOutlivesTheTick)
{
    MakeTick();
    ASSERT_EQ(script->DoLuaString(str("gKept = GetFocus")), 0);
    Singleton<WindowManager>::Destroy();
    // The global is gone; a copy a script kept does nothing.
    EXPECT_EQ(script->DoLuaString(str("gGone = (GetFocus == nil) and 1 or 0")), 0);
    EXPECT_EQ(script->GetGlobalNumber(str("gGone")), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(script->DoLuaString(str("gKept()")), 0);
    testing::internal::GetCapturedStderr();
}

struct Tracked : Singleton<Tracked> {
    ~Tracked() override { ++deletions; }
    static inline int deletions = 0;
};

TEST(SingletonTest, DestroyTwiceDeletesOnce)
{
    new Tracked();
    EXPECT_NE(Singleton<Tracked>::m_instance, nullptr);
    Singleton<Tracked>::Destroy();
    Singleton<Tracked>::Destroy();
    EXPECT_EQ(Tracked::deletions, 1);
    EXPECT_EQ(Singleton<Tracked>::m_instance, nullptr);
}

TEST(DeltaTimeTest, ResetAndWrap)
{
    DeltaTime time;
    time.UpdateTime(100);  // the first only takes the time
    EXPECT_EQ(time.m_now, 100u);
    EXPECT_EQ(time.m_delta, 0u);
    time.UpdateTime(116);
    EXPECT_EQ(time.m_delta, 16u);
    time.UpdateTime(0xFFFFFFFEu);
    time.UpdateTime(5);  // across the wrap
    EXPECT_EQ(time.m_delta, 7u);
    EXPECT_EQ(time.m_now, 5u);

    gFakeNow = 4000;
    nbSetTimeSource(&windowtest::FakeNow);
    time.ResetTime();  // without a tick: the platform timer
    EXPECT_EQ(time.m_delta, 0u);
    EXPECT_EQ(time.m_now, 4000u);
    time.UpdateTime(4100);
    EXPECT_EQ(time.m_delta, 0u);
    time.UpdateTime(4116);
    EXPECT_EQ(time.m_delta, 16u);
    nbSetTimeSource(nullptr);
    Singleton<DeltaTime>::m_instance = nullptr;  // a stack object: never destroyed through the instance
}

TEST(LogErrorTest, LineShapeAndFileName)
{
    struct Case {
        char const* file;
        char const* shown;
    };
    Case const cases[] = {{"src/framework/widget.cpp", "widget.cpp"},
                          {"C:\\work\\Framework\\src\\Slider.cpp", "Slider.cpp"},
                          {"mixed/dir\\name.cpp", "name.cpp"},
                          {"bare.cpp", "bare.cpp"},
                          {"trailing/", ""}};
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        LogError("font %s %n", str(c.file), 42, false);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("ERROR:font %s %n   FILE:") + c.shown + " LINE:42\n");
    }
    // A message that says it is an error already is not marked twice.
    testing::internal::CaptureStderr();
    LogError("ERROR: Added Track to a playing Playlist.", str("playlist.cpp"), 7, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: Added Track to a playing Playlist.   FILE:playlist.cpp LINE:7\n");
}

TEST_F(TickTest, FatalErrorQueuesTheQuit)
{
    std::string const said = testsupport::ErrorLogOf([&] { LogError("font", str(__FILE__), __LINE__, true); });
    EXPECT_NE(said.find("ERROR:font   FILE:tick_test.cpp LINE:"), std::string::npos) << said;
    // The quit is queued, not handled: the caller carries on.
    EXPECT_EQ(host.exits, 0);
    EXPECT_EQ(windows->GetQueuedCount(), 1u);
    windows->DispatchMessages();
    EXPECT_EQ(host.exits, 1);

    // A non-fatal report queues nothing.
    testing::internal::CaptureStderr();
    LogError("missing.png", str(__FILE__), __LINE__, false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(windows->GetQueuedCount(), 0u);
}

}  // namespace
}  // namespace frameworktest
