// Whole-file reading and writing for the content tools (zxml, strtab). Paths
// are plain host paths given on the command line.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nblib/files/atomicwrite.h"

// Reads all of path; false, with a message, when it cannot.
inline bool nbToolReadFile(char const* path, std::vector<char>* out) {
    out->clear();
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + got);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) std::fprintf(stderr, "cannot read %s\n", path);
    return ok;
}

// Writes the bytes whole or not at all, so that a failed run never leaves
// a half-written file and two runs at once never share a temporary.
inline bool nbToolWriteFile(char const* path, void const* data, size_t size) {
    if (nbWriteOutputFile(path, data, size)) return true;
    std::fprintf(stderr, "cannot write %s: %s\n", path, std::strerror(errno));
    return false;
}
