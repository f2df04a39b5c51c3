// What openal-soft plays of a character dialogue's voice, captured by its
// wave driver: the voice is heard once the bubble has faded in, and stops
// when the player's click cuts the line short.
#include <memory>

#include "framework/characterdialog.h"
#include "framework/transformmanager.h"
#include "tests/framework/audio_wave_fixture.h"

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
    size_t const window = kRate / 20;
    std::vector<double> level;
    for (size_t at = 0; at + window <= left.size(); at += window)
        level.push_back(Level(left, at, window, kPitch));
    double const top = *std::max_element(level.begin(), level.end());
    ASSERT_GT(top, 0.05) << "the voice is heard";
    size_t first = 0, last = 0;
    for (size_t i = 0; i < level.size(); ++i)
        if (level[i] > 0.3 * top) {
            if (!first)
                first = i;
            last = i;
        }
    double const heard = double(last - first + 1) / 20.0;
    EXPECT_GT(heard, 0.3);
    EXPECT_LT(heard, 0.9) << "cut well before the voice's two seconds";
    for (size_t i = last + 3; i < level.size(); ++i)
        EXPECT_LT(level[i], 0.05 * top) << "window " << i << " after the cut";
}

}  // namespace
}  // namespace audiotest
