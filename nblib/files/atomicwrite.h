// Writing a file whole or not at all, for the engine's saves and our tools.
//
// The bytes go to a temporary file of its own beside the target
// (".<name>.XXXXXX.tmp", created exclusively, so that two writers at once
// never share one), are flushed to the disk, and the temporary is renamed
// over the target. Temporaries of the same target that an interrupted save
// left behind, and that are old enough to belong to no running save, are
// removed when the next one is made.
#pragma once

#include <cstddef>
#include <string>

// A temporary older than this belongs to no save still running.
constexpr long kStaleTemporarySeconds = 600;

// A new temporary file beside path, open for writing; its descriptor, and
// its name in *temp. -1 with errno set when it cannot be made.
int nbCreateTemporaryBeside(std::string const& path, std::string* temp);

// Writes every byte to fd. False, with errno set, when it could not.
bool nbWriteAll(int fd, void const* data, std::size_t size);

// Writes every byte to fd, flushes it to the disk and closes it (also on
// failure). False, with errno set, when any step failed.
bool nbWriteAndClose(int fd, void const* data, std::size_t size);

// Renames temp over path and makes the rename reach the disk. On failure
// temp is removed and the old file stays.
bool nbReplaceWithTemporary(std::string const& temp, std::string const& path);

// The three above in order: false, with errno set, and the old file
// untouched when anything failed. The file is private to the user (0600),
// as the temporary was made.
bool nbWriteFileAtomically(std::string const& path, void const* data, std::size_t size);

// The same for a file others read too (the tools' outputs, the assets the
// build generates): it gets the mode of an ordinary new file, 0666 less the
// umask (0644 under the usual one).
bool nbWriteOutputFile(std::string const& path, void const* data, std::size_t size);

// 0666 less this process's umask, read without changing it.
unsigned int nbOrdinaryFileMode();
