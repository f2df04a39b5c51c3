// The sound maker: its files decode to what the description says, the same
// description gives the same bytes, and faults name their line.
#include "tests/sound/sound_fixture.h"

#include <vorbis/vorbisfile.h>

#include "nblib/sound/oggsource.h"

namespace soundtest {
namespace {

struct Decoded {
    int channels = 0;
    long rate = 0;
    long long frames = -1;
    float peak = 0;
};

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
    for (long n; (n = ov_read_float(&file, &pcm, 4096, &section)) > 0;)
        for (int c = 0; c < d.channels; ++c)
            for (long i = 0; i < n; ++i) d.peak = std::max(d.peak, std::fabs(pcm[c][i]));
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
    };
    for (auto const& c : cases) {
        std::vector<unsigned char> ogg;
        std::string error;
        EXPECT_FALSE(nbMakeSound(c.text, &ogg, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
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
