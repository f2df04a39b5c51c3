// Mesh models: the file reader with its refusals, sharing through the asset
// manager, reloading, and a mesh drawn in 3D on a real offscreen frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nblib/assets/assetmap.h"
#include "nblib/render/model.h"
#include "tests/render/imagewriters.h"
#include "tests/render/meshfile.h"
#include "tests/render/renderfixture.h"

namespace {

// A square from (x0, y0) to (x1, y1) at depth z, facing the viewer.
MeshFile Square(int x0, int y0, int x1, int y1, int z)
{
    MeshFile m;
    m.vertices = {{x0, y0, z, 0, 0, -1000, 0, 0},
                  {x1, y0, z, 0, 0, -1000, 1000, 0},
                  {x1, y1, z, 0, 0, -1000, 1000, 1000},
                  {x0, y1, z, 0, 0, -1000, 0, 1000}};
    m.triangles = {{0, 1, 2}, {0, 2, 3}};
    return m;
}

class MeshTest : public RenderTest {
protected:
    TMemoryFiles mFiles;
};

}  // namespace

TEST_F(MeshTest, ReadsFixedPointRecords)
{
    MeshFile m;
    m.vertices = {{1500, -250, 0, 0, 1000, 0, 32767, -32768}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}};
    m.triangles = {{0, 1, 2}, {2, 1, 0}};
    TBytes bytes = m.Bytes();
    bytes.push_back(0x55);  // trailing bytes are ignored
    mFiles.Add("shape.mesh", bytes);

    TModel model;
    ASSERT_TRUE(model.Init("shape.mesh"));
    ASSERT_EQ(model.GetVertexCount(), 3);
    ASSERT_EQ(model.GetIndexCount(), 6);
    TVert const& v = model.GetVertices()[0];
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.y, -0.25f);
    EXPECT_FLOAT_EQ(v.ny, 1.0f);
    EXPECT_FLOAT_EQ(v.u, 32.767f);
    EXPECT_FLOAT_EQ(v.v, -32.768f);
    EXPECT_FLOAT_EQ(model.GetVertices()[2].v, 0.008f);
    EXPECT_EQ(model.GetIndices()[3], 2);
    EXPECT_EQ(model.GetIndices()[5], 0);
}

TEST_F(MeshTest, RefusesBadFilesWhole)
{
    MeshFile good = Square(0, 0, 1000, 1000, 0);
    TBytes full = good.Bytes();
    MeshFile wrongTag = good;
    wrongTag.tag = "TRIX";
    MeshFile badIndex = good;
    badIndex.triangles[1][2] = 4;  // one past the last vertex
    MeshFile empty;

    struct Case {
        char const* name;
        TBytes bytes;
        bool ok;
    } cases[] = {
        {"good.mesh", full, true},
        {"empty.mesh", empty.Bytes(), true},
        {"tag.mesh", wrongTag.Bytes(), false},
        {"index.mesh", badIndex.Bytes(), false},
        {"header.mesh", TBytes(full.begin(), full.begin() + 6), false},
        {"vertices.mesh", TBytes(full.begin(), full.begin() + 8 + 16 * 3 + 5), false},
        {"indices.mesh", TBytes(full.begin(), full.end() - 2), false},
        {"odd.mesh", TBytes(full.begin(), full.end() - 1), false},
        {"good.obj", full, false},
    };
    for (Case& c : cases) {
        mFiles.Add(c.name, c.bytes);
        TModel model;
        EXPECT_EQ(model.Init(c.name), c.ok) << c.name;
        EXPECT_EQ(model.HasMesh(), c.ok) << c.name;
        EXPECT_EQ(static_cast<bool>(TModel::Get(str(c.name))), c.ok) << c.name;
    }

    testing::internal::CaptureStderr();
    EXPECT_FALSE(TModel::Get(str("missing.mesh")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TModel::Init: Failed to load missing.mesh"),
              std::string::npos);
}

TEST_F(MeshTest, SharedByNameAndReloaded)
{
    mFiles.Add("thing.mesh", Square(0, 0, 1000, 1000, 0).Bytes());
    std::shared_ptr<TModel> a = TModel::Get(str("thing.mesh"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsKindOf(TAsset::ClassId()));
    EXPECT_EQ(TModel::Get(str("thing.mesh")), a);

    // Restore reads the file again; a released name is read afresh.
    mFiles.Add("thing.mesh", Square(0, 0, 2000, 2000, 0).Bytes());
    EXPECT_FLOAT_EQ(a->GetVertices()[1].x, 1.0f);
    a->Restore();
    EXPECT_FLOAT_EQ(a->GetVertices()[1].x, 2.0f);
    mFiles.Add("thing.mesh", Square(0, 0, 3000, 3000, 0).Bytes());
    a.reset();
    std::shared_ptr<TModel> b = TModel::Get(str("thing.mesh"));
    ASSERT_TRUE(b);
    EXPECT_FLOAT_EQ(b->GetVertices()[1].x, 3.0f);
}

TEST_F(MeshTest, AssetMapsLoadMeshNames)
{
    mFiles.Add("prop.mesh", Square(0, 0, 1000, 1000, 0).Bytes());
    TModel::RegisterLoader();
    TAssetMap map;
    map.AddAsset(str("prop.mesh"), nullptr, true);
    EXPECT_TRUE(map.QueryAsset(str("prop.mesh")));
    std::shared_ptr<TModel> shared = TModel::Get(str("prop.mesh"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->GetVertexCount(), 4);
    TAssetMap::SetLoader(kAssetModel, {});
}

TEST_F(MeshTest, DrawnInThreeD)
{
    // A unit square right of and above the axis, five units in front.
    mFiles.Add("square.mesh", Square(200, 200, 1200, 1200, 5000).Bytes());
    std::shared_ptr<TModel> model = TModel::Get(str("square.mesh"));
    ASSERT_TRUE(model);

    ClearScreen(TColor{0, 0, 0, 1});
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ASSERT_TRUE(mRenderer->Begin3d());
    mRenderer->SetCullMode(TRenderer::kCullNone);
    mRenderer->SetPerspectiveProjection(0.1f, 100.0f, 0.7853982f, 0.0f);
    TMat4 world;
    mRenderer->SetWorldMatrix(&world);
    TMaterial red;
    red.mDiffuse = TColor{0, 0, 0, 1};
    red.mAmbient = TColor{0, 0, 0, 1};
    red.mSpecular = TColor{0, 0, 0, 1};
    red.mEmissive = TColor{1, 0, 0, 1};
    mRenderer->SetMaterial(&red);
    mRenderer->SetTexture(nullptr);
    model->Draw();
    mRenderer->End3d();
    mRenderer->EndDraw(false);

    // tan(pi/8) * 5 is about 2.07 units from the centre to the top edge, so
    // the square spans about 0.1 to 0.58 of the half-height up and right.
    EXPECT_EQ(Pixel(400 + 100, 300 - 100).mValue, 0xFFFF0000u);
    EXPECT_EQ(Pixel(400, 300).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(400 - 100, 300 - 100).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(400 + 100, 300 + 100).mValue, 0xFF000000u);

    // Outside a 2D or 3D pass the draw is refused.
    ClearScreen(TColor{0, 0, 0, 1});
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    testing::internal::CaptureStderr();
    model->Draw();
    testing::internal::GetCapturedStderr();
    mRenderer->EndDraw(false);
    EXPECT_EQ(Pixel(400 + 100, 300 - 100).mValue, 0xFF000000u);
}
