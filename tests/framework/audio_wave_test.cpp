// What openal-soft really plays when a playlist crossfades, captured by its
// wave driver: two tracks of different pitch, the level at the first pitch
// falls while the level at the second rises. openal-soft reads its
// configuration once per process, so every case runs in a process of its own
// (one ctest entry each); the capture plays in real time.
#include "framework/playlist.h"
#include "tests/framework/audio_fixture.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace audiotest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;

uint32_t Le32(unsigned char const* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(unsigned char const* p) { return uint16_t(p[0] | p[1] << 8); }

// The left channel of a 16-bit stereo wave file.
std::vector<float> ReadLeft(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> left;
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) || std::memcmp(file.data() + 8, "WAVE", 4))
        return left;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        uint32_t size = Le32(&file[at + 4]);
        unsigned char const* body = &file[at + 8];
        if (!std::memcmp(&file[at], "data", 4)) {
            if (size == 0 || at + 8 + size > file.size())
                size = uint32_t(file.size() - at - 8);
            for (uint32_t i = 0; i + 4 <= size; i += 4)
                left.push_back(float(int16_t(Le16(body + i))) / 32768.0f);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return left;
}

// The amplitude of one frequency in a stretch of samples (Goertzel).
double Level(std::vector<float> const& samples, size_t from, size_t count, double freq)
{
    double const w = 2.0 * M_PI * freq / kRate;
    double const coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + count && i < samples.size(); ++i) {
        double const s = samples[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double const power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(count);
}

class AudioWave : public AudioTest {
protected:
    void SetUp() override {}

    void StartWave()
    {
        static bool configured = false;
        if (configured)
            GTEST_SKIP() << "one wave case per process: run them through ctest";
        configured = true;
        wavPath = (folders.root / "capture.wav").string();
        std::string const conf = (folders.root / "alsoft.conf").string();
        std::ofstream(conf) << "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\n"
                               "frequency = 44100\nperiod_size = 256\n[wave]\nfile = "
                            << wavPath << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        Start(kOpenAL);
        time = new DeltaTime();
        time->m_firstUpdate = false;
    }

    // Frames of the main thread in real time: the framework tick and the
    // sound manager's once-a-frame step.
    void Frames(std::chrono::milliseconds length)
    {
        auto const end = Clock::now() + length;
        while (Clock::now() < end) {
            Tick(unsigned(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
            Manager()->HandleNotifications();
            std::this_thread::sleep_for(5ms);
        }
    }

    std::string wavPath;
    Clock::time_point start;
};

TEST_F(AudioWave, PlaylistCrossfadesTwoPitches)
{
    StartWave();
    if (IsSkipped())
        return;
    constexpr double kLow = 330, kHigh = 990;
    WriteList("2,low,1,high,2");
    WriteAsset("audio/1.ogg", Tone(2.5, kLow));
    WriteAsset("audio/2.ogg", Tone(2.5, kHigh));
    Make();
    TLuaTable* description = Table("{ timecrossfade = 1000, timefadeout = 1000 }");
    auto* playlist = new Playlist(description);
    delete description;
    playlist->AddTrack(str("low"));
    playlist->AddTrack(str("high"));
    start = Clock::now();
    Tick(0);
    playlist->Play();
    Frames(2700ms);  // the second track alone for its last 200 ms
    EXPECT_EQ(playlist->CurrentTrack(), 2u);
    delete playlist;
    Singleton<AudioManager>::Destroy();
    Stop();

    std::vector<float> const left = ReadLeft(wavPath);
    ASSERT_GT(left.size(), size_t(kRate * 2));
    // Levels in 50 ms windows.
    size_t const window = kRate / 20;
    std::vector<double> low, high;
    for (size_t at = 0; at + window <= left.size(); at += window) {
        low.push_back(Level(left, at, window, kLow));
        high.push_back(Level(left, at, window, kHigh));
    }
    double const lowMax = *std::max_element(low.begin(), low.end());
    double const highMax = *std::max_element(high.begin(), high.end());
    ASSERT_GT(lowMax, 0.05);
    ASSERT_GT(highMax, 0.05);
    // The crossfade: the windows where both pitches sound.
    std::vector<size_t> both;
    for (size_t i = 0; i < low.size(); ++i)
        if (low[i] > 0.1 * lowMax && high[i] > 0.1 * highMax)
            both.push_back(i);
    ASSERT_GE(both.size(), 8u);
    double const seconds = double(both.back() - both.front() + 1) / 20.0;
    EXPECT_GT(seconds, 0.6);
    EXPECT_LT(seconds, 1.3);
    size_t const third = both.size() / 3;
    double lowEarly = 0, lowLate = 0, highEarly = 0, highLate = 0;
    for (size_t k = 0; k < third; ++k) {
        lowEarly += low[both[k]];
        highEarly += high[both[k]];
        lowLate += low[both[both.size() - 1 - k]];
        highLate += high[both[both.size() - 1 - k]];
    }
    EXPECT_GT(lowEarly, 2.0 * lowLate) << "the first pitch falls over the crossfade";
    EXPECT_GT(highLate, 2.0 * highEarly) << "the second pitch rises over the crossfade";
    // Before the crossfade only the first pitch sounds.
    EXPECT_LT(high[both.front() - 4], 0.05 * highMax);
    EXPECT_GT(low[both.front() - 4], 0.5 * lowMax);
}

}  // namespace
}  // namespace audiotest
