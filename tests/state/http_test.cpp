// The simple HTTP client against a server of the test's own on 127.0.0.1.
#include <chrono>
#include <string>
#include <thread>

#include "nblib/state/simplehttp.h"
#include "tests/state/statetest.h"
#include "tests/support/httpserver.h"

using namespace statetest;
using nbtest::THttpReply;
using nbtest::THttpTestServer;

namespace {

// Tests TSimpleHttp against an in-process HTTP server on the loopback address, with short limits
// so failing cases end within a few seconds. Short supplies those limits. Finish polls the status
// every 10 ms, as a game loop would. The fixture's TearDown waits for every background request to
// end, so no request thread outlives a test. The cases cover argument encoding, the exact GET and
// POST sent, the status reported for replies and failures, refused URLs, writing a body to a file,
// and releasing or destroying a request mid-flight.
THttpLimits Short() {
    THttpLimits limits;
    limits.connectMs = 1000;
    limits.totalMs = 1500;
    limits.maxBody = 4096;
    return limits;
}

// Polls as the game does; bounded by the request's own limits.
int Finish(TSimpleHttp& http) {
    // Stops as soon as the status leaves kRunning, or after 400 sleeps of 10 ms, and returns
    // whatever the status is by then.
    for (int i = 0; i < 400 && http.GetStatus() == TSimpleHttp::kRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return http.GetStatus();
}

// Waits, up to about four seconds, for the count of live background requests to reach zero; that
// count includes requests whose object was re-initialised or destroyed.
void WaitForThreads() {
    for (int i = 0; i < 400 && TSimpleHttp::ActiveRequests() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class HttpTest : public StateTest {
protected:
    void TearDown() override {
        WaitForThreads();
        // A count left here means a request thread outlived its test.
        EXPECT_EQ(TSimpleHttp::ActiveRequests(), 0);
        StateTest::TearDown();
    }
};

} // namespace

TEST_F(HttpTest, ArgumentsAreEncodedAsFormText) {
    TSimpleHttp http;
    // With POST off, the arguments start with ?, ready for the query string.
    http.Init("http://127.0.0.1/x", false);
    http.AddArg("a", "1");
    http.AddArg("b", "x y");
    // Keys are not encoded at all. In values, letters, digits, non-ASCII bytes and ~*!'()-._ stay
    // as they are, % becomes %25 and a space becomes %20. A null value is written as empty.
    http.AddArg("n=&", "~*\xc3\xa9!'()-._%");
    http.AddArg("null", nullptr);
    http.AddArg("all", " \"#$%&+,/:;<=>?@[\\]^`{|}");
    EXPECT_EQ(http.GetArgs(), str("?a=1&b=x%20y&n=&=~*\xc3\xa9!'()-._%25&null=&all="
                                  "%20%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"));
    // Init with POST on starts a fresh list that has no leading ?, ready to be the form body.
    http.Init("http://127.0.0.1/x", true);
    http.AddArg("a", "1");
    http.AddArg("b", "x y");
    EXPECT_EQ(http.GetArgs(), str("a=1&b=x%20y"));
}

TEST_F(HttpTest, GetAndPostSendExactlyWhatWasBuilt) {
    THttpTestServer server;
    TSimpleHttp http;
    http.SetLimits(Short());
    http.Init(server.Url("/path").c_str(), false);
    http.AddArg("a", "1");
    http.AddArg("b", "x y");
    http.DoRequest(0);
    EXPECT_EQ(Finish(http), TSimpleHttp::kDone);
    EXPECT_EQ(http.GetBody(), std::vector<char>({'x', 'x'}));

    http.Init(server.Url("/form").c_str(), true);
    http.AddArg("a", "1");
    // The CR LF in the value is sent as is, so the body is the 11 bytes of a=1&b=x%20y plus two
    // more: 13.
    http.AddArg("b", "x y\r\n");
    http.DoRequest(0);
    EXPECT_EQ(Finish(http), TSimpleHttp::kDone);

    auto const requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/path?a=1&b=x%20y");
    EXPECT_EQ(requests[0].Header("User-Agent"), "nblib/Mac");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/form");
    EXPECT_EQ(requests[1].body, "a=1&b=x%20y\r\n");
    EXPECT_EQ(requests[1].Header("Content-Length"), "13");
    EXPECT_EQ(requests[1].Header("User-Agent"), "nblib/Mac");
}

TEST_F(HttpTest, StatusReportsTheOutcome) {
    THttpTestServer server;
    // 200 and 204 end as kDone. A 500, a 404, an unfollowed 302, a body over the 4096-byte cap, a
    // reply slower than the 1500 ms total and a silent server all end as kError.
    struct Case { char const* what; THttpReply reply; int status; } const cases[] = {
        {"200", {200, 0, 10, false}, TSimpleHttp::kDone},
        {"204", {204, 0, 0, false}, TSimpleHttp::kDone},
        {"500", {500, 0, 10, false}, TSimpleHttp::kError},
        {"404", {404, 0, 0, false}, TSimpleHttp::kError},
        {"redirect is not followed", {302, 0, 0, false}, TSimpleHttp::kError},
        {"body over the cap", {200, 0, 5000, false}, TSimpleHttp::kError},
        {"slower than the limit", {200, 2500, 2, false}, TSimpleHttp::kError},
        {"never answers", {200, 0, 0, true}, TSimpleHttp::kError},
    };
    for (auto const& c : cases) {
        server.SetReply(c.reply);
        TSimpleHttp http;
        http.SetLimits(Short());
        http.Init(server.Url("/s").c_str(), false);
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kError) << "no request yet";
        auto const start = std::chrono::steady_clock::now();
        http.DoRequest(0);
        EXPECT_EQ(Finish(http), c.status) << c.what;
        // Each case must end within 3 s, so the slow and silent ones are ended by the request's
        // own limits, not by Finish giving up.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000)) << c.what;
    }
}

TEST_F(HttpTest, RefusedAndUnreachableURLs) {
    int port;
    {
        THttpTestServer closed;
        // The server is destroyed at the end of this block, so connecting to its port is refused.
        port = closed.Port();
    }
    std::string const down = "http://127.0.0.1:" + std::to_string(port) + "/";
    // A refused port, the ftp and file schemes, a space or a CR LF in the URL, and an empty URL
    // all end as kError.
    for (std::string url : {down, std::string("ftp://127.0.0.1/"), std::string("file:///etc/passwd"),
                            std::string("http://127.0.0.1/a b"), std::string("http://127.0.0.1/a\r\nX: y"),
                            std::string("")}) {
        TSimpleHttp http;
        http.SetLimits(Short());
        http.Init(url.c_str(), false);
        http.DoRequest(0);
        EXPECT_EQ(Finish(http), TSimpleHttp::kError) << url;
    }
}

TEST_F(HttpTest, BodyGoesToAnOutputFile) {
    THttpTestServer server({200, 0, 300, false});
    TSimpleHttp http;
    http.SetLimits(Short());
    // The third argument names an output file in the user folder, and the 300-byte body is written
    // there.
    http.Init(server.Url("/f").c_str(), false, "user:body.bin");
    http.DoRequest(0);
    EXPECT_EQ(Finish(http), TSimpleHttp::kDone);
    EXPECT_EQ(ReadText(User("body.bin")), std::string(300, 'x'));

    http.Init(server.Url("/f").c_str(), false, "user:../escape.bin");
    http.DoRequest(0);
    // A path that leaves the user folder fails at once as kOutputFailed, before any request is
    // sent, so the server still counts one request.
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kOutputFailed);
    EXPECT_EQ(server.Requests().size(), 1u) << "no transfer without the file";
}

TEST_F(HttpTest, ReleaseAndDestructionMidRequest) {
    THttpTestServer server({200, 0, 0, true});
    {
        TSimpleHttp http;
        THttpLimits limits = Short();
        // A 60 s total keeps the first request waiting on the silent server, so only its release
        // can end it.
        limits.totalMs = 60000;
        http.SetLimits(limits);
        http.Init(server.Url("/one").c_str(), false);
        http.DoRequest(0);
        ASSERT_TRUE(server.WaitForRequests(1, 2000));
        // A second request releases the first, which aborts and frees itself.
        http.Init(server.Url("/two").c_str(), true);
        http.AddArg("k", "v");
        http.DoRequest(0);
        ASSERT_TRUE(server.WaitForRequests(2, 2000));
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kRunning);
        // Destroyed while the second still waits for its answer.
    }
    auto const start = std::chrono::steady_clock::now();
    WaitForThreads();
    EXPECT_EQ(TSimpleHttp::ActiveRequests(), 0);
    // The threads end well within 3 s of destruction, far under the 60 s limit, so destruction
    // aborts them rather than waiting them out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}
