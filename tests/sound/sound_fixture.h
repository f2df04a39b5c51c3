// The sound suites' set-up: the platform facade over a scripted event
// source and a temporary assets folder, with the sound engine joined
// through its seams, over the fake backend (driven by hand, no thread) or
// over openal-soft. Fixture sounds are made with mksound at test time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/sound/datasource.h"
#include "nblib/sound/sound.h"
#include "nblib/sound/soundmanager.h"
#include "nblib/sound/soundseams.h"
#include "tests/platform/platform_fakes.h"
#include "tests/sound/fake_backend.h"
#include "tools/mksound/mksound.h"

namespace soundtest {

// An Ogg file from a sound description; an empty vector (and a failed
// test) when mksound refuses it.
inline std::vector<unsigned char> MakeOgg(std::string const& description) {
    std::vector<unsigned char> ogg;
    std::string error;
    EXPECT_TRUE(nbMakeSound(description, &ogg, &error)) << error;
    return ogg;
}

// A steady tone of the given length.
inline std::string ToneDescription(double seconds, int channels = 2, double freq = 440, double amp = 0.5) {
    return "sound rate=44100 channels=" + std::to_string(channels) + " seconds=" + std::to_string(seconds) +
           "\ntone freq=" + std::to_string(freq) + " amp=" + std::to_string(amp) + "\n";
}

inline std::string FramesDescription(long frames, int channels = 2, double freq = 440, double amp = 0.5) {
    return "sound rate=44100 channels=" + std::to_string(channels) + " frames=" + std::to_string(frames) +
           "\ntone freq=" + std::to_string(freq) + " amp=" + std::to_string(amp) + "\n";
}

// Raw samples with known bytes: byte i holds i * 7 + 3 (mod 256).
class PcmSource : public TSoundDataSource {
public:
    PcmSource(unsigned int length, int channels = 2, int rate = 44100)
        : mLength(length), mChannels(channels), mRate(rate) {}
    static unsigned char ByteAt(unsigned int i) { return (unsigned char)(i * 7u + 3u); }
    unsigned int Read(void* buffer, unsigned int offset, unsigned int length) override {
        if (offset >= mLength) return 0;
        unsigned int n = std::min(length, mLength - offset);
        auto* p = static_cast<unsigned char*>(buffer);
        for (unsigned int i = 0; i < n; ++i) p[i] = ByteAt(offset + i);
        return n;
    }
    uint64_t GetRawLength() override { return mLength; }
    int GetBitRate() override { return mRate; }
    int GetChannels() override { return mChannels; }
    double GetSeconds() override { return double(mLength) / (2.0 * mChannels * mRate); }

private:
    unsigned int mLength;
    int mChannels;
    int mRate;
};

// The sound seams with a test's choice of manager.
class TestSoundSeams : public TSoundSeams {
public:
    std::function<TSoundManager*()> make;
    TSoundManager* NewSoundManager() override { return make ? make() : TSoundSeams::NewSoundManager(); }
};

// Counts and records completion notices.
class RecordingCallBack : public TSoundCallBack {
public:
    struct Notice {
        std::shared_ptr<TSoundInstance> instance;
        std::shared_ptr<TSound> next;
    };
    void OnComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> next) override {
        notices.push_back({instance, next});
        if (onComplete) onComplete(instance);
    }
    std::vector<Notice> notices;
    std::function<void(std::shared_ptr<TSoundInstance> const&)> onComplete;
};

class SoundEngine : public ::testing::Test {
protected:
    enum EBackend { kFake, kFakeWithThread, kFakeNoDevice, kOpenAL };

    void TearDown() override { Stop(); }

    // Starts the platform and its sound manager.
    void Start(EBackend backend = kFake) {
        seams.make = [this, backend]() -> TSoundManager* {
            if (backend == kOpenAL) return new TSoundManager();
            fake = new FakeBackend(backend != kFakeNoDevice);
            return new TSoundManager(std::unique_ptr<TSoundBackend>(fake), backend == kFakeWithThread);
        };
        TEngineSeams::Install(&seams);
        static char name[] = "test_sound";
        static char* argv[] = {name, nullptr};
        auto* data = new TPlatformData(1, argv, false, std::make_unique<platformtest::FakeEventSource>(&log));
        platform = new TPlatform(data);
        platform->InitSound();
    }

    void Stop() {
        delete platform;
        platform = nullptr;
        fake = nullptr;
        TEngineSeams::Install(nullptr);
    }

    TSoundManager* Manager() { return platform->GetSoundManager(); }
    // One pass of the sound thread, by hand.
    void Pump(int passes = 1) {
        for (int i = 0; i < passes; ++i) Manager()->InternalHandleNotifications(true);
    }

    // Writes a file into the assets folder and makes it known to the file layer.
    void WriteAsset(std::string const& name, std::vector<unsigned char> const& bytes) {
        folders.WriteAsset(name, std::string(bytes.begin(), bytes.end()));
        TFile::ScanForResources();
    }

    // A sound over raw bytes, of a sound type.
    static std::shared_ptr<TSound> PcmSound(unsigned int length, int type = -1) {
        auto sound = std::make_shared<TSound>();
        sound->GetData()->mSource = std::make_shared<PcmSource>(length);
        sound->GetData()->mSoundType = type;
        return sound;
    }

    // The source a stream of this instance plays on (fake backend).
    FakeBackend::Source& SourceOf(unsigned int id) { return fake->Get(id); }

    platformtest::TempFolders folders;
    platformtest::FakeEventSource::Log log;
    TestSoundSeams seams;
    TPlatform* platform = nullptr;
    FakeBackend* fake = nullptr;
};

} // namespace soundtest
