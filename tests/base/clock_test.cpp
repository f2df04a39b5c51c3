#include "nblib/base/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

unsigned int gFakeNow = 0;
unsigned int FakeNow() { return gFakeNow; }

// Drives every clock from a settable time, so no test sleeps.
class ClockTest : public testing::Test {
protected:
    void SetUp() override {
        gFakeNow = 1000;
        nbSetTimeSource(&FakeNow);
    }
    void TearDown() override { nbSetTimeSource(nullptr); }
    static void Advance(unsigned int ms) { gFakeNow += ms; }
};

// The platform timer counts from the platform's start on the same source and
// is plain nbTimer before the start and after the stop.
TEST_F(ClockTest, PlatformTimerCountsFromItsStart) {
    EXPECT_EQ(nbPlatformTimer(), 1000u);
    nbStartPlatformTimer();
    EXPECT_EQ(nbPlatformTimer(), 0u);
    Advance(250);
    EXPECT_EQ(nbPlatformTimer(), 250u);
    EXPECT_EQ(nbTimer(), 1250u);
    nbStopPlatformTimer();
    EXPECT_EQ(nbPlatformTimer(), 1250u);
}

TEST_F(ClockTest, NewClockReadsZeroUntilStarted) {
    TClock c;
    EXPECT_EQ(c.GetTime(), 0u);
    Advance(500);
    EXPECT_EQ(c.GetTime(), 0u);
    c.Start();
    EXPECT_EQ(c.GetTime(), 0u);
    Advance(30);
    EXPECT_EQ(c.GetTime(), 30u);
}

TEST_F(ClockTest, PauseFreezesAndStartResumes) {
    TClock c;
    c.Start();
    Advance(100);
    EXPECT_FALSE(c.Pause());
    Advance(50);
    EXPECT_EQ(c.GetTime(), 100u);
    c.Start();
    Advance(100);
    EXPECT_EQ(c.GetTime(), 200u);
    // A second pause/resume accumulates with the first.
    c.Pause();
    Advance(1000);
    c.Start();
    Advance(1);
    EXPECT_EQ(c.GetTime(), 201u);
}

TEST_F(ClockTest, RepeatedPauseAndStartChangeNothing) {
    TClock c;
    c.Start();
    Advance(10);
    c.Start();  // already running
    Advance(10);
    EXPECT_EQ(c.GetTime(), 20u);
    EXPECT_FALSE(c.Pause());
    Advance(10);
    EXPECT_TRUE(c.Pause());  // already paused: the frozen time stays
    EXPECT_EQ(c.GetTime(), 20u);
    EXPECT_TRUE(TClock().Pause());  // a new clock is paused
}

TEST_F(ClockTest, ResetCountsFromZeroAtNextStart) {
    TClock c;
    c.Start();
    Advance(300);
    c.Reset();
    EXPECT_EQ(c.GetTime(), 0u);
    Advance(70);
    EXPECT_EQ(c.GetTime(), 0u);
    c.Start();
    EXPECT_EQ(c.GetTime(), 0u);
    Advance(40);
    EXPECT_EQ(c.GetTime(), 40u);
}

TEST_F(ClockTest, WrapsInThirtyTwoBits) {
    gFakeNow = 0xFFFFFFF0u;
    TClock c;
    c.Start();
    Advance(0x20);  // the platform time wraps past 0
    EXPECT_EQ(c.GetTime(), 0x20u);
}

TEST(Timer, SystemSourceIsMonotonic) {
    unsigned int a = nbTimer();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    unsigned int b = nbTimer();
    EXPECT_GE(b - a, 4u);
    EXPECT_LT(b - a, 10000u);
}

}  // namespace
