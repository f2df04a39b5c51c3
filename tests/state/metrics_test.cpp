// The metrics handlers and their files: exact lines, quoting, timers,
// status, session and elapsed blocks, where files may go, the time file.
#include <string>
#include <vector>

#include "nblib/state/metricshandler.h"
#include "tests/state/statetest.h"

using namespace statetest;

namespace {

// Tests the metrics handler registered on a fresh store. It writes lines to files under a
// temporary user folder, with time moved by the test clock gNow. Set writes a key through the
// store, so the handler sees it as it would in a game. Line builds the expected text: the block
// name, a comma, kStamp, the fields, then CR LF. WriteTimeFile stores earlier play time as four
// little-endian bytes in time.dat, which elapsed blocks measure against. The cases cover status,
// session and elapsed blocks, quoting, timers, where output may go, and the time file written at
// shutdown.
class MetricsTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        store = TGameState::Create(nullptr);
        handler = static_cast<TVantorHandler*>(VantorHandlerFactory());
        TGameState::RegisterHandler(handler);
    }
    void Set(char const* key, char const* value) { store->SetState(str(key), str(value)); }
    std::string Line(std::string const& name, std::string const& fields) {
        return name + "," + kStamp + fields + "\r\n";
    }
    void WriteTimeFile(unsigned int ms) {
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((ms >> (8 * i)) & 0xff);
        WriteText(User("time.dat"), bytes);
    }

    TGameState* store = nullptr;
    TVantorHandler* handler = nullptr;
};

} // namespace

TEST_F(MetricsTest, StatusLineIsByteExact) {
    // Nothing is written until a folder is set; user: puts metrics.txt in the user folder.
    Set("userdatadir", "user:");
    Set("score", "42");
    Set("name", "Ann \"the\" Brave");
    Set("begin-status", "level done");
    Set("add-state", "score");
    Set("add-state", "name");
    // Inside a status block, add-state takes the key's value at that moment and add-value takes
    // the given text. An empty add-value and a missing key both write an empty quoted field.
    Set("add-value", "1,5");
    Set("add-value", "");
    Set("add-state", "missing");
    Set("score", "7");  // inside the block: consumed, the line keeps 42
    Set("end-status", "");
    // Numbers stay bare, other text is quoted with inner quotes doubled, and the line ends in CR
    // LF.
    EXPECT_EQ(ReadText(User("metrics.txt")),
              Line("level done", ",42,\"Ann \"\"the\"\" Brave\",\"1,5\",\"\",\"\""));
    EXPECT_EQ(store->GetState(str("score")), str("7")) << "the store's table still takes the value";
}

TEST_F(MetricsTest, FieldsAndNamesAreQuotedSoNoValueForgesALine) {
    // Of these values only 42 and 0.5 stay bare. A sign, comma, quote, line break or empty text
    // brings quotes, so an embedded CR LF cannot start a new line in the file.
    struct Case { char const* value; char const* field; } const fields[] = {
        {"1,5", "\"1,5\""},         {"abc\"d", "\"abc\"\"d\""}, {"42", "42"},
        {"-3", "\"-3\""},           {"", "\"\""},               {"4\r\nX,now", "\"4\r\nX,now\""},
        {"7\n", "\"7\n\""},         {"9\"", "\"9\"\"\""},        {"0.5", "0.5"},
    };
    for (auto const& c : fields) EXPECT_EQ(TNbGameData::QuoteField(str(c.value)), str(c.field)) << c.value;
    // A name is quoted only when it holds a comma, a quote or a line break; a space alone leaves
    // it bare.
    struct Name { char const* name; char const* written; } const names[] = {
        {"plain name", "plain name"}, {"a,b", "\"a,b\""}, {"x\r\nforged", "\"x\r\nforged\""}, {"q\"", "\"q\"\"\""}};
    for (auto const& n : names) EXPECT_EQ(TNbGameData::QuoteName(str(n.name)), str(n.written)) << n.name;
}

TEST_F(MetricsTest, TimersStartStopRestartAndRead) {
    Set("userdatadir", "user:");
    // Setting a key to 1 starts a timer of that name and 0 stops it, so t reads 2000 and the 500
    // ms after the stop are not counted.
    Set("t", "1");
    gNow += 2000;
    Set("t", "0");
    gNow += 500;
    // Readings are right-aligned in 12 characters, and either a space or a colon can separate
    // elapsed-time from the name.
    EXPECT_EQ(store->GetState(str("elapsed-time t")), str("        2000"));
    // go resumes from the stopped 2000, giving 3000 after one more second, while restart now
    // starts again from 0.
    Set("t", "go");
    gNow += 1000;
    EXPECT_EQ(store->GetState(str("elapsed-time:t")), str("        3000"));
    Set("t", "restart now");
    gNow += 10;
    EXPECT_EQ(store->GetState(str("elapsed-time t")), str("          10"));
    EXPECT_EQ(store->GetState(str("elapsed-time nothing")), str("           0"));
    // Writing elapsed-time u sets u's reading to 1234, which add-timer then writes.
    Set("elapsed-time u", "1234");
    Set("begin-status", "timers");
    Set("add-timer", "u");
    Set("add-timer", "t");
    // An unknown timer writes 0, and the bare end- key still closes the block.
    Set("add-timer", "none");
    Set("end-", "");
    EXPECT_EQ(ReadText(User("metrics.txt")), Line("timers", ",1234,10,0"));
}

TEST_F(MetricsTest, ElapsedBlocksAgainstEarlierPlayTime) {
    // 7 minutes played before: a 5-minute block is skipped, its adds do
    // nothing, and nothing is ever written for it.
    WriteTimeFile(7 * 60000);
    Set("userdatadir", "user:");
    Set("begin-elapsed 5", "five");
    Set("add-value", "x");
    Set("end-elapsed", "");
    // An hour later, any store call would write a block that had come due, yet the skipped one
    // never is.
    gNow += 60 * 60000;
    store->GetState(str("anything"));
    EXPECT_FALSE(fs::exists(User("metrics.txt")));
}

TEST_F(MetricsTest, ElapsedBlockIsWrittenOnceThePlayTimeReachesIt) {
    // 3 minutes before: the 5-minute block is written by the first call
    // after 2 more minutes, once.
    WriteTimeFile(3 * 60000);
    Set("userdatadir", "user:");
    Set("begin-elapsed 5", "first");
    Set("add-value", "a");
    Set("end-elapsed", "");
    Set("begin-elapsed 5", "five");  // re-opens the same block, renames it
    Set("add-state", "level");
    Set("end-elapsed", "");
    // add-state in an elapsed block reads the key when the block is written, so the 3 set after
    // end-elapsed appears.
    Set("level", "3");
    // One millisecond short of five minutes of total play, the jump query writes nothing. The next
    // query after the last millisecond writes the block, and the later GetState adds no copy.
    gNow += 2 * 60000 - 1;
    store->QueryJumpToMenu();
    EXPECT_FALSE(fs::exists(User("metrics.txt")));
    gNow += 1;
    store->QueryRestartMode();
    store->GetState(str("x"));
    EXPECT_EQ(ReadText(User("metrics.txt")), Line("five", ",\"a\",3"));
}

TEST_F(MetricsTest, ElapsedBlockReachedWhileOpenTakesNoMoreValues) {
    Set("userdatadir", "user:");
    Set("begin-elapsed 1", "one");
    Set("add-value", "a");
    gNow += 60000;
    Set("add-value", "b");  // the block is written first, then this goes nowhere
    Set("add-value", "c");
    Set("end-elapsed", "");
    EXPECT_EQ(ReadText(User("metrics.txt")), Line("one", ",\"a\""));
}

TEST_F(MetricsTest, ElapsedBlockWithoutMinutesWritesAnErrorAndSwallowsTheBlock) {
    Set("userdatadir", "user:");
    // A minute count of 0, none at all, or text writes an error line naming the key. The block's
    // adds, other keys and end key are all swallowed.
    for (char const* key : {"begin-elapsed 0", "begin-elapsed", "begin-elapsed xyz"}) {
        Set(key, "bad");
        Set("add-value", "ignored");
        Set("score", "9");  // consumed: not mirrored
        Set("end-x", "");
    }
    // score was consumed each time, so the handler's own copy stays empty and the status line
    // writes "".
    Set("begin-status", "after");
    Set("add-state", "score");
    Set("end-status", "");
    EXPECT_EQ(ReadText(User("metrics.txt")), Line("TVantorHandlerError", ",\"Incorrect time value in: begin-elapsed 0\"") +
                                                 Line("TVantorHandlerError", ",\"Incorrect time value in: begin-elapsed\"") +
                                                 Line("TVantorHandlerError", ",\"Incorrect time value in: begin-elapsed xyz\"") +
                                                 Line("after", ",\"\""));
}

TEST_F(MetricsTest, NothingIsWrittenBeforeAFolderIsSetAndElapsedBlocksWait) {
    Set("begin-status", "early");
    Set("add-value", "1");
    Set("end-status", "");
    Set("outputfile", "early.txt");  // a name alone sets no folder
    Set("begin-elapsed 1", "minute");
    Set("add-value", "m");
    Set("end-elapsed", "");
    gNow += 5 * 60000;
    store->GetState(str("x"));
    // Until userdatadir names a folder, the output path stays empty and elapsed blocks that have
    // come due are held, not dropped.
    EXPECT_EQ(handler->GetGameData().mOutputPath, str(""));
    // Once the folder is set, the next store call writes the held block to logs/early.txt. The
    // early status block, closed when no folder was set, never appears.
    Set("userdatadir", "user:logs");
    store->GetState(str("x"));
    EXPECT_EQ(ReadText(User("logs/early.txt")), Line("minute", ",\"m\""));
}

TEST_F(MetricsTest, RefusedFoldersAndFileNamesWriteNothing) {
    std::string const outside = (root / "outside").string();
    std::string const inside = (root / "user" / "sub").string();
    // Relative paths, .. steps, absolute paths outside the user folder, an empty or root path, the
    // desktop: prefix and a drive path all leave the output path empty.
    for (std::string folder : {std::string("../x"), std::string("user:../x"), std::string("user:/../x"), outside,
                               std::string(""), std::string("/"), std::string("desktop:"), std::string("c:\\x"),
                               (root / "user").string() + "/../outside"}) {
        Set("userdatadir", folder.c_str());
        EXPECT_EQ(handler->GetGameData().mOutputPath, str("")) << folder;
    }
    // File names with a folder part, a prefix, .., a line break, or no text at all are refused,
    // and the default /metrics.txt stays.
    for (char const* name : {"../m.txt", "a/b.txt", "", "user:m.txt", "..", "x\ny"}) {
        Set("outputfile", name);
        EXPECT_EQ(handler->GetGameData().mOutputFile, str("/metrics.txt")) << name;
    }
    Set("begin-status", "s");
    Set("end-status", "");
    // None of the refused settings created anything in either folder, not even for the status
    // block.
    EXPECT_TRUE(fs::is_empty(root / "outside"));
    EXPECT_TRUE(fs::is_empty(root / "user"));

    // Accepted folders come back in prefix form. The prefix is lower-cased, a leading slash is
    // dropped, and an absolute path inside the user folder becomes user: plus its relative part.
    struct Accepted { std::string folder; char const* path; } const accepted[] = {
        {"user:", "user:metrics.txt"},       {"USER:", "user:metrics.txt"},
        {"user:/a/b/", "user:a/b/metrics.txt"}, {"common:c", "common:c/metrics.txt"},
        {inside, "user:sub/metrics.txt"},    {(root / "user").string(), "user:metrics.txt"},
    };
    for (auto const& a : accepted) {
        Set("userdatadir", a.folder.c_str());
        EXPECT_EQ(handler->GetGameData().mOutputPath, str(a.path)) << a.folder;
    }
    Set("userdatadir", "user:");
    Set("outputfile", "m2.txt");
    EXPECT_EQ(handler->GetGameData().mOutputPath, str("user:m2.txt"));
    // A leading slash on the file name is dropped: /m3.txt gives user:m3.txt.
    Set("outputfile", "/m3.txt");
    EXPECT_EQ(handler->GetGameData().mOutputPath, str("user:m3.txt"));
}

TEST_F(MetricsTest, SessionBlocksAreWrittenAtShutdownInNameOrderWithTheTimeFile) {
    WriteTimeFile(0x01020304);
    Set("userdatadir", "user:");
    Set("begin-session", "zeta");
    Set("add-value", "z");
    Set("end-session", "");
    Set("begin-session", "alpha");
    Set("add-state", "level");
    Set("end-session", "");
    Set("begin-session", "zeta");  // re-opened: appends
    Set("add-value", "zz");
    Set("end-session", "");
    Set("level", "4");
    Set("begin-status", "open at exit");  // left open: dropped
    gNow += 0x100;
    TGameState::Shutdown();
    // At shutdown, session blocks are written sorted by name, alpha before zeta. alpha's add-state
    // reads level at that time, 4, and the re-opened zeta holds both of its values.
    EXPECT_EQ(ReadText(User("metrics.txt")), Line("alpha", ",4") + Line("zeta", ",\"z\",\"zz\""));
    // 0x01020304 ms of earlier play plus the 0x100 ms of this run give 0x01020404, stored
    // little-endian as 04 04 02 01.
    EXPECT_EQ(ReadText(User("time.dat")), std::string("\x04\x04\x02\x01", 4));
    EXPECT_FALSE(fs::exists(User("time.dat.tmp")));
}

TEST_F(MetricsTest, MuteInsideABlockIsConsumedAndEndKeysOutsideAreMirrored) {
    struct TVolume : TMasterVolume {
        float GetVolume() override { return 0.5f; }
        void SetVolume(float v) override { last = v; }
        float last = -1.0f;
    } volume;
    TMasterVolume::Install(&volume);
    Set("userdatadir", "user:");
    Set("begin-status", "s");
    // mute inside a block is consumed by the handler, so the volume is never set, yet the store's
    // table still holds 1.
    Set("mute", "1");
    Set("end-status", "");
    EXPECT_EQ(volume.last, -1.0f);
    EXPECT_EQ(store->GetState(str("mute")), str("1"));
    Set("end-game", "yes");  // idle: a plain key
    Set("begin-status", "after");
    Set("add-state", "end-game");
    Set("add-state", "mute");
    Set("end-status", "");
    // The first status line has no fields. end-game outside a block was mirrored as a plain key,
    // while the consumed mute never was, so it writes empty.
    EXPECT_EQ(ReadText(User("metrics.txt")), Line("s", "") + Line("after", ",\"yes\",\"\""));
}
