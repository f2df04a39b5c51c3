#pragma once
// Lists the entries of one folder, as the resource scans need them.

#include "nblib/base/str.h"

class TDirectorySearch {
public:
    explicit TDirectorySearch(char const* folder);
    ~TDirectorySearch();
    TDirectorySearch(TDirectorySearch const&) = delete;
    TDirectorySearch& operator=(TDirectorySearch const&) = delete;

    // False when the folder could not be opened.
    bool IsOpen() const;
    // The next entry other than "." and "..". With isFolder null folders are
    // skipped; otherwise *isFolder tells which kind the entry is. False at the
    // end of the listing, and on every later call.
    bool GetNextFile(str* name, bool* isFolder);

private:
    struct TData;
    TData* mData;
};
