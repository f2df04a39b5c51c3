// The particle operators on a hand-built machine: operands pushed by hand,
// one operator run, the value it left (or its failure) read back. Reports
// go to a capturing failure handler.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "nblib/platform/failure.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlefunction.h"

namespace {

using Floats = std::vector<float>;
// Quiet NaN used both as an operand and as an expected result. Expected NaN components are checked
// with isnan in the comparison loop, because NaN never compares equal to itself.
float const kNaN = std::numeric_limits<float>::quiet_NaN();

// Keeps every report and status line.
class CapturingFailure : public TFailure {
public:
    // Keeps only the message text, not the line or file arguments. Tests compare whole lists of
    // messages, so both the order and the count of reports matter.
    void Failure(char const* message, int, char const*) override { failures.push_back(message); }
    // Status lines are stored apart from failures; the debug test reads them to check its
    // formatted output.
    void Status(char const* text) override { statuses.push_back(text); }
    std::vector<std::string> failures;
    std::vector<std::string> statuses;
};

// A two-float data source, as owners register them.
class TwoFloats : public TParticleFunction {
public:
    // Reports a width of two floats whatever it is passed, matching the two values Process pushes.
    int GetReturnSize(int, unsigned char const*) override { return 2; }
    bool Process(TParticleState&, TParticleMachineState& machine) override
    {
        float const v[2] = {7.0f, 8.0f};
        // Returns Push's result, so the source fails rather than overrunning when the stack has no
        // room.
        return machine.Push(v, 2);
    }
};

// One stack, one particle of ten floats (0, 1, 2, ... 9), and the system
// that owns the data sources.
class Machine {
public:
    // The system is null unless a test needs registered data sources. Negative bases then have
    // nothing to resolve against, which is why "newindex of a data source fails" in the table.
    explicit Machine(TLuaParticleSystem* system = nullptr)
    {
        // Each Machine starts from an empty stack, so values left by an earlier run cannot leak
        // into a later case.
        stack.Clear();
        // Each float holds its own index, so a read shows which slot it came from. For example,
        // "index 3 at base 0" returning 2 shows the index is counted from 1.
        for (int i = 0; i < 10; ++i)
            floats[i] = static_cast<float>(i);
        // The particle borrows this object's array. A test that swaps in another buffer, as the
        // wide-offset test does, must keep that buffer alive while the Machine is used.
        particle.mParticle = floats;
        // Only 10 of the 16 floats belong to the particle. The zeroed tail lets a test see whether
        // an out-of-range write landed anyway.
        particle.mFloatCount = 10;
        // 50 elapsed is what fAge returns. It is also why fTimeScale turns {10, 20} into {0.5, 1}:
        // each component times 0.05.
        particle.mElapsed = 50;
        machine.mSystem = system;
        machine.mStack = &stack;
    }

    void Push(Floats const& v)
    {
        // Writing starts from the committed depth. ASSERT_TRUE here only returns from this helper,
        // so the calling test carries on after a failed push.
        machine.mTop = machine.mSavedTop;
        ASSERT_TRUE(machine.Push(v.data(), static_cast<int>(v.size())));
    }

    // Runs the operator over the top count values, as the run loop does.
    bool Run(TParticleFunction& op, int count)
    {
        // Refuses when fewer values are committed than the operator needs, without calling
        // Process. This is the case the stream test expects to fail.
        if (count > machine.mSavedTop)
            return false;
        // Points mTop at the first operand so that the operator reads its operands and writes its
        // result over them. With two operands at depth 2, mTop becomes 0, and one pushed result
        // leaves it at 1.
        machine.mTop = static_cast<unsigned char>(machine.mSavedTop - count);
        machine.mCount = static_cast<unsigned char>(count);
        if (!op.Process(particle, machine))
            return false;
        // The new top is committed only on success. After a failure mSavedTop keeps its old value,
        // so the operands stay on the stack and later tests reset it by hand.
        machine.mSavedTop = machine.mTop;
        return true;
    }

    // The value on the top of the stack.
    Floats Top() const
    {
        // Values sit flat in mValues, located by per-slot offsets and widths. This reads the last
        // committed slot and is only meaningful when the stack holds at least one value.
        int const slot = machine.mSavedTop - 1;
        float const* v = &stack.mValues[stack.mOffsets[slot]];
        return Floats(v, v + stack.mWidths[slot]);
    }

    TParticleStack stack;
    TParticleState particle;
    TParticleMachineState machine;
    float floats[16] = {};
};

struct OperatorCase {
    char const* what;
    TParticleFunctionFactory factory;
    // Operands are pushed bottom first, and their number is the count passed to Run.
    std::vector<Floats> operands;
    bool ok;
    Floats result;  // empty: the operator pushes nothing
};

// Lets gtest print a case by its description instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, OperatorCase const& c) { return out << c.what; }

class OperatorTable : public testing::TestWithParam<OperatorCase> {
protected:
    // The error handler is shared by the whole particle system. It is removed in TearDown so that
    // no later report goes to this fixture's member after it is destroyed.
    void SetUp() override { TLuaParticleSystem::SetErrorHandler(&failures); }
    void TearDown() override { TLuaParticleSystem::SetErrorHandler(nullptr); }
    CapturingFailure failures;
};

TEST_P(OperatorTable, GivesItsValueOrFails)
{
    OperatorCase const& c = GetParam();
    Machine m;
    for (Floats const& operand : c.operands)
        m.Push(operand);
    // Depth after the pushes. A successful operator with a result leaves depth - count + 1, and
    // one without a result leaves depth - count.
    int const depth = m.machine.mSavedTop;
    std::unique_ptr<TParticleFunction> op(c.factory());
    int const count = static_cast<int>(c.operands.size());
    ASSERT_EQ(m.Run(*op, count), c.ok);
    if (!c.ok)
        return;
    if (c.result.empty()) {
        EXPECT_EQ(m.machine.mSavedTop, depth - count);
        return;
    }
    EXPECT_EQ(m.machine.mSavedTop, depth - count + 1);
    Floats const top = m.Top();
    ASSERT_EQ(top.size(), c.result.size());
    for (size_t i = 0; i < top.size(); ++i) {
        // Components are compared one by one so that NaN expectations can use isnan.
        if (std::isnan(c.result[i]))
            EXPECT_TRUE(std::isnan(top[i])) << i;
        else
            EXPECT_FLOAT_EQ(top[i], c.result[i]) << i;
    }
}

// Expected value when a nonzero number is divided by zero.
float const kInf = std::numeric_limits<float>::infinity();

// Worked cases: vindex truncates 2.9 to 2 and returns the second component, 5. index adds the
// 1-based index to the base, so base 5 with index 5 reads float 5 + 5 - 1 = 9. fExpire treats NaN
// as nonzero. fAlpha accepts three or four components but not two.
INSTANTIATE_TEST_SUITE_P(
    Particles, OperatorTable,
    testing::Values(
        OperatorCase{"add of two 3-wide values is 3 wide", &FAddDynamicCreate, {{1, 2, 3}, {10, 20, 30}}, true, {11, 22, 33}},
        OperatorCase{"sub", &FSubDynamicCreate, {{5, 5}, {1, 2}}, true, {4, 3}},
        OperatorCase{"add takes exactly two", &FAddDynamicCreate, {{1}, {2}, {3}}, false, {}},
        OperatorCase{"mul by a scalar", &FMulDynamicCreate, {{1, 2}, {3}}, true, {3, 6}},
        OperatorCase{"mul of two 2-wide values fails", &FMulDynamicCreate, {{1, 2}, {3, 4}}, false, {}},
        OperatorCase{"div by zero is infinite", &FDivDynamicCreate, {{1, -1}, {0}}, true, {kInf, -kInf}},
        OperatorCase{"unm flips every sign", &FUnmDynamicCreate, {{1, -2, 0}}, true, {-1, 2, -0.0f}},
        OperatorCase{"lt", &FLtDynamicCreate, {{1}, {2}}, true, {1}},
        OperatorCase{"lt of a 2-wide value fails", &FLtDynamicCreate, {{1, 1}, {2}}, false, {}},
        OperatorCase{"le of equals", &FLeDynamicCreate, {{2}, {2}}, true, {1}},
        OperatorCase{"le of NaN is 0", &FLeDynamicCreate, {{kNaN}, {1}}, true, {0}},
        OperatorCase{"vindex 1 is the first component", &FVIndexDynamicCreate, {{4, 5, 6}, {1}}, true, {4}},
        OperatorCase{"vindex 0 fails", &FVIndexDynamicCreate, {{4, 5, 6}, {0}}, false, {}},
        OperatorCase{"vindex one past the width fails", &FVIndexDynamicCreate, {{4, 5, 6}, {4}}, false, {}},
        OperatorCase{"vindex cuts fractions", &FVIndexDynamicCreate, {{4, 5, 6}, {2.9f}}, true, {5}},
        OperatorCase{"index 3 at base 0 reads float 2", &FIndexDynamicCreate, {{0}, {3}}, true, {2}},
        OperatorCase{"index past a member reads the next", &FIndexDynamicCreate, {{5}, {5}}, true, {9}},
        OperatorCase{"index of a 2-wide base fails", &FIndexDynamicCreate, {{0, 0}, {1}}, false, {}},
        OperatorCase{"newindex writes and gives x", &FNewIndexDynamicCreate, {{2}, {2}, {42}}, true, {42}},
        OperatorCase{"newindex of a data source fails", &FNewIndexDynamicCreate, {{-1}, {1}, {42}}, false, {}},
        OperatorCase{"newindex below 1 fails", &FNewIndexDynamicCreate, {{2}, {0}, {42}}, false, {}},
        OperatorCase{"assign pushes nothing", &FAssignDynamicCreate, {{7, 8}, {2}, {2}}, true, {}},
        OperatorCase{"assign to a negative offset fails", &FAssignDynamicCreate, {{7, 8}, {-1}, {2}}, false, {}},
        OperatorCase{"assign past the particle fails", &FAssignDynamicCreate, {{7, 8}, {9}, {2}}, false, {}},
        OperatorCase{"fTimeScale at 50 ms", &FTimeScaleDynamicCreate, {{10, 20}}, true, {0.5f, 1}},
        OperatorCase{"fAge", &FAgeDynamicCreate, {}, true, {50}},
        OperatorCase{"fAge takes no operand", &FAgeDynamicCreate, {{1}}, false, {}},
        OperatorCase{"fExpire(0)", &FExpireDynamicCreate, {{0}}, true, {0}},
        OperatorCase{"fExpire(1)", &FExpireDynamicCreate, {{1}}, true, {1}},
        OperatorCase{"fExpire(NaN) expires", &FExpireDynamicCreate, {{kNaN}}, true, {1}},
        OperatorCase{"fVec joins one-float values", &FVecDynamicCreate, {{1}, {2}}, true, {1, 2}},
        OperatorCase{"fVec() fails", &FVecDynamicCreate, {}, false, {}},
        OperatorCase{"fVec of five fails", &FVecDynamicCreate, {{1}, {2}, {3}, {4}, {5}}, false, {}},
        OperatorCase{"fDistance", &FDistanceDynamicCreate, {{0, 0}, {3, 4}}, true, {5}},
        OperatorCase{"fAlpha replaces a colour's alpha", &FAlphaDynamicCreate, {{1, 2, 3, 4}, {0.5f}}, true, {1, 2, 3, 0.5f}},
        OperatorCase{"fAlpha appends to a 3-wide colour", &FAlphaDynamicCreate, {{1, 2, 3}, {0.5f}}, true, {1, 2, 3, 0.5f}},
        OperatorCase{"fAlpha of a 2-wide value fails", &FAlphaDynamicCreate, {{1, 2}, {0.5f}}, false, {}},
        OperatorCase{"fRange(a, a) is a", &FRangeDynamicCreate, {{3, 4}, {3, 4}}, true, {3, 4}},
        OperatorCase{"fRange of unequal widths fails", &FRangeDynamicCreate, {{3, 4}, {3}}, false, {}},
        OperatorCase{"fPick of one", &FPickDynamicCreate, {{6, 7}}, true, {6, 7}},
        OperatorCase{"fPick of none fails", &FPickDynamicCreate, {}, false, {}},
        OperatorCase{"fFade(t, 5) is 5", &FFadeDynamicCreate, {{300}, {5}}, true, {5}},
        OperatorCase{"fFade without a value fails", &FFadeDynamicCreate, {{300}}, false, {}},
        OperatorCase{"f2dRotation(0)", &F2dRotationDynamicCreate, {{0}}, true, {1, 0}},
        OperatorCase{"f2dRadius's second operand must be 2 wide", &F2dRadiusDynamicCreate, {{5}, {1}}, false, {}},
        OperatorCase{"f2dRadius with no operand fails", &F2dRadiusDynamicCreate, {}, false, {}},
        OperatorCase{"fDebug pushes nothing", &FDebugDynamicCreate, {{1, 2}, {3}}, true, {}}));

// assign writes the 2-wide value {7, 8} at offset 2, so floats 2 and 3 change and float 4 keeps
// its own index.
TEST(ParticleOperators, WriteIntoTheParticle)
{
    Machine m;
    std::unique_ptr<TParticleFunction> assign(FAssignDynamicCreate());
    m.Push({7, 8});
    m.Push({2});
    m.Push({2});
    ASSERT_TRUE(m.Run(*assign, 3));
    EXPECT_EQ(m.floats[2], 7);
    EXPECT_EQ(m.floats[3], 8);
    EXPECT_EQ(m.floats[4], 4);  // the next member is untouched

    std::unique_ptr<TParticleFunction> newindex(FNewIndexDynamicCreate());
    // newindex with base 5 and index 4 writes float 5 + 4 - 1 = 8.
    m.Push({5});
    m.Push({4});
    m.Push({-3});
    ASSERT_TRUE(m.Run(*newindex, 3));
    EXPECT_EQ(m.floats[8], -3);
}

// Zero leaves the particle alive and any other value, here 2, clears the flag. The expire runs
// share one particle, so the second run sees the state the first left.
TEST(ParticleOperators, ExpireClearsTheAliveFlag)
{
    Machine m;
    std::unique_ptr<TParticleFunction> expire(FExpireDynamicCreate());
    m.Push({0});
    ASSERT_TRUE(m.Run(*expire, 1));
    EXPECT_TRUE(m.particle.mAlive);
    m.Push({2});
    ASSERT_TRUE(m.Run(*expire, 1));
    EXPECT_FALSE(m.particle.mAlive);
}

TEST(ParticleOperators, IndexOutOfRangeIsReported)
{
    CapturingFailure failures;
    TLuaParticleSystem::SetErrorHandler(&failures);
    Machine m;
    std::unique_ptr<TParticleFunction> index(FIndexDynamicCreate());
    m.Push({0});
    // Base 0 with index 11 would read float 10, outside the 10-float particle. The report names
    // the index operand, 11, not the float offset.
    m.Push({11});
    EXPECT_FALSE(m.Run(*index, 2));
    // Below 1 fails as vindex does.
    m.machine.mSavedTop = 0;
    m.Push({4});
    m.Push({0});
    EXPECT_FALSE(m.Run(*index, 2));
    std::unique_ptr<TParticleFunction> newindex(FNewIndexDynamicCreate());
    m.machine.mSavedTop = 0;
    m.Push({9});
    m.Push({3});
    // Base 9 with index 3 targets float 11, beyond the particle. The report therefore says [3],
    // the index operand.
    m.Push({1});
    EXPECT_FALSE(m.Run(*newindex, 3));
    // Float 11 lies in the Machine's spare tail, so it still being 0 shows that nothing was
    // written.
    EXPECT_EQ(m.floats[11], 0);
    // The handler is removed before the local capture goes out of scope at the end of the test.
    TLuaParticleSystem::SetErrorHandler(nullptr);
    EXPECT_EQ(failures.failures,
              (std::vector<std::string>{"Out of range parameter index [11]", "Out of range parameter index [0]",
                                        "Out of range parameter index [3]"}));
}

TEST(ParticleOperators, IndexUsesTheWholeMemberOffset)
{
    Machine m;
    std::vector<float> wide(220);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<float>(i);
    // A 220-float particle lets bases of 200 and more be used, which the 10-float default cannot
    // hold.
    m.particle.mParticle = wide.data();
    m.particle.mFloatCount = 220;
    std::unique_ptr<TParticleFunction> index(FIndexDynamicCreate());
    m.Push({200});
    m.Push({2});
    // Base 200 with index 2 reads float 201, whose value is 201.
    ASSERT_TRUE(m.Run(*index, 2));
    EXPECT_EQ(m.Top(), (Floats{201}));
    std::unique_ptr<TParticleFunction> newindex(FNewIndexDynamicCreate());
    m.Push({210});
    m.Push({1});
    m.Push({-7});
    // Base 210 with index 1 writes float 210.
    ASSERT_TRUE(m.Run(*newindex, 3));
    EXPECT_EQ(wide[210], -7);
    // Data source 130 is not registered: it fails, and no particle float is read.
    m.Push({-130});
    m.Push({1});
    EXPECT_FALSE(m.Run(*index, 2));
}

TEST(ParticleOperators, DataSourcesRunInPlaceOfMembers)
{
    CapturingFailure failures;
    TLuaParticleSystem::SetErrorHandler(&failures);
    TLuaParticleSystem system;
    TwoFloats source;
    // The first registered source gets id -1, and a member base of -1 then selects it.
    ASSERT_EQ(system.RegisterDataSource("dPair", &source), -1);
    Machine m(&system);

    FGetParticleParam get(-1, 2);
    m.machine.mCount = 0;
    // Reads the whole width of source -1 with no operands, pushing the source's (7, 8).
    ASSERT_TRUE(m.Run(get, 0));
    EXPECT_EQ(m.Top(), (Floats{7, 8}));

    std::unique_ptr<TParticleFunction> index(FIndexDynamicCreate());
    m.Push({-1});
    m.Push({2});
    // Index 2 into the source gives its second float, 8.
    ASSERT_TRUE(m.Run(*index, 2));
    EXPECT_EQ(m.Top(), (Floats{8}));

    m.Push({-1});
    m.Push({3});
    // Index 3 exceeds the source's width of 2. The report names the source, and it is the only
    // report so far.
    EXPECT_FALSE(m.Run(*index, 2));
    ASSERT_EQ(failures.failures.size(), 1u);
    EXPECT_EQ(failures.failures[0], "Out of range parameter index [3] when indexing dPair");

    // A source that was never registered fails without reading anything.
    FGetParticleParam unknown(-2, 2);
    // Id -2 was never registered, so both the direct read and the indexed read below fail.
    EXPECT_FALSE(m.Run(unknown, 0));
    m.Push({-5});
    m.Push({1});
    EXPECT_FALSE(m.Run(*index, 2));
    TLuaParticleSystem::SetErrorHandler(nullptr);
}

TEST(ParticleOperators, MembersBeyondTheParticleFail)
{
    Machine m;
    // With 6 floats, a member at 4 of width 2 covers floats 4 and 5 and fits. A member at 5 of
    // width 4 would need floats 5 to 8 and fails.
    m.particle.mFloatCount = 6;
    FGetParticleParam inside(4, 2);
    EXPECT_TRUE(m.Run(inside, 0));
    FGetParticleParam beyond(5, 4);
    EXPECT_FALSE(m.Run(beyond, 0));
}

TEST(ParticleOperators, CyclesCountAcrossEvaluations)
{
    struct {
        TParticleFunctionFactory factory;
        Floats expected;
    } const cycles[] = {
        {&FOpenCycleDynamicCreate, {0, 0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f}},
        {&FClosedCycleDynamicCreate, {0, 1.0f / 3, 2.0f / 3, 1, 0, 1.0f / 3, 2.0f / 3, 1}},
    };
    for (auto const& cycle : cycles) {
        std::unique_ptr<TParticleFunction> op(cycle.factory());
        Floats got;
        for (size_t i = 0; i < cycle.expected.size(); ++i) {
            Machine m;  // a fresh particle each time: the counter is the object's
            m.Push({0});
            m.Push({1});
            m.Push({4});
            ASSERT_TRUE(m.Run(*op, 3));
            got.push_back(m.Top()[0]);
        }
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], cycle.expected[i]) << op->GetTypeName() << " step " << i;
    }
    Machine m;
    std::unique_ptr<TParticleFunction> op(FOpenCycleDynamicCreate());
    // A 2-wide first operand is rejected.
    m.Push({0, 0});
    m.Push({1});
    m.Push({4});
    EXPECT_FALSE(m.Run(*op, 3));
}

TEST(ParticleOperators, FadeWalksItsKeyFrames)
{
    std::unique_ptr<TParticleFunction> fade(FFadeDynamicCreate());
    struct {
        float t;
        float value;
    } const ladder[] = {{-5, 0}, {kNaN, 0}, {0, 0}, {50, 0.5f}, {100, 1}, {150, 0.5f}, {200, 0}, {1000, 0}};
    for (auto const& step : ladder) {
        Machine m;
        // Operands are t, then value 0, duration 100, value 1, duration 100, value 0. t = 50 is
        // halfway up (0.5), t = 150 halfway down (0.5). Negative t and NaN give the first value,
        // and anything past 200 gives the last.
        for (float v : {step.t, 0.0f, 100.0f, 1.0f, 100.0f, 0.0f})
            m.Push({v});
        ASSERT_TRUE(m.Run(*fade, 6));
        EXPECT_FLOAT_EQ(m.Top()[0], step.value) << "t = " << step.t;
    }
    // Two-component values, and a list that ends with a duration holds its
    // last value.
    struct {
        float t;
        Floats value;
    } const pairs[] = {{0, {0, 10}}, {500, {0.5f, 5}}, {1000, {1, 0}}, {5000, {1, 0}}};
    for (auto const& step : pairs) {
        Machine m;
        m.Push({step.t});
        // {0, 10} moves to {1, 0} over 1000, and the trailing 1000 holds {1, 0}, so t = 5000 still
        // gives {1, 0}.
        m.Push({0, 10});
        m.Push({1000});
        m.Push({1, 0});
        m.Push({1000});
        ASSERT_TRUE(m.Run(*fade, 5));
        EXPECT_EQ(m.Top(), step.value) << "t = " << step.t;
    }
}

TEST(ParticleOperators, DebugReportsItsOperands)
{
    CapturingFailure failures;
    TLuaParticleSystem::SetErrorHandler(&failures);
    Machine m;
    m.Push({9});
    m.Push({1, 2});
    m.Push({3});
    std::unique_ptr<TParticleFunction> debug(FDebugDynamicCreate());
    // Runs over only the top two values, so the 9 below is neither printed nor consumed. It is the
    // 1 left at depth.
    ASSERT_TRUE(m.Run(*debug, 2));
    TLuaParticleSystem::SetErrorHandler(nullptr);
    EXPECT_EQ(m.machine.mSavedTop, 1);
    ASSERT_EQ(failures.statuses.size(), 1u);
    // Each value is printed in parentheses with six-decimal components, followed by a space.
    EXPECT_EQ(failures.statuses[0], "Particle Values: (1.000000,2.000000) (3.000000) ");
}

TEST(ParticleOperators, RandomOperatorsStayInRange)
{
    std::unique_ptr<TParticleFunction> radius(F2dRadiusDynamicCreate());
    std::unique_ptr<TParticleFunction> range(FRangeDynamicCreate());
    std::unique_ptr<TParticleFunction> pick(FPickDynamicCreate());
    int picked[3] = {0, 0, 0};
    // 300 rounds with three choices expect about 100 picks each, so a floor of 50 allows for
    // chance while still catching a skipped choice.
    for (int i = 0; i < 300; ++i) {
        Machine m;
        m.Push({5});
        m.Push({1, 1});
        ASSERT_TRUE(m.Run(*radius, 2));
        Floats const p = m.Top();
        // Only the distance from the origin is checked; it must be the first operand, 5.
        EXPECT_NEAR(std::hypot(p[0], p[1]), 5.0, 1e-4);

        m.Push({-1});
        m.Push({1});
        ASSERT_TRUE(m.Run(*range, 2));
        EXPECT_GE(m.Top()[0], -1);
        EXPECT_LT(m.Top()[0], 1);

        m.Push({0});
        m.Push({1});
        m.Push({2});
        ASSERT_TRUE(m.Run(*pick, 3));
        // The picked value is one of 0, 1 and 2 and is used directly as a counter index.
        picked[static_cast<int>(m.Top()[0])]++;
    }
    for (int count : picked)
        EXPECT_GT(count, 50);
}

TEST(ParticleOperators, PushesStayInsideTheStack)
{
    Machine m;
    float const wide[255] = {};
    // 1020 floats: four values of 255.
    for (int i = 0; i < 4; ++i) {
        m.machine.mTop = m.machine.mSavedTop;
        // Four 255-float values fill 1020 floats, and one more float is refused.
        ASSERT_TRUE(m.machine.Push(wide, 255)) << i;
    }
    m.machine.mTop = m.machine.mSavedTop;
    EXPECT_FALSE(m.machine.Push(wide, 1));
    // 255 slots.
    Machine slots;
    for (int i = 0; i < 255; ++i) {
        slots.machine.mTop = slots.machine.mSavedTop;
        // The stack holds 255 slots however narrow each value is, so the 256th push fails.
        ASSERT_TRUE(slots.machine.Push(1.0f)) << i;
    }
    slots.machine.mTop = slots.machine.mSavedTop;
    EXPECT_FALSE(slots.machine.Push(1.0f));
    // A narrower second operand at the very end reads the spare floats.
    std::unique_ptr<TParticleFunction> add(FAddDynamicCreate());
    Machine last;
    for (int i = 0; i < 3; ++i) {
        last.machine.mTop = last.machine.mSavedTop;
        ASSERT_TRUE(last.machine.Push(wide, 255));
    }
    // 765 + 254 floats leaves exactly one float for the scalar {2}, which fills the stack to 1020.
    last.Push(Floats(254, 1.0f));
    last.Push({2});
    EXPECT_TRUE(last.Run(*add, 2));
}

TEST(ParticleOperators, StreamsFailWhenOperandsAreMissing)
{
    // Two instructions: push 1.0, then add over two values. Only one value exists, so the run
    // fails.
    TLuaParticleSystem::Stream stream(2);
    stream[0].mFunction = std::make_shared<FPush<float>>(1.0f);
    stream[1].mFunction.reset(FAddDynamicCreate());
    stream[1].mCount = 2;
    Machine m;
    EXPECT_FALSE(TLuaParticleSystem::RunStream(stream, m.particle, m.machine));
    TLuaParticleSystem::PInstruction const first = stream[0];
    // A second push of 1.0 in front gives add its two operands, leaving 2.
    stream.insert(stream.begin(), first);
    EXPECT_TRUE(TLuaParticleSystem::RunStream(stream, m.particle, m.machine));
    EXPECT_EQ(m.Top(), (Floats{2}));
}

TEST(ParticleOperators, ClassIdentity)
{
    std::unique_ptr<TParticleFunction> op(FAssignDynamicCreate());
    EXPECT_STREQ(op->GetTypeName(), "FAssign");
    EXPECT_TRUE(op->IsKindOf(FAssign::ClassId()));
    EXPECT_TRUE(op->IsKindOf(TParticleFunction::ClassId()));
    EXPECT_FALSE(op->IsKindOf(FAdd::ClassId()));
    // The factory maps to the same class id that the class reports.
    EXPECT_EQ(nbParticleClassId(&FAssignDynamicCreate), FAssign::ClassId());
    FPush<TVec2> push(TVec2(1, 2));
    // FPush<TVec2> reports the base class's type name rather than a name of its own.
    EXPECT_STREQ(push.GetTypeName(), "TParticleFunction");
}

}  // namespace
