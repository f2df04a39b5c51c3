/*
 * Replaces a file's contents so readers see either the old file or the new one. The data goes into
 * a uniquely named temporary in the same folder, is written in full, synced and closed, and is
 * then renamed over the target, after which the folder is synced too. The calls must come in that
 * order: nbCreateTemporaryBeside, nbWriteAndClose, nbReplaceWithTemporary; WriteWithMode chains
 * them and deletes the temporary on failure. Each new temporary also starts a sweep of old ones
 * for the same target.
 */
#include "nblib/files/atomicwrite.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

char const kTemporarySuffix[] = ".tmp";
// The six characters mkostemps fills in.
std::size_t const kUniquePart = 6;

void SplitPath(std::string const& path, std::string* folder, std::string* base)
{
    // For "a/b/c.txt" the folder is "a/b/" with its slash kept, so folder + name rebuilds a path;
    // a bare "c.txt" gives an empty folder, read as ".".
    std::string::size_type slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes ".<base>.XXXXXX.tmp" files of the folder that no save can still
// be writing: a crash between making one and renaming it leaves it behind.
void RemoveStaleTemporaries(std::string const& folder, std::string const& base)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    std::string const head = "." + base + ".";
    // For base "save.dat": 10 bytes of head, 6 unique and 4 of suffix, so only 20-byte names
    // qualify.
    std::size_t const length = head.size() + kUniquePart + std::strlen(kTemporarySuffix);
    time_t const now = time(nullptr);
    while (dirent* entry = readdir(dir)) {
        std::string const name = entry->d_name;
        if (name.size() != length || name.compare(0, head.size(), head) != 0 ||
            name.compare(length - std::strlen(kTemporarySuffix), std::string::npos, kTemporarySuffix) != 0)
            continue;
        std::string const path = folder + name;
        struct stat st;
        // lstat and S_ISREG keep symbolic links and other non-regular entries from removal; only
        // files older than kStaleTemporarySeconds go.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kStaleTemporarySeconds)
            unlink(path.c_str());
    }
    closedir(dir);
}

// The folder's entry for the renamed file reaches the disk too.
void SyncFolder(std::string const& folder)
{
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

}  // namespace

int nbCreateTemporaryBeside(std::string const& path, std::string* temp)
{
    std::string folder, base;
    SplitPath(path, &folder, &base);
    RemoveStaleTemporaries(folder, base);
    // The leading dot keeps the temporary out of every resource scan.
    std::string pattern = folder + "." + base + "." + std::string(kUniquePart, 'X') + kTemporarySuffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // The suffix length tells mkostemps which six X's to replace; the file is created exclusively,
    // with mode 0600.
    int fd = mkostemps(name.data(), static_cast<int>(std::strlen(kTemporarySuffix)), O_CLOEXEC);
    if (fd >= 0)
        temp->assign(name.data());
    return fd;
}

bool nbWriteAll(int fd, void const* data, std::size_t size)
{
    unsigned char const* p = static_cast<unsigned char const*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        // An interrupted call is retried, and a short write advances past what was written.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A zero-byte write is reported as EIO so the loop cannot spin.
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool nbWriteAndClose(int fd, void const* data, std::size_t size)
{
    bool ok = nbWriteAll(fd, data, size);
    if (ok && fsync(fd) != 0)
        ok = false;
    // The fd is closed in every case; the saved errno keeps a write or fsync error visible unless
    // close itself fails.
    int const saved = errno;
    if (close(fd) != 0)
        return false;
    errno = saved;
    return ok;
}

bool nbReplaceWithTemporary(std::string const& temp, std::string const& path)
{
    if (rename(temp.c_str(), path.c_str()) != 0) {
        int const saved = errno;
        // On failure the temporary is deleted rather than left for the stale sweep, and the
        // rename's errno survives the unlink.
        unlink(temp.c_str());
        errno = saved;
        return false;
    }
    std::string folder, base;
    SplitPath(path, &folder, &base);
    SyncFolder(folder);
    return true;
}

unsigned int nbOrdinaryFileMode()
{
    // umask() would change it for a moment under other threads: the
    // kernel's report of it instead, 022 when there is none.
    unsigned int mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<unsigned int>(std::strtoul(line + 6, nullptr, 8)) & 0777;
                break;
            }
        std::fclose(status);
    }
    // With the usual umask 022 this gives 0644.
    return 0666 & ~mask;
}

namespace {

bool WriteWithMode(std::string const& path, void const* data, std::size_t size, int mode)
{
    std::string temp;
    int fd = nbCreateTemporaryBeside(path, &temp);
    if (fd < 0)
        return false;
    // Mode -1 keeps the 0600 that mkostemps gave; otherwise permissions are set before any data
    // lands.
    if (mode >= 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        int const saved = errno;
        close(fd);
        unlink(temp.c_str());
        errno = saved;
        return false;
    }
    if (!nbWriteAndClose(fd, data, size)) {
        int const saved = errno;
        unlink(temp.c_str());
        errno = saved;
        return false;
    }
    return nbReplaceWithTemporary(temp, path);
}

}  // namespace

bool nbWriteFileAtomically(std::string const& path, void const* data, std::size_t size)
{
    return WriteWithMode(path, data, size, -1);
}

bool nbWriteOutputFile(std::string const& path, void const* data, std::size_t size)
{
    return WriteWithMode(path, data, size, static_cast<int>(nbOrdinaryFileMode()));
}
