// Hidden items: building from the location's tables, the mask hit test at
// its edges and by alpha, the found sequence stage by stage, the arc of the
// flight against its formula, the crossfade on read-back pixels and the
// restore from the saved byte.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "nblib/render/animsprite.h"
#include "tests/framework/adventure/finds_fixture.h"

namespace adventuretest {
namespace {

constexpr unsigned int kRed = 0xFFFF0000u;
constexpr unsigned int kGreen = 0xFF00FF00u;

class ItemTest : public FindsTest {
protected:
    void SetUp() override
    {
        FindsTest::SetUp();
        // An 8 x 8 cup: frame 0 red (in the scene), frame 1 green (found).
        Animation("cup", 8, 8, {Flat(kRed), Flat(kGreen)});
        // Its mask: opaque but for a clear texel at (1, 1) and a texel of
        // alpha 1 at (2, 1); both are white, so only alpha decides.
        Image("cup_mask", 8, 8, [](int x, int y) -> unsigned int {
            if (y == 1 && x == 1)
                return 0x00FFFFFFu;
            if (y == 1 && x == 2)
                return 0x01FFFFFFu;
            return 0xFFFFFFFFu;
        });
    }

    std::unique_ptr<GameplayItem> Make(std::string const& item, std::string const& info)
    {
        std::unique_ptr<TLuaTable> own = lua.Table(item);
        std::unique_ptr<TLuaTable> shared = lua.Table(info);
        return std::make_unique<GameplayItem>(own.get(), shared.get());
    }
    std::unique_ptr<GameplayItem> Cup(std::string const& info, float x = 100, float y = 100)
    {
        return Make("{ name = 'cup', inventory = 'urn', image = 'anims/cup', inventoryparts = { 2 }, x = " +
                        std::to_string(x) + ", y = " + std::to_string(y) + " }",
                    "{ imagemask = '_mask', " + info + " }");
    }
    std::unique_ptr<GameplayInventory> Urn(float x, float y)
    {
        std::unique_ptr<TLuaTable> own = lua.Table("{ name = 'urn', partcount = 2 }");
        auto urn = std::make_unique<GameplayInventory>(own.get(), nullptr);
        urn->SetPosition(static_cast<int>(x), static_cast<int>(y));
        return urn;
    }
    // One tick of the transform manager and the item's own update.
    void Step(GameplayItem& item, unsigned int dt = 16)
    {
        Tick(dt);
        item.Update(dt);
    }
};

TEST_F(ItemTest, BuiltFromItsTableAndTheSharedInfo)
{
    auto lamp = Make("{ name = 'lamp', depth = 7, inventory = 'urn', image = 'anims/cup', "
                     "inventoryparts = { 3, 1, 2.7, -1 }, x = 12.5, y = -4 }",
                     "{ imagemask = '_m', particles = 'fx/trail', particlesplash = 'fx/splash', rotatefound = 0.25, "
                     "distancearc = 40, peakarc = 9, timefound = -5, timevisible = 2.9, timetoinventory = 1e11, "
                     "timefadeaway = 300 }");
    EXPECT_EQ(lamp->m_flags, GameplayItem::kSceneLook);
    EXPECT_EQ(lamp->m_depth, 7u);
    EXPECT_EQ(lamp->m_inventoryParts, (std::vector<unsigned int>{3, 1, 2, 0}));
    EXPECT_STREQ(lamp->m_inventoryName.c_str(), "urn");
    EXPECT_STREQ(lamp->m_maskSuffix.c_str(), "_m");
    EXPECT_STREQ(lamp->m_trailName.c_str(), "fx/trail");
    EXPECT_STREQ(lamp->m_splashName.c_str(), "fx/splash");
    EXPECT_FLOAT_EQ(lamp->m_transform->GetX(), 12.5f);
    EXPECT_FLOAT_EQ(lamp->m_transform->GetY(), -4.0f);
    EXPECT_FLOAT_EQ(lamp->m_rotateFound, 0.25f);
    EXPECT_FLOAT_EQ(lamp->m_distanceArc, 40.0f);
    EXPECT_FLOAT_EQ(lamp->m_peakArc, 9.0f);
    EXPECT_EQ(lamp->m_timeFound, 0u);
    EXPECT_EQ(lamp->m_timeVisible, 2u);
    EXPECT_EQ(lamp->m_timeToInventory, 4294967295u);
    EXPECT_EQ(lamp->m_timeFadeAway, 300u);
    EXPECT_NE(lamp->m_mask->mDrawSpec.mFlags & kDrawUseCenter, 0u);
    EXPECT_EQ(lamp->m_sprite->mTexture, nullptr);  // images wait for activation

    // Without its parts list an item is a fatal fault named by the item.
    testing::internal::CaptureStderr();
    auto broken = Make("{ name = 'teapot', image = 'anims/cup' }", "{}");
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ERROR:teapot"), std::string::npos) << said;
    EXPECT_EQ(broken->m_flags, 0);
}

TEST_F(ItemTest, HitTestIsHalfOpenThenByMaskAlpha)
{
    auto cup = Cup("");
    EXPECT_FALSE(cup->HitTest(TPoint{100, 100})) << "no mask before activation";
    cup->Activate(false);
    // The mask is centred on the registration point (4, 4): it covers
    // 96 <= x < 104, 96 <= y < 104.
    struct Case {
        int x, y;
        bool hit;
        char const* what;
    } const cases[] = {
        {96, 100, true, "left edge"},     {100, 96, true, "top edge"},   {103, 103, true, "last texel"},
        {104, 100, false, "right edge"},  {100, 104, false, "bottom edge"}, {95, 100, false, "left of it"},
        {97, 97, false, "alpha 0 texel"}, {98, 97, true, "alpha 1 texel"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(cup->HitTest(TPoint{c.x, c.y}), c.hit) << c.what;
}

TEST_F(ItemTest, FoundSequenceRunsItsStagesAndCallsTheFinderOnce)
{
    auto cup = Cup("timefound = 100, timetoinventory = 200, timefadeaway = 100");
    auto urn = Urn(600, 550);
    Probe finder;
    unsigned char flagsAtCall = 0;
    finder.then = [&] { flagsAtCall = cup->m_flags; };

    std::vector<int> stages{cup->m_flags};
    cup->Activate(false);
    stages.push_back(cup->m_flags);
    cup->Found(&finder.record, urn.get());
    stages.push_back(cup->m_flags);
    ASSERT_NE(cup->m_trail, nullptr);
    ASSERT_NE(cup->m_splash, nullptr);
    Step(*cup);
    // The splash has no particles and never emits: it goes at once; the
    // trail lasts the flight, though its description is empty.
    EXPECT_EQ(cup->m_splash, nullptr);
    EXPECT_NE(cup->m_trail, nullptr);
    for (int i = 0; i < 60; ++i) {
        Step(*cup);
        if (cup->m_flags != stages.back())
            stages.push_back(cup->m_flags);
        if (cup->m_flags == 0x27) {
            EXPECT_EQ(cup->m_trail, nullptr) << "the trail stops at the slot and goes once empty";
        }
        if (cup->m_flags == 0x23) {
            EXPECT_NE(cup->m_trail, nullptr);
        }
    }
    EXPECT_EQ(stages, (std::vector<int>{0x10, 0x13, 0x3B, 0x23, 0x27, 0x24}));
    EXPECT_EQ(finder.calls, 1);
    EXPECT_EQ(flagsAtCall, 0x27) << "found before the finder hears of it";
    EXPECT_EQ(cup->m_sprite->mTexture, nullptr);
    EXPECT_EQ(cup->m_mask->mTexture, nullptr);
    EXPECT_EQ(cup->m_finder, nullptr);
}

// The Part's arc: x = P.x + D.x s, y = P.y - arc s + (D.y + arc) E(s), with
// E the intro easing; at the end the item stands on the slot.
TEST_F(ItemTest, FlightFollowsTheArcFormula)
{
    for (float arc : {80.0f, 0.0f}) {
        SCOPED_TRACE(arc);
        auto cup = Cup("timefound = 0, timetoinventory = 1000, distancearc = " + std::to_string(arc), 100, 400);
        auto urn = Urn(600, 550);
        cup->Activate(false);
        cup->Found(nullptr, urn.get());
        Step(*cup);  // a crossfade of 0 ms ends at the next update
        ASSERT_EQ(cup->m_flags, 0x23);
        auto intro = [](double s) { return 1.0 / (std::exp((s - 0.75) * -12.0) + 1.0); };
        double const px = 100, py = 400, dx = 500, dy = 150;
        struct Sample {
            unsigned int dt;
            double s;
        } const samples[] = {{16, 0.0}, {500, 0.5}};
        for (Sample const& sample : samples) {
            Step(*cup, sample.dt);
            EXPECT_NEAR(cup->m_transform->GetX(), px + dx * sample.s, 0.01) << sample.s;
            EXPECT_NEAR(cup->m_transform->GetY(), py - arc * sample.s + (dy + arc) * intro(sample.s), 0.01)
                << sample.s;
        }
        Step(*cup, 500);
        EXPECT_FLOAT_EQ(cup->m_transform->GetX(), 600.0f);
        EXPECT_FLOAT_EQ(cup->m_transform->GetY(), 550.0f);
        EXPECT_EQ(cup->m_flags, 0x27);
    }
}

TEST_F(ItemTest, CrossfadeOnPixels)
{
    auto cup = Cup("timefound = 1000");
    cup->Activate(false);
    auto read = [&](bool draw, bool post) {
        ClearScreen(TColor{0, 0, 0, 1});
        Frame([&] {
            if (draw)
                cup->Draw(TDrawSpec());
            if (post)
                cup->PostDraw(TDrawSpec());
        });
        return Pixel(100, 100);
    };
    // Searchable: only the scene look, in the draw pass.
    EXPECT_TRUE(Near(read(true, false), 255, 0, 0)) << Rgb(read(true, false));
    EXPECT_TRUE(Near(read(false, true), 0, 0, 0)) << Rgb(read(false, true));

    cup->Found(nullptr, nullptr);
    ASSERT_EQ(cup->m_flags, 0x3B);
    struct Case {
        float alpha;
        int sceneRed;    // frame 0 alone
        int foundGreen;  // frame 1 alone
    } const cases[] = {
        {1.0f, 255, 0}, {0.75f, 255, 128}, {0.5f, 255, 255}, {0.25f, 128, 255}, {0.0f, 0, 255},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.alpha);
        cup->m_transform->SetAlpha(c.alpha);
        TColor32 const scene = read(true, false);
        EXPECT_TRUE(Near(scene, c.sceneRed, 0, 0)) << Rgb(scene);
        TColor32 const found = read(false, true);
        EXPECT_TRUE(Near(found, 0, c.foundGreen, 0)) << Rgb(found);
        TColor32 const both = read(true, true);
        EXPECT_TRUE(Near(both, c.sceneRed * (255 - c.foundGreen) / 255, c.foundGreen, 0)) << Rgb(both);
        EXPECT_FLOAT_EQ(cup->m_transform->GetAlpha(), c.alpha) << "the alpha is put back";
    }
}

TEST_F(ItemTest, FoundWhileFadingInCrossfadesFromFullAlpha)
{
    auto cup = Cup("timevisible = 1000, timefound = 1000");
    cup->Activate(true);
    EXPECT_EQ(cup->m_flags, 0x13);
    Ticks(20);
    float const midFade = cup->m_transform->GetAlpha();
    EXPECT_GT(midFade, 0.0f);
    EXPECT_LT(midFade, 0.9f);
    cup->Found(nullptr, nullptr);
    Tick();
    EXPECT_GT(cup->m_transform->GetAlpha(), 0.99f);
    Ticks(40);
    EXPECT_LT(cup->m_transform->GetAlpha(), 0.5f) << "the crossfade runs, the fade-in is gone";
}

TEST_F(ItemTest, RestoreFromTheSavedByte)
{
    struct Case {
        unsigned char saved;
        unsigned char flags;
        bool images;
    } const cases[] = {
        {0x24, 0x24, false},  // gone
        {0x27, 0x24, false},  // found: hidden and inactive whatever bits 0 and 1 say
        {0x13, 0x13, true},   // searchable
        {0x12, 0x13, true},   // visible: activated, without a fade
        {0x10, 0x10, false},  // waiting for activation
        {0x11, 0x11, false},  // active but not visible: left as it is
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.saved));
        auto cup = Cup("timevisible = 500");
        cup->SetSaveData(&c.saved);
        EXPECT_EQ(cup->m_flags, c.flags);
        EXPECT_EQ(cup->m_sprite->mTexture != nullptr, c.images);
        EXPECT_FALSE(transforms->HasTarget(cup->m_transform.get())) << "no fade";
        EXPECT_EQ(cup->GetSaveDataSize(), 1u);
        std::vector<unsigned char> record{0xAA};
        cup->GetSaveData(record);
        EXPECT_EQ(record, (std::vector<unsigned char>{0xAA, c.flags}));
    }
}

}  // namespace
}  // namespace adventuretest
