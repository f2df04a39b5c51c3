// The sound maker: its files decode to what the description says, the same
// description gives the same bytes, and faults name their line; loops join
// without a gap, the demo's music among them.
#include "tests/sound/sound_fixture.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "nblib/sound/oggsource.h"

namespace soundtest {
namespace {

struct Decoded {
    int channels = 0;
    long rate = 0;
    long long frames = -1;
    float peak = 0;
    std::vector<float> left; // the first channel
};

// The level in dB (RMS) of each twentieth of a second.
std::vector<double> Levels(std::vector<float> const& samples, long rate) {
    size_t const window = size_t(rate / 20);
    std::vector<double> levels;
    for (size_t at = 0; window && at + window <= samples.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) sum += double(samples[i]) * samples[i];
        levels.push_back(10.0 * std::log10(sum / double(window) + 1e-12));
    }
    return levels;
}

Decoded Decode(std::vector<unsigned char> const& ogg) {
    auto* block = new TOggMem;
    block->data = static_cast<unsigned char*>(malloc(ogg.size()));
    memcpy(block->data, ogg.data(), ogg.size());
    block->size = int(ogg.size());
    ov_callbacks callbacks{&TOggMem::ogg_mem_read, &TOggMem::ogg_mem_seek, &TOggMem::ogg_mem_close,
                           &TOggMem::ogg_mem_tell};
    OggVorbis_File file;
    Decoded d;
    if (ov_open_callbacks(block, &file, nullptr, 0, callbacks) < 0) {
        TOggMem::ogg_mem_close(block);
        return d;
    }
    d.channels = ov_info(&file, -1)->channels;
    d.rate = ov_info(&file, -1)->rate;
    d.frames = ov_pcm_total(&file, -1);
    float** pcm = nullptr;
    int section = 0;
    for (long n; (n = ov_read_float(&file, &pcm, 4096, &section)) > 0;) {
        for (int c = 0; c < d.channels; ++c)
            for (long i = 0; i < n; ++i) d.peak = std::max(d.peak, std::fabs(pcm[c][i]));
        d.left.insert(d.left.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&file);
    return d;
}

TEST(MkSound, FilesHoldWhatTheDescriptionSays) {
    for (int channels : {1, 2, 3, 6, 8}) {
        Decoded d = Decode(MakeOgg("sound rate=22050 channels=" + std::to_string(channels) +
                                   " frames=12345\nchord freqs=200,300 amp=0.2 release=0.1\n"));
        EXPECT_EQ(d.channels, channels);
        EXPECT_EQ(d.rate, 22050);
        EXPECT_EQ(d.frames, 12345);
    }
    Decoded seconds = Decode(MakeOgg("sound rate=44100 channels=2 seconds=0.25\nnoise amp=0.1 seed=9\n"));
    EXPECT_EQ(seconds.frames, 11025);
}

TEST(MkSound, TheSameDescriptionGivesTheSameBytes) {
    std::string const text = "# a bell\nsound rate=44100 channels=2 seconds=0.3\n"
                              "tone freq=880 amp=0.3 attack=0.01 decay=0.2 sustain=0.2 release=0.05 wave=triangle\n"
                              "noise amp=0.05 seed=4 channel=1 start=0.1 length=0.1\n";
    EXPECT_EQ(MakeOgg(text), MakeOgg(text));
    EXPECT_NE(MakeOgg(text), MakeOgg(text + "tone freq=100 amp=0.01\n"));
}

// The level in dB of each twentieth of a second, the end of the sound
// followed by its start: what a loop plays across its loop point.
std::vector<double> LevelsAcrossTheLoop(std::vector<float> const& samples, long rate, double seconds) {
    size_t const span = std::min(samples.size() / 2, size_t(seconds * rate));
    std::vector<float> joined(samples.end() - long(span), samples.end());
    joined.insert(joined.end(), samples.begin(), samples.begin() + long(span));
    return Levels(joined, rate);
}

TEST(MkSound, ALoopRingsOnPastItsEndIntoItsStart) {
    // A note begun near the end of a one-second sound, lasting half a
    // second: in a loop its last 0.3 s are heard at the start.
    std::string const note = "tone freq=440 amp=0.4 start=0.8 length=0.5\n";
    Decoded looped = Decode(MakeOgg("sound rate=44100 channels=1 seconds=1 loop=1\n" + note));
    Decoded plain = Decode(MakeOgg("sound rate=44100 channels=1 seconds=1\n" + note));
    ASSERT_EQ(looped.frames, 44100);
    ASSERT_EQ(plain.frames, 44100);
    std::vector<double> const across = LevelsAcrossTheLoop(looped.left, 44100, 0.15);
    EXPECT_LT(*std::max_element(across.begin(), across.end()) - *std::min_element(across.begin(), across.end()), 1.5)
        << "the note goes on across the loop point";
    EXPECT_LT(Levels(plain.left, 44100)[1], -60.0) << "without loop= the note ends with the sound";
    EXPECT_LT(Levels(looped.left, 44100)[8], -60.0) << "the middle, away from the note, stays silent";
}

// Every music track of the demo is a loop that the game plays over and
// over: across its loop point its level stays within a few dB of the
// level it has most of the time, neither dropping out nor doubling.
TEST(MkSound, TheDemosMusicJoinsAtItsLoopPointWithoutAGap) {
    namespace fs = std::filesystem;
    std::vector<fs::path> tracks;
    for (auto const& entry : fs::directory_iterator(fs::path(NB_SOURCE_DIR) / "assets" / "sounds"))
        if (entry.path().filename().string().rfind("music", 0) == 0 && entry.path().extension() == ".snd")
            tracks.push_back(entry.path());
    ASSERT_GE(tracks.size(), 11u);
    for (fs::path const& track : tracks) {
        std::ifstream in(track);
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Decoded d = Decode(MakeOgg(text));
        ASSERT_GT(d.rate, 0) << track;
        EXPECT_GE(double(d.frames) / double(d.rate), 30.0) << track << ": long enough not to be heard over and over";
        std::vector<double> levels = Levels(d.left, d.rate);
        std::nth_element(levels.begin(), levels.begin() + long(levels.size() / 2), levels.end());
        double const median = levels[levels.size() / 2];
        for (double level : LevelsAcrossTheLoop(d.left, d.rate, 1.0)) {
            EXPECT_GT(level, median - 6.0) << track << " drops out at its loop point (median " << median << " dB)";
            EXPECT_LT(level, median + 8.0) << track << " swells at its loop point (median " << median << " dB)";
        }
    }
}

TEST(MkSound, FaultsNameTheirLine) {
    struct Case {
        char const* text;
        char const* message;
    } const cases[] = {
        {"tone freq=440\n", "no \"sound\" line"},
        {"sound rate=44100 channels=9 seconds=1\n", "line 1: channels must be 1 to 8"},
        {"sound rate=44100 channels=1\n", "the sound needs seconds= or frames="},
        {"sound rate=44100 channels=1 seconds=1\n\ntone freq=x\n", "line 3: bad number for freq"},
        {"sound rate=44100 channels=1 seconds=1\nhum freq=3\n", "line 2: unknown statement \"hum\""},
        {"sound rate=44100 channels=1 seconds=1\ntone freq=3 colour=red\n", "line 2: unknown key \"colour\""},
        {"sound rate=44100 channels=1 seconds=1\ntone freq=3 wave=bell\n", "line 2: wave must be"},
        // A slip in a key's name is named as such, not as the key missed.
        {"sound rate=44100 channels=1 seconds=1\ntone frq=440\n",
         "line 2: unknown key \"frq\" (did you mean \"freq=\"?)"},
        // A voice that would write nothing.
        {"sound rate=44100 channels=1 seconds=1\ntone freq=440 channel=1\n",
         "line 2: channel=1 is beyond the sound's 1 channel (from 0): it would write silence"},
        {"sound rate=44100 channels=2 seconds=1\n\nnoise channel=2\n",
         "line 3: channel=2 is beyond the sound's 2 channels (from 0): it would write silence"},
        {"sound rate=44100 channels=1 seconds=0.5\ntone freq=440 start=0.5\n",
         "line 2: start=0.5 is at or after the sound's end (0.5 seconds): it would write silence"},
    };
    for (auto const& c : cases) {
        std::vector<unsigned char> ogg;
        std::string error;
        EXPECT_FALSE(nbMakeSound(c.text, &ogg, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

// Voices that add up beyond full scale are held there, and the maker says
// how much of the sound that is; a sound within it says nothing.
TEST(MkSound, ClippingIsReportedWithItsShare) {
    struct Case {
        char const* text;
        char const* warning;
    } const cases[] = {
        {"sound rate=8000 channels=1 seconds=1\ntone freq=100 amp=0.5 wave=square\n", nullptr},
        {"sound rate=8000 channels=1 seconds=1\ntone freq=100 amp=1.5 wave=square\n",
         "100% of the samples are beyond full scale and clip"},
        // Two voices, each within, clipping where they overlap: the first half.
        {"sound rate=8000 channels=1 seconds=1\ntone freq=100 amp=0.6 wave=square\n"
         "tone freq=100 amp=0.6 wave=square length=0.5\n",
         "50% of the samples are beyond full scale and clip"},
    };
    for (auto const& c : cases) {
        std::vector<unsigned char> ogg;
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_TRUE(nbMakeSound(c.text, &ogg, &error, &warnings)) << error;
        if (!c.warning) {
            EXPECT_TRUE(warnings.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << c.text;
        EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
    }
}

// A RIFF WAVE file: the format chunk (PCM, bits), an odd-sized chunk of
// other matter before the samples, and the data chunk, whose stated length
// may be more than follows (a writer that streamed it).
std::vector<unsigned char> Wave(int channels, int rate, int frames, int format = 1, int bits = 16,
                                uint32_t statedData = 0) {
    std::vector<unsigned char> w;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back((v >> (8 * i)) & 0xff);
    };
    auto tag = [&](char const* t) { w.insert(w.end(), t, t + 4); };
    uint32_t const bytes = uint32_t(frames * channels * 2);
    tag("RIFF");
    put(4 + 24 + 12 + 8 + bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    tag("LIST");
    put(3, 4);
    w.insert(w.end(), {'a', 'b', 'c', 0});
    tag("data");
    put(statedData ? statedData : bytes, 4);
    for (int i = 0; i < frames * channels; ++i) put(uint16_t(int16_t(8000 * std::sin(0.05 * (i / channels)))), 2);
    return w;
}

// A recording keeps its rate, channels and length, and is made as loud as
// any other: its loudest sample near 0.9 of full scale.
TEST(MkSound, RecordingsKeepTheirRateChannelsAndLengthAndComeOutEquallyLoud) {
    struct Case {
        std::vector<unsigned char> wave;
        int channels, rate, frames;
    } const cases[] = {
        {Wave(1, 16000, 8000), 1, 16000, 8000},
        {Wave(2, 44100, 4410), 2, 44100, 4410},
        {Wave(1, 22050, 2205, 1, 16, 0xffffffffu), 1, 22050, 2205},
    };
    for (auto const& c : cases) {
        std::vector<unsigned char> ogg;
        std::string error;
        ASSERT_TRUE(nbEncodeWave(c.wave, &ogg, &error)) << error;
        Decoded d = Decode(ogg);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(d.frames, c.frames);
        EXPECT_NEAR(d.peak, 0.9f, 0.1f);
    }
    std::vector<unsigned char> noData = Wave(1, 16000, 0);
    noData.resize(noData.size() - 8);
    for (auto const& wave : {Wave(1, 16000, 100, 3), Wave(1, 16000, 100, 1, 8), noData,
                             std::vector<unsigned char>{'O', 'g', 'g', 'S'}}) {
        std::vector<unsigned char> ogg;
        std::string error;
        EXPECT_FALSE(nbEncodeWave(wave, &ogg, &error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace soundtest

// libvorbisenc keeps one block of its set-up for some layouts of more than
// two channels; the leak checker of sanitizer builds is told so.
extern "C" char const* __lsan_default_suppressions() {
    return "leak:vorbis_encode_setup_init\n";
}
