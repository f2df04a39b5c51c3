// The resource table: scans, the ignore list, name translation, deletion
// and enumeration.

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/base/debug.h"
#include "nblib/files/dirsearch.h"
#include "nblib/files/file.h"
#include "nblib/files/flatfile.h"
#include "nblib/files/memoryfile.h"

TResourceMap TFile::mResourceMap;
std::set<str> TFile::mIgnoredFiles;
str TFile::mUserDir;
str TFile::mCommonDir;
str TFile::mDesktopDir;
str TFile::mWorkDir;
// Picks the ignore list that ReadIgnoreList reads: "vantor.txt" when set, "final.txt" otherwise.
bool TFile::mVantor = false;
// Called first by ScanForResources, before the ignore list and any folder scan.
void (*TFile::mRegisterFiles)() = nullptr;

namespace {

// An ignore-list file larger than this is skipped whole.
const long kMaxIgnoreListSize = 99999;

// The folders the scan is inside, by identity: a link back to one of them
// (a link to "." in the user folder) would make the scan endless.
std::vector<std::pair<dev_t, ino_t>> sScanPath;

str Lower(str text)
{
    text.downcase();
    return text;
}

bool HasPrefix(str const& text, char const* head)
{
    str h(head);
    unsigned int n = h.length();
    return text.length() >= n && text.substr(0, n) == h;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A missing file, an unknown size, an over-long file or a short read each leave the ignore list as
// it was.
void ReadIgnoreList()
{
    str path = TFile::SystemPath(str(TFile::mVantor ? "vantor.txt" : "final.txt"));
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    if (size < 0 || size > kMaxIgnoreListSize) {
        if (size > kMaxIgnoreListSize)
            WriteDbg("Ignore list %s is over %ld bytes; not used", path.c_str(), kMaxIgnoreListSize);
        fclose(f);
        return;
    }
    fseek(f, 0, SEEK_SET);
    // One byte more than the file, for the NUL that ends InternalAddFileMask's scan.
    std::vector<char> buffer(size_t(size) + 1);
    size_t got = fread(buffer.data(), 1, size_t(size), f);
    fclose(f);
    if (got != size_t(size))
        return;
    buffer[got] = 0;
    TFile::InternalAddFileMask(buffer.data(), true);
}

}  // namespace

// Refuses a name starting with '/' or holding ".." or '\' anywhere, so "a..b" is refused too.
bool nbIsContainedName(str name)
{
    if (name[0] == '/')
        return false;
    return name.find(str(".."), 0, 0) == ~0u && name.find('\\', 0, 0) == ~0u;
}

// A relative path is joined to the work folder: "data/x" with mWorkDir "/w" gives "/w/data/x".
// Absolute and empty paths pass through unchanged.
str TFile::SystemPath(str path)
{
    if (path.length() == 0 || path[0] == '/' || mWorkDir.length() == 0)
        return path;
    return mWorkDir + str("/") + path;
}

// The order is: the registration hook, then the ignore list, then assets, then user and common.
// When the ActiveX setting is "1", the scan stops after assets.
void TFile::ScanForResources()
{
    if (mRegisterFiles)
        mRegisterFiles();
    ReadIgnoreList();
    ScanFolderForResources(str("assets"), str());
    if (TConfig::GetConfig(str(TConfig::kActiveX), str()) == str("1"))
        return;
    if (mUserDir.length() > 0)
        ScanFolderForResources(mUserDir, str("user:"));
    if (mCommonDir.length() > 0)
        ScanFolderForResources(mCommonDir, str("common:"));
}

void TFile::ScanFolderForResources(str folder, str prefix)
{
    // Archives are registered first; a loose file found below whose key equals an archive member's
    // replaces that entry.
    TFlatFile::InitFlatFiles(folder, mResourceMap);

    str lowerFolder = Lower(folder);
    str folderPart;
    if (prefix == str("."))
        prefix = str();
    // Unprefixed keys carry the folder below assets. "assets" gives "", "assets/ui" gives "ui/",
    // and any other folder "music" gives "music/". Prefixed scans keep folderPart empty and grow
    // the prefix instead.
    if (prefix.length() == 0) {
        if (lowerFolder == str("assets"))
            folderPart = str();
        else if (HasPrefix(lowerFolder, "assets/") || HasPrefix(lowerFolder, "assets\\"))
            folderPart = lowerFolder.substr(7, -1);
        else
            folderPart = lowerFolder;
        if (folderPart.length() > 0)
            folderPart += str("/");
    }
    prefix = Lower(prefix);

    str diskFolder = SystemPath(folder);
    TDirectorySearch search(diskFolder.c_str());
    if (!search.IsOpen()) {
        WriteDbg("Resource folder %s cannot be read", diskFolder.c_str());
        return;
    }
    struct stat st;
    // The folder's device and inode identify it even when reached through a link. A folder already
    // on sScanPath is skipped, which ends loops such as a link to ".".
    if (stat(diskFolder.c_str(), &st) != 0)
        return;
    std::pair<dev_t, ino_t> const identity(st.st_dev, st.st_ino);
    for (auto const& outer : sScanPath) {
        if (outer == identity) {
            WriteDbg("Resource folder %s skipped: it leads back to a folder being scanned", diskFolder.c_str());
            return;
        }
    }
    sScanPath.push_back(identity);
    str name;
    bool isFolder = false;
    while (search.GetNextFile(&name, &isFolder)) {
        str lowerName = Lower(name);
        str key = prefix + folderPart + lowerName;
        // An ignored key is skipped whole; for a folder, none of its contents are scanned.
        if (mIgnoredFiles.count(key))
            continue;
        if (isFolder) {
            if (lowerName == str(".svn"))
                continue;
            str sub = folder + str("/") + name;
            // A prefixed scan extends the prefix with the subfolder, e.g. "user:" becomes
            // "user:saves/". An unprefixed one recomputes folderPart from the longer folder path.
            if (prefix.length() > 0)
                ScanFolderForResources(sub, prefix + lowerName + str("/"));
            else
                ScanFolderForResources(sub, str());
        } else {
            // Keys are lower-cased but the stored path keeps the disk's case.
            mResourceMap[key] = diskFolder + str("/") + name;
        }
    }
    // Matches the push above; the returns before the push leave sScanPath untouched.
    sScanPath.pop_back();
}

// Tokens are separated by spaces, tabs and line breaks, and lower-cased. "-*" empties the list
// whatever add is, and the result says whether that happened. "a.png -* b.png" with add leaves
// only "b.png" and returns true.
bool TFile::InternalAddFileMask(char const* text, bool add)
{
    bool cleared = false;
    if (!text)
        return false;
    char const* p = text;
    while (*p) {
        while (*p && IsSpace(*p))
            ++p;
        char const* start = p;
        while (*p && !IsSpace(*p))
            ++p;
        // Reached only when trailing whitespace runs to the end of the text.
        if (p == start)
            break;
        str token = Lower(str(start, (unsigned long)(p - start)));
        if (token == str("-*")) {
            mIgnoredFiles.clear();
            cleared = true;
        } else if (add) {
            mIgnoredFiles.insert(token);
        } else {
            mIgnoredFiles.erase(token);
        }
    }
    return cleared;
}

// The steps are tried in order: a non-empty table value, a "::" literal path, the ignore list
// (reading only), a folder prefix whose path is cached, and finally "assets/" stripped and looked
// up again.
str TFile::TranslateResource(str name, bool forReading)
{
    str lower = Lower(name);
    auto it = mResourceMap.find(lower);
    if (it != mResourceMap.end() && it->second.length() > 0)
        return it->second;

    // Checked for readability on every call, since the result is never stored in the table.
    if (HasPrefix(lower, "::")) {
        // The program's own literal paths; not cached.
        str path = SystemPath(name.substr(2, -1));
        return access(path.c_str(), R_OK) == 0 ? path : str();
    }

    // Applied only after the table lookup, so it blocks names that reach the prefix or assets
    // steps.
    if (forReading && mIgnoredFiles.count(lower))
        return str();

    static const struct {
        char const* prefix;
        str* folder;
    } kFolders[] = {
        {"user:", &mUserDir},
        {"common:", &mCommonDir},
        {"desktop:", &mDesktopDir},
    };
    for (auto const& f : kFolders) {
        if (!HasPrefix(lower, f.prefix))
            continue;
        str rest = lower.substr(str(f.prefix).length(), -1);
        if (!nbIsContainedName(rest)) {
            WriteDbg("Resource name %s refused: it leaves its folder", name.c_str());
            return str();
        }
        if (f.folder->length() == 0)
            return str();
        str path = *f.folder + str("/") + rest;
        // For reading, the file must already be readable and writable. Otherwise nothing is
        // cached, so a file created later is still found on a later call.
        if (forReading && access(path.c_str(), R_OK | W_OK) != 0)
            return str();
        mResourceMap[lower] = path;
        return path;
    }

    if (HasPrefix(lower, "assets/") || HasPrefix(lower, "assets\\")) {
        // "assets/ui/a.png" becomes "ui/a.png". The retry passes false, so the ignore check and
        // the access check are skipped there.
        str rest = name.substr(7, -1);
        if (!nbIsContainedName(rest)) {
            WriteDbg("Resource name %s refused: it leaves its folder", name.c_str());
            return str();
        }
        return TranslateResource(rest, false);
    }
    return str();
}

bool TFile::Exists(str name)
{
    return TranslateResource(name, true).length() > 0;
}

// Archive members ("@…") are refused. Memory blocks are forgotten. Disk files are deleted only
// under a "user:" or "common:" name that stays inside its folder.
bool TFile::DeleteFile(str name)
{
    str path = TranslateResource(name, true);
    if (path.length() == 0 || path[0] == '@')
        return false;
    str lower = Lower(name);
    if (path[0] == '&') {
        TMemoryFile::Forget(path);
        mResourceMap.erase(lower);
        return true;
    }
    if (!(HasPrefix(lower, "user:") || HasPrefix(lower, "common:")) || !nbIsContainedName(lower))
        return false;
    if (unlink(path.c_str()) != 0)
        return false;
    mResourceMap.erase(lower);
    return true;
}

// Callers start with an empty name and pass the last answer back each time. The result is the next
// key after it in sorted order, and false once that key no longer starts with the prefix.
bool TFile::GetNextFile(str prefix, str* name, bool subfolders)
{
    prefix = Lower(prefix);
    str key = name->length() > 0 ? *name : prefix;
    auto it = mResourceMap.upper_bound(key);
    unsigned int skip = prefix.length() + 1;
    // Without subfolders, keys that have a '/' after their first skip characters are stepped over.
    if (!subfolders) {
        while (it != mResourceMap.end() && it->first.substr(skip, -1).find('/', 0, 0) != ~0u)
            ++it;
    }
    if (it == mResourceMap.end() || !HasPrefix(it->first, prefix.c_str()))
        return false;
    *name = it->first;
    return true;
}

void TFile::AddMemoryFile(str name, void* data, unsigned int size)
{
    TMemoryFile::AddFile(mResourceMap, name, data, size);
}

// Empties both the resource table and the memory-block registry.
void TFile::ShutDownFileSystem()
{
    mResourceMap.clear();
    TMemoryFile::ForgetAll();
}
