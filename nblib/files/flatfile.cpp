/*
 * Reads and writes the engine's archive format. It holds a 4-byte mark and a little-endian 32-bit
 * entry count, then for each member a length byte, the name, a 32-bit offset and a 32-bit size,
 * followed by the members' bytes. InitFlatFiles lists a folder's archives in sorted order, and
 * ReadFlatFile registers each member in the resource table as an "@index:offset,size" location,
 * where index points into mFlatFiles. TFlatFile::Open parses such a location back, opens the
 * archive as a TFile and tracks its own position within the member, counted from mOffset.
 * nbWriteFlatFile builds an archive from disk files and writes it through a temporary file beside
 * the target.
 */
#include "nblib/files/flatfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "nblib/base/debug.h"
#include "nblib/files/atomicwrite.h"
#include "nblib/files/blockread.h"
#include "nblib/files/dirsearch.h"

// Archive names in the order they were registered. Locations hold an index into this list, so its
// order must stay fixed while those locations are in use.
std::vector<str> TFlatFile::mFlatFiles;

namespace {

const char kMagic[4] = {'N', 'B', 'P', 'K'};

bool ReadInt32(TFile& file, long* value)
{
    unsigned char b[4];
    if (file.Read(b, 4) != 4)
        return false;
    // Little-endian: the bytes 01 00 00 00 give 1, and FF FF FF FF gives -1 after the signed cast.
    uint32_t v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    *value = long(int32_t(v));
    return true;
}

void PutInt32(std::vector<unsigned char>& out, long value)
{
    uint32_t v = uint32_t(int32_t(value));
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

bool Contains(str const& name, char const* part)
{
    return name.find(str(part), 0, 0) != str::npos;
}

}  // namespace

bool nbIsSafeMemberName(std::string const& name)
{
    // A NUL would cut the name short wherever it is used as text ("ok\0/../x"
    // names "ok" on disk), and control characters have no place in a name.
    for (char ch : name) {
        unsigned char const c = static_cast<unsigned char>(ch);
        // Every byte below 0x20 and DEL is rejected before any other check.
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    str const text(name.c_str());
    // Beyond the control bytes, empty names, names holding ':' and names that nbIsContainedName
    // refuses are all rejected.
    return !name.empty() && text.find(':', 0, 0) == str::npos && nbIsContainedName(text);
}

// Escapes control bytes as \xNN and doubles backslashes, so a refused name logs on one readable
// line and an escape cannot be confused with a real backslash.
str nbPrintableMemberName(std::string const& name)
{
    str out;
    for (char ch : name) {
        unsigned char const c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            out += str::getFormatted("\\x%02x", c);
        else if (c == '\\')
            out += str("\\\\");
        else
            out += ch;
    }
    return out;
}

bool nbReadFlatFileIndex(TFile& archive, std::vector<TFlatFileEntry>* entries, str* error)
{
    entries->clear();
    // The file size is taken first so that every member's range can be checked against it.
    unsigned long fileSize = archive.Size();
    archive.Seek(0, kSeekStart);
    char magic[4];
    if (archive.Read(magic, 4) != 4 || !std::equal(magic, magic + 4, kMagic)) {
        *error = "not an archive (no NBPK mark)";
        return false;
    }
    long count;
    if (!ReadInt32(archive, &count)) {
        *error = "truncated before the entry count";
        return false;
    }
    // A zero or negative count gives an empty index. Each entry is read in full before its range
    // is checked, so a truncated index fails with the entry number.
    for (long i = 0; i < count; ++i) {
        unsigned char length;
        char name[256];
        long offset, size;
        // length is a single byte, so at most 255 name bytes ever land in the 256-byte buffer.
        if (archive.Read(&length, 1) != 1 || archive.Read(name, length) != length
            || !ReadInt32(archive, &offset) || !ReadInt32(archive, &size)) {
            *error = str::getFormatted("truncated in entry %ld of %ld", i, count);
            return false;
        }
        // The name is kept twice: as str for the table key, and as std::string for the name checks
        // in ReadFlatFile.
        TFlatFileEntry entry{str(name, length), std::string(name, length), offset, size};
        // The size is compared with the room left after the offset instead of adding the two,
        // which keeps the check free of overflow. In a 100-byte file, offset 90 with size 20 fails
        // because 20 > 10.
        if (offset < 0 || size < 0 || (unsigned long)offset > fileSize
            || (unsigned long)size > fileSize - (unsigned long)offset) {
            *error = str::getFormatted("member %s (offset %ld, size %ld) lies outside the %lu-byte file",
                                       entry.name.c_str(), offset, size, fileSize);
            return false;
        }
        entries->push_back(entry);
    }
    return true;
}

TFlatFile::TFlatFile() : mMode(0), mOffset(0), mSize(0), mPosition(0), mEnd(false) {}

TFlatFile::~TFlatFile() {}

bool TFlatFile::Open(str location, int mode)
{
    Close();
    // Only '@' locations in a read mode are accepted, so opening an archive member for writing
    // always fails.
    if (location[0] != '@' || nbIsWriteMode(mode))
        return false;
    char const* text = location.c_str() + 1;
    char* end;
    long index = strtol(text, &end, 10);
    // The index must name an archive that ReadFlatFile has already registered.
    if (*end != ':' || index < 0 || (unsigned long)index >= mFlatFiles.size())
        return false;
    long offset = strtol(end + 1, &end, 10);
    if (*end != ',')
        return false;
    long size = strtol(end + 1, &end, 10);
    // The limits keep offset and size within the 32-bit fields they are stored in.
    if (offset < 0 || size < 0 || offset > INT32_MAX || size > INT32_MAX)
        return false;
    if (!mArchive.Open(mFlatFiles[size_t(index)], kFileRead))
        return false;
    mOffset = uint32_t(offset);
    mSize = uint32_t(size);
    mMode = mode;
    mEnd = false;
    // mPosition counts from the member's start, and the archive's own position is kept at mOffset
    // plus mPosition.
    mArchive.Seek(long(mOffset), kSeekStart);
    mPosition = 0;
    return true;
}

void TFlatFile::Close()
{
    mSize = 0;
    mPosition = 0;
    mArchive.Close();
    // A closed file reports end of file.
    mEnd = true;
}

void TFlatFile::Unget()
{
    // Unget at the member's start does nothing, so the archive is never stepped back before
    // mOffset.
    if (mPosition > 0) {
        --mPosition;
        mArchive.Unget();
        mEnd = false;
    }
}

void TFlatFile::Seek(long offset, int origin)
{
    bool clamped;
    mPosition = nbSeekInBlock(mPosition, mSize, offset, origin, &clamped);
    // A clamped seek leaves mEnd as it was. For example, kSeekCurrent by -5 from position 3 wraps
    // around, is clamped to the size, and places the archive just after the member.
    if (!clamped)
        mEnd = false;
    mArchive.Seek(long(mOffset) + long(mPosition), kSeekStart);
}

unsigned long TFlatFile::Size()
{
    return mSize;
}

long TFlatFile::Tell()
{
    return long(mPosition);
}

unsigned long TFlatFile::Read(void* buffer, unsigned long n)
{
    // The second test catches an n so large that the sum wraps. For example, at position 10 of a
    // 12-byte member, a read of 5 is cut to 2 and marks the end.
    if (mPosition + n > mSize || mPosition + n < mPosition) {
        n = mSize - mPosition;
        mEnd = true;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    if (mMode != kFileReadText) {
        // The archive may have changed since it was scanned: count what came.
        unsigned long got = mArchive.Read(out, n);
        mPosition += uint32_t(got);
        if (got < n)
            mEnd = true;
        return got;
    }
    // In text mode carriage returns are dropped but still advance mPosition, so fewer bytes than
    // asked for can come back before the end.
    return nbReadTextFromBlock(out, n, &mPosition, mSize, [this](unsigned char* c) {
        if (mArchive.Read(c, 1) == 1)
            return true;
        mEnd = true;
        return false;
    });
}

unsigned long TFlatFile::Write(void const*, unsigned long)
{
    return 0;
}

bool TFlatFile::AtEOF()
{
    return mEnd;
}

void TFlatFile::InitFlatFiles(str folder, TResourceMap& table)
{
    str diskFolder = TFile::SystemPath(folder);
    TDirectorySearch search(diskFolder.c_str());
    std::vector<str> names;
    str name;
    // Folders are skipped, and any name containing ".nbp" anywhere counts, not only names ending
    // in it.
    while (search.GetNextFile(&name, nullptr)) {
        if (Contains(name, ".nbp"))
            names.push_back(name);
    }
    // Sorting fixes the load order: a member of a later archive replaces an earlier one that has
    // the same lower-case key in the table.
    std::sort(names.begin(), names.end());
    for (str const& n : names)
        ReadFlatFile(table, str("::assets/") + n);
}

bool TFlatFile::ReadFlatFile(TResourceMap& table, str archive)
{
    TFile file;
    if (!file.Open(archive, kFileRead)) {
        WriteDbg("Archive %s cannot be opened", archive.c_str());
        return false;
    }
    std::vector<TFlatFileEntry> entries;
    str error;
    if (!nbReadFlatFileIndex(file, &entries, &error)) {
        WriteDbg("Archive %s skipped: %s", archive.c_str(), error.c_str());
        return false;
    }
    // The archive is registered only after its index has parsed, so archives that fail take no
    // index.
    int index = int(mFlatFiles.size());
    mFlatFiles.push_back(archive);
    for (TFlatFileEntry const& entry : entries) {
        // A refused member is skipped on its own, and the rest of the archive still loads.
        if (!nbIsSafeMemberName(entry.stored)) {
            WriteDbg("Archive %s: member name %s refused", archive.c_str(), nbPrintableMemberName(entry.stored).c_str());
            continue;
        }
        str key = entry.name;
        // Keys are lower-cased, so members that differ only in case collide and the last one wins.
        key.downcase();
        table[key] = str::getFormatted("@%d:%ld,%ld", index, entry.offset, entry.size);
    }
    return true;
}

bool nbWriteFlatFile(str path, std::vector<TFlatFileSource> const& sources, str* error)
{
    // The table of contents comes first, so its size fixes every offset.
    unsigned long indexSize = 8;
    for (TFlatFileSource const& s : sources) {
        if (s.name.length() == 0 || s.name.length() > 255) {
            *error = str::getFormatted("member name \"%s\" must be 1 to 255 bytes", s.name.c_str());
            return false;
        }
        // The index holds 8 bytes of mark and count, plus 1 length byte, the name and 8 bytes per
        // member. Members "a" and "bc" give 8 + 10 + 11 = 29, the offset of the first member's
        // bytes.
        indexSize += 1 + s.name.length() + 8;
    }
    std::vector<std::vector<unsigned char>> contents;
    unsigned long total = indexSize;
    for (TFlatFileSource const& s : sources) {
        FILE* in = fopen(s.path.c_str(), "rb");
        if (!in) {
            *error = str::getFormatted("cannot read %s", s.path.c_str());
            return false;
        }
        std::vector<unsigned char> bytes;
        unsigned char buffer[65536];
        size_t got;
        // Each source is read whole into memory before anything is written.
        while ((got = fread(buffer, 1, sizeof buffer, in)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        bool failed = ferror(in) != 0;
        fclose(in);
        if (failed) {
            *error = str::getFormatted("cannot read %s", s.path.c_str());
            return false;
        }
        total += bytes.size();
        // The running total includes the index, so this check keeps every offset and size within a
        // signed 32-bit field.
        if (total > INT32_MAX) {
            *error = "the archive would exceed 2 GB";
            return false;
        }
        contents.push_back(std::move(bytes));
    }

    std::vector<unsigned char> head(kMagic, kMagic + 4);
    PutInt32(head, long(sources.size()));
    unsigned long offset = indexSize;
    for (size_t i = 0; i < sources.size(); ++i) {
        str const& name = sources[i].name;
        head.push_back((unsigned char)name.length());
        head.insert(head.end(), name.c_str(), name.c_str() + name.length());
        PutInt32(head, long(offset));
        PutInt32(head, long(contents[i].size()));
        offset += contents[i].size();
    }

    std::string temp;
    // The temporary file is made beside the target so that the final rename stays on one file
    // system.
    int fd = nbCreateTemporaryBeside(path.c_str(), &temp);
    bool ok = fd >= 0 && nbWriteAll(fd, head.data(), head.size());
    for (auto const& bytes : contents)
        ok = ok && nbWriteAll(fd, bytes.data(), bytes.size());
    // nbWriteAndClose with no bytes only flushes and closes the descriptor. It runs even after a
    // failed write so the descriptor is always closed, and the temporary file is removed on any
    // failure.
    if (fd >= 0 && (!nbWriteAndClose(fd, nullptr, 0) || !ok)) {
        unlink(temp.c_str());
        ok = false;
    }
    // On success the rename replaces the target. A failed rename removes the temporary file and
    // leaves the old archive in place.
    if (!ok || !nbReplaceWithTemporary(temp, path.c_str())) {
        *error = str::getFormatted("cannot write %s", path.c_str());
        return false;
    }
    return true;
}
