// The minigame base window through a concrete test minigame: its flow from
// entry to done (fresh profile, no hook, a skip from the skip tutorial),
// missing description tables, pause holding every fade, its Lua globals,
// the skip bar's fill and drawing, and the drawing order.
#include "tests/game/minigames/minigame_fixture.h"

#include "framework/widgets/cursoroverlay.h"
#include "framework/widgets/textobject.h"
#include "game/play/gameplayhintpenalty.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/textsprite.h"
#include "nblib/script/script.h"
#include "nblib/window/windowmanager.h"
#include "tests/support/errorlog.h"

namespace minigametest {

namespace {
// Factory handed to the class registration below; each call makes a fresh probe with an empty call
// record.
TWindow* MakeProbe() { return new MinigameProbe(); }
}  // namespace

intptr_t MinigameProbe::ClassId()
{
    // The function-local static registers the class on the first call only, so every later call
    // returns the same id, which Build's window types and IsKindOf checks compare against.
    static intptr_t const id = nbRegisterWindowClass("MinigameProbe", &MakeProbe);
    return id;
}

namespace {

// Returns -1 when the finale particles have no script, so a test can tell a missing script from
// gActive's own 0 or 1.
double ParticleGlobal(MinigameProbe* m, char const* name)
{
    TScript* script = m->m_finaleParticles.GetScript();
    return script ? script->GetGlobalNumber(str(name)) : -1;
}

// Reads the finale text's sprite alpha with no null checks, so it is only called on a probe whose
// description had a completion bonus.
float TextAlpha(MinigameProbe* m) { return m->m_finaleText->m_textSprite->mDrawSpec.mAlpha; }

TEST_F(MinigameTest, TheFreshProfileRunsFromEntryToDone)
{
    harness->Run([this](GameHarness&) {
        // Bit 0x80 cleared: the skip tutorial has not been seen, so it follows the intro dialog.
        FreshProfile(false);
        // Location 0 gives a fill time of timetofillmin alone: 1000 + 500 × 0 = 1000 ms, checked
        // below.
        PlayerData::m_instance->m_location = 0;
        MinigameProbe* m = Build();
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->m_broken);
        EXPECT_FALSE(m->IsVisible());
        EXPECT_EQ(m->m_state, unsigned(kMinigameEntering));
        ASSERT_NE(m->m_helpButton, nullptr);
        ASSERT_NE(m->m_exitButton, nullptr);
        ASSERT_NE(m->m_menuButton, nullptr);
        ASSERT_NE(m->m_tutorial, nullptr);
        ASSERT_NE(m->m_tutorialSkip, nullptr);
        // The dialog names are the probe's name before the description's 'intro' and 'complete':
        // 'probe' + 'intro' gives "probeintro".
        EXPECT_EQ(std::string(m->m_dialogIntro.c_str()), "probeintro");
        EXPECT_EQ(std::string(m->m_dialogComplete.c_str()), "probecomplete");
        // The modifiers' dialogxoffset 7 and dialogyoffset -3 land in the dialog position.
        EXPECT_EQ(m->m_dialogSpec.Position().x, 7.0f);
        EXPECT_EQ(m->m_dialogSpec.Position().y, -3.0f);
        EXPECT_EQ(m->m_skipFillTime, 1000u);
        // The hook lives on the lambda's stack and is shared with the second probe below; it is
        // set after Build and before StartMinigame so the intro dialog reaches it.
        RecordingHook hook;
        m->m_dialogHook = &hook.record;

        m->StartMinigame();
        EXPECT_TRUE(m->IsVisible());
        EXPECT_EQ(m->m_state, unsigned(kMinigameEntering));
        // The buttons stay disabled while entering; they are enabled once play starts.
        EXPECT_TRUE(m->m_helpButton->m_disabled);
        ASSERT_TRUE(FramesUntil(m, [&] { return !hook.shown.empty(); }));
        EXPECT_EQ(hook.shown, std::vector<std::string>{"probeintro"});
        EXPECT_EQ(m->m_state, unsigned(kMinigameDialog));
        // The window's 200 ms fade-in has finished before the intro dialog is asked for.
        EXPECT_EQ(m->m_windowSpec.mAlpha, 1.0f);

        // The intro closes: the skip tutorial, once per profile.
        ASSERT_TRUE(hook.Close());
        // Still in the dialog state because closing the intro leads to ShowSkipTutorial rather
        // than play.
        EXPECT_EQ(m->m_state, unsigned(kMinigameDialog));
        // The bit is set when the tutorial is shown, which is why the second probe below goes
        // straight to play.
        EXPECT_TRUE(PlayerData::m_instance->m_tutorialsShown & 0x80);
        EXPECT_TRUE(m->m_tutorialSkip->IsVisible());
        ASSERT_TRUE(FramesUntil(m, [&] { return m->m_tutorialSkip->m_tutorialState == MinigameTutorial::kTutorialShown; }));
        // Closing with 'play' starts play; the skip test closes with 'skip' instead.
        Lua("HideMinigameTutorial('play')");
        ASSERT_TRUE(FramesUntil(m, [&] { return m->m_state == kMinigamePlaying; }));
        EXPECT_FALSE(m->m_tutorialSkip->IsVisible());
        // One more frame before the button states are read.
        Frames(m);
        EXPECT_FALSE(m->m_helpButton->m_disabled);
        EXPECT_FALSE(m->m_menuButton->m_disabled);
        EXPECT_TRUE(m->m_exitButton->m_disabled);  // the bar is not full yet

        // Solved: the finale, its text, then the completion dialog.
        m->StartFinale(false);
        EXPECT_EQ(m->m_state, unsigned(kMinigameFinale));
        EXPECT_TRUE(m->m_completed);
        EXPECT_FALSE(m->m_skipped);
        // The particle script starts gActive at 0; it reads 1 while the finale runs and 0 again
        // once the 300 ms of particles end and the completion dialog is asked for.
        EXPECT_EQ(ParticleGlobal(m, "gActive"), 1.0);
        ASSERT_TRUE(FramesUntil(m, [&] { return hook.shown.size() == 2; }));
        EXPECT_EQ(hook.shown[1], "probecomplete");
        EXPECT_EQ(ParticleGlobal(m, "gActive"), 0.0);
        // The completion text's 200 ms fade-in is complete by the time the dialog shows.
        EXPECT_EQ(TextAlpha(m), 1.0f);

        // Closed: the fade out, then done and hidden.
        ASSERT_TRUE(hook.Close());
        // fadeoncomplete is true, so closing the completion dialog starts the fade out rather than
        // ending at once.
        EXPECT_EQ(m->m_state, unsigned(kMinigameExiting));
        ASSERT_TRUE(FramesUntil(m, [&] { return m->m_state == kMinigameDone; }));
        EXPECT_FALSE(m->IsVisible());
        // One DialogComplete follows each hook.Close, three in all, each after the intro, the skip
        // tutorial and the completion dialog.
        EXPECT_EQ(m->m_calls, (std::vector<std::string>{"StartMinigame", "DialogComplete", "ShowSkipTutorial",
                                                        "DialogComplete", "StartFinale", "FinaleComplete",
                                                        "DialogComplete", "FinishMinigame"}));

        // A second profile-wide pass: the skip tutorial does not come back.
        MinigameProbe* other = Build("other");
        ASSERT_NE(other, nullptr);
        other->m_dialogHook = &hook.record;
        other->StartMinigame();
        // Size 3 means exactly one new dialog, the intro; no skip tutorial follows it.
        ASSERT_TRUE(FramesUntil(other, [&] { return hook.shown.size() == 3; }));
        ASSERT_TRUE(hook.Close());
        EXPECT_EQ(other->m_state, unsigned(kMinigamePlaying));
    });
}

TEST_F(MinigameTest, WithoutAHookAndEveryTimeZero)
{
    // With only buttonmovedistance given, every fade, slide and particle time is zero.
    parts["modifiers"] = "modifiers = { buttonmovedistance = 30 }";
    parts["finale"] = "finale = { particlescript = 'gActive = 0' }";
    parts["flags"] = "fadeoncomplete = false";
    harness->Run([this](GameHarness&) {
        FreshProfile(true);
        MinigameProbe* m = Build();
        ASSERT_NE(m, nullptr);
        // The help button's y before the slide; with a move time of zero it has moved the full 30
        // up after one frame.
        float const y = m->m_helpButtonTransform->GetY();
        m->StartMinigame();
        Frames(m);
        // The fade, the slides and the intro (none) ended at the next update.
        EXPECT_EQ(m->m_state, unsigned(kMinigamePlaying));
        EXPECT_EQ(m->m_windowSpec.mAlpha, 1.0f);
        EXPECT_EQ(m->m_helpButtonTransform->GetY(), y - 30);
        m->StartFinale(false);
        Frames(m);
        // Particle length 0: the finale ends at its first tick and, without
        // a hook and without a fade, the minigame is done and stays shown.
        EXPECT_EQ(m->m_state, unsigned(kMinigameDone));
        // fadeoncomplete false: no fade out, so the probe never hides itself.
        EXPECT_TRUE(m->IsVisible());
    });
}

TEST_F(MinigameTest, ClosingTheSkipTutorialWithSkipSkips)
{
    harness->Run([this](GameHarness&) {
        FreshProfile(false);
        // A known starting total so the 60000 ms hint penalty shows as exactly 61000.
        PlayerData::m_instance->m_totalTime = 1000;
        // The penalty text is placed at the mouse position, checked by its x below.
        Settings::m_instance->m_mousePosition = TPoint{123, 456};
        MinigameProbe* m = Build();
        ASSERT_NE(m, nullptr);
        RecordingHook hook;
        m->m_dialogHook = &hook.record;
        m->StartMinigame();
        ASSERT_TRUE(FramesUntil(m, [&] { return !hook.shown.empty(); }));
        // The result is not checked; only the skip tutorial's later state matters.
        hook.Close();
        ASSERT_TRUE(FramesUntil(m, [&] { return m->m_tutorialSkip->m_tutorialState == MinigameTutorial::kTutorialShown; }));
        // 'skip' ends the minigame as skipped: finale, completed and skipped, plus the time
        // penalty.
        Lua("HideMinigameTutorial('skip')");
        ASSERT_TRUE(FramesUntil(m, [&] { return m->m_state == kMinigameFinale; }));
        EXPECT_TRUE(m->m_completed);
        EXPECT_TRUE(m->m_skipped);
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, 61000u);
        EXPECT_EQ(m->m_hintPenalty->m_transform.GetX(), 123.0f);
        // No completion text for a skip.
        Frames(m, 30);
        EXPECT_EQ(TextAlpha(m), 0.0f);
        // A second finale changes nothing: no bonus earned after a skip.
        m->StartFinale(false);
        EXPECT_TRUE(m->m_skipped);
        // A second skip charges no second penalty: the total stays 61000.
        m->SkipMinigame();
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, 61000u);
    });
}

TEST_F(MinigameTest, MissingTablesAreReportedOnce)
{
    // Each case: the parts left out, the message expected (none when null), a substring that must
    // not be logged, whether the probe is broken, and whether it is expected hidden.
    struct Case {
        std::vector<char const*> leftOut;
        char const* message;
        char const* notReported;
        bool broken, hidden;
    } const cases[] = {
        {{"modifiers", "finale", "hintpenalty"}, "ERROR: No modifier table in Minigame!", "No finale", true, false},
        {{"finale", "hintpenalty"}, "ERROR: No finale table in Minigame!", "No hintpenalty", true, false},
        {{"hintpenalty", "skipbar"}, "ERROR: No hintpenalty table in Minigame!", "skipbar", true, false},
        {{"skipbar"}, "Cannot find skipbar table in Minigame!", "No ", false, false},
        {{"completionbonus", "scrim", "windowsprite", "help", "exit", "menu", "tutorial", "tutorialskip"}, nullptr,
         "Minigame!", false, true},
    };
    for (Case const& c : cases) {
        // Failures are labelled by the first left-out key.
        SCOPED_TRACE(c.leftOut.front());
        // The full parts are restored after Run; an ASSERT fails out of the lambda only, so the
        // restore still runs for the next case.
        auto saved = parts;
        for (char const* key : c.leftOut)
            parts[key] = "";
        harness->Run([&](GameHarness&) {
            // Build pushes a modal only when none is set, so each case's 'probe' is looked up in a
            // new modal rather than beside the last case's.
            modal = nullptr;
            MinigameProbe* m = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { m = Build(); });
            ASSERT_NE(m, nullptr);
            if (c.message) {
                EXPECT_NE(log.find(c.message), std::string::npos) << log;
            }
            EXPECT_EQ(log.find(c.notReported), std::string::npos) << log;
            EXPECT_EQ(m->m_broken, c.broken);
            EXPECT_EQ(m->IsVisible(), !c.hidden);
            if (!c.broken) {
                EXPECT_NE(m->m_hintPenalty, nullptr);
                EXPECT_EQ(std::string(m->m_dialogIntro.c_str()), "probeintro");
            }
            // A broken minigame neither ticks nor draws.
            m->m_state = kMinigameFinale;
            unsigned int const before = m->m_finaleTime;
            Frames(m, 3);
            EXPECT_EQ(m->m_finaleTime == before, c.broken);
        });
        parts = saved;
    }
}

TEST_F(MinigameTest, PauseHoldsEveryFade)
{
    harness->Run([this](GameHarness&) {
        FreshProfile(true);
        MinigameProbe* m = Build();
        ASSERT_NE(m, nullptr);
        m->StartMinigame();
        // Three frames is 48 ms into the 200 ms window fade and the 100 ms scrim fade, so every
        // value is mid-change.
        Frames(m, 3);
        auto snapshot = [m] {
            return std::vector<float>{m->m_scrimSprite->mDrawSpec.mAlpha, m->m_windowSpec.mAlpha,
                                      m->m_helpButtonTransform->GetY(), m->m_exitButtonTransform->GetY(),
                                      m->m_menuButtonTransform->GetY(), TextAlpha(m)};
        };
        auto const before = snapshot();
        m->Pause();
        EXPECT_TRUE(m->m_paused);
        // 40 frames is 640 ms, longer than any fade here, so any unpaused change would show.
        Frames(m, 40);
        EXPECT_EQ(snapshot(), before);
        m->Resume();
        EXPECT_FALSE(m->m_paused);
        ASSERT_TRUE(FramesUntil(m, [&] { return m->m_state == kMinigamePlaying; }));
        EXPECT_EQ(m->m_windowSpec.mAlpha, 1.0f);
        // The scrim fades up to scrimfademax 0.5, not to 1.
        EXPECT_FLOAT_EQ(m->m_scrimSprite->mDrawSpec.mAlpha, 0.5f);

        // The completion text's fade holds too, and runs on after.
        m->StartFinale(false);
        // 64 ms of the 200 ms text fade-in puts the alpha strictly between 0 and 1.
        Frames(m, 4);
        float const text = TextAlpha(m);
        EXPECT_GT(text, 0.0f);
        EXPECT_LT(text, 1.0f);
        m->Pause();
        Frames(m, 40);
        EXPECT_EQ(TextAlpha(m), text);
        m->Resume();
        // 20 more frames is 320 ms, enough to finish the held fade.
        Frames(m, 20);
        EXPECT_EQ(TextAlpha(m), 1.0f);
    });
}

TEST_F(MinigameTest, TheLuaGlobalsFollowTheMinigameStartedLast)
{
    harness->Run([this](GameHarness&) {
        FreshProfile(true);
        MinigameProbe* a = Build("a");
        MinigameProbe* b = Build("b");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->StartMinigame();
        b->StartMinigame();
        // Both are ticked past the 200 ms fade-in; b's state is checked as it was started last.
        Frames(a, 30);
        Frames(b, 30);
        ASSERT_EQ(b->m_state, unsigned(kMinigamePlaying));
        // ShowHelp reaches b's help overlay; a keeps playing.
        a->m_state = kMinigamePlaying;
        Lua("ShowHelp()");
        EXPECT_EQ(b->m_state, unsigned(kMinigameDialog));
        EXPECT_EQ(a->m_state, unsigned(kMinigamePlaying));
        EXPECT_EQ(b->m_calls.back(), "ShowHelp");

        // a goes: b's globals stay.
        a->GetParent()->OrphanChild(a);
        delete a;
        // The type of each global is read from Lua into gType, since a nil function cannot be
        // called to test it.
        Lua("gType = type(SkipMinigame) .. ' ' .. type(ShowHelp)");
        EXPECT_EQ(String("gType"), "function function");
        Lua("SkipMinigame()");
        EXPECT_TRUE(b->m_skipped);
        // b goes: both are nil, and a call fails.
        b->GetParent()->OrphanChild(b);
        delete b;
        Lua("gType = type(SkipMinigame) .. ' ' .. type(ShowHelp)");
        EXPECT_EQ(String("gType"), "nil nil");
        // With both probes gone the global is nil, so the call fails and DoLuaString returns
        // non-zero.
        EXPECT_NE(Script()->DoLuaString(str("SkipMinigame()")), 0);
    });
}

TEST_F(MinigameTest, TheSkipBarFillsOnlyWhilePlaying)
{
    harness->Run([this](GameHarness&) {
        FreshProfile(true);
        // Third location: 20000 + 5000 x 2.
        parts["skipbar"] = "skipbar = { barwidth = 50, timetofillmin = 20000, timetofillinc = 5000 }";
        PlayerData::m_instance->m_location = 2;
        MinigameProbe* m = Build();
        ASSERT_NE(m, nullptr);
        // 20000 + 5000 × location 2 = 30000 ms.
        EXPECT_EQ(m->m_skipFillTime, 30000u);
        m->StartMinigame();
        // No hook: straight to play after the fade-in.
        ASSERT_TRUE(FramesUntil(m, [&] { return m->m_state == kMinigamePlaying; }));
        unsigned int const played = m->m_skipElapsed;
        // Forced out of play: the fill time must not grow while a dialog is up.
        m->m_state = kMinigameDialog;
        Frames(m, 20);
        EXPECT_EQ(m->m_skipElapsed, played);
        m->m_state = kMinigamePlaying;
        Frames(m, 10);
        // 10 frames at 16 ms each.
        EXPECT_EQ(m->m_skipElapsed, played + 160);
        // The fill's x is the elapsed share of the bar: 1000 ms of 30000 gives 1000 / 30000 × 50 ≈
        // 1.67.
        EXPECT_FLOAT_EQ(m->m_skipBarSpec.Position().x, m->m_skipElapsed / 30000.0f * 50.0f);
        Run(30000);
        // 1900 frames is 30400 ms, past the 30000 ms fill time.
        Frames(m, 1900);
        EXPECT_TRUE(m->IsSkipBarFull());
        EXPECT_FALSE(m->m_exitButton->m_disabled);
        Frames(m, 10);
        // With a bar fade time of zero, the full bar is gone by the next frames.
        EXPECT_EQ(m->m_skipBarSpec.mAlpha, 0.0f);
    });
}

TEST_F(MinigameTest, AFillTimeOfZeroIsFullFromTheStart)
{
    harness->Run([this](GameHarness&) {
        FreshProfile(true);
        // With no fill times given the fill time is zero, so the bar is full before the probe
        // starts.
        parts["skipbar"] = "skipbar = { barwidth = 50, timebarfade = 0, frameleft = 'mg/frameleft.png', "
                           "fillleft = 'mg/fillleft.png', fillcenter = 'mg/fillcenter.png' }";
        MinigameProbe* m = Build();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsSkipBarFull());
        float const fill = m->m_skipBarSpec.Position().x;
        EXPECT_NE(fill, fill);  // 0 / 0: compares false with everything
        m->StartMinigame();
        Frames(m, 30);
        ASSERT_EQ(m->m_state, unsigned(kMinigamePlaying));
        // A full bar enables the skip button as soon as play starts.
        EXPECT_FALSE(m->m_exitButton->m_disabled);
    });
}

TEST_F(MinigameTest, AHugeBarWidthIsHeldAt800)
{
    // A width far past the window is reported in the log and held to 800.
    parts["skipbar"] = "skipbar = { barwidth = 1e9, timetofillmin = 1000 }";
    harness->Run([this](GameHarness&) {
        FreshProfile(true);
        MinigameProbe* m = nullptr;
        std::string const log = testsupport::ErrorLogOf([&] { m = Build(); });
        ASSERT_NE(m, nullptr);
        EXPECT_NE(log.find("barwidth"), std::string::npos) << log;
        EXPECT_EQ(m->m_barWidth, 800.0f);
        m->StartMinigame();
        Frames(m, 30);
        DrawFrame([&] { m->PostDraw(); });  // ends
    });
}

// The bar at the skip button's top-left corner plus (barx, bary): the frame
// left cap 4 wide ends where the middle starts at barx - w / 2.
TEST_F(MinigameTest, TheSkipBarIsDrawnAtTheSkipButton)
{
    harness->Run([this](GameHarness&) {
        MinigameProbe* m = BuildAndPlay();
        ASSERT_NE(m, nullptr);
        // Half full: 500 of 1000 ms.
        m->m_skipElapsed = 500;
        m->UpdateSkipBar();
        TRect const r = m->m_exitButton->GetRect();
        // barx 20 from the button's left, less half the 50-wide bar.
        int const left = r.left + 20 - 25;  // barx - w / 2
        int const top = r.top + 30;         // bary
        DrawFrame([&] { m->DoDraw(TWindow::kDrawNormal); });
        // The left cap is 4 wide and ends at left, so left - 2 falls inside it.
        EXPECT_EQ(Pixel(left - 2, top + 1), kFrameColour & 0xffffff);   // frame left cap
        EXPECT_EQ(Pixel(left + 40, top + 1), kFrameColour & 0xffffff);  // frame middle, unfilled
        // Fill rows start at barfilly 3 and are 4 high, so top + 4 is a fill row; left + 10 is
        // inside the 25 filled.
        EXPECT_EQ(Pixel(left + 10, top + 4), kFillColour & 0xffffff);   // fill middle
        EXPECT_EQ(Pixel(left + 40, top + 4), kFrameColour & 0xffffff);  // past the fill
        // The right cap is 6 wide from left + 50, so left + 52 is inside it.
        EXPECT_EQ(Pixel(left + 52, top + 1), kFrameColour & 0xffffff);  // frame right cap
        EXPECT_EQ(Pixel(left + 52, top + 4), kFrameColour & 0xffffff);  // no right fill cap yet
        // Exactly full: the right fill cap.
        m->m_skipElapsed = 1000;
        // The bar is put at full width and opaque by hand, without UpdateSkipBar.
        m->m_skipBarTransform.SetX(50.0f);
        m->m_skipBarTransform.SetAlpha(1.0f);
        DrawFrame([&] { m->DoDraw(TWindow::kDrawNormal); });
        EXPECT_EQ(Pixel(left + 52, top + 4), kFillColour & 0xffffff);
        // The buttons over the window image.
        TRect const h = m->m_helpButton->GetRect();
        // 35 across a 40-wide button is inside it.
        EXPECT_EQ(Pixel(h.left + 35, h.top + 15), kButtonColour & 0xffffff);
        EXPECT_EQ(Pixel(400, 300), kWindowColour & 0xffffff);
    });
}

// The help overlay comes above the puzzle and the buttons, and under the
// skip bar; a hidden skip button takes the bar with it.
TEST_F(MinigameTest, OverlaysLieUnderTheSkipBar)
{
    parts["tutorial"] =
        "MinigameTutorial{ name = 'tutorial', x = 0, y = 0, w = 800, h = 600, dialog = 'mg/dialog.png', "
        "dialogx = 660, dialogy = 530, fadetime = 0, bounds = { w = 10, h = 10 }, font = { 'fonts/sans.mvec', 12 } }";
    harness->Run([this](GameHarness&) {
        MinigameProbe* m = BuildAndPlay();
        ASSERT_NE(m, nullptr);
        m->m_skipElapsed = 1000;
        m->m_skipBarTransform.SetX(50.0f);
        m->ShowHelp();
        Frames(m, 2);
        ASSERT_EQ(m->m_tutorial->m_tutorialState, unsigned(MinigameTutorial::kTutorialShown));
        TRect const r = m->m_exitButton->GetRect();
        DrawFrame([&] { m->DoDraw(TWindow::kDrawNormal); });
        // Row 34 under the button's top is a fill row of the bar at bary 30 + barfilly 3.
        EXPECT_EQ(Pixel(r.left + 10, r.top + 34), kFillColour & 0xffffff);   // the bar over the overlay
        EXPECT_EQ(Pixel(r.left + 35, r.top + 5), kDialogColour & 0xffffff);  // the overlay over the button
        // Hiding the skip button hides the bar too, so the overlay shows where the fill was.
        m->m_exitButton->SetFlags(m->m_exitButton->GetFlags() & ~TWindow::kVisible);
        DrawFrame([&] { m->DoDraw(TWindow::kDrawNormal); });
        EXPECT_EQ(Pixel(r.left + 10, r.top + 34), kDialogColour & 0xffffff);
    });
}


// The cursor names of the description, asked for again and again: an empty
// name leaves the cursor alone and says nothing, a known one is shown, a
// missing one is reported once however often it is asked for.
TEST_F(MinigameTest, CursorNamesEmptyKnownAndMissing)
{
    // An empty default name, a registered name and an unregistered one.
    parts["flags"] = "fadeoncomplete = true, cursordefault = '', cursorpickup = 'grab', cursorrollover = 'nosuch'";
    harness->Run([this](GameHarness&) {
        auto const found = Settings::m_instance->m_windowMap.find(str("cursoroverlay"));
        ASSERT_NE(found, Settings::m_instance->m_windowMap.end());
        ASSERT_TRUE(found->second && found->second->IsKindOf(CursorOverlayController::ClassId()));
        auto* cursors = static_cast<CursorOverlayController*>(found->second);
        // Both cursors share one image; only their names are compared.
        Lua("AddOverlayCursor{ name = 'arrow', image = 'mg/button.png' }\n"
            "AddOverlayCursor{ name = 'grab', image = 'mg/button.png' }");
        auto current = [cursors] {
            std::shared_ptr<CursorOverlay> c = cursors->GetCurrentCursor();
            return std::string(c ? c->m_name.c_str() : "");
        };
        MinigameProbe* m = Build();
        ASSERT_NE(m, nullptr);
        // The cursor before any case runs; each case below starts from the one the previous case
        // left.
        ASSERT_EQ(current(), "arrow");

        struct Case {
            void (Minigame::*set)();
            char const* shown;
            size_t reports;
        } const cases[] = {
            {&Minigame::SetDefaultCursor, "arrow", 0},
            {&Minigame::SetPickupCursor, "grab", 0},
            {&Minigame::SetRolloverCursor, "grab", 1},
            {&Minigame::SetDefaultCursor, "grab", 0},
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            std::string const log = testsupport::ErrorLogOf([&] {
                // Five calls per case, so a report repeated on each call would count more than
                // one.
                for (int n = 0; n < 5; ++n)
                    (m->*cases[i].set)();
            });
            EXPECT_EQ(current(), cases[i].shown) << "case " << i;
            size_t reports = 0;
            // Counts every occurrence by searching again one past the last match.
            for (size_t at = log.find("Cannot find cursor"); at != std::string::npos;
                 at = log.find("Cannot find cursor", at + 1))
                ++reports;
            EXPECT_EQ(reports, cases[i].reports) << "case " << i << ": " << log;
            if (cases[i].reports)
                EXPECT_NE(log.find("'nosuch'"), std::string::npos) << log;
        }
        // Reported once for good, not once per call site.
        std::string const later = testsupport::ErrorLogOf([&] { m->SetRolloverCursor(); });
        EXPECT_EQ(later.find("Cannot find cursor"), std::string::npos) << later;
    });
}

}  // namespace
}  // namespace minigametest
