// Animated sprites: each sprite's own frame made current before it draws,
// hit-tests or measures itself; boxes around registration points; plain
// textures as plain sprites. Drawn on real offscreen frames.
#include <gtest/gtest.h>

#include "nblib/render/animsprite.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/texture.h"
#include "nblib/script/task.h"
#include "tests/render/animfixture.h"

namespace {

// Five frames of 30 x 40 side by side, registration (10, 20), each a colour.
unsigned int const kFrameColours[5] = {kAnimRed, kAnimGreen, kAnimBlue, kAnimWhite, kAnimYellow};

std::vector<int> Box(TRect r)
{
    return {r.left, r.top, r.right, r.bottom};
}

class AnimSpriteTest : public AnimTest {
protected:
    std::shared_ptr<TAnimatedTexture> Five()
    {
        mFiles.Add("anims/five.png",
                   AnimSheet(200, 40, [](int x, int) { return TColor32(kFrameColours[std::min(x / 40, 4)]); }));
        TAnimationDesc d;
        d.mImageFile = str("five.png");
        for (int i = 0; i < 5; ++i)
            d.mFrames.push_back(AnimFrame(i * 40, 0, 30, 40, 10, 20));
        mFiles.Add("anims/five.anm", AnmFile(d));
        return TAnimatedTexture::Get(str("anims/five"), str(), str());
    }

    std::shared_ptr<TAnimatedSprite> SpriteAt(std::shared_ptr<TTexture> const& texture, float x, float y)
    {
        std::shared_ptr<TAnimatedSprite> s = TAnimatedSprite::Create(0);
        s->SetTexture(texture);
        s->mDrawSpec.mMatrix.m[2][0] = x;
        s->mDrawSpec.mMatrix.m[2][1] = y;
        return s;
    }
};

// An animated sprite that lives outside any shared pointer.
class Unowned : public TAnimatedSprite {
public:
    Unowned() : TAnimatedSprite(0) {}
};

struct CountedTask : TAnimTask {
    explicit CountedTask(int* deleted) : TAnimTask(nullptr), mDeleted(deleted) {}
    ~CountedTask() override { ++*mDeleted; }
    bool Animate() override { return true; }
    int* mDeleted;
};

}  // namespace

TEST_F(AnimSpriteTest, NewSpritesAndPlainTextures)
{
    std::shared_ptr<TAnimatedSprite> s = TAnimatedSprite::Create(3);
    EXPECT_EQ(s->mLayer, 3);
    EXPECT_EQ(s->GetCurrentFrame(), 0);
    EXPECT_EQ(s->GetNumFrames(), 1);
    EXPECT_FALSE(s->GetAnimatedTexture());
    EXPECT_STREQ(s->GetTypeName(), "TAnimatedSprite");
    EXPECT_EQ(s->GetCast<TAnimatedSprite>(), s);
    EXPECT_EQ(s->GetCast<TSprite>(), s);

    // A plain texture: one frame, and the same box and pixels as a TSprite.
    std::shared_ptr<TTexture> plain = TTexture::Create(20, 10, true);
    ASSERT_TRUE(plain);
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(plain->Lock(&pixels, &pitch));
    for (unsigned int y = 0; y < 10; ++y)
        for (unsigned int x = 0; x < 20; ++x)
            pixels[y * pitch + x] = TColor32(kAnimGreen);
    plain->Unlock();
    std::shared_ptr<TAnimatedSprite> animated = SpriteAt(plain, 100, 100);
    std::shared_ptr<TSprite> reference = TSprite::Create(0, plain);
    reference->mDrawSpec = animated->mDrawSpec;
    EXPECT_EQ(animated->GetNumFrames(), 1);
    EXPECT_FALSE(animated->GetAnimatedTexture());
    EXPECT_EQ(Box(animated->GetRect(TDrawSpec())), Box(reference->GetRect(TDrawSpec())));
    EXPECT_EQ(Box(animated->GetRect(TDrawSpec())), (std::vector<int>{90, 95, 110, 105}));
    DrawBlack([&] { animated->Draw(TDrawSpec()); });
    EXPECT_EQ(At(90, 95), kAnimGreen);
    EXPECT_EQ(At(89, 95), kAnimBlack);
    EXPECT_TRUE(animated->HitTest(TPoint{100, 100}, TDrawSpec(), 1));
    EXPECT_FALSE(animated->HitTest(TPoint{110, 100}, TDrawSpec(), 1));

    // Casts: a plain sprite is no animated sprite; one whose owners are gone
    // (here: one never owned) casts to nothing.
    EXPECT_FALSE(reference->GetCast<TAnimatedSprite>());
    Unowned loose;
    EXPECT_FALSE(loose.GetCast<TAnimatedSprite>());
    EXPECT_FALSE(loose.GetCast<TSprite>());
}

TEST_F(AnimSpriteTest, FrameNumbers)
{
    std::shared_ptr<TAnimatedTexture> five = Five();
    ASSERT_TRUE(five);
    std::shared_ptr<TAnimatedSprite> s = SpriteAt(five, 100, 100);
    EXPECT_EQ(s->GetAnimatedTexture(), five);
    EXPECT_EQ(s->GetNumFrames(), 5);

    // Below -1: ignored.
    s->SetCurrentFrame(2);
    s->SetCurrentFrame(-2);
    EXPECT_EQ(s->GetCurrentFrame(), 2);
    EXPECT_EQ(five->GetCurrentFrame(), 2);

    // Past the count: stored, the texture keeps its frame and shows it.
    five->SetCurrentFrame(3);
    s->SetCurrentFrame(7);
    EXPECT_EQ(s->GetCurrentFrame(), 7);
    EXPECT_EQ(five->GetCurrentFrame(), 3);
    DrawBlack([&] { s->Draw(TDrawSpec()); });
    EXPECT_EQ(At(100, 100), kFrameColours[3]);
    EXPECT_EQ(five->GetCurrentFrame(), 3);

    // -1: nothing of its own, its children still drawn.
    std::shared_ptr<TAnimatedSprite> child = SpriteAt(five, 50, 0);
    child->SetCurrentFrame(1);
    s->AddChild(child);
    s->SetCurrentFrame(-1);
    DrawBlack([&] { s->Draw(TDrawSpec()); });
    EXPECT_EQ(At(100, 100), kAnimBlack);
    EXPECT_EQ(At(150, 100), kFrameColours[1]);

    // An empty texture clears both pointers; the frame number stays.
    s->SetTexture(nullptr);
    EXPECT_FALSE(s->mTexture);
    EXPECT_FALSE(s->GetAnimatedTexture());
    EXPECT_EQ(s->GetCurrentFrame(), -1);
    EXPECT_EQ(s->GetNumFrames(), 1);
}

TEST_F(AnimSpriteTest, SpritesSharingATextureShowTheirOwnFrames)
{
    std::shared_ptr<TAnimatedTexture> five = Five();
    ASSERT_TRUE(five);
    std::shared_ptr<TAnimatedSprite> a = SpriteAt(five, 100, 100);
    std::shared_ptr<TAnimatedSprite> b = SpriteAt(five, 200, 100);
    a->SetCurrentFrame(2);
    b->SetCurrentFrame(4);
    std::shared_ptr<TSprite> root = TSprite::Create(0);
    root->AddChild(a);
    root->AddChild(b);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        if (order == 1)
            b->SetLayer(-1);
        DrawBlack([&] { root->Draw(TDrawSpec()); });
        EXPECT_EQ(At(100, 100), kFrameColours[2]);
        EXPECT_EQ(At(200, 100), kFrameColours[4]);
    }

    // Frames of different sizes measure and hit-test their own frame.
    TAnimationDesc d;
    d.mImageFile = str("five.png");
    d.mFrames = {AnimFrame(0, 0, 10, 10, 0, 0), AnimFrame(40, 0, 30, 40, 0, 0)};
    mFiles.Add("anims/two.anm", AnmFile(d));
    std::shared_ptr<TAnimatedTexture> two = TAnimatedTexture::Get(str("anims/two"), str(), str());
    ASSERT_TRUE(two);
    std::shared_ptr<TAnimatedSprite> small = SpriteAt(two, 0, 0), large = SpriteAt(two, 0, 0);
    small->SetCurrentFrame(0);
    large->SetCurrentFrame(1);
    EXPECT_EQ(Box(small->GetRect(TDrawSpec())), (std::vector<int>{0, 0, 10, 10}));
    EXPECT_EQ(Box(large->GetRect(TDrawSpec())), (std::vector<int>{0, 0, 30, 40}));
    EXPECT_EQ(Box(small->GetRect(TDrawSpec())), (std::vector<int>{0, 0, 10, 10}));
    EXPECT_TRUE(large->HitTest(TPoint{20, 20}, TDrawSpec(), 1));
    EXPECT_FALSE(small->HitTest(TPoint{20, 20}, TDrawSpec(), 1));
    EXPECT_TRUE(small->HitTest(TPoint{5, 5}, TDrawSpec(), 1));
}

TEST_F(AnimSpriteTest, BoxesAroundTheRegistrationPoint)
{
    std::shared_ptr<TAnimatedTexture> five = Five();
    ASSERT_TRUE(five);
    std::shared_ptr<TAnimatedSprite> s = SpriteAt(five, 100, 100);
    std::shared_ptr<TSprite> plain = TSprite::Create(0, five);
    plain->mDrawSpec = s->mDrawSpec;

    // A 30 x 40 frame, registration (10, 20), at (100, 100).
    EXPECT_EQ(Box(s->GetRect(TDrawSpec())), (std::vector<int>{90, 80, 120, 120}));
    EXPECT_EQ(s->mDrawSpec.mFlags, 0u);
    s->mDrawSpec.mFlags = kDrawFlipH;
    EXPECT_EQ(Box(s->GetRect(TDrawSpec())), (std::vector<int>{80, 80, 110, 120}));
    EXPECT_EQ(s->mDrawSpec.mFlags, static_cast<unsigned int>(kDrawFlipH));
    // The drawn frame matches the box.
    DrawBlack([&] { s->Draw(TDrawSpec()); });
    EXPECT_EQ(At(80, 80), kFrameColours[0]);
    EXPECT_EQ(At(109, 119), kFrameColours[0]);
    EXPECT_EQ(At(110, 100), kAnimBlack);
    EXPECT_EQ(At(79, 100), kAnimBlack);
    s->mDrawSpec.mFlags = 0;

    // A centre of its own is kept, flags and centre untouched.
    s->mDrawSpec.mFlags = kDrawUseCenter;
    s->mDrawSpec.mCenter = TVec2(5, 5);
    EXPECT_EQ(Box(s->GetRect(TDrawSpec())), (std::vector<int>{95, 95, 125, 135}));
    EXPECT_EQ(s->mDrawSpec.mFlags, static_cast<unsigned int>(kDrawUseCenter));
    EXPECT_EQ(s->mDrawSpec.mCenter, TVec2(5, 5));
    s->mDrawSpec.mFlags = 0;

    // A frame the texture does not have is measured as a plain sprite's
    // centred quad of whatever the texture shows.
    five->SetCurrentFrame(3);
    s->SetCurrentFrame(7);
    EXPECT_EQ(Box(s->GetRect(TDrawSpec())), Box(plain->GetRect(TDrawSpec())));
    EXPECT_EQ(Box(s->GetRect(TDrawSpec())), (std::vector<int>{85, 80, 115, 120}));
    s->SetCurrentFrame(-1);
    EXPECT_EQ(Box(s->GetRect(TDrawSpec())), Box(plain->GetRect(TDrawSpec())));
    EXPECT_EQ(Box(s->GetRect(TDrawSpec())), (std::vector<int>{100, 100, 100, 100}));
    EXPECT_FALSE(s->HitTest(TPoint{100, 100}, TDrawSpec(), -1));
}

TEST_F(AnimSpriteTest, FrameTransformSitsBetweenOwnAndParentMatrix)
{
    mFiles.Add("anims/x.png", AnimSheet(16, 16, [](int, int) { return TColor32(kAnimWhite); }));
    TAnimationDesc d;
    d.mImageFile = str("x.png");
    d.mFrames = {AnimFrame(0, 0, 10, 10, 0, 0)};
    float xform[6] = {2, 0, 0, 2, 10, 5};
    std::copy(xform, xform + 6, d.mFrames[0].mXform);
    mFiles.Add("anims/x.anm", AnmFile(d));
    std::shared_ptr<TAnimatedTexture> t = TAnimatedTexture::Get(str("anims/x"), str(), str());
    ASSERT_TRUE(t);
    // Own matrix the identity, parent a translation: the box is the drawn
    // area, scaled by 2 and moved by (10, 5).
    std::shared_ptr<TAnimatedSprite> s = SpriteAt(t, 0, 0);
    TDrawSpec parent(TVec2(100, 100));
    EXPECT_EQ(Box(s->GetRect(parent)), (std::vector<int>{110, 105, 130, 125}));
    DrawBlack([&] { s->Draw(parent); });
    EXPECT_EQ(At(110, 105), kAnimWhite);
    EXPECT_EQ(At(129, 124), kAnimWhite);
    EXPECT_EQ(At(130, 124), kAnimBlack);
    EXPECT_EQ(At(109, 110), kAnimBlack);
    // With an own translation the frame transform scales the translation
    // too in the box (point x own x frame x parent).
    s->mDrawSpec.mMatrix.m[2][0] = 100;
    s->mDrawSpec.mMatrix.m[2][1] = 100;
    EXPECT_EQ(Box(s->GetRect(TDrawSpec())), (std::vector<int>{210, 205, 230, 225}));
}

TEST(AnimSpriteData, ResetPausesNothingItDoesNotOwn)
{
    int deleted = 0;
    CountedTask* running = new CountedTask(&deleted);
    {
        TAnimatedSpriteData data;
        EXPECT_EQ(data.mCurrentFrame, 0);
        EXPECT_EQ(data.mFactor, 1.0f);
        data.mTasks[0] = running;
        data.mPausedTasks[1] = new CountedTask(&deleted);
        data.mFactor = 3.0f;
        // Without a platform the running task is on no list: it is let go,
        // not deleted; the paused one is deleted.
        data.Reset();
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(data.mTasks[0], nullptr);
        EXPECT_EQ(data.mPausedTasks[1], nullptr);
        EXPECT_EQ(data.mFactor, 1.0f);
    }
    EXPECT_EQ(deleted, 1);
    delete running;
}
