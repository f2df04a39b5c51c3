// The event loop, start-up and tear-down, driven through the engine entry
// with a scripted event source: no display is needed.
#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/base/clock.h"
#include "nblib/files/file.h"
#include "nblib/files/stringtable.h"
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/script/scriptcode.h"
#include "nblib/script/task.h"
#include "nblib/store/encrypt.h"
#include "nblib/store/machineid.h"

#include "platform_fakes.h"

using namespace platformtest;

namespace {

// The entry takes a plain function; the tests hand it their body here.
std::function<void(TPlatform*, char const*)> gBody;
FakeEventSource* gSource = nullptr;

void TestMain(TPlatform* platform, char const* commandLine) {
    gBody(platform, commandLine);
}

class EventLoop : public ::testing::Test {
protected:
    // Runs the entry with the given arguments and body over a fresh scripted source.
    int Run(std::vector<std::string> args, std::function<void(TPlatform*, char const*)> body) {
        std::vector<char*> argv;
        args.insert(args.begin(), "emberwick");
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        auto source = std::make_unique<FakeEventSource>(&log);
        gSource = source.get();
        gBody = std::move(body);
        return NimbrelExecWith(int(argv.size() - 1), argv.data(), &TestMain, false, std::move(source));
    }

    TEvent Next(TPlatform* platform) {
        TEvent e;
        e.type = -1;
        platform->GetEvent(&e);
        return e;
    }

    TempFolders folders;
    RecordingSeams seams;
    FakeEventSource::Log log;
};

} // namespace

TEST_F(EventLoop, ExitIsReportedOnceThenTheLoopGoesOn) {
    Run({}, [&](TPlatform* p, char const*) {
        p->Exit(0);
        p->Exit(5);
        EXPECT_EQ(Next(p).type, TEvent::kExit);
        EXPECT_EQ(Next(p).type, TEvent::kIdle);
        EXPECT_EQ(Next(p).type, TEvent::kIdle);
    });
}

// Exit first, then a system quit, then the pending records last in first
// out, and only then the system's queue.
TEST_F(EventLoop, OrderOfPrecedence) {
    Run({}, [&](TPlatform* p, char const*) {
        TPlatformData* data = p->GetPlatformData();
        gSource->Push(Motion(9, 9));
        data->QueueEvent(Button(true, SDL_BUTTON_LEFT, 1, 1)); // pushed first, delivered last
        data->QueueEvent(Key(SDLK_x));
        data->QueueEvent(Plain(SDL_QUIT)); // a quit request, and an idle record
        p->Exit(0);

        EXPECT_EQ(Next(p).type, TEvent::kExit);
        EXPECT_EQ(Next(p).type, TEvent::kQuit);
        EXPECT_EQ(Next(p).type, TEvent::kIdle); // what the quit request pushed
        TEvent key = Next(p);
        EXPECT_EQ(key.type, TEvent::kKeyDown);
        EXPECT_EQ(key.param, 'X');
        EXPECT_EQ(Next(p).type, TEvent::kMouseDown);
        EXPECT_TRUE(log.waits.empty()); // nothing came from the queue so far
        TEvent move = Next(p);
        EXPECT_EQ(move.type, TEvent::kMouseMove);
        EXPECT_EQ(move.point.x, 9);
        EXPECT_EQ(log.waits, std::vector<unsigned int>({1})); // waits at most 1 ms
    });
}

TEST_F(EventLoop, EveryQuitRequestIsReportedAndReachesTheWindowScript) {
    Run({}, [&](TPlatform* p, char const*) {
        p->Exit(0);
        EXPECT_EQ(Next(p).type, TEvent::kExit);
        gSource->Push(Window(SDL_WINDOWEVENT_CLOSE)); // the close box
        EXPECT_EQ(Next(p).type, TEvent::kIdle);
        seams.calls.clear();
        EXPECT_EQ(Next(p).type, TEvent::kQuit);
        EXPECT_EQ(seams.calls, std::vector<std::string>({"CloseRequested"}));
        gSource->Push(Plain(SDL_QUIT));
        EXPECT_EQ(Next(p).type, TEvent::kIdle);
        EXPECT_EQ(Next(p).type, TEvent::kQuit);
        EXPECT_EQ(Next(p).type, TEvent::kIdle);
    });
}

// One system event may make several records: the first is returned at once,
// the rest by the following calls before the queue is asked again.
TEST_F(EventLoop, KeyDownBeforeItsCharacter) {
    Run({}, [&](TPlatform* p, char const*) {
        gSource->Push(Key(SDLK_a));
        gSource->Push(Text("a"));
        gSource->Push(Key(SDLK_RETURN));
        EXPECT_EQ(Next(p).param, 'A');
        EXPECT_EQ(Next(p).param, 'a');
        TEvent down = Next(p);
        EXPECT_EQ(down.type, TEvent::kKeyDown);
        EXPECT_EQ(down.param, TEvent::kEnter);
        size_t waits = log.waits.size();
        TEvent typed = Next(p);
        EXPECT_EQ(typed.type, TEvent::kChar);
        EXPECT_EQ(typed.param, TEvent::kEnter);
        EXPECT_EQ(log.waits.size(), waits);
    });
}

TEST_F(EventLoop, BackgroundIdleFramesSleepLongerEachTime) {
    Run({}, [&](TPlatform* p, char const*) {
        gSource->Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
        TEvent away = Next(p);
        EXPECT_EQ(away.type, TEvent::kActivate);
        EXPECT_EQ(away.param, 0);
        EXPECT_FALSE(p->IsForeground());
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(Next(p).type, TEvent::kIdle);
        EXPECT_EQ(log.sleeps, std::vector<unsigned int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));

        // Back in front: no sleep, and the next stay in the background
        // starts again from 10 ms.
        gSource->Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
        EXPECT_EQ(Next(p).param, 1);
        log.sleeps.clear();
        Next(p);
        EXPECT_TRUE(log.sleeps.empty());
        gSource->Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
        Next(p);
        Next(p);
        EXPECT_EQ(log.sleeps, std::vector<unsigned int>({10}));
    });
}

TEST_F(EventLoop, BackgroundSleepStopsGrowingAtOneSecond) {
    Run({}, [&](TPlatform* p, char const*) {
        gSource->Push(Window(SDL_WINDOWEVENT_MINIMIZED));
        Next(p);
        for (int i = 0; i < 103; ++i)
            Next(p);
        ASSERT_EQ(log.sleeps.size(), 103u);
        EXPECT_EQ(log.sleeps[98], 990u);
        EXPECT_EQ(log.sleeps[99], 1000u);
        EXPECT_EQ(log.sleeps[102], 1000u);
    });
}

// Tasks run on idle frames only; sound notices follow every turn of the
// queue, idle or not, but not the records that were already waiting.
TEST_F(EventLoop, TasksRunOnIdleFramesAndSoundNoticesAfterEachWait) {
    Run({}, [&](TPlatform* p, char const*) {
        auto* task = new CountingTask(&seams, "task");
        p->AdoptTask(task);
        int notices = seams.notices;
        Next(p);
        EXPECT_EQ(task->runs, 1);
        EXPECT_EQ(seams.notices, notices + 1);

        gSource->Push(Button(false, SDL_BUTTON_LEFT, 2, 2)); // release, then a pending move
        EXPECT_EQ(Next(p).type, TEvent::kMouseUp);
        EXPECT_EQ(Next(p).type, TEvent::kMouseMove);
        EXPECT_EQ(task->runs, 1);
        EXPECT_EQ(seams.notices, notices + 2);

        // A stopping queue produces no record: the caller's stays as it was.
        gSource->PushStopped();
        TEvent e;
        e.type = 42;
        p->GetEvent(&e);
        EXPECT_EQ(e.type, 42);
        EXPECT_EQ(task->runs, 1);
        EXPECT_EQ(seams.notices, notices + 3);

        // Orphaned, it runs no more and is not deleted by the list.
        EXPECT_TRUE(p->OrphanTask(task));
        EXPECT_FALSE(p->OrphanTask(task));
        Next(p);
        EXPECT_EQ(task->runs, 1);
        delete task;
    });
}

TEST_F(EventLoop, RecordsCarryTheModifiersHeldWhenMade) {
    Run({}, [&](TPlatform* p, char const*) {
        gSource->modifiers = TEvent::kShift | TEvent::kOption;
        EXPECT_EQ(Next(p).modifiers, unsigned(TEvent::kShift | TEvent::kOption));
        p->Exit(0);
        EXPECT_EQ(Next(p).modifiers, unsigned(TEvent::kShift | TEvent::kOption));
    });
}

TEST_F(EventLoop, ActivationReachesTheSoundManager) {
    Run({}, [&](TPlatform* p, char const*) {
        seams.calls.clear();
        gSource->Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
        gSource->Push(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
        Next(p);
        Next(p);
        EXPECT_EQ(seams.calls, std::vector<std::string>({"AppActivate 0", "AppActivate 1"}));
    });
}

// Start-up builds the objects in order, hands the game its command line
// once everything stands, and tear-down undoes it in the fixed order.
TEST_F(EventLoop, StartUpAndTearDownOrder) {
    TConfig::SetConfig(str("postmetrics"), str("1"));
    folders.WriteAsset("strings.xml", StringTableXml("HELLO", "Hello"));
    bool ran = false;
    seams.onCall = [&](std::string const& call) {
        if (call == "ShutDownRenderer") {
            // The string table and the asset manager outlive the renderer.
            EXPECT_NE(TPlatform::GetInstance(), nullptr);
            EXPECT_NE(TAssetManager::GetInstance(), nullptr);
        }
        if (call == "PostMetrics") {
            // Metrics go out after the platform is gone and before the
            // configuration is emptied.
            EXPECT_EQ(TPlatform::GetInstance(), nullptr);
            EXPECT_EQ(TAssetManager::GetInstance(), nullptr);
            EXPECT_EQ(TPlatform::GetConfig(str("gamename"), str()), str("emberwick"));
        }
    };
    Run({}, [&](TPlatform* p, char const*) {
        ran = true;
        EXPECT_EQ(p, TPlatform::GetInstance());
        p->AdoptTask(new CountingTask(&seams, "frame task"));
        p->AdoptTextureRefreshListener(new CountingTask(&seams, "refresh listener"));
        seams.calls.push_back("main");
    });
    EXPECT_TRUE(ran);
    std::vector<std::string> expected = {
        // platform data
        "NewWindowManager",
        // facade
        "AttachWindowScript", "EnableStringTable", "RegisterOggDataSource", "StartGameState 01",
        // entry
        "CreateRenderer", "RebuildDisplay", "NewSoundManager", "InitSound", "main",
        // tear-down: the game-state store goes first, while the window
        // script still runs
        "StopGameState", "DeleteWindowManager", "delete frame task", "DeleteSoundManager", "DeleteVectorDraw",
        "ShutDownRenderer", "PostMetrics",
        "delete refresh listener", // last of all
    };
    EXPECT_EQ(seams.calls, expected);
    EXPECT_EQ(TPlatform::GetInstance(), nullptr);
    EXPECT_EQ(TPlatform::GetConfig(str("gamename"), str("gone")), str("gone"));
}

TEST_F(EventLoop, FacadeConfigurationAtStartUp) {
    folders.WriteAsset("settings.xml", "<?xml version=\"1.0\"?><settings><utf8mode>1</utf8mode>"
                                       "<colour>red</colour><colour>blue</colour><vantor>1</vantor>"
                                       "<computerid>forged</computerid></settings>");
    folders.WriteAsset("strings.xml", StringTableXml("GREETING", "Hello"));
    TConfig::SetConfig(str("utf8mode"), str("0"));
    Run({"--stringtest", "b"}, [&](TPlatform* p, char const* commandLine) {
        EXPECT_STREQ(commandLine, "--stringtest b ");
        EXPECT_EQ(TPlatform::GetConfig(str("stringtest"), str()), str("1"));
        EXPECT_EQ(TPlatform::GetConfig(str("memorymax"), str()), str("100000000"));
        EXPECT_EQ(TPlatform::GetConfig(str("texturememorymax"), str()), str("100000000"));
        // utf8modeinit keeps the value from before settings.xml was read.
        EXPECT_EQ(TPlatform::GetConfig(str("utf8modeinit"), str()), str("0"));
        EXPECT_EQ(TPlatform::GetConfig(str("utf8mode"), str()), str("1"));
        EXPECT_EQ(TPlatform::GetConfig(str("colour"), str()), str("blue"));
        EXPECT_EQ(TPlatform::GetConfig(str("gamename"), str()), str("emberwick"));
        EXPECT_EQ(TPlatform::GetConfig(str("version"), str()), str("1.0"));
        EXPECT_EQ(TPlatform::GetConfig(str("computerid"), str()), nbGetComputerId()); // not from the settings
        EXPECT_EQ(p->GetStringTable()->Size(), 1u); // (string-test mode shows every text as x's)
        EXPECT_NE(p->GetAssetManager(), nullptr);
        EXPECT_EQ(p->GetAssetManager(), TAssetManager::GetInstance());
        EXPECT_TRUE(gbNBUnicode);
        EXPECT_FALSE(gbQuendarUnicode);
        EXPECT_TRUE(TFile::Exists(str("__systemcursor__.png")));
        EXPECT_EQ(p->GetCursorMode(), TPlatform::kCursorWindowCoordinates);
        float scale = 0;
        EXPECT_FALSE(p->GetPlatformData()->GetViewPortScale(&scale));
        EXPECT_EQ(scale, 1.0f);
        EXPECT_TRUE(p->IsForeground());
        EXPECT_TRUE(p->GetDisplayReady());
        EXPECT_FALSE(p->StringToClipboard(str("x")));
        EXPECT_EQ(p->StringFromClipboard(), str());
    });
    EXPECT_NE(std::find(seams.calls.begin(), seams.calls.end(), "StartGameState 10"), seams.calls.end());
    gbNBUnicode = false;
    TFile::mVantor = false;
}

TEST_F(EventLoop, CommandLineAndCheatCode) {
    Run({}, [&](TPlatform*, char const* commandLine) { EXPECT_STREQ(commandLine, ""); });
    Run({"x--cheat=ABCD", "plain"}, [&](TPlatform*, char const* commandLine) {
        EXPECT_STREQ(commandLine, "x--cheat=ABCD plain ");
        EXPECT_EQ(TPlatform::GetConfig(str("cheatcode"), str()), str("ABCD"));
    });
    // A later "--cheat" wins; one with nothing after its separator gives an empty code.
    Run({"--cheat=AAAA", "--cheat="}, [&](TPlatform*, char const*) {
        EXPECT_EQ(TPlatform::GetConfig(str("cheatcode"), str("none")), str());
    });
}

TEST(CheatArgument, BoundsChecked) {
    struct Case {
        char const* argument;
        bool found;
        char const* code;
    } cases[] = {
        {"--cheat=CODE", true, "CODE"}, {"a--cheat=WXYZ", true, "WXYZ"},
        {"--cheat:C", true, "C"},       {"--cheat=", true, ""},
        {"--cheat", true, ""},          {"x--cheat", true, ""},
        {"--chea", false, ""},          {"", false, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.argument);
        str code("untouched");
        EXPECT_EQ(nbCheatCodeOf(c.argument, &code), c.found);
        EXPECT_EQ(code, str(c.found ? c.code : "untouched"));
    }
}

TEST_F(EventLoop, UnhandledExceptionIsReportedAndTheEntryReturns) {
    testing::internal::CaptureStderr();
    int result = Run({}, [&](TPlatform*, char const*) { throw std::runtime_error("boom"); });
    std::string err = testing::internal::GetCapturedStderr();
    // The run did not finish: ending it with status 0 would report the
    // failure as a success to whoever started the program.
    EXPECT_EQ(result, 1);
    EXPECT_NE(err.find("Unhandled exception\n"), std::string::npos);
    // Nothing is torn down on that path; the test cleans up what was left.
    ASSERT_NE(TPlatform::GetInstance(), nullptr);
    delete TPlatform::GetInstance();
}

unsigned int gFakeNow = 0;

// The platform timer counts from the platform data's birth on the engine's
// timer, so a fake time source drives it like every other clock.
TEST_F(EventLoop, TimerCountsFromStartUpOnTheEngineTimer) {
    gFakeNow = 5000;
    nbSetTimeSource([] { return gFakeNow; });
    Run({}, [&](TPlatform* p, char const*) {
        EXPECT_EQ(p->Timer(), 0u);
        gFakeNow += 1234;
        EXPECT_EQ(p->Timer(), 1234u);
    });
    nbSetTimeSource(nullptr);
}

// Tasks without a clock read the same time as the platform timer, and after
// shutdown the timer is plain nbTimer again.
TEST_F(EventLoop, ClocklessTasksReadThePlatformTimer) {
    struct Idle : TAnimTask {
        Idle() : TAnimTask(nullptr) {}
        bool Animate() override { return true; }
    };
    gFakeNow = 7000;
    nbSetTimeSource([] { return gFakeNow; });
    Run({}, [&](TPlatform* p, char const*) {
        gFakeNow += 40;
        Idle task;
        EXPECT_EQ(task.GetTime(), p->Timer());
        EXPECT_EQ(task.GetTime(), 40u);
        gFakeNow += 60;
        EXPECT_EQ(task.GetTime(), p->Timer());
    });
    EXPECT_EQ(nbPlatformTimer(), gFakeNow);
    nbSetTimeSource(nullptr);
}

// From start-up on, asset maps load script names as compiled code shared
// with the script cache.
TEST_F(EventLoop, AssetMapsLoadScriptsAfterStartUp) {
    folders.WriteAsset("scripts/intro.lua", "gIntro = 1\n");
    TAssetMap::SetLoader(kAssetScript, {});
    Run({}, [&](TPlatform*, char const*) {
        TAssetMap map;
        map.AddAsset(str("scripts/intro"), nullptr, true);  // resolved as scripts/intro.lua
        ASSERT_TRUE(map.QueryAsset(str("scripts/intro")));
        std::shared_ptr<TScriptCode> code = map.GetTexture<TScriptCode>(str("scripts/intro"));
        ASSERT_TRUE(code);
        EXPECT_GT(code->GetSize(), 0u);
        EXPECT_EQ(TScriptCode::Get(str("scripts/intro.lua"), str(), nullptr), code);
    });
    TAssetMap::SetLoader(kAssetScript, {});
}

// The cheat code from the command line unlocks cheat mode when it deciphers
// to this machine's computer id, which the facade has set by then.
TEST_F(EventLoop, CheatCodeFromTheCommandLineUnlocksCheatMode) {
    char const* key = "Qm9uZXNBbmRT";
    str id = nbGetComputerId();
    char code[256] = {};
    ASSERT_EQ(TEncrypt(str(key)).EncryptBinary(id.c_str(), id.length() + 1, code, sizeof code, true), 0u);

    TConfig::SetConfig(str("encryptionkey"), str(key));
    Run({std::string("--cheat=") + code},
        [&](TPlatform*, char const*) { EXPECT_EQ(TPlatform::GetConfig(str("cheatmode"), str()), str("1")); });
    TConfig::SetConfig(str("encryptionkey"), str(key));
    Run({"--cheat=AAAAAAAAAAAA"},
        [&](TPlatform*, char const*) { EXPECT_EQ(TPlatform::GetConfig(str("cheatmode"), str()), str("0")); });
}
