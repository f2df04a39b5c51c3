// What openal-soft really plays, captured by its wave driver. openal-soft
// reads its configuration once per process and completes the file when the
// device closes, so every case runs in a process of its own (one ctest
// entry each) and reads the capture after the engine has shut down.
#include "tests/sound/sound_fixture.h"
#include "tests/support/wavedriver.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace soundtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kQuiet = 200;          // below this both channels count as silent
constexpr long kOneMs = kRate / 1000; // frames

struct Capture {
    std::vector<int16_t> left, right;
    size_t Frames() const { return left.size(); }
    bool Silent(size_t i) const { return std::abs(left[i]) < kQuiet && std::abs(right[i]) < kQuiet; }
    // The first and one past the last frame that is not silent.
    size_t First() const {
        size_t i = 0;
        while (i < Frames() && Silent(i)) ++i;
        return i;
    }
    size_t End() const {
        size_t i = Frames();
        while (i > 0 && Silent(i - 1)) --i;
        return i;
    }
    // The longest silent run between first and end.
    size_t LongestGap() const {
        size_t longest = 0, run = 0;
        for (size_t i = First(), end = End(); i < end; ++i) {
            run = Silent(i) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
    size_t Audible() const {
        size_t n = 0;
        for (size_t i = First(), end = End(); i < end; ++i) n += !Silent(i);
        return n;
    }
    // The largest change from one sample to the next, either channel.
    int LargestStep(size_t from, size_t to) const {
        int largest = 0;
        for (size_t i = from + 1; i < to && i < Frames(); ++i)
            largest = std::max({largest, std::abs(left[i] - left[i - 1]), std::abs(right[i] - right[i - 1])});
        return largest;
    }
    double Rms(size_t from, size_t to) const {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += double(left[i]) * left[i] + double(right[i]) * right[i];
        return std::sqrt(sum / (2.0 * double(to - from)));
    }
};

uint32_t Le32(unsigned char const* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(unsigned char const* p) { return uint16_t(p[0] | p[1] << 8); }

class Wave : public SoundEngine {
protected:
    // Opens the engine on openal-soft with the given driver line.
    void StartWith(std::string const& driver) {
        // openal-soft has read its configuration already in this process.
        static bool configured = false;
        if (configured) GTEST_SKIP() << "one wave case per process: run them through ctest";
        configured = true;
        wavPath = (folders.root / "capture.wav").string();
        setenv("ALSOFT_CONF", testsupport::WriteWaveConfig(folders.root, wavPath, driver).c_str(), 1);
        Start(kOpenAL);
    }

    // Shuts the engine down and reads what was played.
    Capture Finish() {
        Stop();
        std::ifstream in(wavPath, std::ios::binary);
        std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Capture c;
        EXPECT_GE(file.size(), 12u);
        if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) || std::memcmp(file.data() + 8, "WAVE", 4)) {
            ADD_FAILURE() << "not a wave file";
            return c;
        }
        int channels = 0, bits = 0;
        size_t at = 12;
        while (at + 8 <= file.size()) {
            uint32_t size = Le32(&file[at + 4]);
            unsigned char const* body = &file[at + 8];
            if (!std::memcmp(&file[at], "fmt ", 4)) {
                channels = Le16(body + 2);
                bits = Le16(body + 14);
            } else if (!std::memcmp(&file[at], "data", 4)) {
                EXPECT_EQ(channels, 2);
                EXPECT_EQ(bits, 16);
                if (size == 0 || at + 8 + size > file.size()) size = uint32_t(file.size() - at - 8);
                for (uint32_t i = 0; i + 4 <= size; i += 4) {
                    c.left.push_back(int16_t(Le16(body + i)));
                    c.right.push_back(int16_t(Le16(body + i + 2)));
                }
                break;
            }
            at += 8 + size + (size & 1);
        }
        return c;
    }

    std::shared_ptr<TSound> Tone(std::string const& name, std::string const& description, int type = -1) {
        WriteAsset(name, MakeOgg(description));
        return TSound::Get(str(name.c_str()), true, type);
    }

    // Runs the main thread's frames for a while.
    void Frames(std::chrono::milliseconds length) {
        auto const end = Clock::now() + length;
        while (Clock::now() < end) {
            Manager()->HandleNotifications();
            std::this_thread::sleep_for(5ms);
        }
    }

    std::string wavPath;
};

double Seconds(size_t frames) { return double(frames) / kRate; }

TEST_F(Wave, ASoundPlaysItsLength) {
    StartWith("wave");
    if (IsSkipped()) return;
    auto sound = Tone("a.ogg", ToneDescription(0.5));
    auto instance = sound->Play(false);
    ASSERT_TRUE(instance && instance->HasStream());
    Frames(1000ms);
    EXPECT_FALSE(instance->HasStream()); // retired after playing out
    Capture c = Finish();
    EXPECT_NEAR(Seconds(c.End() - c.First()), 0.5, 0.01);
    EXPECT_LE(c.LongestGap(), size_t(kOneMs));
}

TEST_F(Wave, APausedStretchIsSilentThenItResumes) {
    StartWith("wave");
    if (IsSkipped()) return;
    auto sound = Tone("a.ogg", ToneDescription(1.0));
    auto instance = sound->Play(false);
    Frames(300ms);
    auto const paused = Clock::now();
    instance->Pause(true);
    Frames(400ms);
    double const pause = std::chrono::duration<double>(Clock::now() - paused).count();
    instance->Pause(false);
    Frames(1200ms);
    Capture c = Finish();
    EXPECT_NEAR(Seconds(c.Audible()), 1.0, 0.02); // nothing lost, nothing repeated
    EXPECT_NEAR(Seconds(c.LongestGap()), pause, 0.06);
}

TEST_F(Wave, AKillStopsAtOnce) {
    StartWith("wave");
    if (IsSkipped()) return;
    auto sound = Tone("a.ogg", ToneDescription(3.0));
    auto const start = Clock::now();
    auto instance = sound->Play(false);
    Frames(400ms);
    instance->Kill();
    double const played = std::chrono::duration<double>(Clock::now() - start).count();
    Frames(300ms);
    Capture c = Finish();
    EXPECT_NEAR(Seconds(c.End() - c.First()), played, 0.06);
}

// Starting, pausing, resuming and stopping a loud tone: its gain ramps each
// time, so no sample of the capture steps further than the tone itself does.
TEST_F(Wave, StartPauseResumeAndKillMakeNoClick) {
    StartWith("wave");
    if (IsSkipped()) return;
    auto sound = Tone("a.ogg", ToneDescription(3.0, 2, 440, 0.9));
    auto instance = sound->Play(false);
    Frames(300ms);
    instance->Pause(true);
    Frames(200ms);
    instance->Pause(false);
    Frames(300ms);
    instance->Kill();
    Frames(200ms);
    Capture c = Finish();
    size_t const first = c.First();
    ASSERT_GT(c.End(), first + kRate / 2);
    // The tone's own largest step, while it plays steadily.
    int const own = c.LargestStep(first + kRate / 10, first + kRate / 4);
    ASSERT_GT(own, 1000);
    EXPECT_LE(c.LargestStep(0, c.Frames()), own + own / 50);
    EXPECT_GT(c.LongestGap(), size_t(kRate / 10)) << "the pause is heard";
}

TEST_F(Wave, HalvingATypeVolumeHalvesTheLevel) {
    StartWith("wave");
    if (IsSkipped()) return;
    auto sound = Tone("a.ogg", ToneDescription(1.0), 7);
    auto instance = sound->Play(true);
    Frames(600ms);
    Manager()->SetTypeVolume(7, 0.5f);
    Frames(600ms);
    instance->Kill();
    Capture c = Finish();
    size_t const first = c.First(), end = c.End();
    ASSERT_GT(end - first, size_t(kRate));
    double const before = c.Rms(first + kRate / 10, first + kRate * 4 / 10);
    double const after = c.Rms(end - kRate * 4 / 10, end - kRate / 10);
    EXPECT_NEAR(after / before, 0.5, 0.02);
}

// A sound queued to follow starts in the same source without a quiet run.
void ExpectSeamless(Wave* test, Capture const& c, double seconds) {
    (void)test;
    EXPECT_NEAR(Seconds(c.End() - c.First()), seconds, 0.01);
    EXPECT_LE(c.LongestGap(), size_t(kOneMs));
}

TEST_F(Wave, AQueuedSoundFollowsWithoutAGap) {
    StartWith("wave");
    if (IsSkipped()) return;
    auto first = Tone("a.ogg", ToneDescription(0.5, 2, 440));
    auto next = Tone("b.ogg", ToneDescription(0.5, 2, 660));
    RecordingCallBack callback;
    auto instance = first->Play(false);
    instance->SetCompleteAction(&callback, next);
    Frames(1500ms);
    EXPECT_EQ(callback.notices.size(), 2u);
    ExpectSeamless(this, Finish(), 1.0);
}

TEST_F(Wave, AQueuedSoundFollowsALastBufferOfTwoMilliseconds) {
    StartWith("wave");
    if (IsSkipped()) return;
    // One full 64 KB buffer and 88 frames (2 ms) in the second.
    auto first = Tone("a.ogg", FramesDescription(16384 + 88, 2, 440));
    auto next = Tone("b.ogg", ToneDescription(0.5, 2, 660));
    auto instance = first->Play(false);
    instance->SetCompleteAction(nullptr, next);
    Frames(1500ms);
    ExpectSeamless(this, Finish(), (16384 + 88) / 44100.0 + 0.5);
}

TEST_F(Wave, ABogusDriverGivesOneLineAndSilence) {
    testing::internal::CaptureStderr();
    StartWith("bogus");
    if (IsSkipped()) {
        testing::internal::GetCapturedStderr();
        return;
    }
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the game runs without sound"), std::string::npos) << err;
    EXPECT_TRUE(Manager()->IsInitialised());
    auto sound = Tone("a.ogg", ToneDescription(0.2));
    testing::internal::CaptureStderr();
    auto instance = sound->Play(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->HasStream());
    Stop();
}

} // namespace
} // namespace soundtest
