// A particle system of 5,000 live particles with a typical anim stream
// (motion, age, fading colour and scale, expiry and refill), updated and
// drawn every frame, against a bare draw of the same 30,000 vertices (six per
// particle, as the game draws them) through the renderer. Both run in turns
// on SDL's offscreen driver, each frame ending with glFinish.
// "allocs_per_frame" counts the C++ allocations of a steady particle frame.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/render/benchsupport.h"
#include "nblib/assets/assetmanager.h"
#include "nblib/base/config.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlecollection.h"
#include "nblib/render/particlerenderer.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"
#include "nblib/render/vertex.h"
#include "tests/support/glcontext.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kParticles = 5000;
constexpr int kFrameMs = 16;

char const kDescription[] =
    "SetNumParticles(5000)\n"
    "SetBlendMode(kBlendAdditiveAlpha)\n"
    "pVelocity = Allocate(2)\n"
    "pAge = Allocate(1)\n"
    "pPosition:Init(Vec2(fRange(0, 800), fRange(100, 600)))\n"
    "pVelocity:Init(f2dRadius(fRange(10, 40)) + Vec2(0, -30))\n"
    "pAge:Init(fRange(0, 3000))\n"
    "pColor:Init(Color(1, 0.6, 0.2, 1))\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "pAge:Anim(pAge + fAge())\n"
    "pColor:Anim(fAlpha(pColor, fFade(pAge, 1, 4000, 0)))\n"
    "pScale:Anim(fFade(pAge, 1, 4000, 0.5))\n"
    "Anim(fExpire(fLess(4000, pAge)))\n"
    "function Update(s) CreateParticles(5000 - GetParticleCount()) end\n";

// The offscreen context, the renderer on it, a soft dot texture and the
// system, made once.
struct Scene {
    TBenchScreen screen{kWidth, kHeight};
    std::shared_ptr<TTexture> dot;
    std::unique_ptr<TLuaParticleSystem> system;

    Scene()
    {
        if (!screen.Ready())
            return;
        TConfig::SetConfig(TConfig::kBrokenIndexedVerts, "1");
        dot = Dot(16);
        system = std::make_unique<TLuaParticleSystem>();
        system->GetRenderer()->SetTexture(dot);
        system->Init(kDescription);
        system->Update(kFrameMs);
    }

    bool Ready() const { return dot && system && system->GetParticleCount() > 0; }

    static std::shared_ptr<TTexture> Dot(unsigned int side)
    {
        std::shared_ptr<TTexture> t = TTexture::Create(side, side, true);
        TColor32* pixels = nullptr;
        unsigned int pitch = 0;
        if (!t || !t->Lock(&pixels, &pitch))
            return nullptr;
        int const r = static_cast<int>(side / 2);
        for (unsigned int y = 0; y < side; ++y)
            for (unsigned int x = 0; x < side; ++x) {
                int dx = static_cast<int>(x) - r, dy = static_cast<int>(y) - r;
                int d = dx * dx + dy * dy;
                unsigned char a = static_cast<unsigned char>(d >= r * r ? 0 : 255 - d * 255 / (r * r));
                pixels[y * pitch + x] = TColor32(255, 255, 255, a);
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

bool Ready(benchmark::State& state)
{
    if (TheScene().Ready())
        return true;
    state.SkipWithError("no offscreen GL context or no particles");
    return false;
}

void ParticleFrame()
{
    Scene& scene = TheScene();
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->BeginDraw(false);
    renderer->Begin2d();
    scene.system->Update(kFrameMs);
    scene.system->Draw(TVec3(0, 0, 0));
    renderer->End2d();
    renderer->EndDraw(false);
    glFinish();
}

// The vertices of the last particle frame, drawn as they are.
class BareFrame {
public:
    BareFrame()
    {
        ParticleFrame();
        TTransformedLitVert const* shared = T2dParticleRenderer::GetSharedVertices();
        mVertices.assign(shared, shared + kParticles * 6);
    }
    void Draw()
    {
        TRenderer* renderer = TRenderer::GetInstance();
        renderer->BeginDraw(false);
        renderer->Begin2d();
        renderer->SetTexture(TheScene().dot);
        renderer->SetBlendMode(TRenderer::kBlendAdditiveAlpha);
        renderer->DrawVertices(TRenderer::kDrawTriangleList,
                               TVertexSet(mVertices.data(), static_cast<unsigned int>(mVertices.size())));
        renderer->SetBlendMode(TRenderer::kBlendNormal);
        renderer->End2d();
        renderer->EndDraw(false);
        glFinish();
    }

private:
    std::vector<TTransformedLitVert> mVertices;
};

// The update alone: the script's update and the anim stream over 5,000
// particles, nothing drawn.
void BM_ParticleUpdate(benchmark::State& state)
{
    if (!Ready(state))
        return;
    TLuaParticleSystem* system = TheScene().system.get();
    system->Update(kFrameMs);
    long before = nbBenchAllocations();
    for (auto _ : state)
        system->Update(kFrameMs);
    state.counters["allocs_per_frame"] =
        static_cast<double>(nbBenchAllocations() - before) / static_cast<double>(state.iterations());
    state.counters["live"] = system->GetParticleCount();
}
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Update + draw against the bare draw, taken in turns so that a busy
// machine slows both alike. "ratio" is the particle frame's wall time over
// the bare frame's; "cpu_ratio" the same for the whole process's CPU time.
void BM_ParticlesOverBareDraw(benchmark::State& state)
{
    if (!Ready(state))
        return;
    BareFrame bare;
    ParticleFrame();
    bare.Draw();
    using Clock = std::chrono::steady_clock;
    Clock::duration particleTime{}, bareTime{};
    double particleCpu = 0, bareCpu = 0;
    long allocations = 0;
    for (auto _ : state) {
        long const a0 = nbBenchAllocations();
        double ca = nbBenchProcessCpuMs();
        Clock::time_point a = Clock::now();
        ParticleFrame();
        Clock::time_point b = Clock::now();
        double cb = nbBenchProcessCpuMs();
        allocations += nbBenchAllocations() - a0;
        bare.Draw();
        Clock::time_point c = Clock::now();
        double cc = nbBenchProcessCpuMs();
        particleTime += b - a;
        bareTime += c - b;
        particleCpu += cb - ca;
        bareCpu += cc - cb;
    }
    double frames = static_cast<double>(state.iterations());
    state.counters["particles_ms"] = std::chrono::duration<double, std::milli>(particleTime).count() / frames;
    state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bareTime).count() / frames;
    state.counters["ratio"] = bareTime.count() ? static_cast<double>(particleTime.count()) / bareTime.count() : 0;
    state.counters["particles_cpu_ms"] = particleCpu / frames;
    state.counters["bare_cpu_ms"] = bareCpu / frames;
    state.counters["cpu_ratio"] = bareCpu > 0 ? particleCpu / bareCpu : 0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["live"] = TheScene().system->GetParticleCount();
}
BENCHMARK(BM_ParticlesOverBareDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
