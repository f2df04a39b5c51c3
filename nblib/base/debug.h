// Debug output: one formatted line per call to standard error, and the small
// diagnostics helpers that go with it.
#pragma once

#include "nblib/base/str.h"

// Formats like printf into a buffer of the needed size and writes it to
// standard error followed by a line end. Writes nothing if formatting fails.
void WriteDbg(char const* format, ...) __attribute__((format(printf, 1, 2)));

// Silences WriteDbg for the whole process (fuzz targets, which would
// otherwise spend their time writing one line per damaged input).
void SetDbgQuiet(bool quiet);

// Where a debug log would go; standard error needs no set-up, so nothing.
void ResetDbg(char const* folder);

// True when the text holds only single-byte characters: no byte is 0 or a
// UTF-8 lead byte (0xC0 and above). An empty text is safe.
bool SafeString(str text);

// Allocation counters; this platform keeps none, so both are 0.
int nbGetTotalAllocated();
int nbGetMaxAllocated();
