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

// True, with a report, when the resource is on disk but is not a regular
// file (a named pipe would block the reader, a device never end).
bool nbIsSpecialResource(str name);

// Reads a whole resource into bytes. False when it does not open, is not a
// regular file or is larger than maxSize (bytes is then empty).
bool nbReadWholeResource(str name, std::vector<unsigned char>& bytes, std::size_t maxSize);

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
