// The play screen's tutorials by the profile's tutorial bits (the order they
// are checked in, the ways out of them, the item and exit they point at),
// its cursor modes, and the click lock after missed clicks.
#include <algorithm>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaytutorial.h"
#include "framework/dialogue/modelportal.h"
#include "framework/widgets/tooltip.h"
#include "game/play/gameplayjournalhud.h"
#include "tests/game/play/gameplay_visit_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace gameplaytest {
namespace {

// The hall's first item and its door become what the first two tutorials
// point at.
char const kTutorialTargets[] =
    "hall.items[1].name = 'item_hammer_2'\n"
    "hall.areas[1].name = 'area_grampsoffice'\n"
    "events[1].areas.activate[1] = 'area_grampsoffice'\n";

// Adds two helpers to the visit fixture: one opens the screen with all seven tutorials for a
// chosen set of profile tutorial bits, and one names the tutorial currently up.
class PlayTutorialTest : public VisitTest {
protected:
    // The screen with all seven tutorials, for a profile with these bits.
    Gameplay* OpenFor(unsigned int shown)
    {
        // The bits go into the profile before the screen opens, so the first settling frames
        // already see them; every value the tests pass is at most 0x7F and fits the byte.
        PlayerData::m_instance->m_tutorialsShown = static_cast<uint8_t>(shown);
        Gameplay* screen = OpenWithTutorials(AllTutorials());
        // A screen that failed to open comes back null unsettled, and each caller asserts on it.
        if (screen)
            Settle(screen);
        return screen;
    }

    static std::string Showing(Gameplay* screen)
    {
        GameplayTutorial* current = screen->m_tutorials->GetCurrent();
        // An empty name stands for no tutorial, which is what the cases' "" expectations compare
        // against.
        return current ? current->GetName().c_str() : "";
    }
};

// A tool tip shown while a tip is up lies over the tip's pop-up, with its
// box (the fixture's is magenta).
TEST_F(PlayTutorialTest, AToolTipLiesOverATipsPopUp)
{
    // Renames the hall's first item and first area and points the first event's area activation at
    // the new name, so the item and portal tutorials find their targets.
    AppendToLocation(kTutorialTargets);
    harness->Run([this](GameHarness&) {
        // No bits set, so the item tutorial is the one due, and the settling frames have already
        // shown it.
        PlayerData::m_instance->m_tutorialsShown = 0;
        LocationOptions options;
        options.withTutorials = true;
        Gameplay* screen = Open(options);
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        ASSERT_EQ(Showing(screen), "tutorial_item");
        Frames(screen, 20);
        DrawFrame([screen] { screen->PostDraw(); });
        // The middle of the pop-up (the fixture's light bubble).
        int left = 800, top = 600, right = -1, bottom = -1;
        // Scans every fourth pixel of the 800x600 frame for the bubble colour and keeps the box
        // around the matches; if none match, right stays -1 and the next assertion stops the test.
        for (int y = 0; y < 600; y += 4)
            for (int x = 0; x < 800; x += 4)
                if (Pixel(x, y) == 0xF0F0E0u) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "the pop-up is drawn";
        // With matches from x 200 to 400, for example, the middle is x 300; the tool tip is put 4
        // pixels right and down of it, so its box covers that pixel.
        TPoint const middle{(left + right) / 2, (top + bottom) / 2};
        screen->m_toolTip->ShowToolTip(str("label"), TPoint{middle.x + 4, middle.y + 4}, true);
        Tick(20);
        DrawFrame([screen] { screen->PostDraw(); });
        // Magenta at the middle means the tool tip was drawn after the pop-up, on top of it.
        EXPECT_EQ(Pixel(middle.x, middle.y), 0xFF00FFu);
    });
}

// Bits read as seen tutorials: 0x01 item, 0x02 portal, then inventory, item on area, gauge,
// journal and hint choice, as the cases step from 0x03 to 0x7F with one more bit each time.
TEST_F(PlayTutorialTest, WhichTutorialIsDue)
{
    AppendToLocation(kTutorialTargets);
    struct Case {
        char const* what;
        unsigned int shown;
        std::function<void(Gameplay*)> setUp;
        char const* expected;
    } const cases[] = {
        {"a new profile", 0x00, [](Gameplay*) {}, "tutorial_item"},
        {"the item seen", 0x01, [](Gameplay*) {}, "tutorial_portal"},
        {"nothing more due", 0x03, [](Gameplay*) {}, ""},
        {"a complete inventory an area takes", 0x03,
         [](Gameplay* s) { s->GetInventory(str("key"))->m_partsFound = 2; }, "tutorial_inventory"},
        {"an inventory carried, even while busy", 0x07,
         [](Gameplay* s) {
             // Carrying the inventory is enough for the item-on-area tutorial even though the busy
             // state is forced.
             s->m_equippedInventory = s->GetInventory(str("key"));
             s->m_state = Gameplay::kStateBusy;
         },
         "tutorial_itemonarea"},
        {"the journal button active", 0x1F, [](Gameplay* s) { s->m_hud->m_journal->m_active = true; },
         "tutorial_journal"},
        {"choosing a hint", 0x3F, [](Gameplay* s) { s->m_state = Gameplay::kStateChooseHint; },
         "tutorial_hintselect"},
        {"everything seen", 0x7F, [](Gameplay* s) { s->m_state = Gameplay::kStateChooseHint; }, ""},
        {"a pending dialogue first", 0x03,
         [](Gameplay* s) {
             // The same state as the inventory case, but the pending dialogue keeps every tutorial
             // back.
             s->GetInventory(str("key"))->m_partsFound = 2;
             s->m_pendingDialog = str("intro");
         },
         ""},
    };
    // Each case gets its own run and a freshly opened screen, so no case's setup leaks into the
    // next.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        harness->Run([&](GameHarness&) {
            Gameplay* screen = OpenFor(c.shown);
            ASSERT_NE(screen, nullptr);
            c.setUp(screen);
            // The first two are due as soon as play starts: the settling
            // frames have shown them already.
            bool const shown = screen->m_state == Gameplay::kStateTutorial || screen->CheckForTutorials();
            EXPECT_EQ(shown, *c.expected != 0);
            EXPECT_EQ(Showing(screen), c.expected);
            if (shown) {
                EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateTutorial));
            }
        });
    }
}

TEST_F(PlayTutorialTest, TheGaugeTutorialWaitsForIdlePlayAndSomethingToHint)
{
    harness->Run([this](GameHarness&) {
        Gameplay* screen = OpenFor(0x0F);
        ASSERT_NE(screen, nullptr);
        // The gauge tutorial threshold is 100; at 16 ms a frame, five frames are 80 ms, still
        // short of it.
        screen->m_timeHintTutorialShow = 100;
        // The settling frames were idle play too: count from here.
        screen->m_tutorialIdleTime = 0;
        Frames(screen, 5);
        EXPECT_EQ(Showing(screen), "") << "80 ms of play";
        ASSERT_TRUE(FramesUntil(screen, Gameplay::kStateTutorial));
        EXPECT_EQ(Showing(screen), "tutorial_hintjewel");
    });
}

TEST_F(PlayTutorialTest, WithoutItsItemExitOrTableNoTutorialHoldsTheScreen)
{
    // The fixture has no "item_hammer_2" and no "area_grampsoffice".
    harness->Run([this](GameHarness&) {
        // Bits 0 would make the item tutorial due, but its item is missing here, so nothing starts
        // and play is left free.
        Gameplay* screen = OpenFor(0x00);
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->CheckForTutorials());
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
    });
    // A tutorials table without the tutorial: not shown either.
    AppendToLocation(kTutorialTargets);
    harness->Run([this](GameHarness&) {
        PlayerData::m_instance->m_tutorialsShown = 0;
        // The table holds only the journal tutorial, while bits 0 would ask for the item tutorial
        // first, which the table lacks.
        Gameplay* screen = OpenWithTutorials(Tutorials("t = { name = 'tutorial_journal', index = 5 }"));
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        EXPECT_FALSE(screen->CheckForTutorials());
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
        // Clicking the key reaches the busy state, so no tutorial is holding input.
        ClickOn(screen, "key1");
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy)) << "play goes on";
    });
}

TEST_F(PlayTutorialTest, TheWaysOutOfTheItemExitAndCarriedInventoryTutorials)
{
    AppendToLocation(kTutorialTargets);
    harness->Run([this](GameHarness&) {
        Gameplay* screen = OpenFor(0x00);
        ASSERT_NE(screen, nullptr);
        Frames(screen);
        ASSERT_EQ(Showing(screen), "tutorial_item");
        // Only the item itself.
        ClickOn(screen, "key2");
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateTutorial));
        ClickOn(screen, "key1");
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy));
        // The find is the renamed item, and finishing the tutorial sets bit 0x01 in the profile.
        EXPECT_EQ(screen->m_lastFoundItem, screen->GetScene(str("hall"))->GetItem(str("item_hammer_2")));
        EXPECT_TRUE(PlayerData::m_instance->m_tutorialsShown & 1u);

        // After the find plays out, the portal tutorial follows.
        ASSERT_TRUE(FramesUntil(screen, Gameplay::kStateTutorial));
        ASSERT_EQ(Showing(screen), "tutorial_portal");
        ClickOn(screen, "halldoor");
        Frames(screen);
        // The door click ends the portal tutorial by taking its exit: the event is pending, the
        // renamed area selected and bit 0x02 set.
        EXPECT_EQ(screen->m_pendingEvent, str("tocellar"));
        EXPECT_EQ(screen->m_selectedArea, screen->GetScene(str("hall"))->GetArea(str("area_grampsoffice")));
        EXPECT_TRUE(PlayerData::m_instance->m_tutorialsShown & 2u);
    });
    harness->Run([this](GameHarness&) {
        // With the first three bits set, equipping the key makes the item-on-area tutorial the one
        // due.
        Gameplay* screen = OpenFor(0x07);
        ASSERT_NE(screen, nullptr);
        GameplayInventory* key = screen->GetInventory(str("key"));
        // Both the screen's equipped pointer and the inventory's own equip step are set, as the
        // screen would do on its own.
        screen->m_equippedInventory = key;
        key->Equip();
        Frames(screen);
        ASSERT_EQ(Showing(screen), "tutorial_itemonarea");
        // While this tutorial is up, the cursor is in the pickup mode.
        EXPECT_EQ(screen->m_cursorMode, unsigned(Gameplay::kCursorPickup));
        // Using the key on the chest ends the tutorial: the screen is busy, the chest selected,
        // the key gone from the bar and bit 0x08 set.
        ClickOn(screen, "chest");
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy));
        EXPECT_EQ(screen->m_selectedArea, screen->GetScene(str("hall"))->GetArea(str("chest")));
        EXPECT_FALSE(screen->m_hud->HasInventory(str("key")));
        EXPECT_TRUE(PlayerData::m_instance->m_tutorialsShown & 8u);
    });
}

TEST_F(PlayTutorialTest, CursorModes)
{
    // A portal model for the hall's door: shown in the portal mode only.
    {
        // A portal model with two states is written so the model portals have a file to load for
        // the door.
        std::filesystem::create_directories(root / "assets" / "portals");
        std::ofstream(root / "assets" / "portals" / "door.lua")
            << "modelinfo = { states = { state00 = { position = { 0, 0, 1 }, rotation = { 0, 0, 0 } },\n"
               "                         state01 = { position = { 10, 4, 1 }, rotation = { 0, 2, 0 } } } }\n";
    }
    Play([this](Gameplay* screen) {
        GameplayArea* door = screen->GetScene(str("hall"))->GetArea(str("halldoor"));
        // The door's cursor names the model file, and the model is loaded under that same name
        // from an empty global table.
        door->m_cursor = str("portals/door.lua");
        Lua("gPortalTest = { model = {} }");
        std::unique_ptr<TLuaTable> portal(Script()->GetGlobalTable(str("gPortalTest")));
        screen->m_modelPortals->Load(door->m_cursor, portal.get());
        struct Step {
            std::function<void()> set;
            unsigned int mode;
        } const steps[] = {
            {[&] { screen->SetPickupCursor(); }, 2},     {[&] { screen->SetRolloverCursor(); }, 3},
            {[&] { screen->SetInfoCursor(); }, 4},       {[&] { screen->SetHintCursor(); }, 5},
            {[&] { screen->SetPortalCursor(door); }, 1}, {[&] { screen->SetPortalCursor(nullptr); }, 1},
            {[&] { screen->SetDefaultCursor(); }, 0},    {[&] { screen->SetDefaultCursor(); }, 0},
        };
        // After each setter, the mode must match and a portal model must be shown exactly in mode
        // 1; a null area keeps mode 1 and the door's model shown, and a second default call
        // changes nothing.
        for (Step const& s : steps) {
            s.set();
            EXPECT_EQ(screen->m_cursorMode, s.mode);
            EXPECT_EQ(screen->m_modelPortals->GetShown() != nullptr, s.mode == 1) << s.mode;
        }
    });
}

TEST_F(PlayTutorialTest, MissedClicksLockTheScreen)
{
    Play([this](Gameplay* screen) {
        struct Case {
            // The window is in ms, the limit is the number of misses, and the clicks are made
            // gapFrames apart at 16 ms a frame.
            unsigned int window, limit;
            int gapFrames, clicks;
            bool locked;
        } const cases[] = {
            {1000, 3, 6, 3, true},    // within a second
            {1000, 3, 38, 3, false},  // over more than a second
            {1000, 0, 1, 1, true},    {1000, 1, 1, 1, true},
            {0, 2, 1, 4, false},  // each miss forgotten the next frame
            {0, 1, 1, 1, true},
        };
        // Six frames give 96 ms gaps, so three misses fall inside one second; 38 frames give 608
        // ms gaps, so the first miss is 1216 ms old by the third. Limits 0 and 1 lock on the first
        // miss.
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.window << " " << c.limit << " " << c.gapFrames);
            screen->m_crazyClickTime = c.window;
            screen->m_crazyClickAmount = c.limit;
            // Cleared so misses from the case before do not count toward this one.
            screen->m_missList.clear();
            // Clicking stops as soon as the lock starts, so a locked case may make fewer clicks
            // than listed.
            for (int i = 0; i < c.clicks && screen->m_state == Gameplay::kStatePlay; ++i) {
                Click(screen, 400, 50);
                Frames(screen, c.gapFrames);
            }
            EXPECT_EQ(screen->m_state == Gameplay::kStateClickLock, c.locked);
            if (!c.locked)
                continue;
            // Locked: clicks do nothing and count nothing; the lock ends
            // after its time and counting starts again from nothing.
            EXPECT_TRUE(screen->m_missList.empty());
            EXPECT_FALSE(screen->m_hud->m_hudEnabled);
            // The click itself goes through, but the screen does not take it.
            EXPECT_TRUE(Click(screen, 400, 50));
            EXPECT_FALSE(screen->m_click);
            Frames(screen);
            EXPECT_TRUE(screen->m_missList.empty());
            // The lock ends by itself, with the HUD enabled again and no misses kept.
            ASSERT_TRUE(FramesUntil(screen, Gameplay::kStatePlay));
            EXPECT_TRUE(screen->m_hud->m_hudEnabled);
            EXPECT_TRUE(screen->m_missList.empty());
        }
    });
}

}  // namespace
}  // namespace gameplaytest
