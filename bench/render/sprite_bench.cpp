// One frame of a full-screen background and N alpha-blended 64 x 64 sprites
// at fixed random places: drawn through the sprite tree and the renderer,
// and the same quads drawn straight through OpenGL (one draw per quad, and
// all quads in one draw). Every frame ends with the buffer swap and
// glFinish, so the software rasteriser's work is inside the time.
// "allocs_per_frame" counts the C++ allocations of a steady frame,
// "draw_calls" the draw calls the renderer issued for one.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <ctime>
#include <time.h>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/render/benchsupport.h"
#include "nblib/assets/assetmanager.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"
#include "tests/support/glcontext.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 64;

// The offscreen context, the renderer on it and the two textures, made once.
struct Scene {
    std::unique_ptr<TOffscreenGL> gl;
    std::unique_ptr<TAssetManager> assets;
    std::shared_ptr<TTexture> background;
    std::shared_ptr<TTexture> sprite;

    Scene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        gl = std::make_unique<TOffscreenGL>(kWidth, kHeight);
        if (!gl->Ready())
            return;
        assets = std::make_unique<TAssetManager>();
        TRenderer* renderer = TRenderer::GetInstance();
        TGLDisplayHandler::GetInstance()->SetDisplay(kWidth, kHeight, false, false, false, false);
        renderer->SetOption(str("texture_rectangle"), str("1"));
        renderer->SetClippingRectangle(TURect{0, 0, kWidth, kHeight});
        background = Painted(kWidth, kHeight, false);
        sprite = Painted(kSide, kSide, true);
    }

    bool Ready() const { return background && sprite; }

    // A gradient; with alpha, a soft disc.
    static std::shared_ptr<TTexture> Painted(unsigned int w, unsigned int h, bool alpha)
    {
        std::shared_ptr<TTexture> t = TTexture::Create(w, h, alpha);
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        if (!t || !t->Lock(&pixels, &pitch))
            return nullptr;
        for (unsigned int y = 0; y < h; ++y)
            for (unsigned int x = 0; x < w; ++x) {
                int dx = static_cast<int>(x) - static_cast<int>(w / 2), dy = static_cast<int>(y) - static_cast<int>(h / 2);
                int d = dx * dx + dy * dy;
                unsigned char a = alpha ? static_cast<unsigned char>(d < 900 ? 255 : d < 1024 ? 128 : 0) : 255;
                pixels[y * pitch + x] = TColor32(static_cast<unsigned char>(x * 255 / w),
                                                 static_cast<unsigned char>(y * 255 / h), 128, a);
            }
        t->Unlock();
        return t;
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Deterministic sprite positions (their centres) over the screen.
std::vector<TVec2> Positions(int n)
{
    std::vector<TVec2> out;
    unsigned int seed = 12345;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        float x = static_cast<float>((seed >> 8) % (kWidth - kSide)) + kSide / 2;
        seed = seed * 1103515245u + 12345u;
        float y = static_cast<float>((seed >> 8) % (kHeight - kSide)) + kSide / 2;
        out.emplace_back(x, y);
    }
    return out;
}

// The scene as a sprite tree: the background on layer -1 under a root,
// the sprites on layer 0.
class TreeFrame {
public:
    explicit TreeFrame(int n) : mRoot(TSprite::Create(0))
    {
        Scene& scene = TheScene();
        auto bg = TSprite::Create(-1, scene.background);
        bg->mDrawSpec.mFlags = kDrawUseCenter;
        mRoot->AddChild(bg);
        for (TVec2 p : Positions(n)) {
            auto s = TSprite::Create(0, scene.sprite);
            s->mDrawSpec = TDrawSpec(p);
            mRoot->AddChild(s);
        }
    }

    void Draw()
    {
        TRenderer* renderer = TRenderer::GetInstance();
        renderer->BeginDraw(false);
        renderer->Begin2d();
        mRoot->Draw(mScreen, -1);
        renderer->End2d();
        renderer->EndDraw(false);
    }

private:
    std::shared_ptr<TSprite> mRoot;
    TDrawSpec mScreen;
};

struct Vertex {
    float x, y, u, v;
    unsigned char r, g, b, a;
};

// Four vertices of a textured quad, top-left corner at (x, y).
void QuadAt(Vertex* out, float x, float y, float w, float h, float u1, float v1)
{
    out[0] = Vertex{x, y, 0, 0, 255, 255, 255, 255};
    out[1] = Vertex{x + w, y, u1, 0, 255, 255, 255, 255};
    out[2] = Vertex{x + w, y + h, u1, v1, 255, 255, 255, 255};
    out[3] = Vertex{x, y + h, 0, v1, 255, 255, 255, 255};
}

unsigned int GLName(std::shared_ptr<TTexture> const& t)
{
    return static_cast<TGLTextureData*>(t->GetTextureData())->GetTextureName();
}

// The same frame without the engine: fixed-function state set once, the
// background and then every sprite quad from client arrays. Batched draws
// all sprite quads with one call; otherwise one call per quad.
class GLFrame {
public:
    GLFrame(int n, bool batched) : mCount(n), mBatched(batched)
    {
        Scene& scene = TheScene();
        mBackground = GLName(scene.background);
        mSprite = GLName(scene.sprite);
        auto bgSurface = scene.background->GetInternalSize();
        auto spSurface = scene.sprite->GetInternalSize();
        QuadAt(mBg, 0, 0, kWidth, kHeight, static_cast<float>(kWidth) / bgSurface.first,
               static_cast<float>(kHeight) / bgSurface.second);
        mQuads.resize(static_cast<size_t>(n) * 4);
        std::vector<TVec2> positions = Positions(n);
        for (int i = 0; i < n; ++i)
            QuadAt(&mQuads[static_cast<size_t>(i) * 4], positions[i].x - kSide / 2, positions[i].y - kSide / 2, kSide,
                   kSide, static_cast<float>(kSide) / spSurface.first, static_cast<float>(kSide) / spSurface.second);
    }

    void Draw()
    {
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        Bind(mBackground);
        Point(mBg);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

        Bind(mSprite);
        Point(mQuads.data());
        if (mBatched) {
            glDrawArrays(GL_QUADS, 0, mCount * 4);
        } else {
            for (int i = 0; i < mCount; ++i)
                glDrawArrays(GL_TRIANGLE_FAN, i * 4, 4);
        }
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glEnable(GL_SCISSOR_TEST);
    }

private:
    static void Bind(unsigned int name)
    {
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    static void Point(Vertex const* v)
    {
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &v->r);
    }

    int mCount;
    bool mBatched;
    unsigned int mBackground = 0;
    unsigned int mSprite = 0;
    Vertex mBg[4];
    std::vector<Vertex> mQuads;
};

// Every frame ends as a game frame does: the buffers swapped, then a finish
// so that the driver cannot leave work undone.
void Present()
{
    TheScene().gl->Swap();
    glFinish();
}

template <class Frame>
void Run(benchmark::State& state, Frame& frame)
{
    frame.Draw();
    Present();
    long before = nbBenchAllocations();
    for (auto _ : state) {
        frame.Draw();
        Present();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(nbBenchAllocations() - before) / static_cast<double>(state.iterations());
}

bool Ready(benchmark::State& state)
{
    if (TheScene().Ready())
        return true;
    state.SkipWithError("no offscreen GL context");
    return false;
}

void BM_SpriteTree(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TreeFrame frame(static_cast<int>(state.range(0)));
    Run(state, frame);
    TDrawStatistics stats = TRenderer::GetInstance()->GetDrawStatistics();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["quads"] = stats.quads;
}
BENCHMARK(BM_SpriteTree)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StraightGLPerQuad(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GLFrame frame(static_cast<int>(state.range(0)), false);
    Run(state, frame);
}
BENCHMARK(BM_StraightGLPerQuad)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StraightGLBatched(benchmark::State& state)
{
    if (!Ready(state))
        return;
    GLFrame frame(static_cast<int>(state.range(0)), true);
    Run(state, frame);
}
BENCHMARK(BM_StraightGLBatched)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One way of drawing the scene, timed frame by frame: wall time and the CPU
// time of the drawing thread (the rasteriser's own threads excluded), for
// the whole frame and for issuing its drawing alone (before the swap and
// the finish).
struct Timed {
    using Clock = std::chrono::steady_clock;
    Clock::duration wall{};
    double cpu = 0;
    double issueCpu = 0;

    template <class Frame>
    void Take(Frame& frame)
    {
        double c0 = ThreadCpuMs();
        Clock::time_point t0 = Clock::now();
        frame.Draw();
        double c1 = ThreadCpuMs();
        Present();
        wall += Clock::now() - t0;
        double c2 = ThreadCpuMs();
        cpu += c2 - c0;
        issueCpu += c1 - c0;
    }
    double WallMs(double frames) const { return std::chrono::duration<double, std::milli>(wall).count() / frames; }
};

// The sprite tree and straight OpenGL (one draw per quad, and all quads in
// one draw) taken in turns, frame by frame, so a busy machine slows all of
// them alike: 30 frames of warm-up, then 200 timed frames of each.
// "ratio_batched" is the tree's wall time over the batched draw's.
void BM_SideBySide(benchmark::State& state)
{
    if (!Ready(state))
        return;
    int n = static_cast<int>(state.range(0));
    TreeFrame tree(n);
    GLFrame perQuad(n, false);
    GLFrame batched(n, true);
    for (int i = 0; i < 30; ++i) {
        tree.Draw();
        Present();
        perQuad.Draw();
        Present();
        batched.Draw();
        Present();
    }
    Timed treeTime, perQuadTime, batchedTime;
    long allocations = 0;
    for (auto _ : state) {
        long before = nbBenchAllocations();
        treeTime.Take(tree);
        allocations += nbBenchAllocations() - before;
        perQuadTime.Take(perQuad);
        batchedTime.Take(batched);
    }
    double frames = static_cast<double>(state.iterations());
    state.counters["tree_ms"] = treeTime.WallMs(frames);
    state.counters["gl_quad_ms"] = perQuadTime.WallMs(frames);
    state.counters["gl_batch_ms"] = batchedTime.WallMs(frames);
    state.counters["ratio_batched"] = treeTime.WallMs(frames) / batchedTime.WallMs(frames);
    state.counters["tree_cpu_ms"] = treeTime.cpu / frames;
    state.counters["gl_quad_cpu_ms"] = perQuadTime.cpu / frames;
    state.counters["gl_batch_cpu_ms"] = batchedTime.cpu / frames;
    state.counters["tree_issue_cpu_ms"] = treeTime.issueCpu / frames;
    state.counters["gl_quad_issue_cpu_ms"] = perQuadTime.issueCpu / frames;
    state.counters["gl_batch_issue_cpu_ms"] = batchedTime.issueCpu / frames;
    TDrawStatistics stats = TRenderer::GetInstance()->GetDrawStatistics();
    state.counters["tree_draw_calls"] = stats.drawCalls;
    state.counters["tree_allocs"] = static_cast<double>(allocations) / frames;
}
BENCHMARK(BM_SideBySide)->Arg(100)->Arg(1000)->Arg(5000)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
