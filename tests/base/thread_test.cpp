/*
 * Checks TThread and TMutex. A subclass overrides Task, which StartTask runs on a new thread with
 * a stop flag that Task must poll; StopTask raises the flag and waits for Task to return, and both
 * subclasses here call it from their destructors. StartTask returns 0 on success and EBUSY while a
 * task is running. TMutex is recursive: its holder may lock again and must unlock as many times
 * before another thread gets it.
 */
#include "nblib/base/mutex.h"
#include "nblib/base/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Counts until told to stop, as the sound thread polls its flag.
class Counter : public TThread {
public:
    // Stopping here, in the derived destructor, ends the thread before mTicks and mReturned are
    // destroyed; waiting until the base destructor would leave Task touching dead members.
    ~Counter() override { StopTask(); }
    std::atomic<int> mTicks{0};
    std::atomic<bool> mReturned{false};

protected:
    // Task must return by itself once stop is set; the short sleep keeps the loop from spinning a
    // core.
    void Task(std::atomic<bool>* stop) override {
        while (!stop->load()) {
            ++mTicks;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        mReturned = true;
    }
};

TEST(Thread, RunsUntilStopped) {
    Counter c;
    ASSERT_EQ(c.StartTask(), 0);
    while (c.mTicks.load() < 3)
        std::this_thread::yield();
    // Three ticks show the thread is running; mReturned still being false shows Task has not ended
    // on its own.
    EXPECT_FALSE(c.mReturned.load());
    EXPECT_EQ(c.StartTask(), EBUSY);  // one task at a time
}

class Sleeper : public TThread {
public:
    explicit Sleeper(std::atomic<int>* done) : mDone(done) {}
    ~Sleeper() override { StopTask(); }

protected:
    void Task(std::atomic<bool>* stop) override {
        while (!stop->load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++*mDone;
    }

private:
    std::atomic<int>* mDone;
};

TEST(Thread, DestructionStopsAndJoins) {
    std::atomic<int> done{0};
    {
        Sleeper s(&done);
        ASSERT_EQ(s.StartTask(), 0);
    }
    // Leaving the scope stopped the task and waited for it, so the increment is already visible
    // here.
    EXPECT_EQ(done.load(), 1);
    {
        Sleeper never(&done);  // never started: nothing to join
    }
    EXPECT_EQ(done.load(), 1);
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
    TMutex m;
    ASSERT_TRUE(m.Lock(0));
    ASSERT_TRUE(m.Lock(100));  // the holder may lock again
    std::atomic<bool> otherHasIt{false};
    std::thread other([&] {
        m.Lock(0);
        otherHasIt = true;
        m.Unlock();
    });
    m.Unlock();
    // The sleep gives the other thread time to try; it must still be blocked, since one of the two
    // locks is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherHasIt.load());  // still held once
    m.Unlock();
    other.join();
    EXPECT_TRUE(otherHasIt.load());
}

TEST(Mutex, GuardsSharedCounter) {
    TMutex m;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            m.Lock(0);
            m.Lock(0);
            ++counter;
            m.Unlock();
            m.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // Each thread locks twice per step; all 2 x 20000 increments arriving shows no two updates
    // overlapped.
    EXPECT_EQ(counter, 40000);
}

}  // namespace
