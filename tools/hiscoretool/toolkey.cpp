/*
 * Gets the store tools' key and input file. nbToolDumpArgs first has ToolKey take the key from a
 * --key-file's first line, removing that option from argv, or else from NB_ENCRYPTIONKEY. The
 * remaining arguments must then be exactly "dump FILE", and FILE is read through nbToolReadFile,
 * which accepts only a regular file within a size cap.
 */
#include "toolkey.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A key file holds one short line.
constexpr std::size_t kMaxKeyFileSize = 4096;

// Takes "--key-file PATH" out of argv (adjusting argc) and returns the key.
str ToolKey(int& argc, char** argv) {
    std::string key;
    bool fromFile = false;
    // The bound makes sure a path follows the option; only the first --key-file counts.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--key-file") != 0) continue;
        std::vector<unsigned char> bytes;
        std::string why;
        if (!nbToolReadFile(argv[i + 1], kMaxKeyFileSize, &bytes, &why)) {
            std::fprintf(stderr, "cannot read the key file %s: %s\n", argv[i + 1], why.c_str());
            // An unreadable key file gives an empty key without trying the environment, and argv
            // keeps the option.
            return str();
        }
        key.assign(bytes.begin(), bytes.end());
        // Without a newline, find gives npos and the whole content is kept.
        key = key.substr(0, key.find('\n'));
        if (!key.empty() && key.back() == '\r') key.pop_back();
        fromFile = true;
        // Shifts the arguments down by two, null terminator included: "tool --key-file k dump f"
        // (argc 5) becomes "tool dump f" (argc 3).
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        break;
    }
    if (!fromFile) {
        char const* env = std::getenv("NB_ENCRYPTIONKEY");
        if (env) key = env;
    }
    if (key.empty()) std::fprintf(stderr, "no key: give --key-file PATH or set NB_ENCRYPTIONKEY\n");
    return str(key.c_str());
}

} // namespace

bool nbToolReadFile(char const* path, std::size_t maxSize, std::vector<unsigned char>* bytes, std::string* why) {
    bytes->clear();
    // Not blocking on a pipe, not taking a terminal: only a regular file is
    // read, which the check below makes sure of before any byte is read.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // O_NONBLOCK lets open return at once on a FIFO with no writer, so the regular-file check can
    // refuse it.
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        *why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        ok = false;
    } else if (static_cast<unsigned long long>(st.st_size) > maxSize) {
        *why = "larger than " + std::to_string(maxSize) + " bytes";
        ok = false;
    }
    // The size may change while reading: never more than the cap.
    unsigned char buffer[65536];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (bytes->size() + static_cast<std::size_t>(n) > maxSize) {
            *why = "larger than " + std::to_string(maxSize) + " bytes";
            ok = false;
        } else {
            bytes->insert(bytes->end(), buffer, buffer + n);
        }
    }
    close(fd);
    // A failed read hands back no partial bytes.
    if (!ok) bytes->clear();
    return ok;
}

bool nbToolDumpArgs(int argc, char** argv, char const* tool, str* key, std::vector<unsigned char>* bytes,
                    int* status) {
    *key = ToolKey(argc, argv);
    *status = 2;
    // argc has already lost the key-file pair, so 3 means exactly "dump FILE".
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fprintf(stderr, "usage: %s [--key-file PATH] dump FILE\n", tool);
        return false;
    }
    // Checked after usage, so a usage error takes precedence; ToolKey has already printed the
    // missing-key message.
    if (key->length() == 0) return false;
    std::string why;
    if (!nbToolReadFile(argv[2], kToolMaxFileSize, bytes, &why)) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", tool, argv[2], why.c_str());
        *status = 1;
        return false;
    }
    *status = 0;
    return true;
}
