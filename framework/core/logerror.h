// LogError: the framework's report of a fault in script data or assets. One
// line on the debug output; a fatal report also asks the game to quit (the
// caller carries on; the quit happens when the message is dispatched) and
// marks the run as failed, so the program does not end as a success.
#pragma once

#include "nblib/base/str.h"

void LogError(char const* message, str file, int line, bool fatal);

// True once a fatal report was made since the last reset (the program's
// start-up resets it).
bool LogErrorFatalSeen();
void LogErrorResetFatal();
