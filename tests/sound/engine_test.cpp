// Sounds, instances, streams and the manager over the fake backend, with
// the sound thread's passes run by hand.
#include "tests/sound/sound_fixture.h"

namespace soundtest {
namespace {

constexpr unsigned int kBuffer = 0x10000;

class Engine : public SoundEngine {
protected:
    void SetUp() override { Start(kFake); }

    // Plays and returns the instance with its fake source.
    std::shared_ptr<TSoundInstance> Play(std::shared_ptr<TSound> const& sound, unsigned int* source,
                                         bool loop = false) {
        auto instance = sound->Play(loop);
        *source = fake->lastSource;
        return instance;
    }

    struct Played {
        std::shared_ptr<TSound> sound;
        std::shared_ptr<TSoundInstance> instance;
        unsigned int src;
    };
    // A new sound played once, its instance told to the fixture's callback.
    Played PlayTold(unsigned int length) {
        Played p{PcmSound(length), nullptr, 0};
        p.instance = Play(p.sound, &p.src);
        p.instance->SetCompleteAction(&callback, nullptr);
        return p;
    }

    RecordingCallBack callback;
};

TEST_F(Engine, AShortSoundQueuesOnceAndIsRetiredWithOneNotice) {
    auto [sound, instance, src] = PlayTold(1000);

    auto& s = SourceOf(src);
    ASSERT_EQ(s.queuedData.size(), 1u); // the second buffer found nothing
    EXPECT_EQ(s.queuedData[0].size(), 1000u);
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(fake->lastChannels, 2);
    EXPECT_EQ(fake->lastRate, 44100);

    Pump(3); // still queued: nothing happens
    EXPECT_EQ(Manager()->GetStreamCount(), 1u);
    EXPECT_TRUE(callback.notices.empty());

    fake->MarkProcessed(src, 1);
    Pump();
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    ASSERT_EQ(callback.notices.size(), 1u);
    EXPECT_EQ(callback.notices[0].instance, instance);
    EXPECT_EQ(callback.notices[0].next, nullptr);
    EXPECT_FALSE(fake->Has(src)); // source deleted with the stream
    EXPECT_FALSE(instance->HasStream());
    Manager()->HandleNotifications();
    EXPECT_EQ(callback.notices.size(), 1u);
}

TEST_F(Engine, PlayedBuffersAreRefilledInOrderAndAStarvedSourceRestarts) {
    auto sound = PcmSound(3 * kBuffer + 10);
    unsigned int src;
    auto instance = Play(sound, &src);
    auto& s = SourceOf(src);
    ASSERT_EQ(s.queuedData.size(), 2u);
    int const plays = s.plays;

    // Both played before the thread came: the source ran dry.
    fake->MarkProcessed(src, 2);
    Pump();
    ASSERT_EQ(s.queuedData.size(), 4u);
    EXPECT_EQ(s.queuedData[2].size(), kBuffer);
    EXPECT_EQ(s.queuedData[3].size(), 10u);
    EXPECT_EQ(s.queuedData[2][0], PcmSource::ByteAt(2 * kBuffer));
    EXPECT_EQ(s.queuedData[3][9], PcmSource::ByteAt(3 * kBuffer + 9));
    EXPECT_EQ(s.plays, plays + 1); // started again
    EXPECT_TRUE(s.playing);
}

TEST_F(Engine, ALoopingSoundNeverLeavesTheRegistry) {
    auto sound = PcmSound(1000);
    unsigned int src;
    auto instance = Play(sound, &src, true);
    for (int i = 0; i < 5; ++i) {
        fake->MarkProcessed(src, 2);
        Pump();
    }
    EXPECT_EQ(Manager()->GetStreamCount(), 1u);
    EXPECT_EQ(SourceOf(src).queuedData.back().size(), kBuffer); // wraps round, full buffers
}

TEST_F(Engine, AZeroLengthLoopEndsItsReadsAndStaysSilent) {
    auto sound = PcmSound(0);
    unsigned int src;
    auto instance = Play(sound, &src, true);
    Pump(3);
    EXPECT_TRUE(SourceOf(src).queuedData.empty());
    EXPECT_EQ(Manager()->GetStreamCount(), 1u); // looping: only a kill ends it
    instance->Kill();
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
}

// Caller pause, application pause (through AppActivate) and their order.
struct PauseCase {
    char const* name;
    std::vector<std::string> steps;  // "P+" "P-" caller, "A-" "A+" application
    std::vector<bool> paused;        // the source's state after each step
    bool startInactive;
};

void PrintTo(PauseCase const& c, std::ostream* os) {
    *os << c.name;
}

class PauseMatrix : public Engine, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseMatrix, TheSourcePlaysOnlyWhenBothFlagsAreClear) {
    PauseCase const& c = GetParam();
    if (c.startInactive) Manager()->AppActivate(false);
    auto sound = PcmSound(4 * kBuffer);
    unsigned int src;
    auto instance = Play(sound, &src);
    auto& s = SourceOf(src);
    EXPECT_EQ(s.paused, c.startInactive);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        std::string const& step = c.steps[i];
        if (step == "P+") instance->Pause(true);
        if (step == "P-") instance->Pause(false);
        if (step == "A-") Manager()->AppActivate(false);
        if (step == "A+") Manager()->AppActivate(true);
        EXPECT_EQ(s.paused, bool(c.paused[i])) << "after step " << i << " " << step;
        // No refill while paused.
        size_t const queued = s.queuedData.size();
        fake->MarkProcessed(src, 1);
        Pump();
        if (s.paused) {
            EXPECT_EQ(s.queuedData.size(), queued) << "refilled while paused, step " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PauseMatrix,
    ::testing::Values(PauseCase{"CallerThenSystem", {"P+", "A-", "P-", "A+"}, {true, true, true, false}, false},
                      PauseCase{"SystemTwiceOnce", {"A-", "A-", "A+"}, {true, true, false}, false},
                      PauseCase{"CallerPauseOutlivesActivation", {"P+", "A-", "A+", "P-"}, {true, true, true, false}, false},
                      PauseCase{"SystemThenCaller", {"A-", "P+", "A+", "P-"}, {true, true, true, false}, false},
                      PauseCase{"StartedWhileInactive", {"A+"}, {false}, true}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(Engine, DeactivatingTwicePausesOnce) {
    auto sound = PcmSound(4 * kBuffer);
    unsigned int src;
    auto instance = Play(sound, &src);
    Manager()->AppActivate(false);
    Manager()->AppActivate(false);
    EXPECT_EQ(SourceOf(src).pauses, 1);
}

TEST_F(Engine, KillingAnInstanceTellsItsCallbackAtOnce) {
    auto [sound, instance, src] = PlayTold(4 * kBuffer);
    instance->Kill();
    ASSERT_EQ(callback.notices.size(), 1u);
    EXPECT_EQ(callback.notices[0].instance, instance);
    EXPECT_FALSE(fake->Has(src));
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    // Operations on an instance without a stream do nothing.
    instance->Pause(true);
    instance->SetVolume(0.3f);
    EXPECT_EQ(instance->GetGroupId(), -1);
    instance->Kill();
    EXPECT_EQ(callback.notices.size(), 1u);
}

TEST_F(Engine, SoundKillStopsEveryInstance) {
    auto sound = PcmSound(4 * kBuffer);
    unsigned int a, b;
    auto first = Play(sound, &a);
    auto second = Play(sound, &b);
    EXPECT_NE(a, b);
    EXPECT_EQ(Manager()->GetStreamCount(), 2u);
    EXPECT_TRUE(sound->Kill());
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    EXPECT_FALSE(sound->Kill());
}

TEST_F(Engine, ADelayedKillIsSilentAtOnceAndToldAtTheNextFrame) {
    auto [sound, instance, src] = PlayTold(4 * kBuffer);
    {
        TSoundLock lock;
        instance->GetStreamLocked()->Kill(true);
    }
    EXPECT_TRUE(SourceOf(src).paused);
    EXPECT_TRUE(fake->Has(src));
    EXPECT_TRUE(callback.notices.empty());
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    Manager()->HandleNotifications();
    EXPECT_EQ(callback.notices.size(), 1u);
    EXPECT_FALSE(fake->Has(src));
}

TEST_F(Engine, AQueuedSoundFollowsInTheSameSourceAndEachSegmentIsToldOnce) {
    auto first = PcmSound(1000);
    auto next = PcmSound(3000);
    next->GetData()->mSource = std::make_shared<PcmSource>(3000, 2, 44100);
    unsigned int src;
    auto instance = Play(first, &src);
    RecordingCallBack callback;
    instance->SetCompleteAction(&callback, next);

    Pump(); // the first is exhausted: the next one's bytes are queued at once
    auto& s = SourceOf(src);
    ASSERT_EQ(s.queuedData.size(), 2u);
    EXPECT_EQ(s.queuedData[0].size(), 1000u);
    EXPECT_EQ(s.queuedData[1].size(), 3000u);
    EXPECT_EQ(Manager()->GetStreamCount(), 1u);
    EXPECT_TRUE(callback.notices.empty()); // told on the main thread

    Manager()->HandleNotifications();
    ASSERT_EQ(callback.notices.size(), 1u);
    Manager()->HandleNotifications();
    EXPECT_EQ(callback.notices.size(), 1u);

    // The instance now belongs to the next sound: killing through it works.
    EXPECT_EQ(next->GetData()->mInstances.count(instance), 1u);
    fake->MarkProcessed(src, 2);
    Pump();
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    EXPECT_EQ(callback.notices.size(), 2u);
}

TEST_F(Engine, QueueingAgainReplacesTheEarlierQueuedSound) {
    auto first = PcmSound(4 * kBuffer);
    auto dropped = PcmSound(500);
    auto kept = PcmSound(700);
    unsigned int src;
    auto instance = Play(first, &src);
    instance->SetCompleteAction(nullptr, dropped);
    instance->SetCompleteAction(nullptr, kept);
    for (int i = 0; i < 4; ++i) {
        fake->MarkProcessed(src, 1);
        Pump();
    }
    auto& s = SourceOf(src);
    ASSERT_GE(s.queuedData.size(), 5u);
    EXPECT_EQ(s.queuedData[4].size(), 700u);
}

TEST_F(Engine, AReleasedSoundGoesSilentWithoutCallbacks) {
    auto [sound, instance, src] = PlayTold(4 * kBuffer);
    sound.reset();
    EXPECT_FALSE(fake->Has(src));
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    EXPECT_TRUE(callback.notices.empty());
    EXPECT_FALSE(instance->HasStream());
}

TEST_F(Engine, ADestroyedCallbackLeavesItsInstancePlaying) {
    auto sound = PcmSound(1000);
    unsigned int src;
    auto instance = Play(sound, &src);
    {
        RecordingCallBack callback;
        instance->SetCompleteAction(&callback, nullptr);
    }
    EXPECT_TRUE(fake->Has(src));
    fake->MarkProcessed(src, 1);
    Pump(); // plays out with nobody to tell
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
}

TEST_F(Engine, NoNoticesDuringShutdown) {
    auto [sound, instance, src] = PlayTold(4 * kBuffer);
    Stop();
    EXPECT_TRUE(callback.notices.empty());
    EXPECT_FALSE(instance->HasStream());
}

TEST_F(Engine, TypeVolumesReachTheirStreamsByWayOfANudge) {
    auto music = PcmSound(4 * kBuffer, 1001);
    auto effect = PcmSound(4 * kBuffer, 1000);
    unsigned int m, e;
    auto a = Play(music, &m);
    auto b = Play(effect, &e);
    EXPECT_FLOAT_EQ(Manager()->GetVolume(-1), 1.0f);

    SourceOf(m).gains.clear();
    SourceOf(e).gains.clear();
    Manager()->SetTypeVolume(1001, 0.5f);
    EXPECT_EQ(SourceOf(m).gains, (std::vector<float>{0.45f, 0.5f}));
    EXPECT_EQ(SourceOf(e).gains, (std::vector<float>{0.95f, 1.0f}));

    SourceOf(m).gains.clear();
    Manager()->SetVolume(0.2f);
    EXPECT_FLOAT_EQ(Manager()->GetVolume(1001), 0.1f);
    EXPECT_FLOAT_EQ(Manager()->GetVolume(7), 0.2f);
    EXPECT_FLOAT_EQ(SourceOf(m).gains.back(), 0.1f);
    EXPECT_FLOAT_EQ(SourceOf(m).gains[0], 0.15f);

    Manager()->SetVolume(1.0f);
    Manager()->SetTypeVolume(1000, 3.0f); // stored as given, played clamped
    EXPECT_FLOAT_EQ(Manager()->GetVolume(1000), 3.0f);
    EXPECT_FLOAT_EQ(SourceOf(e).gains.back(), 1.0f);

    Manager()->SetVolume(0.0f);
    EXPECT_FLOAT_EQ(SourceOf(e).gains.back(), 0.0f);
    EXPECT_FLOAT_EQ(SourceOf(m).gains.back(), 0.0f);

    // A volume set on one instance lasts until the next change of type volume.
    Manager()->SetVolume(1.0f);
    b->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(SourceOf(e).gains.back(), 0.25f);
    EXPECT_EQ(b->GetGroupId(), 1000);
    Manager()->SetTypeVolume(5, 1.0f);
    EXPECT_FLOAT_EQ(SourceOf(e).gains.back(), 1.0f);
}

// With a mixer between the engine and the device, a change of gain is heard
// over the pass after the one under way: pauses and stops wait for the ramp
// to silence, resumes ramp back up.
class Ramp : public Engine {
protected:
    void SetUp() override {
        Engine::SetUp();
        fake->period = 5000000;
    }
    // One mixing pass ends and the sound thread looks.
    void Pass() {
        fake->clock += fake->period;
        Pump();
    }
    // A long sound, paused as soon as it plays.
    Played PlayAndPause() {
        Played p{PcmSound(8 * kBuffer), nullptr, 0};
        p.instance = Play(p.sound, &p.src);
        p.instance->Pause(true);
        return p;
    }
};

TEST_F(Ramp, APauseWaitsForSilenceAndAResumeRampsBackUp) {
    auto [sound, instance, src] = PlayAndPause();
    auto& s = SourceOf(src);
    EXPECT_EQ(s.gains.back(), 0.0f);
    EXPECT_FALSE(s.paused) << "not before the ramp down is heard";
    Pump(3); // no pass has ended
    Pass();  // the pass under way, perhaps still at full gain
    EXPECT_FALSE(s.paused);
    Pass();
    EXPECT_TRUE(s.paused);
    EXPECT_EQ(s.pauses, 1);

    instance->SetVolume(0.4f); // kept for the resume, the source stays silent
    EXPECT_EQ(s.gains.back(), 0.0f);
    int const plays = s.plays;
    instance->Pause(false);
    EXPECT_EQ(s.plays, plays + 1);
    EXPECT_FALSE(s.paused);
    EXPECT_EQ(s.gains.back(), 0.4f);

    // Resumed while still ramping down: it never pauses and plays on.
    instance->Pause(true);
    Pass();
    instance->Pause(false);
    Pass();
    Pass();
    EXPECT_FALSE(s.paused);
    EXPECT_EQ(s.pauses, 1);
    EXPECT_EQ(s.plays, plays + 1);
    EXPECT_EQ(s.gains.back(), 0.4f);
}

// A source that runs dry while its gain ramps down is stopped, not paused:
// played again it would start its old queue over, so it starts again only
// once refilled.
TEST_F(Ramp, ASourceThatRanDryDuringTheRampStartsAgainFromNewData) {
    auto [sound, instance, src] = PlayAndPause();
    auto& s = SourceOf(src);
    fake->MarkProcessed(src, 2);
    s.playing = false;
    Pass();
    Pass();
    EXPECT_EQ(s.pauses, 0);
    int const plays = s.plays;
    size_t const queued = s.queuedData.size();
    instance->Pause(false);
    EXPECT_EQ(s.plays, plays);
    Pump();
    EXPECT_EQ(s.queuedData.size(), queued + 2);
    EXPECT_EQ(s.queuedData[queued][0], PcmSource::ByteAt(2 * kBuffer));
    EXPECT_EQ(s.plays, plays + 1);
}

TEST_F(Ramp, AKilledSoundIsToldAtOnceAndItsSourceStopsAfterTheRamp) {
    auto [sound, instance, src] = PlayTold(8 * kBuffer);
    instance->Kill();
    EXPECT_EQ(callback.notices.size(), 1u);
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    ASSERT_TRUE(fake->Has(src));
    EXPECT_EQ(SourceOf(src).gains.back(), 0.0f);
    EXPECT_TRUE(SourceOf(src).playing);
    Pass();
    EXPECT_TRUE(fake->Has(src));
    Pass();
    EXPECT_FALSE(fake->Has(src));

    // A sound that has played out stops at once: nothing is heard any more.
    auto [short_, told, quiet] = PlayTold(1000);
    fake->MarkProcessed(quiet, 1);
    Pump();
    EXPECT_FALSE(fake->Has(quiet));
}

TEST_F(Ramp, ASoundThatStartsRisesFromSilence) {
    // A loud square wave: every sample far from zero.
    struct Loud : PcmSource {
        Loud() : PcmSource(4 * kBuffer) {}
        unsigned int Read(void* buffer, unsigned int offset, unsigned int length) override {
            length = std::min(length, 4 * kBuffer - offset);
            for (unsigned int i = 0; i < length; i += 2) {
                int16_t const v = ((offset + i) / 8192) % 2 ? 20000 : -20000;
                std::memcpy(static_cast<unsigned char*>(buffer) + i, &v, 2);
            }
            return length;
        }
    };
    auto sound = std::make_shared<TSound>();
    sound->GetData()->mSource = std::make_shared<Loud>();
    unsigned int src;
    auto instance = Play(sound, &src);
    auto const& data = SourceOf(src).queuedData.at(0);
    auto sample = [&](size_t frame, int channel) {
        int16_t v;
        std::memcpy(&v, &data[(frame * 2 + channel) * 2], 2);
        return int(v);
    };
    EXPECT_EQ(sample(0, 0), 0);
    int largest = 0;
    for (size_t f = 1; f < 1000; ++f) largest = std::max(largest, std::abs(sample(f, 0) - sample(f - 1, 0)));
    EXPECT_LT(largest, 200);               // over 5 ms, a step of 20000 / 220 at most
    EXPECT_EQ(std::abs(sample(400, 1)), 20000); // then the sound itself
}

TEST_F(Engine, InitTwiceStartsOnceAndAnswersTrue) {
    EXPECT_TRUE(Manager()->Init());
    EXPECT_TRUE(Manager()->Init());
    EXPECT_TRUE(Manager()->IsInitialised());
}

TEST_F(Engine, BuffersThatCannotBeMadeLeaveAnInstanceWithoutAStream) {
    fake->failBuffers = true;
    auto sound = PcmSound(1000);
    testing::internal::CaptureStderr();
    auto instance = sound->Play(false);
    std::string const err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("An OpenAL error was raised : 0x0000a005"), std::string::npos) << err;
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->HasStream());
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    EXPECT_TRUE(sound->GetData()->mInstances.empty());
}

class NoDevice : public SoundEngine {};

TEST_F(NoDevice, OneLineThenSilenceWithoutAudioCalls) {
    testing::internal::CaptureStderr();
    Start(kFakeNoDevice);
    std::string const err = testing::internal::GetCapturedStderr();
    std::string const line = "No audio device could be opened: the game runs without sound.\n";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line, err.find(line) + 1), std::string::npos) << err;
    EXPECT_TRUE(Manager()->IsInitialised());

    auto sound = std::make_shared<TSound>();
    sound->GetData()->mSource = std::make_shared<PcmSource>(5000);
    testing::internal::CaptureStderr();
    auto instance = sound->Play(true);
    auto again = sound->Play(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->HasStream());
    instance->Pause(true);
    instance->SetVolume(0.5f);
    Manager()->SetTypeVolume(-1, 0.5f);
    Manager()->AppActivate(false);
    Manager()->HandleNotifications();
    EXPECT_EQ(fake->calls, 0);
}

} // namespace
} // namespace soundtest
