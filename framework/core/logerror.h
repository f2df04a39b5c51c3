// LogError: the framework's report of a fault in script data or assets. One
// line on the debug output; a fatal report also asks the game to quit (the
// caller carries on; the quit happens when the message is dispatched).
#pragma once

#include "nblib/base/str.h"

void LogError(char const* message, str file, int line, bool fatal);
