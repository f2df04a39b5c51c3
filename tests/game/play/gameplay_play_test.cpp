// The play screen's frame step and input through the harness: finds and the
// clicks made during a find's flight, the event a completed inventory
// queues, tool tips over inventories, using and dropping an inventory,
// misses, the level time and pause, the messages of the application's
// background and foreground, and drawn frames.
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaytooltip.h"
#include "framework/widgets/cursoroverlay.h"
#include "framework/widgets/qfbutton.h"
#include "framework/motion/transformmanager.h"
#include "nblib/script/message.h"
#include "tests/game/play/gameplay_fixture.h"

namespace gameplaytest {
namespace {

GameplayItem* Item(Gameplay* screen, char const* name)
{
    for (auto const& scene : screen->m_scenes)
        if (GameplayItem* item = scene->GetItem(str(name)))
            return item;
    return nullptr;
}

TEST_F(GameplayTest, AClickDuringAFlightWaitsForItsEndAndFindsOnlyObjects)
{
    Play([&](Gameplay* screen) {
        GameplayItem* key1 = Item(screen, "key1");
        GameplayItem* key2 = Item(screen, "key2");
        ASSERT_TRUE(key1 && key2);

        EXPECT_TRUE(ClickOn(screen, "key1"));
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy));
        EXPECT_EQ(screen->m_lastFoundItem, key1);
        // The second key clicked while the first flies, the pointer gone
        // elsewhere by the flight's end: the click is tested where it was
        // made.
        ClickOn(screen, "key2");
        PointAt(50, 420);
        Frames(screen);
        EXPECT_FALSE(key2->IsFound()) << "not before the flight's end";
        ASSERT_TRUE(TicksUntil(screen, Gameplay::kStatePlay));
        EXPECT_TRUE(key1->IsFound());
        EXPECT_EQ(screen->m_hud->m_partsFound, 1u);
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy));
        EXPECT_EQ(screen->m_lastFoundItem, key2);

        // Empty space clicked during a flight: nothing is found and no miss
        // is counted.
        Click(screen, 50, 420);
        ASSERT_TRUE(TicksUntil(screen, Gameplay::kStatePlay));
        Frames(screen);
        EXPECT_TRUE(key2->IsFound());
        EXPECT_TRUE(screen->m_missList.empty());
        EXPECT_FALSE(screen->m_keptClick);
    });
}

TEST_F(GameplayTest, TheCompletingFindsEventRunsOnTheNextPlayFrame)
{
    Play([&](Gameplay* screen) {
        for (char const* name : {"key1", "key2"}) {
            ClickOn(screen, name);
            Frames(screen);
            // The flight's end comes in a framework tick, before the
            // screen's next step.
            ASSERT_TRUE(TicksUntil(screen, Gameplay::kStatePlay)) << name;
        }
        // The completed key queued its event; the handler ran it not yet.
        EXPECT_EQ(screen->m_pendingEvent, str("keycomplete"));
        EXPECT_TRUE(screen->m_pendingDialog.length() == 0);
        Frames(screen);
        EXPECT_TRUE(screen->m_pendingEvent.length() == 0);
        EXPECT_EQ(screen->m_pendingDialog, str("keyfound"));
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateDialog));

        // The level time grows during the dialogue, not while paused.
        unsigned int const before = screen->m_levelTime;
        Frames(screen, 4);
        EXPECT_EQ(screen->m_levelTime, before + 64);
        screen->Pause();
        Frames(screen, 4);
        EXPECT_EQ(screen->m_levelTime, before + 64);
        EXPECT_FALSE(Click(screen, 10, 10) && screen->m_click) << "no click is recorded while paused";
        screen->Resume();
        Frames(screen, 1);
        EXPECT_EQ(screen->m_levelTime, before + 80);
    });
}

TEST_F(GameplayTest, ToolTipsOverIncompleteAndCompleteInventories)
{
    Play([&](Gameplay* screen) {
        GameplayInventory* key = screen->GetInventory(str("key"));
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->m_flags & GameplayInventory::kActive);
        int const x = static_cast<int>(key->m_homePosition.x);
        int const y = static_cast<int>(key->m_homePosition.y);
        PointAt(x, y);
        Frames(screen, 2);
        ASSERT_EQ(screen->m_hud->GetInventoryAtPoint(TPoint{x, y}), key);
        EXPECT_EQ(screen->m_inventoryToolTip->m_inventory, key) << "an incomplete one lists its items";
        EXPECT_FALSE(key->m_rolloverShown);

        key->m_partsFound = key->m_partCount;
        Frames(screen, 2);
        EXPECT_EQ(screen->m_cursorMode, unsigned(Gameplay::kCursorRollover));
        EXPECT_TRUE(key->m_rolloverShown || key->m_rolloverRequest);
        // A click picks it up.
        Click(screen, x, y);
        Frames(screen);
        EXPECT_EQ(screen->m_equippedInventory, key);
        EXPECT_EQ(screen->m_cursorMode, unsigned(Gameplay::kCursorPickup));
    });
}

TEST_F(GameplayTest, AnInventoryIsUsedOnAnAreaWithItsEventAndDroppedElsewhere)
{
    Play([&](Gameplay* screen) {
        GameplayInventory* key = screen->GetInventory(str("key"));
        ASSERT_NE(key, nullptr);
        key->m_partsFound = key->m_partCount;
        key->m_scaleEquip = 1.0f;  // carried at its own size
        auto equip = [&] {
            key->Equip();
            screen->m_equippedInventory = key;
        };

        // Dropped on empty scene space: back to the bar.
        equip();
        PointAt(50, 420);
        Frames(screen);
        ClickOn(screen, "well");  // in another scene: here empty space
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy));
        ASSERT_TRUE(FramesUntil(screen, Gameplay::kStatePlay));
        EXPECT_EQ(screen->m_equippedInventory, nullptr);
        EXPECT_TRUE(screen->m_hud->HasInventory(str("key")));

        // Used on the chest, whose event it has: it leaves the bar at once.
        equip();
        LocationShape::Spot const chest = LocationShape::Find("chest");
        PointAt(chest.x, chest.y);
        // Carried on the pointer to the chest.
        key->m_imageTransform->SetX(static_cast<float>(chest.x));
        key->m_imageTransform->SetY(static_cast<float>(chest.y));
        Frames(screen);
        Click(screen, chest.x, chest.y);
        Frames(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateBusy));
        EXPECT_FALSE(screen->m_hud->HasInventory(str("key")));
        // Busy with no object in flight: a click is not kept.
        ClickOn(screen, "key1");
        EXPECT_FALSE(screen->m_keptClick);
        ASSERT_NE(screen->m_selectedArea, nullptr);
        EXPECT_EQ(screen->m_selectedArea->m_name, str("chest"));
    });
}

TEST_F(GameplayTest, AClickOnNothingIsAMissButNotOnTheHud)
{
    Play([&](Gameplay* screen) {
        struct Case {
            int x, y;
            size_t misses;
        } const cases[] = {
            {50, 420, 1},   // the painted scene
            {400, 580, 1},  // the display's opaque background
            {50, 430, 2},
        };
        for (Case const& c : cases) {
            Click(screen, c.x, c.y);
            Frames(screen);
            EXPECT_EQ(screen->m_missList.size(), c.misses) << c.x << "," << c.y;
        }
        // Misses age out after "crazyclicktime".
        Frames(screen, 70);
        EXPECT_TRUE(screen->m_missList.empty());
    });
}

TEST_F(GameplayTest, TheApplicationsBackgroundAndForegroundMessages)
{
    Play([&](Gameplay* screen) {
        TMessage background(TMessage::kAppBackground, str("background"));
        TMessage foreground(TMessage::kAppForeground, str("foreground"));
        // Without a pause button the message is taken and nothing pauses.
        EXPECT_TRUE(screen->OnMessage(&background));
        EXPECT_FALSE(screen->m_paused);
        EXPECT_FALSE(screen->OnMessage(&foreground));

        // Paused, the play screen pauses its share again after the framework
        // resumed everything when the application came back.
        screen->ShowScene(str("cellar"));
        Frames(screen, 2);
        screen->Pause();
        TransformManager::m_instance->Resume();
        EXPECT_TRUE(screen->OnMessage(&foreground));
        EXPECT_TRUE(screen->m_paused);
        float const alpha = screen->GetFadeOverlayAlpha();
        Tick(10);
        EXPECT_EQ(screen->GetFadeOverlayAlpha(), alpha);
        EXPECT_FALSE(screen->OnMessage(&background)) << "already paused";
    });
}

TEST_F(GameplayTest, LeavingTheForegroundPressesThePauseButton)
{
    harness->Run([this](GameHarness&) {
        Manager()->AddWindowType(str("Button"), QFButton::ClassId());
        Gameplay* screen = Open();
        ASSERT_NE(screen, nullptr);
        Settle(screen);
        // A closing button leaves its name in gReturnValue when it is pressed.
        Manager()->DoLuaString(screen, str("MakeDialog{ Button{ name = 'pause', x = 700, y = 500, w = 40, h = 40,"
                                           " close = true } }"));
        TWindow* pause = screen->GetChildWindow(str("pause"), -1);
        ASSERT_NE(pause, nullptr);
        ASSERT_TRUE(pause->IsKindOf(QFButton::ClassId())) << pause->GetTypeName();
        Lua("gReturnValue = ''");
        TMessage background(TMessage::kAppBackground, str("background"));
        EXPECT_TRUE(screen->OnMessage(&background));
        EXPECT_EQ(String("gReturnValue"), "pause");
        // Already paused (as the pause menu does), it is not pressed again.
        Lua("gReturnValue = ''");
        screen->Pause();
        EXPECT_FALSE(screen->OnMessage(&background));
        EXPECT_EQ(String("gReturnValue"), "");
    });
}

// How many pixels of the frame have the colour (0xRRGGBB).
int CountColour(unsigned int colour)
{
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(TPlatform::GetInstance()->GetPlatformData()->GetWindow(), &width, &height);
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        count += ((static_cast<unsigned int>(rgba[i]) << 16) | (rgba[i + 1] << 8) | rgba[i + 2]) == colour;
    return count;
}

TEST_F(GameplayTest, ADialogueIsDrawnOverTheSceneOnlyWhileItIsShown)
{
    Play([&](Gameplay* screen) {
        screen->ShowDialog(str("keyfound"), nullptr);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateDialog));
        Frames(screen, 20);
        unsigned int const portrait = 0x604020u;
        DrawFrame([screen] { screen->Draw(); });
        EXPECT_GT(CountColour(portrait), 1000);
        // The same frame in another state leaves the dialogue out.
        screen->m_state = Gameplay::kStateBusy;
        DrawFrame([screen] { screen->Draw(); });
        EXPECT_EQ(CountColour(portrait), 0);
    });
}

TEST_F(GameplayTest, DrawnFramesShowTheSceneTheFadeAndFoundItemsGone)
{
    Play([&](Gameplay* screen) {
        auto draw = [screen] {
            DrawFrame([screen] { screen->Draw(); });
        };
        LocationShape::Spot const key1 = LocationShape::Find("key1");
        draw();
        unsigned int const item = Pixel(key1.x, key1.y);
        unsigned int const hall = Pixel(50, 420);
        EXPECT_EQ(hall, 0x402000u);
        EXPECT_NE(item, hall);

        ClickOn(screen, "key1");
        Frames(screen);
        ASSERT_TRUE(FramesUntil(screen, Gameplay::kStatePlay));
        Frames(screen, 20);
        draw();
        EXPECT_EQ(Pixel(key1.x, key1.y), hall) << "the found item is gone";

        // Half way into a scene change the overlay darkens the scene.
        screen->ShowScene(str("cellar"));
        Frames(screen, 3);
        draw();
        unsigned int const dimmed = Pixel(50, 420);
        EXPECT_LT(dimmed >> 16, 0x40u);
        EXPECT_GT(screen->GetFadeOverlayAlpha(), 0.0f);
    });
}

// The first scene of a visit comes out of black: its first frame is dark
// and the overlay only clears from there, also when the visit is restored.
TEST_F(GameplayTest, TheFirstSceneComesOutOfBlack)
{
    harness->Run([&](GameHarness&) {
        MakePlayer("ann");
        for (char const* visit : {"fresh", "restored"}) {
            SCOPED_TRACE(visit);
            Gameplay* screen = Open();
            ASSERT_NE(screen, nullptr);
            DrawFrame([screen] { screen->Draw(); });
            EXPECT_EQ(Pixel(50, 420), 0u) << "the first frame";
            float last = screen->GetFadeOverlayAlpha();
            EXPECT_EQ(last, 1.0f);
            for (int i = 0; i < 200 && screen->m_state != Gameplay::kStatePlay; ++i) {
                Frames(screen);
                EXPECT_LE(screen->GetFadeOverlayAlpha(), last) << "frame " << i;
                last = screen->GetFadeOverlayAlpha();
            }
            EXPECT_EQ(last, 0.0f);
            screen->ShowScene(str("cellar"));
            Settle(screen);
            Manager()->PopModal(str("playtest"));
            Tick(2);
        }
    });
}

// Paused, the screen shows nothing to search: the scene, its objects and
// the bar lie under the fade's black until play goes on.
TEST_F(GameplayTest, PauseHidesTheSceneAndTheBar)
{
    Play([&](Gameplay* screen) {
        auto draw = [screen] {
            DrawFrame([screen] {
                screen->Draw();
                screen->m_hud->Draw();
                screen->PostDraw();
            });
        };
        LocationShape::Spot const key1 = LocationShape::Find("key1");
        TPoint const points[] = {{key1.x, key1.y}, {50, 420}, {400, 580}};
        draw();
        for (TPoint const& p : points)
            EXPECT_NE(Pixel(p.x, p.y), 0u) << p.x << "," << p.y << " shows before the pause";
        screen->Pause();
        draw();
        for (TPoint const& p : points)
            EXPECT_EQ(Pixel(p.x, p.y), 0u) << p.x << "," << p.y << " hidden while paused";
        screen->Resume();
        draw();
        EXPECT_EQ(Pixel(50, 420), 0x402000u) << "the scene again";
    });
}

// The lock's cursor (the fixture's light bubble) is drawn at the pointer
// while the screen is locked, follows it, and is gone once play resumes.
TEST_F(GameplayTest, TheLockCursorIsDrawnAtThePointer)
{
    Play([&](Gameplay* screen) {
        unsigned int const bubble = 0xF0F0E0u;
        // The pointers are drawn after the windows.
        auto draw = [screen] {
            DrawFrame([screen] {
                screen->Draw();
                screen->PostDraw();
            });
        };
        // The game draws its own pointers while the pointer is over the
        // window and the system's is hidden.
        Settings::m_instance->m_pointerInWindow = true;
        Settings::m_instance->m_cursorOSShown = false;
        PointAt(200, 200);
        draw();
        EXPECT_NE(Pixel(210, 210), bubble);
        screen->StartCrazyClick();
        ASSERT_EQ(screen->m_state, unsigned(Gameplay::kStateClickLock));
        draw();
        EXPECT_EQ(Pixel(210, 210), bubble);
        EXPECT_NE(Pixel(560, 210), bubble);
        PointAt(550, 200);
        draw();
        EXPECT_EQ(Pixel(560, 210), bubble);
        EXPECT_NE(Pixel(210, 210), bubble);
        screen->m_state = Gameplay::kStatePlay;
        draw();
        EXPECT_EQ(CountColour(bubble), 0);
    });
}

}  // namespace
}  // namespace gameplaytest
