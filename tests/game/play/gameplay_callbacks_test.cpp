// What the play screen does when an animation it waits for ends (the next
// animations start, then the pending event or the selected area's
// completion follows), an object used on an area whose event has
// pre-animations, events and animations that switch sounds and deactivate
// areas, and the bar's scroll buttons as their scripts press them.
#include "framework/adventure/gameplayanimation.h"
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaysound.h"
#include "nblib/script/luaobject.h"
#include "tests/game/play/gameplay_fixture.h"
#include "tests/support/errorlog.h"

namespace gameplaytest {
namespace {

using minigametest::FindMinigameDouble;

class GameplayCallbacks : public GameplayTest {
protected:
    // A fresh harness (and user folder): a run starts without the record
    // the one before saved.
    void Restart()
    {
        harness.reset();
        harness = std::make_unique<GameHarness>(root);
    }
    // The chest lid's fade, which the screen waits for (its "callback"),
    // with the lid's shake chained after it and waited for too.
    static void ChainTheLid(Gameplay* screen)
    {
        GameplayAnimation* open = screen->GetAnimation(str("lidopen"));
        GameplayAnimation* shake = screen->GetAnimation(str("lidshake"));
        ASSERT_TRUE(open && shake);
        ASSERT_TRUE(open->m_callback);
        open->m_nextAnimations = {str("lidshake")};
        shake->m_callback = true;
    }
    static bool Running(Gameplay* screen, char const* name)
    {
        return screen->GetAnimation(str(name))->m_state == GameplayAnimation::kRunning;
    }
    // Frames (the animations' ends come in them) while the condition
    // holds, about 3 s at most.
    template <class F>
    static void TicksWhile(F condition)
    {
        for (int i = 0; i < 200 && condition(); ++i)
            Frames(Screen());
    }
    // A sound of the hall's own (the location's scenes have none), made as
    // the scene makes its sounds.
    static GameplaySound* AddHallSound(Gameplay* screen, char const* name)
    {
        Lua((std::string("gHallSound = { name = '") + name + "', sounds = { 'bell' } }").c_str());
        TLuaTable* table = Script()->GetGlobalTable(str("gHallSound"));
        EXPECT_NE(table, nullptr);
        if (!table)
            return nullptr;
        GameplayScene* hall = screen->GetScene(str("hall"));
        hall->m_sounds.push_back(std::make_shared<GameplaySound>(table));
        delete table;
        return hall->m_sounds.back().get();
    }
    static GameplaySound* Effect(Gameplay* screen, char const* name)
    {
        for (auto const& sound : screen->m_soundEffects)
            if (sound->m_name == str(name))
                return sound.get();
        return nullptr;
    }
};

std::vector<unsigned char> Indexes(std::initializer_list<int> list)
{
    return std::vector<unsigned char>(list.begin(), list.end());
}

// A waited-for animation holds the screen in its animation state; at its
// end the next ones start, and only when nothing runs any more does the
// screen go on: with no area selected the pending event is carried out;
// with an area selected the event is carried out and the area completes,
// or, when the event starts a minigame, the area's sparkles lead into it.
TEST_F(GameplayCallbacks, AWaitedForAnimationHoldsPlayUntilItsChainEnds)
{
    enum Then { kEventAlone, kAreaCompletes, kMinigameFollows };
    struct Case {
        char const* event;
        bool areaSelected;
        Then then;
    } const cases[] = {
        {"tocellar", false, kEventAlone},
        {"keycomplete", true, kAreaCompletes},
        {"gemcomplete", true, kMinigameFollows},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.event);
        Restart();
        Play([&](Gameplay* screen) {
            ChainTheLid(screen);
            GameplayArea* chest = screen->GetScene(str("hall"))->GetArea(str("chest"));
            ASSERT_NE(chest, nullptr);
            ASSERT_FALSE(chest->m_flags & GameplayArea::kComplete);
            if (c.areaSelected) {
                screen->m_selectedArea = chest;
                screen->m_equippedInventory = screen->GetInventory(str("key"));
            }
            screen->m_pendingEvent = str(c.event);

            screen->ActivateAnimation(str("lidopen"));
            EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateAnimation));
            EXPECT_TRUE(Running(screen, "lidopen"));
            TicksWhile([&] { return Running(screen, "lidopen"); });
            // The next one runs; the screen still waits and nothing of the
            // event has happened.
            EXPECT_TRUE(Running(screen, "lidshake"));
            EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateAnimation));
            EXPECT_EQ(screen->m_pendingEvent, str(c.event));
            EXPECT_EQ(screen->m_completedAnimations, Indexes({1, 0}));
            TicksWhile([&] { return screen->m_state == Gameplay::kStateAnimation; });
            EXPECT_FALSE(Running(screen, "lidshake"));

            switch (c.then) {
            case kEventAlone:
                EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateSceneChange));
                EXPECT_EQ(screen->m_pendingScene, str("cellar"));
                EXPECT_TRUE(screen->m_pendingEvent.length() == 0);
                break;
            case kAreaCompletes:
                EXPECT_TRUE(chest->m_flags & (GameplayArea::kComplete | GameplayArea::kCompleting));
                EXPECT_TRUE(screen->m_pendingEvent.length() == 0);
                // The event was carried out: its dialogue waits, or the
                // frame that ended the chain has shown it already.
                EXPECT_TRUE(screen->m_pendingDialog == str("keyfound") || screen->m_state == Gameplay::kStateDialog);
                EXPECT_EQ(screen->m_equippedInventory, nullptr);
                // The area's completion ends in play with nothing selected.
                TicksWhile([&] { return screen->m_selectedArea != nullptr; });
                EXPECT_EQ(screen->m_selectedArea, nullptr);
                EXPECT_TRUE(chest->m_flags & GameplayArea::kComplete);
                EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
                break;
            case kMinigameFollows:
                EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy));
                EXPECT_EQ(screen->GetActiveMinigame(), FindMinigameDouble(screen, "safe"));
                EXPECT_EQ(screen->m_pendingEvent, str("gemcomplete")) << "the minigame's end finishes it";
                EXPECT_EQ(screen->m_equippedInventory, nullptr);
                EXPECT_TRUE(FramesUntil(screen, Gameplay::kStateMinigame)) << "the sparkles lead into the minigame";
                break;
            }
        });
    }
}

// An object used on an area whose event has pre-animations: the use ends
// with the pre-animations queued and the event pending, the object still
// carried; the frame step plays them, and when the last (waited for) ends
// the event is carried out and the area completes (here the event completes
// it, and the screen still sees that completion end).
TEST_F(GameplayCallbacks, AnObjectUsedOnAnAreaWaitsForTheEventsPreAnimations)
{
    Play([&](Gameplay* screen) {
        GameplayArea* chest = screen->GetScene(str("hall"))->GetArea(str("chest"));
        GameplayInventory* key = screen->GetInventory(str("key"));
        ASSERT_TRUE(chest && key);
        ASSERT_EQ(chest->GetEventForInventory(str("key")), str("chestopened"));
        screen->GetAnimation(str("lidshake"))->m_callback = true;
        screen->m_equippedInventory = key;
        screen->m_selectedArea = chest;
        screen->m_state = Gameplay::kStateBusy;

        screen->InventoryToAreaCompleted(nullptr);
        EXPECT_EQ(screen->m_pendingEvent, str("chestopened"));
        EXPECT_EQ(screen->m_pendingAnimations, std::vector<str>{str("lidshake")});
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
        EXPECT_EQ(screen->m_equippedInventory, key) << "carried while the pre-animations run";
        EXPECT_FALSE(chest->m_flags & (GameplayArea::kComplete | GameplayArea::kCompleting));
        EXPECT_FALSE(screen->m_hud->HasInventory(str("gem")));

        // The frame step starts them; their end carries the event out.
        for (int i = 0; i < 300 && !(chest->m_flags & GameplayArea::kComplete); ++i)
            Frames(screen);
        EXPECT_TRUE(chest->m_flags & GameplayArea::kComplete);
        EXPECT_TRUE(screen->m_pendingEvent.length() == 0);
        EXPECT_EQ(screen->m_equippedInventory, nullptr);
        EXPECT_TRUE(screen->m_hud->HasInventory(str("gem"))) << "the event's inventory came";
        EXPECT_EQ(screen->m_completedAnimations, Indexes({0, 1})) << "the shake, then the event's lid";
        for (int i = 0; i < 300 && screen->m_state != Gameplay::kStatePlay; ++i)
            Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay)) << "back in play";
        // The event completed the area itself: its completion still ends,
        // with nothing selected any more.
        EXPECT_EQ(screen->m_selectedArea, nullptr);
    });
}

// An event's sound lists reach the play screen's effects first, then the
// scenes' sounds; an animation's reach the current scene's alone, and a
// name the scene lacks is passed over without a report.
TEST_F(GameplayCallbacks, EventsAndAnimationsSwitchSounds)
{
    Play([&](Gameplay* screen) {
        GameplaySound* drip = AddHallSound(screen, "drip");
        GameplaySound* bell = Effect(screen, "bell");
        ASSERT_TRUE(drip && bell);
        ASSERT_FALSE(drip->IsActive());
        ASSERT_FALSE(bell->IsActive());

        GameplayEvent* event = screen->GetEvent(str("atticdust"));
        ASSERT_NE(event, nullptr);
        event->m_soundsToActivate = {str("bell"), str("drip")};
        EXPECT_TRUE(screen->ActivateEvent(str("atticdust"), true, false)) << "switching sounds counts as doing";
        EXPECT_TRUE(bell->IsActive());
        EXPECT_TRUE(drip->IsActive());
        event->m_soundsToActivate.clear();
        event->m_soundsToDeactivate = {str("drip"), str("bell")};
        EXPECT_TRUE(screen->ActivateEvent(str("atticdust"), true, false));
        EXPECT_FALSE(drip->IsActive());
        EXPECT_FALSE(bell->IsActive());

        GameplayAnimation* glow = screen->GetAnimation(str("lampglow"));
        ASSERT_NE(glow, nullptr);
        glow->m_soundsToActivate = {str("drip"), str("bell"), str("nosuchsound")};
        std::string const log = testsupport::ErrorLogOf([&] { screen->ActivateAnimation(str("lampglow")); });
        EXPECT_EQ(log.find("nosuchsound"), std::string::npos) << log;
        EXPECT_TRUE(drip->IsActive());
        EXPECT_FALSE(bell->IsActive()) << "the screen's effects are not the scene's";
        glow->m_soundsToActivate.clear();
        glow->m_soundsToDeactivate = {str("drip")};
        screen->ActivateAnimation(str("lampglow"));
        EXPECT_FALSE(drip->IsActive());
    });
}

// An event's areas to deactivate leave play: at once when asked, after
// their fade otherwise; the event counts as one that did something.
TEST_F(GameplayCallbacks, EventsDeactivateAreas)
{
    for (bool const immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "immediate" : "faded");
        Restart();
        Play([&](Gameplay* screen) {
            GameplayArea* chest = screen->GetScene(str("hall"))->GetArea(str("chest"));
            GameplayArea* door = screen->GetScene(str("hall"))->GetArea(str("halldoor"));
            ASSERT_TRUE(chest && door);
            ASSERT_TRUE(chest->IsActive());
            GameplayEvent* event = screen->GetEvent(str("atticdust"));
            event->m_areasToDeactivate = {str("chest")};
            EXPECT_TRUE(screen->ActivateEvent(str("atticdust"), immediate, false));
            if (!immediate)
                TicksWhile([&] { return chest->IsActive(); });
            EXPECT_FALSE(chest->IsActive());
            EXPECT_TRUE(door->IsActive()) << "only the area named";
        });
    }
}

// The bar's arrows call the scripts' globals; the bar scrolls, and the
// scroll flag clears once its animation has ended.
TEST_F(GameplayCallbacks, TheBarsScrollGlobalsScrollItAndClearTheFlagAtTheEnd)
{
    Play([&](Gameplay* screen) {
        for (char const* call : {"HudLeftClick()", "HudRightClick()"}) {
            SCOPED_TRACE(call);
            ASSERT_FALSE(screen->m_hudScroll);
            Lua(call);
            EXPECT_TRUE(screen->m_hudScroll);
            TicksWhile([&] { return screen->m_hudScroll; });
            EXPECT_FALSE(screen->m_hudScroll);
        }
    });
}

}  // namespace
}  // namespace gameplaytest
