#pragma once
// Files opened by resource name. A resource name is translated through one
// table of lower-case names into a disk path, an archive member ("@" names)
// or a memory file ("&" names); TFile hands the work to the matching TFileData.

#include <map>
#include <set>

#include "nblib/base/str.h"

// Open modes. Read modes count as reading for name translation, the others as
// writing. Text modes drop carriage returns from memory files and archive
// members. Values above kFileAppendText open for reading.
enum eFileMode {
    kFileRead = 0,
    kFileReadText = 1,
    kFileWrite = 2,
    kFileWriteText = 3,
    kFileAppend = 4,
    kFileAppendText = 5,
};

// Seek origins (SEEK_CUR, SEEK_SET and SEEK_END in that order).
enum eFileSeek {
    kSeekCurrent = 0,
    kSeekStart = 1,
    kSeekEnd = 2,
};

inline bool nbIsWriteMode(int mode) { return mode >= kFileWrite && mode <= kFileAppendText; }

class TFileData {
public:
    virtual ~TFileData() {}
    // path is the translated name.
    virtual bool Open(str path, int mode) = 0;
    virtual void Close() = 0;
    // Steps back over the last byte read.
    virtual void Unget() = 0;
    virtual void Seek(long offset, int origin) = 0;
    virtual unsigned long Size() = 0;
    virtual long Tell() = 0;
    virtual unsigned long Read(void* buffer, unsigned long n) = 0;
    virtual unsigned long Write(void const* buffer, unsigned long n) = 0;
    virtual bool AtEOF() = 0;
};

typedef std::map<str, str> TResourceMap;

class TFile {
public:
    TFile() : mData(nullptr) {}
    ~TFile() { Close(); }
    TFile(TFile const&) = delete;
    TFile& operator=(TFile const&) = delete;

    bool Open(str name, int mode);
    void Close();
    bool IsValid() const { return mData != nullptr; }
    unsigned long Read(void* buffer, unsigned long n);
    unsigned long Write(void const* buffer, unsigned long n);
    void Seek(long offset, int origin);
    void Unget();
    unsigned long Size();
    long Tell();
    bool AtEOF();

    // The real location of a name, or an empty string.
    static str TranslateResource(str name, bool forReading);
    static bool Exists(str name);
    static bool DeleteFile(str name);
    // Walks the table in key order: start with an empty name, then pass the
    // name last returned.
    static bool GetNextFile(str prefix, str* name, bool subfolders);
    // Registers a block of memory under a name; null data removes the name.
    static void AddMemoryFile(str name, void* data, unsigned int size);
    static void ScanForResources();
    static void ScanFolderForResources(str folder, str prefix);
    // Parses an ignore list; true when it held "-*".
    static bool InternalAddFileMask(char const* text, bool add);
    static void ShutDownFileSystem();

    // The path of a file as the system sees it: a relative path is taken
    // from the working folder.
    static str SystemPath(str path);

    static TResourceMap mResourceMap;
    static std::set<str> mIgnoredFiles;
    // Folders behind "user:", "common:" and "desktop:", without trailing '/'.
    static str mUserDir;
    static str mCommonDir;
    static str mDesktopDir;
    // The working folder: the one that holds "assets", final.txt and the
    // "::" names. Empty means the process's current folder.
    static str mWorkDir;
    static bool mVantor;
    // Registers the platform's built-in memory files; run first by every scan.
    static void (*mRegisterFiles)();

private:
    TFileData* mData;
};

// The C-style calls over TFile, for libraries that want stdio-like callbacks.
TFile* nb_open(char const* name, int mode);
void nb_close(TFile* file);
unsigned long nb_read(TFile* file, void* buffer, unsigned long n);
unsigned long nb_write(TFile* file, void const* buffer, unsigned long n);
void nb_seek(TFile* file, long offset, int origin);
long nb_tell(TFile* file);
int nb_getc(TFile* file);
void nb_ungetc(TFile* file);
bool nb_eof(TFile* file);
bool nb_error(TFile* file);

// True when a name taken from data stays inside the folder it is given to:
// it neither starts with '/' nor holds ".." or '\'.
bool nbIsContainedName(str name);
