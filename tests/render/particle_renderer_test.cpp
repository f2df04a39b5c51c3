// The 2D particle renderer and the pool: quads read back from the shared
// vertex buffer after real draws on the offscreen context (with the
// renderer's batching off, where the renderer fills it), the buffer's life,
// the batch holding the same quads, frames of a sheet, and whole effects
// read back as pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlecollection.h"
#include "nblib/render/particlerenderer.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"
#include "nblib/render/vertex.h"
#include "nblib/render/animtexture.h"
#include "tests/render/animfixture.h"

namespace {

// A particle as the standard members lay it out.
struct Particle {
    float f[10] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    Particle& At(float x, float y) { f[0] = x, f[1] = y; return *this; }
    Particle& Up(float x, float y) { f[2] = x, f[3] = y; return *this; }
    Particle& Alpha(float a) { f[8] = a; return *this; }
    Particle& Frame(float n) { f[9] = n; return *this; }
};

// Deterministic floats for spreading test particles: next(lo, hi).
struct Deterministic {
    unsigned int seed;
    float operator()(float lo, float hi)
    {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    }
};

// A 64 x 64 sheet of three frames of different sizes, yellow elsewhere:
//   0: (0, 0) 16 x 16 red, registration (8, 8)
//   1: (16, 0) 32 x 16 green, registration (4, 8)
//   2: (48, 0) 16 x 32 blue, registration (8, 2)
TColor32 SheetColour(int x, int y)
{
    if (y < 16 && x < 16)
        return kAnimRed;
    if (y < 16 && x < 48)
        return kAnimGreen;
    if (x >= 48 && y < 32)
        return kAnimBlue;
    return kAnimYellow;
}

class ParticleRendererTest : public AnimTest {
protected:
    // The sheet above as anims/spark.anm and anims/spark.png.
    void AddSheet()
    {
        TAnimationDesc desc;
        desc.mImageFile = str("spark.png");
        desc.mFrames = {AnimFrame(0, 0, 16, 16, 8, 8), AnimFrame(16, 0, 32, 16, 4, 8), AnimFrame(48, 0, 16, 32, 8, 2)};
        mFiles.Add("anims/spark.png", AnimSheet(64, 64, SheetColour));
        mFiles.Add("anims/spark.anm", AnmFile(desc));
    }

    // One frame drawing the particles with the renderer, batching off: the
    // quads are then in the shared buffer.
    void DrawParticles(T2dParticleRenderer& renderer, std::vector<Particle>& particles, float alpha = 1,
                       int poolSize = -1, TVec3 origin = TVec3(0, 0, 0))
    {
        std::list<float*> list;
        for (Particle& p : particles)
            list.push_back(p.f);
        mHandler->SetBatching(false);
        Frame([&] { renderer.Draw(origin, alpha, list, poolSize < 0 ? static_cast<int>(particles.size()) : poolSize); });
        mHandler->SetBatching(true);
    }

    // A texture whose every texel differs, so that a texture coordinate off
    // by a little shows.
    static std::shared_ptr<TTexture> Gradient()
    {
        std::shared_ptr<TTexture> gradient = TTexture::Create(16, 16, true);
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        if (!gradient || !gradient->Lock(&pixels, &pitch))
            return nullptr;
        for (unsigned int y = 0; y < 16; ++y)
            for (unsigned int x = 0; x < 16; ++x)
                pixels[y * pitch + x] = TColor32(static_cast<unsigned char>(x * 16), static_cast<unsigned char>(y * 16),
                                                 static_cast<unsigned char>(255 - x * 8),
                                                 static_cast<unsigned char>(128 + y * 8));
        gradient->Unlock();
        return gradient;
    }

    // The pixels of two frames that differ by more than one step in a
    // channel; the first few are reported.
    static int Differing(std::vector<TColor32> const& want, std::vector<TColor32> const& got)
    {
        auto apart = [](unsigned char x, unsigned char y) { return x > y + 1 || y > x + 1; };
        int differing = 0;
        for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
            TColor32 const w = want[i], g = got[i];
            if ((apart(w.Red(), g.Red()) || apart(w.Green(), g.Green()) || apart(w.Blue(), g.Blue()) ||
                 apart(w.Alpha(), g.Alpha())) &&
                ++differing <= 5)
                ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << w.mValue
                              << " wanted, " << g.mValue << " got";
        }
        return differing;
    }

    static TTransformedLitVert const& Vertex(int i) { return T2dParticleRenderer::GetSharedVertices()[i]; }

    std::shared_ptr<TTexture> Solid(unsigned int w, unsigned int h)
    {
        std::shared_ptr<TTexture> t = TTexture::Create(w, h, true);
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        EXPECT_TRUE(t && t->Lock(&pixels, &pitch));
        for (unsigned int y = 0; y < h; ++y)
            for (unsigned int x = 0; x < w; ++x)
                pixels[y * pitch + x] = TColor32(255, 255, 255, 255);
        t->Unlock();
        return t;
    }
};

TEST_F(ParticleRendererTest, QuadsAroundTheirCentre)
{
    T2dParticleRenderer renderer;
    EXPECT_EQ(renderer.GetQuadSize().x, 1);
    renderer.SetTexture(Solid(32, 16));
    EXPECT_EQ(renderer.GetQuadSize().x, 32);
    EXPECT_EQ(renderer.GetQuadSize().y, 16);
    renderer.SetTexture(nullptr);
    EXPECT_EQ(renderer.GetQuadSize().x, 32);
    renderer.SetTexture(Solid(32, 16));

    std::vector<Particle> particles{Particle().At(10, 20)};
    DrawParticles(renderer, particles);
    ASSERT_FALSE(renderer.UsesPlainVertices());
    TTransformedLitVert const& topLeft = Vertex(0);
    EXPECT_FLOAT_EQ(topLeft.x, -6.5f);
    EXPECT_FLOAT_EQ(topLeft.y, 11.5f);
    EXPECT_EQ(topLeft.u, 0);
    EXPECT_EQ(topLeft.v, 0);
    TTransformedLitVert const& bottomRight = Vertex(3);
    EXPECT_FLOAT_EQ(bottomRight.x, 25.5f);
    EXPECT_FLOAT_EQ(bottomRight.y, 27.5f);
    EXPECT_EQ(bottomRight.u, 1);
    EXPECT_EQ(bottomRight.v, 1);
    EXPECT_EQ(topLeft.rhw, 0.5f);
    EXPECT_EQ(topLeft.specular.mValue, 0xFFFFFFFFu);
    EXPECT_EQ(topLeft.color.mValue, 0xFFFFFFFFu);
    unsigned short const* indices = T2dParticleRenderer::GetSharedIndices();
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(std::vector<unsigned short>(indices, indices + 12),
              (std::vector<unsigned short>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));

    // The texture's top edge (v = 0) faces +x for an up of (1, 0).
    particles[0].Up(1, 0);
    DrawParticles(renderer, particles);
    EXPECT_FLOAT_EQ(Vertex(0).x, 17.5f);
    EXPECT_FLOAT_EQ(Vertex(1).x, 17.5f);
    EXPECT_FLOAT_EQ(Vertex(0).y, 3.5f);
    EXPECT_FLOAT_EQ(Vertex(1).y, 35.5f);
    EXPECT_FLOAT_EQ(Vertex(2).x, 1.5f);
}

TEST_F(ParticleRendererTest, ColoursAndBlendModes)
{
    T2dParticleRenderer renderer;
    std::vector<Particle> particles{Particle(), Particle().Alpha(0.5f)};
    DrawParticles(renderer, particles, 0.5f);
    EXPECT_EQ(Vertex(0).color.Alpha(), 127);
    EXPECT_EQ(Vertex(0).color.Red(), 255);
    EXPECT_EQ(Vertex(4).color.Alpha(), 63);

    float const minusThree[4] = {-3, 0, 0, 0};
    renderer.SetRendererOption("blendmode", minusThree);
    EXPECT_EQ(renderer.GetBlendMode(), 0u);
    float const additive[4] = {2, 0, 0, 0};
    renderer.SetRendererOption("blendmode", additive);
    EXPECT_EQ(renderer.GetBlendMode(), 2u);
    float const nan[4] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    renderer.SetRendererOption("other", nan);
    EXPECT_EQ(renderer.GetBlendMode(), 2u);
    renderer.SetRendererOption("blendmode", nan);
    EXPECT_EQ(renderer.GetBlendMode(), 0u);
    // The blend mode is put back after the draw.
    renderer.SetRendererOption("blendmode", additive);
    DrawParticles(renderer, particles);
    EXPECT_EQ(mHandler->GetBlendMode(), TRenderer::kBlendNormal);
}

TEST_F(ParticleRendererTest, PlainVerticesWhenIndexedOnesAreBroken)
{
    TConfig::SetConfig(TConfig::kBrokenIndexedVerts, "1");
    T2dParticleRenderer renderer;
    ASSERT_TRUE(renderer.UsesPlainVertices());
    renderer.SetTexture(Solid(32, 16));
    std::vector<Particle> particles{Particle().At(10, 20), Particle()};
    DrawParticles(renderer, particles);
    EXPECT_EQ(T2dParticleRenderer::GetSharedIndices(), nullptr);
    EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCount(), 24u);
    float const expected[6][4] = {{-6.5f, 11.5f, 0, 0}, {25.5f, 11.5f, 1, 0}, {-6.5f, 27.5f, 0, 1},
                                  {25.5f, 11.5f, 1, 0}, {25.5f, 27.5f, 1, 1}, {-6.5f, 27.5f, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(Vertex(i).x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(Vertex(i).y, expected[i][1]) << i;
        EXPECT_EQ(Vertex(i).u, expected[i][2]) << i;
        EXPECT_EQ(Vertex(i).v, expected[i][3]) << i;
    }
    EXPECT_FLOAT_EQ(Vertex(6).x, -16.5f);
}

TEST_F(ParticleRendererTest, TheSharedBufferGrowsForTheLargestPool)
{
    for (char const* broken : {"1", "0"}) {
        TConfig::SetConfig(TConfig::kBrokenIndexedVerts, broken);
        unsigned int const perQuad = broken[0] == '1' ? 6 : 4;
        ASSERT_EQ(T2dParticleRenderer::GetInstanceCount(), 0);
        auto first = std::make_unique<T2dParticleRenderer>();
        std::vector<Particle> some{Particle(), Particle()};
        DrawParticles(*first, some, 1, 100);
        EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCount(), 200 * perQuad);
        TTransformedLitVert const* buffer = T2dParticleRenderer::GetSharedVertices();
        auto second = std::make_unique<T2dParticleRenderer>();
        DrawParticles(*second, some, 1, 50);
        EXPECT_EQ(T2dParticleRenderer::GetSharedVertices(), buffer);
        EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCount(), 200 * perQuad);
        first.reset();
        EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCount(), 200 * perQuad);
        second.reset();
        EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCount(), 0u);
        EXPECT_EQ(T2dParticleRenderer::GetSharedIndices(), nullptr);
    }
}

TEST_F(ParticleRendererTest, AnEmptyPoolDrawsNothing)
{
    T2dParticleRenderer renderer;
    float const additive[4] = {2, 0, 0, 0};
    renderer.SetRendererOption("blendmode", additive);
    std::vector<Particle> particles{Particle()};
    ClearScreen(TColor{0, 0, 0, 1});
    DrawParticles(renderer, particles, 1, 0);
    EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCount(), 0u);
    EXPECT_EQ(mHandler->GetBlendMode(), TRenderer::kBlendNormal);
}

TEST_F(ParticleRendererTest, LargePoolsDrawPlainVertices)
{
    T2dParticleRenderer renderer;
    ASSERT_FALSE(renderer.UsesPlainVertices());
    std::vector<Particle> particles{Particle()};
    DrawParticles(renderer, particles, 1, 9000);
    EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCount(), 2u * 9000u * 6u);
    EXPECT_EQ(T2dParticleRenderer::GetSharedIndices(), nullptr);
    // Back to a small pool: the indexed form again, with its own corners.
    DrawParticles(renderer, particles, 1, 10);
    ASSERT_NE(T2dParticleRenderer::GetSharedIndices(), nullptr);
    EXPECT_EQ(Vertex(3).u, 1);
    EXPECT_EQ(Vertex(3).v, 1);
}

TEST_F(ParticleRendererTest, FramesOfASheet)
{
    AddSheet();
    std::shared_ptr<TAnimatedTexture> sheet = TAnimatedTexture::Get(str("anims/spark"), str(), str());
    ASSERT_TRUE(sheet);
    T2dParticleRenderer renderer;
    renderer.SetTexture(sheet);
    // The quad size is the current frame's.
    EXPECT_EQ(renderer.GetQuadSize().x, 16);
    EXPECT_EQ(renderer.GetQuadSize().y, 16);
    std::vector<Particle> particles{Particle().At(100, 100), Particle().At(100, 100).Frame(1.7f),
                                    Particle().At(100, 100).Frame(-4)};
    DrawParticles(renderer, particles);
    // Frame 1 is (16, 0, 48, 16) on the 64 x 64 sheet.
    EXPECT_FLOAT_EQ(Vertex(4).u, 0.25f);
    EXPECT_FLOAT_EQ(Vertex(4).v, 0);
    EXPECT_FLOAT_EQ(Vertex(7).u, 0.75f);
    EXPECT_FLOAT_EQ(Vertex(7).v, 0.25f);
    EXPECT_FLOAT_EQ(Vertex(3).u, 0.25f);  // frame 0
    EXPECT_FLOAT_EQ(Vertex(11).u, 0);     // no such frame: an empty rectangle
    // Without the fit every quad has the quad size.
    EXPECT_FLOAT_EQ(Vertex(7).x - Vertex(4).x, 16);
    // Drawing leaves the texture's current frame alone.
    EXPECT_EQ(sheet->GetCurrentFrame(), 0);

    TConfig::SetConfig(TConfig::kAdjustAnimatedParticles, "1");
    DrawParticles(renderer, particles);
    // Frame 1: 32 x 16, moved by (P0 - P) + ((w - w0) / 2, (h - h0) / 2) = (4, 0) + (8, 0).
    EXPECT_FLOAT_EQ(Vertex(4).x, 99.5f + 12 - 16);
    EXPECT_FLOAT_EQ(Vertex(7).x, 99.5f + 12 + 16);
    EXPECT_FLOAT_EQ(Vertex(4).y, 99.5f - 8);
    EXPECT_FLOAT_EQ(Vertex(7).y, 99.5f + 8);
    // Frame 0 keeps its place; a missing frame has no size.
    EXPECT_FLOAT_EQ(Vertex(0).x, 99.5f - 8);
    EXPECT_FLOAT_EQ(Vertex(8).x, Vertex(11).x);
    EXPECT_FLOAT_EQ(Vertex(8).y, Vertex(11).y);

    // On screen: each particle shows its own frame at the frame's size.
    // Frame 2 (16 x 32, registration (8, 2)) moves by (0, 6) + (0, 8).
    particles = {Particle().At(50, 50), Particle().At(150, 50).Frame(1), Particle().At(250, 50).Frame(2)};
    ClearScreen(TColor{0, 0, 0, 1});
    DrawParticles(renderer, particles);
    EXPECT_EQ(At(50, 50), kAnimRed);
    EXPECT_EQ(At(44, 50), kAnimRed);
    EXPECT_EQ(At(40, 50), kAnimBlack);
    EXPECT_EQ(At(150, 50), kAnimGreen);
    EXPECT_EQ(At(175, 50), kAnimGreen);  // frame 1 is 32 wide from x = 145.5
    EXPECT_EQ(At(179, 50), kAnimBlack);
    EXPECT_EQ(At(150, 40), kAnimBlack);
    EXPECT_EQ(At(250, 50), kAnimBlue);
    EXPECT_EQ(At(250, 76), kAnimBlue);  // frame 2 reaches from y = 47.5 to 79.5
    EXPECT_EQ(At(250, 44), kAnimBlack);
    EXPECT_EQ(At(258, 60), kAnimBlack);

    // A plain texture after the sheet gets the table corners back.
    renderer.SetTexture(Solid(8, 8));
    DrawParticles(renderer, particles);
    EXPECT_EQ(Vertex(4).u, 0);
    EXPECT_EQ(Vertex(7).u, 1);
    EXPECT_EQ(Vertex(7).v, 1);
}

// A description naming an animation: SetTexture finds it through an asset
// map, and pFrame picks each particle's frame.
TEST_F(ParticleRendererTest, AnAnimatedEffectOnScreen)
{
    TAnimatedTexture::RegisterLoader();
    AddSheet();
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("SetNumParticles(3)\n"
                            "SetTexture('anims/spark')\n"
                            "pPosition:Init(Vec2(fOpenCycle(0, 300, 3), 0))\n"
                            "pFrame:Init(fOpenCycle(0, 3, 3))\n"
                            "pFrame:Anim(pFrame + 1)\n"
                            "pFrame:Anim(pFrame - fLessEqual(3, pFrame) * 3)\n"
                            "function Update(s) if GetParticleCount() == 0 then CreateParticles(3) end end\n"));
    auto* renderer = static_cast<T2dParticleRenderer*>(system.GetRenderer());
    ASSERT_TRUE(renderer->GetTexture());
    EXPECT_TRUE(renderer->GetTexture()->IsKindOf(TAnimatedTexture::ClassId()));

    // Made at frames 0, 1, 2 and advanced once in the same pass; every
    // update moves each particle one frame on, round to the first.
    unsigned int const frames[3] = {kAnimRed, kAnimGreen, kAnimBlue};
    for (int pass = 1; pass <= 3; ++pass) {
        system.Update(16);
        ClearScreen(TColor{0, 0, 0, 1});
        Frame([&] {
            mRenderer->SetFilteringMode(TRenderer::kFilterPoint);
            system.Draw(TVec3(50, 50, 0));
        });
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(At(50 + 100 * i, 50), frames[(i + pass) % 3]) << "pass " << pass << ", particle " << i;
    }
}

// The title screen's embers with the staged ember animation: they glow
// orange and yellow over a black screen, each showing a frame of its own.
TEST_F(ParticleRendererTest, TheTitleScreensEmbersGlow)
{
    TAnimatedTexture::RegisterLoader();
    TFile::ScanFolderForResources(NB_SOURCE_DIR "/assets/fx", "fx/");
    TFile::ScanFolderForResources(NB_BIN_DIR "/assets/anims", "anims/");
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("assets/fx/embers.lua"));
    auto* renderer = static_cast<T2dParticleRenderer*>(system.GetRenderer());
    ASSERT_TRUE(renderer->GetTexture());
    ASSERT_TRUE(renderer->GetTexture()->IsKindOf(TAnimatedTexture::ClassId()));
    EXPECT_EQ(std::static_pointer_cast<TAnimatedTexture>(renderer->GetTexture())->GetNumFrames(), 8);
    for (int frame = 0; frame < 300; ++frame)
        system.Update(16);
    std::set<int> frames;
    for (float const* p : system.GetParticles()->GetLive())
        frames.insert(static_cast<int>(p[T2dParticleRenderer::kFrame]));
    EXPECT_GT(frames.size(), 4u);

    ClearScreen(TColor{0, 0, 0, 1});
    Frame([&] { system.Draw(TVec3(0, 0, 0)); });
    // Warm light: red over green over blue wherever an ember glows.
    int glowing = 0;
    for (int y = 0; y < 400; y += 2) {
        for (int x = 0; x < 640; x += 2) {
            TColor32 const c = Pixel(x, y);
            if (c.Red() > 96) {
                ++glowing;
                EXPECT_GE(c.Red(), c.Green()) << x << "," << y;
                EXPECT_GE(c.Green(), c.Blue()) << x << "," << y;
            }
        }
    }
    EXPECT_GT(glowing, 50);
}

// Particles go to GL through the renderer's quad batch; with batching off
// the renderer draws its vertex lists as they are, as it always did. Both
// must put the same pixels on screen (within one level per channel: the
// batch hands each triangle's corners to GL in another order, which may
// round an interpolated value the other way), for either form of the lists
// (four indexed corners, or six plain ones) and for a pool too large for 16-bit
// indices, with turned, scaled, coloured and faded quads at fractional
// places, blend modes and frames of a sheet. Batched, each system is one
// draw call, and systems of one texture and blend share one.
TEST_F(ParticleRendererTest, TheBatchDrawsWhatTheVertexListsDrew)
{
    AddSheet();
    std::shared_ptr<TAnimatedTexture> sheet = TAnimatedTexture::Get(str("anims/spark"), str(), str());
    ASSERT_TRUE(sheet);
    std::shared_ptr<TTexture> gradient = Gradient();
    ASSERT_TRUE(gradient);

    // Deterministic particles spread over the screen.
    Deterministic next{12345u};
    auto some = [&](int n, int frames) {
        std::vector<Particle> made(static_cast<size_t>(n));
        for (Particle& p : made) {
            float const angle = next(0, 6.2831853f);
            p.At(next(10, 790), next(10, 590)).Up(std::sin(angle), -std::cos(angle)).Frame(next(0, static_cast<float>(frames)));
            p.f[T2dParticleRenderer::kScale] = next(0.4f, 3.0f);
            for (int c = 0; c < 4; ++c)
                p.f[T2dParticleRenderer::kColor + c] = next(0.2f, 1.0f);
        }
        return made;
    };
    float const additive[4] = {2, 0, 0, 0};

    struct Case {
        char const* broken;
        int poolSize;
    };
    for (Case const& c : {Case{"0", 0}, Case{"1", 0}, Case{"0", 9000}}) {
        SCOPED_TRACE(std::string("brokenindexedverts ") + c.broken + ", pool " + std::to_string(c.poolSize));
        TConfig::SetConfig(TConfig::kBrokenIndexedVerts, c.broken);
        T2dParticleRenderer soft, softToo, glow, sparks;
        soft.SetTexture(gradient);
        softToo.SetTexture(gradient);
        glow.SetTexture(gradient);
        glow.SetRendererOption("blendmode", additive);
        sparks.SetTexture(sheet);
        std::vector<Particle> a = some(60, 1), b = some(40, 1), g = some(50, 1), s = some(30, 3);
        auto lists = [](std::vector<Particle>& particles) {
            std::list<float*> list;
            for (Particle& p : particles)
                list.push_back(p.f);
            return list;
        };
        std::list<float*> const la = lists(a), lb = lists(b), lg = lists(g), ls = lists(s);
        auto pool = [&](std::vector<Particle> const& v) { return c.poolSize ? c.poolSize : static_cast<int>(v.size()); };
        auto draw = [&](bool batched) {
            mHandler->SetBatching(batched);
            ClearScreen(TColor{0.1f, 0.2f, 0.3f, 1});
            Frame([&] {
                soft.Draw(TVec3(0.25f, -0.5f, 0), 1, la, pool(a));
                softToo.Draw(TVec3(3, 2, 0), 0.75f, lb, pool(b));
                glow.Draw(TVec3(0, 0, 0), 1, lg, pool(g));
                sparks.Draw(TVec3(-1.5f, 0.75f, 0), 0.5f, ls, pool(s));
            });
            return mGL->Pixels(0, 0, kWidth, kHeight);
        };
        std::vector<TColor32> const listed = draw(false);
        std::vector<TColor32> const batched = draw(true);
        TDrawStatistics const stats = mRenderer->GetDrawStatistics();
        EXPECT_EQ(stats.drawCalls, 3u);
        EXPECT_EQ(stats.quads, 180u);
        ASSERT_EQ(listed.size(), batched.size());
        EXPECT_EQ(Differing(listed, batched), 0);
        // Something was drawn over the background.
        EXPECT_NE(std::count(listed.begin(), listed.end(), listed[0]), static_cast<long>(listed.size()));
    }
}

// Systems whose particles are all upright squares of the whole texture go
// to the driver as point sprites, drawn at once; the pixels must be those
// the quads of the vertex lists draw (within one step, as the driver
// interpolates the texture across a sprite its own way), for fractional
// centres, sides from a few pixels to a few dozen, shrunk up vectors,
// centres off the screen, colours, both blends and a draw alpha. Added
// light sends the squares whose edges lie near pixel centres as quads after
// the points; a system with one particle that is no such square (turned,
// or under a pixel wide) keeps its quads, all of them, so the drawing order
// stays.
TEST_F(ParticleRendererTest, UprightSquaresDrawnAsPointsMatchTheirQuads)
{
    std::shared_ptr<TTexture> gradient = Gradient();
    ASSERT_TRUE(gradient);

    Deterministic next{777u};
    auto upright = [&](int n) {
        std::vector<Particle> made(static_cast<size_t>(n));
        for (Particle& p : made) {
            p.At(next(-5, 805), next(-5, 605)).Up(0, next(0, 1) < 0.25f ? -0.75f : -1);
            p.f[T2dParticleRenderer::kScale] = next(0.3f, 3.0f);
            for (int c = 0; c < 4; ++c)
                p.f[T2dParticleRenderer::kColor + c] = next(0.2f, 1.0f);
        }
        return made;
    };
    auto lists = [](std::vector<Particle>& particles) {
        std::list<float*> list;
        for (Particle& p : particles)
            list.push_back(p.f);
        return list;
    };
    std::vector<Particle> soft = upright(300), glow = upright(1000), turned = upright(50), tiny = upright(50);
    // Edges clear of the pixel centres (at an eighth past whole pixels once
    // drawn from the origin below), so that every one goes as a point.
    for (Particle& p : soft) {
        p.At(std::floor(p.f[0]) + 0.875f, std::floor(p.f[1]) + 0.125f).Up(0, -1);
        p.f[T2dParticleRenderer::kScale] = std::floor(next(3, 25)) / 8;
    }
    turned[25].Up(0.1f, -1);
    tiny[10].f[T2dParticleRenderer::kScale] = 0.05f;
    std::list<float*> const ls = lists(soft), lg = lists(glow), lt = lists(turned), lq = lists(tiny);
    float const additive[4] = {2, 0, 0, 0};
    T2dParticleRenderer softDraw, glowDraw, turnedDraw, tinyDraw;
    for (T2dParticleRenderer* r : {&softDraw, &glowDraw, &turnedDraw, &tinyDraw})
        r->SetTexture(gradient);
    glowDraw.SetRendererOption("blendmode", additive);

    // The quads in the batch after each system: none after one that went as
    // points (which draws what was batched before it, then itself), nor
    // after added light (the blend going back to normal draws the batch).
    std::vector<unsigned int> batched;
    auto draw = [&](bool batching) {
        mHandler->SetBatching(batching);
        batched.clear();
        ClearScreen(TColor{0.1f, 0.2f, 0.3f, 1});
        Frame([&] {
            auto one = [&](T2dParticleRenderer& r, TVec3 origin, float alpha, std::list<float*> const& l) {
                r.Draw(origin, alpha, l, static_cast<int>(l.size()));
                batched.push_back(mHandler->GetBatchedQuadCount());
            };
            one(softDraw, TVec3(0.25f, -0.5f, 0), 1, ls);
            one(turnedDraw, TVec3(0, 0, 0), 1, lt);
            one(glowDraw, TVec3(3.125f, 2, 0), 0.75f, lg);
            one(tinyDraw, TVec3(0, 0, 0), 1, lq);
        });
        mHandler->SetBatching(true);
        return mGL->Pixels(0, 0, kWidth, kHeight);
    };
    std::vector<TColor32> const listed = draw(false);
    std::vector<TColor32> const drawn = draw(true);
    EXPECT_EQ(batched, (std::vector<unsigned int>{0, 50, 0, 50}));
    EXPECT_EQ(mRenderer->GetDrawStatistics().quads, 1400u);
    ASSERT_EQ(listed.size(), drawn.size());
    EXPECT_EQ(Differing(listed, drawn), 0);
    EXPECT_NE(std::count(listed.begin(), listed.end(), listed[0]), static_cast<long>(listed.size()));
}

// Batched, the renderer writes its quads straight into the renderer's
// batch, with nothing in the shared buffer: the batch must hold the very
// values the lists hold (so every pixel stays what the lists drew), corner by
// corner in the batch's fan order (top right, bottom right, bottom left, top
// left), for turned, scaled, faded and coloured quads at fractional places,
// frames of a sheet with and without the fit, and a pool smaller than the
// live list.
TEST_F(ParticleRendererTest, TheBatchHoldsTheQuadsOfTheLists)
{
    AddSheet();
    std::shared_ptr<TAnimatedTexture> sheet = TAnimatedTexture::Get(str("anims/spark"), str(), str());
    ASSERT_TRUE(sheet);
    std::vector<Particle> particles;
    for (int i = 0; i < 7; ++i) {
        Particle p;
        float const angle = 0.9f * static_cast<float>(i);
        p.At(40.3f * static_cast<float>(i) + 7.125f, 300.7f - 13.1f * static_cast<float>(i))
            .Up(std::sin(angle), -std::cos(angle))
            .Frame(static_cast<float>(i % 4) - 0.5f);
        p.f[T2dParticleRenderer::kScale] = 0.3f + 0.45f * static_cast<float>(i);
        p.f[T2dParticleRenderer::kColor] = 0.1f * static_cast<float>(i);
        p.f[T2dParticleRenderer::kColor + 1] = 1 - 0.13f * static_cast<float>(i);
        p.f[T2dParticleRenderer::kColor + 3] = 0.99f - 0.07f * static_cast<float>(i);
        particles.push_back(p);
    }
    std::list<float*> list;
    for (Particle& p : particles)
        list.push_back(p.f);

    struct Case {
        bool animated;
        char const* fit;
        float alpha;
        int poolSize;
        TVec3 origin;
    };
    Case const cases[] = {{false, "0", 1, 7, TVec3(0, 0, 0)},
                          {false, "0", 0.6f, 7, TVec3(2.25f, -3.5f, 0.5f)},
                          {true, "0", 1, 7, TVec3(0.75f, 0.5f, 0)},
                          {true, "1", 0.3f, 7, TVec3(-10, 4.125f, 0)},
                          {false, "0", 1, 4, TVec3(1, 1, 0)}};
    // The indexed form's corners in the batch's order.
    int const fan[4] = {1, 3, 2, 0};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.animated ? "sheet" : "plain") + ", fit " + c.fit + ", alpha " +
                     std::to_string(c.alpha) + ", pool " + std::to_string(c.poolSize));
        TConfig::SetConfig(TConfig::kAdjustAnimatedParticles, c.fit);
        std::shared_ptr<TTexture> const texture = c.animated ? std::shared_ptr<TTexture>(sheet) : Solid(24, 12);
        auto lists = std::make_unique<T2dParticleRenderer>();
        lists->SetTexture(texture);
        DrawParticles(*lists, particles, c.alpha, c.poolSize, c.origin);
        std::vector<TTransformedLitVert> const listed(T2dParticleRenderer::GetSharedVertices(),
                                                      T2dParticleRenderer::GetSharedVertices() + 4 * c.poolSize);
        lists.reset();  // the shared buffer goes with the last renderer
        T2dParticleRenderer renderer;
        renderer.SetTexture(texture);

        std::vector<TGLDisplayHandler::TBatchVert> batched;
        Frame([&] {
            renderer.Draw(c.origin, c.alpha, list, c.poolSize);
            batched.assign(mHandler->GetBatchedVertices(),
                           mHandler->GetBatchedVertices() + 4 * mHandler->GetBatchedQuadCount());
        });
        EXPECT_EQ(T2dParticleRenderer::GetSharedVertexCount(), 0u);
        ASSERT_EQ(batched.size(), 4u * static_cast<unsigned int>(c.poolSize));
        for (int q = 0; q < c.poolSize; ++q) {
            for (int i = 0; i < 4; ++i) {
                TTransformedLitVert const& l = listed[static_cast<size_t>(q * 4 + fan[i])];
                TGLDisplayHandler::TBatchVert const& b = batched[static_cast<size_t>(q * 4 + i)];
                float const want[5] = {l.x, l.y, l.z, l.u, l.v}, got[5] = {b.x, b.y, b.z, b.u, b.v};
                EXPECT_EQ(std::memcmp(want, got, sizeof(want)), 0)
                    << "quad " << q << " corner " << i << ": (" << got[0] << ", " << got[1] << ", " << got[3] << ", "
                    << got[4] << ") batched, (" << want[0] << ", " << want[1] << ", " << want[3] << ", " << want[4]
                    << ") listed";
                unsigned char const colour[4] = {l.color.Red(), l.color.Green(), l.color.Blue(), l.color.Alpha()};
                EXPECT_EQ(std::memcmp(colour, b.rgba, 4), 0) << "quad " << q << " corner " << i;
            }
        }
    }
}

TEST(ParticleCollection, PoolsAndLists)
{
    TParticleCollection pool;
    float block[30];
    pool.InitNumParticles(0, 10, block);
    EXPECT_TRUE(pool.GetFree().empty());
    EXPECT_TRUE(pool.GetLive().empty());
    pool.InitNumParticles(3, 10, nullptr);
    EXPECT_FALSE(pool.IsBorrowed());
    float* owned = pool.GetBlock();
    EXPECT_EQ(std::vector<float*>(pool.GetFree().begin(), pool.GetFree().end()),
              (std::vector<float*>{owned, owned + 10, owned + 20}));
    pool.MakeFirstFreeLive();
    pool.MakeFirstFreeLive();
    EXPECT_EQ(pool.GetCount(), 2);
    pool.Retire(pool.GetLive().begin());
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(std::vector<float*>(pool.GetFree().begin(), pool.GetFree().end()),
              (std::vector<float*>{owned + 20, owned}));
    pool.InitNumParticles(3, 10, block);
    EXPECT_TRUE(pool.IsBorrowed());
    EXPECT_EQ(pool.GetFree().front(), block);
    pool.Reset();
    EXPECT_EQ(pool.GetPoolSize(), 0);
    EXPECT_EQ(pool.GetBlock(), nullptr);
}

// A whole effect: a description with a texture in its folder, updated and
// drawn, read back as pixels.
TEST_F(ParticleRendererTest, AnEffectOnScreen)
{
    TTexture::RegisterLoader();
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / ("nbeffect" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "assets/fx");
    TPngSpec spec;
    spec.width = 8;
    spec.height = 8;
    spec.samples.assign(8 * 8 * 4, 255);
    TBytes const png = MakePng(spec);
    std::ofstream(dir / "assets/fx/dot.png", std::ios::binary).write(reinterpret_cast<char const*>(png.data()),
                                                                      static_cast<std::streamsize>(png.size()));
    std::ofstream(dir / "assets/fx/rise.lua")
        << "SetNumParticles(4)\n"
           "SetTexture('dot')\n"
           "SetBlendMode(kBlendAdditiveAlpha)\n"
           "pScale:Init(2)\n"
           "pColor:Init(Color(1, 0, 0, 1))\n"
           "pPosition:Anim(pPosition + fTimeScale(Vec2(0, -1000)))\n"
           "function Update(s) if GetParticleCount() == 0 then CreateParticles(1) end end\n";
    TFile::ScanFolderForResources((dir / "assets/fx").c_str(), "fx/");

    TLuaParticleSystem system;
    bool const loaded = system.Init("assets/fx/rise.lua");
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(loaded);
    auto* renderer = static_cast<T2dParticleRenderer*>(system.GetRenderer());
    ASSERT_TRUE(renderer->GetTexture());
    EXPECT_EQ(renderer->GetQuadSize().x, 8);

    system.Update(16);  // made at (0, 0) and moved up 16 pixels
    ClearScreen(TColor{0, 0, 1, 1});
    Frame([&] { system.Draw(TVec3(200, 300, 0)); });
    TColor32 const centre = Pixel(200, 284);
    EXPECT_EQ(centre.Red(), 255);
    EXPECT_EQ(centre.Blue(), 255);  // added to the blue background
    EXPECT_EQ(Pixel(200, 300).Red(), 0);
    EXPECT_EQ(Pixel(210, 284).Red(), 0);
}

}  // namespace
