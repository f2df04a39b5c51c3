// Scenes: one scene drawn from its table on a real frame (depth order,
// entities by their flags, particles on top, a hilight mid-pulse and a
// completion crossfade), the scene record and its restores, the delays of
// the area flashes, lookups, and the scene's volume group on its sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplaylayer.h"
#include "framework/adventure/gameplayparticle.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaysound.h"
#include "framework/audio/soundeffect.h"
#include "tests/framework/adventure/scenes_fixture.h"

namespace scenestest {
namespace {

std::string const kAreaInfo =
    "areainfo = { imagemask = 'mask', timehilightfade = 160, timecompletefade = 320, alphahilightmin = 0.2 }";

class GameplaySceneTest : public ScenesTest {
protected:
    void SetUp() override
    {
        ScenesTest::SetUp();
        WriteAnimation("anims/door", {kYellow, kGreen, kBlue}, 40, 30);
        WriteMask("anims/doormask.png", 40, 30, 255);
        WriteAnimation("anims/gem", {kWhite, kRed}, 10, 10);
        WriteMask("anims/gemmask.png", 10, 10, 255);
        WritePng("images/red.png", 64, 64, [](int, int) { return kRed; });
        WritePng("fx/dot.png", 8, 8, [](int, int) { return kWhite; });
        WriteAsset("fx/dot.lua", "SetNumParticles(1)\n"
                                 "SetTexture('dot')\n"
                                 "pScale:Init(2)\n"
                                 "pColor:Init(Color(1, 0, 1, 1))\n"
                                 "pPosition:Init(Vec2(110, 100))\n"
                                 "function Update(s) if GetParticleCount() == 0 then CreateParticles(1) end end\n");
        Scan();
    }
    void TearDown() override
    {
        scenes.clear();
        ScenesTest::TearDown();
    }

    // A scene named "hall" from the Lua text of its table; the location's
    // other tables are globals of the test's script.
    GameplayScene* Scene(std::string const& table, std::string const& sceneinfo = "{}")
    {
        EXPECT_EQ(script->DoLuaString(str(("hall = " + table + "\n" + kAreaInfo +
                                           "\niteminfo = { imagemask = 'mask' }\nlayerinfo = {}\n"
                                           "playlists = { hall = {} }\nplaylistinfo = {}\nsceneinfo = " +
                                           sceneinfo)
                                              .c_str())),
                  0);
        std::unique_ptr<TLuaTable> t[7];
        char const* names[7] = {"hall", "iteminfo", "areainfo", "playlists", "playlistinfo", "layerinfo", "sceneinfo"};
        for (int i = 0; i < 7; ++i)
            t[i].reset(script->GetGlobalTable(str(names[i])));
        scenes.push_back(std::make_unique<GameplayScene>(str("hall"), t[0].get(), t[1].get(), t[2].get(),
                                                         t[3].get(), t[4].get(), t[5].get(), t[6].get()));
        return scenes.back().get();
    }
    void Frame(GameplayScene* scene)
    {
        DrawOnBlack([&] {
            scene->Draw();
            scene->PostDraw();
        });
    }
    // One tick: the frame time, the scene's update, the transform manager.
    void SceneTick(GameplayScene* scene, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            time->UpdateTime(time->m_now + 16);
            scene->Update(16);
            manager2->Update();
        }
    }

    std::vector<std::unique_ptr<GameplayScene>> scenes;
};

std::string const kHall =
    "{ dialog = 'welcome',"
    "  items = { { name = 'gem', image = 'anims/gem', x = 130, y = 100, depth = 2, inventoryparts = { 1 } },"
    "            { name = 'hidden', image = 'anims/gem', x = 300, y = 100, depth = 2, inventoryparts = { 1 } } },"
    "  areas = { { name = 'door', image = 'anims/door', x = 120, y = 100, depth = 10, hasactiveframe = true,"
    "              events = {} },"
    "            { name = 'window', image = 'anims/door', x = 400, y = 300, depth = 10, hasactiveframe = true,"
    "              events = {} },"
    "            { name = 'chest', image = 'anims/door', x = 600, y = 300, depth = 10, hasactiveframe = true,"
    "              hascompletedframe = true, events = {} },"
    "            { name = 'closed', image = 'anims/door', x = 400, y = 500, depth = 10, hasactiveframe = true,"
    "              events = {} } },"
    "  layers = { { name = 'back', image = 'images/red.png', x = 70, y = 70, depth = 300 } },"
    "  particles = { { name = 'spark', script = 'assets/fx/dot.lua', depth = 1000 } } }";

TEST_F(GameplaySceneTest, DrawnInDepthOrderWithParticlesOnTop)
{
    GameplayScene* scene = Scene(kHall);
    ASSERT_EQ(scene->m_drawList.size(), 7u);
    // Deepest first: the layer (300), the areas (10), the items (2).
    EXPECT_EQ(scene->m_drawList.front(), scene->GetLayer(str("back")));
    EXPECT_EQ(scene->m_drawList.back()->m_depth, 2u);
    scene->GetItem(str("gem"))->Activate(false);
    for (char const* name : {"door", "window", "chest"})
        scene->GetArea(str(name))->Activate(false);
    SceneTick(scene);

    Frame(scene);
    EXPECT_EQ(At(75, 100), kRedPixel);     // the layer alone
    EXPECT_EQ(At(105, 88), kGreenPixel);   // the area's active look over the layer
    EXPECT_EQ(At(130, 100), 0xFFFFFFFFu);  // the item's scene look over both
    EXPECT_EQ(At(110, 100), 0xFFFF00FFu);  // the particle over all, whatever its depth
    EXPECT_EQ(At(300, 100), kBlackPixel);  // an item not activated
    EXPECT_EQ(At(400, 500), kBlackPixel);  // an inactive, hidden area
    EXPECT_EQ(At(400, 300), kGreenPixel);
    EXPECT_EQ(At(600, 300), kGreenPixel);

    // The window's hilight (yellow) pulses over its active look (green); the
    // chest crossfades from the active to the completed look (blue).
    GameplayArea* window = scene->GetArea(str("window"));
    GameplayArea* chest = scene->GetArea(str("chest"));
    chest->Complete(true, nullptr);
    SceneTick(scene, 4);
    window->ShowHilight();
    SceneTick(scene, 5);
    float const h = window->m_hilightSpec.mAlpha;
    float const a = chest->m_sprite->mDrawSpec.mAlpha;
    ASSERT_GT(h, 0.2f);
    ASSERT_LT(h, 0.8f);
    ASSERT_GT(a, 0.5f);
    ASSERT_LT(a, 0.95f);
    Frame(scene);
    TColor32 const pulse = Pixel(400, 300);
    EXPECT_NEAR(pulse.Red(), 255.0f * h, 3.0f);
    EXPECT_EQ(pulse.Green(), 255);
    // Active look opaque (a > 0.5), completed look at 2(1 - a) over it.
    float const completed = 2.0f * (1.0f - a);
    TColor32 const fade = Pixel(600, 300);
    EXPECT_NEAR(fade.Blue(), 255.0f * completed, 3.0f);
    EXPECT_NEAR(fade.Green(), 255.0f * (1.0f - completed), 3.0f);

    // Past the middle the completed look is opaque and the active one fades.
    SceneTick(scene, 6);
    Frame(scene);
    EXPECT_LT(chest->m_sprite->mDrawSpec.mAlpha, 0.5f);
    EXPECT_EQ(At(600, 300), kBluePixel);
    SceneTick(scene, 10);
    EXPECT_EQ(chest->m_flags, 0x06);
    Frame(scene);
    EXPECT_EQ(At(600, 300), kBluePixel);
}

TEST_F(GameplaySceneTest, RecordAndItsRestores)
{
    std::string const table = "{ dialog = 'welcome', items = {}, areas = {},"
                              " particles = { { script = '' }, { script = '' }, { script = '' } },"
                              " sounds = { { sounds = { 'wind' } } } }";
    GameplayScene* scene = Scene(table);
    scene->m_queuedAnimations = {4, 7};
    scene->m_particles[2]->Deactivate(false);
    scene->m_particles[2]->SetInvisible(false);
    scene->m_sounds[0]->m_flags = 0x01;
    std::vector<unsigned char> record;
    scene->GetSaveData(record);
    EXPECT_EQ(record, (std::vector<unsigned char>{1, 2, 4, 7, 3, 3, 0, 1}));
    EXPECT_EQ(scene->GetSaveDataSize(), 8u);

    // A fresh scene takes it back; the queued animations are appended.
    GameplayScene* fresh = Scene(table);
    fresh->m_queuedAnimations = {9};
    fresh->SetSaveData(record.data());
    EXPECT_STREQ(fresh->m_dialog.c_str(), "welcome");
    EXPECT_EQ(fresh->m_queuedAnimations, (std::vector<unsigned char>{9, 4, 7}));
    EXPECT_EQ(fresh->m_particles[2]->m_flags, 0);
    EXPECT_EQ(fresh->m_particles[0]->m_flags, 3);
    EXPECT_EQ(fresh->m_sounds[0]->m_flags, 1);

    // A first byte with bit 0 clear: the dialog was shown.
    GameplayScene* shown = Scene(table);
    unsigned char const seen[] = {0, 0, 3, 3, 3, 0};
    shown->SetSaveData(seen);
    EXPECT_STREQ(shown->m_dialog.c_str(), "");
    EXPECT_TRUE(shown->m_queuedAnimations.empty());
    EXPECT_EQ(shown->GetSaveDataSize(), 6u);

    // Nothing but empty lists: two bytes.
    GameplayScene* empty = Scene("{ items = {}, areas = {} }");
    record.clear();
    empty->GetSaveData(record);
    EXPECT_EQ(record, (std::vector<unsigned char>{0, 0}));
    EXPECT_EQ(empty->GetSaveDataSize(), 2u);

    // The count is one byte: 300 queued animations keep the oldest 255, and
    // the length agrees with what is written.
    empty->m_queuedAnimations.assign(300, 5);
    empty->m_queuedAnimations[0] = 1;
    record.clear();
    testing::internal::CaptureStderr();
    empty->GetSaveData(record);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("300"), std::string::npos);
    EXPECT_EQ(record.size(), 257u);
    EXPECT_EQ(record[1], 255);
    EXPECT_EQ(record[2], 1);
    EXPECT_EQ(empty->GetSaveDataSize(), 257u);
}

TEST_F(GameplaySceneTest, AreaFlashesFollowThePreDelayAndTheDelay)
{
    GameplayScene* scene = Scene("{ items = {}, areas = {"
                                 " { name = 'a', image = 'anims/door', events = {} },"
                                 " { name = 'b', image = 'anims/door', events = {} },"
                                 " { name = 'c', image = 'anims/door', events = {} } } }",
                                 "{ showareapredelay = 500, showareadelay = 250 }");
    EXPECT_EQ(scene->m_showAreaPreDelay, 500u);
    GameplayArea* a = scene->GetArea(str("a"));
    GameplayArea* b = scene->GetArea(str("b"));
    GameplayArea* c = scene->GetArea(str("c"));
    a->Activate(false);
    c->Activate(false);
    scene->ShowInteractiveAreas();
    EXPECT_EQ(b->m_flags & GameplayArea::kHilightShown, 0);
    // The first active area after 500 ms, the next active one after 750.
    SceneTick(scene, 30);  // 480 ms
    EXPECT_EQ(a->m_hilightSpec.mAlpha, 0.0f);
    SceneTick(scene, 3);  // 528
    EXPECT_GT(a->m_hilightSpec.mAlpha, 0.0f);
    EXPECT_EQ(c->m_hilightSpec.mAlpha, 0.0f);
    SceneTick(scene, 13);  // 736
    EXPECT_EQ(c->m_hilightSpec.mAlpha, 0.0f);
    SceneTick(scene, 3);  // 784
    EXPECT_GT(c->m_hilightSpec.mAlpha, 0.0f);
    EXPECT_EQ(b->m_hilightSpec.mAlpha, 1.0f);  // never touched
}

TEST_F(GameplaySceneTest, LookupsAndTheScenesVolumeGroup)
{
    GameplayScene* scene = Scene(
        "{ items = { { name = 'gem', image = 'anims/gem', inventoryparts = { 1 } } },"
        "  areas = { { name = 'door', events = {} } },"
        "  layers = { { name = 'twin', image = 'images/red.png', x = 1 },"
        "             { name = 'twin', image = 'images/red.png', x = 2 } },"
        "  particles = { { name = 'spark', script = '' } },"
        "  sounds = { { name = 'wind', sounds = { 'wind' }, groupid = 1000 },"
        "             { name = 'drip', sounds = { 'drip' } } } }",
        "{ groupid = 1001 }");
    EXPECT_EQ(scene->GetItem(str("gem")), scene->m_items[0].get());
    EXPECT_EQ(scene->GetArea(str("door")), scene->m_areas[0].get());
    EXPECT_EQ(scene->GetLayer(str("twin")), scene->m_layers[0].get());
    EXPECT_EQ(scene->GetParticle(str("spark")), scene->m_particles[0].get());
    EXPECT_EQ(scene->GetItem(str("door")), nullptr);
    EXPECT_EQ(scene->GetArea(str("")), nullptr);
    EXPECT_EQ(scene->GetLayer(str("gem")), nullptr);
    EXPECT_EQ(scene->GetParticle(str("wind")), nullptr);
    EXPECT_FALSE(scene->ActivateSound(str("thunder")));
    EXPECT_FALSE(scene->DeactivateSound(str("thunder")));
    EXPECT_TRUE(scene->DeactivateSound(str("wind")));

    // The scene's group replaces the sound's own.
    auto names = [](GameplayScene* s, int i) { return std::string(s->m_sounds[i]->m_effect->GetSoundNames()[0].c_str()); };
    EXPECT_EQ(names(scene, 0), "wind?group=1001");
    EXPECT_EQ(names(scene, 1), "drip?group=1001");
    // Without a scene group each keeps its own.
    GameplayScene* plain = Scene("{ items = {}, areas = {},"
                                 "  sounds = { { sounds = { 'wind' }, groupid = 1000 }, { sounds = { 'drip' } } } }",
                                 "{ groupid = 0 }");
    EXPECT_EQ(names(plain, 0), "wind?group=1000");
    EXPECT_EQ(names(plain, 1), "drip");
    // Sounds and particles stay out of the draw list.
    EXPECT_EQ(scene->m_drawList.size(), 4u);
}

TEST_F(GameplaySceneTest, MissingListsAreReportedAndLeftEmpty)
{
    testing::internal::CaptureStderr();
    GameplayScene* scene = Scene("{ items = { 5, { name = 'gem', image = 'anims/gem', inventoryparts = { 1 } } } }");
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("has no areas table"), std::string::npos) << log;
    EXPECT_NE(log.find("not a table"), std::string::npos) << log;
    EXPECT_EQ(scene->m_items.size(), 1u);
    EXPECT_TRUE(scene->m_areas.empty());
    EXPECT_TRUE(scene->CreateTextures());
}

}  // namespace
}  // namespace scenestest
