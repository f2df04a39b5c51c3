// A particle system of 5,000 live particles with a typical anim stream
// (motion, age, fading colour and scale, expiry and refill), updated and
// drawn every frame, against a bare draw of the same 30,000 vertices (six per
// particle, as the game once drew them) through the renderer. Both run in
// turns on SDL's offscreen driver, each frame ending with glFinish.
// "allocs_per_frame" counts the C++ allocations of a steady particle frame.
// BM_ParticleFrame/n gives the medians of one frame's wall time and main
// thread CPU at n particles: bench/particles.sh sets them beside the same
// effect in LÖVE.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/render/benchsupport.h"
#include "nblib/assets/assetmanager.h"
#include "nblib/base/config.h"
#include "nblib/base/str.h"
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

// The effect at n particles, kept full.
str Description(int n)
{
    return str::getFormatted(
        "SetNumParticles(%d)\n"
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
        "function Update(s) CreateParticles(%d - GetParticleCount()) end\n",
        n, n);
}

// CPU time of the calling thread.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t const m = values.size() / 2;
    return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// The offscreen context, the renderer on it, a soft dot texture and the
// 5,000-particle system, made once.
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
        system = MakeSystem(kParticles);
    }

    bool Ready() const { return dot && system && system->GetParticleCount() > 0; }

    // The effect at n particles, updated once.
    std::unique_ptr<TLuaParticleSystem> MakeSystem(int n) const
    {
        auto made = std::make_unique<TLuaParticleSystem>();
        made->GetRenderer()->SetTexture(dot);
        made->Init(Description(n));
        made->Update(kFrameMs);
        return made;
    }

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

void ParticleFrame(TLuaParticleSystem& system)
{
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->BeginDraw(false);
    renderer->Begin2d();
    system.Update(kFrameMs);
    system.Draw(TVec3(0, 0, 0));
    renderer->End2d();
    renderer->EndDraw(false);
    glFinish();
}

void ParticleFrame() { ParticleFrame(*TheScene().system); }

// The vertices of the last particle frame, drawn as they are.
class BareFrame {
public:
    BareFrame()
    {
        // The lists are kept where quads are not batched.
        TGLDisplayHandler::GetInstance()->SetBatching(false);
        ParticleFrame();
        TGLDisplayHandler::GetInstance()->SetBatching(true);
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

// One frame (update, draw, glFinish) at n particles: the medians of its
// wall time and of the main thread's CPU time, as LÖVE's side measures.
void BM_ParticleFrame(benchmark::State& state)
{
    if (!Ready(state))
        return;
    std::unique_ptr<TLuaParticleSystem> system = TheScene().MakeSystem(static_cast<int>(state.range(0)));
    for (int i = 0; i < 10; ++i)
        ParticleFrame(*system);
    using Clock = std::chrono::steady_clock;
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        double const c0 = ThreadCpuMs();
        Clock::time_point const t0 = Clock::now();
        ParticleFrame(*system);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        cpu.push_back(ThreadCpuMs() - c0);
    }
    state.counters["frame_ms"] = Median(wall);
    state.counters["main_cpu_ms"] = Median(cpu);
    state.counters["live"] = system->GetParticleCount();
}
BENCHMARK(BM_ParticleFrame)->Arg(5000)->Arg(20000)->Iterations(150)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
