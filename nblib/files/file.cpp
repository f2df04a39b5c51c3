// TFile, its disk implementation and the C-style calls.

#include "nblib/files/file.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "nblib/files/flatfile.h"
#include "nblib/files/memoryfile.h"

namespace {

// Any mode other than the write and append ones, including values above kFileAppendText, opens for
// reading.
char const* DiskMode(int mode)
{
    switch (mode) {
    case kFileWrite:
    case kFileWriteText:
        return "w";
    case kFileAppend:
    case kFileAppendText:
        return "a";
    default:
        return "r";
    }
}

// Maps the engine's origins to stdio's. The -1 for an unknown origin makes TDiskFileData::Seek do
// nothing.
int SeekOrigin(int origin)
{
    switch (origin) {
    case kSeekCurrent: return SEEK_CUR;
    case kSeekStart: return SEEK_SET;
    case kSeekEnd: return SEEK_END;
    default: return -1;
    }
}

bool StartsWith(str const& text, str const& head)
{
    unsigned int n = head.length();
    // An empty head never matches, so an unset user or common folder cannot claim every path.
    return n > 0 && text.length() >= n && text.substr(0, n) == head;
}

// Creates the missing folders above a file about to be written. Folders
// below the user folder are private to the user.
void MakeParentFolders(str path)
{
    str base;
    unsigned int start = 0;
    mode_t folderMode = 0755;
    // The separator check keeps a sibling such as "<user>2/x" from being taken as a path inside
    // the user folder.
    if (StartsWith(path, TFile::mUserDir) && path[TFile::mUserDir.length()] == '/') {
        base = TFile::mUserDir;
        start = TFile::mUserDir.length() + 1;
        folderMode = 0700;
    } else if (StartsWith(path, TFile::mCommonDir) && path[TFile::mCommonDir.length()] == '/') {
        base = TFile::mCommonDir;
        start = TFile::mCommonDir.length() + 1;
    } else if (path[0] == '/') {
        base = str("/");
        start = 1;
    }
    unsigned int length = path.length();
    // For "/a/b/f.txt" with base "/", the loop makes "/a" and then "/a/b"; the final component is
    // left to fopen.
    while (start < length) {
        unsigned int slash = path.find('/', 0, start);
        if (slash == ~0u)
            break;  // the rest is the file itself
        str component = path.substr(start, int(slash - start));
        start = slash + 1;
        // Doubled slashes give empty components, which are skipped.
        if (component.length() == 0)
            continue;
        if (base.length() > 0 && base[base.length() - 1] != '/')
            base += str("/");
        base += component;
        // The result of mkdir is not checked; a folder that could not be made shows up when fopen
        // later fails.
        if (access(base.c_str(), R_OK | W_OK) != 0)
            mkdir(base.c_str(), folderMode);
    }
}

}  // namespace

// A file on disk through stdio.
class TDiskFileData : public TFileData {
public:
    ~TDiskFileData() override { Close(); }

    bool Open(str path, int mode) override
    {
        Close();
        if (path.length() == 0)
            return false;
        mStream = fopen(path.c_str(), DiskMode(mode));
        return mStream != nullptr;
    }
    void Close() override
    {
        if (mStream)
            fclose(mStream);
        mStream = nullptr;
        // mLast holds the last byte read so Unget can push it back; -1 means there is nothing to
        // push.
        mLast = -1;
    }
    void Unget() override
    {
        // Only one byte can be pushed back: Unget clears mLast, so a second Unget with no Read in
        // between does nothing.
        if (mStream && mLast >= 0)
            ungetc(mLast, mStream);
        mLast = -1;
    }
    void Seek(long offset, int origin) override
    {
        int whence = SeekOrigin(origin);
        if (mStream && whence >= 0)
            fseek(mStream, offset, whence);
    }
    unsigned long Size() override
    {
        if (!mStream)
            return 0;
        // Measures the size by seeking to the end and back again, so the read position is left
        // where it was.
        long here = ftell(mStream);
        fseek(mStream, 0, SEEK_END);
        long end = ftell(mStream);
        fseek(mStream, here, SEEK_SET);
        return end < 0 ? 0 : (unsigned long)end;
    }
    long Tell() override { return mStream ? ftell(mStream) : 0; }
    unsigned long Read(void* buffer, unsigned long n) override
    {
        if (!mStream)
            return 0;
        size_t got = fread(buffer, 1, n, mStream);
        // Only the final byte of the block is kept, because that is the byte Unget pushes back.
        if (got > 0)
            mLast = static_cast<unsigned char*>(buffer)[got - 1];
        return got;
    }
    unsigned long Write(void const* buffer, unsigned long n) override
    {
        return mStream ? fwrite(buffer, 1, n, mStream) : 0;
    }
    bool AtEOF() override { return !mStream || feof(mStream); }

private:
    FILE* mStream = nullptr;
    int mLast = -1;
};

bool TFile::Open(str name, int mode)
{
    Close();
    // Write and append modes translate the name for writing, so TranslateResource may give a
    // different location than it does for reading.
    bool writing = nbIsWriteMode(mode);
    str path = TranslateResource(name, !writing);
    if (path.length() == 0)
        return false;
    // The first character of the translated path picks the implementation: '@' for archive
    // members, '&' for memory files, anything else for a disk path.
    if (path[0] == '@' || path[0] == '&') {
        TFileData* data = path[0] == '@' ? static_cast<TFileData*>(new TFlatFile)
                                         : static_cast<TFileData*>(new TMemoryFile);
        // A location that does not open leaves the file closed, as a disk
        // file does.
        if (!data->Open(path, mode)) {
            delete data;
            return false;
        }
        mData = data;
        return true;
    }
    // Only disk files opened for writing or appending get their missing parent folders made before
    // fopen.
    if (writing)
        MakeParentFolders(path);
    TDiskFileData* disk = new TDiskFileData;
    if (!disk->Open(path, mode)) {
        delete disk;
        return false;
    }
    mData = disk;
    return true;
}

void TFile::Close()
{
    delete mData;
    mData = nullptr;
}

unsigned long TFile::Read(void* buffer, unsigned long n)
{
    return mData ? mData->Read(buffer, n) : 0;
}

unsigned long TFile::Write(void const* buffer, unsigned long n)
{
    return mData ? mData->Write(buffer, n) : 0;
}

void TFile::Seek(long offset, int origin)
{
    if (mData)
        mData->Seek(offset, origin);
}

void TFile::Unget()
{
    if (mData)
        mData->Unget();
}

unsigned long TFile::Size()
{
    return mData ? mData->Size() : 0;
}

long TFile::Tell()
{
    // A closed file gives -1 here, while Size and Read give 0.
    return mData ? mData->Tell() : -1;
}

bool TFile::AtEOF()
{
    return mData ? mData->AtEOF() : true;
}

TFile* nb_open(char const* name, int mode)
{
    TFile* file = new TFile;
    if (!file->Open(str(name), mode)) {
        delete file;
        return nullptr;
    }
    return file;
}

void nb_close(TFile* file)
{
    delete file;
}

unsigned long nb_read(TFile* file, void* buffer, unsigned long n)
{
    return file ? file->Read(buffer, n) : 0;
}

unsigned long nb_write(TFile* file, void const* buffer, unsigned long n)
{
    return file ? file->Write(buffer, n) : 0;
}

void nb_seek(TFile* file, long offset, int origin)
{
    if (file)
        file->Seek(offset, origin);
}

long nb_tell(TFile* file)
{
    return file ? file->Tell() : -1;
}

// Returns the byte as 0 to 255, or -1 on a null or closed file, at end of file, or when the read
// fails, as stdio's getc does.
int nb_getc(TFile* file)
{
    if (!file || !file->IsValid() || file->AtEOF())
        return -1;
    unsigned char c;
    return file->Read(&c, 1) == 1 ? c : -1;
}

void nb_ungetc(TFile* file)
{
    if (file)
        file->Unget();
}

bool nb_eof(TFile* file)
{
    // A null file counts as being at its end.
    return !file || file->AtEOF();
}

bool nb_error(TFile* file)
{
    return !file || !file->IsValid();
}
