/*
 * Wraps a POSIX directory stream for TDirectorySearch and keeps the folder path, so entries whose
 * type the stream does not report can be checked with stat. The stream opens in the constructor
 * and closes when GetNextFile reaches the end or in the destructor, whichever comes first.
 */
#include "nblib/files/dirsearch.h"

#include <dirent.h>
#include <sys/stat.h>

struct TDirectorySearch::TData {
    DIR* dir = nullptr;
    str folder;
};

TDirectorySearch::TDirectorySearch(char const* folder) : mData(new TData)
{
    mData->folder = str(folder);
    mData->dir = opendir(folder);
}

TDirectorySearch::~TDirectorySearch()
{
    if (mData->dir)
        closedir(mData->dir);
    delete mData;
}

bool TDirectorySearch::IsOpen() const
{
    return mData->dir != nullptr;
}

bool TDirectorySearch::GetNextFile(str* name, bool* isFolder)
{
    // Once the end is reached dir is null, so every later call returns false without touching the
    // closed stream.
    while (mData->dir) {
        dirent* entry = readdir(mData->dir);
        if (!entry) {
            closedir(mData->dir);
            mData->dir = nullptr;
            break;
        }
        char const* n = entry->d_name;
        if ((n[0] == '.' && n[1] == 0) || (n[0] == '.' && n[1] == '.' && n[2] == 0))
            continue;
        bool folder;
        // Folders and regular files are taken from d_type without a stat call. Other types,
        // symbolic links among them, go through stat, so a link to a folder counts as a folder.
        if (entry->d_type == DT_DIR || entry->d_type == DT_REG) {
            folder = entry->d_type == DT_DIR;
        } else {
            // Links and file systems that do not fill d_type.
            struct stat st;
            str path = mData->folder + str("/") + str(n);
            folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        // A null isFolder means the caller wants files only, so folders are skipped and the loop
        // reads on.
        if (folder && !isFolder)
            continue;
        if (isFolder)
            *isFolder = folder;
        *name = str(n);
        return true;
    }
    return false;
}
