// The encryption key of the store tools: from a key file (--key-file PATH,
// first line) or the environment variable NB_ENCRYPTIONKEY. Never taken from
// the command line itself, where other users could read it, and never printed.
#pragma once

#include "nblib/base/str.h"

#include <cstddef>
#include <string>
#include <vector>

// The largest store file the tools read (the stores' own limit).
constexpr std::size_t kToolMaxFileSize = 64u << 20;

// Reads a regular file of at most maxSize bytes. False, with the reason in
// *why, for a folder, a device, a pipe, a larger file or a read error.
bool nbToolReadFile(char const* path, std::size_t maxSize, std::vector<unsigned char>* bytes, std::string* why);

// Reads "TOOL [--key-file PATH] dump FILE": the key and the file's bytes.
// False, with a message on standard error, on a usage error or a missing
// key (*status 2), or a file that is not a regular file of at most
// kToolMaxFileSize bytes or does not read (*status 1).
bool nbToolDumpArgs(int argc, char** argv, char const* tool, str* key, std::vector<unsigned char>* bytes,
                    int* status);
