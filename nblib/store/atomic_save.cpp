/*
 * Saves a buffer to disk by writing a complete temporary file beside the target and renaming it
 * over the old file, and reads store files while telling missing, unreadable, oversized and
 * non-regular files apart. Every public save funnels into SaveKeeping. SaveKeeping consults three
 * file-level variables shared with the test hooks: the injected fault, the save limit and the
 * count of completed saves. Resource names are translated first and refused when the translation
 * is empty or begins with '@' or '&'. Reading uses nbReadWholeResource for such names and a raw
 * descriptor otherwise.
 */
#include "nblib/store/atomic_save.h"

#include "nblib/base/debug.h"
#include "nblib/files/atomicwrite.h"
#include "nblib/files/file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Set by nbSetAtomicSaveFault and checked at several steps of SaveKeeping, so a test can stop a
// save at that step.
EAtomicSaveFault gFault = kAtomicSaveNormal;
// -1 means no limit. nbStopSavesAfter sets the limit and resets gSavesDone, which rises only after
// a successful replacement.
int gSaveLimit = -1;
int gSavesDone = 0;

// Gives the folder holding path: "a/b.dat" gives "a", "/b.dat" gives "/" and "b.dat" gives ".".
std::string ParentFolder(std::string const& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates the folder and the missing folders above it (private to the user).
void MakeFolders(std::string const& folder) {
    // Starting at 1 skips a leading '/', so the root is never tried as a prefix: for "/x/y" the
    // prefixes are "/x" then "/x/y". The result of mkdir is not checked.
    std::string::size_type pos = 1;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos);
        std::string part = folder.substr(0, pos);
        if (!part.empty() && access(part.c_str(), F_OK) != 0) mkdir(part.c_str(), 0700);
        // Steps past the slash just found, so the next find reaches the following one.
        if (pos != std::string::npos) ++pos;
    }
}

} // namespace

void nbSetAtomicSaveFault(EAtomicSaveFault fault) { gFault = fault; }

void nbStopSavesAfter(int n) {
    gSaveLimit = n;
    gSavesDone = 0;
}

int nbSavesDone() { return gSavesDone; }

namespace {

// Declared ahead of nbAtomicSave, which comes first in the file and calls it.
bool SaveKeeping(str pathText, void const* data, std::size_t size, EAtomicSaveKeep keep);

} // namespace

bool nbAtomicSave(str pathText, void const* data, std::size_t size, bool keepAside) {
    // keepAside can only choose ".bad". The ".prev" rotation is reached only through
    // nbAtomicSaveResourceKeeping.
    return SaveKeeping(pathText, data, size, keepAside ? kKeepAsBad : kKeepNothing);
}

namespace {

// A second name for the old file, so that it stays in place until the
// rename replaces it.
bool KeepOldFile(std::string const& path, std::string const& kept) {
    // link fails when the second name already exists, so an older copy is removed first. The old
    // file keeps its own name, so the path stays in place until the replacement.
    unlink(kept.c_str());
    return link(path.c_str(), kept.c_str()) == 0;
}

// The steps run in order: write the whole temporary, keep the old file aside when asked, then
// replace. Any failure before the replacement returns false with the file at path unchanged.
bool SaveKeeping(str pathText, void const* data, std::size_t size, EAtomicSaveKeep keep) {
    std::string path = pathText.c_str();
    // A path ending in '/' names a folder, not a file.
    if (path.empty() || path.back() == '/') return false;
    // Once the test limit is reached, every save fails before touching the disk.
    if (gSaveLimit >= 0 && gSavesDone >= gSaveLimit) return false;
    std::string folder = ParentFolder(path);
    MakeFolders(folder);

    std::string temp;
    // The comma expression sets errno, so the report below shows a permission error just as a real
    // failure would.
    int fd = gFault == kAtomicSaveFailTemporary ? (errno = EACCES, -1) : nbCreateTemporaryBeside(path, &temp);
    if (fd < 0) {
        WriteDbg("Cannot save %s: the temporary file does not open (errno %d)", path.c_str(), errno);
        return false;
    }
    // Simulated death: half the bytes are written, and the temporary file is left behind with no
    // cleanup.
    if (gFault == kAtomicSaveDieMidWrite) {
        nbWriteAndClose(fd, data, size / 2);
        return false;
    }
    // On a failed write, the temporary file is removed so it does not linger.
    if (!nbWriteAndClose(fd, data, size)) {
        WriteDbg("Cannot save %s: writing failed (errno %d); the old file is kept", path.c_str(), errno);
        unlink(temp.c_str());
        return false;
    }
    if (gFault == kAtomicSaveDieBeforeRename) return false;

    // For a file that did not load, a hard link named ".bad" is tried first; if that fails, the
    // old file is renamed away instead. When neither works, for example because no file exists
    // yet, nothing is logged and the save goes on.
    if (keep == kKeepAsBad) {
        std::string bad = path + ".bad";
        if (KeepOldFile(path, bad) || rename(path.c_str(), bad.c_str()) == 0)
            WriteDbg("The damaged file %s is kept as %s", path.c_str(), bad.c_str());
    } else if (keep == kKeepAsPrevious && access(path.c_str(), F_OK) == 0) {
        // Without a second name the save goes on: the new file is whole.
        if (!KeepOldFile(path, path + ".prev"))
            WriteDbg("Cannot keep the previous %s (errno %d)", path.c_str(), errno);
    }
    // Only here does the file at path change. gSavesDone counts only the saves that get past this
    // step.
    if (!nbReplaceWithTemporary(temp, path)) {
        WriteDbg("Cannot save %s: renaming failed (errno %d); the old file is kept", path.c_str(), errno);
        return false;
    }
    ++gSavesDone;
    return true;
}

} // namespace

bool nbAtomicSaveResourceKeeping(str name, void const* data, std::size_t size, EAtomicSaveKeep keep) {
    str path = TFile::TranslateResource(name, false);
    // Translations that are empty or begin with '@' or '&' are not disk files and cannot be saved
    // this way.
    if (path.length() == 0 || path[0] == '@' || path[0] == '&') return false;
    return SaveKeeping(TFile::SystemPath(path), data, size, keep);
}

bool nbAtomicSaveResource(str name, void const* data, std::size_t size, bool keepAside) {
    return nbAtomicSaveResourceKeeping(name, data, size, keepAside ? kKeepAsBad : kKeepNothing);
}

bool nbIsSpecialResource(str name) {
    str path = TFile::TranslateResource(name, true);
    if (path.length() == 0 || path[0] == '@' || path[0] == '&') return false;
    struct stat st;
    // A path that cannot be stat'ed is not special, and neither is a regular file; both return
    // false and leave the outcome to the open that follows.
    if (stat(TFile::SystemPath(path).c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
    WriteDbg("%s is not a plain file and is not read", name.c_str());
    return true;
}

// bytes is cleared first, so every false return leaves it empty.
bool nbReadWholeResource(str name, std::vector<unsigned char>& bytes, std::size_t maxSize) {
    bytes.clear();
    if (nbIsSpecialResource(name)) return false;
    TFile file;
    if (!file.Open(name, kFileRead)) return false;
    unsigned long size = file.Size();
    // The size is checked before allocating, so an oversized file never gets a buffer.
    if (size > maxSize) return false;
    bytes.resize(size);
    // A zero-size file skips the read. Read may return fewer bytes than Size, so bytes is trimmed
    // to what arrived.
    unsigned long got = size ? file.Read(bytes.data(), size) : 0;
    bytes.resize(got);
    return true;
}

// Unlike nbReadWholeResource, reports why a file could not be read, so the caller can keep from
// overwriting a file it cannot read or does not recognise. *why is written only for the
// unreadable, not-plain and too-large results.
EStoreRead nbReadStoreFile(str name, std::vector<unsigned char>& bytes, std::size_t maxSize, str* why) {
    bytes.clear();
    // The name as a save would write it: reading would refuse a file this
    // user may not read as if it were missing.
    str translated = TFile::TranslateResource(name, false);
    if (translated.length() == 0 || translated[0] == '@' || translated[0] == '&') {
        // Not on disk (a memory file, an archive member): read as before.
        return nbReadWholeResource(name, bytes, maxSize) ? kStoreRead : kStoreMissing;
    }
    std::string path = TFile::SystemPath(translated).c_str();
    // Opened first and measured through the descriptor: a save renaming a
    // new file into place meanwhile cannot mix two files' sizes. A pipe
    // does not block the open.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int const err = errno;
        // Only a missing file or a missing folder counts as missing; every other open failure
        // counts as unreadable.
        if (err == ENOENT || err == ENOTDIR) return kStoreMissing;
        struct stat owner;
        // When access is denied and stat still works, the report names this user's id and the
        // owner's id.
        if ((err == EACCES || err == EPERM) && stat(path.c_str(), &owner) == 0)
            *why = str::getFormatted("this user (%u) may not read it; it belongs to user %u", getuid(),
                                     static_cast<unsigned int>(owner.st_uid));
        else
            *why = str::getFormatted("it does not open (%s)", std::strerror(err));
        return kStoreUnreadable;
    }
    struct stat st;
    // fstat on the open descriptor describes the very file that was opened.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *why = str("it is not a plain file");
        return kStoreNotPlain;
    }
    // For example, with maxSize 4096 a 5000-byte file gives kStoreTooLarge and nothing is read.
    if (static_cast<unsigned long long>(st.st_size) > maxSize) {
        close(fd);
        *why = str::getFormatted("it holds %llu bytes, more than the %llu a store may hold",
                                 static_cast<unsigned long long>(st.st_size),
                                 static_cast<unsigned long long>(maxSize));
        return kStoreTooLarge;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    bool failed = false;
    // Loops because read may return fewer bytes than asked. EINTR retries, and a return of 0 (the
    // file shrank) stops early, leaving got smaller than the buffer.
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Saved before close, which may change errno.
    int const readErrno = errno;
    close(fd);
    if (failed) {
        *why = str::getFormatted("reading it failed (%s)", std::strerror(readErrno));
        bytes.clear();
        return kStoreUnreadable;
    }
    bytes.resize(got);
    return kStoreRead;
}
