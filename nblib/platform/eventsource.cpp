/*
 * Reads the SDL event queue, modifier keys and pointer for the event loop. Wait and Mouse first
 * check that SDL's video subsystem is running. Without it, Wait still spends the time as a plain
 * delay and reports a timeout, and Mouse reports (0, 0).
 */
#include "nblib/platform/eventsource.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

#include "nblib/platform/event.h"
#include "nblib/platform/windowsize.h"

// Either side of Shift, Control or Alt sets the matching engine bit; any other SDL modifier is
// dropped.
unsigned int nbModifiersOf(unsigned int sdlMod) {
    unsigned int bits = 0;
    if (sdlMod & KMOD_SHIFT) bits |= TEvent::kShift;
    if (sdlMod & KMOD_CTRL) bits |= TEvent::kControl;
    if (sdlMod & KMOD_ALT) bits |= TEvent::kOption;
    return bits;
}

TEventSource::EWait TSdlEventSource::Wait(unsigned int milliseconds, SDL_Event* event) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Delay(milliseconds);
        return kTimedOut;
    }
    return SDL_WaitEventTimeout(event, static_cast<int>(milliseconds)) ? kGotEvent : kTimedOut;
}

void TSdlEventSource::Sleep(unsigned int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

unsigned int TSdlEventSource::Modifiers() {
    return nbModifiersOf(SDL_GetModState());
}

TPoint TSdlEventSource::Mouse() {
    TPoint p;
    int x = 0, y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetMouseState(&x, &y);
    p.x = x;
    p.y = y;
    return p;
}

bool TEventSource::WindowSize(SDL_Window* window, int* width, int* height) {
    return nbWindowPixelSize(window, width, height);
}
