// The encryption key of the store tools: from a key file (--key-file PATH,
// first line) or the environment variable NB_ENCRYPTIONKEY. Never taken from
// the command line itself, where other users could read it, and never printed.
#pragma once

#include "nblib/base/str.h"

// Takes "--key-file PATH" out of argv (adjusting argc) and returns the key;
// empty, with a message on standard error, when there is none.
str nbToolKey(int& argc, char** argv);
