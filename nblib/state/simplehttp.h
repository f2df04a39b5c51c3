// One HTTP request at a time, GET or POST, with form-style arguments. The
// transfer runs on a worker thread (libcurl); the owner polls GetStatus,
// which never blocks. The request's state is shared between the owner and
// the thread, so letting go of a request never frees what the thread still
// uses: a released request aborts and frees itself.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "nblib/base/str.h"

struct THttpData;

// Bounds of one request. A body larger than maxBody ends it in an error.
struct THttpLimits {
    long connectMs = 5000;
    long totalMs = 15000;
    std::size_t maxBody = 1u << 20;
};

class TSimpleHttp {
public:
    enum EStatus { kRunning = 0, kDone = 1, kError = 2, kOutputFailed = 3 };
    static constexpr char const* kUserAgent = "nblib/Mac";

    TSimpleHttp();
    virtual ~TSimpleHttp();
    TSimpleHttp(TSimpleHttp const&) = delete;
    TSimpleHttp& operator=(TSimpleHttp const&) = delete;

    // outputFile null or empty keeps the body in memory.
    void Init(char const* url, bool post, char const* outputFile = nullptr);
    void AddArg(char const* name, char const* value);
    void SetLimits(THttpLimits const& limits) { mLimits = limits; }
    void DoRequest(int unused = 0);
    // kRunning, then one of the others for good; kError without a request.
    int GetStatus() const;
    // The body received in memory, once the request is done.
    std::vector<char> GetBody() const;
    // The argument text as it stands ("?a=1&b=x%20y" for a GET).
    str const& GetArgs() const { return mArgs; }

    // Requests whose threads have not finished (tests wait for 0).
    static int ActiveRequests();

private:
    void Release();

    str mURL;
    str mArgs;
    str mOutputFile;
    bool mFirstArg;
    bool mPost;
    THttpLimits mLimits;
    std::shared_ptr<THttpData> mRequest;
};
