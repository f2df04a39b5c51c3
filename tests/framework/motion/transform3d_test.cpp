// The 3D transform target: a model moved, scaled and turned by the
// transform manager's instructions through it, and each of the model's
// setters reached through the target, read back by the target's getters
// and seen in the model's world matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "framework/dialogue/model.h"
#include "framework/motion/transform3d.h"
#include "tests/framework/motion/manager_fixture.h"

namespace frameworktest {
namespace {

constexpr float kQuarter = 1.5707964f;  // a quarter turn in radians

class Transform3DTest : public ManagerTest {
protected:
    // Runs an instruction of 160 ms on the model's target past its end
    // (16 ms ticks).
    void Run(TM_Instruction* instruction)
    {
        manager->Add(&target, SetOf({instruction}), nullptr, nullptr);
        for (int i = 0; i < 16; ++i)
            Tick(now += 16);
    }
    TMat4 const& M() const { return model.m_worldMatrix; }
    void ExpectTranslation(float x, float y, float z, char const* what)
    {
        EXPECT_FLOAT_EQ(M().m[3][0], x) << what;
        EXPECT_FLOAT_EQ(M().m[3][1], y) << what;
        EXPECT_FLOAT_EQ(M().m[3][2], z) << what;
    }

    Model model{nullptr};
    TM_Transform3D target{&model};
    unsigned int now = 1000;
};

TEST_F(Transform3DTest, TheManagerMovesScalesAndTurnsAModelThroughItsTarget)
{
    At(now);
    TVec3 const light = model.m_light.mPosition;
    // A move facing its way: the model turns about z towards (30, 40) in
    // radians, and the light goes along.
    Run(new TM_Move(160, TVec2(30, 40), TVec2(0, 0), true, 0, TM_Instruction::ms_none, true));
    EXPECT_FLOAT_EQ(target.GetX(), 30);
    EXPECT_FLOAT_EQ(target.GetY(), 40);
    EXPECT_FLOAT_EQ(target.GetZ(), 1) << "a move in the plane";
    EXPECT_FLOAT_EQ(target.GetZrotation(), kQuarter - std::atan2(30.0f, 40.0f));
    ExpectTranslation(30, 40, 1, "moved");
    EXPECT_FLOAT_EQ(model.m_light.mPosition.x, light.x + 30);
    EXPECT_FLOAT_EQ(model.m_light.mPosition.y, light.y + 40);

    // A scale: the matrix is that scale at the model's place.
    Run(new TM_Scale(160, TVec3(2, 3, 4), TM_Instruction::ms_useCurrentTVec3, 0, TM_Instruction::ms_none, true));
    EXPECT_FLOAT_EQ(target.GetXscale(), 2);
    EXPECT_FLOAT_EQ(target.GetYscale(), 3);
    EXPECT_FLOAT_EQ(target.GetZscale(), 4);
    EXPECT_FLOAT_EQ(M().m[0][0], 2);
    EXPECT_FLOAT_EQ(M().m[1][1], 3);
    EXPECT_FLOAT_EQ(M().m[2][2], 4);
    EXPECT_NEAR(M().m[0][1], 0, 1e-6) << "the turn is not kept with a scale";
    ExpectTranslation(30, 40, 1, "scaled in place");

    // A quarter turn about x: the y axis goes over into z, x stays.
    Run(new TM_Rotate(160, TVec3(kQuarter, 0, 0), TVec3(0, 0, 0), 0, TM_Instruction::ms_none, true));
    EXPECT_FLOAT_EQ(target.GetXrotation(), kQuarter);
    EXPECT_FLOAT_EQ(target.GetZrotation(), 0);
    EXPECT_NEAR(M().m[0][0], 1, 1e-6);
    EXPECT_NEAR(M().m[1][1], 0, 1e-6);
    EXPECT_NEAR(std::fabs(M().m[1][2]), 1, 1e-6);
    EXPECT_NEAR(std::fabs(M().m[2][1]), 1, 1e-6);
    ExpectTranslation(30, 40, 1, "turned in place");
}

// Each setter of the model through the target: what the getters read
// back and what the world matrix holds afterwards, on a model at the
// origin, unscaled and unturned.
TEST(Transform3DSetters, EachSetterReachesTheModelAndItsMatrix)
{
    struct Case {
        char const* what;
        std::function<void(TM_Transform&)> set;
        std::function<void(Model const&, TM_Transform const&)> expect;
    };
    auto translation = [](Model const& m, float x, float y, float z) {
        EXPECT_FLOAT_EQ(m.m_worldMatrix.m[3][0], x);
        EXPECT_FLOAT_EQ(m.m_worldMatrix.m[3][1], y);
        EXPECT_FLOAT_EQ(m.m_worldMatrix.m[3][2], z);
    };
    float const lightY = Model::DefaultLight().mPosition.y;
    Case const cases[] = {
        {"SetX", [](TM_Transform& t) { t.SetX(5); },
         [&](Model const& m, TM_Transform const& t) {
             EXPECT_FLOAT_EQ(t.GetX(), 5);
             translation(m, 5, 0, 0);
         }},
        {"SetY", [](TM_Transform& t) { t.SetY(-7); },
         [&](Model const& m, TM_Transform const& t) {
             EXPECT_FLOAT_EQ(t.GetY(), -7);
             EXPECT_FLOAT_EQ(m.m_light.mPosition.y, lightY - 7) << "the light follows";
             translation(m, 0, -7, 0);
         }},
        {"SetZ", [](TM_Transform& t) { t.SetZ(9); },
         [&](Model const& m, TM_Transform const& t) {
             EXPECT_FLOAT_EQ(t.GetZ(), 9);
             translation(m, 0, 0, 9);
         }},
        {"SetXscale", [](TM_Transform& t) { t.SetXscale(2); },
         [&](Model const& m, TM_Transform const& t) {
             EXPECT_FLOAT_EQ(t.GetXscale(), 2);
             EXPECT_FLOAT_EQ(m.m_worldMatrix.m[0][0], 2);
             EXPECT_FLOAT_EQ(m.m_worldMatrix.m[1][1], 1);
         }},
        {"SetYscale", [](TM_Transform& t) { t.SetYscale(3); },
         [&](Model const& m, TM_Transform const& t) {
             EXPECT_FLOAT_EQ(t.GetYscale(), 3);
             EXPECT_FLOAT_EQ(t.GetXscale(), 1);
             EXPECT_FLOAT_EQ(m.m_worldMatrix.m[1][1], 3);
             EXPECT_FLOAT_EQ(m.m_worldMatrix.m[0][0], 1);
             EXPECT_FLOAT_EQ(m.m_worldMatrix.m[2][2], 1);
         }},
        {"SetZscale", [](TM_Transform& t) { t.SetZscale(0.5f); },
         [&](Model const& m, TM_Transform const& t) {
             EXPECT_FLOAT_EQ(t.GetZscale(), 0.5f);
             EXPECT_FLOAT_EQ(m.m_worldMatrix.m[2][2], 0.5f);
             EXPECT_FLOAT_EQ(m.m_worldMatrix.m[1][1], 1);
         }},
        {"SetXrotation", [](TM_Transform& t) { t.SetXrotation(kQuarter); },
         [&](Model const& m, TM_Transform const& t) {
             EXPECT_FLOAT_EQ(t.GetXrotation(), kQuarter);
             EXPECT_FLOAT_EQ(t.GetYrotation(), 0);
             EXPECT_NEAR(m.m_worldMatrix.m[0][0], 1, 1e-6) << "x stays";
             EXPECT_NEAR(m.m_worldMatrix.m[1][1], 0, 1e-6);
             EXPECT_NEAR(std::fabs(m.m_worldMatrix.m[1][2]), 1, 1e-6) << "y goes over into z";
         }},
        {"SetZrotation", [](TM_Transform& t) { t.SetZrotation(kQuarter); },
         [&](Model const& m, TM_Transform const& t) {
             EXPECT_FLOAT_EQ(t.GetZrotation(), kQuarter);
             EXPECT_NEAR(m.m_worldMatrix.m[2][2], 1, 1e-6) << "z stays";
             EXPECT_NEAR(m.m_worldMatrix.m[0][0], 0, 1e-6);
             EXPECT_NEAR(std::fabs(m.m_worldMatrix.m[0][1]), 1, 1e-6) << "x goes over into y";
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Model model(nullptr);
        TM_Transform3D target(&model);
        c.set(target);
        c.expect(model, target);
    }
}

}  // namespace
}  // namespace frameworktest
