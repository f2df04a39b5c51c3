// The framework's particle operators on a hand-built operand stack: the
// script functions' widths and failures, fRandom's frequencies with a fixed
// seed, constant vectors and random points on paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/motion/deltatime.h"
#include "framework/screens/particlefunctions.h"
#include "nblib/render/luaparticlesystem.h"

namespace frameworktest {
namespace {

using Floats = std::vector<float>;

// One operand stack: values pushed by hand, one operator run over the top
// values as the run loop does, the value it left read back.
class Machine {
public:
    Machine()
    {
        stack.Clear();
        machine.mStack = &stack;
    }
    // mTop goes back to the saved top first, so each value lands just after the last push or the
    // last Run's result.
    void Push(Floats const& v)
    {
        machine.mTop = machine.mSavedTop;
        ASSERT_TRUE(machine.Push(v.data(), static_cast<int>(v.size())));
    }
    // Mirrors the run loop: mTop drops by count so the operator takes the top count slots as its
    // arguments and writes its result over them. pushed is measured from that base, so a result
    // replacing two arguments gives 1 and an empty result gives 0. On failure the saved top stays
    // where the pushes left it.
    bool Run(TParticleFunction& op, int count)
    {
        machine.mTop = static_cast<unsigned char>(machine.mSavedTop - count);
        machine.mCount = static_cast<unsigned char>(count);
        int const before = machine.mTop;
        if (!op.Process(particle, machine))
            return false;
        pushed = machine.mTop - before;
        machine.mSavedTop = machine.mTop;
        return true;
    }
    // Reads the slot below the saved top through the offset and width tables: the result of the
    // last Run or, with no Run yet, the last push.
    Floats Top() const
    {
        int const slot = machine.mSavedTop - 1;
        float const* v = &stack.mValues[stack.mOffsets[slot]];
        return Floats(v, v + stack.mWidths[slot]);
    }

    TParticleStack stack;
    TParticleState particle;
    TParticleMachineState machine;
    int pushed = 0;
};

// One row: the factory, its arguments pushed in order, whether Process must succeed, and the value
// it must leave.
struct Case {
    char const* name;
    TParticleFunction* (*make)();
    std::vector<Floats> args;
    bool ok;
    Floats result;  // empty: nothing pushed
};

void PrintTo(Case const& c, std::ostream* os) { *os << c.name; }

class ScriptFunctions : public testing::TestWithParam<Case> {};

TEST_P(ScriptFunctions, ResultOrFailure)
{
    Case const& c = GetParam();
    std::unique_ptr<TParticleFunction> op(c.make());
    Machine m;
    // The argument widths are kept so the width GetReturnSize predicts is checked against the
    // width the operator really produced.
    std::vector<unsigned char> sizes;
    for (Floats const& a : c.args) {
        m.Push(a);
        sizes.push_back(static_cast<unsigned char>(a.size()));
    }
    ASSERT_EQ(m.Run(*op, static_cast<int>(c.args.size())), c.ok);
    if (!c.ok)
        return;
    if (c.result.empty()) {
        EXPECT_EQ(m.pushed, 0);
        return;
    }
    EXPECT_EQ(m.pushed, 1);
    Floats const top = m.Top();
    ASSERT_EQ(top.size(), c.result.size());
    for (size_t i = 0; i < top.size(); ++i)
        EXPECT_FLOAT_EQ(top[i], c.result[i]) << i;
    EXPECT_EQ(op->GetReturnSize(static_cast<int>(sizes.size()), sizes.data()), static_cast<int>(c.result.size()));
}

// fRandom takes value, weight pairs. Weight 1 against 0 picks the first, and all-zero weights also
// give the first. An odd count fails, while no arguments or NaN weights succeed with nothing
// pushed. A zero vector normalizes to zero, not NaN.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptFunctions,
    testing::Values(
        Case{"SinOfZero", &ParticleSinDynamicCreate, {{0}}, true, {0}},
        Case{"SinOfHalfPi", &ParticleSinDynamicCreate, {{1.5707964f}}, true, {1}},
        Case{"SinOfTwoWide", &ParticleSinDynamicCreate, {{0, 1}}, false, {}},
        Case{"SinOfTwoArguments", &ParticleSinDynamicCreate, {{0}, {1}}, false, {}},
        Case{"Normalize34", &ParticleNormalizeDynamicCreate, {{3, 4}}, true, {0.6f, 0.8f}},
        Case{"NormalizeZero", &ParticleNormalizeDynamicCreate, {{0, 0}}, true, {0, 0}},
        Case{"NormalizeOneWide", &ParticleNormalizeDynamicCreate, {{1}}, false, {}},
        Case{"RandomOnlyWeighted", &ParticleRandomDynamicCreate, {{1, 2}, {1}, {3, 4}, {0}}, true, {1, 2}},
        Case{"RandomAllZero", &ParticleRandomDynamicCreate, {{1, 2}, {0}, {3, 4}, {0}}, true, {1, 2}},
        Case{"RandomSecondOnly", &ParticleRandomDynamicCreate, {{5}, {0}, {6}, {2}}, true, {6}},
        Case{"RandomOddCount", &ParticleRandomDynamicCreate, {{1}, {1}, {2}}, false, {}},
        Case{"RandomNothing", &ParticleRandomDynamicCreate, {}, true, {}},
        Case{"RandomNaNWeights", &ParticleRandomDynamicCreate, {{1}, {std::nanf("")}, {2}, {1}}, true, {}}),
    [](testing::TestParamInfo<Case> const& info) { return std::string(info.param.name); });

// Factory objects report their own names and class ids, inherit TParticleFunction's, and start
// unnamed, while ParticleVector reports its base's type name.
TEST(ParticleFunctions, IdentityAndFactories)
{
    std::unique_ptr<TParticleFunction> sin(ParticleSinDynamicCreate());
    std::unique_ptr<TParticleFunction> normalize(ParticleNormalizeDynamicCreate());
    std::unique_ptr<TParticleFunction> random(ParticleRandomDynamicCreate());
    EXPECT_STREQ(sin->GetTypeName(), "ParticleSin");
    EXPECT_STREQ(normalize->GetTypeName(), "ParticleNormalize");
    EXPECT_STREQ(random->GetTypeName(), "ParticleRandom");
    EXPECT_TRUE(sin->IsKindOf(ParticleSin::ClassId()));
    EXPECT_TRUE(sin->IsKindOf(TParticleFunction::ClassId()));
    EXPECT_FALSE(sin->IsKindOf(ParticleRandom::ClassId()));
    EXPECT_EQ(sin->mName.length(), 0u);
    ParticleVector vector;
    EXPECT_STREQ(vector.GetTypeName(), "TParticleFunction");
}

TEST(ParticleFunctions, RandomFollowsTheWeightsWithAFixedSeed)
{
    ParticleRandom random;
    // One seeded object serves every draw, so the draws follow on from each other.
    random.Random().Seed(1234);
    int b = 0;
    int const draws = 4000;
    for (int i = 0; i < draws; ++i) {
        Machine m;
        m.Push({10});
        m.Push({1});
        m.Push({20});
        m.Push({3});
        ASSERT_TRUE(m.Run(random, 4));
        Floats const top = m.Top();
        ASSERT_EQ(top.size(), 1u);
        ASSERT_TRUE(top[0] == 10 || top[0] == 20);
        b += top[0] == 20;
    }
    // Weights 1 and 3 give 20 three times in four. Over 4000 draws the standard deviation is about
    // 0.007, so 0.03 allows for more than four of them.
    EXPECT_NEAR(static_cast<double>(b) / draws, 0.75, 0.03);
}

TEST(ParticleFunctions, RandomObjectsOfOneTickDrawTheSameSequence)
{
    DeltaTime* time = new DeltaTime();
    time->m_now = 4321;
    ParticleRandom a;
    ParticleRandom b;
    // Objects made in the same tick draw the same sequence, the one a TRandom seeded with the
    // tick's time, 4321, gives.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a.Random().Rand32(), b.Random().Rand32());
    TRandom reference;
    reference.Seed(4321);
    ParticleRandom c;
    EXPECT_EQ(c.Random().Rand32(), reference.Rand32());
    Singleton<DeltaTime>::Destroy();
}

TEST(ParticleFunctions, VectorYieldsItsSizeOrFails)
{
    ParticleVector v;
    EXPECT_EQ(v.m_size, 0);
    v.m_value = TVec4(5, 6, 0, 0);
    // 0 is no value, and 5 and 255 exceed the four components of a TVec4, so each fails rather
    // than pushing.
    for (int size : {0, 5, 255}) {
        v.m_size = static_cast<uint8_t>(size);
        Machine m;
        EXPECT_FALSE(m.Run(v, 0)) << size;
    }
    v.m_size = 2;
    Machine m;
    ASSERT_TRUE(m.Run(v, 0));
    EXPECT_EQ(m.Top(), (Floats{5, 6}));
    EXPECT_EQ(v.GetReturnSize(0, nullptr), 2);
    // The owner's new value is seen by the next evaluation.
    v.m_value = TVec4(1, 2, 3, 4);
    v.m_size = 4;
    Machine m2;
    ASSERT_TRUE(m2.Run(v, 0));
    EXPECT_EQ(m2.Top(), (Floats{1, 2, 3, 4}));
}

TEST(ParticleFunctions, VectorSizeNeverWrapsIntoTheValidRange)
{
    // Sizes up to 255 pass unchanged, even invalid ones, and larger ones clamp to 255. A plain
    // cast would turn 257 into 1 and 260 into 4, both valid.
    EXPECT_EQ(ParticleVector::SizeFor(0), 0);
    EXPECT_EQ(ParticleVector::SizeFor(4), 4);
    EXPECT_EQ(ParticleVector::SizeFor(5), 5);
    EXPECT_EQ(ParticleVector::SizeFor(257), 255);
    EXPECT_EQ(ParticleVector::SizeFor(260), 255);
}

TEST(ParticleFunctions, PathFromTextBuildsTheTable)
{
    // Segments of length 10 and 10, normalised by the total 20, give the table 0, 0.5, 1.
    // PointAt(0.75) is halfway along the second segment, (10, 5), and 0.5 is exactly the shared
    // corner.
    ParticlePathRandom path;
    path.Initialize(str("{0,0,10,0,10,10,"));
    ASSERT_EQ(path.Points().size(), 3u);
    EXPECT_EQ(path.Points()[2].x, 10);
    EXPECT_EQ(path.Points()[2].y, 10);
    EXPECT_EQ(path.Cumulative(), (std::vector<float>{0, 0.5f, 1}));
    TVec2 p = path.PointAt(0.75f);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 5);
    p = path.PointAt(0.5f);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 0);
    p = path.PointAt(0.0f);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    p = path.PointAt(0.25f);
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 0);
}

TEST(ParticleFunctions, PathTextWithoutTheLastCommaEnds)
{
    // A number counts only when a comma follows it, and a point only when both its x and y count,
    // so "{1,2,3" gives (1,2).
    struct TextCase {
        char const* text;
        std::vector<float> xy;
    };
    TextCase const cases[] = {
        {"{0,0,10,0,10,10,", {0, 0, 10, 0, 10, 10}},
        {"{0,0,10,0,10,10", {0, 0, 10, 0}},  // the last y has no comma: dropped with its x
        {"{0,0,10,0,10,10,}", {0, 0, 10, 0, 10, 10}},
        {"{1,2,3", {1, 2}},
        {"{", {}},
        {"", {}},
    };
    for (TextCase const& c : cases) {
        std::vector<TVec2> const points = ParticlePathRandom::ParsePoints(str(c.text));
        std::vector<float> xy;
        for (TVec2 const& p : points) {
            xy.push_back(p.x);
            xy.push_back(p.y);
        }
        EXPECT_EQ(xy, c.xy) << c.text;
    }
}

TEST(ParticleFunctions, ShortAndZeroLengthPathsGiveTheirFirstPoint)
{
    // With no points the answer is (0, 0). With one point, or all points equal so the total length
    // is zero, it is the first point for every u, with no NaN.
    struct PathCase {
        std::vector<TVec2> points;
        TVec2 expected;
    };
    PathCase const cases[] = {
        {{}, TVec2(0, 0)},
        {{TVec2(3, 4)}, TVec2(3, 4)},
        {{TVec2(3, 4), TVec2(3, 4), TVec2(3, 4)}, TVec2(3, 4)},
    };
    for (PathCase const& c : cases) {
        ParticlePathRandom path;
        path.Initialize(c.points);
        for (float u : {0.0f, 0.3f, 0.999f}) {
            TVec2 const p = path.PointAt(u);
            EXPECT_EQ(p.x, c.expected.x);
            EXPECT_EQ(p.y, c.expected.y);
        }
        Machine m;
        ASSERT_TRUE(m.Run(path, 0));
        Floats const top = m.Top();
        EXPECT_FALSE(std::isnan(top[0]) || std::isnan(top[1]));
    }
    // A repeated point inside a path: no NaN either.
    ParticlePathRandom path;
    path.Initialize({TVec2(0, 0), TVec2(0, 0), TVec2(10, 0)});
    // Steps of 0.125 are exact in float, so u takes eight values, 0 to 0.875.
    for (float u = 0; u < 1; u += 0.125f)
        EXPECT_FALSE(std::isnan(path.PointAt(u).x)) << u;
}

TEST(ParticleFunctions, PathPointsAreUniformAlongTheLength)
{
    ParticlePathRandom path;
    // Lengths 30 and 10 put three quarters of uniform points on the first segment, where y is 0
    // and x is below 30, the corner excluded. Over 2000 draws the deviation is about 0.01.
    path.Initialize({TVec2(0, 0), TVec2(30, 0), TVec2(30, 10)});
    path.Random().Seed(99);
    int onFirst = 0;
    for (int i = 0; i < 2000; ++i) {
        Machine m;
        ASSERT_TRUE(m.Run(path, 0));
        Floats const top = m.Top();
        ASSERT_EQ(top.size(), 2u);
        onFirst += top[1] == 0 && top[0] < 30;
    }
    EXPECT_NEAR(onFirst / 2000.0, 0.75, 0.04);
}

TEST(ParticleFunctions, RegisteredByNameInADescription)
{
    TLuaParticleSystem system;
    // Only names the framework knows register, and fCos is not one. The stored function is found
    // again under its name.
    EXPECT_TRUE(RegisterFrameworkParticleFunction(system, str("fSin")));
    EXPECT_TRUE(RegisterFrameworkParticleFunction(system, str("fNormalize")));
    EXPECT_TRUE(RegisterFrameworkParticleFunction(system, str("fRandom")));
    EXPECT_FALSE(RegisterFrameworkParticleFunction(system, str("fCos")));
    std::shared_ptr<TParticleFunction> f = system.GetParticleFunction(str("fNormalize"));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->IsKindOf(ParticleNormalize::ClassId()));
}

}  // namespace
}  // namespace frameworktest
