// The sound benchmarks' event source: no events, every wait an idle frame.
#pragma once

#include "nblib/platform/eventsource.h"

class IdleSource : public TEventSource {
public:
    EWait Wait(unsigned int, SDL_Event*) override { return kTimedOut; }
    void Sleep(unsigned int) override {}
    unsigned int Modifiers() override { return 0; }
    TPoint Mouse() override { return TPoint(); }
};
