/*
 * Runs one HTTP request per DoRequest on a detached thread through libcurl. DoRequest copies the
 * URL, body and limits into a shared THttpData, and the thread holds its own reference to it.
 * Releasing or reissuing only sets mReleased, which makes the write and progress callbacks abort
 * the transfer, while the data lives on until the thread drops its reference. The thread stores
 * the final status last, and GetBody hands out the buffer only after that. gActive counts threads
 * started and not yet finished.
 */
#include "nblib/state/simplehttp.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "nblib/files/file.h"

// Everything the request thread touches. The owner reads mStatus, and the
// body once mStatus is final; the thread writes them before publishing the
// status.
struct THttpData {
    // For a GET this already holds the argument text.
    std::string mURL;
    std::string mBody;
    bool mPost = false;
    THttpLimits mLimits;
    // Opened on the owner's thread and closed by the worker before it publishes the status.
    std::unique_ptr<TFile> mOutput;
    // Never grows beyond mLimits.maxBody.
    std::vector<char> mBuffer;
    std::atomic<bool> mReleased{false};
    std::atomic<int> mStatus{TSimpleHttp::kRunning};
};

namespace {

std::atomic<int> gActive{0};

// The characters that travel as %XX in an argument value.
bool Escaped(unsigned char c) {
    // strchr also finds the terminating zero, hence the c != 0 test. Example: "x y/" travels as
    // "x%20y%2F".
    return std::strchr(" \"#$%&+,/:;<=>?@[\\]^`{|}", c) != nullptr && c != 0;
}

// An URL with a space or a control character in it is refused: it would
// mean something else to the server than to us.
bool SafeURL(std::string const& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    // The scheme test is case-sensitive.
    return url.compare(0, 7, "http://") == 0 || url.compare(0, 8, "https://") == 0;
}

// Returning fewer bytes than given makes libcurl fail the transfer, so a release, a short file
// write or a body beyond maxBody ends in kError.
size_t ReceiveBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<THttpData*>(user);
    size_t const n = size * count;
    if (request->mReleased) return 0;
    if (request->mOutput) return request->mOutput->Write(data, n) == n ? n : 0;
    if (request->mBuffer.size() + n > request->mLimits.maxBody) return 0;
    request->mBuffer.insert(request->mBuffer.end(), data, data + n);
    return n;
}

// libcurl calls this during the transfer even when no data arrives, so a released request stops
// while it waits.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Non-zero aborts the transfer.
    return static_cast<THttpData*>(user)->mReleased ? 1 : 0;
}

void Run(std::shared_ptr<THttpData> request) {
    // Starts as kError, so a failed curl_easy_init or any failure below reports kError.
    int status = TSimpleHttp::kError;
    CURL* curl = curl_easy_init();
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, request->mURL.c_str());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, TSimpleHttp::kUserAgent);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // Without NOSIGNAL libcurl may use signals for its timeouts, which a worker thread must
        // not take.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request->mLimits.connectMs);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request->mLimits.totalMs);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ReceiveBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, request.get());
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, request.get());
        struct curl_slist* headers = nullptr;
        if (request->mPost) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->mBody.size()));
            // libcurl does not copy POSTFIELDS; the body stays alive through the thread's
            // reference until curl_easy_perform returns.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request->mBody.data());
            // The body goes at once, without an "Expect: 100-continue" wait.
            headers = curl_slist_append(nullptr, "Expect:");
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        CURLcode const result = curl_easy_perform(curl);
        long code = 0;
        // code stays 0 when no answer came.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        // Done means the server took it: a 2xx answer, the body complete.
        if (result == CURLE_OK && code >= 200 && code < 300) status = TSimpleHttp::kDone;
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    // The file is closed before the status is published, so the owner that sees kDone finds the
    // whole file written.
    request->mOutput.reset();
    request->mStatus.store(status);
    // The reference is dropped before the count falls, so no worker still holds the data once
    // ActiveRequests reads 0.
    request.reset();
    --gActive;
}

void GlobalInit() {
    // Once, on the thread that makes the first client (the main thread).
    static std::once_flag once;
    // curl_global_init must not run while other threads use libcurl, so it runs once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

TSimpleHttp::TSimpleHttp() : mFirstArg(true), mPost(false) {
    GlobalInit();
}

TSimpleHttp::~TSimpleHttp() {
    Release();
}

int TSimpleHttp::ActiveRequests() {
    return gActive.load();
}

void TSimpleHttp::Release() {
    if (mRequest) mRequest->mReleased = true;
    // The thread keeps its own reference, so the data outlives this reset.
    mRequest.reset();
}

void TSimpleHttp::Init(char const* url, bool post, char const* outputFile) {
    // Any earlier request is aborted; GetStatus reports kError until DoRequest.
    Release();
    mURL = str(url ? url : "");
    mOutputFile = str(outputFile ? outputFile : "");
    mPost = post;
    mArgs = str();
    mFirstArg = true;
}

void TSimpleHttp::AddArg(char const* name, char const* value) {
    // Only a GET's first argument gets '?'. Names are not escaped. Example for a POST:
    // "a=1&b=x%20y".
    if (!mFirstArg)
        mArgs += '&';
    else if (!mPost)
        mArgs += '?';
    mArgs += str(name ? name : "");
    mArgs += '=';
    static char const kHex[] = "0123456789ABCDEF";
    for (char const* p = value; p && *p; ++p) {
        unsigned char const c = static_cast<unsigned char>(*p);
        if (Escaped(c)) {
            mArgs += '%';
            mArgs += kHex[c >> 4];
            mArgs += kHex[c & 15];
        } else {
            mArgs += static_cast<char>(c);
        }
    }
    mFirstArg = false;
}

void TSimpleHttp::DoRequest(int) {
    // A request still running is aborted before the new one starts.
    Release();
    auto request = std::make_shared<THttpData>();
    request->mPost = mPost;
    request->mLimits = mLimits;
    request->mURL = mPost ? std::string(mURL.c_str()) : std::string(mURL.c_str()) + mArgs.c_str();
    if (mPost) request->mBody.assign(mArgs.c_str(), mArgs.length());
    // Stored before the checks below, so GetStatus reports their failure.
    mRequest = request;
    if (mOutputFile.length() > 0) {
        // Opened here: the resource table belongs to the main thread.
        request->mOutput = std::make_unique<TFile>();
        if (!request->mOutput->Open(mOutputFile, kFileWrite)) {
            request->mOutput.reset();
            // When the file does not open the URL is not checked and no thread starts.
            request->mStatus = kOutputFailed;
            return;
        }
    }
    // For a GET the check covers the argument text too.
    if (!SafeURL(request->mURL)) {
        request->mOutput.reset();
        request->mStatus = kError;
        return;
    }
    // Counted before the thread starts so ActiveRequests never misses it; the catch undoes the
    // count.
    ++gActive;
    try {
        // std::thread throws std::system_error when no thread can be started.
        std::thread(&Run, request).detach();
    } catch (...) {
        --gActive;
        request->mOutput.reset();
        request->mStatus = kError;
    }
}

int TSimpleHttp::GetStatus() const {
    return mRequest ? mRequest->mStatus.load() : kError;
}

std::vector<char> TSimpleHttp::GetBody() const {
    // Empty while running, and when the body went to a file instead.
    if (!mRequest || mRequest->mStatus.load() == kRunning) return {};
    return mRequest->mBuffer;
}
