// The game-state store: increments, "mute", the handler chain, the queries
// and the script globals.
#include <string>
#include <vector>

#include "nblib/script/script.h"
#include "tests/state/statetest.h"

using namespace statetest;

namespace {

// Exercises the game-state store on its own, with a fake master volume and recording handlers that
// append to the shared gLog. That lets each test check both results and the exact order of handler
// calls. Every test starts from a cleared log and a fresh store created without a script, and
// handlers are asked in the order they were registered. The cases cover ++ increments, mute saving
// and restoring the volume, handlers consuming writes, queries stopping at the first true answer,
// the order of shutdown, and the Lua globals the store adds and later removes.
std::vector<std::string> gLog;

// Records every call; consumes the keys and answers the queries it is told.
class TRecordingHandler : public TGameStateHandler {
public:
    // SetState returns true only for the one key named by consume, which the store treats as
    // consumed. restart and mute are this handler's answers to those queries, while the jump query
    // always answers false.
    TRecordingHandler(std::string name, std::string consume = "", bool restart = false, bool mute = false)
        : mName(name), mConsume(consume), mRestart(restart), mMute(mute) {}
    ~TRecordingHandler() override { gLog.push_back(mName + " deleted"); }
    bool SetState(char const* key, char const* value) override {
        gLog.push_back(mName + " set " + key + "=" + value);
        return mConsume == key;
    }
    // Appends the handler's name to the value passed in, so a chain of a then b turns a stored 1
    // into 1ab. The answer is kept in mAnswer so the returned pointer stays valid until this
    // handler's next GetState.
    char const* GetState(char const* key, char const* current) override {
        gLog.push_back(mName + " get " + key);
        mAnswer = std::string(current) + mName;
        return mAnswer.c_str();
    }
    bool QueryRestartMode() override { gLog.push_back(mName + " restart?"); return mRestart; }
    bool QueryJumpToMenu() override { gLog.push_back(mName + " jump?"); return false; }
    bool QueryMuteGame() override { gLog.push_back(mName + " mute?"); return mMute; }
    void ShutdownHandler() override { gLog.push_back(mName + " shutdown"); TGameStateHandler::ShutdownHandler(); }

private:
    std::string mName, mConsume, mAnswer;
    bool mRestart, mMute;
};

// Starts at 0.7 and counts SetVolume calls, so a test can tell a restore apart from no call at
// all.
class TFakeVolume : public TMasterVolume {
public:
    float GetVolume() override { return volume; }
    void SetVolume(float v) override { volume = v; ++sets; }
    float volume = 0.7f;
    int sets = 0;
};

class GameStateTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        gLog.clear();
        store = TGameState::Create(nullptr);
        // The fake lives as long as the fixture, so every test starts from a volume of 0.7 and no
        // sets.
        TMasterVolume::Install(&volume);
    }
    TGameState* store = nullptr;
    TFakeVolume volume;
};

} // namespace

TEST_F(GameStateTest, IncrementReadsThroughTheStoreAndIgnoresTheValue) {
    // Whatever value is written with ++, the result is the old value read as a number plus one: 41
    // gives 42 and -3 gives -2. Text, an empty string or an absent key count as 0 and give 1.
    struct Case { char const* before; char const* after; } const cases[] = {
        {nullptr, "1"}, {"41", "42"}, {"text", "1"}, {"-3", "-2"}, {"", "1"}};
    for (auto const& c : cases) {
        str const key = c.before ? str("k") : str("absent");
        if (c.before) store->SetState(key, str(c.before));
        store->SetState(str("++") + key, str("999"));
        EXPECT_EQ(store->GetState(key), str(c.after)) << (c.before ? c.before : "(absent)");
    }
    // A key that was never set reads as an empty string.
    EXPECT_EQ(store->GetState(str("never")), str(""));
}

TEST_F(GameStateTest, IncrementSeesTheHandlersView) {
    // The handler's answer for "n" is the stored text followed by "h": "5h"
    // reads as 5, so the write stores 6.
    TGameState::RegisterHandler(new TRecordingHandler("h"));
    store->SetState(str("n"), str("5"));
    store->SetState(str("++n"), str(""));
    EXPECT_EQ(store->GetState(str("n")), str("6h"));
}

TEST_F(GameStateTest, MuteSavesRepeatsAndRestores) {
    // Muting saves the current volume and sets it to 0. A second mute while muted neither sets nor
    // saves, so the later restore brings back the first saved 0.7, not 0.2.
    store->SetState(str("mute"), str("1"));
    EXPECT_EQ(volume.volume, 0.0f);
    volume.volume = 0.2f;  // someone changed it while muted
    store->SetState(str("mute"), str("1"));
    EXPECT_EQ(volume.volume, 0.2f) << "a repeated mute changes nothing";
    store->SetState(str("mute"), str("0"));
    EXPECT_EQ(volume.volume, 0.7f) << "the first saved volume comes back";
    int const sets = volume.sets;
    store->SetState(str("mute"), str("0"));
    EXPECT_EQ(volume.sets, sets) << "unmuting when not muted does nothing";
    EXPECT_FALSE(store->QueryMuteGame());
    // A value of 2 also counts as muted.
    store->SetState(str("mute"), str("2"));
    EXPECT_TRUE(store->QueryMuteGame());
}

TEST_F(GameStateTest, ConsumingHandlerHidesTheWriteFromLaterHandlersAndTheVolume) {
    TGameState::RegisterHandler(new TRecordingHandler("a", "mute"));
    TGameState::RegisterHandler(new TRecordingHandler("b"));
    // a consumes mute, so b never sees it and the volume is never set. score is not consumed and
    // reaches a and then b.
    store->SetState(str("mute"), str("1"));
    EXPECT_EQ(volume.volume, 0.7f);
    EXPECT_EQ(volume.sets, 0);
    store->SetState(str("score"), str("3"));
    EXPECT_EQ(gLog, (std::vector<std::string>{"a set mute=1", "a set score=3", "b set score=3"}));
    gLog.clear();
    // Reads still pass through every handler in order: the table's 1, then a appends a and b
    // appends b.
    EXPECT_EQ(store->GetState(str("mute")), str("1ab")) << "the table keeps the consumed value";
    EXPECT_EQ(gLog, (std::vector<std::string>{"a get mute", "b get mute"}));
}

TEST_F(GameStateTest, QueriesAskInOrderAndStopAtTheFirstYes) {
    // With no handlers registered, the queries answer false.
    EXPECT_FALSE(store->QueryRestartMode());
    EXPECT_FALSE(store->QueryJumpToMenu());
    TGameState::RegisterHandler(new TRecordingHandler("a"));
    TGameState::RegisterHandler(new TRecordingHandler("b", "", true, true));
    TGameState::RegisterHandler(new TRecordingHandler("c", "", true, true));
    // b answers yes to restart, so c is never asked. Nobody answers yes to jump, so all three are
    // asked. The mute query also stops at b.
    EXPECT_TRUE(store->QueryRestartMode());
    EXPECT_FALSE(store->QueryJumpToMenu());
    EXPECT_TRUE(store->QueryMuteGame());
    EXPECT_EQ(gLog, (std::vector<std::string>{"a restart?", "b restart?", "a jump?", "b jump?", "c jump?",
                                              "a mute?", "b mute?"}));
}

TEST_F(GameStateTest, ShutdownShutsEveryHandlerDownThenDeletesThem) {
    TGameState::RegisterHandler(new TRecordingHandler("a"));
    TGameState::RegisterHandler(new TRecordingHandler("b"));
    // Shutdown calls ShutdownHandler on every handler in registration order, and only then deletes
    // them, empties the handler list and drops the instance.
    TGameState::Shutdown();
    EXPECT_EQ(gLog, (std::vector<std::string>{"a shutdown", "b shutdown", "a deleted", "b deleted"}));
    EXPECT_EQ(TGameState::GetInstance(), nullptr);
    EXPECT_TRUE(TGameStateData::mHandlers.empty());
}

TEST_F(GameStateTest, ScriptGlobalsReachTheStoreAndGoWithIt) {
    // The fixture's store has no script, so it is shut down and reopened in order to create one
    // bound to this Lua state.
    TGameState::Shutdown();
    TGameState::Reopen();
    TScript script;
    script.LuaInit();
    TGameState::Create(script.GetState());
    // The 'x' is ignored by ++, so two increments give 2. Setting mute through _SetState reaches
    // the fake volume and sets it to 0.
    ASSERT_EQ(script.DoLuaString(str("_SetState('++n', 'x'); _SetState('++n', 'x');"
                                     "gN = GetState('n'); gMute = tostring(QueryMuteGame());"
                                     "_SetState('mute', '1'); gMute2 = tostring(QueryMuteGame());"
                                     "gRestart = tostring(QueryRestartMode()); gJump = tostring(QueryJumpToMenu())")),
              0);
    EXPECT_EQ(script.GetGlobalString(str("gN")), str("2"));
    EXPECT_EQ(script.GetGlobalString(str("gMute")), str("false"));
    EXPECT_EQ(script.GetGlobalString(str("gMute2")), str("true"));
    EXPECT_EQ(script.GetGlobalString(str("gRestart")), str("false"));
    EXPECT_EQ(script.GetGlobalString(str("gJump")), str("false"));
    EXPECT_EQ(volume.volume, 0.0f);
    // After Shutdown, each function the store added to the script reads as nil.
    TGameState::Shutdown();
    ASSERT_EQ(script.DoLuaString(str("gType = type(_SetState) .. type(GetState) .. type(QueryMuteGame)")), 0);
    EXPECT_EQ(script.GetGlobalString(str("gType")), str("nilnilnil"));
}
