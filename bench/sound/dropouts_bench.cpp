// Drop-outs of the mix on a busy machine, heard through openal-soft's wave
// driver. Four looping sounds play at once (two 44.1 kHz stereo, two
// 22.05 kHz mono, each a steady tone of its own pitch) for a while, and the
// main thread loads a short effect of its own every half second and plays
// it, as a game does when a scene opens (a short sound is decoded whole into
// memory as it loads);
// first on a quiet process, then with two busy loops per core beside it. The capture
// is cut into 10 ms windows; in each, every sound's tone is measured on its
// own (Goertzel), so one starved stream shows as well as a silent mix.
// Reported per case: drop-outs of any stream (count, total and longest ms)
// and windows where the whole mix was silent.
//
// NB_DROPOUT_SECONDS sets the play time of each case (default 20).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "nblib/files/datafolders.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/sound/sound.h"
#include "nblib/sound/soundmanager.h"
#include "nblib/sound/soundseams.h"
#include "bench/sound/idlesource.h"
#include "tests/support/wavedriver.h"
#include "tools/mksound/mksound.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kWindow = kRate / 100; // 10 ms: a whole number of cycles of every tone
struct Tone {
    double freq;
    int rate;
    int channels;
};
constexpr Tone kTones[] = {{300, 44100, 2}, {600, 44100, 2}, {900, 22050, 1}, {1200, 22050, 1}};
constexpr int kTonesCount = sizeof kTones / sizeof kTones[0];
constexpr int kEffects = 400; // one new effect each half second for 200 s

fs::path gRoot;

// The assets folder with the four sounds, and the driver's configuration.
void Prepare() {
    char pattern[] = "/tmp/nbdropoutsXXXXXX";
    gRoot = mkdtemp(pattern);
    fs::create_directories(gRoot / "work" / "assets");
    fs::create_directories(gRoot / "data");
    setenv("XDG_DATA_HOME", (gRoot / "data").c_str(), 1);
    std::string const conf = testsupport::WriteWaveConfig(gRoot, (gRoot / "mix.wav").string());
    // The mixer as a player's machine runs it: without real-time priority,
    // which only a privileged process gets.
    std::ofstream(conf, std::ios::app) << "[general]\nrt-prio = 0\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    for (int i = 0; i < kTonesCount; ++i) {
        char spec[160];
        snprintf(spec, sizeof spec, "sound rate=%d channels=%d seconds=10 quality=0.4\ntone freq=%g amp=0.2\n",
                 kTones[i].rate, kTones[i].channels, kTones[i].freq);
        std::vector<unsigned char> ogg;
        std::string error;
        nbMakeSound(spec, &ogg, &error);
        std::ofstream out(gRoot / "work" / "assets" / ("tone" + std::to_string(i) + ".ogg"), std::ios::binary);
        out.write(reinterpret_cast<char const*>(ogg.data()), std::streamsize(ogg.size()));
    }
    // The effect: a pitch of its own, away from the tones measured.
    std::vector<unsigned char> ogg;
    std::string error;
    nbMakeSound("sound rate=44100 channels=2 seconds=1.9 quality=0.4\ntone freq=1500 amp=0.1\n", &ogg, &error);
    for (int i = 0; i < kEffects; ++i)
        std::ofstream(gRoot / "work" / "assets" / ("effect" + std::to_string(i) + ".ogg"), std::ios::binary)
            .write(reinterpret_cast<char const*>(ogg.data()), std::streamsize(ogg.size()));
    TDataFolders::SetWorkDirOverride(str((gRoot / "work").c_str()));
}

// Plays the four sounds for the given time through the whole engine; the
// device is closed at the end, which completes the capture.
void Play(double seconds) {
    TSoundSeams seams;
    TEngineSeams::Install(&seams);
    static char name[] = "bench_sound_dropouts";
    static char* argv[] = {name, nullptr};
    TPlatform* platform = new TPlatform(new TPlatformData(1, argv, false, std::make_unique<IdleSource>()));
    platform->InitSound();
    {
        std::vector<std::shared_ptr<TSound>> sounds;
        std::vector<std::shared_ptr<TSoundInstance>> playing;
        for (int i = 0; i < kTonesCount; ++i) {
            sounds.push_back(TSound::Get(str(("tone" + std::to_string(i) + ".ogg").c_str()), false, 1001));
            playing.push_back(sounds.back()->Play(true));
        }
        // The main thread's frames meanwhile, with a new effect every half second.
        std::vector<std::shared_ptr<TSound>> loaded;
        std::vector<std::shared_ptr<TSoundInstance>> effects;
        auto const start = std::chrono::steady_clock::now();
        auto const end = start + std::chrono::duration<double>(seconds);
        auto next = start;
        while (std::chrono::steady_clock::now() < end) {
            if (std::chrono::steady_clock::now() >= next) {
                std::string const effect = "effect" + std::to_string(loaded.size() % kEffects) + ".ogg";
                loaded.push_back(TSound::Get(str(effect.c_str()), true, 1000));
                if (loaded.back()) effects.push_back(loaded.back()->Play(false));
                next += 500ms;
            }
            platform->GetSoundManager()->HandleNotifications();
            std::this_thread::sleep_for(10ms);
        }
        for (auto& instance : effects) instance->Kill();
        for (auto& instance : playing) instance->Kill();
    }
    delete platform;
    TEngineSeams::Install(nullptr);
}

std::vector<int16_t> ReadCapture(fs::path const& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    // The data chunk follows the 44-byte header openal-soft writes.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
    return samples;
}

// The power of one frequency over one window of the left+right mix.
double Goertzel(std::vector<int16_t> const& stereo, size_t frame, double freq) {
    double const k = 2.0 * std::cos(2.0 * M_PI * freq / kRate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < kWindow; ++i) {
        double const x = double(stereo[2 * (frame + i)]) + double(stereo[2 * (frame + i) + 1]);
        double const s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

struct Figures {
    int dropOuts = 0;       // runs of windows where some stream was missing
    double dropOutMs = 0;   // their total length
    double longestMs = 0;
    int silentWindows = 0;  // windows where the whole mix was silent
    int windows = 0;
    int heardWindows = 0;   // windows from the first where every tone is heard
};

Figures Measure(std::vector<int16_t> const& stereo, double seconds) {
    Figures f;
    size_t const frames = stereo.size() / 2;
    // The first and last half second hold the starts and ends.
    size_t const from = kRate / 2, to = frames > size_t(kRate) ? frames - kRate / 2 : 0;
    std::vector<std::vector<double>> power(kTonesCount);
    std::vector<int> loudest;
    for (size_t at = from; at + kWindow <= to; at += kWindow) {
        int peak = 0;
        for (int i = 0; i < 2 * kWindow; ++i) peak = std::max(peak, std::abs(int(stereo[2 * at + i])));
        loudest.push_back(peak);
        for (int t = 0; t < kTonesCount; ++t) power[t].push_back(Goertzel(stereo, at, kTones[t].freq));
    }
    f.windows = int(loudest.size());
    std::vector<double> typical(kTonesCount);
    for (int t = 0; t < kTonesCount; ++t) {
        std::vector<double> sorted = power[t];
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        typical[t] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    int run = 0;
    // Counting starts once every tone has been heard (the sounds take a
    // while to start on a busy machine).
    auto heard = [&](int w) {
        for (int t = 0; t < kTonesCount; ++t)
            if (power[t][w] < typical[t] / 100.0) return false;
        return true;
    };
    int first = 0;
    while (first < f.windows && !heard(first)) ++first;
    // ... and ends a second before the sounds are stopped.
    f.windows = std::min(f.windows, first + int((seconds - 1.0) * 100));
    f.heardWindows = f.windows - first;
    int window = 0;
    auto endRun = [&] {
        if (!run) return;
        if (getenv("NB_DROPOUT_VERBOSE"))
            fprintf(stderr, "drop-out at %.2f s for %d ms\n", 0.5 + (window - run) / 100.0, run * 10);
        ++f.dropOuts;
        f.dropOutMs += run * 10.0;
        f.longestMs = std::max(f.longestMs, run * 10.0);
        run = 0;
    };
    for (int w = first; w < f.windows; ++w) {
        window = w;
        if (loudest[w] < 200) ++f.silentWindows;
        // A tone under a tenth of its usual amplitude is not heard.
        if (!heard(w))
            ++run;
        else
            endRun();
    }
    window = f.windows;
    endRun();
    return f;
}

void BM_DropOuts(benchmark::State& state) {
    int const hogsPerCore = int(state.range(0));
    char const* env = getenv("NB_DROPOUT_SECONDS");
    double const seconds = env ? atof(env) : 20.0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> hogs;
        unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < hogsPerCore * cores; ++i)
            hogs.emplace_back([&stop] {
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
        Play(seconds);
        stop = true;
        for (auto& hog : hogs) hog.join();
        Figures const f = Measure(ReadCapture(gRoot / "mix.wav"), seconds);
        state.counters["dropouts"] = f.dropOuts;
        state.counters["dropout_ms"] = f.dropOutMs;
        state.counters["longest_ms"] = f.longestMs;
        state.counters["silent_mix_ms"] = f.silentWindows * 10.0;
        state.counters["heard_s"] = f.heardWindows / 100.0;
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_DropOuts)->Arg(0)->Arg(2)->ArgName("busy_loops_per_core")->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TDataFolders::SetWorkDirOverride(str());
    std::error_code ec;
    fs::remove_all(gRoot, ec);
    return 0;
}
