/*
 * Runs the test server's accept loop on a thread of its own. The constructor binds a loopback
 * listener on a port the system picks and starts Serve. Serve polls every 20 ms so it sees the
 * destructor's stop flag, and passes each accepted connection to Handle, one at a time. Handle
 * reads the request, records it under mLock and wakes WaitForRequests through mRecorded. It then
 * holds the reply for the set delay, or until stop or hangup when silent, before writing a status
 * line and a body of 'x' bytes.
 */
#include "tests/support/httpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace nbtest {

namespace {

// Waits up to ms for the socket to be readable.
bool Readable(int fd, int ms) {
    // A poll error (-1) or a timeout both count as not readable.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Loops because send may write only part of the data, and gives up quietly on an error or a zero
// return; MSG_NOSIGNAL keeps a peer that hung up from raising SIGPIPE in the test process.
void SendAll(int fd, std::string const& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t const n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

} // namespace

std::string THttpRequest::Header(std::string const& name) const {
    for (std::string const& line : headers) {
        // Matches only when the character right after the name is the colon, so "Content-Length"
        // does not match "Content-Length2: 5", while "Host" does match "host: x" through the
        // case-insensitive compare.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            ::strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            // Skips the spaces after the colon, so "Host:  a" yields "a"; "Host:" yields an empty
            // string, the same as a missing header.
            size_t start = name.size() + 1;
            while (start < line.size() && line[start] == ' ') ++start;
            return line.substr(start);
        }
    }
    return std::string();
}

THttpTestServer::THttpTestServer(THttpReply reply) : mReply(reply) {
    mListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // Any setup failure aborts the whole test process, so a constructed server always has a
    // listening socket and a real port.
    if (mListen < 0 || ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListen, 8) != 0 || ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        std::abort();
    mPort = ntohs(address.sin_port);
    // The thread starts last, after mListen and mPort are set, because Serve reads mListen at
    // once.
    mThread = std::thread(&THttpTestServer::Serve, this);
}

THttpTestServer::~THttpTestServer() {
    // The thread only notices the flag at its next poll, so the join can take up to 20 ms, or
    // about 2 s while a request is still being read.
    mStop = true;
    mThread.join();
    ::close(mListen);
}

std::string THttpTestServer::Url(std::string const& path) const {
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

void THttpTestServer::SetReply(THttpReply const& reply) {
    std::lock_guard<std::mutex> hold(mLock);
    mReply = reply;
}

std::vector<THttpRequest> THttpTestServer::Requests() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mRequests;
}

bool THttpTestServer::WaitForRequests(std::size_t n, int timeoutMs) const {
    std::unique_lock<std::mutex> hold(mLock);
    // The predicate guards against spurious wakeups; the result is false if fewer than n requests
    // were recorded when the timeout ran out.
    return mRecorded.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return mRequests.size() >= n; });
}

void THttpTestServer::Serve() {
    while (!Stopping()) {
        // A bounded poll keeps the loop checking Stopping instead of blocking in accept.
        if (!Readable(mListen, 20)) continue;
        int const connection = ::accept(mListen, nullptr, nullptr);
        if (connection < 0) continue;
        // A second client waits in the listen backlog of 8 until this connection is handled and
        // closed.
        Handle(connection);
        ::close(connection);
    }
}

void THttpTestServer::Handle(int connection) {
    // Reads the head, then as much body as Content-Length says; a client
    // that stops sending for 2 s ends the read.
    std::string data;
    size_t headEnd = std::string::npos;
    size_t want = 0;
    char chunk[4096];
    for (;;) {
        // Done once the head through its blank line and Content-Length body bytes are in; with the
        // blank line starting at index 100 and Content-Length 5, 100 + 4 + 5 = 109 bytes are
        // needed.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + want) break;
        if (Stopping() || !Readable(connection, 2000)) break;
        ssize_t const n = ::recv(connection, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        data.append(chunk, static_cast<size_t>(n));
        // The headers are parsed once, as soon as the blank line appears, only to learn
        // Content-Length; a missing or non-numeric value gives 0.
        if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
            THttpRequest probe;
            // Starts after the request line.
            size_t start = data.find("\r\n") + 2;
            while (start < headEnd) {
                size_t const end = data.find("\r\n", start);
                probe.headers.push_back(data.substr(start, end - start));
                start = end + 2;
            }
            want = std::strtoul(probe.Header("Content-Length").c_str(), nullptr, 10);
        }
    }
    // A client that closes or stalls before the blank line gets nothing recorded and no reply.
    if (headEnd == std::string::npos) return;

    THttpRequest request;
    std::string const line = data.substr(0, data.find("\r\n"));
    size_t const space1 = line.find(' ');
    size_t const space2 = line.find(' ', space1 + 1);
    request.method = line.substr(0, space1);
    request.target = line.substr(space1 + 1, space2 - space1 - 1);
    size_t start = line.size() + 2;
    while (start < headEnd) {
        size_t const end = data.find("\r\n", start);
        request.headers.push_back(data.substr(start, end - start));
        start = end + 2;
    }
    // All bytes read after the blank line become the body.
    request.body = data.substr(headEnd + 4);

    THttpReply reply;
    {
        std::lock_guard<std::mutex> hold(mLock);
        mRequests.push_back(request);
        // The reply is copied under the lock, so a SetReply during this request's delay affects
        // only later requests.
        reply = mReply;
    }
    mRecorded.notify_all();

    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
    // A silent reply waits until stop or hangup; otherwise the loop runs until delayMs has passed,
    // polling every 10 ms.
    while (!Stopping() && (reply.silent || std::chrono::steady_clock::now() < until)) {
        // Also notices a client that hung up.
        if (Readable(connection, 10)) {
            ssize_t const n = ::recv(connection, chunk, sizeof chunk, 0);
            // Bytes the client sends meanwhile are read and dropped; n <= 0 means it hung up, so
            // nothing is sent.
            if (n <= 0) return;
        }
    }
    if (Stopping()) return;
    // Connection: close matches Serve closing the socket after each request.
    std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nContent-Length: " +
                         std::to_string(reply.bodySize) + "\r\nConnection: close\r\n\r\n";
    SendAll(connection, answer);
    // bodySize bytes of 'x', the same count the Content-Length above announced.
    std::string const body(reply.bodySize, 'x');
    SendAll(connection, body);
}

} // namespace nbtest
