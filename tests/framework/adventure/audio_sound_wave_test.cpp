// A one-shot ambient sound as openal-soft's wave driver really plays it: the
// tone is heard, then the entity has gone inactive and the capture is quiet.
// One case per process (ctest runs it alone), in real time.
#include <memory>

#include "framework/adventure/gameplaysound.h"
#include "tests/framework/audio/audio_wave_fixture.h"

namespace audiotest {
namespace {

TEST_F(AudioWave, AOneShotSoundEntityIsHeardThenGoesInactive)
{
    StartWave();
    if (IsSkipped())
        return;
    constexpr double kPitch = 660;
    WriteList("1,ping,1");
    WriteAsset("audio/1.ogg", Tone(0.5, kPitch));
    Make();
    TLuaTable* table = Table("{ sounds = { 'ping' }, initialdelay = 200 }");
    auto sound = std::make_unique<GameplaySound>(table);
    delete table;
    start = Clock::now();
    Tick(0);
    sound->Activate(false);
    bool activeWhilePlaying = false;
    unsigned int last = 0;
    auto const end = Clock::now() + 1300ms;
    while (Clock::now() < end) {
        unsigned int const now =
            unsigned(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        Tick(now);
        sound->Update(now - last);
        last = now;
        Manager()->HandleNotifications();
        if (now > 300 && now < 600)
            activeWhilePlaying = activeWhilePlaying || sound->IsActive();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(activeWhilePlaying);
    EXPECT_FALSE(sound->IsActive());
    sound.reset();
    Singleton<AudioManager>::Destroy();
    Stop();

    std::vector<float> const left = ReadLeft(wavPath);
    ASSERT_GT(left.size(), size_t(kRate));
    ToneSpan const tone = HeardSpan(left, kPitch);
    ASSERT_GT(tone.loudest, 0.05) << "the tone is heard";
    // About half a second of tone after the start delay, then quiet.
    EXPECT_GE(tone.first, 3u);
    EXPECT_GT(tone.Seconds(), 0.35);
    EXPECT_LT(tone.Seconds(), 0.7);
    for (size_t i = tone.last + 2; i < tone.level.size(); ++i)
        EXPECT_LT(tone.level[i], 0.05 * tone.loudest) << "window " << i;
}

}  // namespace
}  // namespace audiotest
