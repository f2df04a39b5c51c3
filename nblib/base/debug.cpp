/*
 * Writes debug lines to standard error, with a process-wide atomic switch that silences them.
 */
#include "nblib/base/debug.h"

#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <cstdlib>

namespace {
std::atomic<bool> gQuiet{false};
}

void SetDbgQuiet(bool quiet) { gQuiet = quiet; }

void WriteDbg(char const* format, ...) {
    if (!format || gQuiet)
        return;
    char* line = nullptr;
    va_list args;
    va_start(args, format);
    // vasprintf allocates exactly the needed size, so long lines are not cut; a negative result
    // means nothing is written.
    int n = vasprintf(&line, format, args);
    va_end(args);
    if (n < 0)
        return;
    // One call per line, so lines from two threads do not cut into each other.
    std::fprintf(stderr, "%s\n", line);
    std::free(line);
}

void ResetDbg(char const*) {}

bool SafeString(str text) {
    char const* p = text.c_str();
    for (unsigned int i = 0, n = text.length(); i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        // Bytes 0x80 to 0xBF pass, since only lead bytes are tested.
        if (b == 0 || b >= 0xC0)
            return false;
    }
    return true;
}

int nbGetTotalAllocated() { return 0; }
int nbGetMaxAllocated() { return 0; }
