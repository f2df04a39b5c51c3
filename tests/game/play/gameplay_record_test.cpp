// The saved game record: its bytes, a whole visit saved on the way out and
// restored by the next screen, records that do not fit the location (cut,
// random, altered) starting the visit afresh, and locations whose lists a
// record cannot tell apart refused when they load.
#include <random>

#include "framework/adventure/gameplayanimation.h"
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "tests/game/play/gameplay_visit_fixture.h"

namespace gameplaytest {
namespace {

// Two scenes of one item each and one inventory; nothing else.
char const kTwoScenes[] =
    "inventory = { { name = 'key', actualname = 'inv_key', event = 'keycomplete', image = 'loc/inv/key',"
    " partcount = 2 } }\n"
    "scenes = { 'a', 'b' }\n"
    "a = { layers = {}, areas = {}, items = { { name = 'i1', inventory = 'key', inventoryparts = { 1 },"
    " depth = 500, image = 'loc/items/key1', x = 150, y = 150 } } }\n"
    "b = { layers = {}, areas = {}, items = { { name = 'i2', inventory = 'key', inventoryparts = { 2 },"
    " depth = 500, image = 'loc/items/key2', x = 300, y = 150 } } }\n"
    "dialogs = { intro = { image = 'keeper', text = 'dlg_intro' } }\n"
    "events = { { name = 'start', inventory = { 'key' } } }\n"
    "animations = {}\n"
    "active_scene = 'b'\n"
    "initial_event = 'start'\n";

TEST_F(VisitTest, TheRecordsBytes)
{
    WriteAsset("scripts/locations/4.lua", kTwoScenes);
    LocationOptions four;
    four.location = 4;
    harness->Run([&](GameHarness&) {
        Gameplay* screen = Open(four);
        ASSERT_NE(screen, nullptr);
        ASSERT_FALSE(screen->IsBroken());
        Settle(screen);
        screen->m_levelTime = 70000;
        Bytes const r = Rebuilt(screen);
        ASSERT_EQ(r.size(), 19u);
        EXPECT_EQ(Bytes(r.begin(), r.begin() + 4), (Bytes{0x00, 0x01, 0x11, 0x70}));
        EXPECT_EQ(r[4], 1) << "the second scene";
        EXPECT_EQ(r[5], 0);
        EXPECT_EQ(r[6], 0);
        EXPECT_EQ(r[8], 2) << "the HUD's total parts";
        EXPECT_EQ(r[9], 0) << "parts found";
        EXPECT_EQ(r[10], 0x80) << "the inventory is in the bar";
        EXPECT_EQ(r[12], screen->m_scenes[0]->m_items[0]->m_flags);
        EXPECT_EQ(r[15], screen->m_scenes[1]->m_items[0]->m_flags);
        EXPECT_EQ(r[18], 0) << "no completed animations";
    });
}

TEST_F(VisitTest, PiecesOfTheRecordAndWhenItChanges)
{
    Play([this](Gameplay* screen) {
        Bytes const plain = Rebuilt(screen);

        // The third event is stored as 3; a dialogue name goes to the very
        // end, without length or terminator.
        screen->m_pendingEvent = str("tohall");
        screen->m_pendingDialog = str("keyfoundxxxx");
        Bytes const r = Rebuilt(screen);
        EXPECT_EQ(r[5], 3);
        ASSERT_EQ(r.size(), plain.size() + 12);
        EXPECT_EQ(std::string(r.end() - 12, r.end()), "keyfoundxxxx");

        // A selected area is 1 + its place in the current scene.
        screen->m_selectedArea = screen->GetScene(str("hall"))->GetArea(str("chest"));
        EXPECT_EQ(Rebuilt(screen)[6], 2);

        // Completed animations: count, then indexes oldest first.
        screen->m_pendingEvent = str();
        screen->m_pendingDialog = str();
        screen->m_selectedArea = nullptr;
        screen->ActivateAnimation(str("lampglow"));
        screen->ActivateAnimation(str("lidshake"));
        Bytes const animated = Rebuilt(screen);
        EXPECT_EQ(Bytes(animated.end() - 3, animated.end()), (Bytes{2, 2, 0}));

        // Busy: nothing changes, not even the time.
        screen->m_state = Gameplay::kStateBusy;
        screen->m_levelTime += 5000;
        screen->m_pendingEvent = str("tohall");
        screen->UpdateSavedGameData(false);
        screen->UpdateSavedGameData(true);
        EXPECT_EQ(screen->m_savedGameData, animated);
        // Time only: the first four bytes and nothing else.
        screen->m_state = Gameplay::kStatePlay;
        screen->m_levelTime = 0x01020304;
        screen->UpdateSavedGameData(true);
        Bytes expected = animated;
        expected[0] = 1, expected[1] = 2, expected[2] = 3, expected[3] = 4;
        EXPECT_EQ(screen->m_savedGameData, expected);
    });
}

TEST_F(VisitTest, AVisitLeftAndTakenUpAgain)
{
    harness->Run([this](GameHarness&) {
        MakePlayer("ann");
        Gameplay* screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        EXPECT_FALSE(HasRecord());

        // A find, an animation of the scene shown and one of a scene not
        // shown, a dialogue and an event still to come.
        ASSERT_TRUE(ClickOn(screen, "key1"));
        Frames(screen);
        ASSERT_TRUE(FramesUntil(screen, Gameplay::kStatePlay));
        screen->ActivateAnimation(str("lampglow"));
        screen->ActivateAnimation(str("dust"));
        Frames(screen, 15);
        screen->m_pendingDialog = str("journal");
        screen->m_pendingEvent = str("tohall");
        Bytes const before = Rebuilt(screen);
        unsigned int const time = screen->m_levelTime;

        // Leaving: the record goes to the profile just before the command.
        screen->OnCommand();
        EXPECT_EQ(Stored(), before);
        Close();

        Gameplay* again = Open();
        ASSERT_NE(again, nullptr);
        ASSERT_NE(again, screen);
        EXPECT_EQ(again->m_savedGameData, before);
        EXPECT_EQ(again->m_levelTime, time);
        EXPECT_EQ(again->m_pendingDialog, str("journal"));
        EXPECT_EQ(again->m_pendingEvent, str("tohall"));
        EXPECT_EQ(again->m_completedAnimations, (std::vector<unsigned char>{2}));
        EXPECT_EQ(again->GetScene(str("attic"))->m_queuedAnimations, (std::vector<unsigned char>{3}));
        EXPECT_EQ(again->m_pendingScene, str("hall"));
        EXPECT_EQ(again->m_hud->m_partsFound, 1u);
        ASSERT_TRUE(again->m_hud->HasInventory(str("key"))) << "restored inventories enter the bar at once";
        EXPECT_EQ(again->GetInventory(str("key"))->m_partsFound, 1u);
        GameplayItem* key1 = again->GetScene(str("hall"))->GetItem(str("key1"));
        ASSERT_NE(key1, nullptr);
        EXPECT_TRUE(key1->IsFound());
        EXPECT_FALSE(key1->m_flags & GameplayEntity::kVisible);

        // The found item is neither drawn nor found again.
        again->m_pendingDialog = str();
        again->m_pendingEvent = str();
        Settle(again);
        EXPECT_TRUE(ClickOn(again, "key1"));
        Frames(again);
        EXPECT_EQ(again->m_state, unsigned(Gameplay::kStatePlay));
        EXPECT_EQ(again->m_lastFoundItem, nullptr);
        EXPECT_EQ(again->m_hud->m_partsFound, 1u);
    });
}

TEST_F(VisitTest, ProgressReachesTheProfileWithinSecondsWithoutLeaving)
{
    harness->Run([this](GameHarness&) {
        MakePlayer("ann");
        Gameplay* screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        ASSERT_TRUE(ClickOn(screen, "key1"));
        Frames(screen);
        ASSERT_TRUE(FramesUntil(screen, Gameplay::kStatePlay));
        // Soon after the find the record is in the profile, as a crash would
        // leave it; not on every frame, and not again while nothing changes.
        unsigned int const frames = Gameplay::kRecordWriteInterval / 16 + 2;
        Frames(screen, frames);
        ASSERT_TRUE(HasRecord());
        Bytes const stored = Stored();
        EXPECT_EQ(Bytes(stored.begin() + 4, stored.end()), Bytes(screen->m_savedGameData.begin() + 4,
                                                                  screen->m_savedGameData.end()));
        Frames(screen, frames);
        EXPECT_EQ(Stored(), stored) << "no rebuild, no new write";
        Close();
    });
}

TEST_F(VisitTest, RecordsThatDoNotFitStartAfresh)
{
    harness->Run([this](GameHarness&) {
        MakePlayer("ann");
        Gameplay* screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        screen->m_pendingDialog = str("intro");
        screen->ActivateAnimation(str("lampglow"));
        Bytes const good = Rebuilt(screen);
        size_t const dialogAt = good.size() - 5;
        size_t const completedAt = dialogAt - 2;  // count 1, index 2

        testing::internal::CaptureStderr();
        // Cut at every length: only the cut just before the dialogue's name
        // is still a whole record.
        for (size_t n = 0; n < good.size(); ++n) {
            Store(Bytes(good.begin(), good.begin() + static_cast<long>(n)));
            screen->m_completedAnimations.clear();
            EXPECT_EQ(screen->LoadGame(), n == dialogAt) << n;
            if (n != dialogAt) {
                EXPECT_FALSE(HasRecord()) << "a record refused is deleted";
            }
        }
        // Altered in one place.
        struct Case {
            char const* what;
            size_t at;
            unsigned char value;
        } const cases[] = {
            {"scene", 4, 3},
            {"event", 5, static_cast<unsigned char>(LocationShape::EventNames().size() + 1)},
            {"area", 6, 3},
            {"completed count", completedAt, 200},
            {"completed index", completedAt + 1, 99},
            {"dialogue", dialogAt, 'X'},
        };
        for (Case const& c : cases) {
            Bytes bad = good;
            bad[c.at] = c.value;
            Store(bad);
            EXPECT_FALSE(screen->LoadGame()) << c.what;
            EXPECT_FALSE(HasRecord()) << c.what;
        }
        // Another location's record.
        Store(Bytes{0, 0, 0, 9, 1, 0, 0, 60, 2, 0, 0x80, 0, 1, 0, 0, 1, 0, 0, 0});
        EXPECT_FALSE(screen->LoadGame());

        // Random bytes of every length up to past the record's: whatever is
        // refused, nothing is read outside the record.
        std::mt19937 random(7);
        for (int i = 0; i < 300; ++i) {
            Bytes noise(random() % (good.size() + 20));
            for (unsigned char& b : noise)
                b = static_cast<unsigned char>(random());
            if (i % 3 == 0 && noise.size() > 7)
                std::copy(good.begin(), good.begin() + 7, noise.begin());
            Store(noise);
            screen->LoadGame();
        }
        testing::internal::GetCapturedStderr();

        // A record refused at load: the visit starts fresh.
        Bytes bad = good;
        bad[4] = 9;
        Store(bad);
        screen->m_saveOnDestroy = false;
        Close();
        testing::internal::CaptureStderr();
        Gameplay* fresh = Open();
        std::string const said = testing::internal::GetCapturedStderr();
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(said.find("does not fit location 3"), std::string::npos) << said;
        EXPECT_FALSE(HasRecord());
        EXPECT_EQ(fresh->m_levelTime, 0u);
        EXPECT_EQ(fresh->m_currentScene, fresh->GetScene(str("hall")));
        EXPECT_TRUE(fresh->m_completedAnimations.empty());
    });
}

TEST_F(VisitTest, LocationsARecordCannotHoldAreRefused)
{
    struct Case {
        char const* lua;
        char const* said;
    } const cases[] = {
        {"inventory[1].partcount = 8", "8 parts in an inventory; a saved game holds at most 7"},
        {"for i = 1, 250 do table.insert(events, { name = 'extra' .. i }) end",
         "262 events; a saved game holds at most 255"},
        {"for i = 1, 251 do table.insert(animations, { name = 'extra' .. i, layer = 'lamp' }) end",
         "256 animations; a saved game holds at most 255"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lua);
        Write();
        AppendToLocation(c.lua);
        harness->Run([&](GameHarness&) {
            testing::internal::CaptureStderr();
            Gameplay* screen = Open();
            std::string const said = testing::internal::GetCapturedStderr();
            ASSERT_NE(screen, nullptr);
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_TRUE(screen->IsBroken());
        });
    }
    // An area with more click events than the record keeps is only
    // reported.
    Write();
    AppendToLocation("for i = 1, 9 do hall.areas[2].events['inv' .. i] = { eventname = 'tohall' } end");
    harness->Run([&](GameHarness&) {
        testing::internal::CaptureStderr();
        Gameplay* screen = Open();
        std::string const said = testing::internal::GetCapturedStderr();
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(said.find("Area 'chest' has 10 click events; only the first 8 are saved"), std::string::npos)
            << said;
        EXPECT_FALSE(screen->IsBroken());
    });
}

}  // namespace
}  // namespace gameplaytest
