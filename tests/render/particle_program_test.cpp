// Compiled streams against the operator objects: every description of the
// table runs in two systems, one compiled where it can be and one always
// interpreted, with the shared generator reseeded alike before each step;
// after every frame the two pools must hold the same bits, the same live
// particles in the same order. The table also says which streams the
// compiler must take, so that the comparison is not between two
// interpreted runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "nblib/base/random.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlecollection.h"
#include "nblib/render/particleprogram.h"

namespace {

struct Case {
    char const* name;
    char const* description;
    // initCompiled is checked against GetCompiledStream(false) being non-null and animCompiled
    // against GetCompiledStream(true), so a row fails if the compiler takes a stream it should
    // leave alone, or if it leaves one it should take.
    bool initCompiled;
    bool animCompiled;
};

// Members after the renderer's: pVelocity 10-11, pAge 12, pLife 13.
char const kPrefix[] =
    "SetNumParticles(60)\n"
    "pVelocity = Allocate(2)\n"
    "pAge = Allocate(1)\n"
    "pLife = Allocate(1)\n"
    "function Update(s) CreateParticles(9) end\n";

// Each row becomes its own test, named by its index. The last row is the only one that expects its
// anim stream to stay uncompiled; every other row expects both streams compiled.
Case const kCases[] = {
    {"the benchmark's effect",
     "pPosition:Init(Vec2(fRange(0, 800), fRange(100, 600)))\n"
     "pVelocity:Init(f2dRadius(fRange(10, 40)) + Vec2(0, -30))\n"
     "pAge:Init(fRange(0, 3000))\n"
     "pColor:Init(Color(1, 0.6, 0.2, 1))\n"
     "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
     "pAge:Anim(pAge + fAge())\n"
     "pColor:Anim(fAlpha(pColor, fFade(pAge, 1, 4000, 0)))\n"
     "pScale:Anim(fFade(pAge, 1, 4000, 0.5))\n"
     "Anim(fExpire(fLess(4000, pAge)))\n",
     true, true},
    {"embers: picks, fades over a ratio, frames that wrap, random drift",
     "pPosition:Init(Vec2(fRange(0, 640), fRange(410, 440)))\n"
     "pVelocity:Init(Vec2(fRange(-12, 12), fRange(-95, -45)))\n"
     "pLife:Init(fRange(200, 900))\n"
     "pScale:Init(fRange(0.25, 0.65))\n"
     "pColor:Init(fPick(Color(1, 1, 1, 0), Color(1, 0.8, 0.6, 0), Color(1, 0.9, 0.75, 0)))\n"
     "pFrame:Init(fRange(0, 8))\n"
     "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
     "pVelocity:Anim(pVelocity + fTimeScale(Vec2(fRange(-40, 40), -4)))\n"
     "pAge:Anim(pAge + fAge())\n"
     "pColor:Anim(fAlpha(pColor, fFade(pAge / pLife, 0, 0.1, 1, 0.5, 0.7, 0.4, 0)))\n"
     "pFrame:Anim(pFrame + fTimeScale(12))\n"
     "pFrame:Anim(pFrame - fLessEqual(8, pFrame) * 8)\n"
     "Anim(fExpire(fLess(pLife, pAge)))\n",
     true, true},
    {"a width that fails stops every particle's stream there",
     "pAge:Init(fRange(0, 100))\n"
     "pAge:Anim(pAge + fAge())\n"
     "pPosition:Anim(pPosition * Vec2(1, 2))\n"
     "pScale:Anim(pAge)\n",
     true, true},
    {"cycles count across particles and frames",
     "pScale:Init(fOpenCycle(0, 1, 4))\n"
     "pAge:Init(fClosedCycle(0, 10, 3))\n"
     "pFrame:Anim(fOpenCycle(0, 8, 5))\n"
     "pLife:Anim(fClosedCycle(pAge, 20, 4))\n",
     true, true},
    {"rotation, distance, negation, division, vectors of values",
     "pPosition:Init(Vec2(fRange(0, 800), fRange(0, 600)))\n"
     "pVelocity:Init(Vec2(fRange(-5, 5), fRange(-5, 5)))\n"
     "pAge:Init(fRange(0, 3000))\n"
     "pUp:Anim(f2dRotation(pAge / 1000))\n"
     "pScale:Anim(fDistance(pPosition, Vec2(400, 300)) / 100)\n"
     "pVelocity:Anim(-pVelocity)\n"
     "pAge:Anim(pAge + fAge())\n"
     "pColor:Anim(fVec(pAge / 4000, 0.5, fLess(pAge, 2000), 1))\n"
     "pLife:Anim(fVec(pVelocity))\n",
     true, true},
    {"an index read from the particle, out of range for some",
     "pAge:Init(fRange(0, 5))\n"
     "pFrame:Anim(CreateValue('vindex', {Vec3(5, 6, 7), pAge}))\n"
     "pScale:Anim(pScale + 1)\n",
     true, true},
    {"a value left on the stack is the particle as it was when read",
     "pAge:Init(fRange(0, 100))\n"
     "Anim(pAge)\n"
     "pAge:Anim(pAge + 100)\n"
     "pScale:Anim(fVec('x'))\n",
     true, true},
    {"members copied onto others and onto themselves",
     "pVelocity:Init(Vec2(fRange(-1, 1), fRange(-1, 1)))\n"
     "pUp:Anim(pVelocity)\n"
     "pPosition:Anim(pPosition)\n"
     "pLife:Anim(pScale)\n",
     true, true},
    {"assignments that straddle members, over their own operands",
     "pVelocity:Init(Vec2(fRange(-9, 9), fRange(-9, 9)))\n"
     "pAge:Init(fRange(0, 10))\n"
     "Anim(CreateValue('assign', {fTimeScale(pVelocity), 11, 2}))\n"
     "Anim(CreateValue('assign', {pVelocity + Vec2(1, 2), 9, 2}))\n"
     "Anim(CreateValue('assign', {-pVelocity, 10, 2}))\n",
     true, true},
    {"alpha appended to a three-wide colour, fades of vectors and open ends",
     "pAge:Init(fRange(-50, 3000))\n"
     "pColor:Anim(fAlpha(Vec3(1, 0.5, 0.25), pAge / 4000))\n"
     "pPosition:Anim(fFade(pAge, Vec2(0, 0), 1000, Vec2(100, 50), 500, Vec2(-10, 5)))\n"
     "pScale:Anim(fFade(pAge, 0, 100, 1, 100))\n"
     "pLife:Anim(fFade(pAge, 7))\n"
     "pAge:Anim(pAge + fAge())\n",
     true, true},
    {"infinities and NaN, and NaN expires",
     "pAge:Init(fRange(0, 2))\n"
     "pScale:Anim(pAge / 0)\n"
     "pLife:Anim(pAge / 0 - pAge / 0)\n"
     "Anim(fExpire(fLess(pAge, 1) / fLess(pAge, 1) - 1))\n",
     true, true},
    {"expired in the init stream, still live",
     "pAge:Init(fRange(0, 1))\n"
     "Init(fExpire(fLess(pAge, 0.5)))\n"
     "pAge:Anim(pAge + fAge())\n"
     "Anim(fExpire(fLess(500, pAge)))\n",
     true, true},
    {"radius with its second operand, pick of one",
     "pVelocity:Init(f2dRadius(5, Vec2(1, 1)))\n"
     "pScale:Init(fPick(3))\n"
     "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n",
     true, true},
    {"a narrower second operand and member indexing stay interpreted",
     "pAge:Init(fRange(0, 100))\n"
     "pPosition:Anim(pPosition + 1)\n"
     "pScale:Anim(pPosition[2] / 100)\n",
     true, false},
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter, so a failure
// names the row by its name rather than by the struct's raw bytes.
void PrintTo(Case const& c, std::ostream* out) { *out << c.name; }

class ParticleProgramTable : public ::testing::TestWithParam<Case> {};

// Returns each live particle as its offset in floats from the pool's block, so that two systems
// with different blocks can be compared by slot and order. With the prefix's 14 floats per
// particle, the particle in slot 3 gives 42.
std::vector<ptrdiff_t> LiveOrder(TLuaParticleSystem const& system)
{
    std::vector<ptrdiff_t> order;
    float const* block = system.GetParticles()->GetBlock();
    for (float const* p : system.GetParticles()->GetLive())
        order.push_back(p - block);
    return order;
}

TEST_P(ParticleProgramTable, CompiledEqualsInterpreted)
{
    Case const& c = GetParam();
    // Every row shares the prefix: a pool of 60, the three allocated members, and nine particles
    // created on each update.
    std::string const description = std::string(kPrefix) + c.description;
    TLuaParticleSystem compiled, interpreted;
    // This is set before Init. The check below, that the anim stream is null, confirms that this
    // system runs only the interpreted operators.
    interpreted.SetInterpretOnly(true);
    ASSERT_TRUE(compiled.Init(description.c_str()));
    ASSERT_TRUE(interpreted.Init(description.c_str()));
    EXPECT_EQ(compiled.GetCompiledStream(false) != nullptr, c.initCompiled);
    EXPECT_EQ(compiled.GetCompiledStream(true) != nullptr, c.animCompiled);
    EXPECT_EQ(interpreted.GetCompiledStream(true), nullptr);

    TParticleCollection const& a = *compiled.GetParticles();
    TParticleCollection const& b = *interpreted.GetParticles();
    // Equal pool sizes and widths let one byte count cover both blocks in the memcmp.
    ASSERT_EQ(a.GetPoolSize(), b.GetPoolSize());
    ASSERT_EQ(a.GetFloatsPerParticle(), b.GetFloatsPerParticle());
    // The sizes are cast to size_t before multiplying, so the product is formed in size_t rather
    // than int. With 60 particles of 14 floats each, this is 60 * 14 * 4 = 3360 bytes.
    size_t const bytes = static_cast<size_t>(a.GetPoolSize()) * static_cast<size_t>(a.GetFloatsPerParticle()) * sizeof(float);
    // Frames of different lengths, the first a zero advance; enough for the
    // pool to fill and for particles to expire and be made again.
    int const steps[] = {0, 16, 16, 33, 250, 16, 1000, 16, 700, 16, 16, 3000, 16};
    // The seed changes every step, so each frame draws different random values, while both systems
    // draw the same ones.
    unsigned int seed = 7;
    int most = 0;
    for (int ms : steps) {
        // Reseeding just before each system's update gives fRange, fPick and f2dRadius the same
        // sequence in both. Without it, the interpreted run would continue from where the compiled
        // one left the shared generator.
        TLuaParticleSystem::GetRandom().Seed(seed);
        compiled.Update(ms);
        TLuaParticleSystem::GetRandom().Seed(seed);
        interpreted.Update(ms);
        ++seed;
        // With nine made per update and a pool of 60, this peak can be at most 60. It only shows
        // that particles existed at some point.
        most = std::max(most, a.GetCount());
        // Count comes first, then order, then bits, so the first failure names the coarsest
        // difference. The memcmp compares bits, so NaN values in the same places match, where a
        // comparison with == would fail.
        ASSERT_EQ(a.GetCount(), b.GetCount()) << "after " << ms << " ms";
        ASSERT_EQ(LiveOrder(compiled), LiveOrder(interpreted)) << "after " << ms << " ms";
        ASSERT_EQ(std::memcmp(a.GetBlock(), b.GetBlock(), bytes), 0) << "after " << ms << " ms";
    }
    // Without this check, two empty pools would pass every comparison above.
    EXPECT_GT(most, 0);
}

// Rows are named by index because their names hold spaces and punctuation, which gtest does not
// allow in test names.
INSTANTIATE_TEST_SUITE_P(Descriptions, ParticleProgramTable, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<Case> const& info) { return "Case" + std::to_string(info.index); });

// The compiler follows the stream's widths: constants and member reads
// cost no step, a value computed for an assignment is computed into the
// particle, and a stream that must stop is cut where it stops.
TEST(ParticleProgram, StepsOfTheBenchmarkStream)
{
    TLuaParticleSystem system;
    // The third anim line multiplies a two-wide member by Vec2(1, 2) and the fourth copies pAge
    // into pLife. The step count below counts only what comes before the multiply.
    ASSERT_TRUE(system.Init(std::string(kPrefix).append("pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
                                                        "pAge:Anim(pAge + fAge())\n"
                                                        "pScale:Anim(pScale * Vec2(1, 2))\n"
                                                        "pLife:Anim(pAge)\n")
                                .c_str()));
    // true selects the anim stream and false the init stream, as in the table test.
    TParticleProgram const* program = system.GetCompiledStream(true);
    ASSERT_NE(program, nullptr);
    // The time scale, the add straight into pPosition, the add straight
    // into pAge; then the multiply that fails ends the program.
    EXPECT_EQ(program->GetStepCount(), 3u);
}

}  // namespace
