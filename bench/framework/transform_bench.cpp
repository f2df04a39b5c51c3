// One framework tick of the transform manager over 2,000 targets (and 200) with three
// eased instructions each (a move, a fade, a scale), against a plain loop
// that eases the same three values of the same targets and writes them
// through the same accessors. Every instruction has its own duration in
// both. "allocs_per_tick" counts the C++ allocations of a tick that adds
// nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/alloccount.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/instruction.h"
#include "framework/motion/transform.h"
#include "framework/motion/transformmanager.h"
#include "nblib/render/drawspec.h"

namespace {

// Long enough that nothing ends while the benchmark runs.
constexpr unsigned int kDuration = 100000000;

struct Sprite {
    TDrawSpec spec;
    TM_Transform2D target{spec};
};

// The three changes of every target and their timing, as the plain loop
// keeps them. Every instruction has a duration of its own, as in the game,
// so no part of the easing is shared between instructions or targets.
struct Plain {
    unsigned int start;
    unsigned int duration[3];
    TVec3 moveStart, moveChange;
    float alphaStart, alphaChange;
    TVec3 scaleStart, scaleChange;
};

// The duration of instruction k (0 move, 1 fade, 2 scale) of a target.
unsigned int DurationOf(int target, int k)
{
    return kDuration + static_cast<unsigned int>(target * 3 + k);
}

float Ease(unsigned int elapsed, unsigned int duration, float smoothing)
{
    double const t = static_cast<double>(elapsed) / static_cast<double>(duration);
    if (smoothing == TM_Instruction::ms_none)
        return static_cast<float>(t);
    return static_cast<float>(1.0 / (std::exp((t + smoothing) * -12.0) + 1.0));
}

std::vector<std::unique_ptr<Sprite>> MakeSprites(int count)
{
    std::vector<std::unique_ptr<Sprite>> sprites;
    for (int i = 0; i < count; ++i) {
        sprites.push_back(std::make_unique<Sprite>());
        sprites.back()->target.SetXYZ(static_cast<float>(i % 800), static_cast<float>(i % 600), 1);
    }
    return sprites;
}

void BM_ManagerTick(benchmark::State& state)
{
    auto* time = new DeltaTime();
    auto* manager = new TransformManager();
    time->m_now = 1000;
    auto sprites = MakeSprites(static_cast<int>(state.range(0)));
    for (size_t i = 0; i < sprites.size(); ++i) {
        auto& sprite = sprites[i];
        int const target = static_cast<int>(i);
        auto* set = new TM_InstructionSet();
        set->m_instructions.push_back(new TM_Move(DurationOf(target, 0), TVec2(400, 300), TM_Instruction::ms_useCurrentTVec2,
                                                  false, 0, TM_Instruction::ms_introOutro, true));
        set->m_instructions.push_back(
            new TM_Alpha(DurationOf(target, 1), 0, TM_Instruction::ms_useCurrent, 0, TM_Instruction::ms_outro, true));
        set->m_instructions.push_back(new TM_Scale(DurationOf(target, 2), TVec3(2, 2, 1), TM_Instruction::ms_useCurrentTVec3, 0,
                                                   TM_Instruction::ms_none, true));
        manager->Add(&sprite->target, set, nullptr, nullptr);
    }
    manager->Update();  // the sets start
    long const before = nbBenchAllocations();
    long ticks = 0;
    for (auto _ : state) {
        time->m_now += 16;
        manager->Update();
        ++ticks;
    }
    state.counters["allocs_per_tick"] = static_cast<double>(nbBenchAllocations() - before) / static_cast<double>(ticks);
    sprites.clear();
    Singleton<TransformManager>::Destroy();
    Singleton<DeltaTime>::Destroy();
}
BENCHMARK(BM_ManagerTick)->Arg(2000)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_PlainEasingLoop(benchmark::State& state)
{
    int const count = static_cast<int>(state.range(0));
    auto sprites = MakeSprites(count);
    std::vector<Plain> plain(count);
    for (int i = 0; i < count; ++i) {
        TM_Transform2D const& t = sprites[i]->target;
        plain[i].start = 1000;
        for (int k = 0; k < 3; ++k)
            plain[i].duration[k] = DurationOf(i, k);
        plain[i].moveStart = t.GetXYZ();
        plain[i].moveChange = TVec3(400, 300, 1) - plain[i].moveStart;
        plain[i].alphaStart = t.GetAlpha();
        plain[i].alphaChange = 0 - plain[i].alphaStart;
        plain[i].scaleStart = t.GetXYZscale();
        plain[i].scaleChange = TVec3(2, 2, 1) - plain[i].scaleStart;
    }
    unsigned int now = 1000;
    for (auto _ : state) {
        now += 16;
        for (int i = 0; i < count; ++i) {
            TM_Transform2D& t = sprites[i]->target;
            Plain const& p = plain[i];
            unsigned int const elapsed = now - p.start;
            t.SetXYZ(p.moveStart + p.moveChange * Ease(elapsed, p.duration[0], TM_Instruction::ms_introOutro));
            t.SetAlpha(p.alphaStart + p.alphaChange * Ease(elapsed, p.duration[1], TM_Instruction::ms_outro));
            t.SetXYZscale(p.scaleStart + p.scaleChange * Ease(elapsed, p.duration[2], TM_Instruction::ms_none));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainEasingLoop)->Arg(2000)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

// The two run side by side: repeated and interleaved at random, so that a busy
// machine slows both alike; flags given on the command line still win.
int main(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, {interleave, repetitions, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
