// What openal-soft plays of a character dialogue's voice, captured by its
// wave driver: the voice is heard once the bubble has faded in, and stops
// when the player's click cuts the line short.
#include <memory>

#include "framework/dialogue/characterdialog.h"
#include "framework/motion/transformmanager.h"
#include "tests/framework/audio/audio_wave_fixture.h"

namespace audiotest {
namespace {

TEST_F(AudioWave, DialogueVoiceHeardThenCut)
{
    StartWave();
    if (IsSkipped())
        return;
    constexpr double kPitch = 440;
    WriteList("1,voice,1");
    WriteAsset("audio/1.ogg", Tone(2.0, kPitch));
    Make();
    auto* manager = new TransformManager();
    std::unique_ptr<TLuaTable> own(Table("{ image = 'hero', sound = 'voice' }"));
    std::unique_ptr<TLuaTable> shared(
        Table("{ info = { bounds = { w = 100, h = 40 }, timeslide = 96, distanceslide = 50, timebubblefade = 48,"
              "           maxbubblefade = 1 }, hero = { left = true, y = 600, font = {} } }"));
    auto dialog = std::make_unique<CharacterDialog>(own.get(), shared.get());

    // Real-time frames: the audio manager's tick, the sound engine's
    // once-a-frame step and the animations.
    auto frames = [&](std::chrono::milliseconds length) {
        auto const end = Clock::now() + length;
        while (Clock::now() < end) {
            Tick(unsigned(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()) + 1);
            Manager()->HandleNotifications();
            manager->Update();
            std::this_thread::sleep_for(5ms);
        }
    };
    start = Clock::now();
    Tick(1);
    dialog->ShowDialog(nullptr);
    frames(400ms);  // slide, fade, then speech
    ASSERT_TRUE(dialog->m_speaking);
    frames(500ms);
    dialog->StopDialog();
    EXPECT_FALSE(dialog->m_speaking);
    frames(600ms);
    dialog.reset();
    Singleton<TransformManager>::Destroy();
    Singleton<AudioManager>::Destroy();
    Stop();

    std::vector<float> const left = ReadLeft(wavPath);
    ASSERT_GT(left.size(), size_t(kRate));
    ToneSpan const voice = HeardSpan(left, kPitch);
    ASSERT_GT(voice.loudest, 0.05) << "the voice is heard";
    EXPECT_GT(voice.Seconds(), 0.3);
    EXPECT_LT(voice.Seconds(), 0.9) << "cut well before the voice's two seconds";
    for (size_t i = voice.last + 3; i < voice.level.size(); ++i)
        EXPECT_LT(voice.level[i], 0.05 * voice.loudest) << "window " << i << " after the cut";
}

}  // namespace
}  // namespace audiotest
