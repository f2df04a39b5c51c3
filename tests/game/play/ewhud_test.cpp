// The game's heads-up display built by the window script: its three-byte
// record, the meter's edges, the journal button's hit test and the pointer
// it gets while disabled, the journal inventory's arrival, pausing, what a
// style without its tables leaves, and the button drawn outside the
// display's window.
#include <memory>
#include <string>
#include <vector>

#include "framework/screens/gamewindow.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/ewgameplayinventory.h"
#include "game/play/gameplayhint.h"
#include "game/play/gameplayjournalhud.h"
#include "game/playerdata.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/window/modalwindow.h"
#include "tests/game/play/ewhud_fixture.h"
#include "tests/support/errorlog.h"

namespace {

using hudtest::CallbackProbe;
using ewhudtest::EWHudTest;
using ewhudtest::HudKeys;
using ewhudtest::kRed;

// A display built from the fixture's style is a GameplayHud and a TWindow but not a GameWindow. It
// starts with a hint-background pulse of 250 at alpha 0.5 and has both its hint and journal parts.
// The meter starts at or past its full state, and the save record is three bytes.
TEST_F(EWHudTest, IsTheGameplayHudTypeAndStartsCharged)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        EXPECT_STREQ(hud->GetTypeName(), "EWGameplayHud");
        EXPECT_TRUE(hud->IsKindOf(GameplayHud::ClassId()));
        EXPECT_TRUE(hud->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(hud->IsKindOf(GameWindow::ClassId()));
        EXPECT_EQ(hud->m_hintBackgroundTimePulse, 250u);
        EXPECT_FLOAT_EQ(hud->m_hintBackgroundAlphaPulse, 0.5f);
        ASSERT_NE(hud->m_hint, nullptr);
        ASSERT_NE(hud->m_journal, nullptr);
        // The pointers must match: the hint keeps the address of the display's own pulse callback
        // member, so the hint calls back into this display.
        EXPECT_EQ(hud->m_hint->m_chargedCallback, &hud->m_pulseCallback);
        EXPECT_GE(hud->m_hint->m_state, static_cast<unsigned int>(GameplayHint::kStateFull));
        EXPECT_EQ(hud->GetSaveDataSize(), 3u);
        // The pulse hook fires once the meter pulses, and leaves the hint
        // background as it was.
        float const alpha = hud->m_hintSpec.mAlpha;
        // Three ticks take the meter from full to pulsing in this fixture. The alpha captured just
        // before shows that the pulse hook does not touch the hint spec's alpha.
        HudTicks(hud, 3);
        EXPECT_EQ(hud->m_hint->m_state, static_cast<unsigned int>(GameplayHint::kStatePulsing));
        EXPECT_FLOAT_EQ(hud->m_hintSpec.mAlpha, alpha);
        EXPECT_FALSE(hud->m_journal->m_active);
    });
}

// Save record layout: byte 0 is the meter's level, byte 1 the total item parts and byte 2 the
// parts found. A total of 11 with 4 found gives {0, 11, 4}.
TEST_F(EWHudTest, TheRecordIsTheMetersByteThenTheBases)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        hud->m_totalItemParts = 11;
        hud->SetNumberOfItemPartsFound(4);
        std::vector<unsigned char> const fresh = Record(hud);
        ASSERT_EQ(fresh.size(), 3u);
        EXPECT_EQ(fresh[0], 0);  // the full row of the meter
        EXPECT_EQ(fresh[1], 11);
        EXPECT_EQ(fresh[2], 4);

        // Each restored record reads back as it was written.
        std::vector<std::vector<unsigned char>> const records = {{0, 11, 4}, {30, 7, 7}, {60, 3, 0}};
        // Each record is restored with SetSaveData and read back unchanged. Of the three levels,
        // only 0 leaves the meter at full or beyond; 30 and 60 leave it below full.
        for (auto const& record : records) {
            hud->SetSaveData(record.data());
            EXPECT_EQ(Record(hud), record);
            EXPECT_EQ(hud->m_totalItemParts, record[1]);
            EXPECT_EQ(hud->m_partsFound, record[2]);
            // Only a full level leaves the meter charged.
            EXPECT_EQ(hud->m_hint->m_state >= static_cast<unsigned int>(GameplayHint::kStateFull), record[0] == 0)
                << int(record[0]);
        }
    });
}

// Hit tests for the meter, with each case printing its point on failure. Points with x from 100 to
// 119 and y from 520 to 579 are over it, so the box is 20 wide and 60 tall and its right and
// bottom edges are excluded. Each of x 120, y 580, x 99 and y 519 misses on one axis alone.
TEST_F(EWHudTest, TheMetersLeftAndTopEdgesAreInsideItsRightAndBottomOnesOutside)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        struct Case {
            int x, y;
            bool over;
        } const cases[] = {{100, 520, true}, {119, 579, true}, {110, 550, true}, {120, 550, false},
                           {110, 580, false}, {99, 550, false}, {110, 519, false}};
        for (Case const& c : cases)
            EXPECT_EQ(hud->IsOverHint(TPoint{c.x, c.y}), c.over) << c.x << ", " << c.y;
    });
}

// The journal button fails every hit test until it is activated. After that it covers (400,100)
// and (380,80) but not (420,100) or (400,600).
TEST_F(EWHudTest, TheJournalButtonIsHitOnlyOnceActive)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        // These points miss before activation, including (400,100), which hits afterwards.
        for (TPoint p : {TPoint{400, 100}, TPoint{381, 81}, TPoint{0, 0}})
            EXPECT_FALSE(hud->IsOverJournal(p)) << p.x << ", " << p.y;
        hud->m_journal->Activate(false);
        // In screen coordinates, whatever the display's position.
        EXPECT_TRUE(hud->IsOverJournal(TPoint{400, 100}));
        EXPECT_TRUE(hud->IsOverJournal(TPoint{380, 80}));
        EXPECT_FALSE(hud->IsOverJournal(TPoint{420, 100}));
        EXPECT_FALSE(hud->IsOverJournal(TPoint{400, 600}));
    });
}

// While the display is disabled, its meter and button are handed the origin instead of the
// pointer. Hovering the button at (400,100) leaves it idle, and hovering the meter at (110,550)
// sets no hover. Once re-enabled, the same points give hover and highlight.
TEST_F(EWHudTest, ADisabledDisplayGivesTheMeterAndButtonTheOriginNotThePointer)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        hud->m_journal->Activate(false);
        HudTicks(hud, 3);  // the meter pulses: it may light up
        // The spark script emits only while its gActive global is 1. This makes the destination
        // particles emit, so their count can show that updates go on while the display is
        // disabled.
        hud->m_destinationParticles.Init(str("assets/fx/spark.lua"));
        hud->m_destinationParticles.GetScript()->SetGlobalNumber(str("gActive"), 1);

        hud->EnableHud(false);
        // The test moves the pointer by writing the settings' mouse position; two ticks then let
        // the parts react.
        Settings::m_instance->m_mousePosition = TPoint{400, 100};
        HudTicks(hud, 2);
        EXPECT_EQ(hud->m_journal->m_state, static_cast<unsigned int>(GameplayJournalHud::kStateIdle));
        Settings::m_instance->m_mousePosition = TPoint{110, 550};
        HudTicks(hud, 2);
        EXPECT_FALSE(hud->m_hint->m_hover);
        // The particles still advance.
        EXPECT_GT(hud->m_destinationParticles.GetParticleCount(), 0u);

        hud->EnableHud(true);
        HudTicks(hud, 2);
        EXPECT_TRUE(hud->m_hint->m_hover);
        Settings::m_instance->m_mousePosition = TPoint{400, 100};
        HudTicks(hud, 2);
        EXPECT_EQ(hud->m_journal->m_state, static_cast<unsigned int>(GameplayJournalHud::kStateHilight));
    });
}

// Pause stops the whole display: over ten ticks the hint-to-destination particles stay at zero
// although their script is emitting, and the save record stays byte for byte the same. After
// Resume, the same ten ticks create particles and change the record. RemoveCharge empties the
// meter first, so the meter has something to change.
TEST_F(EWHudTest, PausedNothingOfTheDisplayAdvances)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        hud->m_hintToDestinationParticles.Init(str("assets/fx/spark.lua"));
        hud->m_hintToDestinationParticles.GetScript()->SetGlobalNumber(str("gActive"), 1);
        hud->m_hint->RemoveCharge();
        hud->Pause();
        std::vector<unsigned char> const held = Record(hud);
        HudTicks(hud, 10);
        EXPECT_EQ(hud->m_hintToDestinationParticles.GetParticleCount(), 0u);
        EXPECT_EQ(Record(hud), held);
        hud->Resume();
        HudTicks(hud, 10);
        EXPECT_GT(hud->m_hintToDestinationParticles.GetParticleCount(), 0u);
        EXPECT_NE(Record(hud), held);
    });
}

// Each case sends one inventory to the journal and runs 400 ms. The arrival fires once, and the
// chained completion takes the inventory off the bar, clears the in-flight pointer and drops its
// kActive flag. Only the exact name "inventory_grampsjournal" activates the button and sets the
// profile's m_journalUnlocked to 1. A different case or any other name leaves both off.
TEST_F(EWHudTest, OnlyTheJournalInventoryUnlocksTheButtonAndTheProfileFlag)
{
    harness->Run([this](GameHarness&) {
        struct Case {
            char const* name;
            bool unlocks;
        } const cases[] = {{"inventory_grampsjournal", true},
                           {"Inventory_GrampsJournal", false},
                           {"inventory_journalpage1", false},
                           {"ring", false}};
        for (Case const& c : cases) {
            // The profile flag is reset for each case, so an unlock from one case cannot carry
            // into the next.
            PlayerData::m_instance->m_journalUnlocked = 0;
            EWGameplayHud* hud = Build();
            ASSERT_NE(hud, nullptr);
            std::unique_ptr<EWGameplayInventory> inventory = Inventory(c.name);
            hud->m_inventories.push_back(inventory.get());
            CallbackProbe arrived;
            // The arrival chains the display's completion, as the owning screen does.
            arrived.then = [hud] { hud->InventoryToJournalComplete(nullptr); };
            hud->SendInventoryToJournal(inventory.get(), &arrived.record);
            // The inventory counts as in flight as soon as it is sent, before any tick.
            EXPECT_EQ(hud->m_journalInventory, inventory.get());
            Run(400);
            EXPECT_EQ(arrived.calls, 1) << c.name;
            EXPECT_EQ(hud->m_journal->m_active, c.unlocks) << c.name;
            EXPECT_EQ(PlayerData::m_instance->m_journalUnlocked, c.unlocks ? 1 : 0) << c.name;
            EXPECT_FALSE(hud->HasInventory(str(c.name))) << c.name;
            EXPECT_EQ(hud->m_journalInventory, nullptr);
            EXPECT_FALSE(inventory->m_flags & GameplayInventory::kActive);
            // The "hudtest" modal is popped before the next case builds a new display.
            Manager()->PopModal(str("hudtest"));
        }
        // A display built later in the game finds the journal at once.
        EWGameplayHud* later = Build();
        ASSERT_NE(later, nullptr);
        EXPECT_FALSE(later->m_journal->m_active);
        // The profile flag is read when the display is built. The display built before setting it
        // stays inactive, and one built afterwards comes up active.
        PlayerData::m_instance->m_journalUnlocked = 1;
        Manager()->PopModal(str("hudtest"));
        later = Build();
        ASSERT_NE(later, nullptr);
        EXPECT_TRUE(later->m_journal->m_active);
    });
}

// With a null inventory and nothing hovering, the send logs "Invalid params" and starts no flight.
// A stray completion call and 400 ms of running then neither fire the arrival nor unlock the
// journal.
TEST_F(EWHudTest, FlightsWithoutAnInventoryStartNothing)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        CallbackProbe arrived;
        std::string const err = testsupport::ErrorLogOf([&] { hud->SendInventoryToJournal(nullptr, &arrived.record); });
        EXPECT_NE(err.find("Invalid params"), std::string::npos);
        // Nothing in flight: the arrival has nothing to finish.
        hud->InventoryToJournalComplete(nullptr);
        Run(400);
        EXPECT_EQ(arrived.calls, 0);
        EXPECT_FALSE(hud->m_journal->m_active);
        EXPECT_EQ(PlayerData::m_instance->m_journalUnlocked, 0);
    });
}

// Hovering takes the inventory off the bar and makes it the hover inventory. After 200 ms its
// image sits at the target's x and 10 above its y: (400,290) for a target of (400,300).
TEST_F(EWHudTest, HoverTakesTheInventoryOffTheBar)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        std::unique_ptr<EWGameplayInventory> inventory = Inventory("ring");
        hud->m_inventories.push_back(inventory.get());
        hud->SendInventoryToHover(inventory.get(), TVec2(400, 300));
        EXPECT_EQ(hud->m_hoverInventory, inventory.get());
        EXPECT_FALSE(hud->HasInventory(str("ring")));
        Run(200);
        EXPECT_NEAR(inventory->m_imageTransform->GetX(), 400, 1);
        EXPECT_NEAR(inventory->m_imageTransform->GetY(), 290, 1);
        // The journal flight of a null inventory takes the hover one as the
        // one in flight, as the play screen's pre-hide expects.
        testing::internal::CaptureStderr();
        hud->SendInventoryToJournal(nullptr, nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(hud->m_journalInventory, inventory.get());
    });
}

// A style without its hint table logs the hint message and builds neither the hint nor the
// journal. A style missing only the journal table builds the hint but not the journal. In both
// cases ticks, pause and resume, the three-byte record, the hit test, both journal animations and
// a draw still run on the partial display.
TEST_F(EWHudTest, AMissingTableIsFatalAndLeavesWhatFollowsUnbuilt)
{
    harness->Run([](GameHarness&) {
        struct Case {
            std::string keys;
            char const* message;
            bool hint;
        } const cases[] = {
            {HudKeys("nil"), "Cannot find hint table for EWGameplayHud!", false},
            {HudKeys(nullptr, "nil"), "Cannot find journal table for EWGameplayHud!", true},
        };
        for (Case const& c : cases) {
            testing::internal::CaptureStderr();
            EWGameplayHud* hud = Build(c.keys);
            std::string const err = testing::internal::GetCapturedStderr();
            ASSERT_NE(hud, nullptr);
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
            EXPECT_EQ(hud->m_hint != nullptr, c.hint);
            EXPECT_EQ(hud->m_journal, nullptr);
            // Later calls are harmless.
            HudTicks(hud, 2);
            hud->Pause();
            hud->Resume();
            EXPECT_EQ(Record(hud).size(), 3u);
            // With no journal, the button is never hit.
            EXPECT_FALSE(hud->IsOverJournal(TPoint{400, 100}));
            hud->StartJournalAnimation();
            hud->ReturnJournalAnimation();
            DrawFrame([hud] { hud->DoDraw(TWindow::kDrawNormal); });
            Manager()->PopModal(str("hudtest"));
        }
    });
}

// With the button inactive, nothing is drawn at (400,100), while (50,550) shows 0x000080. Once the
// button is active and the small destination particles emit, the button paints kRed at (400,100)
// and the particles light (400,200). Both points lie outside the display's window.
TEST_F(EWHudTest, TheButtonAndParticlesAreDrawnOutsideTheDisplaysWindow)
{
    harness->Run([](GameHarness&) {
        EWGameplayHud* hud = Build();
        ASSERT_NE(hud, nullptr);
        DrawFrame([hud] { hud->DoDraw(TWindow::kDrawNormal); });
        EXPECT_EQ(Pixel(400, 100), 0u);  // inactive: not drawn
        EXPECT_EQ(Pixel(50, 550), 0x000080u);

        hud->m_journal->Activate(false);
        hud->m_smallDestinationParticles.Init(str("assets/fx/spark.lua"));
        hud->m_smallDestinationParticles.GetScript()->SetGlobalNumber(str("gActive"), 1);
        HudTicks(hud, 2);
        // Particles must exist before the draw, so the check at (400,200) is about drawn
        // particles.
        ASSERT_GT(hud->m_smallDestinationParticles.GetParticleCount(), 0u);
        DrawFrame([hud] { hud->DoDraw(TWindow::kDrawNormal); });
        EXPECT_EQ(Pixel(400, 100), kRed);
        EXPECT_NE(Pixel(400, 200), 0u);
        // The meter sits in the display, under the inventories' spec.
        EXPECT_NE(Pixel(110, 550), 0x000080u);
    });
}

}  // namespace
