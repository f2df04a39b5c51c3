// Where the event loop gets the system's events from: the SDL queue in the
// program, a scripted fake in tests.
#pragma once

#include <SDL2/SDL_events.h>

#include "nblib/base/rect.h"

struct SDL_Window;

class TEventSource {
public:
    enum EWait {
        kGotEvent, // an event was taken off the queue
        kTimedOut, // nothing came within the wait: an idle frame
        kStopped,  // the queue is shutting down: no record is produced
    };

    virtual ~TEventSource() {}
    // Waits at most the given milliseconds for the next event.
    virtual EWait Wait(unsigned int milliseconds, SDL_Event* event) = 0;
    // Suspends the caller (the background pacing of idle frames).
    virtual void Sleep(unsigned int milliseconds) = 0;
    // The modifier bits held now (TEvent::EModifier).
    virtual unsigned int Modifiers() = 0;
    // The pointer in the application window's coordinates.
    virtual TPoint Mouse() = 0;
    // The size the window really has on the screen (nbWindowPixelSize);
    // false when it cannot be told.
    virtual bool WindowSize(SDL_Window* window, int* width, int* height);
};

// The program's source: SDL's event queue. SDL's video subsystem must be
// running (TSdlVideo) for it to deliver anything.
class TSdlEventSource : public TEventSource {
public:
    EWait Wait(unsigned int milliseconds, SDL_Event* event) override;
    void Sleep(unsigned int milliseconds) override;
    unsigned int Modifiers() override;
    TPoint Mouse() override;
};

// The modifier bits of an SDL modifier state.
unsigned int nbModifiersOf(unsigned int sdlMod);
