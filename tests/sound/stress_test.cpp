// The sound thread retires hundreds of short sounds while the main thread
// pauses, re-volumes, deactivates and kills them. Every instance must be
// told exactly once and end without a stream.
#include "tests/sound/sound_fixture.h"

#include <chrono>
#include <map>
#include <random>
#include <thread>

namespace soundtest {
namespace {

class CountingCallBack : public TSoundCallBack {
public:
    // Runs with the manager's mutex held: no lock of its own is needed.
    void OnComplete(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound>) override {
        ++told[instance.get()];
    }
    std::map<TSoundInstance*, int> told;
};

class Stress : public SoundEngine {};

TEST_F(Stress, TheThreadRetiresWhileTheMainThreadMeddles) {
    Start(kFakeWithThread);
    {
        TSoundLock lock;
        fake->autoProcess = true;
    }
    auto sound = PcmSound(3000);
    auto longer = PcmSound(200000);
    CountingCallBack callback;
    std::vector<std::shared_ptr<TSoundInstance>> instances;
    std::mt19937 random(5);
    for (int i = 0; i < 600; ++i) {
        {
            TSoundLock lock; // attached before the thread can retire it
            auto instance = (i % 7 ? sound : longer)->Play(false);
            instance->SetCompleteAction(&callback, nullptr);
            instances.push_back(instance);
        }
        auto& some = instances[random() % instances.size()];
        switch (random() % 6) {
        case 0: some->Pause(true); break;
        case 1: some->Pause(false); break;
        case 2: some->SetVolume(float(random() % 100) / 100.0f); break;
        case 3: Manager()->SetTypeVolume(-1, float(random() % 100) / 100.0f); break;
        case 4: some->Kill(); break;
        default: Manager()->AppActivate(random() % 2); break;
        }
        Manager()->HandleNotifications();
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    Manager()->AppActivate(true);
    for (auto& instance : instances) instance->Pause(false);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Manager()->GetStreamCount() && std::chrono::steady_clock::now() < deadline) {
        Manager()->HandleNotifications();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Manager()->GetStreamCount(), 0u);
    TSoundLock lock;
    for (auto& instance : instances) {
        EXPECT_FALSE(instance->GetStreamLocked());
        EXPECT_EQ(callback.told[instance.get()], 1);
    }
    EXPECT_TRUE(sound->GetData()->mInstances.empty());
    EXPECT_EQ(fake->SourceCount(), 0u);
}

} // namespace
} // namespace soundtest
