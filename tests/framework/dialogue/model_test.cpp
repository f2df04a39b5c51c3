// Models: the construction table's rules, the placement setters and their
// matrix, the 3D transform target over a model, and a lit, textured cube
// drawn on a real offscreen frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "framework/dialogue/model.h"
#include "framework/motion/transform3d.h"
#include "nblib/render/model.h"
#include "nblib/render/texture.h"
#include "tests/framework/core/lua_fixture.h"
#include "tests/framework/dialogue/mesh_fixture.h"
#include "tests/render/renderfixture.h"

namespace frameworktest {
namespace {

void ExpectVec(TVec3 const& v, float x, float y, float z, char const* what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

void ExpectColour(TColor const& c, float r, float g, float b, float a, char const* what)
{
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

// The matrix's linear part and translation row, row by row.
void ExpectMatrix(TMat4 const& m, float const (&rows)[4][4], char const* what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], rows[i][j], 1e-6) << what << " [" << i << "][" << j << "]";
}

TEST(ModelTest, DefaultsOfATableWithOnlyAMesh)
{
    LuaTables lua;
    auto table = lua.Table("{ model = 'none.mesh' }");
    Model model(table.get());
    EXPECT_EQ(model.m_modelName, str("none.mesh"));
    EXPECT_FALSE(model.m_mesh);  // not a file: nothing to draw
    ExpectColour(model.m_material.mDiffuse, 0, 0, 0, 0, "diffuse");
    ExpectColour(model.m_material.mEmissive, 0, 0, 0, 0, "emissive");
    EXPECT_EQ(model.m_material.mPower, 0.0f);
    EXPECT_EQ(model.m_light.mType, 0);
    ExpectColour(model.m_light.mDiffuse, 1, 1, 1, 0, "light diffuse");
    ExpectColour(model.m_light.mAmbient, 0, 0, 0, 0, "light ambient");
    ExpectVec(model.m_light.mDirection, 0, 0, 1, "light direction");
    EXPECT_EQ(model.m_light.mRange, 1.8446742974197924e19f);
    EXPECT_EQ(double(model.m_light.mRange), 1.8446742974197924e19);
    EXPECT_TRUE(model.m_lightFollows);
    EXPECT_EQ(model.m_near + model.m_far + model.m_fov + model.m_aspect, 0.0f);
    ExpectVec(model.m_scale, 1, 1, 1, "scale");
    float const identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrix(model.m_worldMatrix, identity, "world");

    // A model without a mesh draws nothing, even outside a frame.
    model.Draw();
}

// Each row: a construction table and what it must give.
TEST(ModelTest, TableRules)
{
    struct Case {
        char const* table;
        void (*check)(Model const&);
    } const cases[] = {
        {"{ nearplane = 0.5, farplane = 50, fov = 0.8, aspect = 1.25 }",
         [](Model const& m) {
             EXPECT_FLOAT_EQ(m.m_near, 0.5f);
             EXPECT_FLOAT_EQ(m.m_far, 50.0f);
             EXPECT_FLOAT_EQ(m.m_fov, 0.8f);
             EXPECT_FLOAT_EQ(m.m_aspect, 1.25f);
         }},
        // The first placement does not move the light, though it follows.
        {"{ localmatrix = { 1, 2, 3 } }",
         [](Model const& m) {
             ExpectVec(m.m_position, 1, 2, 3, "position");
             float const rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
             ExpectMatrix(m.m_worldMatrix, rows, "world");
             ExpectVec(m.m_light.mPosition, 0, 0, 0, "light");
             EXPECT_TRUE(m.m_lightFollows);
         }},
        {"{ localmatrix = { 4 }, light = { position = { 1, 1, 1 } } }",
         [](Model const& m) {
             ExpectVec(m.m_position, 4, 0, 0, "missing components read 0");
             ExpectVec(m.m_light.mPosition, 1, 1, 1, "light");
         }},
        {"{ rotation = { 0, 1.5707964, 0 }, localmatrix = { 0, 0, 5 } }",
         [](Model const& m) {
             ExpectVec(m.m_rotation, 0, 1.5707964f, 0, "rotation");
             // A quarter yaw: x goes to -z, z to x; the position stays.
             float const rows[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 5, 1}};
             ExpectMatrix(m.m_worldMatrix, rows, "world");
         }},
        {"{ material = { diffuse = { 1, 0.5 }, emit = { 0, 0, 1, 1 }, reflectance = 12 } }",
         [](Model const& m) {
             ExpectColour(m.m_material.mDiffuse, 1, 0.5f, 0, 0, "diffuse");
             ExpectColour(m.m_material.mEmissive, 0, 0, 1, 1, "emit");
             ExpectColour(m.m_material.mAmbient, 0, 0, 0, 0, "ambient");
             EXPECT_FLOAT_EQ(m.m_material.mPower, 12.0f);
         }},
        // A present colour sets every component: the missing ones are 0, not
        // the default's 1.
        {"{ light = { type = 1, diffuse = { 0.5 }, direction = { 0, -1 }, range = 7, attenuation = { 1, 2, 3 }, "
         "theta = 0.25, phi = 0.5 } }",
         [](Model const& m) {
             EXPECT_EQ(m.m_light.mType, 1);
             ExpectColour(m.m_light.mDiffuse, 0.5f, 0, 0, 0, "diffuse");
             ExpectVec(m.m_light.mDirection, 0, -1, 0, "direction");
             EXPECT_FLOAT_EQ(m.m_light.mRange, 7.0f);  // a light table's range defaults to 0
             EXPECT_FLOAT_EQ(m.m_light.mAttenuation[2], 3.0f);
             EXPECT_FLOAT_EQ(m.m_light.mTheta, 0.25f);
             EXPECT_FLOAT_EQ(m.m_light.mPhi, 0.5f);
             EXPECT_TRUE(m.m_lightFollows);
         }},
        {"{ light = { lightFollows = false } }", [](Model const& m) { EXPECT_FALSE(m.m_lightFollows); }},
        {"{ lightFollows = false }", [](Model const& m) { EXPECT_TRUE(m.m_lightFollows); }},  // only inside "light"
    };
    LuaTables lua;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.table);
        auto table = lua.Table(c.table);
        ASSERT_TRUE(table);
        Model model(table.get());
        c.check(model);
    }
}

TEST(ModelTest, TheLightFollowsTheModelWhenAsked)
{
    LuaTables lua;
    for (bool follows : {true, false}) {
        auto table = lua.Table(std::string("{ localmatrix = { 1, 0, 0 }, light = { lightFollows = ") +
                               (follows ? "true" : "false") + " } }");
        Model model(table.get());
        model.SetX(5);
        EXPECT_FLOAT_EQ(model.m_light.mPosition.x, follows ? 4.0f : 0.0f);
        model.SetXYZ(TVec3(5, -2, 1));
        ExpectVec(model.m_light.mPosition, follows ? 4 : 0, follows ? -2 : 0, follows ? 1 : 0, "after SetXYZ");
        model.SetZ(3);
        float const rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, -2, 3, 1}};
        ExpectMatrix(model.m_worldMatrix, rows, "translation row");
    }
}

TEST(ModelTest, ScaleAndRotationReplaceEachOther)
{
    Model model(nullptr);
    model.SetXYZ(1, 2, 3);
    model.SetXYZrotation(0, 1, 0);
    model.SetXscale(2);
    float const scaled[4][4] = {{2, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    ExpectMatrix(model.m_worldMatrix, scaled, "scale drops the rotation");
    ExpectVec(model.m_rotation, 0, 1, 0, "rotation kept as a value");

    model.SetZrotation(0);  // rotation (0, 1, 0) again, now without the scale
    float const c = std::cos(1.0f), s = std::sin(1.0f);
    float const turned[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {1, 2, 3, 1}};
    ExpectMatrix(model.m_worldMatrix, turned, "rotation drops the scale");
    ExpectVec(model.m_scale, 2, 1, 1, "scale kept as a value");
}

TEST(ModelTest, TransformTargetForwardsAndClampsAlpha)
{
    Model model(nullptr);
    TM_Transform3D target(&model);
    target.SetXYZ(TVec3(1, 2, 3));
    target.SetYrotation(0.5f);
    target.SetXYZscale(2, 3, 4);
    ExpectVec(target.GetXYZ(), 1, 2, 3, "position");
    EXPECT_EQ(&target.GetXYZ(), &model.m_position);
    EXPECT_FLOAT_EQ(target.GetYrotation(), 0.5f);
    EXPECT_FLOAT_EQ(target.GetZscale(), 4.0f);
    EXPECT_FLOAT_EQ(model.m_worldMatrix.m[2][2], 4.0f);  // the last setter was a scale

    struct {
        float in, out;
    } const alphas[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {NAN, 0.0f}};
    for (auto const& a : alphas) {
        target.SetAlpha(a.in);
        EXPECT_EQ(target.GetAlpha(), a.out) << a.in;
        EXPECT_EQ(model.m_material.mDiffuse.a, a.out);
    }
}

class ModelDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        mFiles.Add("cube.mesh", Cube(1000).Bytes());
        TPngSpec png;
        png.width = png.height = 4;
        png.colourType = 2;
        for (int i = 0; i < 16; ++i)
            png.samples.insert(png.samples.end(), {255, 160, 64});
        mFiles.Add("orange.png", MakePng(png));
    }

    // A white cube five units ahead, turned 0.6 rad so that two faces show:
    // the one that faced the viewer on the right, a side face on the left.
    // The light is the given light table.
    std::unique_ptr<Model> TurnedCube(char const* light = "{ direction = { 0, 0, -1 } }")
    {
        auto table = mLua.Table(std::string("{ model = 'cube.mesh', texture = 'orange.png', nearplane = 0.1, "
                                            "farplane = 100, fov = 0.7853982, localmatrix = { 0, 0, 5 }, "
                                            "rotation = { 0, 0.6, 0 }, material = { diffuse = { 1, 1, 1, 1 } }, light = ") +
                                light + " }");
        return std::make_unique<Model>(table.get());
    }

    void DrawFrame(Model* model)
    {
        ClearScreen(TColor{0, 0, 0, 1});
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ASSERT_TRUE(mRenderer->Begin3d());
        if (model)
            model->Draw();
        mRenderer->End3d();
        mRenderer->EndDraw(false);
    }

    // Brightness of the red channel.
    int Red(int x, int y) const { return (Pixel(x, y).mValue >> 16) & 0xFF; }

    TMemoryFiles mFiles;
    LuaTables mLua;
};

TEST_F(ModelDrawTest, LitTexturedCube)
{
    auto cube = TurnedCube();
    ASSERT_TRUE(cube->m_mesh);
    ASSERT_TRUE(cube->m_texture);
    DrawFrame(cube.get());
    // Lit along the line of sight, the face turned 0.6 rad from the viewer
    // takes cos 0.6 of the light, the side face sin 0.6; both carry the
    // texture's orange.
    TColor32 const front = Pixel(440, 300);
    TColor32 const side = Pixel(360, 300);
    EXPECT_EQ(Pixel(20, 20).mValue, 0xFF000000u);
    int const frontRed = (front.mValue >> 16) & 0xFF, sideRed = (side.mValue >> 16) & 0xFF;
    EXPECT_NEAR(frontRed, 255 * std::cos(0.6), 6) << std::hex << front.mValue;
    EXPECT_NEAR(sideRed, 255 * std::sin(0.6), 6) << std::hex << side.mValue;
    for (TColor32 c : {front, side}) {
        unsigned r = (c.mValue >> 16) & 0xFF, g = (c.mValue >> 8) & 0xFF, b = c.mValue & 0xFF;
        EXPECT_GT(r, g);
        EXPECT_GT(g, b);
    }

    // A light across the scene lights the side face fully and leaves the
    // other one dark.
    auto across = TurnedCube("{ direction = { 1, 0, 0 } }");
    DrawFrame(across.get());
    EXPECT_NEAR(Red(360, 300), 255 * std::cos(0.6), 6);
    EXPECT_LT(Red(440, 300), 8);

}

TEST_F(ModelDrawTest, DestroyedModelTakesItsLightBack)
{
    // A bare mesh drawn with the renderer's state as it is: lit only when a
    // light is still set.
    std::shared_ptr<TModel> bare = TModel::Get(str("cube.mesh"));
    auto drawBare = [&] {
        ClearScreen(TColor{0, 0, 0, 1});
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ASSERT_TRUE(mRenderer->Begin3d());
        mRenderer->SetPerspectiveProjection(0.1f, 100.0f, 0.7853982f, 0.0f);
        mRenderer->SetTexture(nullptr);
        TMaterial white;
        white.mDiffuse = TColor{1, 1, 1, 1};
        mRenderer->SetMaterial(&white);
        TMat4 world;
        world.RotateYPR(0.6f, 0, 0);
        world.m[3][2] = 5;
        mRenderer->SetWorldMatrix(&world);
        bare->Draw();
        mRenderer->End3d();
        mRenderer->EndDraw(false);
    };

    auto first = TurnedCube();
    auto second = TurnedCube();
    DrawFrame(first.get());
    DrawFrame(second.get());
    first.reset();  // not light 0 any more: the light stays
    drawBare();
    EXPECT_GT(Red(440, 300), 150);

    second.reset();  // light 0: cleared, so nothing reads the freed record
    drawBare();
    EXPECT_LT(Red(440, 300), 8);
}

}  // namespace
}  // namespace frameworktest
