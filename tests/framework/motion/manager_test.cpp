// The transform manager's rules: sets, queues, callbacks, pausing, ids and
// the walk that survives callbacks changing what it walks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "framework/core/windowmanager.h"
#include "tests/framework/motion/manager_fixture.h"
#include "tests/support/errorlog.h"

namespace frameworktest {
namespace {

// Callbacks that log what they are called with and then run a test's hook.
struct Calls {
    // Each call appends one entry, "queue <id>" or "transform", so tests can check both how many
    // callbacks ran and in what order.
    std::vector<std::string> log;
    // Optional hooks run after the entry is logged; tests use them to add work, delete targets or
    // free sprites from inside the manager's update.
    std::function<void(TM_Transform*, unsigned int)> onQueue;
    std::function<void(TM_Transform*)> onTransform;

    // Static so it fits the callback's plain function pointer; context is the Calls object that
    // NewQueue stored in the callback.
    static void Queue(void* context, TM_Transform* t, unsigned int id)
    {
        auto* self = static_cast<Calls*>(context);
        self->log.push_back("queue " + std::to_string(id));
        if (self->onQueue)
            self->onQueue(t, id);
    }
    static void Transform(void* context, TM_Transform* t)
    {
        auto* self = static_cast<Calls*>(context);
        self->log.push_back("transform");
        if (self->onTransform)
            self->onTransform(t);
    }
    // A fresh callback is made for every Add; the tests never free these themselves.
    TM_QueueCallback* NewQueue() { return new TM_QueueCallback{this, &Calls::Queue}; }
    TM_TransformCallback* NewTransform() { return new TM_TransformCallback{this, &Calls::Transform}; }
};

// The first 100 ms set, added before the tick at 1000, sees elapsed 0, 64 and 100 and ends at
// 1100. The appended set does not start in that tick but in the next, at 1116, where it sees 0,
// and it ends 50 ms later at 1166.
TEST_F(ManagerTest, SetsOfAQueueRunOneAfterAnother)
{
    Sprite sprite;
    ProbeRef first;
    ProbeRef second;
    unsigned int const id = manager->Add(&sprite.target, ProbeSet(100, 0, &first), nullptr, nullptr);
    // Appending to an existing queue returns that queue's id rather than a new one.
    EXPECT_EQ(manager->Add(id, ProbeSet(50, 0, &second), nullptr), id);
    Tick(1000);
    Tick(1064);
    Tick(1100);  // the first set ends here
    EXPECT_EQ(first->seen, (std::vector<unsigned int>{0, 64, 100}));
    EXPECT_TRUE(second->seen.empty());
    Tick(1116);  // the second starts one tick later
    Tick(1166);
    EXPECT_EQ(second->seen, (std::vector<unsigned int>{0, 50}));
    // Once the last set of its only queue has ended, the target is no longer known to the manager.
    EXPECT_FALSE(manager->HasTarget(&sprite.target));
}

// Elapsed counts from the set's start, not from the end of an instruction's delay. The 300
// ms-delayed probe first sees 300 and ends at 300 + 500 = 800. The set, and with it the transform
// callback, ends only when its last instruction does.
TEST_F(ManagerTest, DelayedInstructionsJoinWhenTheirDelayRunsOut)
{
    Sprite sprite;
    Probe* earlyProbe = new Probe(500, 0, &stats);
    Probe* lateProbe = new Probe(500, 300, &stats);
    ProbeRef early = earlyProbe->log;
    ProbeRef late = lateProbe->log;
    Calls calls;
    manager->Add(&sprite.target, SetOf({earlyProbe, lateProbe}), calls.NewTransform(), nullptr);
    Tick(1000);
    Tick(1200);
    Tick(1300);
    EXPECT_EQ(early->seen, (std::vector<unsigned int>{0, 200, 300}));
    EXPECT_EQ(late->seen, (std::vector<unsigned int>{300}));
    Tick(1500);  // the early one ends
    Tick(1700);
    // At 1500 the early probe is done but the late one still runs, so no callback yet.
    EXPECT_TRUE(calls.log.empty());
    Tick(1800);  // the late one ends at 300 + 500
    EXPECT_EQ(early->seen.back(), 500u);
    EXPECT_EQ(late->seen, (std::vector<unsigned int>{300, 500, 700, 800}));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"transform"}));
}

// Started at 400 and paused at 1000, the probe has 600 ms elapsed. The ticks while paused do not
// update it, and after Resume at 5000 it sees 600 again, not 4600.
TEST_F(ManagerTest, PauseKeepsTheElapsedTime)
{
    Sprite sprite;
    ProbeRef probe;
    manager->Add(&sprite.target, ProbeSet(10000, 0, &probe), nullptr, nullptr);
    Tick(400);
    // At only sets the frame time, so Pause and Resume read 1000 and 5000 without running a tick.
    At(1000);
    manager->Pause(&sprite.target);
    Tick(3000);  // paused: not updated
    At(5000);
    manager->Resume(&sprite.target);
    Tick(5000);
    EXPECT_EQ(probe->seen, (std::vector<unsigned int>{0, 600}));
}

// a pauses on its own at 1100 (elapsed 100) and b pauses with the whole manager at 1200 (elapsed
// 200). The single Resume() at 2200 restarts both, and each keeps the elapsed time it had when
// paused.
TEST_F(ManagerTest, PausingEverythingAlsoResumesTargetsPausedOneByOne)
{
    Sprite a, b;
    ProbeRef pa;
    ProbeRef pb;
    manager->Add(&a.target, ProbeSet(10000, 0, &pa), nullptr, nullptr);
    manager->Add(&b.target, ProbeSet(10000, 0, &pb), nullptr, nullptr);
    Tick(1000);
    At(1100);
    manager->Pause(&a.target);
    At(1200);
    manager->Pause();
    EXPECT_TRUE(manager->IsPaused());
    Tick(1300);  // a paused manager does nothing
    At(2200);
    manager->Resume();
    Tick(2200);
    EXPECT_EQ(pa->seen, (std::vector<unsigned int>{0, 100}));  // paused at 1100 by itself
    EXPECT_EQ(pb->seen, (std::vector<unsigned int>{0, 200}));
}

// The alpha fade's start is taken with ms_useCurrent at Add time (0.5). Each loop runs 0.5 to 1
// over 100 ms and calls back at every end.
TEST_F(ManagerTest, LoopingQueueCallsBackAtEveryEnd)
{
    Sprite sprite;
    Calls calls;
    TM_Alpha* fade = new TM_Alpha(100, 1, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_none, true);
    sprite.target.SetAlpha(0.5f);
    unsigned int const id = manager->Add(&sprite.target, SetOf({fade}), nullptr, calls.NewQueue());
    manager->Loop(id, true);
    Tick(1000);
    Tick(1100);
    EXPECT_EQ(calls.log.size(), 1u);
    EXPECT_EQ(sprite.target.GetAlpha(), 1.0f);
    // The restart happens one tick after the end, as in SetsOfAQueueRunOneAfterAnother.
    Tick(1116);  // starts over from the start captured when it was added
    EXPECT_EQ(sprite.target.GetAlpha(), 0.5f);
    Tick(1216);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"queue " + std::to_string(id), "queue " + std::to_string(id)}));
    // With looping off, the run that starts at 1232 is the last; it ends at 1332 and the target is
    // dropped.
    manager->Loop(id, false);
    Tick(1232);
    Tick(1332);
    EXPECT_FALSE(manager->HasTarget(&sprite.target));
}

// The queue callback at 1100 appends to its own queue, so the queue is not removed. The appended
// set starts at 1116 and ends at 1166. The log then reads queue, queue, transform: the transform
// callback waits for the appended set.
TEST_F(ManagerTest, QueueCallbackThatAppendsKeepsTheQueueAndTheTransformCallbackWaits)
{
    Sprite sprite;
    Calls calls;
    ProbeRef more;
    calls.onQueue = [&](TM_Transform*, unsigned int id) {
        if (!more) {
            EXPECT_EQ(manager->Add(id, ProbeSet(50, 0, &more), nullptr), id);
        }
    };
    manager->Add(&sprite.target, ProbeSet(100), calls.NewTransform(), calls.NewQueue());
    Tick(1000);
    Tick(1100);  // ends, calls back, goes on
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->seen.empty());
    Tick(1116);
    Tick(1166);
    EXPECT_EQ(more->seen, (std::vector<unsigned int>{0, 50}));
    ASSERT_EQ(calls.log.size(), 3u);
    EXPECT_EQ(calls.log[2], "transform");
    EXPECT_EQ(stats.updatedTwiceInATick, 0);
    EXPECT_EQ(stats.startedInTheTickThatMadeThem, 0);
}

// 30 ticks of 16 ms span 464 ms, enough for the 100 ms set and the 100 ms follow-on the first
// callback adds.
TEST_F(ManagerTest, ATransformCallbackRunsOnceEvenWhenItAddsWorkToItsOwnTarget)
{
    // The first call adds a follow-on to the same target, with or without a
    // callback of its own; only a callback handed with it runs again.
    for (bool handsOne : {false, true}) {
        SCOPED_TRACE(handsOne);
        Sprite sprite;
        Calls first, second;
        first.onTransform = [&](TM_Transform* t) {
            // The follow-on is on the same target; only a callback handed with it, never the first
            // one, may run for it.
            manager->Add(t, ProbeSet(100), handsOne ? second.NewTransform() : nullptr, nullptr);
        };
        manager->Add(&sprite.target, ProbeSet(100), first.NewTransform(), nullptr);
        unsigned int now = 1000;
        for (int i = 0; i < 30; ++i, now += 16)
            Tick(now);
        EXPECT_EQ(first.log.size(), 1u);
        EXPECT_EQ(second.log.size(), handsOne ? 1u : 0u);
        // The follow-on ran and nothing is left on the target.
        EXPECT_FALSE(manager->HasTarget(&sprite.target));
    }
}

// A zero-length set ends in its first tick, calling the queue callback and then the transform
// callback, which frees the sprite. The rest of that tick is skipped, so the other target's probe
// first runs at 1016 with elapsed 0.
TEST_F(ManagerTest, TransformCallbackThatDestroysItsTargetEndsTheTick)
{
    auto doomed = std::make_unique<Sprite>();
    Sprite after;
    Calls calls;
    calls.onTransform = [&](TM_Transform*) { doomed.reset(); };
    ProbeRef later;
    manager->Add(&doomed->target, ProbeSet(0), calls.NewTransform(), calls.NewQueue());
    manager->Add(&after.target, ProbeSet(1000, 0, &later), nullptr, nullptr);
    Tick(1000);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(calls.log.size(), 2u);
    EXPECT_TRUE(later->seen.empty());  // waits for the next tick
    Tick(1016);
    EXPECT_EQ(later->seen, (std::vector<unsigned int>{0}));
    // Only the surviving target's group is left.
    EXPECT_EQ(manager->GetGroupCount(), 1u);
}

// Deleting the target from its queue callback also drops its second, still-running queue and
// suppresses the transform callback. The other target is still updated in the same tick.
TEST_F(ManagerTest, QueueCallbackThatDeletesItsOwnTarget)
{
    Sprite self, other;
    Calls calls;
    calls.onQueue = [&](TM_Transform* t, unsigned int) { manager->Delete(t); };
    ProbeRef ahead;
    manager->Add(&self.target, ProbeSet(0), calls.NewTransform(), calls.NewQueue());
    manager->Add(&self.target, ProbeSet(1000), nullptr, nullptr);
    manager->Add(&other.target, ProbeSet(1000, 0, &ahead), nullptr, nullptr);
    Tick(1000);
    // No transform callback for a deleted target; the others go on this tick.
    EXPECT_EQ(calls.log.size(), 1u);
    EXPECT_FALSE(manager->HasTarget(&self.target));
    EXPECT_EQ(ahead->seen, (std::vector<unsigned int>{0}));
}

// Once the sprite is freed, its animations end with no callbacks and its group is gone.
TEST_F(ManagerTest, DestroyingATargetEndsItsAnimationsSilently)
{
    auto sprite = std::make_unique<Sprite>();
    Calls calls;
    unsigned int const id = manager->Add(&sprite->target, ProbeSet(1000), calls.NewTransform(), calls.NewQueue());
    Tick(1000);
    sprite.reset();
    Tick(1016);
    Tick(3000);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(manager->GetGroupCount(), 0u);
    // Its queue id is gone for good.
    testing::internal::CaptureStderr();
    TM_InstructionSet* orphan = ProbeSet(10);
    // Appending to the dead id fails with 0 and a logged error; the set stays the caller's, hence
    // the delete.
    EXPECT_EQ(manager->Add(id, orphan, nullptr), 0u);
    delete orphan;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR:invalid param"), std::string::npos);
}

// Id 0 is never handed out (see QueueIdsGrowByOneAcrossTargets), so appending to it is rejected,
// and the report names the source file and line.
TEST_F(ManagerTest, UnknownQueueIdIsReportedAndLeavesTheSetToTheCaller)
{
    TM_InstructionSet* set = ProbeSet(10);
    std::string const said = testsupport::ErrorLogOf([&] { EXPECT_EQ(manager->Add(0u, set, nullptr), 0u); });
    EXPECT_NE(said.find("ERROR:invalid param   FILE:transformmanager.cpp LINE:"), std::string::npos) << said;
    delete set;
}

// With a null target, Add returns 0 and frees the set itself. The probe's shared log then has the
// test as its only owner.
TEST_F(ManagerTest, ANullTargetIsReportedAndItsSetFreed)
{
    ProbeRef probe;
    TM_InstructionSet* set = ProbeSet(10, 0, &probe);
    Calls calls;
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager->Add(nullptr, set, calls.NewTransform(), calls.NewQueue()), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR:invalid param"), std::string::npos);
    // The probe's log is held by the test alone once the set is gone.
    EXPECT_EQ(probe.use_count(), 1);
    EXPECT_EQ(manager->GetGroupCount(), 0u);
}

// Ids come from one counter across all targets. A second Add on the same target opens a new queue;
// an append opens none.
TEST_F(ManagerTest, QueueIdsGrowByOneAcrossTargets)
{
    Sprite a, b;
    unsigned int const first = manager->Add(&a.target, ProbeSet(10), nullptr, nullptr);
    EXPECT_GT(first, 0u);
    EXPECT_EQ(manager->Add(&b.target, ProbeSet(10), nullptr, nullptr), first + 1);
    EXPECT_EQ(manager->Add(&a.target, ProbeSet(10), nullptr, nullptr), first + 2);
    EXPECT_EQ(manager->Add(first, ProbeSet(10), nullptr), first);  // appending makes no queue
    EXPECT_EQ(manager->Add(&b.target, ProbeSet(10), nullptr, nullptr), first + 3);
}

// The idle flag is the manager's entry in the window manager's update list. It sleeps while paused
// or empty and wakes when work arrives unpaused.
TEST_F(ManagerTest, TheManagerSleepsWhenItHasNothingToDo)
{
    WindowManager* tick = new WindowManager();
    tick->AddToUpdateList(manager, true);
    auto idle = [&] { return tick->m_updateList[0]->idle; };
    Sprite sprite;
    manager->Add(&sprite.target, ProbeSet(100), nullptr, nullptr);
    EXPECT_FALSE(idle());
    manager->Pause();
    EXPECT_TRUE(idle());
    manager->Resume();
    EXPECT_FALSE(idle());
    Tick(1000);
    // The finished group is removed at 1100, but idle is set only at the next update, 1116.
    Tick(1100);  // finished: the group goes, the manager sleeps at its next update
    EXPECT_FALSE(idle());
    Tick(1116);
    EXPECT_TRUE(idle());
    manager->Pause();
    manager->Add(&sprite.target, ProbeSet(100), nullptr, nullptr);
    EXPECT_TRUE(idle());  // paused: a new target does not wake it
    manager->Resume();
    EXPECT_FALSE(idle());
    manager->Delete(&sprite.target);
    EXPECT_TRUE(idle());
    // An object that is not in the list changes nothing.
    tick->SetSingletonState(time, false);
    EXPECT_TRUE(idle());
    // The fixture destroys only the transform manager and DeltaTime, so the window manager is
    // destroyed here.
    Singleton<WindowManager>::Destroy();
}

// Thousands of ticks whose callbacks add, delete (themselves too), append and
// loop at random: every queue is updated at most once a tick, what a
// callback adds starts at the next tick, and nothing is touched after it is
// freed (AddressSanitizer watches the last).
class StressTest : public ManagerTest {
protected:
    // Number of sprite slots; every random pick is taken modulo this.
    static constexpr int kSlots = 24;

    // Draws one of ten outcomes; 8 and 9 do nothing. Appending (3, 4) happens only from a queue
    // callback, because the transform callback passes queue id 0.
    void Act(TM_Transform* from, unsigned int queueId, bool inQueueCallback)
    {
        switch (random() % 10) {
        case 0:  // destroy the calling target
            for (auto& slot : slots)
                if (slot && &slot->target == from)
                    slot.reset();
            break;
        case 1: {  // delete another target's animations
            auto& slot = slots[random() % kSlots];
            if (slot)
                manager->Delete(&slot->target);
            break;
        }
        case 2:  // destroy another target
            slots[random() % kSlots].reset();
            break;
        case 3:
        case 4:  // keep this queue going
            if (inQueueCallback) {
                TM_InstructionSet* set = NewSet();
                // A failed append returns 0 and leaves the set with the caller, so it is freed
                // here.
                if (!manager->Add(queueId, set, random() % 2 ? NewQueueCallback() : nullptr))
                    delete set;
            }
            break;
        case 5:  // stop looping
            manager->Loop(queueId, false);
            break;
        case 6:
        case 7:  // start something somewhere
            StartOn(random() % kSlots);
            break;
        default:
            break;
        }
    }

    // One to three probes, each lasting 0–79 ms after a 0–39 ms delay, plus half the time a move
    // to (10, 20) from the sprite's current position.
    TM_InstructionSet* NewSet()
    {
        std::vector<TM_Instruction*> instructions;
        int const count = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < count; ++i)
            instructions.push_back(new Probe(random() % 80, random() % 40, &stats));
        if (random() % 2)
            instructions.push_back(
                new TM_Move(random() % 100, TVec2(10, 20), TM_Instruction::ms_useCurrentTVec2, false, 0,
                            TM_Instruction::ms_introOutro, random() % 2 == 0));
        return SetOf(std::move(instructions));
    }
    TM_QueueCallback* NewQueueCallback() { return new TM_QueueCallback{this, &StressTest::OnQueue}; }
    TM_TransformCallback* NewTransformCallback() { return new TM_TransformCallback{this, &StressTest::OnTransform}; }

    // Creates the slot's sprite if empty, then adds a set with random callbacks. It loops the
    // queue one time in four and appends a second set one time in three.
    void StartOn(int slot)
    {
        if (!slots[slot])
            slots[slot] = std::make_unique<Sprite>();
        unsigned int const id = manager->Add(&slots[slot]->target, NewSet(),
                                             random() % 2 ? NewTransformCallback() : nullptr,
                                             random() % 2 ? NewQueueCallback() : nullptr);
        if (random() % 4 == 0)
            manager->Loop(id, true);
        if (random() % 3 == 0)
            manager->Add(id, NewSet(), nullptr);
    }
    // A callback whose target is no longer in any slot would be a call for a freed target;
    // deadCalls counts those.
    bool IsLive(TM_Transform* t) const
    {
        for (auto const& slot : slots)
            if (slot && &slot->target == t)
                return true;
        return false;
    }
    static void OnQueue(void* context, TM_Transform* t, unsigned int id)
    {
        auto* self = static_cast<StressTest*>(context);
        ++self->queueCalls;
        if (!self->IsLive(t))
            ++self->deadCalls;
        self->Act(t, id, true);
    }
    static void OnTransform(void* context, TM_Transform* t)
    {
        auto* self = static_cast<StressTest*>(context);
        ++self->transformCalls;
        if (!self->IsLive(t))
            ++self->deadCalls;
        self->Act(t, 0, false);
    }

    // A fixed seed makes each run take the same random path.
    std::mt19937 random{20261214};
    std::unique_ptr<Sprite> slots[kSlots];
    int queueCalls = 0;
    int transformCalls = 0;
    int deadCalls = 0;
};

// 5000 ticks 16 ms apart, each preceded by a random start, destroy, pause or resume.
TEST_F(StressTest, RandomCallbacksKeepTheRules)
{
    unsigned int now = 1000;
    for (int tick = 0; tick < 5000; ++tick) {
        // Between ticks: start, delete, pause and resume at random.
        int const slot = static_cast<int>(random() % kSlots);
        switch (random() % 8) {
        case 0:
        case 1:
            StartOn(slot);
            break;
        case 2:
            slots[slot].reset();
            break;
        case 3:
            if (slots[slot]) {
                // Pause and resume read the current frame time, so it is set first.
                At(now);
                if (random() % 2)
                    manager->Pause(&slots[slot]->target);
                else
                    manager->Resume(&slots[slot]->target);
            }
            break;
        case 4:
            At(now);
            if (random() % 2)
                manager->Pause();
            else
                manager->Resume();
            break;
        default:
            break;
        }
        now += 16;
        Tick(now);
    }
    // Everything is resumed at the last frame time before the counters are checked.
    At(now);
    manager->Resume();
    for (auto& slot : slots)
        if (slot)
            manager->Resume(&slot->target);
    // The lower bounds show that the random run really exercised many updates and both kinds of
    // callback.
    EXPECT_GT(stats.updates, 10000);
    EXPECT_GT(queueCalls, 500);
    EXPECT_GT(transformCalls, 200);
    EXPECT_EQ(deadCalls, 0);
    // These two come from the probes' own checks on every update.
    EXPECT_EQ(stats.updatedTwiceInATick, 0);
    EXPECT_EQ(stats.startedInTheTickThatMadeThem, 0);
}

}  // namespace
}  // namespace frameworktest
