// Unsigned numbers read from scripts (durations, sizes).
#pragma once

#include "nblib/script/luabind.h"

// An unsigned number from a script number: saturated to 0 .. 2^32 - 1 (not a
// number gives 0), the fraction cut.
inline unsigned int nbScriptUnsigned(double value) { return LuaBind::ToUnsigned(value); }
