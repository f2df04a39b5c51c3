// The meditation minigame and its statues: building (and the reports of
// missing tables), the guess count held to the images there are, the
// seeded targets against a reference generator and their never repeating,
// matches and wrong clicks, the old man's sway adding up to nothing, pause,
// the statue's glow cycle, and its additive pass read back offscreen.
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/settings.h"
#include "framework/motion/transformmanager.h"
#include "framework/widgets/animatedbitmap.h"
#include "framework/widgets/qfbutton.h"
#include "game/minigames/minigamemeditate.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/render/animsprite.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"
#include "tests/game/minigames/described_fixture.h"
#include "tests/support/errorlog.h"

namespace {

// Counts the finales that start.
class MeditateProbe : public MinigameMeditate {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "MeditateProbe"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameMeditate::IsKindOf(id); }
    // Counts before calling the base, and only while m_completed is false, so a finale started
    // after completion is not counted again.
    void StartFinale(bool skipped) override
    {
        if (!m_completed)
            ++m_finales;
        MinigameMeditate::StartFinale(skipped);
    }
    int m_finales = 0;
};

// Factory handed to the window-class registry so the probe can be built by its type name.
TWindow* MeditateProbeDynamicCreate() { return new MeditateProbe(); }
intptr_t MeditateProbe::ClassId()
{
    // The function-local static registers the class once, on the first call; later calls return
    // the same id.
    static intptr_t const id = nbRegisterWindowClass("MeditateProbe", &MeditateProbeDynamicCreate);
    return id;
}

// Statue frames: 200 x 200 pictures, transparent but for a band of rows
// [40 i, 40 i + 60): neighbours overlap by 20 rows. Placed at (100, 100).
constexpr int kStatueX = 100, kStatueY = 100;
constexpr unsigned int kStatueColours[] = {0xff804020, 0xff208040, 0xff402080, 0xff808020};
// Example for statue 1: band rows 40..99, statue 0 covers up to 59 and statue 2 starts at 80, so
// rows 60..79 are its own; OwnRow(1) is 100 + 70 = 170, and SharedRow(1) is 145, inside statue 0's
// band too.
int BandTop(int i) { return 40 * i; }
// A row of statue i's band that no other statue covers.
int OwnRow(int i) { return kStatueY + BandTop(i) + 30; }
// The first row of statue i's band, shared with statue i - 1.
int SharedRow(int i) { return kStatueY + BandTop(i) + 5; }

// The set-up draw, then a new target for every entrance.
std::vector<unsigned int> ReferenceTargets(unsigned int seed, unsigned int images, unsigned int count)
{
    // Sets up the same draw the meditation minigame is expected to make from a seed, so the test
    // can compare its targets without reading them back from the object under test.
    std::mt19937 mt(seed);
    auto draw = [&] {
        // The two declarators run in order, so a always takes the first output; a keeps 27 bits
        // and b 26, and a * 67108864 + b fills 53 bits, so the division gives u in [0, 1).
        unsigned long long const a = mt() >> 5, b = mt() >> 6;
        double const u = static_cast<double>(a * 67108864ull + b) / 9007199254740992.0;
        // Maps u onto 1..images; with images = 4, u = 0.6 gives 1 + 2 = 3, and u just under 1
        // gives 4.
        return 1 + static_cast<unsigned int>(u * images);
    };
    // Thrown away to stand in for the set-up draw, which the minigame makes but does not record in
    // m_usedTargets.
    draw();
    std::vector<unsigned int> targets;
    while (targets.size() < count) {
        unsigned int t = draw();
        // Redraws until the value is new, so count must not exceed images or this loop never ends;
        // with count equal to images the targets are a permutation of 1..images.
        while (std::find(targets.begin(), targets.end(), t) != targets.end())
            t = draw();
        targets.push_back(t);
    }
    return targets;
}

class MeditateTest : public minigametest::DescribedTest {
protected:
    MeditateTest() : DescribedTest("meditate")
    {
        std::vector<hudtest::FlatFrame> statues;
        for (int i = 0; i < 4; ++i)
            statues.push_back({200, 200, 0, 0, 0x00000000u, BandTop(i), BandTop(i) + 60, kStatueColours[i]});
        WriteAnimation("med/statues", statues);
        std::vector<hudtest::FlatFrame> gramps;
        // Five frames of distinct colours for the old man's animation.
        for (unsigned int c : {0xffe0e0e0u, 0xff800000u, 0xff008000u, 0xff000080u, 0xff808000u})
            gramps.push_back({40, 40, 0, 0, c});
        WriteAnimation("med/gramps", gramps);
        locationtest::WriteFlatPng(root / "assets", "med/candle.png", 0xffffc040, 10, 20);
        locationtest::WriteFlatPng(root / "assets", "med/overlay.png", 0xff404040, 10, 10);
        WriteSounds({"float"});
        parts["candles"] = "candles = { image = 'med/candle.png', x = 600, y = 100 }";
        // hilighttime becomes each statue's m_glowTime of 160 ms, which the glow tests rely on for
        // ten 16 ms ticks up and ten down.
        parts["buddha"] = "buddha = { image = 'med/statues', x = 100, y = 100, hilighttime = 160 }";
        // floatdistance 0 keeps him still vertically so only the sway changes his x; the pause
        // test overrides this.
        parts["gramps"] = "gramps = { image = 'med/gramps', x = 500, y = 300, fadetime = 400, wiggletime = 80, "
                          "wigglecount = 2, wiggledistance = 10, floatdistance = 0, floattime = 500 }";
        parts["overlay"] = "overlay = { image = 'med/overlay.png', x = 700, y = 500 }";
        // Four images and four guesses: four matches end the game.
        parts["counts"] = "maximages = 4, numofguesses = 4";
        parts["soundfloat"] = "soundfloat = { sounds = { 'float' }, delay = 5000 }";
    }

    // The second argument goes straight to BuildAs; the target test passes its seed through it.
    MeditateProbe* Build(unsigned int now = 0) { return BuildAs<MeditateProbe>("MeditateProbe", now); }
    // In play, no dialog hook, with the old man waiting.
    MeditateProbe* BuildWaiting(unsigned int now = 0)
    {
        MeditateProbe* m = Build(now);
        if (!m)
            return nullptr;
        StartPlaying(m);
        // Returns null rather than a half-started minigame if he never reaches the waiting state.
        return Until(m, [m] { return m->m_grampsState == MinigameMeditate::kGrampsWaiting; }) ? m : nullptr;
    }

    // Moves the global mouse position that the statues read for hovering.
    static void MouseAt(int x, int y) { Settings::m_instance->m_mousePosition = TPoint{x, y}; }
    // A click on the statue showing what he wants.
    static bool ClickTarget(MinigameMeditate* m)
    {
        // m_target is 1-based, so the statue is target - 1; x + 50 lies inside the 200-wide statue
        // at x = 100.
        return m->OnMouseDown(TPoint{kStatueX + 50, OwnRow(static_cast<int>(m->m_target) - 1)});
    }
    static float GrampsX(MinigameMeditate* m) { return m->m_grampsTransform.GetX(); }
    static float GrampsAlpha(MinigameMeditate* m) { return m->m_grampsSprite->mDrawSpec.mAlpha; }
};

TEST_F(MeditateTest, TheTableRowMakesTheMinigameAndItsKeysAreKnown)
{
    harness->Run([this](GameHarness&) {
        // Registration lets the Lua row create the window by its type name.
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        modal = PushModal("rows");
        Lua(Description("MinigameMeditate").c_str());
        TWindow* made = modal->GetChildWindow(str("meditate"), -1);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetTypeName(), "MinigameMeditate");
        EXPECT_TRUE(made->IsKindOf(MinigameMeditate::ClassId()));
        EXPECT_TRUE(made->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(made->IsKindOf(QFButton::ClassId()));
        EXPECT_EQ(MinigameMeditate::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameMeditate")));

        auto* m = static_cast<MinigameMeditate*>(made);
        ASSERT_EQ(m->m_statues.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m->m_statues[i]->m_sprite->GetCurrentFrame(), i);
        EXPECT_EQ(m->m_statues[0]->m_glowTime, 160u);
        EXPECT_EQ(m->m_matchesLeft, 4u);
        EXPECT_GE(m->m_target, 1u);
        EXPECT_LE(m->m_target, 4u);
        EXPECT_TRUE(m->m_usedTargets.empty());  // the set-up draw is not remembered
        EXPECT_EQ(m->m_grampsState, unsigned(MinigameMeditate::kGrampsUnseen));
        EXPECT_FLOAT_EQ(GrampsAlpha(m), 0.0f);
        EXPECT_FLOAT_EQ(GrampsX(m), 500.0f);
        EXPECT_EQ(m->m_wiggleCount, 2u);
        ASSERT_NE(m->m_soundFloat, nullptr);
        ASSERT_NE(m->m_candles, nullptr);

        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameMeditate");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "Minigame");
        for (char const* key : {"candles", "buddha", "gramps", "overlay", "soundfloat", "maximages", "numofguesses"})
            EXPECT_NE(nbFindDescriptionKey(*schema, key), nullptr) << key;
        for (char const* nested : {"MinigameMeditate.buddha", "MinigameMeditate.gramps", "MinigameMeditate.overlay"})
            EXPECT_NE(nbFindDescriptionSchema(nested), nullptr) << nested;
    });
}

TEST_F(MeditateTest, TheFirstMissingTableIsReportedAndNothingMoreIsBuilt)
{
    for (char const* part : {"candles", "buddha", "gramps", "overlay"}) {
        SCOPED_TRACE(part);
        auto const saved = parts;
        // Clears the table under test plus the later overlay, so each pass has two missing and
        // checks that only the first is reported.
        parts[part].clear();
        parts["overlay"].clear();  // a later one missing too: only the first is told
        Restart();
        harness->Run([this, part](GameHarness&) {
            MeditateProbe* m = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { m = Build(); });
            ASSERT_NE(m, nullptr);
            std::string const message = std::string("Cannot find '") + part + "' table in MinigameMeditate!";
            EXPECT_NE(log.find(message), std::string::npos) << log;
            // The first and last positions match only if the message text appears just once.
            EXPECT_EQ(log.find("in MinigameMeditate!"), log.rfind("in MinigameMeditate!")) << log;
            EXPECT_TRUE(m->m_broken);
            EXPECT_TRUE(m->m_statues.empty());
            EXPECT_EQ(m->m_soundFloat, nullptr);
            // Forces play on the broken instance to show that animating it does nothing and the
            // old man never appears.
            m->m_state = kMinigamePlaying;
            EXPECT_TRUE(m->OnTaskAnimate());
            EXPECT_EQ(m->m_grampsState, unsigned(MinigameMeditate::kGrampsUnseen));
        });
        // Restores the full parts so the next pass starts from a complete description.
        parts = saved;
    }
}

TEST_F(MeditateTest, TheGuessCountIsHeldToTheImagesThereAre)
{
    // numofguesses is held to 1..maximages, a missing count reads as 0, and maximages is held to
    // 1000.
    struct Case {
        char const* counts;
        unsigned int matches;
        char const* logged;  // null: nothing told
    } const cases[] = {
        {"maximages = 4, numofguesses = 2", 2, nullptr},
        {"maximages = 4, numofguesses = 0", 1, "'numofguesses' 0 held to 1"},
        {"maximages = 4", 1, "'numofguesses' 0 held to 1"},
        {"maximages = 4, numofguesses = 9", 4, "'numofguesses' 9 held to 4"},
        {"maximages = 0, numofguesses = 3", 0, "'maximages' is 0"},
        // Each image is a statue: a count past a thousand is held there.
        {"maximages = 5000, numofguesses = 2", 2, "'maximages' 5000 held to 1000"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.counts);
        parts["counts"] = c.counts;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MeditateProbe* m = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { m = Build(); });
            ASSERT_NE(m, nullptr);
            EXPECT_FALSE(m->m_broken);
            EXPECT_EQ(m->m_matchesLeft, c.matches);
            if (c.logged) {
                EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            } else {
                // Without an expected message, nothing naming the minigame may be logged at all.
                EXPECT_EQ(log.find("MinigameMeditate"), std::string::npos) << log;
            }
        });
    }
    // With no images the old man still comes (his draws end), nothing can
    // be matched, and the skip ends it.
    parts["counts"] = "maximages = 0, numofguesses = 3";
    Restart();
    harness->Run([this](GameHarness&) {
        MeditateProbe* m = BuildWaiting();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->m_statues.empty());
        // No statues, so a click where statue 0 would be matches nothing.
        EXPECT_FALSE(m->OnMouseDown(TPoint{kStatueX + 50, OwnRow(0)}));
        m->SkipMinigame();
        EXPECT_EQ(m->m_finales, 1);
        EXPECT_TRUE(m->m_skipped);
    });
}

TEST_F(MeditateTest, TheTargetsFollowTheSeededGeneratorAndNeverRepeat)
{
    // Seeds across the unsigned range, up to one above two to the 31st.
    for (unsigned int seed : {70000u, 123456u, 4000000000u}) {
        SCOPED_TRACE(seed);
        Restart();
        harness->Run([this, seed](GameHarness&) {
            MeditateProbe* m = BuildWaiting(seed);
            ASSERT_NE(m, nullptr);
            // Four images and four turns: the expected list uses each of 1..4 once.
            std::vector<unsigned int> const expected = ReferenceTargets(seed, 4, 4);
            for (unsigned int turn = 0; turn < 4; ++turn) {
                ASSERT_EQ(m->m_grampsState, unsigned(MinigameMeditate::kGrampsWaiting)) << turn;
                EXPECT_EQ(m->m_target, expected[turn]) << turn;
                ASSERT_TRUE(ClickTarget(m)) << turn;
                // After the fourth match he does not come back; the finale starts instead.
                if (turn < 3) {
                    ASSERT_TRUE(Until(m, [m] { return m->m_grampsState == MinigameMeditate::kGrampsWaiting; }));
                }
            }
            EXPECT_EQ(m->m_usedTargets, expected);
            EXPECT_EQ(m->m_finales, 1);
            EXPECT_FALSE(m->m_skipped);
            EXPECT_EQ(m->m_state, unsigned(kMinigameFinale));
        });
    }
}

TEST_F(MeditateTest, OnlyAClickOnTheWantedStatueWhileHeWaitsCounts)
{
    harness->Run([this](GameHarness&) {
        MeditateProbe* m = BuildWaiting();
        ASSERT_NE(m, nullptr);
        unsigned int const target = m->m_target;
        int const wanted = static_cast<int>(target) - 1;
        // A neighbour, wrapping 3 to 0, so it is always a different statue.
        int const other = (wanted + 1) % 4;
        auto const unchanged = [&] {
            EXPECT_EQ(m->m_matchesLeft, 4u);
            EXPECT_EQ(m->m_target, target);
            EXPECT_EQ(m->m_grampsState, unsigned(MinigameMeditate::kGrampsWaiting));
        };
        // Misses must not touch the float sound's countdown.
        int const countdown = m->m_soundFloat->GetCountdown();
        EXPECT_FALSE(m->OnMouseDown(TPoint{kStatueX + 50, OwnRow(other)}));
        // x = 350 is past the statue's right edge at 300, on the wanted statue's row.
        EXPECT_FALSE(m->OnMouseDown(TPoint{kStatueX + 250, OwnRow(wanted)}));  // beside it
        unchanged();
        EXPECT_EQ(m->m_soundFloat->GetCountdown(), countdown);
        // Where two statues overlap the first in the list is judged: the
        // shared rows of statues w and w + 1 belong to w.
        if (wanted < 3) {
            // Statue w + 1 does cover this point, yet the click is judged as statue w.
            EXPECT_TRUE(m->m_statues[wanted + 1]->HitTest(TPoint{kStatueX + 50, SharedRow(wanted + 1)}, m->m_windowSpec));
            EXPECT_TRUE(m->OnMouseDown(TPoint{kStatueX + 50, SharedRow(wanted + 1)}));
        } else {
            // Statue 3's first rows are statue 2's: a click there misses 3.
            EXPECT_FALSE(m->OnMouseDown(TPoint{kStatueX + 50, SharedRow(3)}));
            // The miss on statue 3's shared row leaves the count, target and state as they were.
            unchanged();
            EXPECT_TRUE(ClickTarget(m));
        }
        EXPECT_EQ(m->m_matchesLeft, 3u);
        EXPECT_EQ(m->m_grampsState, unsigned(MinigameMeditate::kGrampsFading));
        // While he fades, or paused, nothing counts: not even his statue.
        Frames(m, 1);
        EXPECT_FALSE(m->OnMouseDown(TPoint{kStatueX + 50, OwnRow(wanted)}));
        ASSERT_TRUE(Until(m, [m] { return m->m_grampsState == MinigameMeditate::kGrampsWaiting; }));
        m->Pause();
        EXPECT_FALSE(ClickTarget(m));
        m->Resume();
        EXPECT_EQ(m->m_matchesLeft, 3u);
    });
}

TEST_F(MeditateTest, HisSwayAddsUpToNothingAndTheFirstEntranceHasNone)
{
    harness->Run([this](GameHarness&) {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        MeditateProbe* m = Build();
        ASSERT_NE(m, nullptr);
        m->StartMinigame();
        // Both start at his described x of 500 and widen as he moves.
        float lowest = 500.0f, highest = 500.0f;
        auto const watch = [&] {
            lowest = std::min(lowest, GrampsX(m));
            highest = std::max(highest, GrampsX(m));
            return m->m_grampsState == MinigameMeditate::kGrampsWaiting;
        };
        ASSERT_TRUE(Until(m, watch));
        EXPECT_FLOAT_EQ(lowest, 500.0f);  // the first entrance: no sway
        EXPECT_FLOAT_EQ(highest, 500.0f);
        EXPECT_FLOAT_EQ(GrampsAlpha(m), 1.0f);

        // A match: he sways as he fades out and again as he comes back
        // (each sway 20 + 2 x 2 x 40 + 20 ms, within his 400 ms fades),
        // swinging 10 pixels each way, and ends where he began.
        ASSERT_TRUE(ClickTarget(m));
        // At 16 ms a frame, 60 frames are 960 ms, enough for the 400 ms fade out plus the 400 ms
        // fade in.
        for (int i = 0; i < 60; ++i) {
            Frames(m);
            watch();
        }
        // Sampled once per frame, the extremes may fall short of the full 10 pixels by a little.
        EXPECT_NEAR(lowest, 490.0f, 1.5f);
        EXPECT_NEAR(highest, 510.0f, 1.5f);
        EXPECT_NEAR(GrampsX(m), 500.0f, 0.01f);
        EXPECT_EQ(m->m_grampsState, unsigned(MinigameMeditate::kGrampsWaiting));
        EXPECT_FLOAT_EQ(GrampsAlpha(m), 1.0f);
    });
}

TEST_F(MeditateTest, ASkipWhileHeFadesOutKeepsHimAwayThroughTheFinale)
{
    harness->Run([this](GameHarness&) {
        MeditateProbe* m = BuildWaiting();
        ASSERT_NE(m, nullptr);
        unsigned int const target = m->m_target;
        std::size_t const asked = m->m_usedTargets.size();
        ASSERT_TRUE(ClickTarget(m));  // he fades out over 400 ms
        // 48 ms into the 400 ms fade out.
        Frames(m, 3);
        m->SkipMinigame();
        ASSERT_TRUE(m->m_completed);
        Frames(m, 60);
        // No new wish, no return, no float sound armed over the finale.
        EXPECT_EQ(m->m_target, target);
        EXPECT_EQ(m->m_usedTargets.size(), asked);
        EXPECT_FLOAT_EQ(GrampsAlpha(m), 0.0f);
        // A countdown of -1 means the float sound is not armed.
        EXPECT_EQ(m->m_soundFloat->GetCountdown(), -1);
    });
}

TEST_F(MeditateTest, OneGuessEndsAtTheFirstMatchWithoutFadeOrSway)
{
    parts["counts"] = "maximages = 4, numofguesses = 1";
    // An empty part leaves soundfloat out of the description.
    parts["soundfloat"] = "";
    harness->Run([this](GameHarness&) {
        MeditateProbe* m = BuildWaiting();
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(ClickTarget(m));
        // With one guess the first match starts the finale at once.
        EXPECT_EQ(m->m_finales, 1);
        Frames(m, 30);
        EXPECT_FLOAT_EQ(GrampsAlpha(m), 1.0f);
        EXPECT_FLOAT_EQ(GrampsX(m), 500.0f);
        EXPECT_EQ(m->m_usedTargets.size(), 1u);
    });
}

TEST_F(MeditateTest, PauseHoldsGlowCandlesAndTheOldManButNotTheFloatSound)
{
    // floatdistance 20 makes him bob vertically, so pause can be seen holding his y.
    parts["gramps"] = "gramps = { image = 'med/gramps', x = 500, y = 300, fadetime = 400, wiggletime = 80, "
                      "wigglecount = 2, wiggledistance = 10, floatdistance = 20, floattime = 400 }";
    harness->Run([this](GameHarness&) {
        MeditateProbe* m = BuildWaiting();
        ASSERT_NE(m, nullptr);
        int const wanted = static_cast<int>(m->m_target) - 1;
        // Hovering the wanted statue starts its glow pulse.
        MouseAt(kStatueX + 50, OwnRow(wanted));
        Frames(m, 4);
        MinigameMeditateBuddha const& statue = *m->m_statues[wanted];
        ASSERT_GT(statue.m_glowSpec.mAlpha, 0.0f);
        // He floats: the sound's countdown runs (armed at his entrance).
        m->m_soundFloat->Play(nullptr);
        int const countdown = m->m_soundFloat->GetCountdown();

        m->Pause();
        float const glow = statue.m_glowSpec.mAlpha;
        float const y = m->m_grampsTransform.GetY();
        Frames(m, 10);
        EXPECT_FLOAT_EQ(statue.m_glowSpec.mAlpha, glow);
        EXPECT_FLOAT_EQ(m->m_grampsTransform.GetY(), y);
        EXPECT_TRUE(m->m_candles->IsPaused());
        // Ten 16 ms frames take 160 from the countdown, so the sound keeps counting through the
        // pause.
        EXPECT_EQ(m->m_soundFloat->GetCountdown(), countdown - 160);
        m->Resume();
        EXPECT_FALSE(m->m_candles->IsPaused());
        Frames(m, 2);
        EXPECT_NE(statue.m_glowSpec.mAlpha, glow);
        // After resume both the glow and his float move again.
        EXPECT_NE(m->m_grampsTransform.GetY(), y);
    });
}

TEST_F(MeditateTest, AHoveredStatuePulsesAndFadesOutOnTheFirstTickWithout)
{
    harness->Run([this](GameHarness&) {
        auto description = Table("{ image = 'med/statues', x = 100, y = 100, hilighttime = 160 }");
        // The second argument is the statue's index.
        MinigameMeditateBuddha statue(description.get(), 1);
        auto const hovered = [&](int ticks) {
            for (int i = 0; i < ticks; ++i) {
                // Hovering must be reported before every Update, or the next Update starts the
                // fade.
                statue.ShowHilight();
                statue.Update();
                // Tick advances the clock one 16 ms frame.
                Tick();
            }
        };
        // Hovered on: up linearly over 160 ms (a tenth a tick), down the
        // same way, and a new pulse.
        std::vector<float> trace;
        for (int i = 0; i < 30; ++i) {
            hovered(1);
            trace.push_back(statue.m_glowSpec.mAlpha);
        }
        // With 160 ms at 16 ms a tick, the peak comes after about ten ticks of 0.1.
        std::size_t const peak = std::max_element(trace.begin(), trace.end()) - trace.begin();
        EXPECT_NEAR(trace[peak], 1.0f, 0.001f);
        EXPECT_NEAR(static_cast<float>(peak), 10.0f, 1.0f);
        std::size_t bottom = peak;
        // Walks down from the peak while the trace does not rise, to the bottom of the pulse.
        while (bottom + 1 < trace.size() && trace[bottom + 1] <= trace[bottom])
            ++bottom;
        EXPECT_NEAR(trace[bottom], 0.0f, 0.001f);
        EXPECT_NEAR(static_cast<float>(bottom - peak), 10.0f, 2.0f);
        // Ignoring flat samples at the turns, every change is one tenth.
        for (std::size_t i = 1; i < trace.size(); ++i) {
            float const step = std::abs(trace[i] - trace[i - 1]);
            if (step > 0.001f) {
                EXPECT_NEAR(step, 0.1f, 0.002f) << i;
            }
        }
        // Leaves three samples past the bottom to see the next pulse start.
        ASSERT_LT(bottom + 3, trace.size());
        EXPECT_GT(trace[bottom + 3], 0.0f);  // pulsing again
        EXPECT_TRUE(statue.m_glowActive);
        hovered(2);

        // Not hovered: it fades out from where it stands, and stays out.
        float const at = statue.m_glowSpec.mAlpha;
        // One Update without a hover ends the pulse.
        statue.Update();
        EXPECT_FALSE(statue.m_glowActive);
        // Twelve ticks are more than the ten needed to fall from at most 1 by 0.1 a tick.
        Tick(12);
        for (int i = 0; i < 12; ++i)
            statue.Update();
        EXPECT_FLOAT_EQ(statue.m_glowSpec.mAlpha, 0.0f);
        EXPECT_GT(at, 0.0f);

        // One tick hovered: a pulse starts, and the next tick fades it.
        hovered(1);
        EXPECT_TRUE(statue.m_glowActive);
        statue.Update();
        EXPECT_FALSE(statue.m_glowActive);

        // Paused, the glow holds.
        hovered(4);
        // Pausing mid-pulse, after four hovered ticks.
        statue.Pause();
        float const held = statue.m_glowSpec.mAlpha;
        hovered(5);
        EXPECT_FLOAT_EQ(statue.m_glowSpec.mAlpha, held);
        statue.Resume();
        hovered(1);
        EXPECT_GT(statue.m_glowSpec.mAlpha, held);
    });
}

TEST_F(MeditateTest, TheGlowIsAnAdditivePassOnlyWhileItShows)
{
    harness->Run([this](GameHarness&) {
        auto description = Table("{ image = 'med/statues', x = 100, y = 100, hilighttime = 160 }");
        MinigameMeditateBuddha statue(description.get(), 0);
        // A default parent spec, so the statue draws at its own position.
        TDrawSpec const parent;
        // A point on statue 0's own rows, away from the overlap with statue 1.
        int const x = kStatueX + 20, y = OwnRow(0);
        auto const quads = [] { return TRenderer::GetInstance()->GetDrawStatistics().quads; };
        // An empty frame gives the renderer's base quad count.
        DrawFrame([] {});
        unsigned int const background = quads();
        DrawFrame([&] { statue.Draw(parent); });
        // At glow alpha 0 only the statue's normal quad is drawn.
        EXPECT_EQ(quads(), background + 1);  // no second pass at 0
        unsigned int const plain = Pixel(x, y);
        // Pixel returns the colour without its alpha byte.
        EXPECT_EQ(plain, kStatueColours[0] & 0xffffff);

        statue.m_glowSpec.mAlpha = 0.5f;
        DrawFrame([&] { statue.Draw(parent); });
        // A nonzero glow adds exactly one more quad.
        EXPECT_EQ(quads(), background + 2);
        unsigned int const lit = Pixel(x, y);
        // Each channel plus half of itself.
        for (int shift : {16, 8, 0}) {
            int const base = (plain >> shift) & 0xff;
            // Additive at 0.5: a channel of 0x80 becomes 0xc0, capped at 255, within 3 for
            // rounding.
            EXPECT_NEAR(static_cast<int>((lit >> shift) & 0xff), std::min(255, base + base / 2), 3) << shift;
        }
        // The blend mode is back to normal afterwards: a plain draw after
        // it covers instead of adding.
        DrawFrame([&] {
            statue.Draw(parent);
            statue.m_glowSpec.mAlpha = 0.0f;
            // If additive blending were still on, this second draw would brighten the pixel
            // instead of matching plain.
            statue.Draw(parent);
        });
        EXPECT_EQ(Pixel(x, y), plain);
    });
}

}  // namespace
