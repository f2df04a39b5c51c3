// The renderer's start-up installs the image and mesh loaders, so an asset
// map made afterwards loads those names and shares them with the loaders.
#include <gtest/gtest.h>

#include "nblib/assets/assetmap.h"
#include "nblib/render/model.h"
#include "nblib/render/rendererseams.h"
#include "nblib/render/texture.h"
#include "tests/render/imagewriters.h"
#include "tests/render/renderfixture.h"

namespace {

class LoadersTest : public RenderTest {
protected:
    void TearDown() override
    {
        TAssetMap::SetLoader(kAssetTexture, {});
        TAssetMap::SetLoader(kAssetModel, {});
        RenderTest::TearDown();
    }
    TMemoryFiles mFiles;
};

TBytes TinyPng()
{
    TPngSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.samples.assign(2 * 2 * 4, 0xFF);
    return MakePng(spec);
}

// One triangle: "TRIS", 3 vertices, 1 triangle, little-endian 16-bit.
TBytes TinyMesh()
{
    TBytes b = {'T', 'R', 'I', 'S', 3, 0, 1, 0};
    int const xy[3][2] = {{0, 0}, {1000, 0}, {0, 1000}};
    for (auto const& v : xy) {
        int const record[8] = {v[0], v[1], 0, 0, 0, -1000, 0, 0};
        for (int x : record) {
            b.push_back(static_cast<unsigned char>(x & 0xFF));
            b.push_back(static_cast<unsigned char>((x >> 8) & 0xFF));
        }
    }
    for (int i : {0, 1, 2}) {
        b.push_back(static_cast<unsigned char>(i));
        b.push_back(0);
    }
    return b;
}

}  // namespace

TEST_F(LoadersTest, MapsMadeAfterStartUpLoadImagesAndMeshes)
{
    mFiles.Add("ui/panel.png", TinyPng());
    mFiles.Add("props/box.mesh", TinyMesh());

    // Before start-up nothing loads these kinds.
    TAssetMap::SetLoader(kAssetTexture, {});
    TAssetMap::SetLoader(kAssetModel, {});
    {
        TAssetMap before;
        before.AddAsset("ui/panel", nullptr, true);
        before.AddAsset("props/box.mesh", nullptr, true);
        EXPECT_FALSE(before.QueryAsset("ui/panel"));
        EXPECT_FALSE(before.QueryAsset("props/box.mesh"));
    }

    TRendererSeams seams;
    seams.CreateRenderer();

    TAssetMap map;
    map.AddAsset("ui/panel", nullptr, true);  // resolved as ui/panel.png
    map.AddAsset("props\\box.mesh", nullptr, true);
    ASSERT_TRUE(map.QueryAsset("ui/panel"));
    ASSERT_TRUE(map.QueryAsset("props/box.mesh"));

    std::shared_ptr<TTexture> texture = map.GetTexture("ui/panel");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 2u);
    // The same objects the kinds' own loaders hand out.
    EXPECT_EQ(TTexture::Get("ui/panel.png"), texture);
    std::shared_ptr<TModel> model = TModel::Get("props/box.mesh");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->GetVertexCount(), 3);
    EXPECT_FALSE(map.GetTexture("props/box.mesh"));  // a mesh is no texture
}
