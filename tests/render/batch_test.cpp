// Quad batching: a scene drawn with batching on gives exactly the pixels of
// the same scene drawn quad by quad, whatever ends a batch (a texture,
// blend, filtering or clipping change, a viewport, a fill, another kind of
// drawing, a texture changed between draws, a render target); and the
// statistics count the draw calls really issued.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "nblib/render/drawspec.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/render/vertex.h"
#include "tests/render/renderfixture.h"
#include "tests/support/paintedtexture.h"

namespace {

// A w x h texture of a pattern that shows any misplaced, mis-filtered or
// mis-blended pixel: colour ramps, a hard edge and an alpha ramp.
std::shared_ptr<TTexture> Pattern(unsigned int w, unsigned int h, unsigned char tint)
{
    return testsupport::Painted(w, h, [w, h, tint](unsigned int x, unsigned int y) {
        return TColor32(static_cast<unsigned char>(x * 255 / w), static_cast<unsigned char>(y * 255 / h),
                        x < w / 2 ? tint : static_cast<unsigned char>(255 - tint),
                        static_cast<unsigned char>(64 + (x + y) * 191 / (w + h)));
    });
}

class BatchTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        mA = Pattern(64, 64, 40);
        mB = Pattern(48, 32, 200);
        ASSERT_TRUE(mA && mB);
    }

    // A sprite of t at (x, y), turned and scaled a little so that its
    // edges fall between pixels.
    void Sprite(std::shared_ptr<TTexture> const& t, float x, float y, int blend = -1, float alpha = 0.8f,
                unsigned int flags = 0)
    {
        TDrawSpec spec(TVec2(x, y), alpha, 1.15f, flags);
        spec.mMatrix.Rotate(0.3f);
        spec.mColor = TColor{1, 0.9f, 0.8f, 1};
        spec.mBlendMode = blend;
        t->DrawSprite(spec);
    }

    // The whole frame drawn by draw, first with batching on, then off; the
    // two must be the same to the bit.
    void Compare(char const* what, std::function<void()> const& draw, bool inFrame = true)
    {
        std::vector<TColor32> frames[2];
        for (int pass = 0; pass < 2; ++pass) {
            mHandler->SetBatching(pass == 0);
            ClearScreen(TColor{0.2f, 0.3f, 0.4f, 1});
            if (inFrame)
                Frame(draw);
            else
                draw();
            frames[pass] = mGL->Pixels(0, 0, kWidth, kHeight);
        }
        mHandler->SetBatching(true);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < frames[0].size(); ++i) {
            if (frames[0][i].mValue != frames[1][i].mValue && differ++ == 0)
                first = i;
        }
        EXPECT_EQ(differ, 0u) << what << ": first at (" << first % kWidth << ", " << first / kWidth << ")";
    }

    std::shared_ptr<TTexture> mA;
    std::shared_ptr<TTexture> mB;
};

}  // namespace

TEST_F(BatchTest, TextureBlendAndFilteringChangesDrawTheSamePixels)
{
    Compare("texture changes", [&] {
        for (int i = 0; i < 12; ++i)
            Sprite(i % 3 == 2 ? mB : mA, 100.0f + i * 37.5f, 100.0f + (i % 4) * 21.25f);
    });
    Compare("blend changes", [&] {
        int modes[] = {0, 0, 2, 2, 3, 0, 4, 1, 0, -1, 7, 0};
        for (int i = 0; i < 12; ++i)
            Sprite(mA, 120.0f + i * 31.0f, 300.0f + (i % 3) * 17.5f, modes[i]);
    });
    Compare("filtering and flips", [&] {
        for (int i = 0; i < 8; ++i) {
            if (i == 3)
                mRenderer->SetFilteringMode(TRenderer::kFilterPoint);
            if (i == 6)
                mRenderer->SetFilteringMode(TRenderer::kFilterLinear);
            Sprite(mB, 200.0f + i * 40.0f, 450.0f, -1, 1.0f, static_cast<unsigned int>(i % 4));
        }
    });
}

TEST_F(BatchTest, ClippingViewportsFillsAndOtherDrawsEndABatch)
{
    Compare("clip push and pop", [&] {
        for (int i = 0; i < 5; ++i)
            Sprite(mA, 150.0f + i * 30.0f, 200.0f);
        mRenderer->PushClippingRectangle(TURect{180, 150, 260, 260});
        for (int i = 0; i < 5; ++i)
            Sprite(mA, 150.0f + i * 30.0f, 230.0f);
        mRenderer->PopClippingRectangle();
        for (int i = 0; i < 5; ++i)
            Sprite(mA, 150.0f + i * 30.0f, 260.0f);
    });
    Compare("viewport, fill and lines", [&] {
        Sprite(mA, 100, 100);
        mRenderer->PushViewport(TRect{300, 200, 600, 500});
        Sprite(mA, 100, 100);
        Sprite(mA, 120, 110);
        mRenderer->FillRect(TURect{50, 50, 120, 90}, TColor{1, 0, 0, 0.5f});
        Sprite(mA, 140, 120);
        mRenderer->SetTexture(nullptr);
        TTransformedLitVert line[2] = {};
        line[0].x = 10;
        line[0].y = 10;
        line[1].x = 250;
        line[1].y = 200;
        line[0].color = line[1].color = TColor32(0xFF00FF00u);
        mRenderer->DrawVertices(TRenderer::kDrawLineList, TVertexSet(line, 2));
        Sprite(mA, 160, 130);
        mRenderer->PopViewport();
        Sprite(mA, 400, 100);
    });
    TConfig::SetConfig(str(TConfig::kSoftwareTextureCulling), str("1"));
    Compare("software culling", [&] {
        for (int i = 0; i < 30; ++i)
            Sprite(i % 2 ? mA : mB, -100.0f + i * 35.0f, 300.0f);
    });
    TConfig::SetConfig(str(TConfig::kSoftwareTextureCulling), str());
}

// The culling setting is read as a frame begins: quads wholly outside the
// clipping rectangle are then not drawn at all.
TEST_F(BatchTest, SoftwareCullingSkipsQuadsOutsideTheClip)
{
    auto row = [&] {
        mRenderer->SetClippingRectangle(TURect{100, 0, 400, 600});
        for (int i = 0; i < 10; ++i)
            Sprite(mA, 50.0f + i * 50.0f, 300.0f);  // centres 50 to 500
        mRenderer->SetClippingRectangle(TURect{0, 0, kWidth, kHeight});
    };
    Frame([&] {
        TConfig::SetConfig(str(TConfig::kSoftwareTextureCulling), str("1"));
        row();
    });
    EXPECT_EQ(mRenderer->GetDrawStatistics().quads, 10u);
    Frame(row);
    // The turned sprites' boxes are about 92 pixels across: those centred
    // at 100 to 400 reach the clip.
    EXPECT_EQ(mRenderer->GetDrawStatistics().quads, 7u);
    TConfig::SetConfig(str(TConfig::kSoftwareTextureCulling), str());
}

// A texture changed between two draws of it: the quads drawn before the
// change show the old pixels.
TEST_F(BatchTest, ATextureChangedMidFrameKeepsEarlierQuadsAsTheyWere)
{
    Compare("texture changed", [&] {
        std::shared_ptr<TTexture> t = Pattern(32, 32, 90);
        ASSERT_TRUE(t);
        Sprite(t, 200, 200);
        mRenderer->FillRect(TURect{0, 0, 32, 16}, TColor{0, 0, 1, 1}, t);
        Sprite(t, 260, 200);
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        ASSERT_TRUE(t->Lock(&pixels, &pitch));
        pixels[5 * pitch + 5] = TColor32(0xFFFFFFFFu);
        t->Unlock();
        Sprite(t, 320, 200);
    });
}

// Sprites drawn into render targets (with their own viewport and flipped
// projection, and the alpha pass of picking), then the targets drawn on
// screen among other sprites.
TEST_F(BatchTest, RenderTargetSwitchesDrawTheSamePixels)
{
    std::shared_ptr<TTexture> target = TTexture::Create(128, 128, true);
    std::shared_ptr<TTexture> mask = TTexture::Create(128, 128, true);
    ASSERT_TRUE(target && mask);
    Compare(
        "render targets",
        [&] {
            ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kRenderTargetKeepAlpha));
            ASSERT_TRUE(mRenderer->Begin2d());
            mRenderer->FillRect(TURect{0, 0, 128, 128}, TColor{0, 0, 0, 0});
            for (int i = 0; i < 4; ++i)
                Sprite(i % 2 ? mA : mB, 30.0f + i * 20.0f, 40.0f + i * 15.0f);
            mRenderer->End2d();
            mRenderer->EndRenderTarget();
            ASSERT_TRUE(mRenderer->BeginRenderTarget(mask, TRenderer::kRenderTargetAlphaPass));
            ASSERT_TRUE(mRenderer->Begin2d());
            for (int i = 0; i < 4; ++i)
                Sprite(mA, 40.0f + i * 15.0f, 60.0f, 0, 0.5f);
            mRenderer->End2d();
            mRenderer->EndRenderTarget();
            ASSERT_TRUE(mRenderer->BeginDraw(false));
            ASSERT_TRUE(mRenderer->Begin2d());
            Sprite(mA, 100, 100);
            Sprite(target, 300, 300, 0, 1.0f);
            Sprite(mA, 320, 310);
            Sprite(mask, 500, 300, 0, 1.0f);
            Sprite(mask, 530, 320, 0, 1.0f);
            mRenderer->End2d();
            mRenderer->EndDraw(false);
        },
        false);
}

// A sprite tree of one texture is one draw call (with the background's
// texture, two); quad by quad it is one call per quad.
TEST_F(BatchTest, StatisticsCountTheCallsIssued)
{
    std::shared_ptr<TSprite> root = TSprite::Create(0);
    std::shared_ptr<TSprite> back = TSprite::Create(-1, mB);
    root->AddChild(back);
    for (int i = 0; i < 50; ++i) {
        std::shared_ptr<TSprite> s = TSprite::Create(0, mA);
        s->mDrawSpec = TDrawSpec(TVec2(50.0f + i * 13.0f, 300.0f));
        root->AddChild(s);
    }
    for (bool batching : {true, false}) {
        mHandler->SetBatching(batching);
        Frame([&] { root->Draw(TDrawSpec(), -1); });
        TDrawStatistics stats = mRenderer->GetDrawStatistics();
        EXPECT_EQ(stats.drawCalls, batching ? 2u : 51u);
        EXPECT_EQ(stats.quads, 51u);
    }
    // A second frame counts afresh.
    mHandler->SetBatching(true);
    Frame([&] { back->Draw(TDrawSpec(), 0); });
    EXPECT_EQ(mRenderer->GetDrawStatistics().drawCalls, 1u);
    EXPECT_EQ(mRenderer->GetDrawStatistics().quads, 1u);
}
