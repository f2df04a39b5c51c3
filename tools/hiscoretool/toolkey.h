// The encryption key of the store tools: from a key file (--key-file PATH,
// first line) or the environment variable NB_ENCRYPTIONKEY. Never taken from
// the command line itself, where other users could read it, and never printed.
#pragma once

#include "nblib/base/str.h"

#include <vector>

// Reads "TOOL [--key-file PATH] dump FILE": the key and the file's bytes.
// False, with a message on standard error, on a usage error, a missing key
// or an unreadable file; *status is then the exit status to return.
bool nbToolDumpArgs(int argc, char** argv, char const* tool, str* key, std::vector<unsigned char>* bytes,
                    int* status);
