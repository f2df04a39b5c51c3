// Eight streamed 44.1 kHz stereo sounds play for ten seconds on the null
// driver. Reported side by side: the sound thread's CPU time, the CPU time
// of decoding the same audio straight through (the baseline), their ratio,
// the thread's CPU while nothing plays, and the heap that each streamed
// source and each extra playing instance costs, and its growth in steady
// play.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/files/datafolders.h"
#include "nblib/files/file.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/sound/oggsource.h"
#include "nblib/sound/sound.h"
#include "nblib/sound/soundmanager.h"
#include "nblib/sound/soundseams.h"
#include "bench/sound/idlesource.h"
#include "tools/mksound/mksound.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kSounds = 8;
constexpr double kPlaySeconds = 10.0;

// The engine on the null driver over a temporary assets folder holding
// kSounds ten-second sounds (and as many more for the heap figures).
class Engine {
public:
    Engine() {
        setenv("ALSOFT_CONF", NB_ALSOFT_CONF, 1);
        char pattern[] = "/tmp/nbsoundbenchXXXXXX";
        mRoot = mkdtemp(pattern);
        fs::create_directories(mRoot / "work" / "assets");
        fs::create_directories(mRoot / "data");
        setenv("XDG_DATA_HOME", (mRoot / "data").c_str(), 1);
        TDataFolders::SetWorkDirOverride(str((mRoot / "work").c_str()));
        std::vector<unsigned char> ogg;
        std::string error;
        nbMakeSound("sound rate=44100 channels=2 seconds=10.5 quality=0.4\n"
                    "chord freqs=220,277.2,329.6 amp=0.3 attack=0.2 release=0.2\n"
                    "tone freq=110 amp=0.2 wave=triangle\nnoise amp=0.05 seed=3\n",
                    &ogg, &error);
        for (int i = 0; i < 2 * kSounds; ++i) {
            std::ofstream out(mRoot / "work" / "assets" / ("s" + std::to_string(i) + ".ogg"), std::ios::binary);
            out.write(reinterpret_cast<char const*>(ogg.data()), std::streamsize(ogg.size()));
        }
        TEngineSeams::Install(&mSeams);
        static char name[] = "bench_sound";
        static char* argv[] = {name, nullptr};
        mPlatform = new TPlatform(new TPlatformData(1, argv, false, std::make_unique<IdleSource>()));
        mPlatform->InitSound();
    }
    ~Engine() {
        delete mPlatform;
        TEngineSeams::Install(nullptr);
        TDataFolders::SetWorkDirOverride(str());
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }
    TSoundManager* Manager() { return mPlatform->GetSoundManager(); }

private:
    fs::path mRoot;
    TSoundSeams mSeams;
    TPlatform* mPlatform = nullptr;
};

// CPU seconds of the sound thread so far (it names itself "nb-sound").
double SoundThreadCpu() {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    double seconds = -1;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string const task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name != "nb-sound") continue;
        std::ifstream stat(task + "/schedstat");
        double ns = 0;
        stat >> ns;
        seconds = ns / 1e9;
    }
    closedir(dir);
    return seconds;
}

double ThisThreadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double HeapKiB() {
    return double(mallinfo2().uordblks) / 1024.0;
}

str SoundName(int i) {
    return str(("s" + std::to_string(i) + ".ogg").c_str());
}

// Runs the main thread's frames for a while.
void Frames(TSoundManager* manager, std::chrono::duration<double> length) {
    auto const end = std::chrono::steady_clock::now() + length;
    while (std::chrono::steady_clock::now() < end) {
        manager->HandleNotifications();
        std::this_thread::sleep_for(10ms);
    }
}

void BM_EightStreamsTenSeconds(benchmark::State& state) {
    for (auto _ : state) {
        Engine engine;
        TSoundManager* manager = engine.Manager();

        // Heap per streamed source.
        std::vector<std::shared_ptr<TSound>> sounds;
        double const heap0 = HeapKiB();
        for (int i = 0; i < kSounds; ++i) sounds.push_back(TSound::Get(SoundName(i), false, 1001));
        double const perSource = (HeapKiB() - heap0) / kSounds;

        // Idle: the thread runs but nothing plays.
        Frames(manager, 50ms);
        double const idle0 = SoundThreadCpu();
        Frames(manager, 2s);
        double const idle = SoundThreadCpu() - idle0;

        // Eight streams for ten seconds.
        std::vector<std::shared_ptr<TSoundInstance>> playing;
        double const cpu0 = SoundThreadCpu();
        for (auto& sound : sounds) playing.push_back(sound->Play(false));
        Frames(manager, 2s);
        double const heapAt2 = HeapKiB();
        Frames(manager, std::chrono::duration<double>(kPlaySeconds - 2.0));
        double const heapAt10 = HeapKiB();
        double const threadCpu = SoundThreadCpu() - cpu0;
        for (auto& instance : playing) instance->Kill();
        playing.clear();

        // Heap per extra instance of one sound.
        double const heap1 = HeapKiB();
        for (int i = 0; i < kSounds; ++i) playing.push_back(sounds[0]->Play(false));
        double const perInstance = (HeapKiB() - heap1) / kSounds;
        for (auto& instance : playing) instance->Kill();
        playing.clear();

        // The baseline: decoding the same ten seconds of each, straight through.
        double const decode0 = ThisThreadCpu();
        std::vector<unsigned char> buffer(0x10000);
        for (int i = 0; i < kSounds; ++i) {
            auto source = TSoundDataSourceFactory::Create(SoundName(kSounds + i), true);
            unsigned int const length = unsigned(kPlaySeconds * 44100) * 4;
            for (unsigned int at = 0; at < length;) {
                unsigned int const got = source->Read(buffer.data(), at, std::min(0x10000u, length - at));
                if (!got) break;
                at += got;
            }
        }
        double const decodeCpu = ThisThreadCpu() - decode0;

        state.counters["thread_cpu_ms"] = threadCpu * 1e3;
        state.counters["decode_cpu_ms"] = decodeCpu * 1e3;
        state.counters["ratio"] = threadCpu / decodeCpu;
        state.counters["idle_cpu_ms_per_2s"] = idle * 1e3;
        state.counters["heap_per_source_KiB"] = perSource;
        state.counters["heap_per_instance_KiB"] = perInstance;
        state.counters["heap_growth_2s_to_10s_KiB"] = heapAt10 - heapAt2;
        state.SetIterationTime(kPlaySeconds);
    }
}
BENCHMARK(BM_EightStreamsTenSeconds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
