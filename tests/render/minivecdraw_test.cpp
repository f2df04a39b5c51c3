// The glyph rasteriser on real offscreen frames: coverage of a known
// square, the span cache, targets, and programs and parameters that are
// damaged or extreme.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "nblib/render/minivecdraw.h"
#include "nblib/render/rendererseams.h"
#include "nblib/render/texture.h"
#include "tests/render/mvecbuilder.h"
#include "tests/render/renderfixture.h"

namespace {

// The alpha of a span of `c` sixteenths in an opaque colour.
int CoverageAlpha(int c)
{
    return c >= 16 ? 255 : (c * 16 * 255) >> 8;
}

std::vector<unsigned char> Square(float side)
{
    return TestProgram().Region().Rect(0, 0, side, side).End().bytes;
}

class VecDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        mDraw = std::make_unique<TNbMiniVecDraw>();
        mDraw->SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
    }
    void TearDown() override
    {
        mDraw.reset();
        RenderTest::TearDown();
    }

    std::shared_ptr<TTexture> Canvas(unsigned int w = 16, unsigned int h = 16)
    {
        auto t = TTexture::Create(w, h, true);
        EXPECT_TRUE(t);
        return t;
    }

    // The texture's pixels, rows from the top.
    std::vector<TColor32> Read(std::shared_ptr<TTexture> const& t)
    {
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        std::vector<TColor32> out;
        if (!t->Lock(&pixels, &pitch))
            return out;
        for (unsigned int y = 0; y < t->GetHeight(); ++y)
            for (unsigned int x = 0; x < t->GetWidth(); ++x)
                out.push_back(pixels[y * pitch + x]);
        t->Unlock();
        return out;
    }

    // Draws one program into a fresh texture and returns its pixels.
    std::vector<TColor32> DrawInto(std::vector<unsigned char> const& program, unsigned int w = 16,
                                   unsigned int h = 16, float x = 0, float y = 0)
    {
        auto t = Canvas(w, h);
        mDraw->Start(x, y, t);
        mDraw->Draw(program.data(), program.size(), 0, 0);
        mDraw->Stop();
        return Read(t);
    }

    std::unique_ptr<TNbMiniVecDraw> mDraw;
};

TEST_F(VecDrawTest, GoldenSquareCoverage)
{
    mDraw->mNoBlend = true;
    std::vector<TColor32> px = DrawInto(Square(8));
    ASSERT_EQ(px.size(), 256u);
    int const expected[3][3] = {{12, 12, 3}, {16, 16, 4}, {4, 4, 1}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            int c = y < 3 && x < 3 ? expected[y][x] : 0;
            EXPECT_EQ(px[y * 16 + x].Alpha(), c ? CoverageAlpha(c) : 0) << x << "," << y;
            if (c) {
                EXPECT_EQ(px[y * 16 + x].Red(), 255);
            }
        }
}

TEST_F(VecDrawTest, SpanCache)
{
    std::vector<unsigned char> square = Square(8);
    struct Case {
        char const* what;
        std::function<void(TNbMiniVecDraw&)> second; // draws the second time
        unsigned long rasterised;
        std::function<void(std::vector<TColor32> const&)> check;
    };
    auto draw = [&](TNbMiniVecDraw& d, int x) { d.Draw(square.data(), square.size(), x, 0); };
    Case cases[] = {
        {"same phase", [&](TNbMiniVecDraw& d) { draw(d, 0); }, 1, nullptr},
        {"same phase, next pixel", [&](TNbMiniVecDraw& d) { draw(d, 4); }, 1, nullptr},
        {"a quarter to the right", [&](TNbMiniVecDraw& d) { draw(d, 1); }, 2, nullptr},
        {"another scale", [&](TNbMiniVecDraw& d) { d.mScaleX = 2; draw(d, 0); }, 2, nullptr},
        {"a stroke", [&](TNbMiniVecDraw& d) { d.mStrokeWidth[0] = 1; draw(d, 0); }, 2, nullptr},
        {"italic", [&](TNbMiniVecDraw& d) { d.mItalic = true; draw(d, 0); }, 2, nullptr},
        {"rotated", [&](TNbMiniVecDraw& d) { d.mCos = 0; d.mSin = 1; draw(d, 0); }, 2, nullptr},
        {"recoloured",
         [&](TNbMiniVecDraw& d) {
             d.SetColor(1, TColor{1, 0, 0, 1}, 1.0f);
             draw(d, 0);
         },
         1,
         [](std::vector<TColor32> const& px) {
             // The replayed spans take the new colour.
             EXPECT_EQ(px[17].Red(), 255);
             EXPECT_EQ(px[17].Green(), 0);
             EXPECT_EQ(px[17].Alpha(), 255);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TNbMiniVecDraw d;
        d.SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
        d.mNoBlend = true;
        auto t = Canvas();
        d.Start(0, 0, t);
        draw(d, 0);
        d.Stop();
        d.Start(0, 0, t);
        c.second(d);
        d.Stop();
        EXPECT_EQ(d.GetRasterizeCount(), c.rasterised);
        if (c.check)
            c.check(Read(t));
    }
}

TEST_F(VecDrawTest, ReplayMatchesFirstDrawing)
{
    // Same glyph, same phase, at two pixel positions: equal pixels.
    TestProgram p;
    p.Region().Move(0, 0).Curve(10, -6, 14, 9).Line(3, 12).Line(0, 0).End();
    mDraw->mNoBlend = true;
    auto t = Canvas(32, 16);
    mDraw->Start(0.25f, 0.5f, t);
    mDraw->Draw(p.bytes.data(), p.bytes.size(), 0, 0);
    mDraw->Draw(p.bytes.data(), p.bytes.size(), 64, 0);
    mDraw->Stop();
    EXPECT_EQ(mDraw->GetRasterizeCount(), 1u);
    std::vector<TColor32> px = Read(t);
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(px[y * 32 + x].mValue, px[y * 32 + x + 16].mValue) << x << "," << y;
            drawn += px[y * 32 + x].Alpha() != 0;
        }
    EXPECT_GT(drawn, 10);
}

TEST_F(VecDrawTest, EdgeOverflowRestartsWithRoomForMore)
{
    // A bar 8 units wide and 200 high, drawn 4 times as high, whose long
    // sides are cut into 400 pieces each: 800 edges of two quarter rows.
    TestProgram p;
    p.Region().Move(0, 0).Line(8, 0);
    for (int i = 1; i <= 400; ++i)
        p.Line(8, 0.5f * i);
    p.Line(0, 200);
    for (int i = 399; i >= 0; --i)
        p.Line(0, 0.5f * i);
    p.End();
    mDraw->mNoBlend = true;
    mDraw->mScaleY = 4;
    EXPECT_EQ(mDraw->GetEdgeCapacity(), 512u);
    std::vector<TColor32> many = DrawInto(p.bytes, 4, 208);
    EXPECT_EQ(mDraw->GetEdgeCapacity(), 1024u);
    EXPECT_EQ(mDraw->GetRasterizeCount(), 1u);
    std::vector<TColor32> plain = DrawInto(TestProgram().Region().Rect(0, 0, 8, 200).End().bytes, 4, 208);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(many[i].mValue, plain[i].mValue) << i;
    EXPECT_EQ(many[100 * 4 + 1].Alpha(), 255);
}

TEST_F(VecDrawTest, TargetTextureClipsAndBlends)
{
    // A bar 100 pixels long into a texture 64 wide: written up to column 63.
    mDraw->mNoBlend = true;
    mDraw->mScaleX = 2;
    std::vector<unsigned char> bar = TestProgram().Region().Rect(0, 0, 200, 8).End().bytes;
    std::vector<TColor32> px = DrawInto(bar, 64, 4, 0, 1);
    ASSERT_EQ(px.size(), 256u);
    EXPECT_EQ(px[2 * 64 + 63].Alpha(), 255);
    EXPECT_EQ(px[2 * 64 + 0].Alpha(), 255);
    mDraw->mScaleX = 1;

    // Past the left, top and bottom edges nothing is written and nothing breaks.
    std::vector<TColor32> shifted = DrawInto(Square(40), 8, 8, -3, -3);
    EXPECT_EQ(shifted[0].Alpha(), 255);

    // No blend: the span's alpha replaces a transparent texture's. Blending:
    // the colour mixes in and the texture's alpha stays.
    std::vector<unsigned char> square = Square(8);
    for (bool noBlend : {true, false}) {
        SCOPED_TRACE(noBlend ? "no blend" : "blend");
        TNbMiniVecDraw d;
        d.mNoBlend = noBlend;
        d.SetColor(1, TColor{1, 1, 1, 1}, 0.5f);
        auto t = Canvas();
        d.Start(0, 0, t);
        d.Draw(square.data(), square.size(), 0, 0);
        d.Stop();
        TColor32 p = Read(t)[17]; // full coverage
        int a = 127;              // 255 x 0.5, truncated
        EXPECT_EQ(p.Alpha(), noBlend ? a : 0);
        EXPECT_EQ(p.Red(), noBlend ? 255 : 255 * a / 255);
    }
}

TEST_F(VecDrawTest, ScreenAndTextureGiveEqualCoverage)
{
    TestProgram p;
    p.Region().Move(0, 0).Curve(20, -10, 28, 18).Line(6, 24).Line(0, 0);
    p.Move(8, 4).Line(12, 14).Line(16, 8).Line(8, 4).End();
    TNbMiniVecDraw screen;
    screen.Calibrate();
    screen.SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
    ClearScreen(TColor{0, 0, 0, 1});
    Frame([&] {
        mRenderer->SetBlendMode(TRenderer::kBlendNormal);
        screen.Start(20.5f, 30.25f, nullptr);
        screen.Draw(p.bytes.data(), p.bytes.size(), 0, 0);
        screen.Stop();
    });
    std::vector<TColor32> onScreen = mGL->Pixels(20, 30, 16, 16);

    auto t = Canvas(16, 16);
    TNbMiniVecDraw texture;
    texture.SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
    texture.Start(0.5f, 0.25f, t);
    texture.Draw(p.bytes.data(), p.bytes.size(), 0, 0);
    texture.Stop();
    std::vector<TColor32> inTexture = Read(t);
    int drawn = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(onScreen[i].Red(), inTexture[i].Red(), 2) << i % 16 << "," << i / 16;
        drawn += inTexture[i].Red() > 0;
    }
    EXPECT_GT(drawn, 20);
}

TEST_F(VecDrawTest, DamagedPrograms)
{
    mDraw->mNoBlend = true;
    std::vector<TColor32> reference = DrawInto(Square(8));
    struct Case {
        char const* what;
        std::vector<unsigned char> program;
        bool drawsSquare;
    };
    std::vector<unsigned char> truncated = TestProgram().Region().Rect(0, 0, 8, 8).Line(20, 20).bytes;
    truncated.resize(truncated.size() - 2); // cut inside the last operand, no end
    Case cases[] = {
        {"unknown opcode ends the program", TestProgram().Region().Rect(0, 0, 8, 8).Op(0x63).Rect(8, 8, 16, 16).bytes,
         true},
        {"opcode 0 ends it too", TestProgram().Region().Rect(0, 0, 8, 8).Op(0).Line(40, 40).bytes, true},
        {"cut inside an operand", truncated, true},
        {"a second layer request is ignored",
         TestProgram().Region().Layer().Region().Layer().Layer().Region().Rect(0, 0, 8, 8).End().bytes, true},
        {"region operand missing", TestProgram().Region().Rect(0, 0, 8, 8).Op(TMvecFont::kOpRegion).bytes, true},
        {"only an end", {TMvecFont::kOpEnd}, false},
        {"open contour", TestProgram().Region().Move(0, 0).Line(8, 0).Line(8, 8).End().bytes, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TColor32> px = DrawInto(c.program);
        if (c.drawsSquare) {
            for (size_t i = 0; i < px.size(); ++i)
                EXPECT_EQ(px[i].mValue, reference[i].mValue) << i;
        }
    }
}

TEST_F(VecDrawTest, OverlappingRunsClampToFullCoverage)
{
    // Ten zero-width slivers on one quarter column: every quarter row adds
    // the column ten times, far beyond sixteen sixteenths.
    TestProgram p;
    p.Region();
    for (int i = 0; i < 10; ++i)
        p.Move(4, 0).Line(4, 8).Line(4, 0);
    p.End();
    mDraw->mNoBlend = true;
    std::vector<TColor32> px = DrawInto(p.bytes);
    EXPECT_EQ(px[16 + 1].Alpha(), (255 * 255) >> 8); // level 31
}

TEST_F(VecDrawTest, ExtremeParameters)
{
    std::vector<unsigned char> square = Square(8);
    // A stroke around a segment of no length (the move then a line to the
    // same point) adds nothing and breaks nothing.
    std::vector<unsigned char> withDot = TestProgram().Region().Move(2, 2).Line(2, 2).Rect(0, 0, 8, 8).End().bytes;
    float inf = std::numeric_limits<float>::infinity();
    float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        char const* what;
        float scaleX, scaleY, stroke;
        std::vector<unsigned char> const* program;
    };
    Case cases[] = {
        {"zero-length segment stroked", 1, 1, 1, &withDot},
        {"zero scale stroked", 0, 0, 1, &square},
        {"zero x scale stroked", 0, 1, 1, &square},
        {"huge scale", 1e9f, 1e9f, 0, &square},
        {"huge scale stroked", 1e6f, 1e6f, 2, &square},
        {"infinite scale", inf, inf, 1, &square},
        {"not a number", nan, nan, nan, &square},
        {"negative scale", -4, -4, 1, &square},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TNbMiniVecDraw d;
        d.SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
        d.mScaleX = c.scaleX;
        d.mScaleY = c.scaleY;
        d.mStrokeWidth[0] = c.stroke;
        auto t = Canvas(64, 64);
        d.Start(32, 32, t);
        d.Draw(c.program->data(), c.program->size(), 0, 0);
        d.Stop();
        // The row table never outgrows the drawable reach.
        EXPECT_LE(d.GetRowTableSize(), 2u * 4 * TNbMiniVecDraw::kReach);
    }
    // A huge square fills everything it reaches.
    TNbMiniVecDraw d;
    d.SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
    d.mNoBlend = true;
    d.mScaleX = d.mScaleY = 1e6f;
    auto t = Canvas(64, 64);
    d.Start(0, 0, t);
    d.Draw(square.data(), square.size(), 0, 0);
    d.Stop();
    std::vector<TColor32> px = Read(t);
    EXPECT_EQ(px[64].Alpha(), 255);
    EXPECT_EQ(px[63 * 64 + 63].Alpha(), 255);
}

TEST_F(VecDrawTest, StrokesLieUnderTheFill)
{
    // Outline slot 255 in red under a white fill: the square's inside stays
    // white, its rim turns red.
    mDraw->SetColor(255, TColor{1, 0, 0, 1}, 1.0f);
    mDraw->mStrokeWidth[0] = 1;
    mDraw->mNoBlend = true;
    std::vector<unsigned char> square = TestProgram().Region().Rect(4, 4, 36, 36).End().bytes;
    std::vector<TColor32> px = DrawInto(square, 16, 16, 2, 2);
    TColor32 inside = px[7 * 16 + 7];
    EXPECT_EQ(inside.Red(), 255);
    EXPECT_EQ(inside.Green(), 255);
    TColor32 rim = px[2 * 16 + 7]; // the row above the top edge
    EXPECT_EQ(rim.Red(), 255);
    EXPECT_EQ(rim.Green(), 0);
    EXPECT_GT(rim.Alpha(), 0);
}

TEST_F(VecDrawTest, TransientProgramsAreKeyedByContent)
{
    // Two boxes built one after the other in the same buffer.
    mDraw->mNoBlend = true;
    std::vector<unsigned char> buffer = Square(4);
    auto t = Canvas();
    mDraw->Start(0, 0, t);
    mDraw->DrawTransient(buffer.data(), buffer.size(), 0, 0);
    buffer = TestProgram().Region().Rect(0, 0, 8, 2).End().bytes;
    buffer.resize(Square(4).size());
    mDraw->DrawTransient(buffer.data(), buffer.size(), 0, 32);
    buffer = Square(4);
    mDraw->DrawTransient(buffer.data(), buffer.size(), 32, 0);
    mDraw->Stop();
    EXPECT_EQ(mDraw->GetRasterizeCount(), 2u);
    std::vector<TColor32> px = Read(t);
    // The squares: 12 sixteenths in the corner pixel, 4 below it.
    EXPECT_EQ(px[0].Alpha(), CoverageAlpha(12));
    EXPECT_EQ(px[8].Alpha(), CoverageAlpha(12));
    EXPECT_EQ(px[16].Alpha(), CoverageAlpha(4));
    // The bar: two pixels wide, two quarter rows high.
    EXPECT_EQ(px[8 * 16 + 0].Alpha(), CoverageAlpha(8));
    EXPECT_EQ(px[8 * 16 + 1].Alpha(), CoverageAlpha(8));
    EXPECT_EQ(px[9 * 16 + 0].Alpha(), 0);
}

TEST_F(VecDrawTest, SeamsMakeOneCalibratedRasteriser)
{
    TRendererSeams seams;
    EXPECT_EQ(TNbMiniVecDraw::GetInstance(), nullptr);
    seams.DisplaySet(kWidth, kHeight, false, true);
    TNbMiniVecDraw* made = TNbMiniVecDraw::GetInstance();
    ASSERT_NE(made, nullptr);
    seams.DisplaySet(kWidth, kHeight, false, false);
    EXPECT_EQ(TNbMiniVecDraw::GetInstance(), made);

    // Drawn as lines, a one-pixel square lands on its own pixel.
    made->SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
    ClearScreen(TColor{0, 0, 0, 1});
    std::vector<unsigned char> pixel = Square(4);
    Frame([&] {
        made->Start(10, 10, nullptr);
        made->Draw(pixel.data(), pixel.size(), 0, 0);
        made->Stop();
    });
    EXPECT_GT(Pixel(10, 10).Red(), 0);
    EXPECT_EQ(Pixel(9, 10).Red(), 0);

    seams.DeleteVectorDraw();
    EXPECT_EQ(TNbMiniVecDraw::GetInstance(), nullptr);
}

} // namespace
