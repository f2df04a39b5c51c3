// Unsigned numbers read from scripts (durations, sizes).
#pragma once

// An unsigned number from a script number: saturated to 0 .. 2^32 - 1 (not a
// number gives 0), the fraction cut.
inline unsigned int nbScriptUnsigned(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<unsigned int>(value);
}
