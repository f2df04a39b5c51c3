/*
 * Tests TTaskList ownership and TAnimTask scheduling. LogTask appends its name to a shared log on
 * each run and "~" plus its name when destroyed, so the log shows run order and when the list
 * deletes a task; its hook lets a run change the list during a pass. CountTask counts Animate
 * calls on the fake clock, which starts at 10000. As these tests use SetDelay, its arguments are
 * the delay and flags for repeating, measuring from now and catching up.
 */
#include "nblib/script/task.h"

#include <functional>
#include <string>
#include <vector>

#include "tests/script/fake_time.h"

namespace {

using faketime::FakeTimeTest;

// A task that records its runs and deaths in a shared log, and runs a hook.
struct LogTask : TTask {
    LogTask(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    ~LogTask() override { log->push_back("~" + name); }
    // Returning false tells the list the task is finished.
    bool DoTask() override
    {
        log->push_back(name);
        if (hook)
            hook();
        return keep;
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> hook;
    bool keep = true;
};

struct TaskListTest : testing::Test {
    LogTask* Add(char const* name)
    {
        auto* t = new LogTask(name, &log);
        list.AdoptTask(t);
        return t;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // Swapping the log out means each check sees only the entries made since the previous one.
        out.swap(log);
        return out;
    }
    std::vector<std::string> log;
    TTaskList list;
};

using Log = std::vector<std::string>;

TEST_F(TaskListTest, FinishedTaskIsDeletedInTheSamePass)
{
    Add("a")->keep = false;
    Add("b");
    list.DoAll(TTask::kFramePass);
    EXPECT_EQ(Take(), (Log{"a", "~a", "b"}));
    list.DoAll(TTask::kFramePass);
    EXPECT_EQ(Take(), (Log{"b"}));
}

TEST_F(TaskListTest, OrphaningTheNextTaskSkipsItAndKeepsItAlive)
{
    LogTask* a = Add("a");
    LogTask* b = Add("b");
    Add("c");
    // Orphaning b during a's run keeps b from running and from being deleted.
    a->hook = [&] { EXPECT_TRUE(list.OrphanTask(b)); };
    list.DoAll(TTask::kFramePass);
    EXPECT_EQ(Take(), (Log{"a", "c"}));
    EXPECT_EQ(list.GetCount(), 2u);
    // b has left the list, so a second orphan fails.
    EXPECT_FALSE(list.OrphanTask(b));
    delete b;  // the caller owns it again
    EXPECT_EQ(Take(), (Log{"~b"}));
}

TEST_F(TaskListTest, DestroyAllFromInsideAPass)
{
    for (bool selfFinishes : {false, true}) {
        LogTask* a = Add("a");
        Add("b");
        // DestroyAll is called from inside a's run; b is deleted without ever running.
        a->hook = [&] { list.DestroyAll(); };
        a->keep = !selfFinishes;
        list.DoAll(TTask::kFramePass);
        // b never runs; every task is deleted exactly once.
        EXPECT_EQ(Take(), (Log{"a", selfFinishes ? "~a" : "~a", "~b"})) << selfFinishes;
        EXPECT_TRUE(list.IsEmpty());
    }
}

TEST_F(TaskListTest, TaskAdoptedDuringAPassRunsInThatPass)
{
    LogTask* a = Add("a");
    // The hook clears itself so that only one task is adopted.
    a->hook = [&] {
        a->hook = nullptr;
        Add("late");
    };
    list.DoAll(TTask::kFramePass);
    EXPECT_EQ(Take(), (Log{"a", "late"}));
}

TEST_F(TaskListTest, OrphanOutsideAPassAndUnknownTask)
{
    LogTask* a = Add("a");
    LogTask stranger("x", &log);
    // A task that was never adopted cannot be orphaned.
    EXPECT_FALSE(list.OrphanTask(&stranger));
    // Once orphaned outside a pass, a is not run by the list and its caller deletes it.
    EXPECT_TRUE(list.OrphanTask(a));
    list.DoAll(TTask::kFramePass);
    EXPECT_TRUE(Take().empty());
    delete a;
}

TEST_F(TaskListTest, DestroyingTheListDeletesItsTasks)
{
    {
        // The list's destructor deletes its tasks in the order they were adopted.
        TTaskList local;
        local.AdoptTask(new LogTask("a", &log));
        local.AdoptTask(new LogTask("b", &log));
    }
    EXPECT_EQ(Take(), (Log{"~a", "~b"}));
}

// An animated task counting its runs; an optional action runs inside Animate.
struct CountTask : TAnimTask {
    explicit CountTask(TClock* clock) : TAnimTask(clock) {}
    bool Animate() override
    {
        ++runs;
        if (action)
            action(this);
        return keep;
    }
    int runs = 0;
    bool keep = true;
    std::function<void(CountTask*)> action;
};

using AnimTaskTest = FakeTimeTest;

TEST_F(AnimTaskTest, NewTaskRunsEveryPass)
{
    CountTask t(nullptr);
    EXPECT_TRUE(t.Ready(TTask::kFramePass));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t.DoTask());
    EXPECT_EQ(t.runs, 3);
}

// A task without a clock runs on the platform timer, so a time read from the
// platform (the scripts' GetTimer) schedules it correctly.
TEST_F(AnimTaskTest, WithoutAClockReadsThePlatformTimer)
{
    nbStartPlatformTimer();  // zero at 10000
    Advance(300);
    CountTask t(nullptr);
    // A task without a clock reads the platform timer, 300 ms after it started.
    EXPECT_EQ(t.GetTime(), 300u);
    EXPECT_EQ(t.GetTime(), nbPlatformTimer());
    t.SetDelay(200, false, true, false);
    EXPECT_EQ(t.GetNextRunTime(), nbPlatformTimer() + 200);
    Advance(199);
    EXPECT_FALSE(t.Ready(TTask::kFramePass));
    Advance(1);
    EXPECT_TRUE(t.Ready(TTask::kFramePass));
    nbStopPlatformTimer();
}

TEST_F(AnimTaskTest, PauseAndReadiness)
{
    CountTask t(nullptr);
    // The paused task stays unready whatever the time; only RunOnDraw makes it ready again, and
    // only for draw passes.
    t.RunOnDraw(true);
    t.Pause();
    EXPECT_EQ(t.GetNextRunTime(), 0xFFFFFFFFu);
    EXPECT_EQ(t.GetTimeUntilReady(), -1);
    EXPECT_FALSE(t.Ready(TTask::kFramePass));
    EXPECT_FALSE(t.Ready(TTask::kDrawPass));  // Pause also clears run on draw
    t.RunOnDraw(true);
    EXPECT_TRUE(t.Ready(TTask::kDrawPass));
    Advance(100000);
    EXPECT_FALSE(t.Ready(TTask::kFramePass));
}

TEST_F(AnimTaskTest, SetDelayFromScheduleOrFromNow)
{
    CountTask t(nullptr);  // next run = now (10000)
    Advance(200);
    // 10000 + 500 = 10500 while now is 10200, so the task is 300 ms overdue.
    t.SetDelay(500, false, false, false);  // running: from the old schedule
    EXPECT_EQ(t.GetNextRunTime(), 10500u);
    EXPECT_EQ(t.GetTimeUntilReady(), -300);
    t.Pause();
    // Paused, the delay counts from now: 10200 + 500 = 10700.
    t.SetDelay(500, false, false, false);  // paused: from now
    EXPECT_EQ(t.GetNextRunTime(), 10700u);
    EXPECT_EQ(t.GetPeriod(), 0u);
    // A repeating delay from now: 10200 + 40 = 10240, with period 40.
    t.SetDelay(40, true, true, false);
    EXPECT_EQ(t.GetPeriod(), 40u);
    EXPECT_EQ(t.GetNextRunTime(), 10240u);
}

TEST_F(AnimTaskTest, CatchUpRunsMissedPeriods)
{
    CountTask t(nullptr);
    // Now is 10450, 350 past the due time of 10100.
    t.SetDelay(100, true, false, true);  // due at 10100, then every 100
    Advance(100 + 350);                  // 350 ms late
    ASSERT_TRUE(t.Ready(TTask::kFramePass));
    EXPECT_TRUE(t.DoTask());
    EXPECT_EQ(t.runs, 4);  // 10200, 10300, 10400, 10500 > now
    EXPECT_EQ(t.GetNextRunTime(), 10500u);
}

TEST_F(AnimTaskTest, FromNowNeverCatchesUp)
{
    CountTask t(nullptr);
    // Measuring from now turns off catching up, so one run, and the next is 100 ms after it.
    t.SetDelay(100, true, true, true);
    Advance(450);
    EXPECT_TRUE(t.DoTask());
    EXPECT_EQ(t.runs, 1);
    EXPECT_EQ(t.GetNextRunTime(), faketime::gNow + 100);
}

TEST_F(AnimTaskTest, StallOverASecondResynchronises)
{
    TClock clock;
    clock.Start();
    CountTask t(&clock);
    t.SetDelay(100, true, false, true);
    Advance(100);
    EXPECT_TRUE(t.DoTask());
    EXPECT_EQ(t.runs, 1);
    clock.Pause();
    Advance(5000);  // paused: the task's clock stands still
    EXPECT_FALSE(t.Ready(TTask::kFramePass));
    clock.Start();
    faketime::gNow += 5000;  // five seconds late on its own clock now
    unsigned int const now = clock.GetTime();
    ASSERT_TRUE(t.Ready(TTask::kFramePass));
    EXPECT_TRUE(t.DoTask());
    // The run is more than a second late on its own clock, so it runs once and the schedule
    // restarts from now.
    EXPECT_EQ(t.runs, 2);  // once, not fifty times
    EXPECT_EQ(t.GetNextRunTime(), now + 100);
}

TEST_F(AnimTaskTest, JustUnderTheLimitCatchesUp)
{
    CountTask t(nullptr);
    t.SetDelay(100, true, false, true);
    // The one-second limit includes its end, so 1000 ms late still catches up.
    Advance(100 + 1000);  // exactly 1000 late: still caught up
    EXPECT_TRUE(t.DoTask());
    EXPECT_EQ(t.runs, 10);  // 10200 .. 11100
}

TEST_F(AnimTaskTest, CatchUpWithoutPeriodRunsOnce)
{
    CountTask t(nullptr);
    // With no period there is nothing to repeat, so it runs once.
    t.SetDelay(0, false, false, true);
    Advance(500);
    EXPECT_TRUE(t.DoTask());
    EXPECT_EQ(t.runs, 1);
}

TEST_F(AnimTaskTest, AnimateMayPauseItsOwnTask)
{
    CountTask t(nullptr);
    t.SetDelay(100, true, false, true);
    // Pausing inside Animate ends the catch-up after one run and leaves the task paused.
    t.action = [](CountTask* self) { self->Pause(); };
    Advance(700);
    EXPECT_TRUE(t.DoTask());
    EXPECT_EQ(t.runs, 1);
    EXPECT_EQ(t.GetTimeUntilReady(), -1);
}

TEST_F(AnimTaskTest, FinishedAnimationLeavesTheList)
{
    TTaskList list;
    auto* t = new CountTask(nullptr);
    // A false result from Animate makes DoTask finish the task, so the list deletes it.
    t->keep = false;
    list.AdoptTask(t);
    list.DoAll(TTask::kFramePass);
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(AnimTaskTest, SetClockKeepsTheDistance)
{
    TClock a;
    a.Start();
    TClock b;
    b.Start();
    Advance(1000);  // a and b both read 1000
    b.Pause();
    Advance(300);  // a reads 1300, b 1000
    CountTask t(&a);
    // On clock a the task is due at 1300 + 250 = 1550; after SetClock(&b) the same 250 ms counts
    // from b's 1000, giving 1250.
    t.SetDelay(250, false, true, false);  // due at 1550 on a
    t.SetClock(&b);
    EXPECT_EQ(t.GetNextRunTime(), 1250u);
    t.Pause();
    // A paused task keeps its never-due run time across a change of clock.
    t.SetClock(&a);
    EXPECT_EQ(t.GetNextRunTime(), 0xFFFFFFFFu);
    EXPECT_EQ(t.GetClock(), &a);
}

}  // namespace
