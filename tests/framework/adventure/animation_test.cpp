// Scripted animations on real pictures: reading the table, which starts get
// completion notices, finishing when the last action ends, applying at once,
// and restarts (from the done notice, mid-run, at once, on another picture)
// that must leave no notice pointing at freed records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayanimation.h"
#include "framework/widgets/animatedbitmap.h"
#include "tests/framework/adventure/adventure_fixture.h"

namespace adventuretest {
namespace {

using frameworktest::CallbackProbe;

// Builds animations from Lua table text and runs them on real pictures, advancing time by hand
// with Tick.
class AnimationTest : public SceneTest {
protected:
    // The table is freed when this returns, so the tests read only what the animation kept from
    // it.
    std::unique_ptr<GameplayAnimation> Animation(std::string const& lua, unsigned char index = 0)
    {
        std::unique_ptr<TLuaTable> table = Table(lua);
        return std::make_unique<GameplayAnimation>(table.get(), index);
    }
    // A picture of the red, green, blue frames at (100, 100).
    std::shared_ptr<AnimatedBitmap> Picture()
    {
        // The frame images are written and scanned once per test; later calls reuse the folder.
        if (!framesWritten) {
            ColourFrames("door");
            Scan();
            framesWritten = true;
        }
        std::shared_ptr<AnimatedBitmap> bitmap = Make("{ image = 'door/', x = 100, y = 100 }");
        bitmap->LoadAssets();
        return bitmap;
    }
    // Clears the frame to black with an empty DrawOnBlack, draws only this picture, and reads the
    // pixel 4 right and 4 down of its position. That pixel lies inside the 16 x 16 frame, so it
    // gives the current frame's colour.
    unsigned int Shown(AnimatedBitmap& bitmap)
    {
        std::vector<GameplayEntity*> none;
        DrawOnBlack(none);
        TRenderer* r = TRenderer::GetInstance();
        r->BeginDraw(false);
        r->Begin2d();
        r->SetFilteringMode(TRenderer::kFilterPoint);
        bitmap.Draw(TDrawSpec());
        r->End2d();
        r->EndDraw(false);
        return At(int(bitmap.GetTransform().GetX()) + 4, int(bitmap.GetTransform().GetY()) + 4);
    }
    bool framesWritten = false;
};

TEST_F(AnimationTest, ReadFromItsTable)
{
    // Every key is set, so each one is shown to be read from the table.
    auto a = Animation("{ name = 'swing', layer = 'door', framespeed = 99.9, crossfade = true, animation = 'once',"
                       "  clearprevious = true, callback = true, move = { endx = 5 }, fade = { endopacity = 0 },"
                       "  nextanimations = { 'close', 7 }, activatesounds = { 'creak', n = 1 },"
                       "  deactivatesounds = { 'wind', {}, 'rain' } }",
                       42);
    EXPECT_EQ(std::string(a->m_name.c_str()), "swing");
    EXPECT_EQ(std::string(a->m_layer.c_str()), "door");
    EXPECT_EQ(a->m_index, 42);
    // 99.9 is truncated to 99.
    EXPECT_EQ(a->m_framespeed, 99u);
    EXPECT_TRUE(a->m_crossfade);
    EXPECT_EQ(std::string(a->m_animation.c_str()), "once");
    EXPECT_TRUE(a->m_clearprevious);
    EXPECT_TRUE(a->m_callback);
    EXPECT_EQ(a->m_state, GameplayAnimation::kIdle);
    EXPECT_TRUE(a->m_move && a->m_fade);
    // Action tables that are not given stay null.
    EXPECT_FALSE(a->m_rotate || a->m_alpha || a->m_path || a->m_scale);
    auto names = [](std::vector<str> const& list) {
        std::vector<std::string> out;
        for (str const& s : list)
            out.push_back(s.c_str());
        return out;
    };
    // The number 7 is kept as the name "7".
    EXPECT_EQ(names(a->m_nextAnimations), (std::vector<std::string>{"close", "7"}));
    // The length says where the array ends ("n" is its length in this dialect).
    EXPECT_EQ(names(a->m_soundsToActivate), (std::vector<std::string>{"creak"}));
    // The empty table gives an empty name, which keeps its place in the list.
    EXPECT_EQ(names(a->m_soundsToDeactivate), (std::vector<std::string>{"wind", "", "rain"}));

    auto bare = Animation("{ framespeed = -4 }");
    // A negative framespeed clamps to 0, and a missing callback key reads as false.
    EXPECT_EQ(bare->m_framespeed, 0u);
    EXPECT_FALSE(bare->m_callback);
    EXPECT_TRUE(bare->m_nextAnimations.empty() && bare->m_soundsToActivate.empty() &&
                bare->m_soundsToDeactivate.empty());
    // 1e11 does not fit in 32 bits and clamps to the largest unsigned 32-bit value.
    EXPECT_EQ(Animation("{ framespeed = 1e11 }")->m_framespeed, 4294967295u);
}

TEST_F(AnimationTest, WhichStartsGetANotice)
{
    struct Case {
        char const* lua;
        size_t notices;
    } const cases[] = {
        {"{ animation = 'wrap', framespeed = 100 }", 0},
        {"{ animation = 'once', framespeed = 0 }", 0},
        {"{ animation = 'once', framespeed = 100 }", 1},
        {"{ animation = 'Once', framespeed = 100 }", 0},
        {"{ animation = 'once', framespeed = 0, fade = { endopacity = 1, duration = 50 } }", 1},
        {"{ move = {}, rotate = {}, alpha = {}, fade = {}, path = {}, scale = {} }", 6},
        {"{ animation = 'once', framespeed = 10, move = {}, scale = {} }", 3},
    };
    // A frame animation gets a notice only for a lowercase "once" with a nonzero framespeed. Each
    // action table adds one, so "once" with move and scale gives 3.
    for (Case const& c : cases) {
        auto a = Animation(c.lua);
        a->ApplyAnimation(Picture(), nullptr, false);
        EXPECT_EQ(a->m_callbacks.size(), c.notices) << c.lua;
        // Every apply that is not immediate leaves the state running, even with no notices.
        EXPECT_EQ(a->m_state, GameplayAnimation::kRunning) << c.lua;
    }
}

TEST_F(AnimationTest, AWrappingFrameAnimationNeverEnds)
{
    auto a = Animation("{ animation = 'wrap', framespeed = 100 }");
    auto picture = Picture();
    CallbackProbe done;
    a->ApplyAnimation(picture, &done.record, false);
    std::vector<unsigned int> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(Shown(*picture));
        // Seven 16 ms ticks make 112 ms, just over one 100 ms frame. Samples at 0, 112, 224 and
        // 336 ms show frames 0, 1, 2 and then wrap back to 0.
        Ticks(7);  // 112 ms
    }
    EXPECT_EQ(seen, (std::vector<unsigned int>{kRedPixel, kGreenPixel, kBluePixel, kRedPixel}));
    // A further 1600 ms still brings no done notice.
    Ticks(100);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(a->m_state, GameplayAnimation::kRunning);
}

TEST_F(AnimationTest, AOnceAnimationFinishesOnItsLastFrame)
{
    auto a = Animation("{ animation = 'once', framespeed = 100 }");
    auto picture = Picture();
    CallbackProbe done;
    unsigned int stateInDone = 0;
    // Records the state the animation is in while its done notice runs.
    done.then = [&] { stateInDone = a->m_state; };
    a->ApplyAnimation(picture, &done.record, false);
    // 11 ticks make 176 ms, which is between 100 and 200, so the second frame is shown.
    Ticks(11);  // 176 ms: the second frame
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(Shown(*picture), kGreenPixel);
    // 13 ticks make 208 ms, which reaches the third and last frame and fires the notice.
    Ticks(2);  // the last frame is reached
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(stateInDone, GameplayAnimation::kFinishing);
    EXPECT_EQ(a->m_state, GameplayAnimation::kIdle);
    EXPECT_TRUE(a->m_callbacks.empty());
    EXPECT_EQ(a->m_done, nullptr);
    // Later ticks neither notify again nor move off the last frame.
    Ticks(20);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(Shown(*picture), kBluePixel);
}

TEST_F(AnimationTest, MoveAndFadeFinishWithTheLaterOfTheTwo)
{
    struct Case {
        unsigned int move, fade;
    } const cases[] = {{100, 300}, {300, 100}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "move " << c.move << ", fade " << c.fade);
        auto a = Animation("{ move = { beginx = 100, beginy = 100, endx = 200, endy = 100, duration = " +
                           std::to_string(c.move) + " }, fade = { beginopacity = 1, endopacity = 0.5, duration = " +
                           std::to_string(c.fade) + " } }");
        auto picture = Picture();
        CallbackProbe done;
        a->ApplyAnimation(picture, &done.record, false);
        // 160 ms is past the 100 ms action but not the 300 ms one, so exactly one of the two
        // notices has fired.
        Ticks(10);  // 160 ms: the shorter one has ended
        EXPECT_EQ(done.calls, 0);
        EXPECT_EQ(a->m_fired, 1u);
        EXPECT_EQ(a->m_state, GameplayAnimation::kRunning);
        // 22 ticks make 352 ms, past 300, so both actions have ended and the done notice runs
        // once.
        Ticks(12);
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(a->m_state, GameplayAnimation::kIdle);
        EXPECT_EQ(picture->GetTransform().GetX(), 200.0f);
        EXPECT_EQ(picture->GetTransform().GetAlpha(), 0.5f);
        Ticks(30);
        EXPECT_EQ(done.calls, 1);
    }
}

TEST_F(AnimationTest, AppliedAtOnceTheEndStateWithoutNotices)
{
    auto a = Animation("{ animation = 'once', framespeed = 100,"
                       "  move = { endx = 300, endy = 40, duration = 500, anchored = false },"
                       "  fade = { beginopacity = 1, endopacity = 0.25, duration = 500 } }");
    auto picture = Picture();
    CallbackProbe done;
    // Applying at once sets the end state immediately and registers no notices.
    a->ApplyAnimation(picture, &done.record, true);
    EXPECT_EQ(picture->GetTransform().GetX(), 300.0f);
    EXPECT_EQ(picture->GetTransform().GetY(), 40.0f);
    EXPECT_EQ(picture->GetTransform().GetAlpha(), 0.25f);
    EXPECT_TRUE(a->m_callbacks.empty());
    EXPECT_EQ(a->m_state, GameplayAnimation::kIdle);
    EXPECT_EQ(a->m_done, nullptr);
    Ticks(60);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(picture->GetTransform().GetAlpha(), 0.25f);
    // The last frame, drawn at quarter opacity on black.
    (void)Shown(*picture);
    // Blue 255 at quarter opacity on black is about 64. The move ends at (300, 40), so the pixel
    // sits 4 pixels inside the frame.
    EXPECT_NEAR(Pixel(304, 44).Blue(), 64, 3);
    EXPECT_EQ(Pixel(304, 44).Red(), 0);
}

// The done notice starts the same animation again, ten runs in all: every
// run must finish, and the picture must never hold a freed notice.
TEST_F(AnimationTest, AChainFromDoneToTheSameAnimation)
{
    // One script changes only frames; the other also has a fade and a move that end at different
    // times.
    for (char const* lua : {"{ animation = 'once', framespeed = 50 }",
                            "{ fade = { beginopacity = 1, endopacity = 0, duration = 60 },"
                            "  move = { endx = 10, duration = 30 }, animation = 'once', framespeed = 20 }"}) {
        SCOPED_TRACE(lua);
        auto a = Animation(lua);
        auto picture = Picture();
        CallbackProbe done;
        int runs = 1;
        std::vector<unsigned int> statesAfterRestart;
        // The notice restarts the animation from within itself until ten runs have started.
        done.then = [&] {
            if (runs == 10)
                return;
            ++runs;
            a->ApplyAnimation(picture, &done.record, false);
            statesAfterRestart.push_back(a->m_state);
        };
        a->ApplyAnimation(picture, &done.record, false);
        // 200 ticks make 3200 ms, which the test expects to hold all ten runs.
        Ticks(200);
        EXPECT_EQ(runs, 10);
        EXPECT_EQ(done.calls, 10);
        // Each of the nine restarts made inside the notice leaves the state running.
        EXPECT_EQ(statesAfterRestart, std::vector<unsigned int>(9, GameplayAnimation::kRunning));
        EXPECT_EQ(a->m_state, GameplayAnimation::kIdle);
        EXPECT_TRUE(a->m_callbacks.empty());
    }
}

// Applying at once from the done notice starts no run: the finished one
// still ends, and the picture shows the end state.
TEST_F(AnimationTest, ADoneNoticeThatAppliesAtOnce)
{
    auto a = Animation("{ animation = 'once', framespeed = 50, fade = { endopacity = 0.5, duration = 100 } }");
    auto picture = Picture();
    CallbackProbe done;
    // The notice applies the end state at once, with no callback.
    done.then = [&] { a->ApplyAnimation(picture, nullptr, true); };
    a->ApplyAnimation(picture, &done.record, false);
    Ticks(20);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(a->m_state, GameplayAnimation::kIdle);
    EXPECT_TRUE(a->m_callbacks.empty());
    EXPECT_EQ(picture->GetTransform().GetAlpha(), 0.5f);
}

// Started again while its first run's move still runs: the first run's
// notices may still be called by the picture, late, and must do nothing.
TEST_F(AnimationTest, RestartsWhileActionsStillRun)
{
    // The move lasts 300 ms; the fade waits 150 ms and then lasts 100 ms.
    char const* const lua = "{ move = { endx = 200, duration = 300 }, fade = { endopacity = 1, duration = 100,"
                            "  initialdelay = 150 } }";
    enum Restart { kAgain, kAtOnce, kOtherPicture, kDestroyed };
    for (Restart how : {kAgain, kAtOnce, kOtherPicture, kDestroyed}) {
        SCOPED_TRACE(int(how));
        auto a = Animation(lua);
        auto picture = Picture();
        std::shared_ptr<AnimatedBitmap> const other = Picture();
        CallbackProbe first, second;
        a->ApplyAnimation(picture, &first.record, false);
        // 5 ticks make 80 ms, so the fade's delay has not yet run out.
        Ticks(5);  // the move runs, the fade still counts down
        switch (how) {
        case kAgain:
            a->ApplyAnimation(picture, &second.record, false);
            break;
        case kAtOnce:
            a->ApplyAnimation(picture, nullptr, true);
            break;
        case kOtherPicture:
            a->ApplyAnimation(other, &second.record, false);
            break;
        case kDestroyed:
            // Destroys the animation while the picture's actions may still call its notices.
            a.reset();
            break;
        }
        Ticks(60);
        // In no restart kind is the first run's probe ever called.
        EXPECT_EQ(first.calls, 0);
        if (how == kAgain || how == kOtherPicture) {
            EXPECT_EQ(second.calls, 1);
            EXPECT_EQ(a->m_state, GameplayAnimation::kIdle);
        }
        if (how == kAtOnce) {
            // Applying at once leaves the state alone, and the old notices are spent.
            EXPECT_EQ(a->m_state, GameplayAnimation::kRunning);
            // The first run's notices are spent, so none count as fired.
            EXPECT_EQ(a->m_fired, 0u);
        }
    }
}

}  // namespace
}  // namespace adventuretest
