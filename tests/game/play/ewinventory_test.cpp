// The game's inventory: its journal entry and goal text, its own scale into
// the journal, the hover flight and its bob, the flights into the journal
// with and without a trail, the arrival callback, and destruction while it
// flies.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "game/play/ewgameplayinventory.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/script/script.h"
#include "tests/game/play/hud_fixture.h"

namespace {

using hudtest::CallbackProbe;
using hudtest::HudTest;

// One particle a tick while "gActive" is 1, at the locus; each lives 50 ms.
char const kTrail[] = "SetNumParticles(100)\n"
                      "pLife = Allocate(1)\n"
                      "pPosition:Init(dLocus)\n"
                      "pLife:Anim(pLife + fAge())\n"
                      "Anim(fExpire(fLess(50, pLife)))\n"
                      "function Update(s) if gActive == 1 then CreateParticles(1) end end\n";

// Hover flight 160 ms, each half of the bob 160 ms over 20 px, into the
// journal in 320 ms at a quarter turn and half size.
char const kInfo[] = "{ particlejournal = 'assets/fx/trail.lua', timetojournal = 320, scaletojournal = 0.5,"
                     " timehover = 160, timetohoverposition = 160, distancehover = 20, rotatetouse = 0.25,"
                     " ring = { scaletojournal = 0.25 }, coin = { other = 1 } }";

// The fixture writes the assets an inventory reads. These are a strings sheet holding a window
// title and "journal_ring", the trail script at the path kInfo's particlejournal names, and an
// empty main loop. Make builds an inventory from its own table and the shared info table, placed
// at (100,100).
class InventoryTest : public HudTest {
protected:
    InventoryTest()
    {
        // The sheet has no "journal_coin", so the coin case below reports a missing string.
        WriteAsset("strings.xml",
                   "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
                   "<Row><Cell><Data ss:Type=\"String\">windowtitle</Data></Cell>"
                   "<Cell><Data ss:Type=\"String\">Emberwick Test</Data></Cell></Row>"
                   "<Row><Cell><Data ss:Type=\"String\">journal_ring</Data></Cell>"
                   "<Cell><Data ss:Type=\"String\">The keeper's ring</Data></Cell></Row>"
                   "</Table></Worksheet></Workbook>");
        WriteAsset("fx/trail.lua", kTrail);
        WriteMainLoop("");
    }

    static std::shared_ptr<EWGameplayInventory> Make(std::string const& name = "ring",
                                                     std::string const& extra = "", char const* info = kInfo)
    {
        // The extra text is spliced into the own table after partcount, so it must begin with a
        // comma.
        std::unique_ptr<TLuaTable> own = Table("{ name = '" + name + "', partcount = 3" + extra + " }");
        std::unique_ptr<TLuaTable> shared = Table(info);
        // Both tables are freed when Make returns, so every value the tests read later was taken
        // during construction.
        auto inventory = std::make_shared<EWGameplayInventory>(own.get(), shared.get());
        inventory->SetPosition(100, 100);
        return inventory;
    }
    // Ticks with the inventory updated after each, as its owners do.
    static void Play(EWGameplayInventory& inventory, unsigned int ms)
    {
        // The signed difference keeps the loop correct even if the unsigned clock wraps. The span
        // is measured on the harness clock, with one 16 ms Update after each tick.
        unsigned int const end = Now() + ms;
        while (static_cast<int>(Now() - end) < 0) {
            Tick();
            inventory.Update(16);
        }
    }
    static float X(EWGameplayInventory& i) { return i.m_imageTransform->GetX(); }
    static float Y(EWGameplayInventory& i) { return i.m_imageTransform->GetY(); }
    // kTrail's Update creates a particle only while gActive is 1, so this global tells whether the
    // trail emits.
    static double Emitting(EWGameplayInventory& i) { return i.m_trail->GetScript()->GetGlobalNumber(str("gActive")); }
};

// Per case, the journal text and the scale into the journal. Ring's entry resolves through the
// sheet, and its scale of 0.25 comes from its own sub-table in the info. Coin's entry is missing,
// which gives "#####" and a report, and its sub-table lacks the key, so its scale is 0. Cup has no
// entry and is not looked up, and with no sub-table it takes the shared 0.5.
TEST_F(InventoryTest, TextsAndTheScaleIntoTheJournal)
{
    harness->Run([](GameHarness&) {
        struct Case {
            char const* name;
            char const* table;
            char const* entry;
            float scale;
        } const cases[] = {
            {"ring", ", journalentry = 'journal_ring', goaltext = 'goal_ring'", "The keeper's ring", 0.25f},
            {"coin", ", journalentry = 'journal_coin'", "#####", 0.0f},  // own table without the key
            {"cup", "", "", 0.5f},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            testing::internal::CaptureStderr();
            auto inventory = Make(c.name, c.table);
            std::string const said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::string(inventory->m_journalEntry.c_str()), c.entry);
            EXPECT_EQ(inventory->m_scaleToJournal, c.scale);
            // Only a named entry is looked up.
            EXPECT_EQ(said.find("Missing string") != std::string::npos, std::string(c.entry) == "#####") << said;
        }
        auto ring = Make("ring", ", goaltext = 'goal_ring'");
        EXPECT_EQ(std::string(ring->m_goalText.c_str()), "goal_ring");  // kept as the id
        // The flight settings come from the shared info table: 320, 160, 160 and 20.
        EXPECT_EQ(std::string(ring->m_particleJournal.c_str()), "assets/fx/trail.lua");
        EXPECT_EQ(ring->m_timeToJournal, 320u);
        EXPECT_EQ(ring->m_timeHover, 160u);
        EXPECT_EQ(ring->m_timeToHoverPosition, 160u);
        EXPECT_EQ(ring->m_distanceHover, 20.0f);
    });
}

// SendToHover sets kSubclass, makes a trail and sets it emitting. At 176 ms the image sits at
// (300,190), which is the target less half the hover distance of 20. It then bobs between 190 and
// 210 with x fixed, and the trail's locus moves with the image. Starting the trail again keeps the
// existing trail.
TEST_F(InventoryTest, TheHoverBobsAboutItsTarget)
{
    harness->Run([](GameHarness&) {
        auto inventory = Make();
        inventory->SendToHover(TVec2(300, 200));
        EXPECT_TRUE(inventory->m_flags & EWGameplayInventory::kSubclass);
        ASSERT_NE(inventory->m_trail, nullptr);
        EXPECT_EQ(Emitting(*inventory), 1);
        Play(*inventory, 176);  // the flight's last step
        EXPECT_FLOAT_EQ(X(*inventory), 300);
        EXPECT_FLOAT_EQ(Y(*inventory), 190);

        // Three bobs: 10 px either side of the target, the locus with it.
        float low = 1e9f, high = -1e9f;
        for (int i = 0; i < 3 * 22; ++i) {
            Play(*inventory, 16);
            low = std::min(low, Y(*inventory));
            high = std::max(high, Y(*inventory));
            EXPECT_FLOAT_EQ(X(*inventory), 300);
            EXPECT_EQ(inventory->m_locus.m_value.x, X(*inventory));
            EXPECT_EQ(inventory->m_locus.m_value.y, Y(*inventory));
        }
        EXPECT_NEAR(low, 190, 0.01);
        EXPECT_NEAR(high, 210, 0.01);
        EXPECT_GT(inventory->m_trail->GetParticleCount(), 0u);
        // A second hover flight keeps the one trail.
        TLuaParticleSystem* trail = inventory->m_trail;
        inventory->StartParticleJournalSystem();
        EXPECT_EQ(inventory->m_trail, trail);
    });
}

// A direct flight to the journal makes no trail and sets kEquipped without kFollows or kSubclass.
// The arrival has not fired at 160 ms and has fired once by 352 ms, after the 320 ms flight. The
// image ends on the target, turned by the 0.25 rotation at ring's own scale.
TEST_F(InventoryTest, StraightIntoTheJournal)
{
    harness->Run([](GameHarness&) {
        auto inventory = Make();
        CallbackProbe arrival;
        inventory->SendToJournal(TVec2(700, 550), &arrival.record);
        EXPECT_FALSE(inventory->m_flags & EWGameplayInventory::kFollows);
        EXPECT_TRUE(inventory->m_flags & EWGameplayInventory::kEquipped);
        EXPECT_FALSE(inventory->m_flags & EWGameplayInventory::kSubclass);
        Play(*inventory, 160);
        EXPECT_EQ(arrival.calls, 0);
        Play(*inventory, 192);
        EXPECT_EQ(arrival.calls, 1);
        EXPECT_EQ(inventory->m_trail, nullptr);
        EXPECT_FALSE(inventory->m_flags & EWGameplayInventory::kSubclass);
        EXPECT_FLOAT_EQ(X(*inventory), 700);
        EXPECT_FLOAT_EQ(Y(*inventory), 550);
        EXPECT_FLOAT_EQ(inventory->m_imageTransform->GetZrotation(), 0.25f);
        EXPECT_FLOAT_EQ(inventory->m_imageTransform->GetXscale(), 0.25f);  // the ring's own scale
        // A quarter turn at a quarter of the size.
        TMat3 const& m = inventory->m_image->mDrawSpec.mMatrix;
        // The first matrix row has length 0.25, the scale, and a zero x term, as a quarter turn
        // gives.
        EXPECT_NEAR(std::hypot(m.m[0][0], m.m[0][1]), 0.25, 1e-5);
        EXPECT_NEAR(m.m[0][0], 0, 1e-5);
        // A second arrival finds no callback.
        EWGameplayInventory::CallbackToJournalComplete(inventory.get(), inventory->m_imageTransform.get());
        EXPECT_EQ(arrival.calls, 1);
    });
}

// Sending to the journal from the hover stops the trail's emission but keeps the trail. At 352 ms
// the cup has arrived at the shared 0.5 scale. Over 400 ms more it stays at y 550, so the bob does
// not resume. The trail is freed once its 50 ms particles have died, while kSubclass stays set.
TEST_F(InventoryTest, FromTheHoverIntoTheJournalTheTrailDiesOut)
{
    harness->Run([](GameHarness&) {
        auto inventory = Make("cup");
        inventory->SendToHover(TVec2(300, 200));
        // This span lets the hover flight end and the bob begin before the journal flight.
        Play(*inventory, 400);
        CallbackProbe arrival;
        inventory->SendToJournal(TVec2(700, 550), &arrival.record);
        ASSERT_NE(inventory->m_trail, nullptr);
        EXPECT_EQ(Emitting(*inventory), 0);
        Play(*inventory, 352);
        EXPECT_EQ(arrival.calls, 1);
        // The bob is over: the flight ends on the target and stays there.
        EXPECT_FLOAT_EQ(X(*inventory), 700);
        EXPECT_FLOAT_EQ(Y(*inventory), 550);
        EXPECT_FLOAT_EQ(inventory->m_imageTransform->GetXscale(), 0.5f);
        Play(*inventory, 400);
        EXPECT_FLOAT_EQ(Y(*inventory), 550);
        EXPECT_EQ(inventory->m_trail, nullptr);  // freed once its particles died
        EXPECT_TRUE(inventory->m_flags & EWGameplayInventory::kSubclass);  // never cleared
        EXPECT_EQ(arrival.calls, 1);
    });
}

// The first arrival sends the inventory on to (50,50) with a second probe. The first fires only
// once, even though a new flight began inside it, and the second fires after a further 352 ms.
TEST_F(InventoryTest, AnArrivalCallbackMaySendItOnAgain)
{
    harness->Run([](GameHarness&) {
        auto inventory = Make();
        CallbackProbe first, second;
        first.then = [&] { inventory->SendToJournal(TVec2(50, 50), &second.record); };
        inventory->SendToJournal(TVec2(700, 550), &first.record);
        Play(*inventory, 352);
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(second.calls, 0);
        Play(*inventory, 352);
        EXPECT_EQ(first.calls, 1);
        EXPECT_EQ(second.calls, 1);
        EXPECT_FLOAT_EQ(X(*inventory), 50);
    });
}

// The inventory is freed at three points: during the hover flight, while bobbing, and 100 ms into
// a 320 ms journal flight. It is drawn once and its only pointer is reset, and 40 ms of ticks then
// pass without the arrival firing.
TEST_F(InventoryTest, DestroyedWhileItFlies)
{
    harness->Run([](GameHarness&) {
        for (int stage : {0, 1, 2}) {
            SCOPED_TRACE(stage);
            auto inventory = Make();
            CallbackProbe arrival;
            inventory->SendToHover(TVec2(300, 200));
            if (stage >= 1)
                Play(*inventory, 240);  // bobbing
            if (stage >= 2) {
                inventory->SendToJournal(TVec2(700, 550), &arrival.record);
                Play(*inventory, 100);
            }
            DrawFrame([&] { inventory->Draw(TDrawSpec()); });
            inventory.reset();
            Tick(40);
            EXPECT_EQ(arrival.calls, 0);
        }
    });
}

}  // namespace
