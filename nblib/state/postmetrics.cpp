#include "nblib/state/postmetrics.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/store/atomic_save.h"

namespace {

// The default "site": none, so that nothing leaves the machine unless the
// game's settings name a metrics host.
constexpr char const* kDefaultSite = "";
constexpr char const* kPostPath = "/servlet/exitStats";
// The largest metrics file that is rewritten after a post.
constexpr std::size_t kMetricsFileMax = 64u << 20;

// Four decimal octets, the first 127. Leading zeros are refused: some
// resolvers read them as octal, so such a name is not taken as loopback.
bool IsLoopbackIPv4(std::string const& host) {
    int octets = 0;
    size_t at = 0;
    while (at <= host.size()) {
        size_t end = host.find('.', at);
        if (end == std::string::npos) end = host.size();
        std::string const part = host.substr(at, end - at);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        int const value = std::stoi(part);
        if (value > 255 || (octets == 0 && value != 127)) return false;
        ++octets;
        at = end + 1;
    }
    return octets == 4;
}

bool IsLoopback(std::string const& host) {
    return host == "localhost" || host == "[::1]" || IsLoopbackIPv4(host);
}

// A host name, an IPv4 address or a bracketed loopback, and an optional port.
bool SplitSite(std::string const& site, std::string* host) {
    std::string name = site;
    std::string port;
    bool hasPort = false;
    if (site.compare(0, 5, "[::1]") == 0) {
        name = "[::1]";
        if (site.size() > 5) {
            if (site[5] != ':') return false;
            port = site.substr(6);
            hasPort = true;
        }
    } else {
        size_t const colon = site.find(':');
        if (colon != std::string::npos) {
            port = site.substr(colon + 1);
            name = site.substr(0, colon);
            hasPort = true;
        }
        if (name.empty() || name.size() > 253 || name[0] == '.' || name[0] == '-') return false;
        for (char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
                return false;
    }
    if (hasPort && port.empty()) return false;
    if (!port.empty()) {
        if (port.size() > 5) return false;
        for (char c : port)
            if (c < '0' || c > '9') return false;
        long const number = std::stol(port);
        if (number < 1 || number > 65535) return false;
    }
    *host = name;
    return true;
}

} // namespace

str nbMetricsPostURL(str site) {
    std::string host;
    std::string const text(site.c_str());
    if (!SplitSite(text, &host)) return str();
    // The post carries the computer id: it never travels in the clear.
    char const* scheme = IsLoopback(host) ? "http://" : "https://";
    return str(scheme) + site + str(kPostPath);
}

void PostMetrics(THttpLimits const& limits) {
    str const site = TConfig::GetConfig(str("site"), str(kDefaultSite));
    str const url = nbMetricsPostURL(site);
    if (url.length() == 0) return;
    if (!TFile::Exists(str(kMetricsFile))) return;

    std::vector<char> head(kMetricsPostMax);
    unsigned long got = 0;
    {
        TFile file;
        if (!file.Open(str(kMetricsFile), kFileRead)) return;
        got = file.Read(head.data(), kMetricsPostMax);
    }
    // The text ends at a zero byte, and what is sent at the last whole line
    // in it: the rest waits for the next exit, complete. (A time stamp holds
    // a bare line feed; only CR LF ends a line.)
    size_t length = strnlen(head.data(), got);
    for (size_t end = length; end >= 2; --end) {
        if (head[end - 2] == '\r' && head[end - 1] == '\n') {
            length = end;
            break;
        }
    }
    if (length == 0) return;
    std::string const data(head.data(), length);

    TSimpleHttp http;
    http.SetLimits(limits);
    http.Init(url.c_str(), true, nullptr);
    http.AddArg("game", TConfig::GetConfig(str("nbgamehandle"), str()).c_str());
    http.AddArg("game_version", TConfig::GetConfig(str("version"), str()).c_str());
    http.AddArg("game_variant", "macintosh");
    http.AddArg("guid", TConfig::GetConfig(str("computerid"), str()).c_str());
    http.AddArg("game_data", data.c_str());
    http.DoRequest(0);

    // The client's own limits end the request; this only guards against a
    // transfer that never reports.
    auto const deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.connectMs + limits.totalMs + 1000);
    int status = TSimpleHttp::kRunning;
    while ((status = http.GetStatus()) == TSimpleHttp::kRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    if (status != TSimpleHttp::kDone) {
        std::string host;
        SplitSite(std::string(site.c_str()), &host);
        WriteDbg("Metrics post to %s failed (status %d)", host.c_str(), status);
        return;
    }

    // Only what was sent goes; lines added since stay.
    std::vector<unsigned char> whole;
    if (!nbReadWholeResource(str(kMetricsFile), whole, kMetricsFileMax)) {
        WriteDbg("Metrics file kept: it could not be read back after the post");
        return;
    }
    if (whole.size() <= length) {
        TFile::DeleteFile(str(kMetricsFile));
        return;
    }
    nbAtomicSaveResource(str(kMetricsFile), whole.data() + length, whole.size() - length, false);
}

void PostMetrics() {
    PostMetrics(THttpLimits());
}
