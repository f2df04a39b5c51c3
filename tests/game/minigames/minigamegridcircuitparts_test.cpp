// The water circuit's pipe and sensor on their own: the reveal of each fill
// mode over time, instant fills, Stop and Reset during a fill, the pixels
// of a half-filled pipe, and the sensor's fills, records and teardown.
#include <memory>
#include <string>
#include <vector>

#include "game/minigames/minigamegridcircuitpipe.h"
#include "game/minigames/minigamegridcircuitsensor.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/sprite.h"
#include "tests/game/minigames/circuit_fixture.h"

namespace {

using circuittest::CircuitTest;
using circuittest::kPipeSize;

constexpr float kX = 100, kY = 200;
constexpr int S = kPipeSize;

class CircuitPartsTest : public CircuitTest {
protected:
    // A pipe at (100, 200) with its image loaded.
    static std::unique_ptr<MinigameGridCircuitPipe> MakePipe(unsigned int timefill, char const* image = "gc/pipe.png")
    {
        auto own = Table("{ x = 100, y = 200 }");
        auto shared = Table("{ timefill = " + std::to_string(timefill) + ", image = '" + image + "' }");
        auto pipe = std::make_unique<MinigameGridCircuitPipe>(own.get(), shared.get(), 1);
        pipe->LoadAssets();
        return pipe;
    }
};

// The fill records a test hands to a sensor: who was called, with what.
struct Heard {
    std::vector<std::pair<MinigameGridCircuitSensor*, int>> calls;
    static void Hear(void* context, MinigameGridCircuitSensor* sensor, int direction)
    {
        static_cast<Heard*>(context)->calls.emplace_back(sensor, direction);
    }
    std::unique_ptr<MinigameGridCircuitSensor::FillInfo> Record(MinigameGridCircuitSensor* to, int direction)
    {
        return std::make_unique<MinigameGridCircuitSensor::FillInfo>(
            MinigameGridCircuitSensor::FillInfo{this, &Heard::Hear, to, direction});
    }
};

TEST_F(CircuitPartsTest, EachFillModeRevealsItsImageFromItsEdge)
{
    struct Case {
        int mode;
        // Source rectangle and sprite position at 0, 50 % and 100 %.
        TRect rect[3];
        TVec2 at[3];
    } const cases[] = {
        {kPipeFillRight, {{0, 0, 0, S}, {0, 0, S / 2, S}, {0, 0, S, S}}, {{kX, kY}, {kX, kY}, {kX, kY}}},
        {kPipeFillDown, {{0, 0, S, 0}, {0, 0, S, S / 2}, {0, 0, S, S}}, {{kX, kY}, {kX, kY}, {kX, kY}}},
        {kPipeFillLeft,
         {{S, 0, S, S}, {S / 2, 0, S, S}, {0, 0, S, S}},
         {{kX + S, kY}, {kX + S / 2, kY}, {kX, kY}}},
        {kPipeFillUp,
         {{0, S, S, S}, {0, S / 2, S, S}, {0, 0, S, S}},
         {{kX, kY + S}, {kX, kY + S / 2}, {kX, kY}}},
    };
    harness->Run([&](GameHarness&) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.mode);
            // 320 ms: the move starts on the manager's next update, and is
            // half done ten 16 ms ticks later.
            auto pipe = MakePipe(320);
            hudtest::CallbackProbe probe;
            EXPECT_FALSE(pipe->m_active);
            pipe->Fill(c.mode, &probe.record, true);
            for (int step = 0; step < 3; ++step) {
                if (step > 0)
                    Tick(step == 1 ? 11 : 10);
                pipe->Update();
                TRect const& r = pipe->m_sprite->mDrawSpec.mSrcRect;
                TVec2 const at = pipe->m_sprite->mDrawSpec.Position();
                EXPECT_EQ(r.left, c.rect[step].left) << step;
                EXPECT_EQ(r.top, c.rect[step].top) << step;
                EXPECT_EQ(r.right, c.rect[step].right) << step;
                EXPECT_EQ(r.bottom, c.rect[step].bottom) << step;
                EXPECT_FLOAT_EQ(at.x, c.at[step].x) << step;
                EXPECT_FLOAT_EQ(at.y, c.at[step].y) << step;
                EXPECT_EQ(probe.calls, step == 2 ? 1 : 0) << step;
            }
            Tick(5);
            EXPECT_EQ(probe.calls, 1) << "called once";
            EXPECT_TRUE(probe.withTransform);
            EXPECT_EQ(pipe->m_callback, nullptr);
        }
    });
}

TEST_F(CircuitPartsTest, APipeFillsAtOnceWithoutTimeOrWithoutAnimation)
{
    harness->Run([&](GameHarness&) {
        // No fill time: full at the manager's next update, callback then.
        auto pipe = MakePipe(0);
        hudtest::CallbackProbe probe;
        pipe->Fill(kPipeFillRight, &probe.record, true);
        EXPECT_EQ(pipe->m_sprite->mDrawSpec.mSrcRect.right, 0);
        Tick();
        pipe->Update();
        EXPECT_EQ(pipe->m_sprite->mDrawSpec.mSrcRect.right, S);
        EXPECT_EQ(probe.calls, 1);

        // Without animation: the whole image at its place, whatever the
        // mode, and nothing called.
        auto instant = MakePipe(500);
        hudtest::CallbackProbe unheard;
        instant->Fill(kPipeFillLeft, &unheard.record, false);
        TRect const& r = instant->m_sprite->mDrawSpec.mSrcRect;
        EXPECT_TRUE(instant->m_active);
        EXPECT_EQ(instant->m_fillMode, kPipeFillUp);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, S);
        EXPECT_EQ(r.bottom, S);
        EXPECT_FLOAT_EQ(instant->m_sprite->mDrawSpec.Position().x, kX);
        EXPECT_FLOAT_EQ(instant->m_sprite->mDrawSpec.Position().y, kY);
        Tick(40);
        EXPECT_EQ(unheard.calls, 0);
    });
}

TEST_F(CircuitPartsTest, StopFreezesAFillAndResetOnlyHidesIt)
{
    harness->Run([&](GameHarness&) {
        auto stopped = MakePipe(320);
        hudtest::CallbackProbe never;
        stopped->Fill(kPipeFillDown, &never.record, true);
        Tick(11);
        stopped->Stop();
        Tick(30);
        stopped->Update();
        EXPECT_EQ(stopped->m_sprite->mDrawSpec.mSrcRect.bottom, S / 2) << "frozen part-way";
        EXPECT_TRUE(stopped->m_active);
        EXPECT_EQ(never.calls, 0);
        stopped->Reset();
        EXPECT_FALSE(stopped->m_active);

        // Reset during a fill hides the pipe; the move goes on and still
        // ends with its call.
        auto hidden = MakePipe(160);
        hudtest::CallbackProbe heard;
        hidden->Fill(kPipeFillUp, &heard.record, true);
        Tick(3);
        hidden->Reset();
        Tick(10);
        EXPECT_FALSE(hidden->m_active);
        EXPECT_EQ(heard.calls, 1);
        // The next fill starts again from the mode's starting rectangle.
        hidden->Fill(kPipeFillUp, nullptr, true);
        EXPECT_EQ(hidden->m_sprite->mDrawSpec.mSrcRect.top, S);
    });
}

TEST_F(CircuitPartsTest, APipeWithoutAnImageStillEndsItsFill)
{
    harness->Run([&](GameHarness&) {
        auto pipe = MakePipe(48, "gc/missing.png");
        hudtest::CallbackProbe probe;
        pipe->Fill(kPipeFillLeft, &probe.record, true);
        Tick(4);
        EXPECT_EQ(probe.calls, 1);
        DrawFrame([&] { pipe->Draw(TDrawSpec()); });  // draws nothing, fails nothing
    });
}

TEST_F(CircuitPartsTest, AHalfFilledUpPipeShowsItsBottomHalfInPlace)
{
    harness->Run([&](GameHarness&) {
        auto pipe = MakePipe(320);
        pipe->Fill(kPipeFillUp, nullptr, true);
        Tick(11);
        pipe->Update();
        DrawFrame([&] { pipe->Draw(TDrawSpec()); });
        int const x = static_cast<int>(kX) + S / 2;
        int const y = static_cast<int>(kY);
        // The image's top half (blue) is not shown yet; its bottom half
        // (green) is, where it sits in the full pipe.
        EXPECT_EQ(Pixel(x, y + 5), 0x000000u);
        EXPECT_EQ(Pixel(x, y + S / 2 - 2), 0x000000u);
        EXPECT_EQ(Pixel(x, y + S / 2 + 2), 0x00ff00u);
        EXPECT_EQ(Pixel(x, y + S - 2), 0x00ff00u);
        EXPECT_EQ(Pixel(x, y + S + 2), 0x000000u);
        // Hidden: nothing at all.
        pipe->Reset();
        DrawFrame([&] { pipe->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(x, y + S - 2), 0x000000u);
    });
}

TEST_F(CircuitPartsTest, ASensorFillsItsPipesAndAnswersEachRecordByDirection)
{
    harness->Run([&](GameHarness&) {
        auto button = Table("{ x = 10, y = 20 }");
        auto bulb = Table("{ x = 50, y = 20 }");
        auto shared = Table("{ buttonimage = 'gc/button', lightbulbimage = 'gc/bulb' }");
        MinigameGridCircuitSensor a(button.get(), bulb.get(), shared.get(), 1);
        MinigameGridCircuitSensor b(button.get(), bulb.get(), shared.get(), 2);
        auto right = MakePipe(64);
        auto down = MakePipe(160);
        a.AddPipeAndSensor(2, &b, right.get());
        a.AddPipeAndSensor(4, &b, down.get());
        Heard heard;

        // No pipe that way: wet, refused, the record freed (not kept).
        EXPECT_FALSE(a.FillPipe(0, heard.Record(&b, 0), true));
        EXPECT_TRUE(a.m_waterPassed);
        EXPECT_TRUE(a.m_pendingFills.empty());

        EXPECT_TRUE(a.FillPipe(4, heard.Record(&b, 4), true));
        EXPECT_TRUE(a.FillPipe(2, heard.Record(&b, 2), true));
        EXPECT_EQ(down->m_fillMode, kPipeFillDown);
        EXPECT_EQ(right->m_fillMode, kPipeFillRight);
        EXPECT_EQ(a.m_pendingFills.size(), 2u);
        Tick(5);
        ASSERT_EQ(heard.calls.size(), 1u) << "the shorter fill first";
        EXPECT_EQ(heard.calls[0].second, 2);
        EXPECT_EQ(heard.calls[0].first, &b);
        Tick(7);
        ASSERT_EQ(heard.calls.size(), 2u);
        EXPECT_EQ(heard.calls[1].second, 4);
        EXPECT_TRUE(a.m_pendingFills.empty());

        // Reset: dry and dark, links kept.
        a.SetLightState(1);
        a.Reset();
        EXPECT_FALSE(a.m_waterPassed);
        EXPECT_EQ(a.m_lightState, 0);
        EXPECT_EQ(a.m_neighbours[2], &b);
        EXPECT_EQ(a.m_pipes[4], down.get());

        // An instant fill keeps no record: it would never be answered.
        EXPECT_TRUE(a.FillPipe(2, heard.Record(&b, 2), false));
        EXPECT_TRUE(a.m_pendingFills.empty());
    });
}

TEST_F(CircuitPartsTest, EveryDirectionFillsItsPipeFromTheSideTheWaterEnters)
{
    harness->Run([&](GameHarness&) {
        int const expected[8] = {kPipeFillUp,   kPipeFillUp,   kPipeFillRight, kPipeFillDown,
                                 kPipeFillDown, kPipeFillDown, kPipeFillLeft,  kPipeFillUp};
        MinigameGridCircuitSensor s(nullptr, nullptr, nullptr, 1);
        for (int d = 0; d < 8; ++d) {
            auto pipe = MakePipe(100);
            s.AddPipeAndSensor(d, &s, pipe.get());
            s.FillPipe(d, nullptr, true);
            EXPECT_EQ(pipe->m_fillMode, expected[d]) << d;
            pipe->Stop();
            s.AddPipeAndSensor(d, nullptr, nullptr);
        }
    });
}

TEST_F(CircuitPartsTest, ASensorDestroyedMidFillCallsNothing)
{
    harness->Run([&](GameHarness&) {
        Heard heard;
        auto pipe = MakePipe(160);
        {
            MinigameGridCircuitSensor a(nullptr, nullptr, nullptr, 1);
            a.AddPipeAndSensor(3, &a, pipe.get());
            ASSERT_TRUE(a.FillPipe(3, heard.Record(&a, 3), true));
            Tick(2);
        }
        // The pipe outlives the sensor here; the circuit stops its pipes
        // before it frees the records, and destroys them together.
        pipe->Stop();
        Tick(20);
        EXPECT_TRUE(heard.calls.empty());

        // A destroyed pipe takes its fill out of the manager.
        MinigameGridCircuitSensor b(nullptr, nullptr, nullptr, 2);
        auto short_lived = MakePipe(160);
        b.AddPipeAndSensor(4, &b, short_lived.get());
        ASSERT_TRUE(b.FillPipe(4, heard.Record(&b, 4), true));
        b.AddPipeAndSensor(4, nullptr, nullptr);
        short_lived.reset();
        Tick(20);
        EXPECT_TRUE(heard.calls.empty());
        EXPECT_EQ(b.m_pendingFills.size(), 1u) << "freed with the sensor";
    });
}

TEST_F(CircuitPartsTest, TheButtonHighlightsOnlyOverItsOwnPixels)
{
    // A button whose lower half is transparent.
    WriteAnimation("gc/halfbutton", {{30, 30, 0, 0, circuittest::kButtonColour, 15, 30, 0x00000000},
                                      {30, 30, 0, 0, circuittest::kButtonHover}});
    harness->Run([&](GameHarness&) {
        auto button = Table("{ x = 10, y = 20 }");
        auto shared = Table("{ buttonimage = 'gc/halfbutton', lightbulbimage = 'gc/bulb' }");
        MinigameGridCircuitSensor s(button.get(), nullptr, shared.get(), 1);
        s.LoadAssets();
        TDrawSpec const spec;
        struct {
            TPoint at;
            int frame;
            bool hit;
        } const cases[] = {{{15, 25}, 1, true}, {{15, 45}, 0, false}, {{5, 25}, 0, false}, {{39, 34}, 1, true},
                           {{40, 25}, 0, false}};
        for (auto const& c : cases) {
            s.Update(spec, c.at);
            EXPECT_EQ(s.m_buttonSprite->GetCurrentFrame(), c.frame) << c.at.x << "," << c.at.y;
            EXPECT_EQ(s.OnMouseDown(spec, c.at), c.hit) << c.at.x << "," << c.at.y;
        }
        // A press answers the hit test only.
        EXPECT_FALSE(s.m_waterPassed);
        EXPECT_EQ(s.m_lightState, 0);
    });
}

}  // namespace
