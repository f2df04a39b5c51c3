// The main loop: what it does with each kind of event before the window
// manager sees it, and the shutdown that follows a quit.
#include "game/gamemain.h"
#include "game/playerdata.h"
#include "nblib/platform/event.h"
#include "nblib/window/screen.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;

// Replacement main-loop script: each DisplayQuitVerify call bumps gQuitCalls, so a test can count
// how often the loop asked to confirm quitting.
char const* const kCountingMainLoop = R"(
gQuitCalls = 0
function DisplayQuitVerify() gQuitCalls = gQuitCalls + 1 end
)";

// Sets only type, param and point; every other field keeps its default, so each case differs only
// in what it names.
TEvent Event(int type, int param = 0, TPoint point = TPoint())
{
    TEvent event;
    event.type = type;
    event.param = param;
    event.point = point;
    return event;
}

TEST_F(GameTest, LoopHandlesEachEventKind)
{
    WriteMainLoop(kCountingMainLoop);
    harness->Run([](GameHarness&) {
        // Each case names the modal to push (or none), the event, whether MainHandleEvent should
        // return true to keep the loop running, and how many quit prompts it should raise.
        struct Case {
            char const* what;
            char const* topModal; // pushed first; null: the root screen
            TEvent event;
            bool goesOn;
            int quitCalls; // DisplayQuitVerify calls it made
        } const cases[] = {
            {"Escape over the root screen", nullptr, Event(TEvent::kKeyDown, TEvent::kEscape), true, 1},
            {"Escape over another dialog", "options", Event(TEvent::kKeyDown, TEvent::kEscape), true, 1},
            {"Escape over the quit dialog", "quitverify", Event(TEvent::kKeyDown, TEvent::kEscape), true, 0},
            {"the name is compared exactly", "QuitVerify", Event(TEvent::kKeyDown, TEvent::kEscape), true, 1},
            {"another key", nullptr, Event(TEvent::kKeyDown, 'A'), true, 0},
            {"a key up of Escape", nullptr, Event(TEvent::kKeyUp, TEvent::kEscape), true, 0},
            {"an idle frame", nullptr, Event(TEvent::kIdle), true, 0},
            {"quit", nullptr, Event(TEvent::kQuit), false, 0},
            {"exit", nullptr, Event(TEvent::kExit), false, 0},
        };
        for (Case const& c : cases) {
            // Only the named modal is pushed, so a null topModal leaves the root screen on top.
            TModalWindow* modal = c.topModal ? PushModal(c.topModal) : nullptr;
            // The counter is reset after the push, so each case counts only the calls that its own
            // event made.
            Lua("gQuitCalls = 0");
            TEvent event = c.event;
            // Per the table, quit and exit return false and every other event returns true; Escape
            // key-down prompts except over "quitverify", and "QuitVerify" still prompts.
            EXPECT_EQ(MainHandleEvent(&event), c.goesOn) << c.what;
            EXPECT_EQ(Number("gQuitCalls"), c.quitCalls) << c.what;
            // Popping restores the root screen as the top window, which the next null-topModal
            // case relies on.
            if (modal)
                Manager()->PopModalWindow(modal);
        }

        // The mouse and display state follow their events.
        Settings* settings = Settings::m_instance;
        TEvent down = Event(TEvent::kMouseDown, 0, TPoint{10, 20});
        MainHandleEvent(&down);
        EXPECT_TRUE(settings->m_mouseDown);
        TEvent move = Event(TEvent::kMouseMove, 0, TPoint{30, 40});
        MainHandleEvent(&move);
        EXPECT_EQ(settings->m_mousePosition.x, 30);
        EXPECT_EQ(settings->m_mousePosition.y, 40);
        TEvent up = Event(TEvent::kMouseUp, 0, TPoint{30, 40});
        MainHandleEvent(&up);
        EXPECT_FALSE(settings->m_mouseDown);
        TEvent leave = Event(TEvent::kMouseLeave);
        MainHandleEvent(&leave);
        EXPECT_FALSE(settings->m_pointerInWindow);
        // Seven is neither 0 nor 1, so the check below passes only if the toggle wrote a fresh 0
        // or 1 rather than leaving the seeded value.
        settings->SetGlobalInt(str("fullscreen"), 7);
        TEvent toggle = Event(TEvent::kFullscreenToggle);
        MainHandleEvent(&toggle);
        int const full = settings->GetGlobalInt(str("fullscreen"), -1);
        EXPECT_TRUE(full == 0 || full == 1) << full;
    });
}

TEST_F(GameTest, QuitWithThreeDialogsOpenClosesThemAndSavesTheProfile)
{
    WriteMainLoop(kCountingMainLoop);
    harness->Run([this](GameHarness& game) {
        MakePlayer("Ann");
        // A distinctive total time, checked by the second Run after the shutdown has saved it.
        PlayerData::m_instance->m_totalTime = 0x01020304;
        PushModal("one");
        PushModal("two");
        PushModal("three");
        TEvent quit = Event(TEvent::kQuit);
        EXPECT_FALSE(MainHandleEvent(&quit));
        game.ShutDown();
        // Shutdown popped all three pushed dialogs, leaving the root screen on top.
        EXPECT_EQ(Manager()->GetTopModalWindow(), static_cast<TModalWindow*>(Manager()->GetScreen()));
        EXPECT_EQ(Settings::m_instance, nullptr);
        (void)this;
    });
    // The next run loads what the shutdown saved.
    harness->Run([](GameHarness&) { EXPECT_EQ(PlayerData::m_instance->m_totalTime, 0x01020304u); });
}

TEST(ShutdownPops, APopThatRemovesNothingEndsTheWalk)
{
    TWindow stuck;
    TWindow root;
    int asked = 0;
    // The top getter never changes, so a walk that kept going would never end; one ask followed by
    // a stop proves a pop that removes nothing ends the walk.
    int const pops = PopModalsAboveRoot([&]() -> TWindow* { return &stuck; }, &root, [&](str) { ++asked; });
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(asked, 1);

    // A stack that does shrink is walked to the root, top first, by id text.
    TWindow a, b;
    // The front of the vector stands for the top of the stack, and the callback erasing it plays
    // the part of a real pop.
    std::vector<TWindow*> stack = {&a, &b, &root};
    std::vector<str> asks;
    PopModalsAboveRoot([&]() { return stack.front(); }, &root, [&](str id) {
        asks.push_back(id);
        stack.erase(stack.begin());
    });
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[0], TWindowManager::IdText(a.GetId()));
    EXPECT_EQ(asks[1], TWindowManager::IdText(b.GetId()));
    // Each asked id is the eight-character IdText of its window, not the window itself.
    EXPECT_EQ(asks[0].length(), 8);
}

}  // namespace
