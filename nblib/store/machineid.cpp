#include "nblib/store/machineid.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Result code printed when the address cannot be read (a general failure).
constexpr unsigned int kAddressFailure = 5;

std::string gProcRoot = "/proc";
std::string gSysRoot = "/sys";

// Whole text of a small kernel file; empty when it cannot be read.
std::string ReadSmallFile(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An interface name that names one entry of a folder and nothing else.
bool IsPlainName(std::string const& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    for (char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) <= ' ') return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::uint32_t nbFingerprintWord(long long fingerprint, int word) {
    unsigned long long bits = static_cast<unsigned long long>(fingerprint);
    return static_cast<std::uint32_t>(word == 0 ? bits : bits >> 32);
}

long long nbFingerprintFromAddress(unsigned char const address[6]) {
    unsigned long long bits = 0;
    for (int i = 0; i < 6; ++i) bits |= static_cast<unsigned long long>(address[i]) << (8 * i);
    return static_cast<long long>(bits);
}

str nbComputerIdFromFingerprint(long long fingerprint) {
    unsigned long long bits = static_cast<unsigned long long>(fingerprint);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    // Eight steps, each mixing two bytes into two characters of 5 bits, so
    // every character lies between '@' (0x40) and '_' (0x5F).
    char id[17];
    for (int step = 0; step < 8; ++step) {
        unsigned int v = (static_cast<unsigned int>(bytes[step]) << 8) | bytes[(step + 3) % 8];
        v = (v * 0x9E37u + 0x7F4Au * static_cast<unsigned int>(step + 1)) & 0xFFFFu;
        v ^= v >> 7;
        id[2 * step] = static_cast<char>(0x40 + ((v >> 10) & 31));
        id[2 * step + 1] = static_cast<char>(0x40 + ((v >> 2) & 31));
    }
    id[16] = 0;
    return str(id);
}

bool nbParseDefaultRouteInterface(char const* routeTable, str* name) {
    if (!routeTable) return false;
    std::istringstream lines{std::string(routeTable)};
    std::string line;
    std::getline(lines, line); // the header
    std::string best;
    unsigned long bestMetric = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
        unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination != "00000000" || mask != "00000000" || !(flagBits & 1)) continue; // default route, up
        if (iface == "lo" || !IsPlainName(iface)) continue;
        unsigned long m = std::strtoul(metric.c_str(), nullptr, 10);
        if (best.empty() || m < bestMetric) {
            best = iface;
            bestMetric = m;
        }
    }
    if (best.empty()) return false;
    if (name) *name = str(best.c_str());
    return true;
}

bool nbParseHardwareAddress(char const* text, unsigned char address[6]) {
    if (!text) return false;
    char const* p = text;
    for (int i = 0; i < 6; ++i) {
        int hi = HexDigit(p[0]);
        int lo = hi < 0 ? -1 : HexDigit(p[1]);
        if (hi < 0 || lo < 0) return false;
        address[i] = static_cast<unsigned char>(hi * 16 + lo);
        p += 2;
        if (i < 5) {
            if (*p != ':') return false;
            ++p;
        }
    }
    // Only a line end may follow.
    while (*p == '\n' || *p == '\r' || *p == ' ') ++p;
    return *p == 0;
}

bool nbReadPrimaryHardwareAddress(char const* procRoot, char const* sysRoot, unsigned char address[6]) {
    std::string routes = ReadSmallFile(std::string(procRoot) + "/net/route");
    str iface;
    if (!nbParseDefaultRouteInterface(routes.c_str(), &iface)) return false;
    std::string text = ReadSmallFile(std::string(sysRoot) + "/class/net/" + iface.c_str() + "/address");
    return nbParseHardwareAddress(text.c_str(), address);
}

void nbSetMachineIdRoots(char const* procRoot, char const* sysRoot) {
    gProcRoot = procRoot && *procRoot ? procRoot : "/proc";
    gSysRoot = sysRoot && *sysRoot ? sysRoot : "/sys";
}

bool GetHardwareFingerprint(long long& fingerprint) {
    unsigned char address[6];
    if (nbReadPrimaryHardwareAddress(gProcRoot.c_str(), gSysRoot.c_str(), address)) {
        fingerprint = nbFingerprintFromAddress(address);
    } else {
        std::printf("GetMACAddress returned 0x%08x\n", kAddressFailure);
        fingerprint = kFailureFingerprint;
    }
    return true;
}

void nbGenerateGUID(std::uint32_t words[4]) {
    long long fingerprint = 0;
    GetHardwareFingerprint(fingerprint);
    words[0] = nbFingerprintWord(fingerprint, 0);
    words[1] = nbFingerprintWord(fingerprint, 1);
    words[2] = static_cast<std::uint32_t>(std::time(nullptr));
    words[3] = static_cast<std::uint32_t>(std::rand());
}

str nbGenerateGUIDStr() {
    std::uint32_t words[4];
    nbGenerateGUID(words);
    return str::getFormatted("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}

str nbGetComputerId() {
    long long fingerprint = 0;
    GetHardwareFingerprint(fingerprint);
    return nbComputerIdFromFingerprint(fingerprint);
}
