// The renderer's frame state machine, clipping, viewports, fills, blend
// modes, projections, options, render targets and the overlay, checked on
// pixels read back from real frames.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "nblib/base/clock.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/rendererseams.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"
#include "nblib/render/vertex.h"
#include "tests/render/renderfixture.h"

namespace {

// Four screen-space vertices of an axis-aligned rectangle in one colour.
struct Quad {
    // Corners run top-left, top-right, bottom-right, bottom-left, so a triangle fan over 0-1-2 and
    // 0-2-3 covers the whole rectangle and a line loop would trace its edges.
    TTransformedLitVert v[4];
    // u1 and v1 set the far texture coordinates of the right and bottom edges. The defaults of 1
    // map the whole texture once, and smaller values sample only its top-left part.
    Quad(float l, float t, float r, float b, TColor32 c, float u1 = 1, float v1 = 1)
    {
        float xs[4] = {l, r, r, l};
        float ys[4] = {t, t, b, b};
        float us[4] = {0, u1, u1, 0};
        float vs[4] = {0, 0, v1, v1};
        // Every corner gets the same depth of 0.1, the same fourth component of 0.5 and an opaque
        // black second colour, so only position and texture coordinates differ between the four.
        for (int i = 0; i < 4; ++i)
            v[i] = TTransformedLitVert{xs[i], ys[i], 0.1f, 0.5f, c, TColor32(0xFF000000u), us[i], vs[i]};
    }
    // The set points into this Quad's own array, so it is valid only while the Quad is alive. Each
    // test builds and draws it within the same scope.
    TVertexSet Set() { return TVertexSet(v, 4); }
};

// Compares channel by channel, so one channel off by more than the tolerance fails the match even
// if the others are exact. For example, 0x80 against 0x82 passes with the default of 2, and 0x80
// against 0x83 fails.
bool Near(TColor32 a, TColor32 b, int tolerance = 2)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance && std::abs(a.Alpha() - b.Alpha()) <= tolerance;
}

// Formats the packed value as eight zero-padded lowercase hex digits for failure messages. The
// 16-byte buffer holds the eight digits and the terminator with room to spare.
std::string Hex(TColor32 c)
{
    char text[16];
    snprintf(text, sizeof text, "%08x", c.mValue);
    return text;
}

// Once FakeNow is installed with nbSetTimeSource, this value is the renderer's clock. The test
// steps it by hand between frames.
unsigned int gFakeNow = 0;
unsigned int FakeNow()
{
    return gFakeNow;
}

}  // namespace

// Each refused call must both return false and write its own line to stderr. Stderr is captured
// around one call at a time, so a message cannot be credited to the wrong step.
TEST_F(RenderTest, FrameStateMachineRefusesWithItsMessages)
{
    // The lambdas in the tables capture nothing, so they convert to the plain function pointer
    // stored in call.
    struct Step {
        char const* what;
        bool (*call)(TRenderer*);
        bool result;
        char const* line;
    } outside[] = {
        {"Begin2d outside", [](TRenderer* r) { return r->Begin2d(); }, false,
         "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"},
        {"Begin3d outside", [](TRenderer* r) { return r->Begin3d(); }, false,
         "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"},
        {"End2d not in 2d", [](TRenderer* r) { return r->End2d(); }, false, "End2d called when not in Begin2d state"},
        {"End3d not in 3d", [](TRenderer* r) { return r->End3d(); }, false, "End3d called when not in Begin3d state"},
    };
    for (Step const& s : outside) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(s.call(mRenderer), s.result) << s.what;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(s.line), std::string::npos) << s.what;
    }

    // ASSERT rather than EXPECT, because every later step needs an open frame and would only add
    // noise if BeginDraw failed.
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    EXPECT_TRUE(mRenderer->InDraw());
    ASSERT_TRUE(mRenderer->Begin2d());
    struct Step inside[] = {
        {"Begin2d twice", [](TRenderer* r) { return r->Begin2d(); }, false,
         "Begin2d called when already in Begin2d state"},
        {"Begin3d in 2d", [](TRenderer* r) { return r->Begin3d(); }, false,
         "Begin3d called when already in Begin2d state"},
    };
    for (Step const& s : inside) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(s.call(mRenderer), s.result) << s.what;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(s.line), std::string::npos) << s.what;
    }
    // Closing 2D and then entering 3D shows that End2d leaves the frame open and no mode flag set.
    EXPECT_TRUE(mRenderer->End2d());
    ASSERT_TRUE(mRenderer->Begin3d());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mRenderer->Begin2d());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Begin2d called when already in Begin3d state"),
              std::string::npos);
    EXPECT_TRUE(mRenderer->End3d());

    // No render target inside a frame; every flag stays as it was.
    std::shared_ptr<TTexture> target = TTexture::Create(32, 32, true);
    // Even refused, BeginRenderTarget must not disturb the frame: InDraw stays true, and In2d
    // stays false after the End3d above.
    ASSERT_TRUE(target);
    EXPECT_FALSE(mRenderer->BeginRenderTarget(target, TRenderer::kRenderTargetOpaque));
    EXPECT_TRUE(mRenderer->InDraw());
    EXPECT_FALSE(mRenderer->In2d());

    // Both draw calls are refused here, because the frame is open but neither 2D nor 3D is.
    testing::internal::CaptureStderr();
    Quad q(0, 0, 1, 1, TColor32(0xFFFFFFFFu));
    EXPECT_FALSE(mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, q.Set()));
    // Three indices name one triangle of the quad; the call is refused before they are used.
    unsigned short idx[3] = {0, 1, 2};
    EXPECT_FALSE(mRenderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, q.Set(), idx, 3));
    std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("DrawVertices called when not in Begin2d or Begin3d state"), std::string::npos);
    EXPECT_NE(lines.find("DrawIndexedVertices called when not in Begin2d or Begin3d state"), std::string::npos);

    // End2d after the frame closed still ends 2D, with its message.
    ASSERT_TRUE(mRenderer->Begin2d());
    // EndDraw closes the frame while 2D is still open. The 2D flag survives until End2d below
    // clears it.
    mRenderer->EndDraw(false);
    EXPECT_FALSE(mRenderer->InDraw());
    testing::internal::CaptureStderr();
    // End2d still returns true and still leaves 2D here; the message is its only complaint.
    EXPECT_TRUE(mRenderer->End2d());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: Calling End2d after EndDraw or EndRenderTarget!"),
              std::string::npos);
    EXPECT_FALSE(mRenderer->In2d());

    // A render target is a draw block of its own.
    ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kRenderTargetOpaque));
    // Inside BeginRenderTarget, InDraw reads true, so Begin2d is accepted just as in a frame.
    EXPECT_TRUE(mRenderer->InDraw());
    EXPECT_TRUE(mRenderer->Begin2d());
    EXPECT_TRUE(mRenderer->End2d());
    mRenderer->EndRenderTarget();
    EXPECT_FALSE(mRenderer->InDraw());
}

// Each refusal must leave the renderer outside any draw block, which the InDraw checks confirm.
TEST_F(RenderTest, RenderTargetsRefused)
{
    // A simple texture, no texture, and one larger than the display.
    std::shared_ptr<TTexture> big = TTexture::Create(1024, 64, true);
    ASSERT_TRUE(big);
    // 1024 wide exceeds the 800-pixel display, so this target cannot be used.
    EXPECT_FALSE(mRenderer->BeginRenderTarget(big, TRenderer::kRenderTargetOpaque));
    EXPECT_FALSE(mRenderer->InDraw());
    EXPECT_FALSE(mRenderer->BeginRenderTarget(nullptr, TRenderer::kRenderTargetOpaque));
    std::shared_ptr<TTexture> simple = TTexture::Create(16, 16, true);
    // Setting kTexSimple straight on the texture data is enough to make an otherwise valid 16 by
    // 16 target unusable.
    simple->GetTextureData()->mFlags |= kTexSimple;
    EXPECT_FALSE(mRenderer->BeginRenderTarget(simple, TRenderer::kRenderTargetOpaque));
    EXPECT_FALSE(mRenderer->InDraw());
}

TEST_F(RenderTest, ClippingStack)
{
    // Restarting the renderer gives a clipping stack with no entries. Setting the display through
    // the handler alone does not fill that stack, so the rectangle reads back as zeros.
    TRenderer::ShutDown();
    mRenderer = TRenderer::GetInstance();
    mHandler = TGLDisplayHandler::GetInstance();
    mHandler->SetDisplay(kWidth, kHeight, false, false, false, false);
    TURect empty = mRenderer->GetClippingRectangle();
    EXPECT_EQ(empty.right, 0u);
    EXPECT_EQ(empty.bottom, 0u);

    mRenderer->SetClippingRectangle(TURect{0, 0, 800, 600});  // pushes on an empty stack
    mRenderer->PopClippingRectangle();                        // the bottom entry stays
    EXPECT_EQ(mRenderer->GetClippingRectangle().right, 800u);
    // The scissor box has its origin at the bottom left. For this rectangle x is 10, y is 600 - 40
    // = 560, and both width and height are 30 - 10 = 20 and 40 - 20 = 20.
    mRenderer->PushClippingRectangle(TURect{10, 20, 30, 40});
    EXPECT_EQ(mRenderer->GetClippingRectangle().left, 10u);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 600 - 40);
    EXPECT_EQ(box[2], 20);
    EXPECT_EQ(box[3], 20);
    // Popping returns the scissor to the bottom 800 by 600 entry kept by the earlier pop.
    mRenderer->PopClippingRectangle();
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 800);
    EXPECT_EQ(box[3], 600);
}

TEST_F(RenderTest, ClippingOnDrawnPixels)
{
    ClearScreen(TColor{0, 0, 0, 1});
    Frame([&] {
        mRenderer->PushClippingRectangle(TURect{10, 10, 20, 20});
        mRenderer->SetTexture(nullptr);
        Quad q(0, 0, 50, 50, TColor32(0xFF00FF00u));
        mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, q.Set());
        mRenderer->PopClippingRectangle();
    });
    // Right and bottom are exclusive, so columns and rows 10 to 19 are green and 20 is already
    // black.
    EXPECT_EQ(Pixel(10, 10).mValue, 0xFF00FF00u);
    EXPECT_EQ(Pixel(19, 19).mValue, 0xFF00FF00u);
    EXPECT_EQ(Pixel(9, 15).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(20, 15).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(15, 20).mValue, 0xFF000000u);
}

// The viewport starts at (100, 100) and is 40 wide and 100 tall. The fill at 10..50 maps to
// display x 110..150 and y 110..150, and the viewport cuts it at x 140.
TEST_F(RenderTest, FillRectIsRelativeToTheViewportAndClippedToIt)
{
    ClearScreen(TColor{0, 0, 0, 1});
    Frame([&] {
        mRenderer->PushViewport(TRect{100, 100, 140, 200});
        mRenderer->FillRect(TURect{10, 10, 50, 50}, TColor{1, 0, 0, 0.5f});
        mRenderer->PopViewport();
    });
    // The fill writes its colour as is, alpha included, without blending.
    EXPECT_EQ(Pixel(110, 110).mValue, 0x80FF0000u);
    // (139, 149) is the last pixel inside both the fill and the viewport. (140, 110) lies past the
    // viewport's right edge, (109, 110) is left of the fill and (110, 150) is below it.
    EXPECT_EQ(Pixel(139, 149).mValue, 0x80FF0000u);
    EXPECT_EQ(Pixel(140, 110).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(109, 110).mValue, 0xFF000000u);
    EXPECT_EQ(Pixel(110, 150).mValue, 0xFF000000u);
}

TEST_F(RenderTest, BlendModesOnDrawnPixels)
{
    // Each mode is checked with the same destination and source; a is the source alpha as a
    // fraction, 128 / 255 ≈ 0.502.
    TColor32 dst(200, 100, 50, 255);
    TColor32 src(100, 200, 255, 128);
    float a = 128 / 255.0f;
    // Rounds to the nearest integer and clamps at 255. For kBlendNormal red this gives 100 × 0.502
    // + 200 × 0.498 = 149.8, which becomes 150.
    auto mix = [](float v) { return static_cast<unsigned char>(std::min(255.0f, v + 0.5f)); };
    struct Case {
        TRenderer::EBlendMode mode;
        TColor32 want;
    } cases[] = {
        {TRenderer::kBlendNormal, TColor32(mix(100 * a + 200 * (1 - a)), mix(200 * a + 100 * (1 - a)),
                                           mix(255 * a + 50 * (1 - a)), mix(128 * a + 255 * (1 - a)))},
        {TRenderer::kBlendOpaque, src},
        {TRenderer::kBlendAdditiveAlpha, TColor32(mix(100 * a + 200), mix(200 * a + 100), mix(255 * a + 50), 255)},
        {TRenderer::kBlendSubtractive, TColor32(mix(200 * (1 - 100 / 255.f)), mix(100 * (1 - 200 / 255.f)),
                                                mix(50 * (1 - 1.0f)), mix(255 * (1 - a)))},
        {TRenderer::kBlendMultiplicative, TColor32(mix(200 * 100 / 255.f), mix(100 * 200 / 255.f),
                                                   mix(50 * 255 / 255.f), mix(255 * a))},
    };
    // Each case starts from a fresh clear and asserts that the clear reads back exactly as dst, so
    // any difference comes from the blend alone.
    for (Case const& c : cases) {
        ClearScreen(TColor{200 / 255.f, 100 / 255.f, 50 / 255.f, 1});
        ASSERT_EQ(Pixel(5, 5).mValue, dst.mValue);
        Frame([&] {
            mRenderer->SetTexture(nullptr);
            mRenderer->SetBlendMode(c.mode);
            Quad q(0, 0, 10, 10, src);
            mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, q.Set());
        });
        // Near allows two steps per channel for the GPU's rounding against the mix values.
        EXPECT_TRUE(Near(Pixel(5, 5), c.want)) << "mode " << c.mode << ": " << Hex(Pixel(5, 5)) << " want "
                                               << Hex(c.want);
    }

    // A value above 4 leaves the previous draw's blending in force.
    ClearScreen(TColor{200 / 255.f, 100 / 255.f, 50 / 255.f, 1});
    Frame([&] {
        mRenderer->SetBlendMode(TRenderer::kBlendAdditiveAlpha);
        // An all-zero source adds nothing under additive blending, so this one-pixel draw only
        // puts additive mode in force and leaves (5, 5) as cleared.
        Quad first(0, 0, 1, 1, TColor32(0u));
        mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, first.Set());
        mRenderer->SetBlendMode(static_cast<TRenderer::EBlendMode>(7));
        Quad q(0, 0, 10, 10, src);
        mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, q.Set());
    });
    EXPECT_TRUE(Near(Pixel(5, 5), cases[2].want)) << Hex(Pixel(5, 5));
}

// The requested viewport is 200 by 100 with its origin at (-50, -20). Clipped to the display, it
// becomes GL x 0, width 150 and height 80, with y = 600 - 80 = 520. GetViewport still reports the
// rectangle as asked.
TEST_F(RenderTest, ViewportOffTheDisplay)
{
    ClearScreen(TColor{0, 0, 0, 1});
    GLint v[4];
    Frame([&] {
        mRenderer->PushViewport(TRect{-50, -20, 150, 80});
        glGetIntegerv(GL_VIEWPORT, v);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[1], 520);
        EXPECT_EQ(v[2], 150);
        EXPECT_EQ(v[3], 80);
        TRect got;
        mRenderer->GetViewport(&got);
        EXPECT_EQ(got.left, -50);
        EXPECT_EQ(got.bottom, 80);
        // (50, 20) in the viewport is the display's top-left pixel.
        Quad q(50, 20, 52, 22, TColor32(0xFFFFFFFFu));
        mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, q.Set());
        mRenderer->PopViewport();
    });
    // The quad at 50..52 in viewport space lands on display 0..2, so pixels 0 and 1 are white and
    // 2 is not.
    EXPECT_EQ(Pixel(0, 0).mValue, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(1, 1).mValue, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(2, 2).mValue, 0xFF000000u);
    // Popping restores the full-display viewport of width 800.
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 800);
}

// The display's size, whatever viewport or render target is open.
TEST_F(RenderTest, GetDisplayIsTheDisplayNotTheViewport)
{
    unsigned int w = 0, h = 0;
    // fullscreen starts true so each check proves that GetDisplay writes false into it.
    bool fullscreen = true;
    auto check = [&](char const* what) {
        mHandler->GetDisplay(&w, &h, &fullscreen);
        EXPECT_EQ(w, 800u) << what;
        EXPECT_EQ(h, 600u) << what;
        EXPECT_FALSE(fullscreen) << what;
    };
    check("base viewport");
    mRenderer->PushViewport(TRect{10, 20, 110, 70});
    check("pushed viewport");
    mRenderer->PopViewport();
    std::shared_ptr<TTexture> target = TTexture::Create(64, 32, true);
    ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kRenderTargetOpaque));
    check("render target");
    mRenderer->EndRenderTarget();
}

TEST_F(RenderTest, PreScaledVerticesIgnoreTheViewport)
{
    ClearScreen(TColor{0, 0, 0, 1});
    Frame([&] {
        mRenderer->PushViewport(TRect{100, 100, 200, 200});
        TPreScaledTransformedLitVert v[4];
        Quad q(300, 300, 310, 310, TColor32(0xFF0000FFu));
        // The cast assigns only the TTransformedLitVert part of each pre-scaled vertex, copying
        // the quad's corners into it.
        for (int i = 0; i < 4; ++i)
            static_cast<TTransformedLitVert&>(v[i]) = q.v[i];
        // The scissor keeps it to the viewport: nothing lands at (300, 300).
        mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, TVertexSet(v, 4));
        mRenderer->PopViewport();
        // With the viewport popped, the same vertices land at display 300..310, which shows their
        // coordinates were never offset by the viewport.
        mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, TVertexSet(v, 4));
    });
    EXPECT_EQ(Pixel(305, 305).mValue, 0xFF0000FFu);
    EXPECT_EQ(Pixel(299, 305).mValue, 0xFF000000u);
}

TEST_F(RenderTest, LinesAreDrawnUntexturedWhileATextureIsSet)
{
    // The texture is filled blue through FillRect's texture argument, outside any frame, before
    // the screen is cleared.
    std::shared_ptr<TTexture> blue = TTexture::Create(8, 8, false);
    mRenderer->FillRect(TURect{0, 0, 8, 8}, TColor{0, 0, 1, 1}, blue);
    ClearScreen(TColor{0, 0, 0, 1});
    Frame([&] {
        mRenderer->SetTexture(blue);
        Quad tri(0, 0, 8, 8, TColor32(0xFFFFFFFFu));
        mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, tri.Set());
        // y of 10.5 puts the line on the centre of row 10, so (30, 10) is covered exactly.
        TTransformedLitVert line[2] = {{20, 10.5f, 0.1f, 0.5f, TColor32(0xFFFF0000u), TColor32(), 0, 0},
                                       {40, 10.5f, 0.1f, 0.5f, TColor32(0xFFFF0000u), TColor32(), 0, 0}};
        mRenderer->DrawVertices(TRenderer::kDrawLineList, TVertexSet(line, 2));
    });
    // The quad shows the texture's blue while the line stays pure red, although the blue texture
    // is still set.
    EXPECT_EQ(Pixel(4, 4).mValue, 0xFF0000FFu);
    EXPECT_EQ(Pixel(30, 10).mValue, 0xFFFF0000u);
}

TEST_F(RenderTest, PerspectiveProjectionAndOptions)
{
    // The field of view is π/4 radians, with near 0.1 and far 1000. Given an aspect of 0, the
    // matrix uses the display's 600/800 ratio.
    mRenderer->SetPerspectiveProjection(0.1f, 1000.0f, 0.7853982f, 0.0f);
    TMat4 m = mHandler->GetProjectionMatrix();
    // m[1][1] is 1 / tan(π/8) = 2.41421 and m[0][0] is 2.41421 × 0.75 = 1.81066. m[2][2] is 1000 /
    // 999.9 = 1.0001, and m[3][2] is −0.1 × 1000 / 999.9 = −0.10001. m[2][3] of 1 copies z into w.
    EXPECT_NEAR(m.m[0][0], 1.81066, 1e-4);
    EXPECT_NEAR(m.m[1][1], 2.41421, 1e-4);
    EXPECT_NEAR(m.m[2][2], 1.0001, 1e-4);
    EXPECT_FLOAT_EQ(m.m[2][3], 1);
    EXPECT_NEAR(m.m[3][2], -0.10001, 1e-4);
    EXPECT_FLOAT_EQ(m.m[2][0], 0);
    EXPECT_FLOAT_EQ(m.m[2][1], 0);

    // Each pair is written and then read back. The read value need not match the written one: "1"
    // for avoid_fillrect_if_16bit reads "false", "yes" for mac_use_hw_cursors reads "0", and
    // new_subtractive and an unknown key read back empty.
    struct Case {
        char const* key;
        char const* value;
        char const* read;
    } cases[] = {
        {"texture_rectangle", "1", "1"},     {"texture_rectangle", "0", "0"},
        {"avoid_fillrect_if_16bit", "1", "false"}, {"avoid_fillrect_if_16bit", "true", "true"},
        {"mac_use_hw_cursors", "1", "1"},    {"mac_use_hw_cursors", "yes", "0"},
        {"new_subtractive", "1", ""},        {"x", "12", ""},
    };
    for (Case const& c : cases) {
        mRenderer->SetOption(str(c.key), str(c.value));
        EXPECT_STREQ(mRenderer->GetOption(str(c.key)).c_str(), c.read) << c.key << "=" << c.value;
    }
    EXPECT_STREQ(mRenderer->GetOption(str("16bitmode")).c_str(), "");
    // The frame-rate option starts on. A value of "abc" turns it off and "2" turns it back on.
    EXPECT_TRUE(mRenderer->GetFrameRateOption());
    mRenderer->SetOption(str("fps"), str("abc"));
    EXPECT_FALSE(mRenderer->GetFrameRateOption());
    mRenderer->SetOption(str("fps"), str("2"));
    EXPECT_TRUE(mRenderer->GetFrameRateOption());

    TLight light;
    mHandler->SetLight(4, &light);  // ignored: only 0 to 3 exist
    // Light 0 is within the range the handler accepts; the call must simply complete.
    mRenderer->SetLight(0, &light);
}

TEST_F(RenderTest, FrameRateSpansFourteenIntervals)
{
    nbSetTimeSource(FakeNow);
    gFakeNow = 1000;
    // Thirty frames each begin and end at one fake time, 40 ticks apart.
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        mRenderer->EndDraw(false);
        gFakeNow += 40;
    }
    nbSetTimeSource(nullptr);
    // 15000 / 560 is 15 × 1000 over 14 × 40, which is the rate of 15 frames spanning fourteen
    // 40-tick intervals.
    EXPECT_NEAR(mRenderer->GetFrameRate(), 15000.0 / 560.0, 1e-3);
}

TEST_F(RenderTest, CaptureTextureTakesTheFinishedFrame)
{
    // The narrow texture is one pixel short of the display width and is refused, so no capture
    // texture is set.
    std::shared_ptr<TTexture> narrow = TTexture::Create(kWidth - 1, kHeight, true);
    std::shared_ptr<TTexture> full = TTexture::Create(kWidth, kHeight, true);
    ASSERT_TRUE(narrow && full);
    mRenderer->SetCaptureTexture(narrow);
    EXPECT_FALSE(mRenderer->GetCaptureTexture());
    mRenderer->SetCaptureTexture(full);
    mRenderer->SetCaptureTexture(narrow);  // refused: the earlier one stays
    EXPECT_EQ(mRenderer->GetCaptureTexture(), full);

    // The capture is taken from the finished frame and then dropped, so GetCaptureTexture is empty
    // afterwards.
    Frame([&] {
        mRenderer->FillRect(TURect{0, 0, kWidth, kHeight}, TColor{0, 0, 1, 1});
        mRenderer->FillRect(TURect{0, 0, kWidth, 10}, TColor{1, 0, 0, 1});

    });
    EXPECT_FALSE(mRenderer->GetCaptureTexture());

    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(full->Lock(&pixels, &pitch));
    // pitch counts pixels, not bytes, because pixels is a TColor32 pointer. Row 5 falls in the red
    // top strip and row 300 in the blue, so rows run top-down as on screen.
    EXPECT_EQ(pixels[5 * pitch + 5].mValue, 0xFFFF0000u);
    EXPECT_EQ(pixels[300 * pitch + 400].mValue, 0xFF0000FFu);
    full->Unlock();
}

TEST_F(RenderTest, RenderTargetModes)
{
    // Mode 0: rows land the right way up and alpha ends opaque.
    std::shared_ptr<TTexture> target = TTexture::Create(64, 32, true);
    ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kRenderTargetOpaque));
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->FillRect(TURect{0, 0, 64, 16}, TColor{0, 1, 0, 0.25f});
    mRenderer->FillRect(TURect{0, 16, 64, 32}, TColor{1, 0, 0, 0.25f});
    mRenderer->End2d();
    mRenderer->EndRenderTarget();
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    ASSERT_TRUE(target->Lock(&pixels, &pitch));
    // Row 2 is in the green top half and row 20 in the red bottom half. Both fills were written
    // with alpha 0.25 but read back 0xFF.
    EXPECT_EQ(pixels[2 * pitch + 3].mValue, 0xFF00FF00u);
    EXPECT_EQ(pixels[20 * pitch + 60].mValue, 0xFFFF0000u);
    target->Unlock();

    // Mode 1 keeps the alpha drawing left.
    ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kRenderTargetKeepAlpha));
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->FillRect(TURect{0, 0, 64, 32}, TColor{0, 0, 1, 0.5f});
    mRenderer->End2d();
    mRenderer->EndRenderTarget();
    ASSERT_TRUE(target->Lock(&pixels, &pitch));
    // The blue fill's alpha of 0.5 survives as 0x80.
    EXPECT_EQ(pixels[0].mValue, 0x800000FFu);
    target->Unlock();

    // Mode 4: a half-transparent quad writes its coverage into the alpha;
    // twice with normal blending adds up; colours stay.
    ASSERT_TRUE(mRenderer->BeginRenderTarget(target, TRenderer::kRenderTargetAlphaPass));
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->SetTexture(nullptr);
    // The half quad covers x 0..32 at alpha 128 and the once quad covers x 0..16 at alpha 127. At
    // x 5 the two add to 255, and at x 20 only 128 is left.
    Quad half(0, 0, 32, 32, TColor32(255, 0, 0, 128));
    mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, half.Set());
    Quad once(0, 0, 16, 32, TColor32(255, 0, 0, 127));
    mRenderer->DrawVertices(TRenderer::kDrawTriangleFan, once.Set());
    mRenderer->End2d();
    mRenderer->EndRenderTarget();
    ASSERT_TRUE(target->Lock(&pixels, &pitch));
    // Column 40 is not drawn in this pass, yet its alpha reads 0 while the earlier blue remains.
    // The red quads leave the colour at x 5 blue as well.
    EXPECT_EQ(pixels[5 * pitch + 40].mValue, 0x000000FFu);
    EXPECT_NEAR(pixels[5 * pitch + 20].Alpha(), 128, 1);
    EXPECT_NEAR(pixels[5 * pitch + 5].Alpha(), 255, 1);
    EXPECT_EQ(pixels[5 * pitch + 5].mValue & 0xFFFFFF, 0x0000FFu);
    target->Unlock();
}

TEST_F(RenderTest, StatisticsOverlayText)
{
    ClearScreen(TColor{1, 1, 1, 1});
    // ToggleHUD turns the statistics flag on. One frame is then enough to build the statistics
    // text.
    mRenderer->ToggleHUD();
    ASSERT_TRUE(mRenderer->GetStatisticsFlag());
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->EndDraw(false);
    ASSERT_NE(mRenderer->GetStatisticsText(), nullptr);
    std::string gText = mRenderer->GetStatisticsText()->GetText().c_str();
    // rfind from position 0 matches only at the start, so this checks that the text begins with
    // the version line.
    EXPECT_EQ(gText.rfind("Kelvane Version 4.0.25.1001<br>", 0), 0u) << gText;
    EXPECT_NE(gText.find("Sprites: 0"), std::string::npos);
    // The text was drawn through the rasteriser and the font cache.
    TRendererSeams().DeleteVectorDraw();
    // (299, 63) lies on the overlay panel, which holds transparent black. (310, 10) still shows
    // the white clear.
    EXPECT_EQ(Pixel(299, 63).mValue, 0u);  // the panel: transparent black written as is
    EXPECT_EQ(Pixel(310, 10).mValue, 0xFFFFFFFFu);
    // The overlay closes any 2D block it opened, so In2d is false after EndDraw.
    EXPECT_FALSE(mRenderer->In2d());
}

TEST_F(RenderTest, SeamsSetTheDisplayUpWithABlackFirstFrame)
{
    ClearScreen(TColor{1, 1, 1, 1});
    TRendererSeams seams;
    // With the last argument true, display set-up clears the screen to zero, alpha included, over
    // the white clear.
    seams.DisplaySet(kWidth, kHeight, false, true);
    EXPECT_EQ(Pixel(100, 100).mValue, 0u);
    EXPECT_EQ(Pixel(799, 599).mValue, 0u);
    // The clipping rectangle is replaced by the whole display.
    mRenderer->PushClippingRectangle(TURect{0, 0, 10, 10});
    // Setting the display up again replaces the pushed 10 by 10 clip with the whole display and
    // resets the viewport to 800 by 600.
    seams.DisplaySet(kWidth, kHeight, false, false);
    TURect clip = mRenderer->GetClippingRectangle();
    EXPECT_EQ(clip.left, 0u);
    EXPECT_EQ(clip.right, 800u);
    EXPECT_EQ(clip.bottom, 600u);
    TRect viewport;
    mRenderer->GetViewport(&viewport);
    EXPECT_EQ(viewport.right, 800);
    EXPECT_EQ(viewport.bottom, 600);
    // The first set-up made the rasteriser; later suites start without one.
    seams.DeleteVectorDraw();
}

TEST_F(RenderTest, LitModelTriangleIn3d)
{
    ClearScreen(TColor{0, 0, 0, 1});
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    ASSERT_TRUE(mRenderer->Begin3d());
    mRenderer->SetCullMode(TRenderer::kCullNone);
    mRenderer->SetPerspectiveProjection(0.1f, 1000.0f, 0.7853982f, 0.0f);
    TMat4 world;
    mRenderer->SetWorldMatrix(&world);
    mRenderer->SetTexture(nullptr);
    // In front of the eye; lit by the global ambient only: material ambient 0.5.
    TVert tri[3] = {{-1, -1, 5, 0, 0, -1, 0, 0}, {1, -1, 5, 0, 0, -1, 0, 0}, {0, 1, 5, 0, 0, -1, 0, 0}};
    unsigned short indices[3] = {0, 1, 2};
    EXPECT_TRUE(mRenderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, TVertexSet(tri, 3), indices, 3));
    mRenderer->End3d();
    mRenderer->EndDraw(false);
    // The centre reads about 128 red and green, while (5, 5) lies outside the triangle and keeps
    // the black clear.
    TColor32 centre = Pixel(400, 300);
    EXPECT_NEAR(centre.Red(), 128, 2);
    EXPECT_NEAR(centre.Green(), 128, 2);
    EXPECT_EQ(Pixel(5, 5).mValue, 0xFF000000u);
    EXPECT_FALSE(mRenderer->In3d());
}
