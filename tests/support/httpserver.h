// A small HTTP server for the HTTP client's tests, on 127.0.0.1 and a port
// the system picks. It answers one connection at a time: it records the
// request, then replies with the status, delay and body size set, or never
// answers at all. It stops by itself when destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nbtest {

struct THttpRequest {
    std::string method;
    std::string target;
    std::vector<std::string> headers;  // "Name: value", as received
    std::string body;
    // The value of the first header of that name (case-insensitive).
    std::string Header(std::string const& name) const;
};

struct THttpReply {
    int status = 200;
    int delayMs = 0;
    std::size_t bodySize = 2;
    bool silent = false;  // read the request, never answer
};

class THttpTestServer {
public:
    explicit THttpTestServer(THttpReply reply = THttpReply());
    ~THttpTestServer();
    THttpTestServer(THttpTestServer const&) = delete;
    THttpTestServer& operator=(THttpTestServer const&) = delete;

    int Port() const { return mPort; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(std::string const& path) const;
    void SetReply(THttpReply const& reply);
    std::vector<THttpRequest> Requests() const;
    // Waits (bounded) until n requests were recorded.
    bool WaitForRequests(std::size_t n, int timeoutMs) const;

private:
    void Serve();
    void Handle(int connection);
    bool Stopping() const { return mStop.load(); }

    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    mutable std::mutex mLock;
    mutable std::condition_variable mRecorded;
    THttpReply mReply;
    std::vector<THttpRequest> mRequests;
    std::thread mThread;
};

} // namespace nbtest
