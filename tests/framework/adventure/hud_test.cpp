// The heads-up display built by the window script with its three buttons:
// the choice of the visible run and its layout, removals, new inventories,
// the hint-selection round trip, the progress bar on read-back pixels and
// the scroll buttons clicked through the window manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayhud.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/widgets/qfbutton.h"
#include "nblib/platform/event.h"
#include "nblib/render/sprite.h"
#include "nblib/script/luabind.h"
#include "nblib/window/modalwindow.h"
#include "tests/framework/adventure/scenes_fixture.h"

namespace scenestest {
namespace {

// A Callback that counts its calls.
struct Counter {
    Callback record{this, &Counter::Call};
    int calls = 0;
    static void Call(void* context, TM_Transform*) { ++static_cast<Counter*>(context)->calls; }
};

// What the play screen registers for the scroll buttons' scripts.
struct ScrollCommands {
    GameplayHud* hud = nullptr;
    void Left() { hud->UpdateAndShiftInventory(true, 1, nullptr); }
    void Right() { hud->UpdateAndShiftInventory(true, -1, nullptr); }
};

std::string Button(char const* name, int x)
{
    return std::string("Button{ name = '") + name + "', x = " + std::to_string(x) +
           ", y = 30, w = 20, h = 20, buttongraphics = { 'hud/b.png', 'hud/b.png', 'hud/b.png', 'hud/b.png' }," +
           " command = function() " + (std::string(name) == "inventoryleft" ? "HudLeftClick()" :
                                       std::string(name) == "inventoryright" ? "HudRightClick()" : "") +
           " end }";
}

// The bar: bounds 100..400 (300 wide) in screen coordinates, gap 10,
// inventories at y 550; the window itself at (0, 500).
std::string const kHudKeys =
    "name = 'hud', x = 0, y = 500, w = 800, h = 100,"
    " background = { image = 'hud/back.png', x = 0, y = 0 },"
    " foreground = { image = 'hud/front.png', x = 0, y = 0 },"
    " progressbar = { image = 'hud/bar.png', x = 500, y = 10 },"
    " inventorybounds = { x = 100, y = 510, w = 300, h = 80 },"
    " inventoryminhorzgap = 10, inventoryvertplacement = 550, inventoryhidedelay = 100,"
    " hintbackgroundfadetime = 160, progressbarcollisionextension = 5";

class HudTest : public ScenesTest {
protected:
    void SetUp() override
    {
        ScenesTest::SetUp();
        WritePng("hud/back.png", 800, 100, [](int, int) { return Rgba{0, 0, 128, 255}; });
        WritePng("hud/front.png", 800, 100, [](int x, int) { return x < 40 ? kYellow : kClear; });
        WritePng("hud/bar.png", 200, 10, [](int, int) { return kGreen; });
        WritePng("hud/b.png", 20, 20, [](int, int) { return kWhite; });
        for (int w : {40, 50, 60, 100, 200, 400}) {
            std::string const name = "anims/inv" + std::to_string(w);
            WriteAnimation(name, {kWhite, kRed, kGreen, kBlue}, w, 40);
            WriteMask(name + "mask.png", w, 40, 255);
        }
        Scan();
        manager->AddWindowType(str("GameplayHud"), GameplayHud::ClassId());
        manager->AddWindowType(str("Button"), QFButton::ClassId());
        manager->AddWindowType(str("Window"), TWindow::ClassId());
        auto* modal = new TModalWindow();
        manager->PushModal(modal);
        modal->SetWindowSize(kWidth, kHeight);
        commands.hud = nullptr;
        bindings.Register(script->GetState(), "HudLeftClick", &commands, &ScrollCommands::Left);
        bindings.Register(script->GetState(), "HudRightClick", &commands, &ScrollCommands::Right);
    }
    void TearDown() override
    {
        bindings.RemoveAll();
        inventories.clear();
        ScenesTest::TearDown();
    }

    GameplayHud* Build(std::string const& keys = kHudKeys)
    {
        std::string const text = "MakeDialog{ GameplayHud{ " + keys + ", " + Button("inventoryleft", 20) + ", " +
                                 Button("inventoryright", 420) + ", " + Button("pause", 700) + " } }";
        EXPECT_EQ(script->DoLuaString(str(text.c_str())), 0);
        TModalWindow* top = manager->GetTopModalWindow();
        TWindow* window = top ? top->GetChildWindow(str("hud"), -1) : nullptr;
        hud = window && window->IsKindOf(GameplayHud::ClassId()) ? static_cast<GameplayHud*>(window) : nullptr;
        commands.hud = hud;
        return hud;
    }
    GameplayInventory* Inventory(int width, std::string const& name = "")
    {
        std::unique_ptr<TLuaTable> own = Table("{ name = '" + name + "', image = 'anims/inv" + std::to_string(width) +
                                               "', partcount = 2 }");
        std::unique_ptr<TLuaTable> info = Table("{ imagemask = 'mask', timetomove = 160, timevisible = 160 }");
        inventories.push_back(std::make_unique<GameplayInventory>(own.get(), info.get()));
        GameplayInventory* inventory = inventories.back().get();
        inventory->Activate(nullptr, false);
        return inventory;
    }
    // Puts inventories of these widths in the bar, with the run given.
    void Fill(std::vector<int> const& widths, size_t first = 0, size_t last = 0)
    {
        hud->m_inventories.clear();
        for (int w : widths)
            hud->m_inventories.push_back(Inventory(w));
        hud->m_firstVisible = first;
        hud->m_lastVisible = last;
    }
    std::vector<size_t> Run() const { return {hud->m_firstVisible, hud->m_lastVisible}; }
    bool Enabled(QFButton* b) const { return b && !b->m_disabled; }
    float X(GameplayInventory* inventory) const { return inventory->m_homePosition.x; }

    void Send(int type, int x, int y)
    {
        TEvent e;
        e.type = type;
        e.point = TPoint{x, y};
        manager->HandleEvent(&e);
    }
    void Click(int x, int y)
    {
        Send(TEvent::kMouseMove, x, y);
        Send(TEvent::kMouseDown, x, y);
        Send(TEvent::kMouseUp, x, y);
        // The press's command waits in the script's queue for its main loop.
        manager->DispatchMessages();
        EXPECT_EQ(script->DoLuaString(str("while gCommandQueue and table.getn(gCommandQueue) > 0 do"
                                          " table.remove(gCommandQueue, 1)() end")),
                  0);
    }
    // Ticks with the HUD's own step after each.
    void HudTicks(int count)
    {
        for (int i = 0; i < count; ++i) {
            Tick();
            hud->OnTaskAnimate();
        }
    }

    GameplayHud* hud = nullptr;
    ScrollCommands commands;
    TLuaBindings bindings;
    std::vector<std::unique_ptr<GameplayInventory>> inventories;
};

TEST_F(HudTest, BuiltByTheWindowScript)
{
    ASSERT_NE(Build(), nullptr);
    EXPECT_STREQ(hud->GetTypeName(), "GameplayHud");
    EXPECT_TRUE(hud->IsKindOf(TWindow::ClassId()));
    EXPECT_FALSE(hud->IsKindOf(QFButton::ClassId()));
    ASSERT_NE(hud->m_leftButton, nullptr);
    ASSERT_NE(hud->m_rightButton, nullptr);
    ASSERT_NE(hud->m_pauseButton, nullptr);
    EXPECT_FALSE(Enabled(hud->m_leftButton));
    EXPECT_FALSE(Enabled(hud->m_rightButton));
    EXPECT_TRUE(Enabled(hud->m_pauseButton));
    EXPECT_EQ(hud->m_bounds.left, 100);
    EXPECT_EQ(hud->m_bounds.right, 400);
    EXPECT_EQ(hud->m_bounds.bottom, 590);
    EXPECT_EQ(hud->m_minGap, 10u);
    EXPECT_EQ(hud->m_inventorySpec.mMatrix.m[2][1], -500.0f);
    EXPECT_EQ(hud->m_hintSpec.mAlpha, 0.0f);
    EXPECT_EQ(hud->GetSaveDataSize(), 2u);
    EXPECT_FALSE(hud->IsOverHint(TPoint{0, 0}, false));

    // Images hit in the window's coordinates: the foreground's opaque strip
    // and the background under it.
    EXPECT_TRUE(hud->HitTest(TPoint{10, 550}));
    EXPECT_TRUE(hud->HitTest(TPoint{600, 550}));
    EXPECT_FALSE(hud->HitTest(TPoint{600, 450}));
    // The progress bar's whole image, 500..700 x 510..520, and 5 around it.
    EXPECT_TRUE(hud->IsOverProgressBar(TPoint{495, 505}));
    EXPECT_TRUE(hud->IsOverProgressBar(TPoint{704, 524}));
    EXPECT_FALSE(hud->IsOverProgressBar(TPoint{705, 515}));
    EXPECT_FALSE(hud->IsOverProgressBar(TPoint{600, 504}));

    // A required table missing is a fatal report; a button that is not a
    // QFButton is not kept.
    testing::internal::CaptureStderr();
    std::string const noBackground =
        "MakeDialog{ GameplayHud{ name = 'bare', foreground = { image = 'hud/front.png' }, Window{ name = 'pause' } } }";
    script->DoLuaString(str(noBackground.c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No background table for GameplayHud!"), std::string::npos);
    std::string const imagePause = "MakeDialog{ GameplayHud{ " + kHudKeys +
                                   ", name = 'odd', Window{ name = 'pause' } } }";
    script->DoLuaString(str(imagePause.c_str()));
    TWindow* odd = manager->GetTopModalWindow()->GetChildWindow(str("odd"), -1);
    ASSERT_NE(odd, nullptr);
    EXPECT_NE(odd->GetChildWindow(str("pause"), -1), nullptr);
    EXPECT_EQ(static_cast<GameplayHud*>(odd)->m_pauseButton, nullptr);
    static_cast<GameplayHud*>(odd)->EnablePause(true);  // nothing to enable
}

TEST_F(HudTest, VisibleRunAndScrolling)
{
    ASSERT_NE(Build(), nullptr);
    struct Case {
        std::vector<int> widths;
        size_t first, last;
        int shift;
        std::vector<size_t> run;
        bool start, end;
    } const cases[] = {
        // 50, 50, 200 in 300 with gap 10: the first two (130); 200 does not fit.
        {{50, 50, 200}, 0, 0, 0, {0, 1}, true, false},
        // Scrolling right by one: 220, 280, then 340 is too much.
        {{50, 50, 200}, 0, 1, -1, {1, 2}, false, true},
        // And back.
        {{50, 50, 200}, 1, 2, 1, {0, 1}, true, false},
        // Equal neighbours: the right one is tried first.
        {{100, 100, 100, 100}, 1, 1, 0, {1, 2}, false, false},
        // The narrower neighbour first, wherever it is.
        {{40, 60, 100}, 1, 1, 0, {0, 2}, true, true},
        {{200, 60, 50}, 1, 1, 0, {1, 2}, false, true},
        // A shift past either end stops at it.
        {{50, 50, 200}, 0, 1, -5, {1, 2}, false, true},
        {{50, 50, 200}, 1, 2, 7, {0, 1}, true, false},
        // An inventory wider than the bar still shows; the run never comes
        // out empty.
        {{400}, 0, 0, 0, {0, 0}, true, true},
        {{50, 400}, 0, 0, -1, {1, 1}, false, true},
        {{400, 50}, 1, 1, 1, {0, 0}, true, false},
        {{}, 0, 0, 0, {0, 0}, true, true},
    };
    for (Case const& c : cases) {
        Fill(c.widths, c.first, c.last);
        hud->UpdateInventoryPositions(c.shift);
        std::string const label = std::to_string(c.widths.size()) + " from " + std::to_string(c.first) + "," +
                                  std::to_string(c.last) + " by " + std::to_string(c.shift);
        EXPECT_EQ(Run(), c.run) << label;
        EXPECT_EQ(hud->m_startReached, c.start) << label;
        EXPECT_EQ(hud->m_endReached, c.end) << label;
        EXPECT_EQ(Enabled(hud->m_leftButton), !c.start) << label;
        EXPECT_EQ(Enabled(hud->m_rightButton), !c.end) << label;
    }
    // Disabled, the bar's buttons stay off whatever the run.
    Fill({50, 50, 200}, 1, 1);
    hud->EnableHud(false);
    hud->UpdateInventoryPositions(0);
    EXPECT_FALSE(Enabled(hud->m_leftButton));
    EXPECT_FALSE(Enabled(hud->m_rightButton));
    // Setting the value it has touches nothing.
    hud->m_leftButton->Enable(true, false);
    hud->EnableHud(false);
    EXPECT_TRUE(Enabled(hud->m_leftButton));
}

TEST_F(HudTest, LayoutSpreadsTheRunAndParksTheRest)
{
    ASSERT_NE(Build(), nullptr);
    Fill({50, 50, 200});
    Counter done;
    hud->UpdateAndShiftInventory(false, 0, &done.record);
    // 300 - 130 = 170 spare: 56 before, between and after.
    EXPECT_EQ(X(hud->m_inventories[0]), 100 + 10 + 56 + 25.0f);
    EXPECT_EQ(X(hud->m_inventories[1]), 166 + 50 + 10 + 56 + 25.0f);
    EXPECT_EQ(X(hud->m_inventories[2]), 400 + 200 + 10.0f);  // parked right
    EXPECT_EQ(hud->m_inventories[0]->m_homePosition.y, 550.0f);
    HudTicks(20);
    EXPECT_EQ(done.calls, 0);  // never called without animation

    // Animated: the inventories move, the last visible one carries the callback.
    hud->UpdateAndShiftInventory(true, -1, &done.record);
    EXPECT_EQ(X(hud->m_inventories[0]), 100 - 50 - 10.0f);  // parked left
    EXPECT_NE(hud->m_inventories[2]->m_image->mDrawSpec.mMatrix.m[2][0], X(hud->m_inventories[2]));
    HudTicks(12);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(hud->m_inventories[2]->m_image->mDrawSpec.mMatrix.m[2][0], X(hud->m_inventories[2]));

    // One inventory sits in the middle of the bounds.
    Fill({50});
    hud->UpdateAndShiftInventory(false, 0, nullptr);
    EXPECT_EQ(X(hud->m_inventories[0]), 250.0f);
    // One wider than the bar: from the left edge, no wrapped spacing.
    Fill({400});
    hud->UpdateAndShiftInventory(false, 0, nullptr);
    EXPECT_EQ(X(hud->m_inventories[0]), 100 + 10 + 200.0f);
}

TEST_F(HudTest, ShowAndRemoveInventories)
{
    ASSERT_NE(Build(), nullptr);
    Fill({50, 50, 200, 60}, 0, 1);
    hud->UpdateInventoryPositions(0);
    ASSERT_EQ(Run(), (std::vector<size_t>{0, 1}));
    GameplayInventory* third = hud->m_inventories[2];
    hud->ShowInventory(third);
    EXPECT_TRUE(third == hud->m_inventories[hud->m_lastVisible] || third == hud->m_inventories[hud->m_firstVisible]);
    // Not in the bar: to the end.
    hud->ShowInventory(Inventory(50));
    EXPECT_TRUE(hud->m_endReached);
    hud->ShowInventory(hud->m_inventories[0]);
    EXPECT_TRUE(hud->m_startReached);

    // Removing the first visible makes the one before it the first visible.
    Fill({50, 50, 50, 50, 50, 50}, 2, 4);
    GameplayInventory* before = hud->m_inventories[1];
    hud->RemoveInventory(hud->m_inventories[2]);
    EXPECT_EQ(hud->m_inventories.size(), 5u);
    EXPECT_EQ(hud->m_inventories[hud->m_firstVisible], before);
    // The first of the bar: the one after it.
    Fill({50, 50, 200}, 0, 1);
    GameplayInventory* second = hud->m_inventories[1];
    hud->RemoveInventory(hud->m_inventories[0]);
    EXPECT_EQ(hud->m_inventories[hud->m_firstVisible], second);
    // Not there: reported, nothing changes.
    testing::internal::CaptureStderr();
    hud->RemoveInventory(Inventory(50));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Attempted to remove inventory from HUD that wasn't in HUD."),
              std::string::npos);
    EXPECT_EQ(hud->m_inventories.size(), 2u);
}

TEST_F(HudTest, NewInventoriesScrollToTheEnd)
{
    ASSERT_NE(Build(), nullptr);
    Counter ready;
    EXPECT_FALSE(hud->ProcessNewInventory(true, &ready.record));
    Fill({50, 50}, 0, 1);
    GameplayInventory* wide = Inventory(200, "wide");
    GameplayInventory* last = Inventory(50, "last");
    wide->m_flags = GameplayInventory::kFollows;
    last->m_flags = GameplayInventory::kFollows;
    hud->m_newInventories = {wide, last};
    EXPECT_TRUE(hud->ProcessNewInventory(true, &ready.record));
    EXPECT_TRUE(hud->m_newInventories.empty());
    ASSERT_EQ(hud->m_inventories.size(), 4u);
    // From the end back: 60 + 210 fit, the next 60 does not.
    EXPECT_EQ(Run(), (std::vector<size_t>{2, 3}));
    EXPECT_TRUE(wide->m_flags & GameplayInventory::kActive);
    EXPECT_TRUE(last->m_flags & GameplayInventory::kActive);
    EXPECT_TRUE(hud->HasInventory(str("wide")));
    EXPECT_FALSE(hud->HasInventory(str("gone")));
    // The callback belongs to the first visible new inventory: once.
    HudTicks(30);
    EXPECT_EQ(ready.calls, 1);

    // Not animated: activated without a fade, and no callback.
    GameplayInventory* quiet = Inventory(40, "quiet");
    quiet->m_flags = GameplayInventory::kFollows;
    hud->m_newInventories = {quiet};
    Counter never;
    EXPECT_TRUE(hud->ProcessNewInventory(false, &never.record));
    HudTicks(30);
    EXPECT_EQ(never.calls, 0);
    EXPECT_TRUE(hud->m_endReached);
    EXPECT_EQ(hud->GetInventoryAtPoint(TPoint{static_cast<int>(X(quiet)), 550}), quiet);
    EXPECT_EQ(hud->GetInventoryAtPoint(TPoint{5, 550}), nullptr);
}

TEST_F(HudTest, HintSelectionRoundTrip)
{
    ASSERT_NE(Build(), nullptr);
    Fill({50, 50, 200}, 0, 1);
    hud->UpdateAndShiftInventory(false, 0, nullptr);
    std::vector<GameplayInventory*> const normal = hud->m_inventories;
    hud->UpdateAndShiftInventory(false, -1, nullptr);  // scrolled before the hint selection

    Counter shown, back;
    hud->ShowHintableInventory({normal[2], normal[0]}, &shown.record);
    EXPECT_FALSE(hud->m_hudEnabled);
    EXPECT_FALSE(Enabled(hud->m_rightButton));
    // The visible ones slide out left, 100 ms apart; paused, nothing reveals.
    HudTicks(8);
    EXPECT_EQ(hud->m_pendingReveal, GameplayHud::kRevealNone);
    hud->Pause();
    for (int i = 0; i < 12; ++i)
        Tick();
    EXPECT_EQ(hud->m_pendingReveal, GameplayHud::kRevealHintable);
    hud->OnTaskAnimate();
    EXPECT_EQ(hud->m_pendingReveal, GameplayHud::kRevealHintable);
    hud->Resume();
    hud->OnTaskAnimate();
    EXPECT_EQ(hud->m_pendingReveal, GameplayHud::kRevealNone);

    // The hintable ones come in from the right with the hint look.
    EXPECT_EQ(hud->m_inventories, (std::vector<GameplayInventory*>{normal[2], normal[0]}));
    EXPECT_TRUE(hud->m_hudEnabled);
    EXPECT_TRUE(normal[2]->m_hintLook);
    EXPECT_FALSE(normal[1]->m_hintLook);
    EXPECT_EQ(hud->m_firstVisible, 0u);
    HudTicks(25);
    EXPECT_EQ(shown.calls, 1);
    EXPECT_NEAR(hud->m_hintSpec.mAlpha, 1.0f, 1e-5);

    hud->ShowNormalInventory(&back.record);
    HudTicks(25);
    // The normal bar is back from its first inventory, without the hint look.
    EXPECT_EQ(hud->m_inventories, normal);
    EXPECT_EQ(hud->m_firstVisible, 0u);
    EXPECT_FALSE(normal[2]->m_hintLook);
    HudTicks(25);
    EXPECT_EQ(back.calls, 1);
    EXPECT_EQ(shown.calls, 1);
    EXPECT_NEAR(hud->m_hintSpec.mAlpha, 0.0f, 1e-5);
    EXPECT_EQ(X(normal[0]), 191.0f);

    // An empty bar moves nothing: no hide ends, no reveal follows.
    Fill({});
    hud->ShowHintableInventory({}, &shown.record);
    HudTicks(30);
    EXPECT_EQ(hud->m_pendingReveal, GameplayHud::kRevealNone);
    EXPECT_EQ(shown.calls, 1);
}

TEST_F(HudTest, ProgressBarAndRecord)
{
    ASSERT_NE(Build(), nullptr);
    auto barPixels = [&] {
        Draw();
        int green = 0;
        for (int x = 490; x < 710; ++x)
            if (At(x, 515) == kGreenPixel)
                ++green;
        return green;
    };
    hud->m_totalItemParts = 4;
    EXPECT_EQ(barPixels(), 0);
    hud->SetNumberOfItemPartsFound(1);
    EXPECT_EQ(barPixels(), 50);
    EXPECT_EQ(At(500, 515), kGreenPixel);
    EXPECT_EQ(At(550, 515), 0xFF000080u);  // the background beyond it
    hud->SetNumberOfItemPartsFound(4);
    EXPECT_EQ(barPixels(), 200);

    // A found item: one more part, and its inventory shows the item's parts.
    Fill({50});
    hud->m_inventories[0]->m_name = str("key");
    std::unique_ptr<TLuaTable> own = Table("{ inventory = 'key', inventoryparts = { 2, 1 } }");
    GameplayItem item(own.get(), nullptr);
    hud->m_totalItemParts = 8;
    hud->SetNumberOfItemPartsFound(3);
    hud->ActivateInventoryPart(&item);
    EXPECT_EQ(hud->m_partsFound, 4u);
    EXPECT_EQ(hud->m_inventories[0]->m_partsFound, 1u);  // counted once
    EXPECT_EQ(hud->m_inventories[0]->m_partSet, (std::vector<bool>{true, true}));
    EXPECT_EQ(barPixels(), 100);

    std::vector<unsigned char> record;
    hud->m_totalItemParts = 300;
    hud->GetSaveData(record);
    EXPECT_EQ(record, (std::vector<unsigned char>{300 & 0xFF, 4}));
    unsigned char const saved[2] = {10, 5};
    hud->SetSaveData(saved);
    EXPECT_EQ(hud->m_totalItemParts, 10u);
    EXPECT_EQ(barPixels(), 100);

    // A level without parts shows no progress.
    unsigned char const none[2] = {0, 3};
    hud->SetSaveData(none);
    EXPECT_EQ(barPixels(), 0);

    // The inventories are placed in the screen's coordinates: the one in
    // the middle of the bounds shows its holder (red) at (250, 550) on the
    // screen, though the window starts at y 500.
    hud->UpdateAndShiftInventory(false, 0, nullptr);
    ASSERT_EQ(X(hud->m_inventories[0]), 250.0f);
    Draw();
    EXPECT_EQ(At(250, 550), kRedPixel);
    EXPECT_EQ(At(250, 575), 0xFF000080u);
    // An equipped inventory is the play screen's to draw.
    hud->m_inventories[0]->m_flags |= GameplayInventory::kEquipped;
    Draw();
    EXPECT_EQ(At(250, 550), 0xFF000080u);
}

TEST_F(HudTest, ScrollButtonsClickedThroughTheWindowManager)
{
    // The image button places itself by its screen position, which is only
    // right under a parent at the origin: this HUD sits at the top.
    ASSERT_NE(Build(kHudKeys + ", y = 0"), nullptr);
    Fill({50, 50, 200, 50}, 0, 0);
    hud->UpdateAndShiftInventory(false, 0, nullptr);
    ASSERT_EQ(Run(), (std::vector<size_t>{0, 1}));
    Draw();
    // The left button is off at the start: its click does nothing.
    EXPECT_FALSE(Enabled(hud->m_leftButton));
    Click(30, 40);
    EXPECT_EQ(Run(), (std::vector<size_t>{0, 1}));
    // Right: one place towards the end, and the left button comes on.
    Click(430, 40);
    EXPECT_EQ(Run(), (std::vector<size_t>{1, 2}));
    EXPECT_TRUE(Enabled(hud->m_leftButton));
    EXPECT_TRUE(Enabled(hud->m_rightButton));
    // Left: back to the start, where the left button goes off again.
    Click(30, 40);
    EXPECT_EQ(Run(), (std::vector<size_t>{0, 1}));
    EXPECT_FALSE(Enabled(hud->m_leftButton));
}

}  // namespace
}  // namespace scenestest
