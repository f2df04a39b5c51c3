// Particle effects from tiny descriptions: the operators and constant inputs
// they are given, emitting then stopping, the end without particles, and
// drawing at the scene's position.
#include <gtest/gtest.h>
#include <map>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayparticle.h"
#include "framework/screens/particlefunctions.h"
#include "nblib/lua/lua.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlecollection.h"
#include "nblib/render/texture.h"
#include "nblib/script/script.h"
#include "tests/framework/adventure/adventure_fixture.h"

namespace adventuretest {
namespace {

// One particle after gWait updates; each lives while its scale, 1 at birth
// and one more every update, stays below 3.5: three updates in all.
char const kOneSpark[] =
    "'SetNumParticles(4) pScale:Init(1) Anim(fExpire(fLess(3.5, pScale))) pScale:Anim(pScale + 1) "
    "gUpdates = 0 "
    "function Update(s) gUpdates = gUpdates + 1 gWait = gWait - 1 if gWait == 0 then CreateParticles(1) end end'";

// Fixture for GameplayParticle. The helpers read and write globals of the particle system's own
// Lua state, which is separate from the test's script.
class ParticleTest : public SceneTest {
protected:
    std::unique_ptr<GameplayParticle> Particle(std::string const& own)
    {
        // Each particle built here is also put on updated, so one description per test is enough.
        std::unique_ptr<TLuaTable> table = Table(own);
        auto particle = std::make_unique<GameplayParticle>(table.get());
        updated.push_back(particle.get());
        return particle;
    }
    // A number global of the system's own script state.
    double Global(GameplayParticle& particle, char const* name)
    {
        lua_State* L = particle.m_system->GetScript()->GetState();
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
        // A nil global reads as −1, telling a missing global from one that holds 0.
        double const value = lua_isnil(L, -1) ? -1.0 : lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    bool IsFunction(GameplayParticle& particle, char const* name)
    {
        lua_State* L = particle.m_system->GetScript()->GetState();
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
        bool const function = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return function;
    }
    void SetGlobal(GameplayParticle& particle, char const* name, double value)
    {
        lua_State* L = particle.m_system->GetScript()->GetState();
        lua_pushstring(L, name);
        lua_pushnumber(L, value);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    unsigned int Live(GameplayParticle& particle) { return particle.m_system->GetParticleCount(); }
};

TEST_F(ParticleTest, BuiltRunningWithTheirOwnKeys)
{
    auto particle = Particle("{ name = 'smoke', depth = 7, script = 'SetNumParticles(1)' }");
    // A new particle starts with flags 0x03, and both end flags are false until endwithnoparticles
    // is given.
    EXPECT_EQ(particle->m_flags, 0x03);
    EXPECT_EQ(particle->m_depth, 7u);
    EXPECT_FALSE(particle->m_endWithNoParticles);
    EXPECT_FALSE(particle->m_hadParticles);
    EXPECT_TRUE(Particle("{ endwithnoparticles = true }")->m_endWithNoParticles);
    // The record is the base's flags byte, and a restore takes the bits only.
    unsigned char const saved = 0x01;
    // The saved record is one byte of flags, and restoring 0x01 replaces the whole flags value.
    particle->SetSaveData(&saved);
    EXPECT_EQ(particle->m_flags, 0x01);
    EXPECT_EQ(particle->GetSaveDataSize(), 1u);
}

TEST_F(ParticleTest, OnlyTheThreeFrameworkOperatorsAreRegistered)
{
    // Of the names listed, fSin and fRandom become functions in the particle's state. fBogus does
    // not, and fNormalize is not listed, so it stays absent.
    auto particle = Particle("{ functions = { 'fSin', 'fBogus', 'print', 'fRandom' }, script = 'SetNumParticles(1)' }");
    EXPECT_TRUE(IsFunction(*particle, "fSin"));
    EXPECT_TRUE(IsFunction(*particle, "fRandom"));
    EXPECT_FALSE(IsFunction(*particle, "fNormalize"));
    EXPECT_FALSE(IsFunction(*particle, "fBogus"));
}

TEST_F(ParticleTest, DataListsOfOneToFourNumbersOnly)
{
    testing::internal::CaptureStderr();
    auto particle = Particle(
        "{ data = { one = { 7 }, pair = { 3, 4 }, four = { 1, 2, 3, 4 }, five = { 1, 2, 3, 4, 5 },"
        " empty = {}, notalist = 5 },"
        " script = 'SetNumParticles(2) pPosition:Init(pair) function Update(s) CreateParticles(1) end' }");
    std::string const said = testing::internal::GetCapturedStderr();
    // Returns −1 when no source has the key, so a list rejected with size 0 is told apart from one
    // that was never made.
    auto counted = [&](char const* key) -> int {
        for (auto const& source : particle->m_dataSources)
            if (source->mName == str(key))
                return source->m_size;
        return -1;
    };
    EXPECT_EQ(counted("one"), 1);
    EXPECT_EQ(counted("pair"), 2);
    EXPECT_EQ(counted("four"), 4);
    EXPECT_EQ(counted("five"), 0);
    EXPECT_EQ(counted("empty"), 0);
    EXPECT_EQ(counted("notalist"), 0);
    for (auto const& source : particle->m_dataSources) {
        std::string const key = source->mName.c_str();
        TVec4 const v = source->m_value;
        // Accepted lists are padded with zeros to four values, and rejected ones are all zeros.
        // empty and notalist have no entry here, so they are not checked.
        std::map<std::string, std::vector<float>> const expected = {
            {"one", {7, 0, 0, 0}}, {"pair", {3, 4, 0, 0}}, {"four", {1, 2, 3, 4}}, {"five", {0, 0, 0, 0}}};
        auto const it = expected.find(key);
        if (it != expected.end()) {
            EXPECT_EQ((std::vector<float>{v.x, v.y, v.z, v.w}), it->second) << key;
        }
    }
    EXPECT_NE(said.find("ERROR:Particle data 'five' needs 1 to 4 numbers"), std::string::npos) << said;
    EXPECT_NE(said.find("'notalist'"), std::string::npos) << said;
    // Only the bad lists are named in the log; a valid pair is never mentioned.
    EXPECT_EQ(said.find("'pair'"), std::string::npos) << said;

    // A reader of the pair gets exactly its two numbers.
    Tick();
    ASSERT_EQ(Live(*particle), 1u);
    float const* p = particle->m_system->GetParticles()->GetLive().front();
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(p[1], 4.0f);
}

TEST_F(ParticleTest, LongDataListsDoNotWrapIntoAValidCount)
{
    // 256 numbers and more would wrap a byte count: 257 reads as 1, 300 as 44.
    for (int length : {256, 257, 300}) {
        // The list is built as a global of the test's script, and the description then refers to
        // it by name.
        std::string const fill = "long = {} for i = 1, " + std::to_string(length) + " do long[i] = i end";
        ASSERT_EQ(script->DoLuaString(str(fill.c_str())), 0);
        testing::internal::CaptureStderr();
        auto particle = Particle("{ data = { long = long }, script = 'SetNumParticles(1)' }");
        std::string const said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(particle->m_dataSources.size(), 1u);
        // Each length is rejected whole. A count kept in a byte would turn 257 into 1 and 300 into
        // 44, and both would then pass as valid.
        EXPECT_EQ(particle->m_dataSources[0]->m_size, 0) << length;
        EXPECT_EQ(particle->m_dataSources[0]->m_value.x, 0.0f) << length;
        EXPECT_NE(said.find("'long' needs 1 to 4 numbers"), std::string::npos) << said;
    }
}

TEST_F(ParticleTest, EmitsThenStopsAndEndsOnceItHadParticles)
{
    auto particle = Particle(std::string("{ endwithnoparticles = true, script = ") + kOneSpark + " }");
    // Update runs once per tick and counts gWait down, so with 3 the spark is made on the third
    // tick. It lives at scales 1, 2 and 3 and expires at 4, three ticks later.
    SetGlobal(*particle, "gWait", 3);
    Ticks(2);  // nothing emitted yet: still running
    EXPECT_EQ(particle->m_flags, 0x03);
    EXPECT_FALSE(particle->m_hadParticles);
    Tick();
    EXPECT_EQ(Live(*particle), 1u);
    EXPECT_TRUE(particle->m_hadParticles);
    Ticks(2);
    EXPECT_EQ(Live(*particle), 1u);
    EXPECT_EQ(particle->m_flags, 0x03);
    // This is the sixth tick: the spark expires, and because particles were seen and
    // endwithnoparticles is set, flags drop to 0x00.
    Tick();  // the spark dies: the effect switches itself off and hides
    EXPECT_EQ(Live(*particle), 0u);
    EXPECT_EQ(particle->m_flags, 0x00);
    Ticks(5);
    // gUpdates stays at 6 through five more ticks, so a switched-off effect is not updated.
    EXPECT_EQ(Global(*particle, "gUpdates"), 6.0);  // no more updates

    // Activated again: had particles stays set, so the first update without
    // live particles switches it off.
    particle->Activate(true);
    // Activate(true) sets only bit 0x01 here.
    EXPECT_EQ(particle->m_flags, 0x01);
    Tick();
    EXPECT_EQ(Global(*particle, "gUpdates"), 7.0);
    EXPECT_EQ(particle->m_flags, 0x00);
}

TEST_F(ParticleTest, WithoutEndWithNoParticlesItKeepsRunning)
{
    auto particle = Particle(std::string("{ script = ") + kOneSpark + " }");
    // With gWait 1 the spark appears on the first tick and is gone by the fourth. Flags stay 0x03,
    // and updates go on through all ten ticks.
    SetGlobal(*particle, "gWait", 1);
    Ticks(10);
    EXPECT_EQ(Live(*particle), 0u);
    EXPECT_TRUE(particle->m_hadParticles);
    EXPECT_EQ(particle->m_flags, 0x03);
    // A base deactivation freezes it; activation lets it go on.
    particle->Deactivate(true);
    Ticks(3);
    EXPECT_EQ(Global(*particle, "gUpdates"), 10.0);
    particle->Activate(false);
    Tick();
    EXPECT_EQ(Global(*particle, "gUpdates"), 11.0);
}

TEST_F(ParticleTest, DrawnAtTheSceneTranslationWhileVisibleAndActive)
{
    unsigned char const white[4] = {255, 255, 255, 255};
    Folder("fx");
    WriteImage("fx/dot.png", 8, 8, white);
    WriteAsset("fx/dot.lua", "SetNumParticles(1)\n"
                             "SetTexture('dot')\n"
                             "pScale:Init(2)\n"
                             "pColor:Init(Color(1, 0, 0, 1))\n"
                             "pPosition:Init(Vec2(20, 10))\n"
                             "function Update(s) if GetParticleCount() == 0 then CreateParticles(1) end end\n");
    Scan();
    // Particle textures load through the asset map.
    TTexture::RegisterLoader();
    auto particle = Particle("{ script = 'assets/fx/dot.lua' }");
    Tick();
    ASSERT_EQ(Live(*particle), 1u);
    // Scaled and rotated scene specs move it only by their translation.
    TDrawSpec scene(TVec2(100, 200), 1.0f, 3.0f);
    DrawOnBlack({particle.get()}, scene);
    // The particle at (20, 10) lands at (120, 210), shifted only by the scene's translation. (160,
    // 230) is where a factor of 3 on (20, 10) would put it, and it stays black.
    EXPECT_EQ(At(120, 210), kRedPixel);
    EXPECT_EQ(At(20, 10), kBlack);
    EXPECT_EQ(At(160, 230), kBlack);

    // The steps build on each other: step 1 also keeps step 0's change. After each, the pixel that
    // was red must be black.
    for (int step = 0; step < 2; ++step) {
        if (step == 0)
            particle->SetInvisible(false);
        else {
            particle->SetVisible(false);
            particle->Deactivate(false);
        }
        DrawOnBlack({particle.get()}, scene);
        EXPECT_EQ(At(120, 210), kBlack) << step;
    }
}

}  // namespace
}  // namespace adventuretest
