// What openal-soft really plays when a playlist crossfades, captured by its
// wave driver: two tracks of different pitch, the level at the first pitch
// falls while the level at the second rises. openal-soft reads its
// configuration once per process, so every case runs in a process of its own
// (one ctest entry each); the capture plays in real time.
#include "framework/audio/playlist.h"
#include "tests/framework/audio/audio_wave_fixture.h"

namespace audiotest {
namespace {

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
