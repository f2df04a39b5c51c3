// Render targets in their own framebuffer: every mode ends in the texture
// as it should while the frame on screen is left alone, and a captured frame
// drawn back through a sprite gives the frame again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "tests/render/renderfixture.h"

namespace {

void Paint(std::shared_ptr<TTexture> const& t, TColor32 c)
{
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(t->Lock(&pixels, &pitch));
    for (unsigned int y = 0; y < t->GetHeight(); ++y)
        for (unsigned int x = 0; x < t->GetWidth(); ++x)
            pixels[y * pitch + x] = c;
    t->Unlock();
}

TColor32 TexturePixel(std::shared_ptr<TTexture> const& t, unsigned int x, unsigned int y)
{
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!t->Lock(&pixels, &pitch))
        return TColor32();
    TColor32 c = pixels[y * pitch + x];
    t->Unlock();
    return c;
}

bool Near(TColor32 a, unsigned int expected, int tolerance = 2)
{
    TColor32 b(expected);
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance && std::abs(a.Alpha() - b.Alpha()) <= tolerance;
}

}  // namespace

TEST_F(RenderTest, EveryTargetModeLeavesTheScreenAlone)
{
    struct Case {
        TRenderer::ERenderTargetMode mode;
        unsigned int left;   // where a half-transparent red fill was drawn
        unsigned int right;  // where nothing was drawn
    } cases[] = {
        // Modes 0 and 1 start over the back buffer's corner (blue), 2 and 3
        // over the texture's own picture (half-transparent green).
        {TRenderer::kRenderTargetOpaque, 0xFFFF0000u, 0xFF0000FFu},
        {TRenderer::kRenderTargetKeepAlpha, 0x80FF0000u, 0xFF0000FFu},
        {TRenderer::kRenderTargetComposeOpaque, 0xFFFF0000u, 0xFF00FF00u},
        {TRenderer::kRenderTargetComposeKeepAlpha, 0x80FF0000u, 0x8000FF00u},
        // The alpha pass keeps the colours and writes coverage into alpha.
        {TRenderer::kRenderTargetAlphaPass, 0x8000FF00u, 0x0000FF00u},
    };
    for (Case const& c : cases) {
        std::shared_ptr<TTexture> target = TTexture::Create(64, 32, true);
        ASSERT_TRUE(target);
        Paint(target, TColor32(0x8000FF00u));
        ClearScreen(TColor{0, 0, 1, 1});

        ASSERT_TRUE(mRenderer->BeginRenderTarget(target, c.mode)) << c.mode;
        ASSERT_TRUE(mRenderer->Begin2d());
        mRenderer->SetBlendMode(TRenderer::kBlendOpaque);
        mRenderer->FillRect(TURect{0, 0, 32, 32}, TColor{1, 0, 0, 128.0f / 255.0f});
        mRenderer->End2d();
        mRenderer->EndRenderTarget();

        EXPECT_TRUE(Near(TexturePixel(target, 5, 5), c.left)) << c.mode << " " << std::hex << TexturePixel(target, 5, 5).mValue;
        EXPECT_TRUE(Near(TexturePixel(target, 60, 30), c.right))
            << c.mode << " " << std::hex << TexturePixel(target, 60, 30).mValue;
        // The corner a target would take in the back buffer is still the frame's.
        EXPECT_EQ(Pixel(5, 5).mValue, 0xFF0000FFu) << c.mode;
        EXPECT_EQ(Pixel(60, 30).mValue, 0xFF0000FFu) << c.mode;
    }
}

TEST_F(RenderTest, CapturedFrameDrawnBackMatchesTheFrame)
{
    std::shared_ptr<TTexture> capture = TTexture::Create(kWidth, kHeight, true);
    ASSERT_TRUE(capture);
    struct Block {
        TURect rect;
        TColor colour;
    } blocks[] = {
        {TURect{0, 0, kWidth, kHeight}, TColor{0.2f, 0.2f, 0.2f, 1}},
        {TURect{0, 0, 100, 50}, TColor{1, 0, 0, 1}},
        {TURect{700, 0, 800, 50}, TColor{0, 1, 0, 1}},
        {TURect{0, 550, 100, 600}, TColor{0, 0, 1, 1}},
        {TURect{700, 550, 800, 600}, TColor{1, 1, 0, 1}},
    };
    auto drawFrame = [&] {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ASSERT_TRUE(mRenderer->Begin2d());
        for (Block const& b : blocks)
            mRenderer->FillRect(b.rect, b.colour);
        mRenderer->End2d();
        mRenderer->EndDraw(false);
    };
    drawFrame();
    std::vector<TColor32> original = mGL->Pixels(0, 0, kWidth, kHeight);

    mRenderer->SetCaptureTexture(capture);
    drawFrame();
    EXPECT_FALSE(mRenderer->GetCaptureTexture());

    // Draw the capture back, top-left on the origin, over a cleared frame.
    ClearScreen(TColor{0, 0, 0, 1});
    auto sprite = TSprite::Create(0, capture);
    sprite->mDrawSpec.mFlags = kDrawUseCenter;
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->SetFilteringMode(TRenderer::kFilterPoint);
    sprite->Draw(TDrawSpec(), -1);
    mRenderer->End2d();
    mRenderer->EndDraw(false);
    std::vector<TColor32> back = mGL->Pixels(0, 0, kWidth, kHeight);

    int differing = 0;
    for (size_t i = 0; i < original.size(); ++i)
        differing += original[i].mValue != back[i].mValue;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(back[5 * kWidth + 5].mValue, 0xFFFF0000u);
    EXPECT_EQ(back[595 * kWidth + 795].mValue, 0xFFFFFF00u);
}

TEST_F(RenderTest, TargetsLargerThanTheDisplayAreRefused)
{
    std::shared_ptr<TTexture> wide = TTexture::Create(kWidth + 1, 16, true);
    ASSERT_TRUE(wide);
    EXPECT_FALSE(mRenderer->BeginRenderTarget(wide, TRenderer::kRenderTargetOpaque));
    EXPECT_FALSE(mRenderer->InDraw());
    EXPECT_FALSE(mRenderer->BeginRenderTarget(nullptr, TRenderer::kRenderTargetOpaque));
}
