// The sprite tree: child order by layer, ownership, the live count, bounds,
// and drawing and pixel hit tests checked on real offscreen frames.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "tests/render/renderfixture.h"
#include "tests/support/paintedtexture.h"

namespace {

std::vector<int> Layers(std::shared_ptr<TSprite> const& s)
{
    std::vector<int> out;
    for (auto const& c : s->mChildren)
        out.push_back(c->mLayer);
    return out;
}

using testsupport::Painted;

std::shared_ptr<TTexture> Solid(unsigned int w, unsigned int h, TColor32 c)
{
    return Painted(w, h, [c](unsigned, unsigned) { return c; });
}

TDrawSpec At(float x, float y)
{
    return TDrawSpec(TVec2(x, y));
}

constexpr unsigned int kBlack = 0xFF000000u;
constexpr unsigned int kRed = 0xFFFF0000u;
constexpr unsigned int kGreen = 0xFF00FF00u;
constexpr unsigned int kBlue = 0xFF0000FFu;
constexpr unsigned int kWhite = 0xFFFFFFFFu;

class SpriteTest : public RenderTest {
protected:
    // Draws root at the screen's draw spec on a black frame.
    void DrawFrame(std::shared_ptr<TSprite> const& root, int depth = -1, TDrawSpec const& at = TDrawSpec())
    {
        ClearScreen(TColor{0, 0, 0, 1});
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ASSERT_TRUE(mRenderer->Begin2d());
        mRenderer->SetFilteringMode(TRenderer::kFilterPoint);
        root->Draw(at, depth);
        mRenderer->End2d();
        mRenderer->EndDraw(false);
    }
};

}  // namespace

TEST(Sprite, ChildrenStayInLayerOrderAndAddOrder)
{
    auto root = TSprite::Create(0);
    auto two = TSprite::Create(2), minus = TSprite::Create(-1), zero = TSprite::Create(0);
    root->AddChild(two);
    root->AddChild(minus);
    root->AddChild(zero);
    EXPECT_EQ(Layers(root), (std::vector<int>{-1, 0, 2}));

    // Equal layers keep the order they were added in, also through a re-sort.
    auto zeroB = TSprite::Create(0), mover = TSprite::Create(5);
    root->AddChild(zeroB);
    root->AddChild(mover);
    mover->SetLayer(-3);
    ASSERT_EQ(Layers(root), (std::vector<int>{-3, -1, 0, 0, 2}));
    EXPECT_EQ(root->mChildren[2], zero);
    EXPECT_EQ(root->mChildren[3], zeroB);
    mover->SetLayer(INT_MAX);
    mover->SetLayer(INT_MIN);
    EXPECT_EQ(root->mChildren.front(), mover);

    // Adding a child again changes nothing; adding it elsewhere moves it.
    root->AddChild(zero);
    EXPECT_EQ(root->mChildren.size(), 5u);
    auto other = TSprite::Create(0);
    other->AddChild(zero);
    EXPECT_EQ(zero->mParent, other.get());
    EXPECT_EQ(root->mChildren.size(), 4u);
    EXPECT_FALSE(root->RemoveChild(zero));
    EXPECT_TRUE(other->RemoveChild(zero));
    EXPECT_EQ(zero->mParent, nullptr);

    // A sprite cannot become its own descendant, nor take a null child.
    two->AddChild(zero);
    zero->AddChild(root);
    zero->AddChild(zero);
    zero->AddChild(nullptr);
    EXPECT_TRUE(zero->mChildren.empty());
    EXPECT_EQ(root->mParent, nullptr);
}

TEST(Sprite, LiveCountOwnershipAndCasts)
{
    int before = gSpriteCount;
    std::shared_ptr<TSprite> child = TSprite::Create(1);
    {
        std::shared_ptr<TSprite> parent = TSprite::Create(0);
        parent->AddChild(child);
        EXPECT_EQ(gSpriteCount, before + 2);
        EXPECT_EQ(TConfig::GetConfig(str(TConfig::kCurrentSpriteCount), str()).to_int(), before + 2);
    }
    // The parent's end detaches the child, which its owner still holds.
    EXPECT_EQ(child->mParent, nullptr);
    EXPECT_EQ(gSpriteCount, before + 1);
    EXPECT_EQ(child->GetCast<TSprite>(), child);
    TSprite loose(0);
    EXPECT_FALSE(loose.GetCast<TSprite>());
    child.reset();
    EXPECT_EQ(TConfig::GetConfig(str(TConfig::kCurrentSpriteCount), str()).to_int(), before + 1);
    TConfig::Clear();
}

TEST_F(SpriteTest, BoundsOfTexturesCentresSourceRectsAndSubtrees)
{
    std::shared_ptr<TTexture> t = TTexture::Create(100, 50, true);
    ASSERT_TRUE(t);
    auto s = TSprite::Create(0, t);
    s->mDrawSpec = At(10, 20);

    struct Case {
        unsigned int flags;
        TVec2 center;
        TRect src;
        TRect expect;
    } cases[] = {
        {0, TVec2(), TRect{}, TRect{-40, -5, 60, 45}},
        {kDrawUseCenter, TVec2(0, 0), TRect{}, TRect{10, 20, 110, 70}},
        {kDrawUseCenter, TVec2(5, 5), TRect{}, TRect{5, 15, 105, 65}},
        // The source rectangle's size counts from 0, so its left and top add room.
        {kDrawUseSrcRect, TVec2(), TRect{10, 10, 30, 20}, TRect{-5, 10, 25, 30}},
        // Flips never change the box.
        {kDrawFlipH | kDrawFlipV, TVec2(), TRect{}, TRect{-40, -5, 60, 45}},
    };
    for (Case const& c : cases) {
        s->mDrawSpec.mFlags = c.flags;
        s->mDrawSpec.mCenter = c.center;
        s->mDrawSpec.mSrcRect = c.src;
        TRect r = s->GetRect(TDrawSpec(), -1);
        EXPECT_EQ(r.left, c.expect.left) << c.flags;
        EXPECT_EQ(r.top, c.expect.top) << c.flags;
        EXPECT_EQ(r.right, c.expect.right) << c.flags;
        EXPECT_EQ(r.bottom, c.expect.bottom) << c.flags;
    }

    // A grouping node: empty alone, the union of its (even hidden) children
    // otherwise, in the parent's space; depth 0 leaves the children out.
    auto group = TSprite::Create(0);
    group->mDrawSpec = At(100, 100);
    TRect empty = group->GetRect(TDrawSpec(), -1);
    EXPECT_EQ(empty.left, kEmptySpriteRect.left);
    EXPECT_EQ(empty.bottom, kEmptySpriteRect.bottom);
    s->mDrawSpec = TDrawSpec(TVec2(0, 0), 1.0f, 2.0f);  // 200 x 100 around the group's origin
    s->mVisible = false;
    group->AddChild(s);
    TRect all = group->GetRect(TDrawSpec(), -1);
    EXPECT_EQ(all.left, 0);
    EXPECT_EQ(all.top, 50);
    EXPECT_EQ(all.right, 200);
    EXPECT_EQ(all.bottom, 150);
    EXPECT_EQ(group->GetRect(TDrawSpec(), 0).left, kEmptySpriteRect.left);

    // A wild matrix gives pinned values, not undefined conversions.
    s->mDrawSpec = TDrawSpec(TVec2(3e38f, -3e38f), 1.0f, 1e30f);
    TRect wild = s->GetRect(TDrawSpec(), 0);
    EXPECT_EQ(wild.right, INT_MAX);
    EXPECT_EQ(wild.top, INT_MIN);
}

TEST_F(SpriteTest, LayersDrawAroundTheParentsImage)
{
    // Concentric squares: the layer -1 child is largest and must show only
    // around its parent; the layer 0 and 2 children sit on top.
    auto root = TSprite::Create(0, Solid(40, 40, kRed));
    auto under = TSprite::Create(-1, Solid(60, 60, kBlue));
    auto over = TSprite::Create(0, Solid(20, 20, kGreen));
    auto top = TSprite::Create(2, Solid(10, 10, kWhite));
    root->AddChild(top);
    root->AddChild(under);
    root->AddChild(over);
    auto grandchild = TSprite::Create(0, Solid(4, 4, kBlack));
    top->AddChild(grandchild);
    root->mDrawSpec = At(200, 200);

    struct Case {
        int depth;
        unsigned int at25, at15, at7, centre;
    } cases[] = {
        {-1, kBlue, kRed, kGreen, kBlack},
        {1, kBlue, kRed, kGreen, kWhite},
        {0, kBlack, kRed, kRed, kRed},
    };
    for (Case const& c : cases) {
        DrawFrame(root, c.depth);
        EXPECT_EQ(Pixel(200 + 25, 200).mValue, c.at25) << c.depth;
        EXPECT_EQ(Pixel(200 - 15, 200).mValue, c.at15) << c.depth;
        EXPECT_EQ(Pixel(200, 200 + 7).mValue, c.at7) << c.depth;
        EXPECT_EQ(Pixel(200, 200).mValue, c.centre) << c.depth;
    }

    // A hidden sprite hides its subtree; a hidden child only itself.
    top->mVisible = false;
    DrawFrame(root);
    EXPECT_EQ(Pixel(200, 200).mValue, kGreen);
    root->mVisible = false;
    DrawFrame(root);
    EXPECT_EQ(Pixel(200 + 25, 200).mValue, kBlack);
    EXPECT_EQ(Pixel(200, 200).mValue, kBlack);
}

TEST_F(SpriteTest, NestedTransformsCentringAndFlips)
{
    // Left half red, right half blue.
    auto halves = [] {
        return Painted(20, 10, [](unsigned x, unsigned) { return TColor32(x < 10 ? kRed : kBlue); });
    };
    auto parent = TSprite::Create(0);
    auto child = TSprite::Create(0, halves());
    parent->AddChild(child);
    parent->mDrawSpec = TDrawSpec(TVec2(300, 200), 1.0f, 2.0f);
    child->mDrawSpec = At(10, 5);  // moved in the parent's scaled space: (320, 210) on screen

    DrawFrame(parent);
    EXPECT_EQ(Pixel(320 - 19, 210 - 9).mValue, kRed);
    EXPECT_EQ(Pixel(320 + 19, 210 + 9).mValue, kBlue);
    EXPECT_EQ(Pixel(320 - 21, 210).mValue, kBlack);
    EXPECT_EQ(Pixel(320 + 20, 210).mValue, kBlack);
    EXPECT_EQ(Pixel(320, 210 - 11).mValue, kBlack);

    // The parent's centring is not inherited; the child's own puts its
    // top-left corner on its origin.
    parent->mDrawSpec.mFlags = kDrawUseCenter;
    child->mDrawSpec.mFlags = kDrawUseCenter;
    DrawFrame(parent);
    EXPECT_EQ(Pixel(320, 210).mValue, kRed);
    EXPECT_EQ(Pixel(359, 229).mValue, kBlue);
    EXPECT_EQ(Pixel(319, 215).mValue, kBlack);

    // Mirror flags: a parent's flip toggles the child's.
    struct Case {
        unsigned int parentFlags, childFlags;
        bool mirrored;
    } cases[] = {
        {0, kDrawFlipH, true},
        {kDrawFlipH, 0, true},
        {kDrawFlipH, kDrawFlipH, false},
        {kDrawFlipH | kDrawUseCenter | kDrawUseSrcRect, 0, true},
    };
    for (Case const& c : cases) {
        parent->mDrawSpec.mFlags = c.parentFlags;
        child->mDrawSpec.mFlags = c.childFlags;
        parent->mDrawSpec.mSrcRect = TRect{0, 0, 1, 1};
        DrawFrame(parent);
        EXPECT_EQ(Pixel(320 - 15, 210).mValue, c.mirrored ? kBlue : kRed) << c.parentFlags << "/" << c.childFlags;
        EXPECT_EQ(Pixel(320 + 15, 210).mValue, c.mirrored ? kRed : kBlue) << c.parentFlags << "/" << c.childFlags;
    }
}

TEST_F(SpriteTest, AlphaMultipliesTintStaysAndBlendModesInherit)
{
    auto parent = TSprite::Create(0, nullptr);
    auto child = TSprite::Create(0, Solid(16, 16, kWhite));
    parent->AddChild(child);
    parent->mDrawSpec = At(100, 100);
    parent->mDrawSpec.mAlpha = 0.5f;
    parent->mDrawSpec.mColor = TColor{1, 0, 0, 1};  // not inherited
    child->mDrawSpec.mAlpha = 0.5f;
    DrawFrame(parent);
    TColor32 p = Pixel(100, 100);
    EXPECT_NEAR(p.Red(), 63, 2);
    EXPECT_NEAR(p.Green(), 63, 2);
    EXPECT_NEAR(p.Blue(), 63, 2);

    // Over a grey frame: additive (inherited from the parent) gives
    // 0.5 + 0.5, the child's own normal mode 0.5 * 0.5 + 0.5 * 0.5.
    parent->mDrawSpec.mAlpha = 1.0f;
    child->mDrawSpec.mAlpha = 0.5f;
    parent->mDrawSpec.mBlendMode = TRenderer::kBlendAdditiveAlpha;
    for (int own : {-1, static_cast<int>(TRenderer::kBlendNormal)}) {
        child->mDrawSpec.mBlendMode = own;
        ClearScreen(TColor{0.5f, 0.5f, 0.5f, 1});
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ASSERT_TRUE(mRenderer->Begin2d());
        parent->Draw(TDrawSpec(), -1);
        mRenderer->End2d();
        mRenderer->EndDraw(false);
        EXPECT_NEAR(Pixel(100, 100).Red(), own == -1 ? 255 : 191, 2) << own;
    }
}

TEST_F(SpriteTest, PixelHitTestsReadTheTexturesAlpha)
{
    // Alpha by column band: 0..9 opaque, 10..19 half, 20..29 clear.
    auto t = Painted(30, 10, [](unsigned x, unsigned) {
        return TColor32(255, 255, 255, x < 10 ? 255 : x < 20 ? 128 : 0);
    });
    auto s = TSprite::Create(0, t);
    s->mDrawSpec = At(100, 100);
    s->mDrawSpec.mFlags = kDrawUseCenter;  // covers (100, 100) to (130, 110)

    struct Case {
        int x, y, threshold;
        bool hit;
    } cases[] = {
        {105, 105, 1, true},   {105, 105, 255, true}, {115, 105, 127, true}, {115, 105, 200, false},
        {125, 105, 1, false},  {125, 105, 0, true},   {125, 105, -1, true},  {130, 105, -1, false},
        {129, 110, -1, false}, {99, 105, 0, false},   {100, 100, 255, true}, {INT_MIN, INT_MAX, 1, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(s->HitTest(TPoint{c.x, c.y}, TDrawSpec(), c.threshold, -1), c.hit)
            << c.x << "," << c.y << " threshold " << c.threshold;

    // Mirrored, the clear band is on the left.
    s->mDrawSpec.mFlags |= kDrawFlipH;
    EXPECT_FALSE(s->HitTest(TPoint{105, 105}, TDrawSpec(), 1, -1));
    EXPECT_TRUE(s->HitTest(TPoint{125, 105}, TDrawSpec(), 1, -1));
    s->mVisible = false;
    EXPECT_FALSE(s->HitTest(TPoint{125, 105}, TDrawSpec(), -1, -1));
}

TEST_F(SpriteTest, HitTestsOfGroupsLeaveTheFrameAlone)
{
    auto group = TSprite::Create(0);
    auto child = TSprite::Create(0, Solid(10, 10, kRed));
    group->AddChild(child);
    group->mDrawSpec = At(50, 50);

    // Without "hittestchildren" a textureless sprite is never hit.
    EXPECT_FALSE(group->HitTest(TPoint{50, 50}, TDrawSpec(), 1, -1));
    TConfig::SetConfig(str(TConfig::kSpriteAlwaysTestChildren), str("1"));
    EXPECT_TRUE(group->HitTest(TPoint{50, 50}, TDrawSpec(), 1, -1));
    EXPECT_FALSE(group->HitTest(TPoint{50, 50}, TDrawSpec(), 1, 0));
    child->mVisible = false;
    EXPECT_FALSE(group->HitTest(TPoint{50, 50}, TDrawSpec(), 1, -1));
    EXPECT_TRUE(group->HitTest(TPoint{50, 50}, TDrawSpec(), -1, -1));
    child->mVisible = true;

    // The pick pass draws off screen: a frame on the back buffer survives it,
    // and inside a frame the pixel test is refused.
    ClearScreen(TColor{0, 0, 1, 1});
    EXPECT_TRUE(child->HitTest(TPoint{0, 0}, TDrawSpec(), 1, -1));
    EXPECT_EQ(Pixel(1, 1).mValue, kBlue);
    EXPECT_EQ(Pixel(0, mGL->Height() - 1).mValue, kBlue);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    EXPECT_FALSE(child->HitTest(TPoint{0, 0}, TDrawSpec(), 1, -1));
    EXPECT_TRUE(child->HitTest(TPoint{0, 0}, TDrawSpec(), -1, -1));
    mRenderer->EndDraw(false);

    // The pick target lives until the last sprite goes.
    EXPECT_TRUE(gPickTarget);
    group.reset();
    child.reset();
    EXPECT_FALSE(gPickTarget);
}
