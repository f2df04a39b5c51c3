// Whole-file reading and writing for the content tools (zxml, strtab). Paths
// are plain host paths given on the command line.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// Writes the bytes to a temporary file beside path and renames it over
// path, so that a failed run never leaves a half-written file.
inline bool nbToolWriteFile(char const* path, void const* data, size_t size) {
    std::string temp = std::string(path) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot create %s: %s\n", temp.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "cannot write %s: %s\n", path, std::strerror(errno));
        std::remove(temp.c_str());
    }
    return ok;
}
