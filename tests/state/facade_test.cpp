// The store inside the running engine: the window script's SetState reaches
// it, and at exit the session lines are written before the metrics go out.
#include "nblib/files/file.h"
#include "nblib/platform/entry.h"
#include "nblib/platform/platform.h"
#include "nblib/script/script.h"
#include "nblib/state/gamestate.h"
#include "nblib/state/gamestateseams.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowscriptlink.h"
#include "nblib/window/windowscriptseams.h"
#include "nblib/window/windowseams.h"
#include "tests/platform/platform_fakes.h"
#include "tests/support/httpserver.h"

using namespace platformtest;

namespace {

// Runs the whole engine entry point with a fake event source, plus a settings asset that turns
// metrics posting on and points it at a local test server, to check the game-state store end to
// end. The combined seams object is installed before the run and removed after it. Inside the run,
// a Lua string drives SetState through the window script. Once the run returns, the test checks
// three things: the store instance is gone, exactly one metrics post arrived, and the expected
// files are left in the user folder.
class TFacadeSeams : public TWindowSeams, public TWindowScriptSeams, public TGameStateSeams {};

std::function<void(TPlatform*)> gBody;

// The entry point is handed this plain function, which cannot carry captures, so it forwards to
// the lambda stored in gBody.
void Body(TPlatform* platform, char const*) {
    gBody(platform);
}

} // namespace

TEST(GameStateFacade, ScriptsWriteThroughTheStoreAndExitPostsTheSessionLines) {
    TempFolders folders;
    nbtest::THttpTestServer server;
    TFacadeSeams seams;
    TEngineSeams::Install(&seams);
    folders.WriteAsset("settings.xml", "<settings><postmetrics>1</postmetrics><site>127.0.0.1:" +
                                           std::to_string(server.Port()) +
                                           "</site><nbgamehandle>emberwick</nbgamehandle></settings>");
    std::string userDir;
    gBody = [&](TPlatform* platform) {
        TScript* script = platform->GetWindowManager()->GetScript()->GetScript();
        // The script increments count twice, so the session block that add-state builds records 2.
        // end-session only closes the block; the line goes out with the exit post.
        ASSERT_EQ(script->DoLuaString(str("SetState(kMute, 1); SetState('++count'); SetState('++count');"
                                          "SetState('userdatadir', 'user:');"
                                          "SetState('begin-session', 'session'); SetState('add-state', 'count');"
                                          "SetState('end-session', 1);"
                                          "gMuted = tostring(QueryMuteGame()); gCount = GetState('count')")),
                  0);
        EXPECT_EQ(script->GetGlobalString(str("gMuted")), str("true"));
        EXPECT_EQ(script->GetGlobalString(str("gCount")), str("2"));
        // Saved for after the run, because the metrics and time files are only checked once the
        // engine has exited.
        userDir = TFile::mUserDir.c_str();
    };
    FakeEventSource::Log log;
    char arg0[] = "emberwick";
    char* argv[] = {arg0, nullptr};
    NimbrelExecWith(1, argv, &Body, false, std::make_unique<FakeEventSource>(&log));
    TEngineSeams::Install(nullptr);

    EXPECT_EQ(TGameState::GetInstance(), nullptr);
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string const& body = requests[0].body;
    std::string const head = "game=emberwick&game_version=";
    EXPECT_EQ(body.compare(0, head.size(), head), 0) << body;
    EXPECT_NE(body.find("&game_variant=macintosh&guid="), std::string::npos) << body;
    EXPECT_NE(body.find("&game_data=session%2CThe%20current%20date%2Ftime%20is%3A%20"), std::string::npos) << body;
    // The session's one field is count, 2, so the encoded line ends with an escaped comma, the 2,
    // and a raw CR LF: six characters.
    EXPECT_EQ(body.substr(body.size() - 6), "%2C2\r\n") << body;
    ASSERT_FALSE(userDir.empty());
    // The post succeeded, so metrics.txt is gone, while time.dat holds the four-byte play time.
    EXPECT_FALSE(fs::exists(fs::path(userDir) / "metrics.txt")) << "posted and removed";
    EXPECT_EQ(fs::file_size(fs::path(userDir) / "time.dat"), 4u);
    TGameState::Reopen();
}
