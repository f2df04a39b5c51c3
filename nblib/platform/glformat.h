#pragma once
// The format the engine asks of a window's OpenGL context: 8 bits a channel
// with alpha, a 24-bit depth buffer, double buffered. Takes effect for the
// windows created after the call.
#include <SDL2/SDL.h>

inline void nbRequestGLFormat() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}
