// The combination lock and its wheels: turning on a hand-driven clock (the
// strict frame boundary, one turn per update, the wrap), the pixel hit test,
// the hilight fades, building and its reports, clicks, hover, the win test,
// the skip, pause, and the drawing order read back from offscreen frames.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/descriptionkeys.h"
#include "framework/core/settings.h"
#include "framework/motion/transformmanager.h"
#include "game/minigames/minigamesafe.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/render/animsprite.h"
#include "nblib/window/windowclass.h"
#include "tests/game/minigames/minigamecase_fixture.h"
#include "tests/support/errorlog.h"

namespace {

// Counts the finales it starts and remembers the tick of the first.
class SafeProbe : public MinigameSafe {
public:
    // Registered once, the first time it is called, so that a description row can name "SafeProbe"
    // and get this probe rather than a plain MinigameSafe.
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "SafeProbe"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameSafe::IsKindOf(id); }
    // Counts a finale only while the safe is not yet completed, then hands on to the base in every
    // case. A second StartFinale after the safe has opened therefore leaves both counters as they
    // were, which the skip tests rely on to show that a repeat is not charged again.
    void StartFinale(bool skipped) override
    {
        if (!m_completed)
            ++(skipped ? m_skippedFinales : m_solvedFinales);
        MinigameSafe::StartFinale(skipped);
    }
    // Finales reached by the last turn ending on the combination.
    int m_solvedFinales = 0;
    // Finales started by a skip.
    int m_skippedFinales = 0;
};

// Creator handed to the window-class registry for the "SafeProbe" type.
TWindow* SafeProbeDynamicCreate() { return new SafeProbe(); }
intptr_t SafeProbe::ClassId()
{
    // The static local runs the registration only on the first call; every later call returns the
    // same id.
    static intptr_t const id = nbRegisterWindowClass("SafeProbe", &SafeProbeDynamicCreate);
    return id;
}

// Symbol k (1..4): three 30 x 40 frames, each a colour of its own; the top
// ten rows are transparent. The hilight is 50 x 50, reaching 5 pixels out
// left and up.
unsigned int SymbolColour(int k, int frame) { return 0xff000000u | (0x30u * k) << 16 | (0x40u * (frame + 1)) << 8; }
// Opaque flat colours, so the draw test can tell head and tail pixels from symbol pixels exactly.
constexpr unsigned int kHeadColour = 0xffa0a0a0;
constexpr unsigned int kTailColour = 0xff606060;
// The alpha byte of 0x80 lets the white hilight lighten what lies under it rather than cover it,
// which the drawing test checks.
constexpr unsigned int kHilightColour = 0x80ffffff;

// The Lua pieces of a safe's description, one entry per table; a test empties an entry to drop
// that table. Copying and assigning back the whole object puts the full description back after a
// case.
struct SafeParts : minigamecase::Parts {
    SafeParts()
    {
        // With keyposition x = 100 and xoffset = 50, the three wheels stand at x 100, 150 and 200.
        // The head, 40 to the left of the first, lands at 60, and the tail, 40 to the right of the
        // last, at 240.
        parts = {
            {"base", "modifiers = {}, hintpenalty = { timepenalty = 1000, timefloat = 100, "
                 "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                 "finale = { particlescript = 'gActive = 0', particlelength = 100 }, "
                 "skipbar = { barwidth = 10, timetofillmin = 100000 }"},
        {"combination", "combination = { 1, 2, 3 }"},
        {"startposition", "startposition = { 0, 0, 0 }"},
        {"keyposition", "keyposition = { x = 100, y = 100, xoffset = 50, yoffset = 0 }"},
        {"keysection", "keysection = { numberofsymbols = 4, sprite = 'safe/sym%d', timeperframe = 50, "
                       "hilight = 'safe/hilight.png', hilighttime = 160, hilightminalpha = 0.25, "
                       "hilightxoffset = 5, hilightyoffset = 5, "
                       "head = { image = 'safe/head.png', x = -40, y = 0 }, "
                       "tail = { image = 'safe/tail.png', x = 40, y = 0 } }"},
        };
    }

    // Built under the window name "safe"; by default as the probe type, so the finale counters are
    // there.
    std::string Description(char const* type = "SafeProbe") const { return Parts::Description(type, "safe"); }
};

// Mixing in SafeParts makes `parts` a member of each test, so a test can change it before Restart
// and Run.
class SafeTest : public minigamecase::MinigameCaseTest, public SafeParts {
protected:
    SafeTest()
    {
        WriteMainLoop("");
        // Four symbol animations of three frames each, 30 x 40, with the transparent top rows the
        // hit and click tests aim at.
        for (int k = 1; k <= 4; ++k) {
            std::vector<hudtest::FlatFrame> frames;
            for (int f = 0; f < 3; ++f)
                frames.push_back({30, 40, 0, 0, SymbolColour(k, f), 0, 10, 0});
            WriteAnimation("safe/sym" + std::to_string(k), frames);
        }
        // Single-frame symbols for the case where a turn has only one frame to play.
        for (int k = 1; k <= 4; ++k)
            WriteAnimation("safe/one" + std::to_string(k), {{30, 40, 0, 0, 0xffff00ff}});
        locationtest::WriteFlatPng(root / "assets", "safe/hilight.png", kHilightColour, 50, 50);
        locationtest::WriteFlatPng(root / "assets", "safe/head.png", kHeadColour, 40, 40);
        locationtest::WriteFlatPng(root / "assets", "safe/tail.png", kTailColour, 40, 40);
    }

    // The probe type is added to the manager first; without it the row naming "SafeProbe" could
    // not be built.
    SafeProbe* Build()
    {
        Manager()->AddWindowType(str("SafeProbe"), SafeProbe::ClassId());
        return BuildFrom<SafeProbe>(Description(), "safe");
    }
    // Built and started (skip tutorial seen, no dialog hook): in play after
    // the first tick, and the mouse far from the wheels.
    SafeProbe* BuildPlaying()
    {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        // Far from every wheel, so the first frame of play starts no hover hilight.
        MouseAt(700, 500);
        SafeProbe* safe = Build();
        if (!safe)
            return nullptr;
        safe->StartMinigame();
        // One tick takes the safe from entering into play.
        Frames(safe);
        return safe;
    }
    // The frame shown by the sprite of the wheel's current symbol.
    static int Frame(MinigameSafeKeySection const& wheel) { return wheel.m_symbols[wheel.m_current]->GetCurrentFrame(); }
    static std::vector<unsigned int> Symbols(MinigameSafe const* safe)
    {
        std::vector<unsigned int> out;
        for (auto const& wheel : safe->m_keySections)
            out.push_back(wheel->GetSymbol());
        return out;
    }
    // A wheel alone, from a key-section table.
    static std::unique_ptr<MinigameSafeKeySection> Wheel(std::string const& keys)
    {
        // The keys are wrapped in braces so a test can pass just the inside of a keysection table.
        std::unique_ptr<TLuaTable> table = Table("{ " + keys + " }");
        return std::make_unique<MinigameSafeKeySection>(table.get());
    }
};

using SymbolList = std::vector<unsigned int>;

TEST_F(SafeTest, TheTableRowMakesTheSafeWhichKnowsItsKinds)
{
    harness->Run([this](GameHarness&) {
        RegisterWindowTypes(Manager(), g_windowTypes, g_windowTypeCount);
        modal = PushModal("rows");
        Lua(Description("MinigameSafe").c_str());
        TWindow* made = modal->GetChildWindow(str("safe"), -1);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetTypeName(), "MinigameSafe");
        EXPECT_TRUE(made->IsKindOf(MinigameSafe::ClassId()));
        EXPECT_TRUE(made->IsKindOf(TWindow::ClassId()));
        EXPECT_EQ(MinigameSafe::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameSafe")));

        auto* safe = static_cast<MinigameSafe*>(made);
        ASSERT_EQ(safe->m_keySections.size(), 3u);
        EXPECT_EQ(safe->m_combination, SymbolList({1, 2, 3}));
        for (int i = 0; i < 3; ++i) {
            // Wheel i stands at 100 + 50 * i: 100, 150, 200.
            EXPECT_EQ(safe->m_keySections[i]->m_spec.Position().x, 100.0f + 50 * i);
            EXPECT_EQ(safe->m_keySections[i]->m_spec.Position().y, 100.0f);
            EXPECT_EQ(safe->m_keySections[i]->GetNumberOfSymbols(), 4u);
        }
        // The head before the first wheel, the tail after the last.
        EXPECT_EQ(safe->m_head->mDrawSpec.Position().x, 60.0f);
        // 200 for the last wheel plus the tail's 40.
        EXPECT_EQ(safe->m_tail->mDrawSpec.Position().x, 240.0f);
        EXPECT_EQ(safe->m_soundClick, nullptr);

        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameSafe");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "Minigame");
        for (char const* nested : {"MinigameSafe.keysection", "MinigameSafe.keyposition", "MinigameSafe.image"})
            EXPECT_NE(nbFindDescriptionSchema(nested), nullptr) << nested;
    });
}

TEST_F(SafeTest, AWheelTurnsFrameByFrameOnTheClockItIsGiven)
{
    // After each update: the symbol shown, the frame of the symbol shown
    // and the turns still pending.
    struct Step {
        unsigned int ms;
        unsigned int symbol;
        int frame;
        unsigned int pending;
    };
    struct Case {
        char const* name;
        char const* sprite;
        unsigned int timePerFrame;
        unsigned int start;
        unsigned int turns;
        std::vector<Step> steps;
    };
    // Trace of "the boundary is strict", 50 ms per frame: 50 ms stays on frame 0; 1 more ms (51)
    // moves to frame 1; 50 more moves to frame 2; 50 more ends the turn on symbol 1, frame 0.
    // After that, 500 ms with nothing pending changes nothing.
    Case const cases[] = {
        {"no time, no change", "safe/sym%d", 50, 0, 1, {{0, 0, 0, 1}, {0, 0, 0, 1}}},
        {"no turn, no change", "safe/sym%d", 50, 0, 0, {{500, 0, 0, 0}}},
        // A frame needs more than the time per frame; the turn's end drops
        // what is left over.
        {"the boundary is strict", "safe/sym%d", 50, 0, 1,
         {{50, 0, 0, 1}, {1, 0, 1, 1}, {50, 0, 2, 1}, {50, 1, 0, 0}, {500, 1, 0, 0}}},
        {"one turn ends per update", "safe/sym%d", 50, 0, 2, {{1000, 1, 0, 1}, {1000, 2, 0, 0}}},
        {"a frame time of 0 plays a turn in one update", "safe/sym%d", 0, 0, 2,
         {{0, 0, 0, 2}, {1, 1, 0, 1}, {1, 2, 0, 0}}},
        {"a symbol of one frame turns just after one frame time", "safe/one%d", 50, 0, 2,
         {{50, 0, 0, 2}, {1, 1, 0, 1}, {51, 2, 0, 0}}},
        {"the last symbol leads to the first", "safe/sym%d", 10, 3, 1, {{11, 3, 1, 1}, {11, 3, 2, 1}, {11, 0, 0, 0}}},
        {"three turns back to back", "safe/sym%d", 10, 1, 3,
         {{11, 1, 1, 3}, {11, 1, 2, 3}, {11, 2, 0, 2}, {11, 2, 1, 2}, {11, 2, 2, 2}, {11, 3, 0, 1},
          {11, 3, 1, 1}, {11, 3, 2, 1}, {11, 0, 0, 0}}},
    };
    // Each case builds its own wheel inside one run of the harness.
    harness->Run([&](GameHarness&) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            auto wheel = Wheel("numberofsymbols = 4, sprite = '" + std::string(c.sprite) +
                               "', timeperframe = " + std::to_string(c.timePerFrame));
            // Each RotateSection call adds one pending turn; no time passes until Update.
            wheel->SetSymbol(c.start);
            for (unsigned int t = 0; t < c.turns; ++t)
                wheel->RotateSection();
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                Step const& s = c.steps[i];
                SCOPED_TRACE("step " + std::to_string(i));
                // Only the time given here drives the wheel, not the harness clock.
                wheel->Update(s.ms);
                EXPECT_EQ(wheel->GetSymbol(), s.symbol);
                EXPECT_EQ(Frame(*wheel), s.frame);
                EXPECT_EQ(wheel->m_turnsPending, s.pending);
            }
        }
    });
}

TEST_F(SafeTest, TheHitTestIsThePixelsOfTheSymbolShown)
{
    harness->Run([this](GameHarness&) {
        auto wheel = Wheel("numberofsymbols = 4, sprite = 'safe/sym%d'");
        // The symbol covers x 200 to 229 and y 100 to 139; its top ten rows, y 100 to 109, are
        // transparent.
        wheel->SetPosition(200, 100);
        EXPECT_TRUE(wheel->HitTest(TPoint{215, 130}));
        EXPECT_FALSE(wheel->HitTest(TPoint{215, 105})) << "transparent rows inside the rectangle";
        EXPECT_FALSE(wheel->HitTest(TPoint{235, 130})) << "right of the image";
        EXPECT_FALSE(wheel->HitTest(TPoint{195, 130})) << "left of the image";
    });
}

TEST_F(SafeTest, TheHilightFadesUpThenSettlesAndFadesOut)
{
    harness->Run([this](GameHarness&) {
        auto wheel = Wheel("numberofsymbols = 1, sprite = 'safe/sym%d', hilight = 'safe/hilight.png', "
                           "hilighttime = 160, hilightminalpha = 0.25");
        TransformManager* manager = TransformManager::m_instance;
        float const& alpha = wheel->m_hilight->mDrawSpec.mAlpha;
        // The hilight starts hidden, at alpha 0.
        EXPECT_EQ(alpha, 0.0f);
        wheel->EndHilight();
        // The hilight's transform is checked directly to show that no fade was queued.
        EXPECT_FALSE(manager->HasTarget(&wheel->m_hilightTransform)) << "ending a hidden hilight starts nothing";

        wheel->ShowHilight();
        Tick(5);
        EXPECT_NEAR(alpha, 0.45f, 0.1f) << "linear";
        // A second call goes on with the running fade rather than restarting
        // it (a restart from here would stand near 0.7 five ticks on).
        wheel->ShowHilight();
        Tick(5);
        EXPECT_GT(alpha, 0.85f);
        Tick(30);
        // After the fade up, the alpha settles at hilightminalpha and stays there.
        EXPECT_NEAR(alpha, 0.25f, 0.001f) << "held at the minimum";

        wheel->EndHilight();
        Tick(5);
        // The fade out starts from the 0.25 it held, not from 1.
        EXPECT_NEAR(alpha, 0.14f, 0.05f) << "from where it stood";
        // A repeat EndHilight carries on with the running fade out, which reaches 0 and sets the
        // ended flag.
        wheel->EndHilight();
        Tick(8);
        EXPECT_NEAR(alpha, 0.0f, 0.001f);
        EXPECT_TRUE(wheel->m_hilightEnded);
        EXPECT_FALSE(wheel->m_hilightShown);
    });
}

TEST_F(SafeTest, TheFirstMissingTableIsReportedAndNothingIsBuilt)
{
    struct Case {
        char const* part;
        char const* replacement;
        char const* message;
    } const cases[] = {
        {"combination", "", "ERROR: No combination table for MinigameSafe!"},
        {"keysection", "", "ERROR: No keysection table for MinigameSafe!"},
        {"keyposition", "", "ERROR: No keyposition table for MinigameSafe!"},
        {"startposition", "", "ERROR: No startposition table for MinigameSafe!"},
        {"keysection", "keysection = { numberofsymbols = 4, tail = {} }", "ERROR: No head table for keysection!"},
        {"keysection", "keysection = { numberofsymbols = 4, head = {} }", "ERROR: No tail table for keysection!"},
        {"keysection", "keysection = { sprite = 'safe/sym%d', head = {}, tail = {} }",
         "ERROR: keysection numberofsymbols is 0 for MinigameSafe!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        // The whole parts object is copied so that the assignment after the run puts every table
        // back for the next case.
        SafeParts saved = *this;
        parts[c.part] = c.replacement;
        if (std::string(c.part) == "combination")
            parts["keyposition"].clear();  // only the first missing one is reported
        Restart();
        harness->Run([this, &c](GameHarness&) {
            SafeProbe* safe = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { safe = Build(); });
            ASSERT_NE(safe, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            // The first and last "ERROR" are at the same place, so exactly one error line is
            // logged.
            EXPECT_EQ(log.find("ERROR"), log.rfind("ERROR")) << log;
            EXPECT_TRUE(safe->m_broken);
            EXPECT_TRUE(safe->m_keySections.empty());
            // A broken safe neither ticks nor takes the mouse.
            safe->m_state = kMinigamePlaying;
            EXPECT_TRUE(safe->OnTaskAnimate());
            EXPECT_FALSE(safe->OnMouseDown(TPoint{110, 130}));
            EXPECT_EQ(safe->m_solvedFinales, 0);
        });
        static_cast<SafeParts&>(*this) = saved;
    }
}

TEST_F(SafeTest, SymbolsPastTheRingWrapAtTheStartAndNeverSolve)
{
    // Four symbols per wheel: the start of 5 shows as 1, while the combination's 7 can never be
    // shown.
    parts["startposition"] = "startposition = { 5, 0, 0 }";
    parts["combination"] = "combination = { 1, 7, 0 }";
    harness->Run([this](GameHarness&) {
        SafeProbe* safe = nullptr;
        std::string const log = testsupport::ErrorLogOf([&] { safe = BuildPlaying(); });
        ASSERT_NE(safe, nullptr);
        EXPECT_FALSE(safe->m_broken);
        // The log numbers the bad entries from 1.
        EXPECT_NE(log.find("startposition entry 1"), std::string::npos) << log;
        EXPECT_NE(log.find("combination entry 2"), std::string::npos) << log;
        EXPECT_EQ(Symbols(safe), SymbolList({1, 0, 0}));
        // Every reachable symbol of the second wheel: never solved.
        for (int i = 0; i < 4; ++i) {
            safe->m_keySections[1]->RotateSection();
            Frames(safe, 10);
        }
        EXPECT_EQ(safe->m_solvedFinales, 0);
        // A skip ends it, the wheel going round at most once.
        safe->SkipMinigame();
        // The skip queues less than one full round even though the target can't be reached.
        EXPECT_LT(safe->m_keySections[1]->m_turnsPending, 4u);
        EXPECT_EQ(safe->m_skippedFinales, 1);
    });
}

TEST_F(SafeTest, AnEmptyCombinationOrAStartOnTheSolutionOpensAtOnce)
{
    struct Case {
        char const* combination;
        char const* start;
    } const cases[] = {
        {"combination = {}", "startposition = {}"},
        {"combination = { 2, 0, 3 }", "startposition = { 2, 0, 3 }"},
    };
    // An empty combination matches any wheels, and a start equal to the combination is already
    // solved.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.combination);
        SafeParts saved = *this;
        parts["combination"] = c.combination;
        parts["startposition"] = c.start;
        Restart();
        harness->Run([this](GameHarness&) {
            PlayerData::m_instance->m_tutorialsShown = 0x80;
            SafeProbe* safe = Build();
            ASSERT_NE(safe, nullptr);
            EXPECT_FALSE(safe->m_broken);
            safe->StartMinigame();
            // The frame that enters play ends with the finale started.
            for (int i = 0; i < 100 && safe->m_state != kMinigamePlaying && safe->m_state != kMinigameFinale; ++i)
                Frames(safe);
            EXPECT_EQ(safe->m_state, kMinigameFinale);
            EXPECT_EQ(safe->m_solvedFinales, 1);
            EXPECT_FALSE(safe->m_skipped);
        });
        static_cast<SafeParts&>(*this) = saved;
    }
}

TEST_F(SafeTest, ClicksTurnAStillWheelOnlyAndTheFinaleWaitsForTheLastTurn)
{
    // Against combination 1, 2, 3, only the third wheel is off, by one turn.
    parts["startposition"] = "startposition = { 1, 2, 2 }";
    harness->Run([this](GameHarness&) {
        SafeProbe* safe = BuildPlaying();
        ASSERT_NE(safe, nullptr);
        MinigameSafeKeySection& third = *safe->m_keySections[2];

        EXPECT_FALSE(safe->OnMouseDown(TPoint{20, 20})) << "outside every wheel";
        EXPECT_FALSE(safe->OnMouseDown(TPoint{215, 105})) << "the transparent top of a wheel";
        // x 215 lies on the third wheel (200 to 229), below its transparent top.
        EXPECT_TRUE(safe->OnMouseDown(TPoint{215, 130}));
        EXPECT_EQ(third.m_turnsPending, 1u);
        // Taken while it turns, but nothing queued.
        EXPECT_TRUE(safe->OnMouseDown(TPoint{215, 130}));
        EXPECT_EQ(third.m_turnsPending, 1u);

        // Two frames of 50 ms and the switch: 16 ms ticks.
        int ticks = 0;
        // Bounded at 50 ticks; the finale count is checked on every tick the turn is still
        // running.
        while (third.IsTurning() && ticks < 50) {
            EXPECT_EQ(safe->m_solvedFinales, 0) << "not before the turn has ended";
            Frames(safe);
            ++ticks;
        }
        EXPECT_EQ(third.GetSymbol(), 3u);
        // The solve check runs in the same frame the turn ends.
        EXPECT_EQ(safe->m_solvedFinales, 1) << "in the frame the last turn ended";
        EXPECT_EQ(safe->m_state, kMinigameFinale);
        EXPECT_FALSE(safe->OnMouseDown(TPoint{215, 130})) << "outside play";
    });
}

TEST_F(SafeTest, PauseStopsTurnsAndClicksButNotTheHilightFades)
{
    harness->Run([this](GameHarness&) {
        SafeProbe* safe = BuildPlaying();
        ASSERT_NE(safe, nullptr);
        MinigameSafeKeySection& first = *safe->m_keySections[0];
        // On the first wheel (100 to 129), so the next frame's hover shows its hilight.
        MouseAt(115, 130);
        Frames(safe);
        EXPECT_TRUE(first.m_hilightShown);
        EXPECT_TRUE(safe->OnMouseDown(TPoint{115, 130}));
        Frames(safe, 2);
        int const frame = Frame(first);
        float const alpha = first.m_hilight->mDrawSpec.mAlpha;

        safe->Pause();
        // x 165 is on the second wheel, yet the click is refused while paused.
        EXPECT_FALSE(safe->OnMouseDown(TPoint{165, 130}));
        // Moved away during the pause; the hover is not walked again until Resume.
        MouseAt(700, 500);
        Frames(safe, 5);
        EXPECT_EQ(Frame(first), frame) << "no turn advances";
        EXPECT_EQ(first.m_turnsPending, 1u);
        EXPECT_TRUE(first.m_hilightShown) << "no hover walk";
        EXPECT_GT(first.m_hilight->mDrawSpec.mAlpha, alpha) << "the running fade goes on";

        safe->Resume();
        // After Resume, the turn ends on symbol 1 and the hover walk finds the mouse away and ends
        // the hilight.
        Frames(safe, 10);
        EXPECT_FALSE(first.IsTurning());
        EXPECT_EQ(first.GetSymbol(), 1u);
        EXPECT_TRUE(first.m_hilightEnded);
    });
}

TEST_F(SafeTest, WhereWheelsOverlapTheLaterTakesClickAndHover)
{
    // With xoffset 20, the wheels cover x 100 to 129, 120 to 149 and 140 to 169.
    parts["keyposition"] = "keyposition = { x = 100, y = 100, xoffset = 20, yoffset = 0 }";
    harness->Run([this](GameHarness&) {
        SafeProbe* safe = BuildPlaying();
        ASSERT_NE(safe, nullptr);
        // x 125 lies on the first wheel (100-130) and the second (120-150).
        MouseAt(125, 130);
        Frames(safe);
        EXPECT_FALSE(safe->m_keySections[0]->m_hilightShown);
        EXPECT_TRUE(safe->m_keySections[1]->m_hilightShown);
        EXPECT_TRUE(safe->OnMouseDown(TPoint{125, 130}));
        EXPECT_EQ(safe->m_keySections[0]->m_turnsPending, 0u);
        EXPECT_EQ(safe->m_keySections[1]->m_turnsPending, 1u);
        // Moving onto the first alone hands the hilight over.
        MouseAt(105, 130);
        Frames(safe);
        EXPECT_TRUE(safe->m_keySections[0]->m_hilightShown);
        EXPECT_TRUE(safe->m_keySections[1]->m_hilightEnded);
    });
}

TEST_F(SafeTest, ASkipTurnsEveryWheelOnToTheCombinationDuringTheFinale)
{
    // Wheel 1 below its symbol, wheel 2 above it, wheel 3 on it but with a
    // turn under way.
    parts["combination"] = "combination = { 3, 1, 2 }";
    parts["startposition"] = "startposition = { 1, 3, 1 }";
    harness->Run([this](GameHarness&) {
        SafeProbe* safe = BuildPlaying();
        ASSERT_NE(safe, nullptr);
        // The mouse hovers the third wheel (200 to 229) before the click.
        MouseAt(215, 130);
        Frames(safe);
        ASSERT_TRUE(safe->OnMouseDown(TPoint{215, 130}));
        Frames(safe);
        safe->SkipMinigame();
        EXPECT_EQ(safe->m_skippedFinales, 1);
        // Wheel 1: 3 - 1 = 2 turns. Wheel 2 goes round the ring of 4: 4 - 3 + 1 = 2 turns.
        EXPECT_EQ(safe->m_keySections[0]->m_turnsPending, 2u);  // c - s
        EXPECT_EQ(safe->m_keySections[1]->m_turnsPending, 2u);  // n - s + c
        // Its one pending turn already reaches 2, so nothing is added.
        EXPECT_EQ(safe->m_keySections[2]->m_turnsPending, 1u);  // already on its way
        EXPECT_TRUE(safe->m_keySections[2]->m_hilightShown) << "the hover is left as it stood";
        Frames(safe, 30);
        EXPECT_EQ(Symbols(safe), SymbolList({3, 1, 2}));
        EXPECT_EQ(safe->m_solvedFinales, 0);
        // A second skip is not charged again.
        safe->StartFinale(true);
        EXPECT_EQ(safe->m_keySections[0]->m_turnsPending, 0u);
    });
}

TEST_F(SafeTest, TheHeadSymbolsHilightsAndTailAreDrawnInOrder)
{
    // With xoffset 35, the wheels stand at 100, 135 and 170. The head covers 60 to 99, and the
    // tail covers 210 to 249, starting 40 past the last wheel.
    parts["keyposition"] = "keyposition = { x = 100, y = 100, xoffset = 35, yoffset = 0 }";
    harness->Run([this](GameHarness&) {
        SafeProbe* safe = BuildPlaying();
        ASSERT_NE(safe, nullptr);
        Frames(safe, 20);
        // x 150 lies on the second wheel alone (135 to 164); the 30 frames let its hilight fade up
        // and settle.
        MouseAt(150, 130);
        Frames(safe, 30);
        ASSERT_TRUE(safe->m_keySections[1]->m_hilightShown);
        DrawFrame([&] { safe->Draw(); });
        EXPECT_EQ(Pixel(70, 120), kHeadColour & 0xffffff);
        EXPECT_EQ(Pixel(115, 130), SymbolColour(1, 0) & 0xffffff);
        EXPECT_EQ(Pixel(230, 130), kTailColour & 0xffffff);
        // The second wheel's hilight (130 to 180) lies over the third
        // wheel's symbol (from 170).
        unsigned int const under = SymbolColour(1, 0) & 0xffffff;
        unsigned int const over = Pixel(175, 130);
        EXPECT_NE(over, under);
        // The symbol colours have no blue, so any blue here comes from the white hilight drawn
        // over the third wheel.
        EXPECT_GT(over & 0xff, under & 0xff) << "lightened by the hilight";
    });
}

}  // namespace
