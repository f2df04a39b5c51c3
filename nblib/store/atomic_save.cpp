#include "nblib/store/atomic_save.h"

#include "nblib/base/debug.h"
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

EAtomicSaveFault gFault = kAtomicSaveNormal;
char const kTemporarySuffix[] = ".tmp";

std::string ParentFolder(std::string const& path) {
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates the folder and the missing folders above it (private to the user).
void MakeFolders(std::string const& folder) {
    std::string::size_type pos = 1;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos);
        std::string part = folder.substr(0, pos);
        if (!part.empty() && access(part.c_str(), F_OK) != 0) mkdir(part.c_str(), 0700);
        if (pos != std::string::npos) ++pos;
    }
}

bool WriteAll(int fd, unsigned char const* p, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The folder's entry for the renamed file reaches the disk too.
void SyncFolder(std::string const& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// A new temporary file of its own in the target's folder, created
// exclusively, so that saves running at the same time (two copies of the
// game, or the game and a tool) never write into one file. Its name starts
// with a dot, so that no scan of the folder takes it for a resource.
int CreateTemporary(std::string const& path, std::string* temp) {
    std::string::size_type slash = path.rfind('/');
    std::string const folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string const base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string pattern = folder + "." + base + ".XXXXXX" + kTemporarySuffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkostemps(name.data(), static_cast<int>(std::strlen(kTemporarySuffix)), O_CLOEXEC);
    if (fd >= 0) temp->assign(name.data());
    return fd;
}

} // namespace

void nbSetAtomicSaveFault(EAtomicSaveFault fault) { gFault = fault; }

bool nbAtomicSave(str pathText, void const* data, std::size_t size, bool keepAside) {
    std::string path = pathText.c_str();
    if (path.empty() || path.back() == '/') return false;
    std::string folder = ParentFolder(path);
    MakeFolders(folder);

    std::string temp;
    int fd = gFault == kAtomicSaveFailTemporary ? (errno = EACCES, -1) : CreateTemporary(path, &temp);
    if (fd < 0) {
        WriteDbg("Cannot save %s: the temporary file does not open (errno %d)", path.c_str(), errno);
        return false;
    }
    unsigned char const* bytes = static_cast<unsigned char const*>(data);
    if (gFault == kAtomicSaveDieMidWrite) {
        WriteAll(fd, bytes, size / 2);
        close(fd);
        return false;
    }
    bool ok = WriteAll(fd, bytes, size);
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (!ok) {
        WriteDbg("Cannot save %s: writing failed (errno %d); the old file is kept", path.c_str(), errno);
        unlink(temp.c_str());
        return false;
    }
    if (gFault == kAtomicSaveDieBeforeRename) return false;

    if (keepAside) {
        // A second name for the old file, so that it stays in place until
        // the rename below replaces it.
        std::string bad = path + ".bad";
        unlink(bad.c_str());
        if (link(path.c_str(), bad.c_str()) == 0 || rename(path.c_str(), bad.c_str()) == 0)
            WriteDbg("The damaged file %s is kept as %s", path.c_str(), bad.c_str());
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        WriteDbg("Cannot save %s: renaming failed (errno %d); the old file is kept", path.c_str(), errno);
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool nbAtomicSaveResource(str name, void const* data, std::size_t size, bool keepAside) {
    str path = TFile::TranslateResource(name, false);
    if (path.length() == 0 || path[0] == '@' || path[0] == '&') return false;
    return nbAtomicSave(TFile::SystemPath(path), data, size, keepAside);
}

bool nbIsSpecialResource(str name) {
    str path = TFile::TranslateResource(name, true);
    if (path.length() == 0 || path[0] == '@' || path[0] == '&') return false;
    struct stat st;
    if (stat(TFile::SystemPath(path).c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
    WriteDbg("%s is not a plain file and is not read", name.c_str());
    return true;
}

bool nbReadWholeResource(str name, std::vector<unsigned char>& bytes, std::size_t maxSize) {
    bytes.clear();
    if (nbIsSpecialResource(name)) return false;
    TFile file;
    if (!file.Open(name, kFileRead)) return false;
    unsigned long size = file.Size();
    if (size > maxSize) return false;
    bytes.resize(size);
    unsigned long got = size ? file.Read(bytes.data(), size) : 0;
    bytes.resize(got);
    return true;
}
