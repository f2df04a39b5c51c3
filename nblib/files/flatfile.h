#pragma once
// Packed archives (".nbp"): many resources in one file. Their tables of
// contents are merged into the resource table at start-up, each member under
// its own resource name with an "@index:offset,size" location.
//
// Layout, all integers little-endian: "NBPK", entry count (int32), then per
// entry: name length (uint8), name bytes, data offset from the start of the
// file (int32), data size (int32). Member data may lie anywhere in the file.

#include <cstdint>
#include <string>
#include <vector>

#include "nblib/base/str.h"
#include "nblib/files/file.h"

class TFlatFile : public TFileData {
public:
    TFlatFile();
    ~TFlatFile() override;

    // location is an "@index:offset,size" name. Members are read-only: a
    // write mode fails.
    bool Open(str location, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    unsigned long Size() override;
    long Tell() override;
    unsigned long Read(void* buffer, unsigned long n) override;
    unsigned long Write(void const* buffer, unsigned long n) override;
    bool AtEOF() override;

    // Registers the archives of a folder, in name order, so that a later
    // archive overrides an earlier one.
    static void InitFlatFiles(str folder, TResourceMap& table);
    // Reads one archive's table of contents into the table; false when the
    // archive is missing, truncated or corrupt (then nothing is registered).
    static bool ReadFlatFile(TResourceMap& table, str archive);

    // The resource names of the archives read so far; an archive's index is
    // its position here.
    static std::vector<str> mFlatFiles;

private:
    TFile mArchive;
    int mMode;
    uint32_t mOffset;
    uint32_t mSize;
    uint32_t mPosition;
    bool mEnd;
};

struct TFlatFileEntry {
    str name;            // as text: up to a NUL the stored name may hold
    std::string stored;  // every byte of the name as stored
    long offset;
    long size;
};

// Reads and checks the table of contents of an archive opened for reading:
// every member must lie inside the file. On failure *error says why.
bool nbReadFlatFileIndex(TFile& archive, std::vector<TFlatFileEntry>* entries, str* error);

// A member name may not name a prefixed resource (no ':'), nor climb out of
// its folder, nor hold a NUL or another control character.
bool nbIsSafeMemberName(std::string const& name);
// The name as it can be shown: control characters as \xNN, '\' as "\\".
str nbPrintableMemberName(std::string const& name);

struct TFlatFileSource {
    str name;  // the member name stored in the archive
    str path;  // the file its bytes come from
};

// Writes an archive holding the given files, through a temporary file renamed
// over the target at the end. On failure *error says why.
bool nbWriteFlatFile(str path, std::vector<TFlatFileSource> const& sources, str* error);
