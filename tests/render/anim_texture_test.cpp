// Animated textures: finding the description and the sheet, sharing through
// the asset registry and asset maps, and drawing frames on real offscreen
// frames (registration points, flips, source rectangles, frame transforms
// and alpha).
#include <gtest/gtest.h>

#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/texturedata.h"
#include "tests/render/animfixture.h"

namespace {

// One frame of w x h at the sheet's corner, registration (0, 0).
TAnimationDesc OneFrame(char const* image, int w = 4, int h = 4, int frames = 1)
{
    TAnimationDesc d;
    d.mImageFile = str(image);
    for (int i = 0; i < frames; ++i)
        d.mFrames.push_back(AnimFrame(0, 0, w, h, 0, 0));
    return d;
}

// The sheet of the drawing tests, 128 x 64, yellow outside the frames:
//   0: (0, 0) 40 x 30 red, registration (10, 20)
//   1: (50, 0) 20 x 20, top-left 10 x 10 green, the rest blue, registration (0, 0)
//   2: (80, 0) 10 x 10 white, transform scale 2 then move (10, 5)
//   3: (100, 0) 10 x 10 white, alpha 0.5
TColor32 DrawingSheet(int x, int y)
{
    if (x < 40 && y < 30)
        return kAnimRed;
    if (x >= 50 && x < 70 && y < 20)
        return x < 60 && y < 10 ? kAnimGreen : kAnimBlue;
    if ((x >= 80 && x < 90 && y < 10) || (x >= 100 && x < 110 && y < 10))
        return kAnimWhite;
    return kAnimYellow;
}

TAnimationDesc DrawingDesc()
{
    TAnimationDesc d;
    d.mImageFile = str("sheet.png");
    d.mFrames = {AnimFrame(0, 0, 40, 30, 10, 20), AnimFrame(50, 0, 20, 20, 0, 0), AnimFrame(80, 0, 10, 10, 0, 0),
                 AnimFrame(100, 0, 10, 10, 0, 0)};
    float xform[6] = {2, 0, 0, 2, 10, 5};
    std::copy(xform, xform + 6, d.mFrames[2].mXform);
    d.mFrames[3].mAlpha = 0.5f;
    return d;
}

class AnimTextureTest : public AnimTest {
protected:
    std::shared_ptr<TAnimatedTexture> Drawing()
    {
        mFiles.Add("anims/sheet.png", AnimSheet(128, 64, DrawingSheet));
        mFiles.Add("anims/draw.anm", AnmFile(DrawingDesc()));
        return TAnimatedTexture::Get(str("anims/draw"), str(), str());
    }

    static str SheetName(std::shared_ptr<TAnimatedTexture> const& t)
    {
        return t->GetTextureData()->mName;
    }
};

}  // namespace

TEST_F(AnimTextureTest, FindsTheDescriptionAndTheSheet)
{
    mFiles.Add("anims/sheet.png", AnimSheet(8, 8, [](int, int) { return kAnimRed; }));
    mFiles.Add("anims/other.png", AnimSheet(8, 8, [](int, int) { return kAnimBlue; }));
    mFiles.Add("anims/door.anm", AnmFile(OneFrame("sheet.png", 4, 4, 2)));

    // Only the ".anm" file: read, sheet from the description's folder.
    std::shared_ptr<TAnimatedTexture> anm = TAnimatedTexture::Get(str("anims/door"), str(), str());
    ASSERT_TRUE(anm);
    EXPECT_EQ(anm->GetNumFrames(), 2);
    EXPECT_STREQ(SheetName(anm).c_str(), "anims/sheet.png");
    EXPECT_TRUE(anm->IsKindOf(TTexture::ClassId()));
    EXPECT_TRUE(anm->IsKindOf(TAsset::ClassId()));
    EXPECT_STREQ(anm->GetTypeName(), "TAnimatedTexture");
    EXPECT_EQ(anm->GetCast<TTexture>(), anm);

    // Equal strings give one object, and its current frame is shared.
    std::shared_ptr<TAnimatedTexture> again = TAnimatedTexture::Get(str("anims/door"), str(), str());
    EXPECT_EQ(again, anm);
    again->SetCurrentFrame(1);
    EXPECT_EQ(anm->GetCurrentFrame(), 1);
    EXPECT_EQ(mAssets->GetAsset(str("anims/door::")), anm);

    // An image override: its own key, the other sheet in the same folder.
    std::shared_ptr<TAnimatedTexture> other = TAnimatedTexture::Get(str("anims/door"), str("other.png"), str());
    ASSERT_TRUE(other);
    EXPECT_NE(other, anm);
    EXPECT_STREQ(SheetName(other).c_str(), "anims/other.png");
    EXPECT_EQ(mAssets->GetAsset(str("anims/door:other.png:")), other);
    EXPECT_STREQ(TAnimatedTexture::GetHandle(str("a"), str("b"), str("c")).c_str(), "a:b:c");

    // With an XML file beside it, the XML file wins (once the first is gone).
    mFiles.Add("anims/door.xml", XmlFile(OneFrame("sheet.png", 4, 4, 3)));
    anm.reset();
    again.reset();
    std::shared_ptr<TAnimatedTexture> xml = TAnimatedTexture::Get(str("anims/door"), str(), str());
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->GetNumFrames(), 3);
    EXPECT_NE(xml->GetScript().find(str("frames{1,2,3};")), str::npos);

    // A name with its extension reads that file; the case of the extension
    // does not matter.
    mFiles.Add("anims/shout.ANM", AnmFile(OneFrame("sheet.png", 4, 4, 4)));
    std::shared_ptr<TAnimatedTexture> upper = TAnimatedTexture::Get(str("anims/shout.ANM"), str(), str());
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->GetNumFrames(), 4);
}

TEST_F(AnimTextureTest, FailuresAreEmptyAndTriedAgain)
{
    // No description yet: empty, and nothing live stays registered.
    EXPECT_FALSE(TAnimatedTexture::Get(str("anims/late"), str(), str()));
    EXPECT_FALSE(mAssets->GetAsset(str("anims/late::")));
    mFiles.Add("anims/late.xml", XmlFile(OneFrame("late.png")));
    // The description without its sheet still fails; with it, it loads.
    EXPECT_FALSE(TAnimatedTexture::Get(str("anims/late"), str(), str()));
    mFiles.Add("anims/late.png", AnimSheet(4, 4, [](int, int) { return kAnimRed; }));
    EXPECT_TRUE(TAnimatedTexture::Get(str("anims/late"), str(), str()));

    // A name that exists without either extension, and a damaged file.
    mFiles.Add("anims/plain", AnmFile(OneFrame("late.png")));
    EXPECT_FALSE(TAnimatedTexture::Get(str("anims/plain"), str(), str()));
    mFiles.Add("anims/cut.anm", TBytes{'A', 'N', 'I', 'M'});
    EXPECT_FALSE(TAnimatedTexture::Get(str("anims/cut"), str(), str()));

    // Sheet and mask names that leave the description's folder are refused,
    // even when a file of that name exists.
    mFiles.Add("secret.png", AnimSheet(4, 4, [](int, int) { return kAnimRed; }));
    for (char const* image : {"../secret.png", "/secret.png", "sub\\..\\x.png", "user:secret.png"}) {
        SCOPED_TRACE(image);
        mFiles.Add("anims/escape.anm", AnmFile(OneFrame(image)));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TAnimatedTexture::Get(str("anims/escape"), str(), str()));
        testing::internal::GetCapturedStderr();
    }
    TAnimationDesc masked = OneFrame("late.png");
    masked.mMaskFile = str("../secret.png");
    mFiles.Add("anims/masked.anm", AnmFile(masked));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TAnimatedTexture::Get(str("anims/masked"), str(), str()));
    testing::internal::GetCapturedStderr();

    // A sheet not in the folder is looked for by its bare name.
    mFiles.Add("shared/bare.png", AnimSheet(4, 4, [](int, int) { return kAnimRed; }));
    mFiles.Add("anims/bare.anm", AnmFile(OneFrame("shared/bare.png")));
    std::shared_ptr<TAnimatedTexture> bare = TAnimatedTexture::Get(str("anims/bare"), str(), str());
    ASSERT_TRUE(bare);
    EXPECT_STREQ(SheetName(bare).c_str(), "shared/bare.png");
}

TEST_F(AnimTextureTest, AssetMapsLoadBothKinds)
{
    TAnimatedTexture::RegisterLoader();
    mFiles.Add("anims/sheet.png", AnimSheet(8, 8, [](int, int) { return kAnimRed; }));
    mFiles.Add("anims/door.xml", XmlFile(OneFrame("sheet.png", 4, 4, 3)));
    mFiles.Add("anims/walk.anm", AnmFile(OneFrame("sheet.png", 4, 4, 2)));
    TAssetMap map;
    map.AddAsset(str("anims/door"), nullptr, true);
    map.AddAsset(str("anims/walk.anm"), nullptr, true);
    std::shared_ptr<TAnimatedTexture> door = map.GetTexture<TAnimatedTexture>(str("anims/door"));
    std::shared_ptr<TAnimatedTexture> walk = map.GetTexture<TAnimatedTexture>(str("anims/walk.anm"));
    ASSERT_TRUE(door);
    ASSERT_TRUE(walk);
    EXPECT_EQ(door->GetNumFrames(), 3);
    EXPECT_EQ(walk->GetNumFrames(), 2);
    // The map shares the object with Get by the name without extension.
    EXPECT_EQ(TAnimatedTexture::Get(str("anims/door"), str(), str()), door);
    EXPECT_EQ(map.GetTexture<TTexture>(str("anims/door")), door);
}

TEST_F(AnimTextureTest, FrameQueries)
{
    std::shared_ptr<TAnimatedTexture> t = Drawing();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetNumFrames(), 4);
    TRect r = t->GetFrameRect(1);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{50, 0, 70, 20}));
    TRect box = t->GetBoundingBox(0);
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{-10, -20, 30, 10}));
    EXPECT_EQ(t->GetWidth(), 40u);
    EXPECT_EQ(t->GetHeight(), 30u);
    // Bad indices: empty rectangles, a (0, 0) registration point.
    for (int bad : {-1, 4, 1000}) {
        TRect e = t->GetFrameRect(bad), b = t->GetBoundingBox(bad);
        EXPECT_EQ((std::vector<int>{e.left, e.top, e.right, e.bottom, b.left, b.top, b.right, b.bottom}),
                  std::vector<int>(8, 0));
        TPoint p = t->GetRegistrationPoint(bad);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
    EXPECT_EQ(t->GetRegistrationPoint(0).y, 20);

    // -1 up to count - 1 are taken; the rest are ignored.
    t->SetCurrentFrame(3);
    t->SetCurrentFrame(4);
    t->SetCurrentFrame(-2);
    EXPECT_EQ(t->GetCurrentFrame(), 3);
    t->SetCurrentFrame(-1);
    EXPECT_EQ(t->GetCurrentFrame(), -1);
    EXPECT_EQ(t->GetWidth(), 0u);
}

TEST_F(AnimTextureTest, DrawsTheCurrentFrameAroundItsRegistrationPoint)
{
    std::shared_ptr<TAnimatedTexture> t = Drawing();
    ASSERT_TRUE(t);

    // Registration (10, 20) on a 40 x 30 frame: unflipped the frame spans
    // x 90..130; mirrored, the centre is (30, 20) and it spans 70..110.
    struct Case {
        unsigned int flags;
        int left;
    } cases[] = {{0, 90}, {kDrawFlipH, 70}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.flags);
        t->SetCurrentFrame(0);
        DrawBlack([&] { t->DrawSprite(TDrawSpec(TVec2(100, 100), 1.0f, 1.0f, c.flags)); });
        EXPECT_EQ(At(c.left, 80), kAnimRed);
        EXPECT_EQ(At(c.left + 39, 109), kAnimRed);
        EXPECT_EQ(At(c.left - 1, 90), kAnimBlack);
        EXPECT_EQ(At(c.left + 40, 90), kAnimBlack);
        EXPECT_EQ(At(c.left + 5, 79), kAnimBlack);
        EXPECT_EQ(At(c.left + 5, 110), kAnimBlack);
    }

    // The other overload builds the same spec.
    DrawBlack([&] { t->DrawSprite(100, 100, 1.0f, 1.0f, 0.0f, kDrawFlipH); });
    EXPECT_EQ(At(70, 80), kAnimRed);
    EXPECT_EQ(At(110, 80), kAnimBlack);

    // Frame -1 draws nothing.
    t->SetCurrentFrame(-1);
    DrawBlack([&] { t->DrawSprite(TDrawSpec(TVec2(100, 100))); });
    EXPECT_EQ(At(100, 100), kAnimBlack);
}

TEST_F(AnimTextureTest, SourceRectanglesStayInsideTheFrame)
{
    std::shared_ptr<TAnimatedTexture> t = Drawing();
    ASSERT_TRUE(t);
    t->SetCurrentFrame(1);
    auto draw = [&](TRect src) {
        TDrawSpec spec(TVec2(200, 100), 1.0f, 1.0f, kDrawUseSrcRect);
        spec.mSrcRect = src;
        DrawBlack([&] { t->DrawSprite(spec); });
    };
    // (0, 0, 10, 10): the frame's own top-left 10 x 10, all green.
    draw(TRect{0, 0, 10, 10});
    EXPECT_EQ(At(200, 100), kAnimGreen);
    EXPECT_EQ(At(209, 109), kAnimGreen);
    EXPECT_EQ(At(210, 105), kAnimBlack);
    EXPECT_EQ(At(205, 110), kAnimBlack);
    // Reaching past the frame: cut to the frame (5 x 5 of blue), nothing of
    // the yellow beyond it.
    draw(TRect{15, 15, 30, 30});
    EXPECT_EQ(At(200, 100), kAnimBlue);
    EXPECT_EQ(At(204, 104), kAnimBlue);
    EXPECT_EQ(At(205, 104), kAnimBlack);
    EXPECT_EQ(At(204, 105), kAnimBlack);
    // Wholly outside the frame: nothing.
    draw(TRect{30, 30, 40, 40});
    EXPECT_EQ(At(200, 100), kAnimBlack);
    EXPECT_EQ(At(205, 105), kAnimBlack);
}

TEST_F(AnimTextureTest, FrameTransformAndAlpha)
{
    std::shared_ptr<TAnimatedTexture> t = Drawing();
    ASSERT_TRUE(t);
    // Scale 2 and move (10, 5) before the TDrawSpec's own matrix: the 10 x 10
    // frame covers (310, 105) to (330, 125).
    t->SetCurrentFrame(2);
    DrawBlack([&] { t->DrawSprite(TDrawSpec(TVec2(300, 100))); });
    EXPECT_EQ(At(310, 105), kAnimWhite);
    EXPECT_EQ(At(329, 124), kAnimWhite);
    EXPECT_EQ(At(309, 110), kAnimBlack);
    EXPECT_EQ(At(330, 110), kAnimBlack);
    EXPECT_EQ(At(315, 125), kAnimBlack);

    // Frame alpha 0.5 halves the drawing alpha: white over black is grey,
    // and with a spec alpha of 0.5 a quarter.
    t->SetCurrentFrame(3);
    struct Case {
        float alpha;
        int grey;
    } cases[] = {{1.0f, 128}, {0.5f, 64}};
    for (Case const& c : cases) {
        DrawBlack([&] { t->DrawSprite(TDrawSpec(TVec2(400, 100), c.alpha)); });
        TColor32 p = Pixel(405, 105);
        EXPECT_NEAR(p.Red(), c.grey, 2) << c.alpha;
        EXPECT_NEAR(p.Green(), c.grey, 2) << c.alpha;
    }
}
