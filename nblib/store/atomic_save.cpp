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

EAtomicSaveFault gFault = kAtomicSaveNormal;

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

} // namespace

void nbSetAtomicSaveFault(EAtomicSaveFault fault) { gFault = fault; }

bool nbAtomicSave(str pathText, void const* data, std::size_t size, bool keepAside) {
    std::string path = pathText.c_str();
    if (path.empty() || path.back() == '/') return false;
    std::string folder = ParentFolder(path);
    MakeFolders(folder);

    std::string temp;
    int fd = gFault == kAtomicSaveFailTemporary ? (errno = EACCES, -1) : nbCreateTemporaryBeside(path, &temp);
    if (fd < 0) {
        WriteDbg("Cannot save %s: the temporary file does not open (errno %d)", path.c_str(), errno);
        return false;
    }
    if (gFault == kAtomicSaveDieMidWrite) {
        nbWriteAndClose(fd, data, size / 2);
        return false;
    }
    if (!nbWriteAndClose(fd, data, size)) {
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
    if (!nbReplaceWithTemporary(temp, path)) {
        WriteDbg("Cannot save %s: renaming failed (errno %d); the old file is kept", path.c_str(), errno);
        return false;
    }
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
