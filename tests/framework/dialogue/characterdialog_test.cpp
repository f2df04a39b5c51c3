// Character dialogues: construction (layout, voice name, fitting, fatal
// tables), the phases of a line on hand-driven ticks, and both sides drawn
// on a real offscreen frame.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "nblib/render/textsprite.h"
#include "tests/framework/screens/dialog_fixture.h"

namespace frameworktest {
namespace {

float PosX(TDrawSpec const& s) { return s.mMatrix.m[2][0]; }
float PosY(TDrawSpec const& s) { return s.mMatrix.m[2][1]; }

// Where the parts of a dialogue land on the screen, from the Part's
// examples: the portrait's bottom-left corner at rest, the bubble's centre
// and the text box's centre.
TEST_F(DialogTest, LayoutOfBothSides)
{
    struct Case {
        char const* character;
        float portraitX, portraitY;
        float bubbleX, bubbleY;  // centre, absolute
        float textX, textY;      // centre, absolute
        bool flipped;
    } const cases[] = {
        // Bubble centre: (bubblex + Wb/2, y + bubbley - Hp - Hb/2) from the portrait's
        // placement; text centre textx right of the bubble's left edge.
        {"hero", 0, 600, 350, 100, 310, 90, false},
        // Right: the portrait against the right edge, the bubble mirrored and
        // moved left by its width, the text textx left of its right edge.
        {"sage", 500, 600, 650, 100, 690, 90, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.character);
        auto d = Dialog(std::string("{ image = '") + c.character + "', text = 'HI' }");
        ASSERT_TRUE(d->IsUsable());
        EXPECT_EQ(d->m_left, !c.flipped);
        EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), c.portraitX);
        EXPECT_FLOAT_EQ(PosY(d->m_portraitPlacement), c.portraitY);
        EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement) + PosX(d->m_bubblePlacement), c.bubbleX);
        EXPECT_FLOAT_EQ(PosY(d->m_portraitPlacement) + PosY(d->m_bubblePlacement), c.bubbleY);
        TDrawSpec const& text = d->m_textSprite->mDrawSpec;
        EXPECT_FLOAT_EQ(c.bubbleX + PosX(text), c.textX);
        EXPECT_FLOAT_EQ(c.bubbleY + PosY(text), c.textY);
        EXPECT_EQ((d->m_bubbleSprite->mDrawSpec.mFlags & kDrawFlipH) != 0, c.flipped);
        EXPECT_EQ(d->m_portraitSprite->mDrawSpec.mCenter.y, 400.0f);
        EXPECT_NE(d->m_portraitSprite->mDrawSpec.mFlags & kDrawUseCenter, 0u);
        EXPECT_EQ(d->m_textSprite->GetText(), str("HI"));  // no string table: the id itself
    }
}

TEST_F(DialogTest, BothSidesOnPixels)
{
    auto hero = Dialog("{ image = 'hero' }");
    auto sage = Dialog("{ image = 'sage' }");
    ClearScreen(TColor{1, 1, 1, 1});
    Frame([&] {
        for (CharacterDialog* d : {hero.get(), sage.get()}) {
            d->m_shown = d->m_bubbleShown = true;
            d->Draw(TDrawSpec());
        }
    });
    struct {
        int x, y;
        uint32_t colour;
    } const probes[] = {
        {5, 595, 0xFFDC2828},   {295, 205, 0xFFDC2828}, {305, 300, 0xFFFFFFFF},  // hero: 0..300 x 200..600
        {795, 595, 0xFF2828DC}, {505, 205, 0xFF2828DC}, {495, 300, 0xFFFFFFFF},  // sage: 500..800
        {255, 145, 0xFF28DC28}, {445, 55, 0xFF28DC28},  {350, 45, 0xFFFFFFFF},   // left bubble 250..450 x 50..150
        {555, 145, 0xFF28DC28}, {745, 55, 0xFF28DC28},  {540, 100, 0xFFFFFFFF},  // right bubble 550..750
    };
    for (auto const& p : probes)
        EXPECT_EQ(Pixel(p.x, p.y).mValue, p.colour) << p.x << ", " << p.y;

    // Unshown: nothing at all.
    ClearScreen(TColor{1, 1, 1, 1});
    hero->m_shown = false;
    Frame([&] { hero->Draw(TDrawSpec()); });
    EXPECT_EQ(Pixel(5, 595).mValue, 0xFFFFFFFFu);
}

TEST_F(DialogTest, VoiceNameTakesTheGroup)
{
    struct {
        char const* sound;
        int group;
        char const* added;
    } const cases[] = {
        {"hello", 0, "add hello"},
        {"hello", 1000, "add hello?group=1000"},
        {"hello?volume=50", 1001, "add hello?volume=50group=1001"},
        {"a?b?c", 7, "add a?b?cgroup=7"},
        {"hello", -3, "add hello?group=-3"},
    };
    for (auto const& c : cases) {
        std::string shared = kShared;
        shared.replace(shared.find("groupid = 0"), 11, "groupid = " + std::to_string(c.group) + ".75");
        m_audio.log.clear();
        auto d = Dialog(std::string("{ image = 'hero', sound = '") + c.sound + "' }", shared.c_str());
        ASSERT_FALSE(m_audio.log.empty());
        EXPECT_EQ(m_audio.log.front(), c.added);
        EXPECT_NE(d->m_voice, 0u);
    }

    // A voice that cannot be added is reported, not fatal: the line is silent.
    testing::internal::CaptureStderr();
    auto d = Dialog("{ image = 'hero', sound = 'missing' }");
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ERROR:Cannot load sound 'missing'.   FILE:characterdialog.cpp LINE:55"), std::string::npos)
        << said;
    EXPECT_EQ(d->m_voice, 0u);
    EXPECT_TRUE(d->IsUsable());
}

TEST_F(DialogTest, MissingTablesAreFatalAndLeaveTheDialogueInert)
{
    struct {
        char const* shared;
        char const* image;
        char const* said;
    } const cases[] = {
        {"{ hero = { font = {} } }", "hero", "ERROR:infoTable   FILE:characterdialog.cpp LINE:62"},
        {"{ info = { bounds = {} } }", "hero", "ERROR:uniqueDialogTable   FILE:characterdialog.cpp LINE:70"},
        {"{ info = { bounds = {} }, hero = { } }", "hero", "ERROR:fontTable   FILE:characterdialog.cpp LINE:78"},
        {"{ info = { }, hero = { font = {} } }", "hero", "ERROR:bubbleBoundsTable   FILE:characterdialog.cpp LINE:86"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.said);
        testing::internal::CaptureStderr();
        auto d = Dialog(std::string("{ image = '") + c.image + "' }", c.shared);
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_FALSE(d->IsUsable());
        Callback cb;
        d->ShowDialog(&cb);
        d->ShowDialogWait();
        d->ContinueDialog(&cb);
        d->HideDialog();
        EXPECT_FALSE(d->m_shown);
        EXPECT_FALSE(d->m_bubbleShown);
        EXPECT_EQ(m_manager->GetGroupCount(), 0u);
        ClearScreen(TColor{1, 1, 1, 1});
        d->m_shown = true;  // even forced, nothing is drawn
        Frame([&] { d->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(5, 595).mValue, 0xFFFFFFFFu);
    }

    // A texture that did not load counts as 0 x 0.
    std::string shared = kShared;
    shared.replace(shared.find("'hero.png'"), 10, "'gone.png'");
    auto d = Dialog("{ image = 'hero' }", shared.c_str());
    EXPECT_TRUE(d->IsUsable());
    EXPECT_EQ(d->m_portraitSprite->mDrawSpec.mCenter.y, 0.0f);
}

// The largest line height from the start down to 4 at which the text fits.
TEST_F(DialogTest, TextIsFittedNeverBelowFour)
{
    struct {
        char const* text;
        int start;
    } const cases[] = {
        {"HI", 20},
        {"ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN", 20},
        {"ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN "
         "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN", 20},
        {nullptr, 20},  // far too much: see below
        {"ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN", 4},
        {"ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN", 3},
    };
    auto overflows = [](char const* text, int height) {
        auto probe = TTextSprite::Create(160, 60, 1, "fonts/box.mvec", static_cast<unsigned int>(height),
                                         TColor{0, 0, 0, 1}, 0);
        probe->SetText(str(text));
        return probe->GetMaxScroll(TDrawSpec()) != 0;
    };
    std::string flood;
    for (int i = 0; i < 3000; ++i)
        flood += i % 100 == 99 ? ' ' : 'W';
    std::vector<unsigned int> fitted;
    for (auto c : cases) {
        if (!c.text)
            c.text = flood.c_str();
        SCOPED_TRACE(c.text);
        std::string shared = kShared;
        size_t at = shared.find("'fonts/box.mvec', 20");
        shared.replace(at, 20, "'fonts/box.mvec', " + std::to_string(c.start));
        auto d = Dialog(std::string("{ image = 'hero', text = '") + c.text + "' }", shared.c_str());
        unsigned int const h = d->m_lineHeight;
        fitted.push_back(h);
        if (c.start <= 4) {
            EXPECT_EQ(h, static_cast<unsigned int>(c.start));  // never changed
            continue;
        }
        EXPECT_GE(h, 4u);
        EXPECT_TRUE(h == 4 || !overflows(c.text, static_cast<int>(h)));
        if (h < static_cast<unsigned int>(c.start)) {
            EXPECT_TRUE(overflows(c.text, static_cast<int>(h) + 1));
        }
    }
    EXPECT_EQ(fitted[0], 20u);
    EXPECT_LT(fitted[1], 20u);
    EXPECT_LT(fitted[2], fitted[1]);
    EXPECT_EQ(fitted[3], 4u);
}

// A line's phases, tick by tick, with a fake voice.
class PhaseTest : public DialogTest {
protected:
    static void Called(void* context, TM_Transform* transform)
    {
        auto* self = static_cast<PhaseTest*>(context);
        self->m_calls.push_back(transform);
    }
    // Ticks until the condition holds (at most a second).
    template <class F>
    void Until(F const& done)
    {
        for (int i = 0; i < 64 && !done(); ++i)
            Tick();
        ASSERT_TRUE(done());
    }

    Callback m_callback{this, &PhaseTest::Called};
    std::vector<TM_Transform*> m_calls;
};

TEST_F(PhaseTest, SpokenLine)
{
    auto d = Dialog("{ image = 'hero', sound = 'voice' }");
    unsigned int const voice = m_audio.Id("voice");
    d->ShowDialog(&m_callback);
    // The portrait jumps to the slide's start at once.
    EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), -300.0f);
    EXPECT_TRUE(d->m_shown);
    EXPECT_FALSE(d->m_bubbleShown);
    Tick();
    d->StopDialog();  // sliding in: nothing
    float previous = PosX(d->m_portraitPlacement);
    Until([&] {
        EXPECT_GE(PosX(d->m_portraitPlacement), previous);
        previous = PosX(d->m_portraitPlacement);
        return d->m_bubbleShown;
    });
    EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), 0.0f);
    EXPECT_FLOAT_EQ(PosY(d->m_portraitPlacement), 600.0f);
    Tick();
    d->StopDialog();  // fading in: nothing
    EXPECT_GT(d->m_bubblePlacement.mAlpha, 0.0f);
    Until([&] { return d->m_speaking; });
    EXPECT_FLOAT_EQ(d->m_bubblePlacement.mAlpha, 1.0f);
    EXPECT_EQ(m_audio.log.back(), "play " + std::to_string(voice));
    Ticks(5);
    EXPECT_TRUE(d->m_speaking);

    // A voice quicker than the line's reading time (two seconds, at the
    // least): the line stays up, at full strength, until that has passed.
    m_audio.Finish(voice);
    EXPECT_FALSE(d->m_speaking);
    EXPECT_TRUE(d->m_reading);
    Ticks(2000 / 16 - 12);
    EXPECT_TRUE(d->m_bubbleShown);
    EXPECT_FLOAT_EQ(d->m_bubblePlacement.mAlpha, 1.0f);
    EXPECT_TRUE(m_calls.empty());
    Until([&] { return !d->m_bubbleShown; });
    EXPECT_FLOAT_EQ(d->m_bubblePlacement.mAlpha, 0.0f);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0], d->GetPortraitTransform());
    EXPECT_TRUE(d->m_shown);  // shown without bubble
    EXPECT_FALSE(d->m_finished);
    Ticks(20);
    EXPECT_EQ(m_calls.size(), 1u);  // once

    // Hidden: slides out and is back at rest, finished.
    d->HideDialog();
    Until([&] { return d->m_finished; });
    EXPECT_FALSE(d->m_shown);
    EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), 0.0f);
    // ... so the next slide-in starts from the same place.
    d->ShowDialog(nullptr);
    EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), -300.0f);
    EXPECT_FALSE(d->m_finished);
}

TEST_F(PhaseTest, RightHandSlideAndLeaveOnComplete)
{
    auto d = Dialog("{ image = 'sage', sound = 'voice', leaveoncomplete = true }");
    d->ShowDialog(&m_callback);
    EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), 800.0f);
    Until([&] { return d->m_speaking; });
    EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), 500.0f);

    // The click cuts the voice and the bubble fades out at once.
    d->StopDialog();
    EXPECT_EQ(m_audio.log.back(), "stop " + std::to_string(m_audio.Id("voice")));
    EXPECT_FALSE(d->m_speaking);
    Until([&] { return !d->m_bubbleShown; });
    EXPECT_TRUE(m_calls.empty());  // leaving: the callback waits for the slide
    EXPECT_TRUE(d->m_shown);
    Tick();
    EXPECT_GT(PosX(d->m_portraitPlacement), 500.0f);
    Until([&] { return d->m_finished; });
    EXPECT_EQ(m_calls.size(), 1u);
    EXPECT_FALSE(d->m_shown);
    EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), 500.0f);  // back at rest
}

// A voice longer than the line's reading time decides: the line stays up
// until it has ended, and goes as it ends.
TEST_F(PhaseTest, SpokenLineOutlastingItsReadingTimeEndsWithTheVoice)
{
    auto d = Dialog("{ image = 'hero', sound = 'voice' }");
    unsigned int const voice = m_audio.Id("voice");
    d->ShowDialog(&m_callback);
    Until([&] { return d->m_speaking; });
    Ticks(2000 / 16 + 20);
    EXPECT_FALSE(d->m_reading) << "read by now";
    EXPECT_TRUE(d->m_speaking);
    EXPECT_TRUE(d->m_bubbleShown);
    EXPECT_FLOAT_EQ(d->m_bubblePlacement.mAlpha, 1.0f);
    m_audio.Finish(voice);
    Tick();
    EXPECT_LT(d->m_bubblePlacement.mAlpha, 1.0f) << "fading out as the voice ends";
    Until([&] { return !d->m_bubbleShown; });
    EXPECT_EQ(m_calls.size(), 1u);
}

// A line without a voice is read: it stays up at full strength for its
// reading time (two seconds at the least), says nothing when it has no
// voice at all, and a click or a pause acts on the wait as on a voice.
TEST_F(PhaseTest, LineWithoutVoiceStaysUpForItsReadingTime)
{
    struct Case {
        char const* line;
        bool quiet;  // nothing on standard error
        char const* act;  // "" waits; "click" cuts it short; "pause" holds it
    } const cases[] = {
        {"{ image = 'hero' }", true, ""},
        {"{ image = 'hero', sound = '' }", true, ""},
        {"{ image = 'hero', sound = 'missing' }", false, ""},
        {"{ image = 'hero' }", true, "click"},
        {"{ image = 'hero' }", true, "pause"},
    };
    constexpr int kReadingTicks = 2000 / 16;
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + c.act);
        m_calls.clear();
        m_audio.log.clear();
        testing::internal::CaptureStderr();
        auto d = Dialog(c.line);
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.empty(), c.quiet) << said;
        EXPECT_EQ(d->m_voice, 0u);
        for (std::string const& call : m_audio.log)
            EXPECT_EQ(call.rfind("add ", 0), 0u) << "no voice is played, stopped or paused: " << call;

        d->ShowDialog(&m_callback);
        Until([&] { return d->m_reading; });
        EXPECT_FLOAT_EQ(d->m_bubblePlacement.mAlpha, 1.0f);
        if (std::string(c.act) == "click") {
            d->StopDialog();
            EXPECT_FALSE(d->m_reading);
            Until([&] { return !d->m_bubbleShown; });
            EXPECT_EQ(m_calls.size(), 1u);
            continue;
        }
        if (std::string(c.act) == "pause") {
            d->Pause();
            Ticks(kReadingTicks * 2);
            EXPECT_TRUE(d->m_reading) << "a paused line waits";
            d->Resume();
        }
        Ticks(kReadingTicks - 2);
        EXPECT_TRUE(d->m_reading);
        EXPECT_TRUE(d->m_bubbleShown);
        EXPECT_FLOAT_EQ(d->m_bubblePlacement.mAlpha, 1.0f) << "up at full strength while read";
        EXPECT_TRUE(m_calls.empty());
        Until([&] { return !d->m_bubbleShown; });
        EXPECT_FALSE(d->m_reading);
        EXPECT_EQ(m_calls.size(), 1u);
        for (std::string const& call : m_audio.log)
            EXPECT_EQ(call.rfind("add ", 0), 0u) << call;
    }
}

TEST_F(PhaseTest, WaitContinueAndPause)
{
    auto d = Dialog("{ image = 'hero', sound = 'voice' }");
    d->ShowDialogWait();
    Ticks(30);
    EXPECT_TRUE(d->m_shown);
    EXPECT_FALSE(d->m_bubbleShown);  // waits without a bubble
    EXPECT_FLOAT_EQ(PosX(d->m_portraitPlacement), 0.0f);
    d->ContinueDialog(&m_callback);
    EXPECT_TRUE(d->m_bubbleShown);
    Until([&] { return d->m_speaking; });

    std::string const id = std::to_string(m_audio.Id("voice"));
    d->Pause();
    EXPECT_EQ(m_audio.log.back(), "pause " + id);
    d->StopDialog();  // the fade-out starts, but the dialogue's transforms are paused
    d->Resume();
    EXPECT_EQ(m_audio.log.back(), "stop " + id);  // no longer speaking: no resume of the voice
    Until([&] { return !d->m_bubbleShown; });
    EXPECT_EQ(m_calls.size(), 1u);
}

TEST_F(PhaseTest, SwapHandsOverAndKeepsTheSuccessor)
{
    auto a = Dialog("{ image = 'hero', sound = 'va' }");
    auto c = Dialog("{ image = 'hero', sound = 'vc' }");
    a->ShowDialog(&m_callback);
    Until([&] { return a->m_speaking; });
    Callback other{this, &PhaseTest::Called};
    a->SwapWithDialog(c.get(), &other);
    EXPECT_FALSE(a->m_shown);
    EXPECT_FALSE(a->m_bubbleShown);
    EXPECT_TRUE(c->m_shown);
    EXPECT_TRUE(c->m_bubbleShown);
    EXPECT_FLOAT_EQ(PosX(c->m_portraitPlacement), 0.0f);  // at rest: no slide
    EXPECT_EQ(a->m_successor, c.get());
    Until([&] { return c->m_speaking; });

    // A later fade-out of a's bubble hands over to c again.
    c->StopDialog();
    Until([&] { return !c->m_bubbleShown; });
    EXPECT_EQ(m_calls.size(), 1u);  // c's callback; a's was dropped
    a->m_shown = true;
    a->FadeInBubble();
    Until([&] { return a->m_speaking; });
    c->m_shown = false;
    a->StopDialog();
    Until([&] { return c->m_bubbleShown; });
    EXPECT_FALSE(a->m_shown);
    EXPECT_TRUE(c->m_shown);
}

// A voice that another holder keeps loaded outlives the dialogue: its
// callback must not reach the dialogue once it is gone.
TEST_F(PhaseTest, DestroyedDialogueDetachesItsVoiceCallback)
{
    auto d = Dialog("{ image = 'hero', sound = 'voice' }");
    d->ShowDialog(nullptr);
    Until([&] { return d->m_speaking; });
    unsigned int const voice = m_audio.Id("voice");
    ASSERT_EQ(m_audio.playing.count(voice), 1u);
    d.reset();
    EXPECT_EQ(m_audio.playing.count(voice), 0u);  // detached before the release
    EXPECT_EQ(m_audio.log.back(), "release " + std::to_string(voice));
}

}  // namespace
}  // namespace frameworktest
