// The Ogg and memory sources and the factory, over files made by mksound.
#include "tests/sound/sound_fixture.h"

#include <vorbis/vorbisfile.h>

#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/sound/oggsource.h"

namespace soundtest {
namespace {

// Each case starts the platform on the fake backend, so the file layer, configuration and sound
// manager exist before any source is made; the inherited TearDown stops it again.
class Sources : public SoundEngine {
protected:
    void SetUp() override { Start(kFake); }

    // Passes the name to the factory as given: the factory may complete it with an extension, and
    // `streamed` picks between a decoder that stays on the file and, for short held sounds, a copy
    // decoded into memory.
    std::shared_ptr<TSoundDataSource> Create(std::string const& name, bool streamed) {
        return TSoundDataSourceFactory::Create(str(name.c_str()), streamed);
    }
    // The factory's choice is seen only through the dynamic type it returns: memory here, the Ogg
    // decoder below.
    static bool IsMemory(std::shared_ptr<TSoundDataSource> const& s) {
        return dynamic_cast<TMemDataSource*>(s.get()) != nullptr;
    }
    static bool IsOgg(std::shared_ptr<TSoundDataSource> const& s) {
        return dynamic_cast<TOggDataSource*>(s.get()) != nullptr;
    }
};

// At 44100 Hz stereo 16-bit a frame is 4 bytes: 1.5 s is 66150 frames, or 264600 bytes, and is
// decoded into memory; 3.0 s is 132300 frames, or 529200 bytes, and stays compressed.
TEST_F(Sources, ShortSoundsAreDecodedLongOnesStayCompressed) {
    WriteAsset("s15.ogg", MakeOgg(ToneDescription(1.5)));
    WriteAsset("s30.ogg", MakeOgg(ToneDescription(3.0)));
    auto short1 = Create("s15.ogg", false);
    auto long1 = Create("s30.ogg", false);
    ASSERT_TRUE(short1 && long1);
    EXPECT_TRUE(IsMemory(short1));
    EXPECT_TRUE(IsOgg(long1));
    EXPECT_EQ(short1->GetRawLength(), 66150u * 4u);
    EXPECT_NEAR(short1->GetSeconds(), 1.5, 1e-6);
    EXPECT_EQ(long1->GetRawLength(), 132300u * 4u);
    EXPECT_TRUE(IsOgg(Create("s15.ogg", true))); // streamed: never decoded ahead

    // The "keepogguncompressed" setting is read at each Create: "1" decodes even the 3 s file, and
    // "no" brings back the compressed source.
    TPlatform::SetConfig(str("keepogguncompressed"), str("1"));
    EXPECT_TRUE(IsMemory(Create("s30.ogg", false)));
    TPlatform::SetConfig(str("keepogguncompressed"), str("no"));
    EXPECT_TRUE(IsOgg(Create("s30.ogg", false)));
}

TEST_F(Sources, TheFactoryCompletesNamesWithARegisteredExtension) {
    WriteAsset("audio/5.ogg", MakeOgg(ToneDescription(0.2)));
    WriteAsset("sound.wav.ogg", MakeOgg(ToneDescription(0.2)));
    // "audio/5" has no file of its own, so it succeeds only by completion to "audio/5.ogg"; a
    // missing name or an empty one gives null.
    EXPECT_TRUE(Create("audio/5", false));       // opened as audio/5.ogg
    EXPECT_TRUE(IsOgg(Create("audio/5.ogg", true)));
    EXPECT_TRUE(Create("sound.wav", false));     // no builder for wav: sound.wav.ogg
    EXPECT_FALSE(Create("audio/6", false));
    EXPECT_FALSE(Create("", false));
}

// 30000 frames × 2 channels × 2 bytes = 120000 raw bytes: a read that starts 100 bytes before the
// end returns 100, and one at or past the end returns 0.
TEST_F(Sources, ReadsNearTheEndAndSharedDecoders) {
    auto ogg = MakeOgg(FramesDescription(30000, 2, 300));
    WriteAsset("t.ogg", ogg);
    auto source = Create("t.ogg", true);
    ASSERT_TRUE(source);
    unsigned int const length = unsigned(source->GetRawLength());
    ASSERT_EQ(length, 120000u);
    std::vector<unsigned char> buffer(4096);
    EXPECT_EQ(source->Read(buffer.data(), length - 100, 4096), 100u);
    EXPECT_EQ(source->Read(buffer.data(), length, 4096), 0u);
    EXPECT_EQ(source->Read(buffer.data(), length + 4000, 4096), 0u);

    // The whole, decoded once straight through, against two readers that
    // take turns at different offsets.
    std::vector<unsigned char> whole(length);
    ASSERT_EQ(source->Read(whole.data(), 0, length), length);
    // Reader a starts at 0 and reader b halfway, at 60000; with five 4000-byte turns each, a
    // covers 0 to 20000 and b 60000 to 80000, so each read seeks away from the other's position
    // and must still match the straight decode.
    unsigned int a = 0, b = 60000;
    std::vector<unsigned char> chunk(4000);
    for (int turn = 0; turn < 10; ++turn) {
        // A reference, so the += below moves whichever reader had this turn.
        unsigned int& at = turn % 2 ? b : a;
        ASSERT_EQ(source->Read(chunk.data(), at, 4000), 4000u);
        ASSERT_TRUE(std::equal(chunk.begin(), chunk.end(), whole.begin() + at)) << "turn " << turn;
        at += 4000;
    }
    // A memory source of the same file holds the same bytes.
    TMemDataSource memory(source);
    ASSERT_TRUE(memory.Valid());
    std::vector<unsigned char> copy(length);
    EXPECT_EQ(memory.Read(copy.data(), 0, length), length);
    EXPECT_EQ(copy, whole);
    EXPECT_EQ(memory.Read(copy.data(), length - 100, 4096), 100u);
}

// Each bad file, whether cut inside its headers, in 3 or 6 channels, empty or plain text, must
// give null in both modes; stderr is captured only to keep the decoder's complaints out of the
// test output.
TEST_F(Sources, FilesThatCannotBePlayedAreRefused) {
    auto good = MakeOgg(ToneDescription(0.5));
    WriteAsset("truncated.ogg", std::vector<unsigned char>(good.begin(), good.begin() + 200));
    WriteAsset("three.ogg", MakeOgg(ToneDescription(0.5, 3)));
    WriteAsset("six.ogg", MakeOgg(ToneDescription(0.5, 6)));
    WriteAsset("empty.ogg", {});
    WriteAsset("text.ogg", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    for (char const* name : {"truncated.ogg", "three.ogg", "six.ogg", "empty.ogg", "text.ogg"}) {
        for (bool streamed : {true, false}) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(Create(name, streamed)) << name << (streamed ? " streamed" : " held");
            testing::internal::GetCapturedStderr();
        }
    }
    // A file cut in its audio plays what is there.
    auto longer = MakeOgg(ToneDescription(3.0));
    // Keeping two thirds of a 3 s file leaves its headers whole, so it opens; asking for one byte
    // more than its raw length must not return more than that length.
    WriteAsset("cut.ogg", std::vector<unsigned char>(longer.begin(), longer.begin() + longer.size() * 2 / 3));
    auto cut = Create("cut.ogg", false);
    ASSERT_TRUE(cut);
    std::vector<unsigned char> all(size_t(cut->GetRawLength()) + 1);
    EXPECT_LE(cut->Read(all.data(), 0, unsigned(all.size())), cut->GetRawLength());
}

// Damage in the middle of a file: whatever the decoder makes of it, a read
// ends and never claims more than the source's length.
TEST_F(Sources, ADamagedFileEndsItsReads) {
    // Flips 64 bytes in the middle of the file by XOR with 0x5a.
    auto ogg = MakeOgg(ToneDescription(3.0));
    for (size_t i = ogg.size() / 2; i < ogg.size() / 2 + 64; ++i) ogg[i] ^= 0x5a;
    WriteAsset("hole.ogg", ogg);
    for (bool streamed : {true, false}) {
        testing::internal::CaptureStderr();
        auto source = Create("hole.ogg", streamed);
        testing::internal::GetCapturedStderr();
        // A refusal is also allowed; only a source that opened must end its reads.
        if (!source) continue;
        unsigned int const length = unsigned(source->GetRawLength());
        std::vector<unsigned char> all(length + 4096);
        EXPECT_LE(source->Read(all.data(), 0, length + 4096), length);
        EXPECT_LE(source->Read(all.data(), length / 2, 4096), 4096u);
    }
}

// The memory callbacks clamp every seek into [0, size]: -10 from the start gives 0, 500 gives 100,
// -30 from the end gives 70, +5 from 70 gives 75; an unknown whence returns -1 and leaves the
// position. From 75, a 50-byte read yields the 25 that remain, then 0.
TEST(OggMemory, SeeksStayInsideTheBlock) {
    unsigned char* data = static_cast<unsigned char*>(malloc(100));
    auto* block = new TOggMem{data, 100, 0};
    EXPECT_EQ(TOggMem::ogg_mem_seek(block, -10, SEEK_SET), 0);
    EXPECT_EQ(TOggMem::ogg_mem_tell(block), 0);
    EXPECT_EQ(TOggMem::ogg_mem_seek(block, 500, SEEK_SET), 0);
    EXPECT_EQ(TOggMem::ogg_mem_tell(block), 100);
    EXPECT_EQ(TOggMem::ogg_mem_seek(block, -30, SEEK_END), 0);
    EXPECT_EQ(TOggMem::ogg_mem_tell(block), 70);
    EXPECT_EQ(TOggMem::ogg_mem_seek(block, 5, SEEK_CUR), 0);
    EXPECT_EQ(TOggMem::ogg_mem_tell(block), 75);
    EXPECT_EQ(TOggMem::ogg_mem_seek(block, 5, 99), -1);
    EXPECT_EQ(TOggMem::ogg_mem_tell(block), 75);
    unsigned char out[50];
    EXPECT_EQ(TOggMem::ogg_mem_read(out, 1, 50, block), 25u);
    EXPECT_EQ(TOggMem::ogg_mem_read(out, 1, 50, block), 0u);
    EXPECT_EQ(TOggMem::ogg_mem_close(block), 0);
}

// The part of the name from the first '?' is cut off, and "group=1001" replaces the type 1000
// passed in; the asset manager holds the sound under "audio/7;0;1001", so the same request returns
// the same object.
TEST_F(Sources, SoundsAreCachedByNamePreloadAndType) {
    WriteAsset("audio/7.ogg", MakeOgg(ToneDescription(0.3)));
    auto a = TSound::Get(str("audio/7?group=1001"), false, 1000);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetName(), str("audio/7"));
    EXPECT_EQ(a->GetData()->mSoundType, 1001);
    EXPECT_EQ(TAssetManager::GetInstance()->GetAsset(str("audio/7;0;1001")), a);
    EXPECT_EQ(TSound::Get(str("audio/7?group=1001"), false, 1000), a);
    // Asking with preload true gives a different sound with a source of its own.
    auto preloaded = TSound::Get(str("audio/7?group=1001"), true, 1000);
    EXPECT_NE(preloaded, a);
    EXPECT_NE(preloaded->GetData()->mSource, a->GetData()->mSource);
    // Cut at the first '?'; without "group=" the type stands.
    auto b = TSound::Get(str("audio/7?volume=0.5?x"), true, 3);
    EXPECT_EQ(b->GetName(), str("audio/7"));
    EXPECT_EQ(b->GetData()->mSoundType, 3);
    EXPECT_NEAR(b->GetSoundLength(), 0.3, 1e-6);

    // An empty name gives null and prints nothing.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TSound::Get(str(""), true, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A missing file prints a message but still returns a sound object, which refuses to play and
    // reports a length of 0.
    testing::internal::CaptureStderr();
    auto missing = TSound::Get(str("audio/8"), true, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TSound::Get: No valid sound file found: audio/8"),
              std::string::npos);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->Play(false));
    EXPECT_EQ(missing->GetSoundLength(), 0.0f);
}

// A name added to a TAssetMap is found again by TSound::Get even when the request carries ".ogg",
// and it keeps the group as its type.
TEST_F(Sources, AssetMapsLoadSoundsByName) {
    WriteAsset("audio/7.ogg", MakeOgg(ToneDescription(0.3)));
    TAssetMap map;
    map.AddAsset(str("audio/7?group=2"), nullptr, false);
    ASSERT_TRUE(map.QueryAsset(str("audio/7?group=2")));
    auto sound = TSound::Get(str("audio/7.ogg?group=2"), true, -1);
    EXPECT_EQ(sound->GetData()->mSoundType, 2);
    EXPECT_EQ(TAssetManager::GetInstance()->GetAsset(str("audio/7?group=2;0;2")), sound);
}

} // namespace
} // namespace soundtest
