// Transform targets over a TDrawSpec, the easing curve and the
// eased instructions driven by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "framework/motion/instruction.h"
#include "framework/motion/transform.h"
#include "nblib/render/drawspec.h"

namespace {

// Holds the upper-left 2×2 of the draw spec's matrix, the part that scale and z rotation change.
// The position sits apart in row 2.
struct Linear2x2 {
    float m00, m01, m10, m11;
};

Linear2x2 LinearPart(TDrawSpec const& spec)
{
    auto const& m = spec.mMatrix.m;
    return {m[0][0], m[0][1], m[1][0], m[1][1]};
}

// Each entry is compared within 1e-5 rather than exactly, because a turned matrix may hold values
// slightly off 0 or ±1. name labels the failing case.
void ExpectLinear(TDrawSpec const& spec, Linear2x2 want, char const* name)
{
    Linear2x2 const got = LinearPart(spec);
    EXPECT_NEAR(got.m00, want.m00, 1e-5) << name;
    EXPECT_NEAR(got.m01, want.m01, 1e-5) << name;
    EXPECT_NEAR(got.m10, want.m10, 1e-5) << name;
    EXPECT_NEAR(got.m11, want.m11, 1e-5) << name;
}

// Each case acts on a fresh spec at (5, 6) whose own scale is initialScale. It then checks the
// stored scale and rotation against the linear part of the matrix, which can differ, as the cases
// with 0 and with the own scale show.
TEST(Transform2D, ScaleAndRotationApplyRelativelyToTheMatrix)
{
    struct Case {
        char const* name;
        float initialScale;  // the TDrawSpec's own scale before the target exists
        std::function<void(TM_Transform2D&)> act;
        TVec3 scale;
        TVec3 rotation;
        Linear2x2 matrix;
    };
    // Rotation here is in turns: 0.25 gives the quarter-turn matrix (0, -1, 1, 0) and 0.5 the half
    // turn (-1, 0, 0, -1). A stored 3 on top of the spec's own scale of 2 shows as 6 in the
    // matrix.
    std::vector<Case> const cases = {
        {"untouched", 1, [](TM_Transform2D&) {}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0, 1}},
        {"x scale on (1, 3, 1) doubles x only", 1,
         [](TM_Transform2D& t) {
             t.SetXYZscale(1, 3, 1);
             t.SetXscale(2);
         },
         {2, 3, 1}, {0, 0, 0}, {2, 0, 0, 3}},
        {"y scale", 1, [](TM_Transform2D& t) { t.SetYscale(0.5f); }, {1, 0.5f, 1}, {0, 0, 0}, {1, 0, 0, 0.5f}},
        {"z scale leaves the matrix", 1, [](TM_Transform2D& t) { t.SetZscale(4); }, {1, 1, 4}, {0, 0, 0}, {1, 0, 0, 1}},
        {"scaled to 0 stays flat", 1,
         [](TM_Transform2D& t) {
             // The matrix follows changes of the stored scale, so once x has been 0 the x column
             // stays 0, even after 2 is stored.
             t.SetXscale(0);
             t.SetXscale(2);
         },
         {2, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}},
        {"the own scale stays in", 2, [](TM_Transform2D& t) { t.SetXYZscale(TVec3(3, 1, 1)); }, {3, 1, 1},
         {0, 0, 0}, {6, 0, 0, 2}},
        {"quarter turn", 1, [](TM_Transform2D& t) { t.SetZrotation(0.25f); }, {1, 1, 1}, {0, 0, 0.25f},
         {0, -1, 1, 0}},
        {"the same rotation twice turns once", 1,
         [](TM_Transform2D& t) {
             // Setting the rotation already held turns nothing, so the matrix moves only by the
             // difference from the stored rotation.
             t.SetZrotation(0.25f);
             t.SetZrotation(0.25f);
         },
         {1, 1, 1}, {0, 0, 0.25f}, {0, -1, 1, 0}},
        {"a quarter turn and back", 1,
         [](TM_Transform2D& t) {
             // Going back to 0 undoes the quarter turn, within ExpectLinear's tolerance.
             t.SetZrotation(0.25f);
             t.SetZrotation(0);
         },
         {1, 1, 1}, {0, 0, 0}, {1, 0, 0, 1}},
        {"x and y rotation are stored only", 1,
         [](TM_Transform2D& t) {
             // The target keeps x and y rotation for its getters, but they leave the 2D matrix
             // alone.
             t.SetXrotation(0.3f);
             t.SetYrotation(0.4f);
         },
         {1, 1, 1}, {0.3f, 0.4f, 0}, {1, 0, 0, 1}},
        {"vector rotation turns by z", 1, [](TM_Transform2D& t) { t.SetXYZrotation(TVec3(1, 2, 0.5f)); },
         {1, 1, 1}, {1, 2, 0.5f}, {-1, 0, 0, -1}},
    };
    for (Case const& c : cases) {
        TDrawSpec spec(TVec2(5, 6), 1.0f, c.initialScale);
        TM_Transform2D target(spec);
        c.act(target);
        EXPECT_EQ(target.GetXYZscale(), c.scale) << c.name;
        EXPECT_EQ(target.GetXYZrotation(), c.rotation) << c.name;
        ExpectLinear(spec, c.matrix, c.name);
        // Scaling and turning never move the position.
        EXPECT_EQ(target.GetXYZ(), TVec3(5, 6, 1)) << c.name;
    }
}

// x and y are m[2][0] and m[2][1]. z reads back as set, and alpha keeps 1.5 and -0.2 as given.
TEST(Transform2D, PositionLivesInTheTranslationRowAndAlphaIsNotClamped)
{
    TDrawSpec spec;
    TM_Transform2D target(spec);
    target.SetXYZ(TVec3(10, 20, 1));
    target.SetX(11);
    EXPECT_EQ(spec.mMatrix.m[2][0], 11);
    EXPECT_EQ(spec.mMatrix.m[2][1], 20);
    target.SetZ(0);
    EXPECT_EQ(target.GetXYZ(), TVec3(11, 20, 0));
    target.SetAlpha(1.5f);
    EXPECT_EQ(spec.mAlpha, 1.5f);
    target.SetAlpha(-0.2f);
    EXPECT_EQ(target.GetAlpha(), -0.2f);
}

// The table shows that code % 4 picks x as 0, half the width or the width, and code / 4 picks y
// the same way from the height. A remainder of 3, or a quotient above 2, leaves the centre as it
// was, so 9 gives (50, 40). Every code sets the use-centre flag.
TEST(Transform2D, AnchorCodes)
{
    struct Case {
        unsigned int code;
        TVec2 centre;
    };
    Case const cases[] = {{0, {0, 0}},    {1, {50, 0}},   {2, {100, 0}},   {3, {-7, -7}}, {4, {0, 20}},
                          {5, {50, 20}},  {6, {100, 20}}, {7, {-7, -7}},   {8, {0, 40}},  {9, {50, 40}},
                          {10, {100, 40}}, {11, {-7, -7}}, {12, {-7, -7}}, {99, {-7, -7}}};
    for (Case const& c : cases) {
        TDrawSpec spec;
        spec.mCenter = TVec2(-7, -7);
        TM_Transform2D target(spec);
        target.m_width = 100;
        target.m_height = 40;
        target.SetAnchor(c.code);
        EXPECT_TRUE(spec.mFlags & kDrawUseCenter) << c.code;
        EXPECT_EQ(spec.mCenter, c.centre) << c.code;
        // Without a size every anchor is the corner.
        TM_Transform2D empty(spec);
        // The centre is reset after empty is built, so the value checked comes from
        // empty.SetAnchor alone. Codes that moved the centre before now give (0, 0).
        spec.mCenter = TVec2(-7, -7);
        empty.SetAnchor(c.code);
        EXPECT_EQ(spec.mCenter, c.centre == TVec2(-7, -7) ? TVec2(-7, -7) : TVec2(0, 0)) << c.code;
    }
}

// Ease takes the time, the start, the duration and the curve. The rows check its fraction at the
// start, halfway and the end, to half a unit in the sixth place. intro ends short of 1 and outro
// starts at 0.5, which is why the last update of a fade jumps.
TEST(Easing, TableToSixPlaces)
{
    struct Row {
        float smoothing;
        double at0, atHalf, at1;
    };
    Row const rows[] = {
        {TM_Instruction::ms_none, 0, 0.5, 1},
        {TM_Instruction::ms_intro, 0.000123, 0.047426, 0.952574},
        {TM_Instruction::ms_introOutro, 0.002473, 0.5, 0.997527},
        {TM_Instruction::ms_outro, 0.5, 0.997527, 0.999994},
    };
    for (Row const& r : rows) {
        EXPECT_NEAR(TM_Instruction::Ease(300, 300, 1000, r.smoothing), r.at0, 5e-7) << r.smoothing;
        EXPECT_NEAR(TM_Instruction::Ease(800, 300, 1000, r.smoothing), r.atHalf, 5e-7) << r.smoothing;
        EXPECT_NEAR(TM_Instruction::Ease(1300, 300, 1000, r.smoothing), r.at1, 5e-7) << r.smoothing;
    }
    // Exactly 1 is linear; anything near it is the curve.
    EXPECT_DOUBLE_EQ(TM_Instruction::Ease(250, 0, 1000, 1.0f), 0.25);
    // nextafter gives the smallest float above 1, so the linear result comes only from exact
    // equality with 1.
    EXPECT_NE(TM_Instruction::Ease(250, 0, 1000, std::nextafter(1.0f, 2.0f)), 0.25);
}

class InstructionTest : public testing::Test {
protected:
    TDrawSpec spec;
    // spec is declared first because the target is built over it.
    TM_Transform2D target{spec};
};

// The 200 ms delay shifts the timeline: 700 is 500 ms into the 1000 ms move, half of 100, and 1200
// is its end.
TEST_F(InstructionTest, LinearAbsoluteMoveWithDelay)
{
    TM_Move move(1000, TVec2(100, 0), TVec2(0, 0), false, 200, TM_Instruction::ms_none, true);
    move.Initialize(&target);
    EXPECT_TRUE(move.Update(200));
    EXPECT_EQ(target.GetXYZ(), TVec3(0, 0, 1));
    EXPECT_TRUE(move.Update(700));
    EXPECT_EQ(target.GetXYZ(), TVec3(50, 0, 1));
    EXPECT_FALSE(move.Update(1200));
    EXPECT_EQ(target.GetXYZ(), TVec3(100, 0, 1));
}

TEST_F(InstructionTest, RelativeMovesCompose)
{
    // Two relative moves on one target at once, with different curves: each
    // adds exactly its change.
    TM_Move across(1000, TVec2(100, 0), TVec2(0, 0), false, 0, TM_Instruction::ms_introOutro, false);
    TM_Move down(1000, TVec2(0, 10), TVec2(0, 0), false, 0, TM_Instruction::ms_intro, false);
    across.Initialize(&target);
    down.Initialize(&target);
    // The two moves share a duration, so both must report their end on the same 16 ms tick.
    bool running = true;
    for (unsigned int elapsed = 0; running; elapsed += 16) {
        running = across.Update(elapsed);
        EXPECT_EQ(down.Update(elapsed), running);
    }
    // y reaches 10 even though intro's curve ends near 0.95, because the last relative step adds
    // what is left.
    EXPECT_NEAR(target.GetX(), 100, 1e-4);
    EXPECT_NEAR(target.GetY(), 10, 1e-4);
    EXPECT_NEAR(target.GetZ(), 1, 1e-6);
}

TEST_F(InstructionTest, FadeEndsJumpToTheTarget)
{
    TM_Alpha outro(1000, 1, 0, 0, TM_Instruction::ms_outro, true);
    outro.Initialize(&target);
    // outro is already 0.5 at the start, so going from 0 towards 1 the alpha is 0.5 after the
    // first update.
    outro.Update(0);
    EXPECT_FLOAT_EQ(target.GetAlpha(), 0.5f);

    TM_Alpha intro(1000, 1, 0, 0, TM_Instruction::ms_intro, true);
    intro.Initialize(&target);
    // One ms before the end intro is still about 0.95. Only the update at the full duration sets
    // exactly 1 and returns false.
    EXPECT_TRUE(intro.Update(999));
    EXPECT_NEAR(target.GetAlpha(), 0.952574, 1e-3);
    EXPECT_FALSE(intro.Update(1000));
    EXPECT_EQ(target.GetAlpha(), 1.0f);

    // Relative: the last step adds what is missing, whatever the curve.
    target.SetAlpha(0.2f);
    TM_Alpha relative(1000, 1, 0, 0, TM_Instruction::ms_intro, false);
    relative.Initialize(&target);
    relative.Update(500);
    EXPECT_FALSE(relative.Update(5000));
    // The result is 0.2 plus the full change of 1.
    EXPECT_NEAR(target.GetAlpha(), 1.2f, 1e-6);
}

// With no duration, the first update after the delay ends the instruction and applies the end
// value, to the matrix as well. The relative turn adds 0.5 to 0.
TEST_F(InstructionTest, ZeroDurationEndsOnTheFirstUpdate)
{
    TM_Scale scale(0, TVec3(2, 2, 1), TVec3(1, 1, 1), 50, TM_Instruction::ms_none, true);
    scale.Initialize(&target);
    EXPECT_FALSE(scale.Update(50));
    EXPECT_EQ(target.GetXYZscale(), TVec3(2, 2, 1));
    EXPECT_EQ(spec.mMatrix.m[0][0], 2);

    TM_Rotate turn(0, TVec3(0, 0, 0.5f), TVec3(0, 0, 0), 0, TM_Instruction::ms_none, false);
    turn.Initialize(&target);
    EXPECT_FALSE(turn.Update(0));
    EXPECT_EQ(target.GetZrotation(), 0.5f);
}

TEST_F(InstructionTest, SentinelStartsAreReadAtInitialize)
{
    target.SetAlpha(0.3f);
    TM_Alpha fade(100, 1, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_none, true);
    // The start is taken at Initialize. The later 0.9 is overwritten by the held 0.3 at fraction
    // 0.
    fade.Initialize(&target);
    target.SetAlpha(0.9f);
    fade.Update(0);
    EXPECT_FLOAT_EQ(target.GetAlpha(), 0.3f);
    EXPECT_FLOAT_EQ(fade.GetStart(), 0.3f);

    // A vector is the sentinel only when every component is.
    float const s = TM_Instruction::ms_useCurrent;
    // Only x and y are the sentinel here, so the start is kept as given.
    TM_Scale partly(100, TVec3(2, 2, 1), TVec3(s, s, 5), 0, TM_Instruction::ms_none, true);
    partly.Initialize(&target);
    EXPECT_EQ(partly.GetStart(), TVec3(s, s, 5));
    TM_Scale whole(100, TVec3(2, 2, 1), TM_Instruction::ms_useCurrentTVec3, 0, TM_Instruction::ms_none, true);
    target.SetXYZscale(3, 4, 1);
    whole.Initialize(&target);
    EXPECT_EQ(whole.GetStart(), TVec3(3, 4, 1));

    target.SetXYZ(7, 8, 1);
    // The 2D start becomes a 3D one that holds the target's z.
    TM_Move move(100, TVec2(0, 0), TM_Instruction::ms_useCurrentTVec2, false, 0, TM_Instruction::ms_none, true);
    move.Initialize(&target);
    EXPECT_EQ(move.GetStart(), TVec3(7, 8, 1));
}

// A path keeps turning as it goes, but a move faces its direction only while the fraction is 0. At
// 600, the 0 set by hand is left alone.
TEST_F(InstructionTest, FaceDirectionTurnsWhileTheFractionIsZero)
{
    TM_Move move(1000, TVec2(0, 100), TVec2(0, 0), true, 0, TM_Instruction::ms_none, true);
    move.Initialize(&target);
    move.Update(0);  // fraction still 0
    EXPECT_FLOAT_EQ(target.GetZrotation(), 1.5707964f);
    target.SetZrotation(0);
    move.Update(0);
    EXPECT_FLOAT_EQ(target.GetZrotation(), 1.5707964f);
    move.Update(500);
    target.SetZrotation(0);
    move.Update(600);  // the fraction has moved on: no more turning
    EXPECT_EQ(target.GetZrotation(), 0);
}

}  // namespace
