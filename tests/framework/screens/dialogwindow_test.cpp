// The sliding dialog panel built by scripts over a screen, with the
// framework tick driven by hand: its path per tick, "skipintro", times
// that cannot be negative, the alphas around it while it moves, the value
// handed back to DoModal exactly as typed, the "WindowReturn" global
// passing between panels, and its particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/screens/dialogwindow.h"
#include "framework/screens/gamewindow.h"
#include "framework/screens/particlefunctions.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/window/image.h"
#include "nblib/window/modalwindow.h"
#include "tests/framework/screens/screens_fixture.h"

namespace frameworktest {
namespace {

// The bottom screen that Start builds in most tests. It is named 'gamewindow' and holds a single
// widget, 'button1'. The particle test later expects this screen to take the panel's particles.
char const kTitle[] = "GameWindow{ name = 'gamewindow', w = 800, h = 600, Window{ name = 'button1' } }";
// The entering drop overshoots by moveenterbounce before settling, so a panel placed at y 200
// reaches a top of 200 + 15 = 215, the peak the first test checks.
char const kMotion[] = "transform = { timeenter = 100, timeenterbounce = 50, timeexit = 80, moveenterbounce = 15 }";

class DialogWindowTest : public ScreensTest {
protected:
    // The panels below name no image, yet the first test expects a height of 120. That matches the
    // 200 x 120 image written here for dialogs/dialog.png. images/white.png backs the 'picture'
    // bitmap.
    void SetUp() override
    {
        ScreensTest::SetUp();
        unsigned char const grey[4] = {128, 128, 128, 255};
        WriteImage("dialogs/dialog.png", 200, 120, grey);
        WriteImage("images/white.png", 8, 8, grey);
    }
    // A modal window over the current top holding a panel of the keys, with
    // a bitmap, a button and a slider beside it.
    DialogWindow* Open(char const* modal, std::string const& keys)
    {
        // The keys are pasted as raw Lua text inside the DialogWindow table after its position
        // fields. Each caller's string must therefore be valid comma-separated table fields, for
        // example kMotion plus ", skipintro = true".
        Lua(("PushModal( '" + std::string(modal) +
             "' ) MakeDialog{ GameWindow{ name = 'gamewindow', w = 800, h = 600, "
             "Bitmap{ name = 'picture', image = 'images/white.png' }, "
             "Window{ name = 'button2' }, Window{ name = 'slider2' }, "
             "DialogWindow{ name = 'panel', x = 100, y = 200, " +
             keys + " } } }")
                .c_str());
        Frames(1);
        // This is null when the script built no panel, so every caller asserts on it before use.
        return Find<DialogWindow>("panel");
    }
};

// The panel starts above the screen by its own height (top -120), and the screen's widgets are
// locked for as long as it moves.
TEST_F(DialogWindowTest, DropsInWithABounceAndRisesOut)
{
    Start(kTitle);
    DialogWindow* panel = Open("d1", kMotion);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetWindowHeight(), 120);
    EXPECT_EQ(panel->GetRect().top, -120);
    EXPECT_EQ(panel->GetRect().left, 100);
    EXPECT_EQ(panel->GetState(), DialogWindow::kEntering);
    EXPECT_FALSE(Widgets::enabled.at("button2"));

    // The lambda records the top each time it is asked, including the call that sees the state
    // leave kEntering. So the last value is the settled top.
    std::vector<int> tops;
    TickWhile([&] {
        tops.push_back(panel->GetRect().top);
        return panel->GetState() == DialogWindow::kEntering;
    });
    EXPECT_EQ(panel->GetState(), DialogWindow::kShown);
    EXPECT_EQ(*std::max_element(tops.begin(), tops.end()), 215);
    // Down to 215, then back up to 200.
    auto const lowest = std::max_element(tops.begin(), tops.end());
    // max_element returns the first 215. The descent therefore includes it (lowest + 1) and the
    // climb starts at it, checked as non-increasing back to 200.
    EXPECT_TRUE(std::is_sorted(tops.begin(), lowest + 1));
    EXPECT_TRUE(std::is_sorted(lowest, tops.end(), std::greater<int>())) << testing::PrintToString(tops);
    EXPECT_EQ(panel->GetRect().top, 200);
    EXPECT_TRUE(Widgets::enabled.at("button2"));
    EXPECT_EQ(panel->GetImageAlpha(), 1.0f);

    // WindowReturn starts the exit at once, without waiting for a tick, and locks button2 again.
    Lua("WindowReturn( 'yes' )");
    EXPECT_EQ(panel->GetState(), DialogWindow::kExiting);
    EXPECT_FALSE(Widgets::enabled.at("button2"));
    // Three ticks leave the 80 ms exit part done, so the alpha read next lies strictly between 0
    // and 1.
    Tick();
    Tick();
    Tick();
    // Everything around the panel has its alpha while it moves.
    float const alpha = panel->GetImageAlpha();
    EXPECT_GT(alpha, 0.0f);
    EXPECT_LT(alpha, 1.0f);
    EXPECT_FLOAT_EQ(Find<TImage>("picture")->GetAlpha(), alpha);
    EXPECT_FLOAT_EQ(Widgets::alpha["button2"], alpha);
    EXPECT_FLOAT_EQ(Widgets::alpha["slider2"], alpha);
    int top = panel->GetRect().top;
    EXPECT_LT(top, 200);
    // This is cleared after WindowReturn, so the 'yes' read later has to be written when the panel
    // closes, not by WindowReturn itself.
    Lua("gReturnValue = nil");
    // It rises until the rise ends and the dialog closes with the value.
    for (int i = 0; i < 20 && Find<DialogWindow>("panel"); ++i) {
        EXPECT_LE(panel->GetRect().top, top);
        top = panel->GetRect().top;
        Tick();
    }
    EXPECT_EQ(Find<DialogWindow>("panel"), nullptr);
    // A negative last top shows the panel rose past the screen's top edge before it was removed.
    EXPECT_LT(top, 0);
    Lua("got = gReturnValue == 'yes' and 1 or 0");
    EXPECT_EQ(Global("got"), 1);
    EXPECT_TRUE(Widgets::enabled.at("button2"));
}

TEST_F(DialogWindowTest, SkipIntroShowsAtOnceAndStillSlidesOut)
{
    Start(kTitle);
    // Start recorded button1's state. Clearing the map leaves the emptiness check to cover only
    // what the new panel's screen does.
    Widgets::enabled.clear();
    DialogWindow* panel = Open("d1", std::string(kMotion) + ", skipintro = true");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetState(), DialogWindow::kShown);
    EXPECT_EQ(panel->GetRect().top, 200);
    EXPECT_TRUE(Widgets::enabled.empty());
    Tick();
    EXPECT_EQ(panel->GetRect().top, 200);
    // Nothing was faded while the panel stood still. Even so, the exit below still slides: after
    // two ticks the top lies between its rest at 200 and its hidden position at -120.
    EXPECT_TRUE(Widgets::alpha.empty());
    Lua("WindowReturn( 'no' )");
    Tick();
    Tick();
    EXPECT_LT(panel->GetRect().top, 200);
    EXPECT_GT(panel->GetRect().top, -120);
}

TEST_F(DialogWindowTest, BitmapsFromTheTableInOrder)
{
    Start(kTitle);
    DialogWindow* panel = Open("d1", std::string(kMotion) +
                                         ", bitmaps = { { image = 'images/white.png' }, { image = 'images/white.png', x = 4 } }");
    ASSERT_NE(panel, nullptr);
    // Both table entries become bitmaps. Draw then renders them once the panel has settled.
    EXPECT_EQ(panel->GetBitmaps().size(), 2u);
    TickWhile([&] { return panel->GetState() == DialogWindow::kEntering; });
    Draw();
}

TEST_F(DialogWindowTest, NegativeTimesCountAsZero)
{
    Start(kTitle);
    // Every time here is negative: a small integer, a value far beyond any 32-bit range, and a
    // fraction. Each must read back as 0, and with zero times the panel still reaches kShown at
    // 200.
    DialogWindow* panel =
        Open("d1", "transform = { timeenter = -5, timeenterbounce = -1e12, timeexit = -0.5, moveenterbounce = 15 }");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetEnterTime(), 0u);
    EXPECT_EQ(panel->GetBounceTime(), 0u);
    EXPECT_EQ(panel->GetExitTime(), 0u);
    TickWhile([&] { return panel->GetState() == DialogWindow::kEntering; });
    EXPECT_EQ(panel->GetState(), DialogWindow::kShown);
    EXPECT_EQ(panel->GetRect().top, 200);
}

TEST_F(DialogWindowTest, WithoutItsImageOrTransformItStaysSafe)
{
    Start(kTitle);
    // 'dialogs/missing' was never written, so only the given h of 90 sets the height. The entering
    // still ends at y 200.
    DialogWindow* noImage = Open("d1", std::string(kMotion) + ", image = 'dialogs/missing', h = 90, w = 50");
    ASSERT_NE(noImage, nullptr);
    EXPECT_EQ(noImage->GetWindowHeight(), 90);
    // Height 0: it starts at the top edge.
    EXPECT_EQ(noImage->GetRect().top, 0);
    TickWhile([&] { return noImage->GetState() == DialogWindow::kEntering; });
    EXPECT_EQ(noImage->GetRect().top, 200);
}

// The dialog library receives the typed value as it is, whatever it holds.
TEST_F(DialogWindowTest, DoModalReceivesTheValueExactly)
{
    // The dialog script has its own scrimmed screen with a sliding panel at y 200. DoModal runs
    // this script once per value.
    WriteAsset("scripts/ask.lua", "MakeDialog{ GameWindow{ name = 'dialog', w = 800, h = 600, scrim = true, "
                                  "DialogWindow{ name = 'panel', y = 200, " +
                                      std::string(kMotion) + " } } }\n");
    // The main loop pushes the title screen, then stores one DoModal answer per entry of gValues.
    // It sets done once all have returned and then waits.
    WriteAsset("scripts/mainloop.lua", "return function()\n"
                                       "  PushModal( 'title' )\n"
                                       "  MakeDialog{ " +
                                           std::string(kTitle) +
                                           " }\n"
                                           "  answers = {}\n"
                                           "  for i = 1, table.getn( gValues ) do\n"
                                           "    answers[i] = DoModal( 'scripts/ask.lua' )\n"
                                           "  end\n"
                                           "  done = 1\n"
                                           "  WaitForMessage()\n"
                                           "end\n");
    Scan();
    // The values hold quotes, a single backslash, a newline, and a string shaped to close a quoted
    // call. Any of them would break if the returned value were pasted into script text rather than
    // passed as a value.
    Lua("gValues = { 'yes', \"it's\", '\\\\', '\\n', \"'); os.exit(3) --\" }");
    ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
    // Each round: frames let DoModal build the dialog, the entering runs out, and the i-th value
    // is returned straight from the Lua table. Ticks then run until the panel is gone or fully
    // hidden, and a final tick and frames let DoModal hand back its answer before the next round.
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        Frames(2);
        DialogWindow* panel = Find<DialogWindow>("panel");
        ASSERT_NE(panel, nullptr);
        TickWhile([&] { return panel->GetState() == DialogWindow::kEntering; });
        Lua(("WindowReturn( gValues[" + std::to_string(i) + "] )").c_str());
        TickWhile([&] { return Find<DialogWindow>("panel") == panel && panel->GetRect().top > -120; });
        Tick();
        Frames(2);
    }
    EXPECT_EQ(Global("done"), 1);
    // Lua's ~= compares each answer with its value, so any change at all, even an escaped
    // backslash, sets same to 0.
    Lua("same = 1 for i, v in ipairs( gValues ) do if answers[i] ~= v then same = 0 end end");
    EXPECT_EQ(Global("same"), 1);
}

TEST_F(DialogWindowTest, WindowReturnPassesToTheTopPanelAndBack)
{
    Start(kTitle);
    DialogWindow* first = Open("d1", std::string(kMotion) + ", skipintro = true");
    ASSERT_NE(first, nullptr);
    // Renaming the first panel means that, after d2 is popped, Find("panel") can only have matched
    // the second panel, which must then be gone.
    first->SetName(str("first"));
    DialogWindow* second = Open("d2", std::string(kMotion) + ", skipintro = true");
    ASSERT_NE(second, nullptr);
    Tick(0);
    EXPECT_TRUE(first->IsPaused());
    EXPECT_FALSE(second->IsPaused());
    // kept holds the WindowReturn that is bound to the second panel at this moment.
    Lua("kept = WindowReturn");
    Lua("PopModal( 'd2' )");
    Frames(2);
    Tick(0);
    EXPECT_EQ(Find<DialogWindow>("panel"), nullptr);
    EXPECT_FALSE(first->IsPaused());
    // The copy bound to the destroyed panel does nothing.
    Lua("kept( 'stale' )");
    EXPECT_EQ(first->GetState(), DialogWindow::kShown);
    Lua("WindowReturn( 'one' )");
    // WindowReturn now reaches the first panel: it stores the value exactly and starts its exit.
    EXPECT_EQ(first->GetReturnValue(), str("one"));
    EXPECT_EQ(first->GetState(), DialogWindow::kExiting);
}

// Emits while it moves; live particles finish on the screen below.
char const kTrail[] = "SetNumParticles(100)\n"
                      "pLife = Allocate(1)\n"
                      "pPosition:Init(dLocus)\n"
                      "pLife:Anim(pLife + fAge())\n"
                      "Anim(fExpire(fLess(300, pLife)))\n"
                      "function Update(s) if gEmit == 1 then CreateParticles(1) end end\n";

TEST_F(DialogWindowTest, ParticlesGoToTheScreenBelow)
{
    WriteAsset("fx/trail.lua", kTrail);
    Start(kTitle);
    // With particles = { 10, 20, 5 }, the locus sits at the panel's x 100 + 10 = 110. At rest it
    // sits at top 200 + 20 = 220.
    DialogWindow* panel = Open("d1", std::string(kMotion) + ", particles = { 10, 20, 5 }, particlescript = 'assets/fx/trail.lua'");
    ASSERT_NE(panel, nullptr);
    std::shared_ptr<TLuaParticleSystem> system = panel->GetParticleSystem();
    ASSERT_TRUE(system);
    Tick();
    Tick();
    EXPECT_GT(system->GetParticleCount(), 0u);
    // The locus follows the panel, one tick behind in the previous position.
    EXPECT_FLOAT_EQ(panel->GetLocusSources()[0]->m_value.x, 110);
    // Emission is on while the panel moves (gEmit 1) and off once it is shown.
    TickWhile([&] { return panel->GetState() == DialogWindow::kEntering; });
    EXPECT_EQ(system->GetScript()->GetGlobalNumber(str("gEmit")), 0);
    // Two ticks after settling let the previous source, one tick behind, also reach 220.
    Tick();
    Tick();
    EXPECT_EQ(panel->GetRect().top, 200);
    EXPECT_FLOAT_EQ(panel->GetLocusSources()[0]->m_value.y, 220);
    EXPECT_FLOAT_EQ(panel->GetPreviousSources()[0]->m_value.y, 220);
    Lua("WindowReturn( 'x' )");
    Tick();
    EXPECT_EQ(system->GetScript()->GetGlobalNumber(str("gEmit")), 1);
    // Popping the modal hands the live system to the title screen, keyed by the system itself, and
    // turns emission off.
    Lua("PopModal( 'd1' )");
    Frames(2);
    GameWindow* title = Find<GameWindow>("gamewindow");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->GetParticles().count(system), 1u);
    EXPECT_EQ(title->GetParticles().at(system).size(), 3u);
    EXPECT_EQ(system->GetScript()->GetGlobalNumber(str("gEmit")), 0);
    // They finish there, and the system goes with its last particle.
    TickWhile([&] { return !title->GetParticles().empty(); });
    EXPECT_TRUE(title->GetParticles().empty());
}

// A screen under another name (the play screen's) takes them as well, and
// nothing is reported.
TEST_F(DialogWindowTest, ParticlesGoToAScreenOfAnotherName)
{
    WriteAsset("fx/trail.lua", kTrail);
    // The only GameWindow below is 'playscreen', nested inside a plain Window. Particles still
    // have to find it.
    Start("Window{ name = 'frame', w = 800, h = 600, GameWindow{ name = 'playscreen', w = 800, h = 600 } }");
    DialogWindow* panel = Open("d1", std::string(kMotion) + ", particles = { 0, 0, 1 }, particlescript = 'assets/fx/trail.lua'");
    ASSERT_NE(panel, nullptr);
    std::shared_ptr<TLuaParticleSystem> system = panel->GetParticleSystem();
    ASSERT_TRUE(system);
    Tick();
    // stderr is captured around the pop alone, so a "Cannot find gamewindow" report from the
    // handover would show up in said.
    testing::internal::CaptureStderr();
    Lua("PopModal( 'd1' )");
    Frames(2);
    std::string const said = testing::internal::GetCapturedStderr();
    GameWindow* screen = Find<GameWindow>("playscreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetParticles().count(system), 1u);
    EXPECT_EQ(said.find("Cannot find gamewindow"), std::string::npos) << said;
}

// Here the panel sits directly on the root with no screen around it. It emits while entering, and
// popping it must switch emission off with nowhere to send the particles.
TEST_F(DialogWindowTest, ParticlesStopOverTheRoot)
{
    WriteAsset("fx/trail.lua", kTrail);
    Scan();
    Lua(("PushModal( 'd1' ) MakeDialog{ DialogWindow{ name = 'panel', y = 200, " + std::string(kMotion) +
         ", particles = { 0, 0, 1 }, particlescript = 'assets/fx/trail.lua' } }")
            .c_str());
    Frames(1);
    DialogWindow* panel = Find<DialogWindow>("panel");
    ASSERT_NE(panel, nullptr);
    std::shared_ptr<TLuaParticleSystem> system = panel->GetParticleSystem();
    ASSERT_TRUE(system);
    Tick();
    EXPECT_EQ(system->GetScript()->GetGlobalNumber(str("gEmit")), 1);
    Lua("PopModal( 'd1' )");
    Frames(2);
    EXPECT_EQ(system->GetScript()->GetGlobalNumber(str("gEmit")), 0);
}

}  // namespace
}  // namespace frameworktest
