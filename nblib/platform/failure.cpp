/*
 * Sends script-data faults and status text to the debug output, printing a null string as empty.
 */
#include "nblib/platform/failure.h"

#include "nblib/base/debug.h"

void TFailure::Failure(char const* message, int line, char const* file) {
    WriteDbg("%s(%d): %s", file ? file : "", line, message ? message : "");
}

void TFailure::Status(char const* text) {
    WriteDbg("%s", text ? text : "");
}
