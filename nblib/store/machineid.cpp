#include "nblib/store/machineid.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Result code printed when the address cannot be read (a general failure).
constexpr unsigned int kAddressFailure = 5;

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

bool nbReadPrimaryHardwareAddress(char const* sysRoot, unsigned char address[6]) {
    std::string const folder = std::string(sysRoot) + "/class/net";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (IsPlainName(name) && name != "lo") names.push_back(name);
    }
    closedir(dir);
    // Name order, so that the choice never depends on routing, on which
    // link is up, or on the order the kernel lists them in.
    std::sort(names.begin(), names.end());
    for (std::string const& name : names) {
        std::string const base = folder + "/" + name;
        // Only a physical interface has a device behind it; bridges, tunnels,
        // virtual Ethernet pairs and the like have none.
        struct stat st;
        if (stat((base + "/device").c_str(), &st) != 0) continue;
        unsigned char candidate[6];
        if (!nbParseHardwareAddress(ReadSmallFile(base + "/address").c_str(), candidate)) continue;
        if (std::all_of(candidate, candidate + 6, [](unsigned char b) { return b == 0; })) continue;
        std::memcpy(address, candidate, 6);
        return true;
    }
    return false;
}

void nbSetMachineIdRoot(char const* sysRoot) { gSysRoot = sysRoot && *sysRoot ? sysRoot : "/sys"; }

bool GetHardwareFingerprint(long long& fingerprint) {
    unsigned char address[6];
    if (nbReadPrimaryHardwareAddress(gSysRoot.c_str(), address)) {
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
