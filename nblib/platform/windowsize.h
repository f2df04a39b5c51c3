// The size a window really has on the screen.
#pragma once

struct SDL_Window;

// The window's size in pixels as the windowing system has it now. SDL
// reports the size it asked for: a full-screen request that nothing carried
// out (an X server without a window manager) leaves the window at its old
// size while SDL already reports the desktop's. On X11 the server is asked;
// elsewhere SDL's drawable size stands. False when there is no window.
bool nbWindowPixelSize(SDL_Window* window, int* width, int* height);
