// The alchemy: building and its reports, the pour's timeline, the gems'
// verdicts and the flow from gem to gem to the finale, the skip, clicks and
// hover, drops of two pours in the air at once, a minigame without gems,
// pause, the drawing order (clip rectangles counted on a recording window
// renderer, pixels read back from offscreen frames) and teardown in the
// middle of a pour and a pulse.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayparticle.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/settings.h"
#include "framework/motion/transformmanager.h"
#include "framework/widgets/qfbutton.h"
#include "game/minigames/minigamealchemy.h"
#include "game/minigames/minigamebomb.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/script/script.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowrenderer.h"
#include "tests/game/minigames/puzzle_fixture.h"
#include "tests/support/errorlog.h"

namespace {

// Three gem animation frames, one flat colour each. The fixture writes one 30 by 30 frame for
// every entry, so the gem animation has as many frames as this array has entries.
constexpr unsigned int kGemColours[] = {0xff202080, 0xff2080ff, 0xffffffff};
// Vial frames: 0 the body behind, 1 the stopper, 2 the body in front, 3 the drop.
constexpr unsigned int kBackColour = 0xff004000;
constexpr unsigned int kStopperColour = 0xff804000;
constexpr unsigned int kFrontColour = 0xff00c000;
constexpr unsigned int kDropColour = 0xff00ffff;
// The stand and stand-front images are flat fills. The drawing test reads pixels back and compares
// them with these colours masked to their low 24 bits, to tell which layer ended up on top at a
// point.
constexpr unsigned int kStandColour = 0xff603010;
constexpr unsigned int kFrontStandColour = 0xffa06020;
// The fire glow image is a flat 20 by 20 fill. The tests only watch its transform and alpha, never
// its pixels.
constexpr unsigned int kGlowColour = 0xffff8000;

// Holds the minigame's description as named Lua fragments. A test replaces a fragment to change
// one table, or clears it to leave that table out. A copy of the whole struct is enough to restore
// the defaults afterwards.
struct AlchemyParts {
    // Description joins the parts in the map's key order, which is sorted, so the letter prefixes
    // fix the order of the tables. An empty value is skipped entirely, which is how a test removes
    // a table.
    std::map<std::string, std::string> parts = {
        {"base", "modifiers = {}, hintpenalty = { timepenalty = 1000, timefloat = 100, "
                 "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                 "finale = { particlescript = 'gActive = 0', particlelength = 100 }, "
                 "skipbar = { barwidth = 10, timetofillmin = 100000 }"},
        {"a_stand", "stand = { image = 'alc/stand.png', x = 150, y = 380 }"},
        {"b_standfront", "standfront = { image = 'alc/front.png', x = 150, y = 350 }"},
        {"c_vials", "vials = { info = { " + std::string(kTimes) + " }, " + Vial(1, "a", 200) + Vial(2, "b", 300) +
                        Vial(3, "c", 400) + "}"},
        {"d_gems", "gems = { info = { timeactivate = 100, timepulse = 100 }, "
                   "gem1 = { image = 'alc/gem', needed = 'ab', x = 100, y = 50 }, "
                   "gem2 = { image = 'alc/gem', needed = 'c', x = 150, y = 50 } }"},
        {"e_cliprect", "cliprect = { x = 0, y = 0, w = 800, h = 600 }"},
        {"f_fireglow", "fireglow = { image = 'alc/glow.png', x = 600, y = 400, glowtime = 200 }"},
    };

    // L 100, R 50, DR 100, DM 200: the drop lands at 400, the vial rests at 300.
    static constexpr char const* kTimes =
        "timeviallift = 100, timevialrotate = 50, timedroprotate = 100, timedropmove = 200, "
        "timerolloveralpha = 100, timerollovermove = 100, distanceviallift = -30, distancestopperlift = -40, "
        "distancedrop = 60, distancerollover = -5, distancedropoffset = 25, alpharollover = 0.5, "
        "rotatevial = 0.1, rotatedrop = 0.05";

    // Builds one vial entry with y = 300. With the 20 by 60 vial frame, a vial at x rests over
    // x..x+20 and y 300..360, which is the area OnVial aims at.
    static std::string Vial(int n, char const* letter, int x)
    {
        // Each entry ends in ", " so entries can be concatenated straight before the closing
        // brace; Lua accepts the trailing separator in a table constructor.
        return "vial" + std::to_string(n) + " = { image = 'alc/vial', index = '" + letter + "', x = " +
               std::to_string(x) + ", y = 300, turndirection = 1, particle = { script = 'gActive = 0' } }, ";
    }

    // The type name is a parameter, so the same parts can be wrapped in another window type. The
    // result is one MakeDialog call with the fixed name, position and size, followed by every
    // non-empty part.
    std::string Description(char const* type = "MinigameAlchemy") const
    {
        std::string text = std::string("MakeDialog{ ") + type + "{ name = 'alchemy', x = 0, y = 0, w = 800, h = 600";
        // Each part goes on its own line after ",\n  ".
        for (auto const& [key, part] : parts)
            if (!part.empty())
                text += ",\n  " + part;
        return text + " } }\n";
    }
};

// Counts the clip rectangles pushed and popped, passing everything on.
struct ClipCounter : TWindowRenderer {
    // The counter does not own next. The drawing test puts the manager's renderer back through
    // next before the counter leaves scope.
    explicit ClipCounter(TWindowRenderer* next) : next(next) {}
    bool BeginDraw(bool keep) override { return next->BeginDraw(keep); }
    void EndDraw(bool present) override { next->EndDraw(present); }
    bool BeginRenderTarget(std::shared_ptr<TTexture> const& t) override { return next->BeginRenderTarget(t); }
    void EndRenderTarget() override { next->EndRenderTarget(); }
    void PushViewport(TRect const& r) override { next->PushViewport(r); }
    void PopViewport() override { next->PopViewport(); }
    void GetViewport(TRect* r) override { next->GetViewport(r); }
    void PushClippingRectangle(TURect const& r) override
    {
        // Each push is recorded as "push left,top,right,bottom", so a test can compare the whole
        // push and pop sequence as a list of strings.
        log.push_back("push " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                      "," + std::to_string(r.bottom));
        next->PushClippingRectangle(r);
    }
    void PopClippingRectangle() override
    {
        log.push_back("pop");
        next->PopClippingRectangle();
    }
    TURect GetClippingRectangle() override { return next->GetClippingRectangle(); }
    void FillRect(TURect const& r, TColor const& c) override { next->FillRect(r, c); }
    void CopyPixels(std::shared_ptr<TTexture> const& t) override { next->CopyPixels(t); }

    TWindowRenderer* next;
    std::vector<std::string> log;
};

// Joins the puzzle fixture with the editable description. A test changes parts before Build, or
// before Restart when it loops over cases, and the constructor writes every asset the description
// names.
class AlchemyTest : public puzzletest::PuzzleTest, public AlchemyParts {
protected:
    AlchemyTest()
    {
        WriteMainLoop("");
        std::vector<hudtest::FlatFrame> gem;
        for (unsigned int colour : kGemColours)
            gem.push_back({30, 30, 0, 0, colour});
        WriteAnimation("alc/gem", gem);
        // Vial frames as listed above. The front body frame carries extra fields. The drawing test
        // expects the back body to show through at (210, 310) and the front body at (210, 330).
        WriteAnimation("alc/vial", {{20, 60, 0, 0, kBackColour},
                                    {20, 10, 0, 10, kStopperColour},
                                    {20, 60, 0, 0, kFrontColour, 0, 20, 0x00000000},
                                    {6, 6, 3, 3, kDropColour}});
        // The stand (400 by 60 at 150, 380) and its front (400 by 20 at 150, 350). The front
        // overlaps the lower part of each vial, whose body ends at y 360.
        locationtest::WriteFlatPng(root / "assets", "alc/stand.png", kStandColour, 400, 60);
        locationtest::WriteFlatPng(root / "assets", "alc/front.png", kFrontStandColour, 400, 20);
        locationtest::WriteFlatPng(root / "assets", "alc/glow.png", kGlowColour, 20, 20);
    }

    // This can return a minigame marked m_broken rather than null when a table is missing; the
    // error test relies on getting an object back.
    MinigameAlchemy* Build() { return BuildFrom<MinigameAlchemy>(Description(), "alchemy"); }

    MinigameAlchemy* BuildPlaying()
    {
        SkipTutorialSeen();
        return StartPlaying(Build());
    }

    // A point on vial n (from 1) at rest.
    static TPoint OnVial(int n) { return TPoint{100 * (n + 1) + 10, 330}; }
    // Pours vial n and waits until it rests and its drop has landed.
    static void Pour(MinigameAlchemy* alchemy, int n)
    {
        // ASSERT in a void helper returns only from the helper, not from the calling test, so a
        // failed pour lets the test run on.
        ASSERT_TRUE(alchemy->OnMouseDown(OnVial(n)));
        // 600 ms covers the default timings, where the drop lands at 400 and the vial rests at
        // 300, with room left for the late ticks the timing test allows.
        FramesFor(alchemy, 600);
        ASSERT_EQ(alchemy->m_busy, 0);
    }
    // The index is not checked; callers only ask for gems the description has.
    static MinigameAlchemyGem& Gem(MinigameAlchemy* alchemy, std::size_t i) { return *alchemy->m_gems[i]; }

};

TEST_F(AlchemyTest, TheRowMakesTheAlchemyWhichReadsItsKeys)
{
    // The out-of-range values check how they are clamped: -5 activation becomes 0, and 1e12 pulse
    // becomes the unsigned maximum. gem4 follows a gap after gem2, and gem2 has no image.
    parts["d_gems"] = "gems = { info = { timeactivate = -5, timepulse = 1e12 }, "
                      "gem1 = { image = 'alc/gem', needed = 'ab' }, gem2 = { needed = 'c' }, gem4 = { needed = 'x' } }";
    // Worked numbers: x 10.9 gives left 10 and right 110 (10.9 + 100). y -20 gives top 0, but
    // bottom 30 comes from -20 + 50.5, so the bottom is computed from the unclamped y.
    parts["e_cliprect"] = "cliprect = { x = 10.9, y = -20, w = 100, h = 50.5 }";
    harness->Run([this](GameHarness&) {
        MinigameAlchemy* alchemy = Build();
        ASSERT_NE(alchemy, nullptr);
        EXPECT_STREQ(alchemy->GetTypeName(), "MinigameAlchemy");
        EXPECT_TRUE(alchemy->IsKindOf(MinigameAlchemy::ClassId()));
        EXPECT_TRUE(alchemy->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(alchemy->IsKindOf(MinigameBomb::ClassId()));
        EXPECT_FALSE(alchemy->IsKindOf(QFButton::ClassId()));
        // The class id must be the same one registered under the window type name, so descriptions
        // can create the minigame by name.
        EXPECT_EQ(MinigameAlchemy::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameAlchemy")));
        EXPECT_FALSE(alchemy->m_broken);
        // The gem list ends at the gap.
        ASSERT_EQ(alchemy->m_gems.size(), 2u);
        ASSERT_EQ(alchemy->m_vials.size(), 3u);
        EXPECT_EQ(Gem(alchemy, 0).m_timeActivate, 0u);
        EXPECT_EQ(Gem(alchemy, 0).m_timePulse, 4294967295u);
        EXPECT_EQ(alchemy->m_clipRect.left, 10u);
        EXPECT_EQ(alchemy->m_clipRect.top, 0u);
        EXPECT_EQ(alchemy->m_clipRect.right, 110u);
        EXPECT_EQ(alchemy->m_clipRect.bottom, 30u);
        MinigameAlchemyVial const& vial = *alchemy->m_vials[1];
        EXPECT_STREQ(vial.m_index.c_str(), "b");
        EXPECT_EQ(vial.m_timeVialLift, 100u);
        EXPECT_EQ(vial.m_distanceVialLift, -30);
        EXPECT_FLOAT_EQ(vial.m_turnDirection, 1.0f);
        // The fire glow pulses from the set-up on, in every state.
        EXPECT_TRUE(TransformManager::m_instance->HasTarget(&alchemy->m_fireGlowTransform));

        // The schema derives from Minigame, and every nested table the minigame reads has its own
        // schema registered.
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameAlchemy");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "Minigame");
        for (char const* nested : {"MinigameAlchemy.vials", "MinigameAlchemy.vialsinfo", "MinigameAlchemy.vial",
                                   "MinigameAlchemy.gems", "MinigameAlchemy.gemsinfo", "MinigameAlchemy.gem",
                                   "MinigameAlchemy.cliprect", "MinigameAlchemy.fireglow", "MinigameAlchemy.sounds"})
            EXPECT_NE(nbFindDescriptionSchema(nested), nullptr) << nested;
    });
}

// Each case removes a table, or supplies one without a required subtable. The log must name the
// table and carry the reported line, and the minigame must end up broken but still usable.
TEST_F(AlchemyTest, TheFirstMissingTableIsReportedWithItsLine)
{
    struct Case {
        char const* part;
        std::string value;
        char const* message;
        char const* line;
    } const cases[] = {
        {"a_stand", "", "ERROR: No stand table for MinigameAlchemy!", "44"},
        {"b_standfront", "", "ERROR: No standfront table for MinigameAlchemy!", "49"},
        {"c_vials", "", "ERROR: No vials table for MinigameAlchemy!", "54"},
        {"c_vials", "vials = { }", "ERROR: No info table for vials for MinigameAlchemy!", "59"},
        {"d_gems", "", "ERROR: No gems table for MinigameAlchemy!", "64"},
        {"d_gems", "gems = { gem1 = { needed = 'a' } }", "ERROR: No info table for gems for MinigameAlchemy!", "69"},
        {"e_cliprect", "", "ERROR: No cliprect table for MinigameAlchemy!", "74"},
        {"f_fireglow", "", "ERROR: No fireglow table for MinigameAlchemy!", "79"},
        {"c_vials", "vials = { info = { }, vial1 = { index = 'a' } }",
         "ERROR: No particle table for MinigameAlchemyVial!", "52"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        // Snapshot of the parts, restored after the case. The restore runs even when an ASSERT
        // inside the lambda fails, because that failure only returns from the lambda.
        AlchemyParts saved = *this;
        parts[c.part] = c.value;
        // Later tables missing as well: still only the first is named.
        if (std::string(c.part) < "f_fireglow" && std::string(c.line) != "52")
            parts["f_fireglow"].clear();
        Restart();
        harness->Run([&](GameHarness&) {
            MinigameAlchemy* alchemy = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { alchemy = Build(); });
            ASSERT_NE(alchemy, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
            // find equal to rfind means the file tag appears at most once, i.e. one error report
            // per build.
            EXPECT_EQ(log.find("FILE:minigamealchemy"), log.rfind("FILE:minigamealchemy")) << log;
            EXPECT_TRUE(alchemy->m_broken);
            // Only in the vial particle case may gems have been read before the failure; every
            // other case leaves both lists empty.
            EXPECT_TRUE(alchemy->m_gems.empty() || std::string(c.line) == "52");
            EXPECT_TRUE(alchemy->m_vials.empty());
            // Forced into play, a broken minigame still animates (returns true) and refuses every
            // click.
            alchemy->m_state = kMinigamePlaying;
            EXPECT_TRUE(alchemy->OnTaskAnimate());
            EXPECT_FALSE(alchemy->OnMouseDown(OnVial(1)));
        });
        static_cast<AlchemyParts&>(*this) = saved;
    }
}

TEST_F(AlchemyTest, ThePourLandsAndRestsOnTime)
{
    struct Case {
        unsigned int L, R, DR, DM;
    } const cases[] = {{100, 50, 100, 200}, {200, 100, 0, 100}, {0, 0, 500, 0}, {50, 50, 0, 400}};
    for (Case const& c : cases) {
        // Worked numbers: for {200, 100, 0, 100} the drop lands at 300 + max(250, 0, 100) = 550
        // and the vial rests at 600. The drop part never counts less than 250 here.
        unsigned int const landing = c.L + c.R + std::max({250u, c.DR, c.DM});
        unsigned int const rest = 2 * c.L + 2 * c.R;
        SCOPED_TRACE("L " + std::to_string(c.L) + " R " + std::to_string(c.R) + " DR " + std::to_string(c.DR) +
                     " DM " + std::to_string(c.DM));
        AlchemyParts saved = *this;
        // A single vial 'a' with the case's timings; the rest of the info table is left out.
        parts["c_vials"] = "vials = { info = { timeviallift = " + std::to_string(c.L) + ", timevialrotate = " +
                           std::to_string(c.R) + ", timedroprotate = " + std::to_string(c.DR) + ", timedropmove = " +
                           std::to_string(c.DM) + " }, " + Vial(1, "a", 200) + "}";
        Restart();
        harness->Run([&](GameHarness&) {
            MinigameAlchemy* alchemy = BuildPlaying();
            ASSERT_NE(alchemy, nullptr);
            unsigned int const start = Now();
            ASSERT_TRUE(alchemy->OnMouseDown(OnVial(1)));
            EXPECT_EQ(alchemy->m_busy, 1);
            unsigned int landed = 0, rested = 0;
            // At most 100 frames, stopping once both the landing and the rest are seen. A zero
            // means not seen yet.
            for (int i = 0; i < 100 && (!landed || !rested); ++i) {
                Frames(alchemy);
                // The landing is detected through its effect: the first gem needs 'ab', so the one
                // letter 'a' appears in its added letters.
                if (!landed && Gem(alchemy, 0).m_added.length() == 1)
                    landed = Now() - start;
                if (!rested && alchemy->m_busy == 0)
                    rested = Now() - start;
            }
            // Each set of a queue starts on the tick after the one before
            // ended: the body's four sets may run up to a few ticks late.
            EXPECT_GE(landed, landing);
            EXPECT_LE(landed, landing + 32);
            EXPECT_GE(rested, rest);
            EXPECT_LE(rested, rest + 4 * 32);
            // One needed letter that does not complete the gem sets it pulsing.
            EXPECT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemPulsing);
        });
        static_cast<AlchemyParts&>(*this) = saved;
    }
}

// AddIndex returns 0 for a needed letter that leaves the gem unfinished, 1 for the letter that
// completes it, and -1 for a refusal. Worked: for "ab", 'a' gives 0, a second 'a' gives -1, then
// 'b' gives 1.
TEST_F(AlchemyTest, LettersAreJudgedAsTheGemNeedsThem)
{
    struct Case {
        char const* needed;
        std::vector<std::pair<char const*, int>> letters;
    } const cases[] = {
        {"ab", {{"a", 0}, {"a", -1}, {"b", 1}}},
        {"ab", {{"A", -1}, {"c", -1}, {"", -1}, {"b", 0}, {"a", 1}}},
        // One letter twice can never be completed; nothing at all refuses
        // everything.
        {"aa", {{"a", 0}, {"a", -1}}},
        {"", {{"a", -1}, {"", -1}}},
    };
    harness->Run([&](GameHarness&) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.needed);
            std::unique_ptr<TLuaTable> table(Table(std::string("{ needed = '") + c.needed + "' }"));
            // The gem is built straight from its own table, with null as the second argument.
            MinigameAlchemyGem gem(table.get(), nullptr);
            for (auto const& [letter, verdict] : c.letters)
                EXPECT_EQ(gem.AddIndex(str(letter)), verdict) << letter;
        }
    });
}

TEST_F(AlchemyTest, GemsPulseCompleteOrResetAndTheLastStartsTheFinaleOnce)
{
    harness->Run([this](GameHarness&) {
        MinigameAlchemy* alchemy = BuildPlaying();
        ASSERT_NE(alchemy, nullptr);
        // Only the first gem starts activating; the second stays idle until the first is complete.
        EXPECT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemActivating);
        EXPECT_EQ(Gem(alchemy, 1).m_state, MinigameAlchemyGem::kGemIdle);

        Pour(alchemy, 1);  // a: needed
        EXPECT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemPulsing);
        // The pulse repeats through the pulse-done state.
        bool again = false;
        // About 30 frames, watching for the overlay alpha to climb back above 0.9. That shows the
        // pulse starting over, not only fading once.
        for (int i = 0; i < 30; ++i) {
            Frames(alchemy);
            again |= Gem(alchemy, 0).m_overlaySpec.mAlpha > 0.9f;
        }
        EXPECT_TRUE(again);
        // In play a refused letter does not just get ignored: the gem's letters are cleared and it
        // goes back to steady full light.
        Pour(alchemy, 1);  // a again: wiped, steadily lit
        EXPECT_STREQ(Gem(alchemy, 0).m_added.c_str(), "");
        EXPECT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemActive);
        EXPECT_FLOAT_EQ(Gem(alchemy, 0).m_overlaySpec.mAlpha, 1.0f);
        // A letter no gem position needs leaves the state as it was.
        Pour(alchemy, 3);  // c: not needed by the first gem
        EXPECT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemActive);

        Pour(alchemy, 2);
        Pour(alchemy, 1);  // b then a: complete; the second gem lights up
        EXPECT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemComplete);
        EXPECT_EQ(alchemy->m_currentGem, 1u);
        EXPECT_EQ(Gem(alchemy, 1).m_state, MinigameAlchemyGem::kGemActivating);
        EXPECT_FALSE(alchemy->m_completed);

        Pour(alchemy, 3);
        EXPECT_EQ(Gem(alchemy, 1).m_state, MinigameAlchemyGem::kGemComplete);
        EXPECT_TRUE(alchemy->m_completed);
        EXPECT_FALSE(alchemy->m_skipped);
        // Completing the last gem ends play and starts the finale. CurrentGem is null once the
        // index passes the last gem.
        EXPECT_NE(alchemy->m_state, unsigned(kMinigamePlaying));
        EXPECT_EQ(alchemy->CurrentGem(), nullptr);
        // A landing after the end changes nothing and reads no gem.
        alchemy->VialDropComplete(&alchemy->m_vials[0]->m_dropTransform);
        EXPECT_FALSE(alchemy->m_skipped);
        EXPECT_NE(alchemy->m_state, unsigned(kMinigamePlaying));
        EXPECT_FLOAT_EQ(Gem(alchemy, 1).m_overlaySpec.mAlpha, 1.0f);
    });
}

TEST_F(AlchemyTest, ASkipCompletesEveryGemAndALateDropChangesNothing)
{
    harness->Run([this](GameHarness&) {
        MinigameAlchemy* alchemy = BuildPlaying();
        ASSERT_NE(alchemy, nullptr);
        ASSERT_TRUE(alchemy->OnMouseDown(OnVial(1)));
        // With the default timings the drop leaves after lift and rotate (150 ms) and lands at
        // 400, so 160 ms is mid-fall.
        FramesFor(alchemy, 160);  // the drop is in the air
        alchemy->SkipMinigame();
        EXPECT_TRUE(alchemy->m_skipped);
        for (auto const& gem : alchemy->m_gems)
            EXPECT_EQ(gem->m_state, MinigameAlchemyGem::kGemComplete);
        FramesFor(alchemy, 600);
        // The drop that was in the air at the skip lands later but adds no letter.
        EXPECT_STREQ(Gem(alchemy, 0).m_added.c_str(), "");
        EXPECT_TRUE(alchemy->m_skipped);
        EXPECT_NE(alchemy->m_state, unsigned(kMinigamePlaying));
        // Never reached: its highlight is fully shown at once.
        EXPECT_FLOAT_EQ(Gem(alchemy, 1).m_overlaySpec.mAlpha, 1.0f);
    });
}

TEST_F(AlchemyTest, ClicksAndHover)
{
    harness->Run([this](GameHarness&) {
        MinigameAlchemy* alchemy = BuildPlaying();
        ASSERT_NE(alchemy, nullptr);
        // x 250 lies between vial 1 (200..220) and vial 2 (300..320).
        EXPECT_FALSE(alchemy->OnMouseDown(TPoint{250, 330})) << "between the vials";
        // Clicks are refused while paused, and in any state other than play.
        alchemy->Pause();
        EXPECT_FALSE(alchemy->OnMouseDown(OnVial(1)));
        alchemy->Resume();
        alchemy->m_state = kMinigameDialog;
        EXPECT_FALSE(alchemy->OnMouseDown(OnVial(1)));
        alchemy->m_state = kMinigamePlaying;
        EXPECT_EQ(alchemy->m_busy, 0);

        // Two vials overlapping under the pointer: both hover, the first pours.
        alchemy->m_vials[1]->m_body->mDrawSpec.SetPosition(205, 300);
        MouseAt(215, 330);
        Frames(alchemy);
        EXPECT_TRUE(alchemy->m_vials[0]->m_hovering);
        EXPECT_TRUE(alchemy->m_vials[1]->m_hovering);
        ASSERT_TRUE(alchemy->OnMouseDown(TPoint{215, 330}));
        // Vials are tested in list order, so the first one under the pointer is the one that
        // pours.
        EXPECT_EQ(alchemy->m_selectedVial, alchemy->m_vials[0].get());
        // Busy: no click, and no vial hovered.
        EXPECT_FALSE(alchemy->OnMouseDown(TPoint{215, 330}));
        Frames(alchemy);
        EXPECT_FALSE(alchemy->m_vials[0]->m_hovering);
        EXPECT_FALSE(alchemy->m_vials[1]->m_hovering);
        // The hit rectangle follows the lift: the vial's old top is missed.
        FramesFor(alchemy, 96);
        EXPECT_FALSE(alchemy->m_vials[0]->HitTest(TPoint{210, 355}, alchemy->m_windowSpec));
        FramesFor(alchemy, 600);
        // Still under the pointer when the pour ends: hovered again.
        EXPECT_TRUE(alchemy->m_vials[0]->m_hovering);
    });
}

TEST_F(AlchemyTest, EachDropBringsItsOwnVialsLetter)
{
    // The drop lands at 50 + 50 + 700 = 800, the vial rests at 200: a
    // second pour starts while the first drop falls.
    parts["c_vials"] = "vials = { info = { timeviallift = 50, timevialrotate = 50, timedropmove = 700 }, " +
                       Vial(1, "a", 200) + Vial(2, "b", 300) + Vial(3, "c", 400) + "}";
    harness->Run([this](GameHarness&) {
        MinigameAlchemy* alchemy = BuildPlaying();
        ASSERT_NE(alchemy, nullptr);
        ASSERT_TRUE(alchemy->OnMouseDown(OnVial(1)));
        FramesFor(alchemy, 350);
        // The pourer is free at 350 ms although its drop lands only at 800.
        ASSERT_EQ(alchemy->m_busy, 0);
        // The same vial waits for its drop; another may pour.
        EXPECT_FALSE(alchemy->OnMouseDown(OnVial(1)));
        ASSERT_TRUE(alchemy->OnMouseDown(OnVial(2)));
        // 'b' leaves at 350 + 100 and lands near 1150. That is well within 350 + 1200, so both
        // letters have landed by now.
        FramesFor(alchemy, 1200);
        // a, then b: the first gem is complete, no letter lost or swapped.
        EXPECT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemComplete);
        EXPECT_EQ(alchemy->m_currentGem, 1u);
    });
}

TEST_F(AlchemyTest, WithoutGemsItIsSolvedAsPlayBegins)
{
    // The gem list starts at gem2, so no gem is read. "No gems" is logged, but this does not mark
    // the minigame broken.
    parts["d_gems"] = "gems = { info = { }, gem2 = { needed = 'a' } }";
    harness->Run([this](GameHarness&) {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        MinigameAlchemy* alchemy = nullptr;
        std::string const log = testsupport::ErrorLogOf([&] { alchemy = Build(); });
        ASSERT_NE(alchemy, nullptr);
        EXPECT_NE(log.find("No gems"), std::string::npos) << log;
        // StartMinigame then two frames: with nothing to solve, the minigame counts as completed,
        // not as skipped.
        alchemy->StartMinigame();
        Frames(alchemy, 2);
        EXPECT_FALSE(alchemy->m_broken);
        EXPECT_TRUE(alchemy->m_completed);
        EXPECT_FALSE(alchemy->m_skipped);
        // The vials are still read without gems; a landing reported now does not put the minigame
        // back into play.
        alchemy->VialDropComplete(&alchemy->m_vials[0]->m_dropTransform);
        EXPECT_NE(alchemy->m_state, unsigned(kMinigamePlaying));
    });
}

TEST_F(AlchemyTest, PauseHoldsGlowPourAndPulse)
{
    harness->Run([this](GameHarness&) {
        MinigameAlchemy* alchemy = BuildPlaying();
        ASSERT_NE(alchemy, nullptr);
        Pour(alchemy, 1);
        // With 'a' poured the first gem pulses, and vial 2's lift is stopped 64 ms in, so all
        // three animations are caught moving.
        ASSERT_TRUE(alchemy->OnMouseDown(OnVial(2)));
        FramesFor(alchemy, 64);
        alchemy->Pause();
        float const glow = alchemy->m_fireGlow->mDrawSpec.mAlpha;
        float const pulse = Gem(alchemy, 0).m_overlaySpec.mAlpha;
        TVec2 const body = alchemy->m_vials[1]->m_body->mDrawSpec.Position();
        // Half a second passes while paused: the glow, the pulse and the lifting body must all
        // hold their values.
        Run(500);
        EXPECT_FLOAT_EQ(alchemy->m_fireGlow->mDrawSpec.mAlpha, glow);
        EXPECT_FLOAT_EQ(Gem(alchemy, 0).m_overlaySpec.mAlpha, pulse);
        EXPECT_FLOAT_EQ(alchemy->m_vials[1]->m_body->mDrawSpec.Position().y, body.y);
        alchemy->Resume();
        // After resuming, the held pour carries on; its 'b' completes the first gem.
        FramesFor(alchemy, 600);
        EXPECT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemComplete);
        // The glow goes on in every state, the finale's too.
        float const before = alchemy->m_fireGlow->mDrawSpec.mAlpha;
        FramesFor(alchemy, 96);
        EXPECT_NE(alchemy->m_fireGlow->mDrawSpec.mAlpha, before);
    });
}

TEST_F(AlchemyTest, TheStandFrontCoversTheVialsAndTheVialsAreClipped)
{
    harness->Run([this](GameHarness&) {
        MinigameAlchemy* alchemy = BuildPlaying();
        ASSERT_NE(alchemy, nullptr);
        // The outer push goes to TRenderer directly, not through the counter. So the log holds
        // only the clip rectangles pushed through the window renderer during Draw: two, each
        // popped.
        TRenderer* renderer = TRenderer::GetInstance();
        ClipCounter counter(Manager()->GetRenderer());
        Manager()->SetRenderer(&counter);
        DrawFrame([&] {
            renderer->PushClippingRectangle(TURect{0, 0, 800, 600});
            alchemy->Draw();
        });
        EXPECT_EQ(counter.log, (std::vector<std::string>{"push 0,0,800,600", "pop", "push 0,0,800,600", "pop"}));
        // (210, 330) lies on vial 1 below its clear upper part; (210, 355) lies where the stand's
        // front (350..370) overlaps the vial's body (300..360).
        EXPECT_EQ(Pixel(210, 330), kFrontColour & 0xffffff) << "the vial's front body";
        EXPECT_EQ(Pixel(210, 310), kBackColour & 0xffffff) << "the back body where the front one is clear";
        EXPECT_EQ(Pixel(210, 355), kFrontStandColour & 0xffffff) << "the stand's front over the vial";
        EXPECT_EQ(Pixel(250, 390), kStandColour & 0xffffff) << "the stand";

        // The clip is lowered to y 320, so the vials lose everything below it.
        alchemy->m_clipRect = TURect{0, 0, 800, 320};
        DrawFrame([&] {
            renderer->PushClippingRectangle(TURect{0, 0, 800, 600});
            alchemy->Draw();
        });
        // The renderer is restored before the counter goes out of scope; pixels are read from the
        // frame already drawn.
        Manager()->SetRenderer(counter.next);
        // Nothing else covers (210, 330), so clipping the vials leaves it black. The back body at
        // 310 is above the clip edge.
        EXPECT_EQ(Pixel(210, 330), 0u) << "below the clip rectangle";
        EXPECT_EQ(Pixel(210, 310), kBackColour & 0xffffff);
    });
}

// Destroyed mid-pour and mid-pulse: every transform leaves the manager with
// its callbacks, and nothing is called afterwards (ASan would see a call
// into the freed minigame).
TEST_F(AlchemyTest, DestroyedMidPourAndPulseNothingIsCalledLater)
{
    harness->Run([this](GameHarness&) {
        MinigameAlchemy* alchemy = BuildPlaying();
        ASSERT_NE(alchemy, nullptr);
        Pour(alchemy, 1);
        // The first gem's pulse transform is running at teardown.
        ASSERT_EQ(Gem(alchemy, 0).m_state, MinigameAlchemyGem::kGemPulsing);
        MouseAt(OnVial(3).x, OnVial(3).y);
        Frames(alchemy);
        ASSERT_TRUE(alchemy->OnMouseDown(OnVial(2)));
        // 200 ms into vial 2's pour its drop is falling, since it lands at 400.
        FramesFor(alchemy, 200);
        // Collects the glow transform, the first gem's overlay transform, and all four transforms
        // of every vial before the minigame is deleted.
        std::vector<TM_Transform*> transforms{&alchemy->m_fireGlowTransform, &Gem(alchemy, 0).m_overlayTransform};
        for (auto const& vial : alchemy->m_vials)
            for (TM_Transform* t : {&vial->m_glowTransform, &vial->m_bodyTransform, &vial->m_stopperTransform,
                                    &vial->m_dropTransform})
                transforms.push_back(t);
        ASSERT_TRUE(TransformManager::m_instance->HasTarget(&alchemy->m_vials[1]->m_dropTransform));
        // The window is detached from its parent first, so the parent never keeps a pointer to the
        // freed minigame.
        alchemy->GetParent()->OrphanChild(alchemy);
        delete alchemy;
        for (TM_Transform* t : transforms)
            EXPECT_FALSE(TransformManager::m_instance->HasTarget(t));
        // Time runs on after the delete; any callback still registered would now call into freed
        // memory.
        Run(1000);
    });
}

TEST_F(AlchemyTest, AVialPassesEachHeldCallbackOnOnce)
{
    harness->Run([&](GameHarness&) {
        // A lone vial with only 10 ms lift and rotate; the drop timings take whatever the vial
        // reads when they are missing.
        std::unique_ptr<TLuaTable> own(Table("{ index = 'a', particle = { script = 'gActive = 0' } }"));
        std::unique_ptr<TLuaTable> info(Table("{ timeviallift = 10, timevialrotate = 10 }"));
        MinigameAlchemyVial vial(own.get(), info.get());
        hudtest::CallbackProbe drop, done;
        // The first callback is for the landing, the second for the vial coming back to rest.
        vial.StartAnimation(&drop.record, &done.record);
        Run(600);
        EXPECT_EQ(drop.calls, 1);
        EXPECT_EQ(done.calls, 1);
        // The landing callback is handed the drop's transform, which is how the minigame knows
        // which vial's drop landed.
        EXPECT_TRUE(drop.withTransform);
        // The landing started the splash.
        EXPECT_EQ(vial.m_splash->m_system->GetScript()->GetGlobalNumber(str("gActive")), 1.0);
        // A pour without callbacks passes nothing on.
        vial.StartAnimation(nullptr, nullptr);
        Run(600);
        EXPECT_EQ(drop.calls, 1);
        EXPECT_EQ(done.calls, 1);
        // Even with no callbacks the drop falls and finishes within the 600 ms.
        EXPECT_FALSE(vial.IsDropFalling());
    });
}

}  // namespace
