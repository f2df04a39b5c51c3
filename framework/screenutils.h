// Small helpers the framework's screens share.
#pragma once

#include <limits>

#include "framework/deltatime.h"

class TScript;

// A time in ms from a description: negative (or not a number) gives 0, too
// large the largest.
inline unsigned int nbStyleMilliseconds(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<unsigned int>::max()))
        return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(value);
}

// The milliseconds of the latest framework tick; 0 without the frame time.
inline int nbFrameDelta() { return DeltaTime::m_instance ? static_cast<int>(DeltaTime::m_instance->m_delta) : 0; }

// The window manager's script state, or null.
TScript* nbWindowScript();
