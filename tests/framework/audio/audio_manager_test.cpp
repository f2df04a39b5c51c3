// The audio manager on a hand-driven frame time over the fake backend: the
// sound list, options, references and status, callbacks and fades by time,
// pauses, temporary fades, the application pause, the tick's walk when
// callbacks add and delete sounds, and the refusals that keep it safe.
#include "framework/core/windowmanager.h"
#include "tests/framework/audio/audio_fixture.h"
#include "tests/support/errorlog.h"

namespace audiotest {
namespace {

// --- the sound list ---

TEST_F(AudioTest, SoundListNamesAndIds)
{
    struct Case {
        char const* list;
        std::vector<std::pair<char const*, unsigned int>> ids;  // name -> id from Add
        bool logs;                                              // a refused pair is reported
    } const cases[] = {
        {"2,a,1,b,2", {{"a", 1}, {"b", 2}, {"c", 0}}, false},
        // a repeated name takes the later id
        {"2,a,1,a,2", {{"a", 2}}, false},
        // nothing is trimmed: a blank and a line break belong to the names
        {"2,a,1, b,2", {{"b", 0}, {" b", 2}}, false},
        {"2,a,1,\nb,2", {{"b", 0}, {"\nb", 2}}, false},
        // names are matched case and all
        {"1,Door,1", {{"door", 0}, {"Door", 1}}, false},
        // ids outside 1..pairs are refused; the others stand
        {"3,zero,0,a,1,big,4", {{"zero", 0}, {"big", 0}, {"a", 1}}, true},
        {"2,a,1,neg,-1", {{"neg", 0}, {"a", 1}}, true},
        // the count is not trusted: slots follow the pairs read
        {"4000000000,a,1", {{"a", 1}}, false},
        {"1,a,1,b,2,c,3", {{"c", 3}}, false},
        // a name without an id
        {"1,a,1,b", {{"a", 1}, {"b", 0}}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.list);
        WriteList(c.list);
        std::string const log = testsupport::ErrorLogOf([&] { Make(); });
        EXPECT_EQ(log.find("is not between") != std::string::npos, c.logs) << log;
        for (auto const& [name, id] : c.ids) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(audio->Add(str(name), false), id) << name;
            testing::internal::GetCapturedStderr();
            if (id)
                audio->Delete(id, false);
        }
        Singleton<AudioManager>::Destroy();
    }
}

// The list is one line: a break inside it is said at once, naming the name
// it joins; the break that ends the file is none of the author's business.
TEST_F(AudioTest, ALineBreakInsideTheListIsReported)
{
    struct Case {
        char const* list;
        char const* report;  // null: nothing said
    } const cases[] = {
        {"2,a,1,\nb,2", "ERROR:audio/snd.txt: a line break inside the list, in \"\\nb\": the list must be one line, "
                        "else that name is not found   FILE:"},
        {"2,a,1\r\n,b,2", "ERROR:audio/snd.txt: a line break inside the list, in \"1\\r\\n\""},
        {"2,a,1,b,2\n", nullptr},
        {"2,a,1,b,2\r\n", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.list);
        WriteList(c.list);
        std::string const log = testsupport::ErrorLogOf([&] { Make(); });
        if (c.report)
            EXPECT_NE(log.find(c.report), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("line break"), std::string::npos) << log;
        Singleton<AudioManager>::Destroy();
    }
}

TEST_F(AudioTest, MissingOrEmptyListIsReportedAndAddsGiveZero)
{
    testing::internal::CaptureStderr();
    std::filesystem::remove(folders.root / "work" / "assets" / "audio" / "snd.txt");
    TFile::ScanForResources();
    Make();
    EXPECT_EQ(audio->Add(str("long"), false), 0u);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR:audio/snd.txt   FILE:audiomanager.cpp LINE:"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR:long   FILE:"), std::string::npos) << log;
    Singleton<AudioManager>::Destroy();

    WriteList("");
    testing::internal::CaptureStderr();
    Make();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ERROR:Unable to read file"), std::string::npos) << log;
}

// An empty name asks for no sound and says nothing; an unlisted one is
// reported once, and not at all when a check has reported it already with
// where it was written.
TEST_F(AudioTest, EmptyNamesAreQuietAndUnknownOnesReportedOnce)
{
    Make();
    struct Case {
        char const* name;
        int reports;  // lines for the name over three Adds
    } const cases[] = {
        {"", 0},
        {"?group=1001", 0},
        {"nosuch", 1},
        {"nosuch?group=1001", 0},  // the same name: reported already
        {"other?volume=0.5", 1},
        {"checked", 0},
    };
    audio->NoteReported(str("checked?group=1000"));
    EXPECT_TRUE(audio->ReportedByCheck(str("checked")));
    EXPECT_FALSE(audio->ReportedByCheck(str("nosuch")));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(audio->Add(str(c.name), false), 0u);
        std::string const log = testing::internal::GetCapturedStderr();
        int lines = 0;
        for (size_t at = log.find("ERROR:"); at != std::string::npos; at = log.find("ERROR:", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.reports) << log;
        if (c.reports) {
            EXPECT_NE(log.find(std::string("ERROR:") + c.name + "   FILE:audiomanager.cpp"), std::string::npos) << log;
        }
    }
    EXPECT_FALSE(audio->ReportedByCheck(str("nosuch"))) << "Add's own report is no check's";
}

TEST_F(AudioTest, OptionsOfTheFirstAddStay)
{
    Make();
    audio->AddGroupVolume(-1, 1000, 1.0f);
    audio->AddGroupVolume(-1, 1001, 1.0f);
    struct Case {
        char const* name;
        int group;
        float volume;
    } const cases[] = {
        {"long", 1000, 1.0f},
        {"long?volume=0.5group=1001", 1001, 0.5f},
        {"long?GROUP=1001;Volume=0.25", 1001, 0.25f},
        {"long?xx volume=7", 1000, 1.0f},  // clamped
        {"long?volume=-2", 1000, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned int const id = audio->Add(str(c.name), false);
        ASSERT_EQ(id, 1u);
        Sound* sound = audio->GetSound(id);
        EXPECT_EQ(sound->m_group, c.group);
        EXPECT_FLOAT_EQ(sound->m_volume, c.volume);
        // a later Add with other options keeps the first settings
        EXPECT_EQ(audio->Add(str("long?group=5volume=0.1"), false), id);
        EXPECT_EQ(sound->m_group, c.group);
        EXPECT_EQ(sound->m_references, 2);
        audio->Delete(id, true);
        EXPECT_EQ(audio->GetSound(id), nullptr);
    }
    // only the part before the last '?' is looked up
    testing::internal::CaptureStderr();
    EXPECT_EQ(audio->Add(str("long?x?volume=0.5"), false), 0u);
    testing::internal::GetCapturedStderr();
}

TEST_F(AudioTest, StatusAndReferences)
{
    Make();
    EXPECT_EQ(audio->GetStatus(str("long?volume=0.5")), 0);
    EXPECT_EQ(audio->GetStatus(str("nothing")), 0);
    unsigned int const id = audio->Add(str("long"), false);
    EXPECT_EQ(audio->GetStatus(str("long")), 3);
    EXPECT_EQ(audio->Add(str("long"), true), id);
    audio->Play(id);
    EXPECT_EQ(audio->GetStatus(str("long")), 1);
    EXPECT_EQ(audio->GetState(), AudioManager::kPlaying);
    audio->Pause(id);
    EXPECT_EQ(audio->GetStatus(str("long?group=4")), 2);
    audio->Stop(id);
    EXPECT_EQ(audio->GetStatus(str("long")), 3);
    EXPECT_EQ(audio->GetState(), AudioManager::kStopped);

    audio->Delete(id, false);
    EXPECT_NE(audio->GetSound(id), nullptr);
    audio->Delete(id, false);
    EXPECT_EQ(audio->GetSound(id), nullptr);
    EXPECT_EQ(audio->GetLoadedCount(), 0u);
    EXPECT_EQ(audio->GetStatus(str("long")), 0);
}

// Ids that name no loaded sound are refused; the records and fades handed
// over are freed (the sanitizer build checks).
TEST_F(AudioTest, UnknownIdsAreRefused)
{
    Make();
    for (unsigned int id : {0u, 2u, 5u, 99u, 4294967295u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(audio->Play(id, new SoundPlayData(true, nullptr, 10)));
        EXPECT_FALSE(audio->PlayFade(id, new FadeEffect(10, 0, 0, 1), new FadeEffect(10, 0, 1, 0),
                                     new SoundPlayData(false, nullptr, 0)));
        EXPECT_FALSE(audio->PlayFade(id, new FadeEffect(10, 0, 0, 1), new FadeEffect(10, 0, 1, 0)));
        if (id)
            audio->Delete(id, false);
        audio->Stop(id);
        audio->Pause(id);
        audio->Resume(id);
        audio->TempFadeIn(10, id);
        audio->TempFadeOut(10, true, id);
    }
    EXPECT_EQ(audio->GetState(), AudioManager::kStopped);
}

// --- timelines ---

TEST_F(AudioTest, CallbackComesLeadTimeBeforeTheEnd)
{
    Make();
    struct Case {
        unsigned int lead;
        unsigned int expected;  // the first tick at or after length - lead
    } const cases[] = {{1000, 4000}, {0, 5008}, {9000, 16}, {5000, 16}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lead);
        unsigned int const id = audio->Add(str("long"), false);
        At(0);
        Notices notices;
        audio->Play(id, new SoundPlayData(false, &notices, c.lead));
        EXPECT_EQ(Record(id)->GetLength(), 5000u);
        RunTo(6000);
        ASSERT_EQ(notices.times.size(), 1u);
        EXPECT_EQ(notices.times[0], c.expected);
        EXPECT_EQ(audio->GetStatus(str("long")), 3);
        audio->Delete(id, false);
    }
}

TEST_F(AudioTest, FadesFittedToTheSound)
{
    Make();
    audio->AddGroupVolume(-1, 1000, 0.5f);
    unsigned int const id = audio->Add(str("long"), false);
    struct Step {
        unsigned int at;
        float volume;  // group 0.5 x fade
    };
    struct Case {
        char const* what;
        FadeEffect* in;
        FadeEffect* out;
        std::vector<Step> steps;
    } cases[] = {
        {"fade-out 2000 from the end: 3000 to 5000", new FadeEffect(0, 0, 1, 1),
         new FadeEffect(2000, FadeEffect::ms_fromEnd, 1, 0),
         {{2992, 0.5f}, {4000, 0.25f}, {4496, 0.125f}, {4992, 0.002f}}},
        {"fade-out 8000 cut to the whole sound", new FadeEffect(0, 0, 1, 1),
         new FadeEffect(8000, FadeEffect::ms_fromEnd, 1, 0),
         {{32, 0.4968f}, {2496, 0.2504f}, {4992, 0.0008f}}},
        {"fade-in from 0 starts silent", new FadeEffect(1000, 0, 0, 1),
         new FadeEffect(0, FadeEffect::ms_fromEnd, 1, 1),
         {{0, 0.0f}, {496, 0.248f}, {1008, 0.5f}}},
        {"fade-in from 20 ms starts at full level", new FadeEffect(1000, 20, 0, 1),
         new FadeEffect(0, FadeEffect::ms_fromEnd, 1, 1),
         {{0, 0.5f}, {16, 0.5f}, {32, 0.006f}, {1024, 0.502f}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        At(0);
        audio->PlayFade(id, c.in, c.out);
        unsigned int const source = fake->lastSource;
        for (Step const& step : c.steps) {
            if (step.at)
                RunTo(step.at);
            EXPECT_NEAR(Record(id)->GetCurrentVolume(), step.volume, 0.002f) << "at " << step.at;
            EXPECT_NEAR(LastGain(source), step.volume, 0.002f) << "gain at " << step.at;
        }
        audio->Stop(id);
    }
}

TEST_F(AudioTest, PauseShiftsCallbackAndFades)
{
    Make();
    unsigned int const id = audio->Add(str("long"), false);
    At(0);
    Notices notices;
    audio->PlayFade(id, new FadeEffect(0, 0, 1, 1), new FadeEffect(2000, FadeEffect::ms_fromEnd, 1, 0),
                    new SoundPlayData(false, &notices, 1000));
    unsigned int const source = fake->lastSource;
    RunTo(1000);
    audio->Pause(id);
    EXPECT_TRUE(fake->Get(source).paused);
    EXPECT_EQ(audio->GetState(), AudioManager::kPaused);
    RunTo(4000);
    audio->Resume(id);
    EXPECT_FALSE(fake->Get(source).paused);
    RunTo(5992);  // 2992 of the sound's own time
    EXPECT_TRUE(notices.times.empty());
    EXPECT_NEAR(Record(id)->GetCurrentVolume(), 1.0f, 0.01f);
    RunTo(7000);
    ASSERT_EQ(notices.times.size(), 1u);
    EXPECT_EQ(notices.times[0], 7000u);
    EXPECT_NEAR(Record(id)->GetCurrentVolume(), 0.5f, 0.01f);
    RunTo(8100);
    EXPECT_EQ(audio->GetStatus(str("long")), 3);
}

TEST_F(AudioTest, TemporaryFades)
{
    Make();
    unsigned int const id = audio->Add(str("long"), false);
    At(0);
    audio->Play(id);
    unsigned int const source = fake->lastSource;
    RunTo(1000);
    audio->TempFadeOut(500, true, id);
    RunTo(1256);
    EXPECT_NEAR(Record(id)->GetCurrentVolume(), 0.488f, 0.01f);
    RunTo(1504);
    EXPECT_EQ(Record(id)->GetStatus(), 2);
    EXPECT_TRUE(fake->Get(source).paused);
    EXPECT_EQ(audio->GetStatus(str("long")), 2);
    RunTo(3000);  // paused: its timeline stands still
    audio->TempFadeIn(500, id);
    EXPECT_FLOAT_EQ(LastGain(source), 0.0f);
    EXPECT_EQ(audio->GetStatus(str("long")), 1);
    RunTo(3248);
    EXPECT_NEAR(Record(id)->GetCurrentVolume(), 0.496f, 0.01f);
    RunTo(3600);
    EXPECT_FLOAT_EQ(Record(id)->GetCurrentVolume(), 1.0f);

    // Without the pause flag the instances stop; the sound counts as paused.
    audio->TempFadeOut(500, false, id);
    RunTo(4200);
    EXPECT_EQ(audio->GetSound(id)->m_instances.size(), 0u);
    EXPECT_EQ(audio->GetStatus(str("long")), 2);
    EXPECT_FALSE(fake->Has(source));
}

TEST_F(AudioTest, LoopingFadeInRepeatsEveryPass)
{
    Make();
    unsigned int const id = audio->Add(str("short"), false);
    At(0);
    audio->PlayFade(id, new FadeEffect(500, 0, 0, 1), new FadeEffect(0, FadeEffect::ms_fromEnd, 1, 1),
                    new SoundPlayData(true, nullptr, 0));
    RunTo(240);
    float const first = Record(id)->GetCurrentVolume();
    EXPECT_NEAR(first, 0.48f, 0.02f);
    RunTo(992);
    EXPECT_FLOAT_EQ(Record(id)->GetCurrentVolume(), 1.0f);
    RunTo(1008);  // the second pass starts from silence again
    EXPECT_LT(Record(id)->GetCurrentVolume(), 0.05f);
    RunTo(1248);
    EXPECT_NEAR(Record(id)->GetCurrentVolume(), first, 0.02f);
    EXPECT_EQ(audio->GetStatus(str("short")), 1);
}

// The application pause: sounds the game paused itself stay paused, even
// when sounds are deleted and loaded while the application is away.
TEST_F(AudioTest, ApplicationPauseKeepsWhatTheGamePaused)
{
    Make();
    unsigned int const a = audio->Add(str("long"), false);
    unsigned int const b = audio->Add(str("short"), false);
    unsigned int const c = audio->Add(str("mid"), false);
    At(0);
    for (unsigned int id : {a, b, c})
        audio->Play(id, new SoundPlayData(true, nullptr, 0));
    audio->Pause(b);
    audio->PauseAM();
    EXPECT_EQ(audio->GetState(), AudioManager::kPaused);
    for (unsigned int id : {a, b, c})
        EXPECT_EQ(audio->GetSound(id)->m_status, 2);
    audio->Delete(a, false);
    unsigned int const d = audio->Add(str("three"), false);
    audio->ResumeAM();
    EXPECT_EQ(audio->GetSound(b)->m_status, 2);
    EXPECT_EQ(audio->GetSound(c)->m_status, 1);
    EXPECT_EQ(audio->GetSound(d)->m_status, 3);
    EXPECT_EQ(audio->GetState(), AudioManager::kPlaying);

    // A sound the game pauses during the application pause stays paused too.
    audio->PauseAM();
    audio->Pause(c);
    audio->ResumeAM();
    EXPECT_EQ(audio->GetSound(c)->m_status, 2);
}

TEST_F(AudioTest, ManagerLeavesTheTickWhenNothingPlays)
{
    Make();
    unsigned int const id = audio->Add(str("short"), false);
    At(0);
    audio->Play(id);
    RunTo(1100);
    EXPECT_EQ(audio->GetState(), AudioManager::kPaused);  // loaded, nothing plays
    audio->Delete(id, false);
    EXPECT_EQ(audio->GetState(), AudioManager::kStopped);
    Tick(1200);
    audio->Add(str("short"), false);
    audio->Stop(0);
    EXPECT_EQ(audio->GetState(), AudioManager::kStopped);
}

// --- callbacks that change the list during the tick ---

TEST_F(AudioTest, CallbackDeletesItsOwnSound)
{
    Make();
    unsigned int const a = audio->Add(str("short"), false);
    unsigned int const b = audio->Add(str("long"), false);
    At(0);
    Notices notices;
    notices.then = [&] { audio->Delete(a, false); };
    audio->Play(a, new SoundPlayData(false, &notices, 500));
    audio->Play(a);  // a second instance of the same sound
    audio->Play(b);
    RunTo(600);
    EXPECT_EQ(notices.times.size(), 1u);
    EXPECT_EQ(audio->GetSound(a), nullptr);
    EXPECT_EQ(audio->GetLoadedCount(), 1u);
    // the walk went on to the sound after it
    EXPECT_EQ(audio->GetStatus(str("long")), 1);
    RunTo(5100);
    EXPECT_EQ(audio->GetStatus(str("long")), 3);
}

TEST_F(AudioTest, CallbackStopsAndLoadsSounds)
{
    Make();
    unsigned int const a = audio->Add(str("short"), false);
    unsigned int const b = audio->Add(str("long"), false);
    unsigned int loaded = 0;
    At(0);
    Notices notices;
    notices.then = [&] {
        audio->Stop(a);
        loaded = audio->Add(str("mid"), false);
        audio->Play(loaded, new SoundPlayData(false, nullptr, 0));
        audio->Delete(b, true);
    };
    audio->Play(b);
    audio->Play(a, new SoundPlayData(false, &notices, 1000));
    Tick(16);
    ASSERT_EQ(notices.times.size(), 1u);
    EXPECT_EQ(audio->GetSound(b), nullptr);
    EXPECT_EQ(audio->GetStatus(str("short")), 3);
    // the newly loaded sound is first updated at the next tick
    EXPECT_EQ(audio->GetStatus(str("mid")), 1);
    EXPECT_EQ(audio->GetState(), AudioManager::kPlaying);
    RunTo(2100);
    EXPECT_EQ(audio->GetStatus(str("mid")), 3);
}

// A callback destroyed while a record holds it is never called.
TEST_F(AudioTest, DestroyedCallbackIsForgotten)
{
    Make();
    unsigned int const id = audio->Add(str("short"), false);
    At(0);
    auto* notices = new Notices();
    audio->Play(id, new SoundPlayData(false, notices, 0));
    RunTo(500);
    delete notices;
    RunTo(1200);
    EXPECT_EQ(audio->GetStatus(str("short")), 3);
}

// A sound whose file is missing keeps its slot and runs as a silent timeline
// of length 0: its callback comes at once and it ends.
TEST_F(AudioTest, MissingFileRunsSilently)
{
    WriteList("5,long,1,a,2,b,3,c,4,gone,5");
    testing::internal::CaptureStderr();
    Make();
    unsigned int const id = audio->Add(str("gone"), false);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(id, 5u);
    At(0);
    Notices notices;
    EXPECT_TRUE(audio->Play(id, new SoundPlayData(false, &notices, 300)));
    EXPECT_EQ(audio->GetStatus(str("gone")), 1);
    Tick(16);
    EXPECT_EQ(notices.times.size(), 1u);
    EXPECT_EQ(audio->GetStatus(str("gone")), 3);
    audio->Delete(id, false);
}

// At exit the singletons go after the platform and its sound manager.
TEST_F(AudioTest, DestroyedAfterThePlatform)
{
    Make();
    audio->AddGroupVolume(-1, 1000, 0.5f);
    unsigned int const id = audio->Add(str("long"), true);
    At(0);
    auto* notices = new Notices();
    audio->Play(id, new SoundPlayData(true, notices, 0));
    audio->Play(audio->Add(str("short"), false));
    Tick(16);
    Stop();  // the platform and the sound manager go first
    delete notices;
    Singleton<AudioManager>::Destroy();
    Singleton<DeltaTime>::Destroy();
}

TEST_F(AudioTest, TypeVolumeReachesTheGain)
{
    Make();
    audio->AddGroupVolume(-1, 1001, 0.75f);
    EXPECT_FLOAT_EQ(Manager()->GetVolume(1001), 0.75f);
    unsigned int const id = audio->Add(str("long?group=1001volume=0.5"), false);
    At(0);
    audio->Play(id);
    EXPECT_FLOAT_EQ(LastGain(fake->lastSource), 0.375f);
}

}  // namespace
}  // namespace audiotest

namespace audiotest {
namespace {

// The manager enters the tick's update list idle, wakes itself when a sound
// starts and leaves again the tick after nothing plays; the tick's
// application pause reaches PauseAM and ResumeAM.
TEST_F(AudioTest, TickUpdateListAndApplicationPause)
{
    Make();
    auto* tick = new WindowManager();
    tick->AddToUpdateList(audio, true);
    auto idle = [&] { return tick->m_updateList.back()->idle; };
    unsigned int const id = audio->Add(str("short"), false);
    At(0);
    audio->Play(id);
    EXPECT_FALSE(idle());
    RunTo(1008);  // the tick that finds nothing playing
    EXPECT_EQ(audio->GetState(), AudioManager::kPaused);
    EXPECT_FALSE(idle());
    Tick(1024);  // the next one leaves the update list
    EXPECT_TRUE(idle());
    audio->Play(id, new SoundPlayData(true, nullptr, 0));
    EXPECT_FALSE(idle());
    audio->PauseAM();
    EXPECT_EQ(audio->GetStatus(str("short")), 2);
    audio->ResumeAM();
    EXPECT_EQ(audio->GetStatus(str("short")), 1);
    Singleton<WindowManager>::Destroy();
}

}  // namespace
}  // namespace audiotest
