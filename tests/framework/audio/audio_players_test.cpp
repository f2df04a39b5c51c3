// Volume groups, playlists and scripted sound effects over the audio manager
// on a hand-driven frame time; the same without an audio device; the frame
// time's own edge cases and the framework's small utilities.
#include "framework/core/frameworkutils.h"
#include "framework/audio/playlist.h"
#include "framework/audio/soundeffect.h"
#include "framework/widgets/customtextedit.h"
#include "tests/framework/audio/audio_fixture.h"
#include "tests/support/errorlog.h"

namespace audiotest {
namespace {

// --- volume groups ---

class GroupTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        Make();
        ASSERT_TRUE(audio->AddGroupVolume(-1, 1000, 0.75f));
        ASSERT_TRUE(audio->AddGroupVolume(1000, 1002, 0.5f));
    }
    float Type(int id) { return Manager()->GetVolume(id); }
    // Something plays, so the manager is ticked.
    void KeepTicking()
    {
        At(0);
        audio->Play(audio->Add(str("long"), false), new SoundPlayData(true, nullptr, 0));
    }
};

TEST_F(GroupTest, LevelsMultiplyDownTheTree)
{
    EXPECT_FLOAT_EQ(Type(1000), 0.75f);
    EXPECT_FLOAT_EQ(Type(1002), 0.375f);

    EXPECT_TRUE(audio->SetGroupVolume(1000, 1.0f));
    EXPECT_FLOAT_EQ(Type(1000), 1.0f);
    EXPECT_FLOAT_EQ(Type(1002), 0.5f);

    EXPECT_TRUE(audio->SetGroupVolume(1000, 0.75f));
    EXPECT_TRUE(audio->SetGroupVolume(1002, 2.0f));  // clamped
    EXPECT_FLOAT_EQ(Type(1002), 0.75f);
    EXPECT_FLOAT_EQ(Type(1000), 0.75f);

    EXPECT_FALSE(audio->SetGroupVolume(7, 0.5f));
    EXPECT_FALSE(audio->AddGroupVolume(7, 1003, 0.5f));
    EXPECT_EQ(audio->FindGroup(1003), nullptr);
    auto* fade = new FadeEffect(100, 0, 1, 0);
    EXPECT_FALSE(audio->AddGroupVolumeFadeEffect(7, fade));
    delete fade;
}

TEST_F(GroupTest, FadeFactorKeepsTheLastFade)
{
    KeepTicking();
    ASSERT_TRUE(audio->AddGroupVolumeFadeEffect(1002, new FadeEffect(1000, 0, 1, 0)));
    EXPECT_FLOAT_EQ(Type(1002), 0.375f);
    RunTo(496);
    EXPECT_NEAR(Type(1002), 0.375f * 0.504f, 0.001f);
    RunTo(1008);
    EXPECT_FLOAT_EQ(Type(1002), 0.0f);
    RunTo(2000);
    EXPECT_FLOAT_EQ(Type(1002), 0.0f);
    EXPECT_FLOAT_EQ(audio->FindGroup(1002)->GetFadeFactor(), 0.0f);
    // the parent's level comes down, the faded level stays
    audio->SetGroupVolume(1000, 1.0f);
    EXPECT_FLOAT_EQ(Type(1002), 0.0f);
    // a new fade restores it
    audio->AddGroupVolumeFadeEffect(1002, new FadeEffect(1000, 0, 0, 1));
    RunTo(3008);
    EXPECT_FLOAT_EQ(Type(1002), 0.5f);
    EXPECT_FALSE(audio->FindGroup(1002)->IsFading());
}

TEST_F(GroupTest, QueuedFadeRunsFromTheSequenceStart)
{
    KeepTicking();
    audio->AddGroupVolumeFadeEffect(1000, new FadeEffect(1000, 0, 1, 0.5f));
    RunTo(496);
    // queued: its 800 ms lie within the first fade's time, so its turn
    // comes late and it jumps to its end value
    audio->AddGroupVolumeFadeEffect(1000, new FadeEffect(800, 0, 0.5f, 0.2f));
    RunTo(1008);
    EXPECT_FLOAT_EQ(Type(1000), 0.75f * 0.5f);
    Tick(1024);
    EXPECT_FLOAT_EQ(Type(1000), 0.75f * 0.2f);
    EXPECT_FLOAT_EQ(Type(1002), 0.75f * 0.2f * 0.5f);
    EXPECT_FALSE(audio->FindGroup(1000)->IsFading());
}

TEST_F(GroupTest, LateFadeStartsWhenItsTimeComes)
{
    KeepTicking();
    // starts at 400 of its 1000 ms: it runs from 400 to 1000
    audio->AddGroupVolumeFadeEffect(1002, new FadeEffect(1000, 400, 1, 0));
    RunTo(400);
    EXPECT_FLOAT_EQ(Type(1002), 0.375f);
    RunTo(704);
    EXPECT_NEAR(Type(1002), 0.375f * (1.0f - 304.0f / 600.0f), 0.001f);
}

// With nothing playing the manager is off the tick: group fades stand still.
TEST_F(GroupTest, FadesFreezeWhileNothingPlays)
{
    KeepTicking();
    audio->AddGroupVolumeFadeEffect(1002, new FadeEffect(1000, 0, 1, 0));
    RunTo(496);
    float const held = Type(1002);
    audio->Stop(0);
    RunTo(2000);
    EXPECT_FLOAT_EQ(Type(1002), held);
}

// --- playlists ---

class PlaylistTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        WriteList("6,long,1,short,2,mid,3,three,4,b,5,c,6");
        WriteAsset("audio/5.ogg", Tone(5.0, 660));
        WriteAsset("audio/6.ogg", Tone(5.0, 880));
        Make();
    }
    Playlist* Make(char const* table, std::vector<char const*> const& tracks)
    {
        TLuaTable* description = Table(table);
        auto* playlist = new Playlist(description);
        delete description;
        for (char const* track : tracks)
            playlist->AddTrack(str(track));
        return playlist;
    }
    using AudioTest::Make;
    int Status(char const* name) { return audio->GetStatus(str(name)); }
};

TEST_F(PlaylistTest, ThreeTracksCrossfade)
{
    Playlist* playlist = Make("{ timecrossfade = 2000, timefadeout = 1000 }", {"long", "b", "c"});
    At(0);
    playlist->Play();
    EXPECT_TRUE(playlist->IsPlaying());
    EXPECT_NE(playlist->GetCallBack(), nullptr);
    EXPECT_FLOAT_EQ(Record(1)->GetCurrentVolume(), 0.0f);  // fades in from silence
    RunTo(992);
    EXPECT_NEAR(Record(1)->GetCurrentVolume(), 0.496f, 0.01f);
    RunTo(2992);
    EXPECT_EQ(Status("b"), 3);
    Tick(3008);  // 2000 ms before the end of the first track
    EXPECT_EQ(Status("b"), 1);
    EXPECT_EQ(playlist->CurrentTrack(), 5u);
    RunTo(4000);
    EXPECT_NEAR(Record(1)->GetCurrentVolume(), 0.5f, 0.01f);
    EXPECT_NEAR(Record(5)->GetCurrentVolume(), 0.496f, 0.01f);
    RunTo(6008);
    EXPECT_EQ(playlist->CurrentTrack(), 6u);
    EXPECT_EQ(Status("long"), 3);
    RunTo(9008);
    EXPECT_EQ(playlist->CurrentTrack(), 1u);  // back to the first
    EXPECT_EQ(Status("long"), 1);
    delete playlist;
    EXPECT_EQ(audio->GetLoadedCount(), 0u);
}

TEST_F(PlaylistTest, OneTrackLoopsWithoutCallback)
{
    Playlist* one = Make("{ timecrossfade = 200, timefadeout = 300 }", {"short"});
    Playlist* other = Make("{ timefadeout = 300 }", {"b"});
    At(0);
    one->Play();
    EXPECT_EQ(one->GetCallBack(), nullptr);
    ASSERT_NE(Record(2), nullptr);
    EXPECT_TRUE(Record(2)->IsLooping());
    RunTo(2500);
    EXPECT_EQ(Status("short"), 1);
    EXPECT_EQ(one->CurrentTrack(), 2u);
    // swapped in for an unrelated playlist: still one looping track
    one->FadeOut();
    other->Play();
    one->SwapWithPlaylist(other);
    EXPECT_EQ(one->GetCallBack(), nullptr);
    delete one;
    delete other;
}

TEST_F(PlaylistTest, SwapKeepsASharedTrackPlaying)
{
    Playlist* a = Make("{ timecrossfade = 2000 }", {"long", "b"});
    Playlist* b = Make("{ timecrossfade = 2000 }", {"b", "c"});
    At(0);
    a->Play();
    RunTo(3008);
    ASSERT_EQ(a->CurrentTrack(), 5u);
    SoundPlayData* running = Record(5);
    b->SwapWithPlaylist(a);
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(a->CurrentTrack(), 0u);
    EXPECT_EQ(b->CurrentTrack(), 5u);
    EXPECT_EQ(Record(5), running);  // not restarted
    EXPECT_EQ(audio->GetSound(5)->m_instances.size(), 1u);
    // the running track now advances b
    RunTo(6008);
    EXPECT_EQ(b->CurrentTrack(), 6u);
    EXPECT_EQ(Status("c"), 1);
    EXPECT_EQ(a->CurrentTrack(), 0u);
    delete a;
    delete b;
}

// Destroying a playlist while another shares its running track: the track
// plays on, and the destroyed playlist's callback is never called.
TEST_F(PlaylistTest, DestroyedPlaylistLeavesASharedTrackPlaying)
{
    Playlist* a = Make("{ timecrossfade = 2000 }", {"long", "b"});
    Playlist* b = Make("{ timecrossfade = 2000 }", {"c", "b"});
    At(0);
    a->Play();
    RunTo(3008);
    ASSERT_EQ(a->CurrentTrack(), 5u);
    delete a;
    EXPECT_EQ(Status("b"), 1);
    RunTo(7000);  // past the point where a's callback would have come
    EXPECT_EQ(Status("b"), 1);
    RunTo(8100);
    EXPECT_EQ(Status("b"), 3);
    EXPECT_EQ(b->CurrentTrack(), 6u);
    delete b;
}

TEST_F(PlaylistTest, SwapCrossfadesAnUnrelatedPlaylistAndBack)
{
    Playlist* a = Make("{ timecrossfade = 500, timefadeout = 1000 }", {"long"});
    Playlist* c = Make("{ timecrossfade = 500, timefadeout = 600 }", {"c"});
    At(0);
    a->Play();
    RunTo(1000);
    SoundPlayData* running = Record(1);
    c->SwapWithPlaylist(a);
    EXPECT_TRUE(a->IsFadedOut());
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_TRUE(c->IsPlaying());
    EXPECT_FLOAT_EQ(Record(6)->GetCurrentVolume(), 0.0f);
    RunTo(1496);
    EXPECT_NEAR(Record(1)->GetCurrentVolume(), 0.504f, 0.02f);
    RunTo(2100);
    EXPECT_EQ(Status("long"), 2);
    // a faded-out playlist stays paused when resumed
    a->Resume();
    EXPECT_EQ(Status("long"), 2);
    // swapping back fades the paused track in, without a restart
    a->SwapWithPlaylist(c);
    EXPECT_EQ(Status("long"), 1);
    EXPECT_EQ(Record(1), running);
    EXPECT_TRUE(c->IsFadedOut());
    RunTo(3200);
    EXPECT_EQ(Status("c"), 2);
    EXPECT_NEAR(Record(1)->GetCurrentVolume(), 1.0f, 0.01f);
    delete a;
    delete c;
}

TEST_F(PlaylistTest, FadesItsGroupsAndRefusesLateTracks)
{
    audio->AddGroupVolume(-1, 1001, 1.0f);
    Playlist* p = Make("{ timecrossfade = 100, groupid = { 1001, 4242 } }", {"b?group=1001"});
    At(0);
    p->Fade(0.0f, 1.0f, 1000);  // starts it too; the missing group is skipped
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_FLOAT_EQ(Manager()->GetVolume(1001), 0.0f);
    RunTo(1008);
    EXPECT_FLOAT_EQ(Manager()->GetVolume(1001), 1.0f);
    std::string const log = testsupport::ErrorLogOf([&] { p->AddTrack(str("c")); });
    EXPECT_NE(log.find("ERROR: Added Track to a playing Playlist.   FILE:playlist.cpp"), std::string::npos)
        << log;
    EXPECT_EQ(p->GetTracks().size(), 1u);
    delete p;
}

// A playlist that goes while it holds its group faded (mid-ramp or done)
// puts the fade back: the group is at its chosen level again for the next
// music. A fade given since by someone else is left alone.
TEST_F(PlaylistTest, AGonePlaylistPutsItsGroupsFadeBack)
{
    audio->AddGroupVolume(-1, 1001, 0.8f);
    audio->AddGroupVolume(1001, 1002, 1.0f);
    struct Case {
        char const* what;
        unsigned int leaveAt;   // ms after the ramp from 1 to 0.5 starts
        bool otherFadesAfter;   // another owner fades the group before it goes
        float after;            // 1002's volume once it is gone
    } const cases[] = {
        {"mid-ramp", 300, false, 0.8f},
        {"ramp done", 1200, false, 0.8f},
        {"faded since by another", 1200, true, 0.8f * 0.25f},
    };
    unsigned int now = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Playlist* p = Make("{ timecrossfade = 100, groupid = { 1002 } }", {"b?group=1002"});
        At(now);
        p->Fade(1.0f, 0.5f, 1000);
        RunTo(now + c.leaveAt);
        EXPECT_LT(Manager()->GetVolume(1002), 0.8f * 0.9f) << "faded while it plays";
        int const other = 0;
        if (c.otherFadesAfter) {
            ASSERT_TRUE(audio->AddGroupVolumeFadeEffect(1002, new FadeEffect(100, 0, 0.25f, 0.25f), &other));
            RunTo(now + c.leaveAt + 200);
        }
        delete p;
        EXPECT_FLOAT_EQ(Manager()->GetVolume(1002), c.after);
        EXPECT_FLOAT_EQ(Manager()->GetVolume(1001), 0.8f) << "the parent is untouched";
        EXPECT_FALSE(audio->FindGroup(1002)->IsFading());
        // The level stays where it was put through later recomputations.
        audio->SetGroupVolume(1001, 0.8f);
        EXPECT_FLOAT_EQ(Manager()->GetVolume(1002), c.after);
        audio->PutGroupFadeBack(1002, &other);
        now += 5000;
    }
}

TEST_F(PlaylistTest, WithoutTracksNothingPlays)
{
    Playlist* empty = Make("{}", {});
    Playlist* other = Make("{}", {"long"});
    At(0);
    empty->Play();
    EXPECT_FALSE(empty->IsPlaying());
    empty->Pause();
    empty->Resume();
    empty->FadeOut();
    other->Play();
    empty->SwapWithPlaylist(other);
    other->SwapWithPlaylist(empty);
    RunTo(200);
    delete empty;
    delete other;
}

// A track missing from the sound list is left out with Add's report: it
// neither stalls the list at its turn nor, as id 0, fades every sound.
TEST_F(PlaylistTest, UnlistedTracksAreLeftOut)
{
    testing::internal::CaptureStderr();
    Playlist* p = Make("{ timecrossfade = 200, timefadeout = 300 }", {"short", "missing", "three"});
    Playlist* lost = Make("{ timefadeout = 300 }", {"missing"});
    Playlist* gone = Make("{ timefadeout = 300 }", {"missing"});
    Playlist* next = Make("{}", {"b"});
    std::string const log = testing::internal::GetCapturedStderr();
    size_t const first = log.find("missing");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(p->GetTracks(), (std::vector<unsigned int>{2, 4}));
    unsigned int const held = audio->Add(str("long"), false);
    At(0);
    audio->Play(held);
    p->Play();
    RunTo(1008);
    EXPECT_EQ(p->CurrentTrack(), 4u);
    EXPECT_EQ(Status("three"), 1);
    lost->Play();
    lost->FadeOut();
    gone->Play();
    next->SwapWithPlaylist(gone);
    RunTo(1600);
    EXPECT_EQ(Status("long"), 1);
    EXPECT_FLOAT_EQ(Record(1)->GetCurrentVolume(), 1.0f);
    EXPECT_EQ(Status("three"), 1);
    RunTo(4000);
    EXPECT_EQ(p->CurrentTrack(), 2u);  // round again, past the gap
    for (Playlist* playlist : {p, lost, gone, next})
        delete playlist;
    audio->Delete(held, false);
}

// Faded out near the loop point of its one looping track: the fade runs on
// over the restart and the track ends paused and silent.
TEST_F(PlaylistTest, AFadeOutRunsOnOverTheLoopRestart)
{
    Playlist* p = Make("{ timecrossfade = 100, timefadeout = 300 }", {"short"});
    At(0);
    p->Play();
    RunTo(848);
    p->FadeOut();  // ends 148 ms into the next pass
    RunTo(1008);
    EXPECT_EQ(Status("short"), 1);
    EXPECT_NEAR(Record(2)->GetCurrentVolume(), 1.0f - 160.0f / 300.0f, 0.06f);
    RunTo(1200);
    EXPECT_EQ(Status("short"), 2);
    EXPECT_FLOAT_EQ(Record(2)->GetCurrentVolume(), 0.0f);
    delete p;
}

// --- sound effects ---

class EffectTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        Make();
    }
    SoundEffect* Effect(char const* table)
    {
        TLuaTable* description = Table(table);
        auto* effect = new SoundEffect(description);
        delete description;
        return effect;
    }
    // Frame time and the effect advance together, 16 ms a step.
    void Run(SoundEffect* effect, unsigned int end)
    {
        while (time->m_now + 16 <= end) {
            Tick(time->m_now + 16);
            effect->Update(16);
        }
    }
};

TEST_F(EffectTest, DelaysBeforeEachSound)
{
    SoundEffect* effect = Effect("{ sounds = { 'short' }, delay = 500, initialdelay = 1000, name = 'door' }");
    EXPECT_EQ(effect->GetName(), str("door"));
    Notices done;
    At(0);
    effect->Play(&done);
    effect->Update(1499);
    EXPECT_EQ(effect->CurrentSound(), 0u);
    effect->Update(1);
    EXPECT_EQ(effect->CurrentSound(), 2u);
    EXPECT_EQ(audio->GetStatus(str("short")), 1);
    Run(effect, 1100);
    ASSERT_EQ(done.times.size(), 1u);  // told once, at the end of the sound
    EXPECT_EQ(done.times[0], 1008u);
    Run(effect, 3000);
    EXPECT_EQ(done.times.size(), 1u);
    delete effect;
}

TEST_F(EffectTest, LoopingEffectWaitsItsDelayAfterEachSound)
{
    SoundEffect* effect = Effect("{ sounds = { 'short' }, loop = true, delay = 500 }");
    At(0);
    effect->Play(nullptr);
    Run(effect, 496);
    EXPECT_EQ(audio->GetStatus(str("short")), 0);  // loaded on the first play
    Run(effect, 512);
    EXPECT_EQ(audio->GetStatus(str("short")), 1);  // started at 512
    Run(effect, 1504);
    EXPECT_EQ(effect->GetCountdown(), -1);
    Run(effect, 1520);  // it ended at 1512: 500 ms to wait, 16 of them gone
    EXPECT_EQ(audio->GetStatus(str("short")), 3);
    EXPECT_EQ(effect->GetCountdown(), 484);
    Run(effect, 2000);
    EXPECT_EQ(audio->GetStatus(str("short")), 3);
    Run(effect, 2016);
    EXPECT_EQ(audio->GetStatus(str("short")), 1);
    // stopping the playing sound ends a looping effect
    effect->Stop();
    Run(effect, 5000);
    EXPECT_EQ(audio->GetStatus(str("short")), 3);
    delete effect;
}

TEST_F(EffectTest, EveryEffectDrawsTheSameSequence)
{
    char const* table = "{ sounds = { 'long', 'short', 'mid', 'three' } }";
    SoundEffect* first = Effect(table);
    SoundEffect* second = Effect(table);
    std::vector<unsigned int> a, b;
    At(0);
    for (int i = 0; i < 12; ++i) {
        for (auto [effect, seen] : {std::pair{first, &a}, std::pair{second, &b}}) {
            effect->Play(nullptr);
            effect->Update(0);
            seen->push_back(effect->CurrentSound());
            effect->Stop();
        }
    }
    EXPECT_EQ(a, b);
    EXPECT_GT(std::set<unsigned int>(a.begin(), a.end()).size(), 2u);
    for (unsigned int id : a)
        EXPECT_TRUE(id >= 1 && id <= 4) << id;
    delete first;
    delete second;
    EXPECT_EQ(audio->GetLoadedCount(), 0u);
}

TEST_F(EffectTest, GroupOptionJoinsTheNames)
{
    audio->AddGroupVolume(-1, 1002, 1.0f);
    SoundEffect* effect = Effect("{ sounds = { 'short?volume=0.5', 'mid' }, groupid = 1002 }");
    ASSERT_EQ(effect->GetSoundNames().size(), 2u);
    EXPECT_EQ(effect->GetSoundNames()[0], str("short?volume=0.5group=1002"));
    EXPECT_EQ(effect->GetSoundNames()[1], str("mid?group=1002"));
    effect->Load();
    EXPECT_EQ(audio->GetSound(2)->m_group, 1002);
    EXPECT_FLOAT_EQ(audio->GetSound(2)->m_volume, 0.5f);
    EXPECT_EQ(audio->GetSound(3)->m_group, 1002);
    effect->Release();
    EXPECT_EQ(audio->GetLoadedCount(), 0u);
    delete effect;
}

TEST_F(EffectTest, WithoutSoundsNothingPlays)
{
    SoundEffect* empty = Effect("{ sounds = {} }");
    At(0);
    empty->Play(nullptr);
    empty->Update(10);
    EXPECT_EQ(empty->CurrentSound(), 0u);
    empty->Stop();
    empty->Pause();
    empty->Resume();
    delete empty;

    testing::internal::CaptureStderr();
    SoundEffect* missing = Effect("{ name = 'x' }");
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR: No sound files for SoundEffect"), std::string::npos) << log;
    missing->Play(nullptr);
    missing->Update(10);
    EXPECT_EQ(audio->GetLoadedCount(), 0u);
    delete missing;
}

// The effect is destroyed while the sound it played goes on (another holder
// keeps it loaded): the sound's record forgets the effect's callback.
TEST_F(EffectTest, DestroyedWhileItsSoundPlays)
{
    unsigned int const held = audio->Add(str("short"), false);
    SoundEffect* effect = Effect("{ sounds = { 'short' }, loop = true }");
    At(0);
    effect->Play(nullptr);
    effect->Update(0);
    Run(effect, 300);
    delete effect;
    RunTo(1200);
    EXPECT_EQ(audio->GetStatus(str("short")), 3);
    audio->Delete(held, false);
}

TEST_F(EffectTest, StopCancelsTheCountdown)
{
    SoundEffect* effect = Effect("{ sounds = { 'short' }, delay = 500 }");
    At(0);
    effect->Play(nullptr);
    Run(effect, 208);
    effect->Stop();
    Run(effect, 1000);
    EXPECT_EQ(effect->CurrentSound(), 0u);
    EXPECT_EQ(audio->GetStatus(str("short")), 0);  // never played
    delete effect;
}

// Owners that got id 0 for a name missing from the sound list give it back
// without touching the other sounds or the volume groups (Delete(0) would
// delete them all).
TEST_F(EffectTest, OwnersOfAnUnlistedNameReleaseNothingElse)
{
    struct Owner {
        char const* name;
        std::function<void()> makeAndRelease;
    } const owners[] = {
        {"sound effect",
         [this] {
             SoundEffect* effect = Effect("{ sounds = { 'missing' } }");
             effect->Load();
             effect->Release();
             delete effect;
         }},
        {"playlist",
         [this] {
             TLuaTable* description = Table("{}");
             auto* playlist = new Playlist(description);
             delete description;
             playlist->AddTrack(str("missing"));
             delete playlist;
         }},
        {"text field",
         [this] {
             auto* field = new CustomTextEdit();
             field->m_keySounds.push_back(audio->Add(str("missing"), false));
             delete field;
         }},
    };
    audio->AddGroupVolume(-1, 1000, 1.0f);
    unsigned int const held = audio->Add(str("long"), false);
    At(0);
    audio->Play(held);
    for (Owner const& owner : owners) {
        testing::internal::CaptureStderr();
        owner.makeAndRelease();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(audio->GetStatus(str("long")), 1) << owner.name;
        EXPECT_NE(audio->FindGroup(1000), nullptr) << owner.name;
    }
    audio->Delete(held, false);
}

// --- without an audio device ---

class NoDeviceTest : public AudioTest {
protected:
    void SetUp() override
    {
        StartWith(kFakeNoDevice);
        Make();
    }
};

TEST_F(NoDeviceTest, CallbacksAndPlaylistsAdvanceByTime)
{
    unsigned int const id = audio->Add(str("short"), false);
    Notices notices;
    At(0);
    audio->Play(id, new SoundPlayData(false, &notices, 200));
    TLuaTable* description = Table("{ timecrossfade = 1000 }");
    Playlist playlist(description);
    delete description;
    playlist.AddTrack(str("mid"));
    playlist.AddTrack(str("three"));
    playlist.Play();
    RunTo(800);
    EXPECT_EQ(notices.times, std::vector<unsigned int>{800});
    RunTo(1008);
    EXPECT_EQ(playlist.CurrentTrack(), 4u);
    RunTo(3008);
    EXPECT_EQ(playlist.CurrentTrack(), 3u);
    EXPECT_EQ(audio->GetStatus(str("short")), 3);
}

// --- frame time and utilities ---

TEST_F(AudioTest, FrameTimeWrapsAndResets)
{
    time->m_now = 4294967294u;
    time->UpdateTime(5);
    EXPECT_EQ(time->m_delta, 7u);
    EXPECT_EQ(time->m_now, 5u);
    time->ResetTime();
    EXPECT_EQ(time->m_delta, 0u);
    time->UpdateTime(time->m_now + 500);
    EXPECT_EQ(time->m_delta, 0u);
    time->UpdateTime(time->m_now + 16);
    EXPECT_EQ(time->m_delta, 16u);
}

TEST(FrameworkUtilities, TimeFormat)
{
    struct Case {
        unsigned int seconds;
        char const* text;
    } const cases[] = {{0, "00:00:00"}, {3661, "01:01:01"}, {86399, "23:59:59"}, {360000, "100:00:00"},
                       {4294967295u, "1193046:28:15"}};
    for (Case const& c : cases)
        EXPECT_EQ(NumberToStrTimeFormat(c.seconds), str(c.text)) << c.seconds;
}

TEST(FrameworkUtilities, ChannelShifts)
{
    for (int run = 0; run < 2; ++run) {
        InitChannelShiftsAndMasks();
        EXPECT_EQ(g_redShift, 16);
        EXPECT_EQ(g_greenShift, 8);
        EXPECT_EQ(g_blueShift, 0);
        EXPECT_EQ(g_alphaShift, 24);
        EXPECT_EQ(g_alphaMask, 0xFF000000u);
    }
}

}  // namespace
}  // namespace audiotest
