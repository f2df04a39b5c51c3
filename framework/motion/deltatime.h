// DeltaTime: the frame time every animation and timer of the framework reads.
// The framework tick hands it the tick's clock time once per tick.
#pragma once

#include "framework/core/singleton.h"

class DeltaTime : public Singleton<DeltaTime> {
public:
    DeltaTime() {}

    // The first call after construction or ResetTime only takes the time;
    // later calls also set the step (unsigned difference: a wrapping clock
    // still gives the right step).
    void UpdateTime(unsigned int time);
    // Starts over from the tick's clock now: the next tick reports a step of 0.
    void ResetTime();

    // The current time of the instance, or the platform timer without one.
    static unsigned int Now();

    bool m_firstUpdate = true;
    unsigned int m_now = 0;    // ms, the latest tick's time
    unsigned int m_delta = 0;  // ms between the latest two ticks
};
