// AnimatedBitmap's actions through the real transform manager on hand-driven
// ticks: start times, anchored and relative moves, the Apply forms, looping
// fades, the endless flicker, random starts with their sound, completion
// Callbacks, and bitmaps that die while an action runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/widgets/animatedbitmap.h"
#include "tests/framework/widgets/bitmap_fixture.h"

namespace frameworktest {
namespace {

// Stands in for the audio side's sound effects: counts what is made and played.
struct FakeSound {
    // Set from the running count of sounds made, so the first fake sound has id 1.
    int id;
};
// Globals outlive a single test, which is why SetUp clears both counters before each one.
int gSoundsMade = 0;
int gSoundsPlayed = 0;

// Ignores the table; the shared pointer's deleter casts back to FakeSound so the object is deleted
// as the type it was made as.
std::shared_ptr<SoundEffect> MakeFakeSound(TLuaTable*)
{
    ++gSoundsMade;
    return std::shared_ptr<SoundEffect>(reinterpret_cast<SoundEffect*>(new FakeSound{gSoundsMade}),
                                        [](SoundEffect* s) { delete reinterpret_cast<FakeSound*>(s); });
}

// Installs the fake sound hooks before each test so any bitmap whose action table names a sound
// counts into the globals instead of reaching audio.
class ActionsTest : public BitmapTest {
protected:
    void SetUp() override
    {
        BitmapTest::SetUp();
        gSoundsMade = gSoundsPlayed = 0;
        // ms_sound is static on AnimatedBitmap, so these hooks reach every bitmap the test makes
        // from here on.
        AnimatedBitmap::ms_sound.create = &MakeFakeSound;
        AnimatedBitmap::ms_sound.play = [](SoundEffect*) { ++gSoundsPlayed; };
    }
    // Ticks of 10 ms until the bitmap's transform has a queue; the time it took.
    unsigned int TimeToStart(AnimatedBitmap& bitmap)
    {
        // Counted in whole 10 ms ticks, so the result can be up to 10 past the real start; it
        // stops at 5000 if no queue ever appears.
        unsigned int elapsed = 0;
        while (!manager2->HasTarget(&bitmap.GetTransform()) && elapsed < 5000) {
            Tick(10);
            elapsed += 10;
        }
        return elapsed;
    }
};

TEST_F(ActionsTest, MoveStartsAfterInitialDelayPlusARandomDelay)
{
    std::vector<int> countdowns;
    for (int i = 0; i < 8; ++i) {
        Tick(7);  // another frame time: another seed
        std::shared_ptr<AnimatedBitmap> bitmap =
            Make("{ move = { initialdelay = 500, mindelay = 100, maxdelay = 300, endx = 10, duration = 100 } }");
        // initialdelay 500 plus a random delay in 100..300 gives a countdown between 600 and 800.
        int const countdown = bitmap->GetCountdown(0);
        EXPECT_GE(countdown, 600);
        EXPECT_LE(countdown, 800);
        countdowns.push_back(countdown);
        unsigned int const started = TimeToStart(*bitmap);
        EXPECT_GE(started, static_cast<unsigned int>(countdown));
        EXPECT_LE(started, static_cast<unsigned int>(countdown) + 10);
        // -1 means no countdown is pending for the move slot once its action has begun.
        EXPECT_EQ(bitmap->GetCountdown(0), -1);
    }
    // Each pass sees a different frame time, so the first and last countdowns differing shows the
    // random part is not fixed.
    EXPECT_NE(countdowns.front(), countdowns.back());
}

TEST_F(ActionsTest, AnchoredMovesGoToTheirPlaceAndOthersByTheChange)
{
    std::shared_ptr<AnimatedBitmap> anchored =
        Make("{ x = 50, y = 50, move = { beginx = 0, beginy = 0, endx = 100, endy = 0, duration = 100 } }");
    std::shared_ptr<AnimatedBitmap> relative = Make(
        "{ x = 50, y = 50, move = { beginx = 0, beginy = 0, endx = 100, endy = 0, duration = 100, anchored = false } }");
    // After 50 ms the anchored move is between its points; after 150 ms it sits at its end 100, 0,
    // while the relative one adds the change (100, 0) to its start 50, 50, giving 150, 50.
    Tick(0);
    Ticks(5, 10);
    EXPECT_GT(anchored->GetTransform().GetX(), 0.0f);
    EXPECT_LT(anchored->GetTransform().GetX(), 100.0f);
    EXPECT_EQ(anchored->GetTransform().GetY(), 0.0f);
    Ticks(10, 10);
    EXPECT_EQ(anchored->GetTransform().GetX(), 100.0f);
    EXPECT_EQ(anchored->GetTransform().GetY(), 0.0f);
    EXPECT_FLOAT_EQ(relative->GetTransform().GetX(), 150.0f);
    EXPECT_EQ(relative->GetTransform().GetY(), 50.0f);
}

TEST_F(ActionsTest, ApplyFormsGiveTheEndStateAtOnce)
{
    // The Apply path case expects this file to land on its last point, 30, 40.
    WriteAsset("scripts/path.txt", "2, 0,0, 30,40");
    Scan();
    struct Case {
        char const* apply;
        char const* table;
        float x, y, rotation, alpha, scale;
    } const cases[] = {
        {"move", "{ endx = 5, endy = 6 }", 5, 6, 0, 1, 1},
        {"move", "{ endx = 5, endy = 6, anchored = true }", 15, 26, 0, 1, 1},
        {"move", "{ beginx = 1, beginy = 2, endx = 5, endy = 6, oscillate = true }", 1, 2, 0, 1, 1},
        {"rotate", "{ beginrotation = 0.5, endrotation = 0.25 }", 10, 20, 0.25f, 1, 1},
        {"rotate", "{ beginrotation = 0.5, endrotation = 0.25, oscillate = true }", 10, 20, 0.5f, 1, 1},
        {"fade", "{ beginopacity = 0.7, endopacity = 0.3 }", 10, 20, 0, 0.3f, 1},
        {"fade", "{ beginopacity = 0.7, endopacity = 0.3, oscillate = true }", 10, 20, 0, 0.7f, 1},
        {"scale", "{ beginscale = 3, endscale = 2 }", 10, 20, 0, 1, 2},
        {"scale", "{ beginscale = 3, endscale = 2, oscillate = true }", 10, 20, 0, 1, 3},
        {"path", "{ filename = 'scripts/path.txt', duration = 5000 }", 30, 40, 0, 1, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.apply) + " " + c.table);
        std::shared_ptr<AnimatedBitmap> bitmap = Make("{ x = 10, y = 20 }");
        std::unique_ptr<TLuaTable> table = Table(c.table);
        std::string const apply = c.apply;
        // Every Apply form is checked against the bitmap's starting place 10, 20: a move with
        // anchored = true adds its end to it (15, 26), a move without it goes to the end itself
        // (5, 6), and each oscillate case ends back on its begin values.
        if (apply == "move")
            bitmap->ApplyMove(table.get());
        else if (apply == "rotate")
            bitmap->ApplyRotate(table.get());
        else if (apply == "fade")
            bitmap->ApplyFade(table.get());
        else if (apply == "scale")
            bitmap->ApplyScale(table.get());
        else
            bitmap->ApplyPath(table.get());
        Ticks(2, 10);  // a path lands in one millisecond
        TM_Transform2D& t = bitmap->GetTransform();
        EXPECT_FLOAT_EQ(t.GetX(), c.x);
        EXPECT_FLOAT_EQ(t.GetY(), c.y);
        EXPECT_FLOAT_EQ(t.GetZrotation(), c.rotation);
        EXPECT_FLOAT_EQ(t.GetAlpha(), c.alpha);
        EXPECT_FLOAT_EQ(t.GetXscale(), c.scale);
    }
    // A looping table starts the action instead.
    std::shared_ptr<AnimatedBitmap> looping = Make("{ x = 10, y = 20 }");
    std::unique_ptr<TLuaTable> loop = Table("{ endx = 5, endy = 6, loop = true, duration = 100 }");
    looping->ApplyMove(loop.get());
    EXPECT_EQ(looping->GetTransform().GetX(), 10.0f);
    // A looping table is not applied at once: x stays 10 and the move's countdown is 0, ready for
    // the next tick.
    EXPECT_EQ(looping->GetCountdown(0), 0);
}

TEST_F(ActionsTest, LoopingOscillatingFadeHoldsAndRepeats)
{
    std::shared_ptr<AnimatedBitmap> bitmap = Make(
        "{ initialalpha = 0, fade = { beginopacity = 0, endopacity = 1, duration = 100, delay = 200,"
        " loop = true, oscillate = true } }");
    // Countdown slot 3 is the fade's, holding its delay; the tests use slot 0 for move, 1 for
    // rotate and 2 for the alpha flicker.
    EXPECT_EQ(bitmap->GetCountdown(3), 200);
    std::vector<float> alpha;  // after each 10 ms tick, from 10 ms on
    for (int i = 0; i < 140; ++i) {
        Tick(10);
        alpha.push_back(bitmap->GetTransform().GetAlpha());
    }
    // The first sample is taken at 10 ms, so at(200) reads alpha[19].
    auto at = [&](int ms) { return alpha[static_cast<size_t>(ms / 10 - 1)]; };
    // Timeline with delay 200 and duration 100: wait to 200, fade in to 300, hold to 500, fade out
    // to 600, wait to 800, then repeat.
    EXPECT_EQ(at(200), 0.0f);            // waiting for the delay
    EXPECT_GT(at(260), 0.0f);            // fading in
    EXPECT_LT(at(260), 1.0f);
    for (int ms = 330; ms <= 500; ms += 10)  // held 200 ms
        EXPECT_EQ(at(ms), 1.0f) << ms;
    EXPECT_LT(at(570), 1.0f);            // fading out
    for (int ms = 640; ms <= 800; ms += 10)  // 200 ms before the next run
        EXPECT_EQ(at(ms), 0.0f) << ms;
    EXPECT_GT(at(880), 0.0f);            // and again
    EXPECT_EQ(at(950), 1.0f);
}

TEST_F(ActionsTest, FlickerRepeatsForEver)
{
    std::shared_ptr<AnimatedBitmap> bitmap =
        Make("{ initialalpha = 0, alpha = { minopacity = 0, maxopacity = 1, mindelay = 100, maxdelay = 100 } }");
    // mindelay and maxdelay are both 100, so the first countdown is exactly 100.
    EXPECT_EQ(bitmap->GetCountdown(2), 100);
    std::vector<int> changes;
    float last = bitmap->GetTransform().GetAlpha();
    for (int ms = 10; ms <= 3000; ms += 10) {
        Tick(10);
        float const a = bitmap->GetTransform().GetAlpha();
        EXPECT_TRUE(a == 0.0f || a == 1.0f) << a;
        if (a != last)
            changes.push_back(ms);
        last = a;
    }
    // The first change comes after the first countdown.
    ASSERT_FALSE(changes.empty());
    EXPECT_GE(changes.front(), 100);
    EXPECT_GE(changes.size(), 20u);
    EXPECT_GT(changes.back(), 2800);
    // Each span shown or hidden lasts the delay and the tick or two of its
    // one-millisecond steps.
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_NEAR(changes[i] - changes[i - 1], 115, 15) << i;
}

TEST_F(ActionsTest, RandomStartBeginsPartWayWithoutSound)
{
    std::shared_ptr<AnimatedBitmap> bitmap = Make(
        "{ move = { beginx = 0, endx = 1000, duration = 1000, randomstart = true, loop = true,"
        " sound = { { sounds = { 'tick' } } } } }");
    // The sound is made when the bitmap is built, before any playback; randomstart skips the
    // countdown and queues the move straight away.
    EXPECT_EQ(gSoundsMade, 1);
    EXPECT_EQ(bitmap->GetCountdown(0), -1);
    EXPECT_TRUE(manager2->HasTarget(&bitmap->GetTransform()));  // started at once
    Tick(10);
    float const first = bitmap->GetTransform().GetX();
    EXPECT_GT(first, 0.0f);
    unsigned int leg = 10;
    while (bitmap->GetTransform().GetX() < 1000.0f && leg < 2000) {
        Tick(10);
        leg += 10;
    }
    // Starting part way along, the first leg takes less than the full 1000 ms.
    EXPECT_LT(leg, 1000u);  // the first leg is the rest of the way
    // The random first leg plays no sound; only the loop's restart does.
    EXPECT_EQ(gSoundsPlayed, 0);
    // The loop runs again from the beginning, full length, with its sound.
    Ticks(2, 10);
    EXPECT_EQ(gSoundsPlayed, 1);
    EXPECT_LT(bitmap->GetTransform().GetX(), 20.0f);
    // 500 ms into the full 1000 ms leg puts x near the middle, 400..600.
    Ticks(50, 10);
    EXPECT_GT(bitmap->GetTransform().GetX(), 400.0f);
    EXPECT_LT(bitmap->GetTransform().GetX(), 600.0f);
}

TEST_F(ActionsTest, CallbackRunsOnceAndAReplacementMadeInItsCallIsKept)
{
    std::shared_ptr<AnimatedBitmap> bitmap = Make("{}");
    std::unique_ptr<TLuaTable> first = Table("{ endrotation = 1, duration = 50 }");
    std::unique_ptr<TLuaTable> second = Table("{ beginrotation = 1, endrotation = 2, duration = 50 }");
    CallbackProbe a, b;
    // The first rotation's callback starts a second rotation; that new action must survive the
    // first one's completion.
    a.then = [&] { bitmap->Rotate(second.get(), &b.record); };
    bitmap->Rotate(first.get(), &a.record);
    // 100 ms is enough for the 50 ms first rotation to end and fire a exactly once.
    Ticks(10, 10);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 0);
    Ticks(20, 10);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_FLOAT_EQ(bitmap->GetTransform().GetZrotation(), 2.0f);  // turns: two full turns
    Ticks(20, 10);
    EXPECT_EQ(b.calls, 1);
    // Slot 1 back at -1 shows nothing remains pending for the rotation.
    EXPECT_EQ(bitmap->GetCountdown(1), -1);
}

TEST_F(ActionsTest, SecondMoveBeforeTheStartReplacesIt)
{
    std::shared_ptr<AnimatedBitmap> bitmap = Make("{}");
    std::unique_ptr<TLuaTable> move = Table("{ endx = 10, duration = 20, initialdelay = 100 }");
    CallbackProbe a, b;
    bitmap->Move(move.get(), &a.record);
    Ticks(5, 10);
    // This second Move comes 50 ms into the 100 ms initial delay, before the first move has
    // started; the first move's callback then never fires.
    bitmap->Move(move.get(), &b.record);
    Ticks(30, 10);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(b.calls, 1);
}

TEST_F(ActionsTest, ABitmapDestroyedMidMoveStopsAtOnce)
{
    std::shared_ptr<AnimatedBitmap> bitmap = Make("{ move = { endx = 100, duration = 1000 } }");
    CallbackProbe probe;
    std::unique_ptr<TLuaTable> move = Table("{ endx = 100, duration = 1000 }");
    bitmap->Move(move.get(), &probe.record);
    Ticks(5, 10);
    // The running move is one group in the manager; dropping the last reference removes it at
    // once, and the later ticks fire no callback.
    EXPECT_EQ(manager2->GetGroupCount(), 1u);
    bitmap.reset();
    EXPECT_EQ(manager2->GetGroupCount(), 0u);
    Ticks(200, 10);
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(ActionsTest, ABitmapReleasedByItsOwnCallback)
{
    std::shared_ptr<AnimatedBitmap> bitmap = Make("{}");
    std::unique_ptr<TLuaTable> fade = Table("{ endopacity = 0, duration = 30, loop = true }");
    CallbackProbe probe;
    // The callback drops the only reference, so the bitmap is destroyed inside its own completion
    // call; a looping fade would otherwise repeat.
    probe.then = [&] { bitmap.reset(); };
    bitmap->Fade(fade.get(), &probe.record);
    Ticks(10, 10);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(manager2->GetGroupCount(), 0u);
    // Further ticks run with no group left for the destroyed bitmap.
    Ticks(10, 10);
}

TEST_F(ActionsTest, NegativeCountdownsLeaveActionsIdleAndReversedRangesStayBetween)
{
    // A negative initialdelay leaves the fade's countdown at -1, so the fade never starts despite
    // delay = 100.
    std::shared_ptr<AnimatedBitmap> idle = Make("{ fade = { endopacity = 0, initialdelay = -500, delay = 100 } }");
    EXPECT_EQ(idle->GetCountdown(3), -1);
    Ticks(20, 10);
    EXPECT_FALSE(manager2->HasTarget(&idle->GetTransform()));
    // mindelay above maxdelay: a delay between the two, not a wrapped one.
    for (int i = 0; i < 10; ++i) {
        // A new frame time before each bitmap gives each one a different random delay.
        Tick(3);
        std::shared_ptr<AnimatedBitmap> reversed = Make("{ move = { mindelay = 300, maxdelay = 100, endx = 1 } }");
        EXPECT_GE(reversed->GetCountdown(0), 100);
        EXPECT_LE(reversed->GetCountdown(0), 300);
    }
}

}  // namespace
}  // namespace frameworktest
