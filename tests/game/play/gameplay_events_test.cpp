// The play screen's events: what they return, pre-animations in two
// phases, a minigame that holds an event back, scene changes and leaving
// the location, animations of hidden scenes, the completed-animation list,
// scene changes refused while busy and names that match nothing.
#include "framework/adventure/gameplayanimation.h"
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplaylayer.h"
#include "framework/adventure/gameplayscene.h"
#include "tests/game/play/gameplay_fixture.h"

namespace gameplaytest {
namespace {

using minigametest::FindMinigameDouble;

std::vector<unsigned char> Indexes(std::initializer_list<int> list)
{
    return std::vector<unsigned char>(list.begin(), list.end());
}

TEST_F(GameplayTest, WhatAnEventReturns)
{
    Play([&](Gameplay* screen) {
        struct Case {
            char const* event;
            bool did;
        } const cases[] = {
            {"spinning", false},    // animations alone do not count
            {"atticdust", false},
            {"nosuchevent", false},
            {"keycomplete", true},  // a dialogue queued
            {"start", true},        // areas and inventories
            {"gemcomplete", true},  // a minigame made active
            {"tocellar", true},     // a scene change
        };
        for (Case const& c : cases)
            EXPECT_EQ(screen->ActivateEvent(str(c.event), false, false), c.did) << c.event;
        EXPECT_EQ(screen->m_pendingDialog, str("keyfound"));

        // Without the full character dialogues an event queues none.
        screen->m_pendingDialog = str();
        PlayerData::m_instance->SetFullCharacterDialogState(false);
        EXPECT_FALSE(screen->ActivateEvent(str("keycomplete"), false, false));
        EXPECT_TRUE(screen->m_pendingDialog.length() == 0);
    });
}

TEST_F(GameplayTest, PreAnimationsRunFirstAndTheEventThenGoesOn)
{
    Play([&](Gameplay* screen) {
        GameplayArea* chest = screen->GetScene(str("hall"))->GetArea(str("chest"));
        ASSERT_NE(chest, nullptr);

        screen->m_pendingEvent = str("chestopened");
        Frames(screen);
        // Only the pre-animations are queued; the name stays pending.
        EXPECT_EQ(screen->m_pendingEvent, str("chestopened"));
        ASSERT_EQ(screen->m_pendingAnimations.size(), 1u);
        EXPECT_EQ(screen->m_pendingAnimations[0], str("lidshake"));
        EXPECT_FALSE(screen->m_hud->HasInventory(str("gem")));
        Frames(screen);
        EXPECT_TRUE(screen->m_pendingAnimations.empty());
        EXPECT_EQ(screen->m_completedAnimations, Indexes({0}));

        // The second phase, as the end of the pre-animations asks for it.
        EXPECT_TRUE(screen->ActivateEvent(str("chestopened"), false, true));
        EXPECT_EQ(screen->m_completedAnimations, Indexes({0, 1}));
        EXPECT_TRUE(chest->m_flags & (GameplayArea::kComplete | GameplayArea::kCompleting));
        EXPECT_TRUE(screen->m_hud->HasInventory(str("gem")));
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy)) << "new inventories fade in";
        EXPECT_TRUE(TicksUntil(screen, Gameplay::kStatePlay) || screen->m_state == Gameplay::kStateAnimation);
    });
}

TEST_F(GameplayTest, AMinigameHoldsItsEventUntilItIsCompleted)
{
    Play([&](Gameplay* screen) {
        minigametest::MinigameDouble* safe = FindMinigameDouble(screen, "safe");
        ASSERT_NE(safe, nullptr);
        GameplayLayer* lamp = screen->GetScene(str("hall"))->GetLayer(str("lamp"));
        ASSERT_NE(lamp, nullptr);
        ASSERT_FALSE(lamp->IsActive());

        screen->m_pendingEvent = str("gemcomplete");
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateMinigame));
        EXPECT_EQ(screen->GetActiveMinigame(), safe);
        EXPECT_EQ(safe->m_calls, std::vector<std::string>{"StartMinigame"});
        EXPECT_FALSE(lamp->IsActive()) << "nothing of the event yet";
        Frames(screen, 3);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateMinigame));
        // Pausing the screen pauses the minigame with it.
        screen->Pause();
        screen->Resume();
        EXPECT_EQ(safe->m_calls, (std::vector<std::string>{"StartMinigame", "Pause", "Resume"}));

        safe->Finish(true, false);
        Frames(screen);
        EXPECT_EQ(screen->GetActiveMinigame(), nullptr);
        EXPECT_TRUE(lamp->IsActive());
        EXPECT_EQ(screen->m_completedAnimations, Indexes({2}));
        EXPECT_TRUE(screen->m_pendingEvent.length() == 0);
        // No area waits on this minigame: the screen is back in play at once.
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
    });
}

TEST_F(GameplayTest, AMinigameLeftUnfinishedReturnsToPlay)
{
    Play([&](Gameplay* screen) {
        minigametest::MinigameDouble* safe = FindMinigameDouble(screen, "safe");
        ASSERT_NE(safe, nullptr);
        screen->m_pendingEvent = str("gemcomplete");
        Frames(screen);
        safe->Finish(false, false);
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
        EXPECT_EQ(screen->GetActiveMinigame(), nullptr);
        EXPECT_TRUE(screen->m_pendingEvent.length() == 0);
        EXPECT_FALSE(screen->GetScene(str("hall"))->GetLayer(str("lamp"))->IsActive());

        // The minigame state with no minigame does not lock the screen: the
        // poll hands back to play, where queued animations run.
        screen->m_state = Gameplay::kStateMinigame;
        screen->m_pendingAnimations = {str("lampglow")};
        Frames(screen, 2);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
        EXPECT_EQ(screen->m_completedAnimations, Indexes({2}));
    });
}

TEST_F(GameplayTest, SceneActionsChangeTheSceneOrLeaveTheLocation)
{
    Play([&](Gameplay* screen) {
        EXPECT_TRUE(screen->ActivateEvent(str("tocellar"), false, false));
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateSceneChange));
        EXPECT_EQ(screen->m_pendingScene, str("cellar"));
        Settle(screen);
        EXPECT_EQ(screen->m_currentScene, screen->GetScene(str("cellar")));
        EXPECT_TRUE(screen->m_pendingScene.length() == 0);

        uint8_t const location = PlayerData::m_instance->m_location;
        EXPECT_TRUE(screen->ActivateEvent(str("leave"), false, false));
        EXPECT_EQ(PlayerData::m_instance->m_location, location + 1);
        EXPECT_EQ(screen->GetCommand(), str("SwapToModal( 'scripts/map.lua' );"));
    });
}

TEST_F(GameplayTest, AnimationsOfAHiddenSceneWaitForIt)
{
    Play([&](Gameplay* screen) {
        GameplayScene* attic = screen->GetScene(str("attic"));
        screen->ActivateEvent(str("atticdust"), false, false);
        EXPECT_EQ(attic->m_queuedAnimations, Indexes({3}));
        EXPECT_TRUE(screen->m_completedAnimations.empty());

        screen->ShowScene(str("attic"));
        Settle(screen);
        EXPECT_EQ(screen->m_currentScene, attic);
        EXPECT_TRUE(attic->m_queuedAnimations.empty());
        EXPECT_EQ(screen->m_completedAnimations, Indexes({3}));
    });
}

TEST_F(GameplayTest, TheCompletedListHoldsEachAnimationOnceInOrderOfLastStart)
{
    Play([&](Gameplay* screen) {
        for (char const* name : {"lampglow", "lidshake", "lampglow"})
            screen->ActivateAnimation(str(name));
        EXPECT_EQ(screen->m_completedAnimations, Indexes({0, 2}));
    });
}

TEST_F(GameplayTest, SceneChangesWaitForPlayAndTheFadeReturnKeepsAnAnimation)
{
    Play([&](Gameplay* screen) {
        for (unsigned int state : {Gameplay::kStateDialog, Gameplay::kStateBusy}) {
            screen->m_state = state;
            screen->ShowScene(str("cellar"));
            EXPECT_EQ(screen->m_state, state);
            EXPECT_TRUE(screen->m_pendingScene.length() == 0);
        }
        screen->m_state = Gameplay::kStatePlay;
        screen->ShowScene(str("cellar"));
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateSceneChange));
        // An animation of the new scene with its callback runs on after the
        // overlay has cleared.
        screen->m_state = Gameplay::kStateAnimation;
        for (int i = 0; i < 100 && !screen->m_showAreas; ++i)
            Tick();
        EXPECT_TRUE(screen->m_showAreas);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateAnimation));
        EXPECT_EQ(screen->m_currentScene, screen->GetScene(str("cellar")));
    });
}

TEST_F(GameplayTest, NamesThatMatchNothingAreFatal)
{
    Play([&](Gameplay* screen) {
        testing::internal::CaptureStderr();
        screen->ActivateEvent(str("broken"), true, false);
        screen->ActivateAnimation(str("nosuchanimation"));
        std::string const said = testing::internal::GetCapturedStderr();
        // Each says what the load check says of the same name.
        EXPECT_NE(said.find("layer \"nosuchlayer\" is not in any scene   FILE:"), std::string::npos) << said;
        EXPECT_NE(said.find("animation \"nosuchanimation\" is not in the location   FILE:"), std::string::npos) << said;
    });
}

// A completed inventory goes into the journal when it is the journal itself
// (exact name) or a page or piece of it (found inside the name, any case);
// any other stays in play.
TEST_F(GameplayTest, ACompletedInventoryGoesIntoTheJournalByItsName)
{
    Play([&](Gameplay* screen) {
        GameplayInventory* journal = screen->GetInventory(str("inventory_grampsjournal"));
        GameplayItem* page = screen->GetScene(str("hall"))->GetItem(str("page1"));
        ASSERT_NE(journal, nullptr);
        ASSERT_NE(page, nullptr);
        // Without its dialogue the event sends the inventory straight on.
        screen->GetEvent(str("journalfound"))->m_dialog = str();
        struct Case {
            char const* name;
            bool intoJournal;
        } const cases[] = {
            {"inventory_grampsjournal", true},  {"Inventory_GrampsJournal", false},
            {"inventory_journalpage3", true},   {"old_Inventory_JournalPiece_b", true},
            {"INVENTORY_LETTERPAGE", true},     {"inventory_journal", false},
            {"inventory_letter_page", false},
        };
        for (Case const& c : cases) {
            journal->m_name = str(c.name);
            page->m_inventoryName = str(c.name);
            // The find being completed brings the last part.
            journal->m_partsFound = journal->m_partCount - 1;
            screen->m_state = Gameplay::kStateBusy;
            screen->m_equippedInventory = nullptr;
            screen->m_lastFoundItem = page;
            screen->ItemFoundComplete(nullptr);
            EXPECT_EQ(screen->m_state, unsigned(c.intoJournal ? Gameplay::kStateBusy : Gameplay::kStatePlay))
                << c.name;
            EXPECT_EQ(screen->m_equippedInventory, c.intoJournal ? journal : nullptr) << c.name;
        }
    });
}

}  // namespace
}  // namespace gameplaytest
