// A real offscreen frame of 800 x 600 with the renderer and its display
// handler set up on it, and an asset registry for textures.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "nblib/assets/assetmanager.h"
#include "nblib/base/config.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"
#include "tests/support/glcontext.h"

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    void SetUp() override
    {
        mGL = std::make_unique<TOffscreenGL>(kWidth, kHeight);
        ASSERT_TRUE(mGL->Ready());
        mAssets = std::make_unique<TAssetManager>();
        mRenderer = TRenderer::GetInstance();
        mHandler = TGLDisplayHandler::GetInstance();
        mHandler->SetDisplay(kWidth, kHeight, false, false, false, false);
        mRenderer->SetClippingRectangle(TURect{0, 0, kWidth, kHeight});
    }

    void TearDown() override
    {
        TRenderer::ShutDown();
        mAssets.reset();
        mGL.reset();
        TConfig::Clear();
    }

    // One frame of 2D drawing, not presented: the pixels stay readable.
    template <class F>
    void Frame(F const& draw)
    {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        ASSERT_TRUE(mRenderer->Begin2d());
        draw();
        mRenderer->End2d();
        mRenderer->EndDraw(false);
    }

    // Clears the whole back buffer to one colour.
    void ClearScreen(TColor const& c)
    {
        Frame([&] { mRenderer->FillRect(TURect{0, 0, kWidth, kHeight}, c); });
    }

    TColor32 Pixel(int x, int y) const { return mGL->Pixel(x, y); }

    std::unique_ptr<TOffscreenGL> mGL;
    std::unique_ptr<TAssetManager> mAssets;
    TRenderer* mRenderer = nullptr;
    TGLDisplayHandler* mHandler = nullptr;
};
