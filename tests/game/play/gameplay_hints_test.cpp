// The play screen's hints over the fixture's three scenes (the hall, the
// cellar one exit away, the attic two): the search, a hint in another scene
// and its flight, the penalty and the gauge, a cancelled selection and the
// mini hint.
#include <cmath>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplayhint.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlecollection.h"
#include "nblib/render/particlerenderer.h"
#include "tests/game/play/gameplay_visit_fixture.h"
#include "tests/support/errorlog.h"

namespace gameplaytest {
namespace {

// Sets or clears only the kActive bit and leaves the other flags as they are. The cleared mask is
// cast to unsigned char so the complement of the flag fits the flags byte.
void SetActive(GameplayEntity* entity, bool active)
{
    if (active)
        entity->m_flags |= GameplayEntity::kActive;
    else
        entity->m_flags &= static_cast<unsigned char>(~GameplayEntity::kActive);
}

// This is the point the hint is drawn at. The particle systems read this same point and it is
// compared against item positions.
TVec2 HintAt(Gameplay* screen) { return TVec2(screen->m_hintTransform->GetX(), screen->m_hintTransform->GetY()); }

TVec2 ItemAt(GameplayItem* item)
{
    // Reads the translation row of the sprite's draw matrix. This is where the item is actually
    // drawn, and so where a hint that has arrived should sit.
    return TVec2(item->m_sprite->mDrawSpec.mMatrix.m[2][0], item->m_sprite->mDrawSpec.mMatrix.m[2][1]);
}

bool Charged(Gameplay* screen)
{
    // Both a full gauge and a pulsing gauge count as charged. Any other state counts as empty.
    unsigned int const s = screen->m_hud->m_hint->m_state;
    return s == GameplayHint::kStateFull || s == GameplayHint::kStatePulsing;
}

class PlayHintTest : public VisitTest {
protected:
    // Frames with the display's own step too (its layout moves run there),
    // until the state is the one wanted (at most about 5 s).
    bool StepUntil(unsigned int state)
    {
        // Each pass ticks the framework, then runs the HUD's step, then the screen's step. It
        // stops once the wanted state is reached or after 300 frames. The result is false if the
        // state never came.
        for (int i = 0; i < 300 && screen->m_state != state; ++i) {
            Tick();
            screen->m_hud->OnTaskAnimate();
            screen->OnTaskAnimate();
        }
        return screen->m_state == state;
    }
    void Step(int frames)
    {
        // Runs exactly the given number of frames, whatever the state, so the time that passes is
        // known.
        for (int i = 0; i < frames; ++i) {
            Tick();
            screen->m_hud->OnTaskAnimate();
            screen->OnTaskAnimate();
        }
    }
    // Dereferences the scene lookup without a check, so the scene name must exist in the fixture.
    GameplayItem* Item(char const* scene, char const* name) { return screen->GetScene(str(scene))->GetItem(str(name)); }
    GameplayArea* Area(char const* scene, char const* name) { return screen->GetScene(str(scene))->GetArea(str(name)); }
    GameplayInventory* Inventory(char const* name) { return screen->GetInventory(str(name)); }
    // Only the named gems of the attic active.
    void Gems(std::initializer_list<char const*> active)
    {
        // Deactivates every attic item first, so the gems named in the list end up as the only
        // active ones. An empty list leaves none active.
        for (auto const& item : screen->GetScene(str("attic"))->m_items)
            SetActive(item.get(), false);
        for (char const* name : active)
            SetActive(Item("attic", name), true);
    }
    // Each test sets this from Open inside the harness run.
    Gameplay* screen = nullptr;
};

TEST_F(PlayHintTest, WhatTheSearchFinds)
{
    harness->Run([this](GameHarness&) {
        screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        // The cases run in order and their setups add up. The inactive-exit case builds on the
        // earlier Gems({"gem3"}), and the case after it reactivates the ladder. The last case
        // relies on the hall pages being the journal's only items.
        struct Case {
            char const* what;
            std::function<void()> setUp;
            char const* inventory;
            bool hintable;
        } const cases[] = {
            {"an item in this scene", [] {}, "key", true},
            {"no active item anywhere", [this] { Gems({}); }, "gem", false},
            {"two exits away", [this] { Gems({"gem3"}); }, "gem", true},
            {"behind an inactive exit", [this] { SetActive(Area("cellar", "ladder"), false); }, "gem", false},
            {"the exit active again", [this] { SetActive(Area("cellar", "ladder"), true); }, "gem", true},
            {"this scene's items inactive",
             [this] {
                 SetActive(Item("hall", "page1"), false);
                 SetActive(Item("hall", "page2"), false);
             },
             "inventory_grampsjournal", false},
        };
        for (Case const& c : cases) {
            c.setUp();
            // The case's description is streamed into the failure message so a failing row can be
            // identified.
            EXPECT_EQ(screen->IsInventoryHintable(Inventory(c.inventory)), c.hintable) << c.what;
        }
        // The bar's hintable inventories, in bar order.
        std::vector<GameplayInventory*> const hintable = screen->GetHintableInventory();
        // Only the key is listed. The gem passes IsInventoryHintable above, but this test never
        // activates it on the bar.
        EXPECT_EQ(hintable, std::vector<GameplayInventory*>{Inventory("key")});
        EXPECT_TRUE(screen->HasHintableInventory());

        // Nothing to hint: reported, nothing changes.
        std::string const said =
            testsupport::ErrorLogOf([&] { screen->ShowHint(Inventory("inventory_grampsjournal"), true); });
        EXPECT_NE(said.find("Cannot find something to hint for inventory 'inventory_grampsjournal'"),
                  std::string::npos);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
        EXPECT_FALSE(screen->m_pendingHint);
    });
}

TEST_F(PlayHintTest, AHintInAnotherSceneFliesThereOnceWithOnePenalty)
{
    harness->Run([this](GameHarness&) {
        MakePlayer("ann");
        screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        GameplayInventory* gem = Inventory("gem");
        // Putting the gem on the bar and processing the HUD's new inventory gives it the home
        // position that the click below targets.
        screen->ActivateInventory(str("gem"));
        screen->m_hud->ProcessNewInventory(false, nullptr);
        Frames(screen, 2);
        // The gem's only active item is then in the attic, two exits away, so the hint has to skip
        // the cellar.
        Gems({"gem3"});
        // At 16 ms per frame, a 1000 ms flight to the destination means the checks after 64 frames
        // (1024 ms) and after 129 frames (2064 ms) fall past each leg.
        screen->m_timeHintToDestination = 1000;
        // Starting from zero lets the penalty be read straight off the total. Clearing the
        // tutorial bits lets the check on bit 4 see that bit being set.
        PlayerData::m_instance->m_totalTime = 0;
        PlayerData::m_instance->m_tutorialsShown = 0;

        // Chosen from the hint layout: straight to the attic, not to the
        // cellar between.
        screen->m_hud->m_hint->Charge(true);
        Frames(screen, 2);
        screen->ShowHintSelect();
        // The selection's intro runs its layout moves in OnTaskAnimate, which is why StepUntil is
        // used rather than Frames.
        ASSERT_TRUE(StepUntil(Gameplay::kStateChooseHint));
        Click(screen, static_cast<int>(gem->m_homePosition.x), static_cast<int>(gem->m_homePosition.y));
        Frames(screen);
        // Picking a hint for a target in another scene first starts a scene change. The hint
        // request is kept pending, and nothing is charged yet.
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateSceneChange));
        EXPECT_EQ(screen->m_pendingScene, str("attic"));
        EXPECT_TRUE(screen->m_pendingHint);
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, 0u) << "no penalty before the flight";

        // The scene change over, the request runs again and the hint flies.
        ASSERT_TRUE(StepUntil(Gameplay::kStateHint));
        EXPECT_EQ(screen->m_currentScene, screen->GetScene(str("attic")));
        EXPECT_FALSE(screen->m_pendingHint);
        unsigned int const penalty = PlayerData::m_instance->m_totalTime;
        // The total was zero, so this is the whole penalty added by the single hint.
        EXPECT_EQ(penalty, 30000u);
        EXPECT_TRUE(PlayerData::m_instance->m_tutorialsShown & (1u << 4));

        // At the inventory after 1 s, at the item after 2 s.
        Frames(screen, 64);
        TVec2 const home = gem->m_homePosition;
        // After about 1 s the hint sits on the gem's bar slot, within 3 px.
        EXPECT_NEAR(HintAt(screen).x, home.x, 3.0f);
        EXPECT_NEAR(HintAt(screen).y, home.y, 3.0f);
        EXPECT_FALSE(screen->m_destinationShown);
        Frames(screen, 65);
        TVec2 const item = ItemAt(Item("attic", "gem3"));
        // After about 2 s it sits on the gem's drawn position, within 1 px, and the destination
        // counts as shown.
        EXPECT_NEAR(HintAt(screen).x, item.x, 1.0f);
        EXPECT_NEAR(HintAt(screen).y, item.y, 1.0f);
        EXPECT_TRUE(screen->m_destinationShown);
        ASSERT_TRUE(StepUntil(Gameplay::kStatePlay));
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, penalty) << "charged once";

        // The gauge stays empty until the first click after arrival.
        Step(400);
        EXPECT_FALSE(Charged(screen));
        EXPECT_TRUE(screen->m_destinationShown);
        // A click anywhere after arrival clears the shown destination. Only after that does the
        // gauge refill.
        Click(screen, 400, 50);
        Frames(screen);
        EXPECT_FALSE(screen->m_destinationShown);
        Step(400);
        EXPECT_TRUE(Charged(screen));
    });
}

TEST_F(PlayHintTest, ASelectionCancelledCostsNothing)
{
    harness->Run([this](GameHarness&) {
        MakePlayer("ann");
        screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        screen->m_hud->m_hint->Charge(true);
        Frames(screen, 2);
        ASSERT_TRUE(Charged(screen));
        PlayerData::m_instance->m_totalTime = 0;

        screen->ShowHintSelect();
        // The selection first enters its intro state. The choosing state follows once the intro's
        // steps have run.
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateHintSelectIntro));
        ASSERT_TRUE(StepUntil(Gameplay::kStateChooseHint));
        // A click at 400,50 hits no inventory on the bar. The screen passes through the hint state
        // back to play, adds no time, and keeps the gauge charged.
        Click(screen, 400, 50);
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateHint));
        ASSERT_TRUE(StepUntil(Gameplay::kStatePlay));
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, 0u);
        EXPECT_TRUE(Charged(screen));
        EXPECT_FALSE(screen->m_destinationShown);
    });
}

// Each of the three particle systems reads the hint's point: the trail
// while the hint flies, the sparks on the item once it has arrived, the
// mini hint's. Particles whose birth the point stopped lie at the corner.
TEST_F(PlayHintTest, TheHintsParticlesShineAtTheHintsPoint)
{
    // The live particles, and those within radius of the point.
    struct Count {
        size_t live = 0, near = 0;
    };
    // Compares squared distances, so no square root is needed. Each comparison adds 0 or 1 to the
    // near count.
    auto count = [](TLuaParticleSystem& system, TVec2 at, float radius) {
        Count c;
        for (float const* p : system.GetParticles()->GetLive()) {
            ++c.live;
            // Each live particle is a float array: kPosition holds x and the next slot holds y.
            float const dx = p[T2dParticleRenderer::kPosition] - at.x;
            float const dy = p[T2dParticleRenderer::kPosition + 1] - at.y;
            c.near += dx * dx + dy * dy <= radius * radius;
        }
        return c;
    };
    harness->Run([&](GameHarness&) {
        screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        EWGameplayHud* hud = screen->m_hud;
        // The key's item is in the hall, so the hint starts at once without a scene change.
        screen->ShowHint(Inventory("key"), false);
        ASSERT_EQ(screen->m_state, unsigned(Gameplay::kStateHint));
        Step(10);
        // The hint moves on between a spark's birth and now.
        Count const trail = count(hud->m_hintToDestinationParticles, HintAt(screen), 60);
        EXPECT_GT(trail.near, 0u) << "the trail, of " << trail.live;

        // Waits up to 300 single frames for the hint to arrive.
        for (int i = 0; i < 300 && !screen->m_destinationShown; ++i)
            Step(1);
        ASSERT_TRUE(screen->m_destinationShown);
        Step(10);
        TVec2 const item = HintAt(screen);
        // The radius is tight, 6 px, because the hint no longer moves, so every live spark must
        // lie on the item.
        Count const sparks = count(hud->m_destinationParticles, item, 6);
        EXPECT_GT(sparks.live, 0u);
        EXPECT_EQ(sparks.near, sparks.live) << "the sparks on the item";

        // Leaves page2 as the only active hall item, so the mini hint has exactly one target.
        for (auto const& it : screen->GetScene(str("hall"))->m_items)
            SetActive(it.get(), it->m_name == str("page2"));
        screen->ShowHintMini();
        Step(10);
        Count const mini = count(hud->m_smallDestinationParticles, ItemAt(Item("hall", "page2")), 6);
        EXPECT_GT(mini.live, 0u);
        EXPECT_EQ(mini.near, mini.live) << "the mini hint";
    });
}

TEST_F(PlayHintTest, TheMiniHintLightsTheOnlyActiveItem)
{
    harness->Run([this](GameHarness&) {
        screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        for (auto const& item : screen->GetScene(str("hall"))->m_items)
            SetActive(item.get(), item->m_name == str("page2"));
        TVec2 const page2 = ItemAt(Item("hall", "page2"));
        // Five calls in a row each place the hint exactly on page2, with no tolerance, and each
        // resets the show time from 99 to 0.
        for (int i = 0; i < 5; ++i) {
            screen->m_miniHintShowTime = 99;
            screen->ShowHintMini();
            EXPECT_EQ(HintAt(screen).x, page2.x);
            EXPECT_EQ(HintAt(screen).y, page2.y);
            EXPECT_EQ(screen->m_miniHintShowTime, 0u);
        }
        // None active: nothing happens.
        SetActive(Item("hall", "page2"), false);
        screen->m_miniHintShowTime = 99;
        // With no active item the call returns without touching the show time, which stays at 99.
        screen->ShowHintMini();
        EXPECT_EQ(screen->m_miniHintShowTime, 99u);
    });
}

}  // namespace
}  // namespace gameplaytest
