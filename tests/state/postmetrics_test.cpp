// The exit-metrics post: what is sent, where, and what is left of the file.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "nblib/state/postmetrics.h"
#include "tests/state/statetest.h"
#include "tests/support/httpserver.h"

using namespace statetest;
using nbtest::THttpReply;
using nbtest::THttpTestServer;

namespace {

// Tests PostMetrics, which sends the user folder's metrics.txt to the configured site at exit. A
// local test server answers, and the limits are a 1 s connect and 1.5 s in total. Configure fills
// in the site, game handle, version and computer id in TConfig. Lines builds records of about 100
// bytes, each with a bare line feed inside. The cases check the exact POST body and URL, empty
// settings, a missing file, a 64 KB cap on one post, failures that keep the file, and which site
// values turn posting off or choose http or https.
class PostTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        limits.connectMs = 1000;
        limits.totalMs = 1500;
    }
    void Configure(THttpTestServer const& server) {
        // site is a bare host and port; a loopback address like this one makes the post plain
        // http.
        TConfig::SetConfig(str("site"), str(("127.0.0.1:" + std::to_string(server.Port())).c_str()));
        TConfig::SetConfig(str("nbgamehandle"), str("emberwick"));
        TConfig::SetConfig(str("version"), str("1.0 b"));
        TConfig::SetConfig(str("computerid"), str("ab:cd"));
    }
    // Lines of about 100 bytes, each with a time stamp's bare line feed.
    static std::string Lines(int count, char tag) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::string(1, tag) + std::to_string(i) + ",The current date/time is: x\n" +
                    std::string(60, tag) + "\r\n";
        return text;
    }
    THttpLimits limits;
};

} // namespace

TEST_F(PostTest, SendsTheFiveArgumentsInOrderAndRemovesTheFile) {
    THttpTestServer server;
    Configure(server);
    WriteText(User("metrics.txt"), "level,The current date/time is: Mon\n,42\r\n");
    // The call returns only after the post has ended, so the server's log and the file can be
    // checked straight away.
    PostMetrics(limits);
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/servlet/exitStats");
    EXPECT_EQ(requests[0].Header("User-Agent"), "nblib/Mac");
    // Each value is form-encoded, with a space as %20 and a colon as %3A, but the line breaks
    // inside game_data go out raw.
    EXPECT_EQ(requests[0].body, "game=emberwick&game_version=1.0%20b&game_variant=macintosh&guid=ab%3Acd"
                                "&game_data=level%2CThe%20current%20date%2Ftime%20is%3A%20Mon\n%2C42\r\n");
    EXPECT_FALSE(fs::exists(User("metrics.txt")));
}

TEST_F(PostTest, MissingSettingsAreSentEmpty) {
    THttpTestServer server;
    // Only the site is set, so game, version and guid go empty while game_variant is still
    // macintosh.
    TConfig::SetConfig(str("site"), str(("localhost:" + std::to_string(server.Port())).c_str()));
    WriteText(User("metrics.txt"), "a\r\n");
    PostMetrics(limits);
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "game=&game_version=&game_variant=macintosh&guid=&game_data=a\r\n");
}

TEST_F(PostTest, NoFileOrAnEmptyOneSendsNothing) {
    THttpTestServer server;
    Configure(server);
    // Neither a missing file nor an empty one sends anything, and the empty file is left in place.
    PostMetrics(limits);
    WriteText(User("metrics.txt"), "");
    PostMetrics(limits);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(fs::exists(User("metrics.txt")));
}

TEST_F(PostTest, LargeFileSendsWholeLinesWithin64KAndKeepsTheRest) {
    THttpTestServer server;
    Configure(server);
    std::string const text = Lines(740, 'a');  // about 70,000 bytes
    ASSERT_GT(text.size(), 69000u);
    WriteText(User("metrics.txt"), text);
    PostMetrics(limits);
    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string const& body = requests[0].body;
    std::string const sent = body.substr(body.find("game_data=") + 10);
    // Each line is 95 bytes unencoded; the comma and spaces grow in the body.
    size_t cut = text.rfind("\r\n", 65536 - 2) + 2;
    ASSERT_LE(cut, 65536u);
    std::string rest = ReadText(User("metrics.txt"));
    EXPECT_EQ(rest, text.substr(cut));
    EXPECT_EQ(sent.substr(sent.size() - 2), "\r\n");
    // Counting CRs checks that the post held exactly the lines before the cut.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\r'), std::count(text.begin(), text.begin() + cut, '\r'));
    // The next exit sends the rest and the file goes.
    PostMetrics(limits);
    EXPECT_FALSE(fs::exists(User("metrics.txt")));
    ASSERT_EQ(server.Requests().size(), 2u);
}

TEST_F(PostTest, FailuresKeepTheFileAndEndInTime) {
    int closedPort;
    {
        THttpTestServer closed;
        closedPort = closed.Port();
    }
    std::string const text = Lines(3, 'b');
    struct Case { char const* what; bool down; THttpReply reply; } const cases[] = {
        {"server down", true, {}},
        {"500", false, {500, 0, 10, false}},
        {"silent server", false, {200, 0, 0, true}},
    };
    // A refused connection, a 500 and a silent server each leave the file unchanged, byte for
    // byte, and return within 4 s under the 1.5 s total limit.
    for (auto const& c : cases) {
        THttpTestServer server(c.reply);
        Configure(server);
        if (c.down) TConfig::SetConfig(str("site"), str(("127.0.0.1:" + std::to_string(closedPort)).c_str()));
        WriteText(User("metrics.txt"), text);
        auto const start = std::chrono::steady_clock::now();
        PostMetrics(limits);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000)) << c.what;
        EXPECT_EQ(ReadText(User("metrics.txt")), text) << c.what;
    }
}

TEST_F(PostTest, OffUnlessTheSiteIsAPlainHost) {
    THttpTestServer server;
    WriteText(User("metrics.txt"), "a\r\n");
    // A scheme, a path, an empty or out-of-range port, a space, user info, a stray character after
    // the port, a leading dot or [::2] each turn posting off, and the file stays.
    for (char const* site : {"", "http://127.0.0.1", "127.0.0.1/x", "127.0.0.1:", "127.0.0.1:99999", "a b",
                             "user@127.0.0.1", "127.0.0.1:80x", ".host", "[::2]"}) {
        TConfig::SetConfig(str("site"), str(site));
        PostMetrics(limits);
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(fs::exists(User("metrics.txt")));

    struct Url { char const* site; char const* url; } const urls[] = {
        {"metrics.example.org", "https://metrics.example.org/servlet/exitStats"},
        {"metrics.example.org:8443", "https://metrics.example.org:8443/servlet/exitStats"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080/servlet/exitStats"},
        {"localhost", "http://localhost/servlet/exitStats"},
        {"[::1]:81", "http://[::1]:81/servlet/exitStats"},
        {"10.0.0.1", "https://10.0.0.1/servlet/exitStats"},
        {"127.255.3.4:9", "http://127.255.3.4:9/servlet/exitStats"},
        // Only a dotted 127.0.0.0/8 address is loopback, not a name that starts like one.
        {"127.example.net", "https://127.example.net/servlet/exitStats"},
        {"127.0.0.1.example.net", "https://127.0.0.1.example.net/servlet/exitStats"},
        {"127.0.0", "https://127.0.0/servlet/exitStats"},
        {"127.0.0.256", "https://127.0.0.256/servlet/exitStats"},
        {"127.00.0.1", "https://127.00.0.1/servlet/exitStats"},
        {"127.0.0.1.", "https://127.0.0.1./servlet/exitStats"},
        {"localhost.example.net", "https://localhost.example.net/servlet/exitStats"},
    };
    for (auto const& u : urls) EXPECT_EQ(nbMetricsPostURL(str(u.site)), str(u.url)) << u.site;
}
