// Small helpers the framework's screens share.
#pragma once

#include "framework/motion/deltatime.h"

class TScript;

// The milliseconds of the latest framework tick; 0 without the frame time.
inline int nbFrameDelta() { return DeltaTime::m_instance ? static_cast<int>(DeltaTime::m_instance->m_delta) : 0; }

// The window manager's script state, or null.
TScript* nbWindowScript();
