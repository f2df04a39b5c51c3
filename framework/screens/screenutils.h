// Small helpers the framework's screens share.
#pragma once

#include "framework/motion/deltatime.h"
#include "framework/core/scriptnumber.h"

class TScript;

// A time in ms from a description: negative (or not a number) gives 0, too
// large the largest.
inline unsigned int nbStyleMilliseconds(double value) { return nbScriptUnsigned(value); }

// The milliseconds of the latest framework tick; 0 without the frame time.
inline int nbFrameDelta() { return DeltaTime::m_instance ? static_cast<int>(DeltaTime::m_instance->m_delta) : 0; }

// The window manager's script state, or null.
TScript* nbWindowScript();
