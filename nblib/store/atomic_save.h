// Saving that never destroys what was there.
//
// The new content goes to a temporary file of its own in the same folder
// (".<name>.XXXXXX.tmp", a unique name created exclusively, so that two
// writers saving at once never mix their bytes and the last rename wins
// whole), every write is checked, the file is flushed to the disk, and only
// then is it renamed over the old file. A crash at any point leaves either the old
// file or the new one, never a mix; what a crash leaves of a temporary is
// removed by a later save of the same file (nblib/files/atomicwrite.h). A
// store whose file failed to load asks for the old file to be kept aside as
// "<name>.bad" before it is replaced.
#pragma once

#include "nblib/base/str.h"

#include <cstddef>
#include <vector>

// Writes size bytes to the disk path atomically. With keepAside the file
// already at the path is first renamed to path + ".bad" (replacing an
// older one). Missing parent folders are created. False, with the old file
// untouched, when anything fails.
bool nbAtomicSave(str path, void const* data, std::size_t size, bool keepAside);

// The same for a resource name that lives on disk ("user:prefs.dat").
// Names that translate to nothing, a memory file or an archive member fail.
bool nbAtomicSaveResource(str name, void const* data, std::size_t size, bool keepAside);

// What happens to the file a save replaces.
enum EAtomicSaveKeep {
    kKeepNothing = 0,
    kKeepAsBad = 1,       // path + ".bad": the old file did not load
    kKeepAsPrevious = 2,  // path + ".prev": the last good file, rotated at each save
};
bool nbAtomicSaveResourceKeeping(str name, void const* data, std::size_t size, EAtomicSaveKeep keep);

// True, with a report, when the resource is on disk but is not a regular
// file (a named pipe would block the reader, a device never end).
bool nbIsSpecialResource(str name);

// Reads a whole resource into bytes. False when it does not open, is not a
// regular file or is larger than maxSize (bytes is then empty).
bool nbReadWholeResource(str name, std::vector<unsigned char>& bytes, std::size_t maxSize);

// How reading a store's file went.
enum EStoreRead {
    kStoreRead = 0,        // bytes hold the whole file
    kStoreMissing = 1,     // there is no such file
    kStoreUnreadable = 2,  // it is there, but this user may not read it (or it does not open)
    kStoreTooLarge = 3,    // larger than the limit: not one of ours
    kStoreNotPlain = 4,    // a folder, a pipe, a device
};
// Reads a store's whole file. kStoreUnreadable and kStoreTooLarge leave a
// file the store cannot know, which it must never write over; *why then
// says what (for the report).
EStoreRead nbReadStoreFile(str name, std::vector<unsigned char>& bytes, std::size_t maxSize, str* why);

// Fault injection for the tests: the next saves stop at the given step as
// if the program had died there (the temporary file is left behind, the
// rename never happens). kAtomicSaveNormal restores normal saving.
enum EAtomicSaveFault {
    kAtomicSaveNormal = 0,
    kAtomicSaveDieBeforeRename = 1,  // temporary file complete, no rename
    kAtomicSaveDieMidWrite = 2,      // half the data written, no rename
    kAtomicSaveFailTemporary = 3,    // the temporary file cannot be made
};
void nbSetAtomicSaveFault(EAtomicSaveFault fault);

// For the tests, a kill between saves: after n more saves have reached the
// disk every later save fails as if the program had ended there (-1: no
// limit, the normal state). The saves done since the limit was set are
// counted for the tests too.
void nbStopSavesAfter(int n);
int nbSavesDone();

// Holds a store's saves while it lives (none held for a null store): the
// store's changes meanwhile are written by one save at the end.
template <class Store>
class TSaveHold {
public:
    explicit TSaveHold(Store* store) : mStore(store) {
        if (mStore) mStore->HoldSaves();
    }
    ~TSaveHold() {
        if (mStore) mStore->ReleaseSaves();
    }
    TSaveHold(TSaveHold const&) = delete;
    TSaveHold& operator=(TSaveHold const&) = delete;

private:
    Store* mStore;
};
