// Areas: click events and their matching, the mask hit test at alpha 127,
// collision with an inventory's mask, the hilight's states, completion with
// and without animation, and the two-byte record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/core/callback.h"
#include "framework/widgets/maskcollisionsprite.h"
#include "framework/core/windowmanager.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/script/script.h"
#include "tests/framework/adventure/scenes_fixture.h"
#include "tests/support/errorlog.h"

namespace scenestest {
namespace {

// A Callback that counts its calls and keeps the transform of the last one.
struct Probe {
    Callback record{this, &Probe::Call};
    int calls = 0;
    TM_Transform* transform = reinterpret_cast<TM_Transform*>(1);
    static void Call(void* context, TM_Transform* t)
    {
        auto* probe = static_cast<Probe*>(context);
        ++probe->calls;
        probe->transform = t;
    }
};

std::string const kInfo =
    "{ imagemask = 'mask', timehilightfade = 160, timehilightfadefast = 48, alphahilightmin = 0.25,"
    " timevisible = 160, timecompletefade = 320 }";

class AreaTest : public ScenesTest {
protected:
    void SetUp() override
    {
        ScenesTest::SetUp();
        // Frames: hilight yellow, active green, completed blue; 40 x 30.
        WriteAnimation("anims/door", {kYellow, kGreen, kBlue}, 40, 30);
        WriteMask("anims/doormask.png", 40, 30, 255);
        Scan();
    }
    void TearDown() override
    {
        areas.clear();
        ScenesTest::TearDown();
    }

    GameplayArea* Area(std::string const& keys, std::string const& info = kInfo)
    {
        std::unique_ptr<TLuaTable> table = Table("{ " + keys + " }");
        std::unique_ptr<TLuaTable> areainfo = Table(info);
        areas.push_back(std::make_unique<GameplayArea>(table.get(), areainfo.get()));
        return areas.back().get();
    }
    GameplayArea* Door(std::string const& more = "")
    {
        return Area("name = 'door', image = 'anims/door', x = 200, y = 150, hasactiveframe = true,"
                    " hascompletedframe = true, events = { default = { eventname = 'open' } }" +
                    more);
    }
    static unsigned char Flags(GameplayArea const* area) { return area->m_flags; }

    std::vector<std::unique_ptr<GameplayArea>> areas;
};

TEST_F(AreaTest, ClickEventsMatchInListOrder)
{
    GameplayArea* area = Area("name = 'chest', events = { key = { eventname = 'unlock' },"
                              " rope = { eventname = 'tie' }, crowbar = {} }");
    ASSERT_EQ(area->m_clickEvents.size(), 3u);
    // The list keeps the table's traversal order; which used event "default"
    // finds follows from it.
    std::vector<std::string> order;
    for (auto const& e : area->m_clickEvents)
        order.push_back(e.inventory.c_str());
    auto eventOf = [&](std::string const& inventory) -> std::string {
        for (auto const& e : area->m_clickEvents)
            if (inventory == e.inventory.c_str())
                return e.eventname.c_str();
        return "";
    };
    EXPECT_EQ(eventOf("crowbar"), "");

    struct Case {
        char const* inventory;
        bool has;
        char const* event;
    } const before[] = {{"key", true, "unlock"}, {"rope", true, "tie"}, {"crowbar", true, ""},
                        {"default", false, ""},  {"Key", false, ""}};
    for (Case const& c : before) {
        EXPECT_EQ(area->HasEventForInventory(str(c.inventory)), c.has) << c.inventory;
        std::string const log = testsupport::ErrorLogOf(
            [&] { EXPECT_STREQ(area->GetEventForInventory(str(c.inventory)).c_str(), c.event) << c.inventory; });
        EXPECT_EQ(log.find("Cannot find event for inventory '" + std::string(c.inventory) + "'!") != std::string::npos,
                  !c.has)
            << log;
    }

    // "default" is not a use: nothing is marked.
    area->InventoryUsed(str("default"));
    EXPECT_FALSE(area->HasEventForInventory(str("default")));
    // A used event answers a click without an inventory.
    area->InventoryUsed(str("rope"));
    EXPECT_STREQ(area->GetEventForInventory(str("default")).c_str(), "tie");
    // With two used, the first in list order wins.
    area->InventoryUsed(str("key"));
    std::string const first = order[0] == "crowbar" ? order[1] : order[0];
    EXPECT_EQ(area->GetEventForInventory(str("default")).c_str(), eventOf(first));

    // An own "default" entry matches whether used or not, in its place.
    GameplayArea* door = Door();
    EXPECT_STREQ(door->GetEventForInventory(str("default")).c_str(), "open");
}

TEST_F(AreaTest, MaskAlpha126MissesAnd127Hits)
{
    struct Case {
        unsigned char alpha;
        bool hit;
    } const cases[] = {{0, false}, {126, false}, {127, true}, {255, true}};
    for (Case const& c : cases) {
        std::string const mask = "anims/m" + std::to_string(c.alpha);
        WriteMask(mask + "mask.png", 40, 30, c.alpha);
        WriteAnimation(mask, {kYellow, kGreen}, 40, 30);
        Scan();
        GameplayArea* area = Area("image = '" + mask + "', x = 200, y = 150, events = {}");
        EXPECT_FALSE(area->HitTest(TPoint{200, 150})) << "inactive";
        area->Activate(false);
        EXPECT_EQ(area->HitTest(TPoint{200, 150}), c.hit) << int(c.alpha);
    }
    // The rectangle: left and top edges inside, right and bottom outside.
    GameplayArea* door = Door();
    door->Activate(false);
    EXPECT_TRUE(door->HitTest(TPoint{180, 135}));
    EXPECT_TRUE(door->HitTest(TPoint{219, 164}));
    EXPECT_FALSE(door->HitTest(TPoint{220, 150}));
    EXPECT_FALSE(door->HitTest(TPoint{200, 165}));
}

TEST_F(AreaTest, CollidesWithAnInventoryMask)
{
    WriteAnimation("anims/key", {kWhite, kClear, kRed}, 20, 20);
    WriteMask("anims/keymask.png", 20, 20, 255);
    Scan();
    std::unique_ptr<TLuaTable> own = Table("{ name = 'key', image = 'anims/key', partcount = 1 }");
    std::unique_ptr<TLuaTable> info = Table("{ imagemask = 'mask' }");
    GameplayInventory key(own.get(), info.get());
    key.Activate(nullptr, false);
    GameplayArea* door = Door();

    key.SetPosition(215, 150);  // overlaps the door's right edge
    EXPECT_FALSE(door->HitTest(&key)) << "inactive";
    door->Activate(false);
    EXPECT_TRUE(door->HitTest(&key));
    key.SetPosition(231, 150);  // 221..241: clear of 180..220
    EXPECT_FALSE(door->HitTest(&key));
    key.SetPosition(229, 150);
    EXPECT_TRUE(door->HitTest(&key));
    EXPECT_FALSE(door->HitTest(static_cast<GameplayInventory*>(nullptr)));
}

TEST_F(AreaTest, HilightStates)
{
    GameplayArea* door = Door();
    door->Activate(false);
    auto shown = [&] { return (door->m_flags & GameplayArea::kHilightShown) != 0; };
    float const& alpha = door->m_hilightSpec.mAlpha;

    // Off -> pulsing: true (no sound of its own), from alpha 0.
    EXPECT_TRUE(door->ShowHilight());
    EXPECT_TRUE(shown());
    EXPECT_EQ(door->m_pulseState, GameplayArea::kPulsing);
    EXPECT_EQ(alpha, 0.0f);
    Ticks(11);  // 160 ms up
    EXPECT_NEAR(alpha, 1.0f, 0.01f);
    Ticks(10);  // and down towards the minimum
    EXPECT_NEAR(alpha, 0.25f, 0.1f);
    Ticks(12);  // the pulse goes on
    EXPECT_GT(alpha, 0.9f);
    // Pulsing: a second show changes nothing.
    EXPECT_FALSE(door->ShowHilight());
    EXPECT_EQ(door->m_pulseState, GameplayArea::kPulsing);

    // Pulsing -> fading out (fast): still shown until the fade ends.
    door->EndHilight(false);
    EXPECT_EQ(door->m_pulseState, GameplayArea::kNotPulsing);
    EXPECT_TRUE(shown());
    Ticks(2);
    float const midFade = alpha;
    EXPECT_GT(midFade, 0.0f);
    // Fading out -> pulsing again from where the fade got to.
    EXPECT_TRUE(door->ShowHilight());
    EXPECT_EQ(door->m_pulseState, GameplayArea::kPulsing);
    Tick();
    EXPECT_GE(alpha, midFade - 0.01f);
    door->EndHilight(true);
    Ticks(12);
    EXPECT_FALSE(shown());
    EXPECT_EQ(alpha, 0.0f);
    // Ending a hilight that is off does nothing.
    door->EndHilight(true);
    EXPECT_FALSE(shown());

    // Flashing after a delay: shown at once, alpha rising only after it.
    door->ShowPosition(100);
    EXPECT_TRUE(shown());
    EXPECT_EQ(door->m_pulseState, GameplayArea::kNotPulsing);
    Ticks(6);
    EXPECT_EQ(alpha, 0.0f);
    // EndHilight leaves a flash alone.
    door->EndHilight(false);
    Ticks(12);
    EXPECT_GT(alpha, 0.5f);
    Ticks(12);
    EXPECT_FALSE(shown());

    // Only an active area flashes; a sound of its own makes ShowHilight false.
    door->Deactivate(false);
    door->ShowPosition(0);
    EXPECT_FALSE(shown());
    GameplayArea* noisy = Door(", sounds = { { sounds = { 'creak' } } }");
    ASSERT_NE(noisy->m_soundEffect, nullptr);
    EXPECT_FALSE(noisy->ShowHilight());
    EXPECT_EQ(noisy->m_pulseState, GameplayArea::kPulsing);
}

TEST_F(AreaTest, PortalHilightParticlesStaySwitchedOff)
{
    std::string const info = "{ imagemask = 'mask', timehilightfadefast = 48,"
                             " hilightparticles = 'function Update(s) end' }";
    GameplayArea* portal = Area("image = 'anims/door', x = 200, y = 150, isportal = true, path = ' 0,0,10,0,',"
                                " hilightcenterx = 5, events = {}",
                                info);
    portal->Activate(false);
    EXPECT_EQ(portal->m_path.Points().size(), 2u);
    EXPECT_TRUE(portal->ShowHilight());
    ASSERT_NE(portal->m_hilightSystem, nullptr);
    EXPECT_EQ(portal->m_hilightSystem->GetScript()->GetGlobalNumber(str("gActive")), 0.0);
    // Kept while the hilight shows, released once it is off and empty.
    portal->Update(16);
    EXPECT_NE(portal->m_hilightSystem, nullptr);
    portal->EndHilight(false);
    Ticks(5);
    portal->Update(16);
    EXPECT_EQ(portal->m_hilightSystem, nullptr);

    GameplayArea* door = Door();
    door->Activate(false);
    door->ShowHilight();
    EXPECT_EQ(door->m_hilightSystem, nullptr);
}

TEST_F(AreaTest, CompleteAnimatedCallsBackOnceWithNoTransform)
{
    struct Case {
        bool completedLook;
        bool animated;
        unsigned char flags;  // once everything has run
        int calls;
    } const cases[] = {
        {true, true, 0x06, 1},
        {false, true, 0x04, 1},
        {true, false, 0x06, 0},
        {false, false, 0x04, 0},
    };
    for (Case const& c : cases) {
        GameplayArea* area = Area(std::string("image = 'anims/door', x = 200, y = 150, hasactiveframe = true,") +
                                  " hascompletedframe = " + (c.completedLook ? "true" : "false") + ", events = {}");
        area->Activate(false);
        area->ShowHilight();
        Probe probe;
        area->Complete(c.animated, &probe.record);
        if (c.animated) {
            EXPECT_EQ(Flags(area) & ~GameplayArea::kHilightShown, 0x16) << c.completedLook;
            Ticks(10);
            EXPECT_EQ(probe.calls, 0);
        }
        Ticks(15);
        for (int i = 0; i < 3; ++i)
            area->Update(16);
        EXPECT_EQ(Flags(area), c.flags) << c.completedLook << c.animated;
        EXPECT_EQ(probe.calls, c.calls) << c.completedLook << c.animated;
        if (c.calls) {
            EXPECT_EQ(probe.transform, nullptr);
        }
        EXPECT_EQ(area->m_sprite->mDrawSpec.mAlpha, 1.0f);
        // Complete again: nothing.
        area->Complete(true, &probe.record);
        Ticks(25);
        EXPECT_EQ(probe.calls, c.calls);
        EXPECT_EQ(Flags(area), c.flags);
        // Without a completed look the images are gone.
        EXPECT_EQ(area->m_sprite->GetAnimatedTexture() != nullptr, c.completedLook);
    }
}

TEST_F(AreaTest, CompleteParticlesCountDownWhileTheirSystemRuns)
{
    GameplayArea* door = Door();
    Probe probe;
    door->ShowCompleteParticles(&probe.record);
    EXPECT_EQ(door->m_completionCountdown, 320u);
    EXPECT_EQ(door->m_flags, 0);
    for (int i = 0; i < 19; ++i)
        door->Update(16);
    EXPECT_EQ(probe.calls, 0);
    door->Update(16);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.transform, nullptr);
    door->Update(16);
    EXPECT_EQ(probe.calls, 1);
}

TEST_F(AreaTest, RecordHoldsFlagsAndEightUsedMarks)
{
    std::string events = "events = { ";
    for (int i = 1; i <= 9; ++i)
        events += "{ eventname = 'e" + std::to_string(i) + "' }, ";
    events += "}";
    // Nine click events: reported, and the ninth mark is not saved.
    testing::internal::CaptureStderr();
    GameplayArea* area = Area("name = 'nine', image = 'anims/door', x = 200, y = 150, " + events);
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("nine"), std::string::npos) << log;
    ASSERT_EQ(area->m_clickEvents.size(), 9u);
    EXPECT_EQ(area->GetSaveDataSize(), 2u);
    area->InventoryUsed(str("1"));
    area->InventoryUsed(str("3"));
    area->InventoryUsed(str("9"));
    area->m_flags = 0x05;
    std::vector<unsigned char> record;
    area->GetSaveData(record);
    EXPECT_EQ(record, (std::vector<unsigned char>{0x05, 0x05}));

    GameplayArea* fresh = Area("name = 'nine', image = 'anims/door', x = 200, y = 150, " + events);
    fresh->m_clickEvents[4].used = 1;
    fresh->SetSaveData(record.data());
    std::vector<unsigned char> used;
    for (auto const& e : fresh->m_clickEvents)
        used.push_back(e.used);
    EXPECT_EQ(used, (std::vector<unsigned char>{1, 0, 1, 0, 0, 0, 0, 0, 0}));

    // Restores: what the flags byte says comes back with the images it needs.
    struct Case {
        char const* looks;
        unsigned char saved;
        unsigned char restored;
        bool images;
    } const cases[] = {
        {"hascompletedframe = true", 0x04, 0x06, true},  // complete, shown
        {"hascompletedframe = true", 0x06, 0x06, true},
        {"", 0x06, 0x04, false},                         // complete, hidden
        {"", 0x01, 0x03, true},                          // active
        {"", 0x03, 0x03, true},
        {"", 0x02, 0x02, true},                          // shown only
        {"", 0x00, 0x00, false},
        {"", 0x0B, 0x0B, true},                          // the hilight bit stays
    };
    for (Case const& c : cases) {
        GameplayArea* restored =
            Area(std::string("image = 'anims/door', x = 200, y = 150, events = {}, ") + c.looks);
        unsigned char const data[2] = {c.saved, 0};
        restored->SetSaveData(data);
        EXPECT_EQ(Flags(restored), c.restored) << c.looks << " " << int(c.saved);
        EXPECT_EQ(restored->m_sprite->GetAnimatedTexture() != nullptr, c.images) << int(c.saved);
    }
}

TEST_F(AreaTest, MissingMaskIsReportedOnceAndNotRetried)
{
    WriteAnimation("anims/nomask", {kYellow, kGreen}, 40, 30);
    Scan();
    GameplayArea* area = Area("image = 'anims/nomask', x = 200, y = 150, hasactiveframe = true, events = {}");
    auto* tick = new WindowManager();
    testing::internal::CaptureStderr();
    area->Activate(false);
    EXPECT_TRUE(area->CreateTextures());
    EXPECT_TRUE(area->CreateTextures());
    std::string const log = testing::internal::GetCapturedStderr();
    size_t const first = log.find("anims/nomaskmask");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("anims/nomaskmask", first + 1), std::string::npos) << log;
    // The looks load; nothing can hit an area without its mask.
    EXPECT_NE(area->m_sprite->GetAnimatedTexture(), nullptr);
    EXPECT_FALSE(area->HitTest(TPoint{200, 150}));
    // No retry is asked for: it would fail on every tick.
    EXPECT_FALSE(tick->m_texturesLost);
    Singleton<WindowManager>::Destroy();

    // No events table: a fatal report naming the area.
    testing::internal::CaptureStderr();
    Area("name = 'eventless', image = 'anims/door'");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("eventless"), std::string::npos);
}

}  // namespace
}  // namespace scenestest
