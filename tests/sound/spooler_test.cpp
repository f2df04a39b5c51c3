// The spooler over sources of known bytes: what each 64 KB buffer receives.
#include "tests/sound/sound_fixture.h"

#include "nblib/sound/soundstream.h"

namespace soundtest {
namespace {

// 65536 bytes, the size of each buffer the spooler fills.
constexpr int kBuffer = 0x10000;

// `length` is the PcmSource size in bytes; `counts` and `results` give one expected entry per
// fill.
struct SpoolCase {
    char const* name;
    unsigned int length;
    bool loop;
    std::vector<unsigned int> counts; // bytes delivered by successive fills
    std::vector<bool> results;        // what each fill returned
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(SpoolCase const& c, std::ostream* os) {
    *os << c.name;
}

class Spooler : public ::testing::TestWithParam<SpoolCase> {};

TEST_P(Spooler, FillsBuffersInOrder) {
    SpoolCase const& c = GetParam();
    auto source = std::make_shared<PcmSource>(c.length);
    TStreamSpooler spooler(source);
    std::vector<unsigned char> buffer(kBuffer);
    unsigned int expectedAt = 0; // the byte of the source the next delivered byte should be
    for (size_t fill = 0; fill < c.counts.size(); ++fill) {
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        // Both the buffer (0xEE) and `bytes` (12345) start with values the spooler must overwrite,
        // so a byte it did not write cannot pass.
        unsigned int bytes = 12345;
        bool const result = spooler.StreamToBuffer(kBuffer, buffer.data(), &bytes, c.loop);
        ASSERT_EQ(bytes, c.counts[fill]) << "fill " << fill;
        EXPECT_EQ(result, bool(c.results[fill])) << "fill " << fill;
        for (unsigned int i = 0; i < bytes; ++i) {
            // The wrap applies only to looping cases that run past the end; the guard avoids a
            // modulo by zero when length is 0, where no bytes arrive anyway.
            if (c.length) expectedAt %= c.length;
            ASSERT_EQ(buffer[i], PcmSource::ByteAt(expectedAt)) << "fill " << fill << " byte " << i;
            ++expectedAt;
        }
        // What was not delivered is silence.
        for (unsigned int i = bytes; i < kBuffer; ++i) ASSERT_EQ(buffer[i], 0) << "fill " << fill << " byte " << i;
    }
}

// Example, LoopEndInsideABuffer: 100000 bytes fill 65536, then 34464 to the end plus 31072 from
// the start again; every fill of a loop reports true. A non-looping source reports false once a
// fill reaches its end, and a zero-length loop returns true with 0 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Spooler,
    ::testing::Values(
        SpoolCase{"ShorterThanABuffer", 1000, false, {1000, 0}, {false, false}},
        SpoolCase{"LoopEndInsideABuffer", 100000, true, {kBuffer, kBuffer, kBuffer, kBuffer}, {true, true, true, true}},
        SpoolCase{"ExactMultipleOf64K", 2 * kBuffer, false, {kBuffer, kBuffer, 0}, {true, true, false}},
        SpoolCase{"ExactMultipleLooping", kBuffer, true, {kBuffer, kBuffer, kBuffer}, {true, true, true}},
        SpoolCase{"ShortLoopWrapsManyTimes", 1000, true, {kBuffer, kBuffer}, {true, true}},
        SpoolCase{"ZeroLengthLoopEnds", 0, true, {0, 0}, {true, true}},
        SpoolCase{"ZeroLengthOnce", 0, false, {0}, {false}}),
    [](auto const& info) { return std::string(info.param.name); });

// 352800 bytes of stereo 16-bit audio at 44100 Hz is 2 s; 0.5 s gives 22050 frames × 4 = 88200
// bytes, and 2.5 frames is cut to 2, or 8 bytes.
TEST(SpoolerPosition, SetPositionTakesWholeFrames) {
    auto source = std::make_shared<PcmSource>(44100 * 4 * 2, 2, 44100);
    TStreamSpooler spooler(source);
    spooler.SetPosition(0.5f);
    EXPECT_EQ(spooler.GetPosition(), 22050u * 4u);
    spooler.SetPosition(1.0f / 44100.0f * 2.5f); // 2.5 frames: cut to 2
    EXPECT_EQ(spooler.GetPosition(), 8u);
    spooler.Reset();
    EXPECT_EQ(spooler.GetPosition(), 0u);
    EXPECT_FLOAT_EQ(spooler.GetLength(), 2.0f);
}

} // namespace
} // namespace soundtest
