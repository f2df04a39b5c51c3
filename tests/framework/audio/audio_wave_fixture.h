// openal-soft's wave driver for framework audio tests: the capture's
// configuration (read once per process, so one case per process), real-time
// frames, and reading levels back from the captured file.
#pragma once

#include "tests/framework/audio/audio_fixture.h"
#include "tests/support/wavedriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace audiotest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;

inline uint32_t Le32(unsigned char const* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
inline uint16_t Le16(unsigned char const* p) { return uint16_t(p[0] | p[1] << 8); }

// The left channel of a 16-bit stereo wave file.
inline std::vector<float> ReadLeft(std::string const& path)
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
inline double Level(std::vector<float> const& samples, size_t from, size_t count, double freq)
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

// Where a tone is heard in a capture: its level in each twentieth of a
// second, the loudest of them, and the first and last windows above 0.3 of
// the loudest.
struct ToneSpan {
    std::vector<double> level;
    double loudest = 0;
    size_t first = 0;
    size_t last = 0;

    // Seconds from the first window heard to the end of the last.
    double Seconds() const { return double(last - first + 1) / 20.0; }
};

inline ToneSpan HeardSpan(std::vector<float> const& samples, double freq)
{
    ToneSpan span;
    size_t const window = kRate / 20;
    for (size_t at = 0; at + window <= samples.size(); at += window)
        span.level.push_back(Level(samples, at, window, freq));
    if (span.level.empty())
        return span;
    span.loudest = *std::max_element(span.level.begin(), span.level.end());
    for (size_t i = 0; i < span.level.size(); ++i)
        if (span.level[i] > 0.3 * span.loudest) {
            if (!span.first)
                span.first = i;
            span.last = i;
        }
    return span;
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
        setenv("ALSOFT_CONF", testsupport::WriteWaveConfig(folders.root, wavPath).c_str(), 1);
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

}  // namespace audiotest
