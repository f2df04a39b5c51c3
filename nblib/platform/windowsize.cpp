/*
 * Finds a window's current size in pixels. It starts from SDL's drawable size and, in X11 builds,
 * replaces that with the width and height the X server reports for the window, whenever SDL hands
 * over an X11 display and window.
 */
#include "nblib/platform/windowsize.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

bool nbWindowPixelSize(SDL_Window* window, int* width, int* height) {
    if (!window) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) {
            w = attributes.width;
            h = attributes.height;
        }
    }
#endif
    *width = w;
    *height = h;
    // Zero on either axis counts as failure, although the sizes are still written out.
    return w > 0 && h > 0;
}
