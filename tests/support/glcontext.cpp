#include "tests/support/glcontext.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

TOffscreenGL::TOffscreenGL(int width, int height) : mWidth(width), mHeight(height)
{
    if (!SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        mStartedVideo = true;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    mWindow = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!mWindow)
        return;
    mContext = SDL_GL_CreateContext(mWindow);
    if (mContext)
        SDL_GL_MakeCurrent(mWindow, mContext);
}

TOffscreenGL::~TOffscreenGL()
{
    if (mContext)
        SDL_GL_DeleteContext(mContext);
    if (mWindow)
        SDL_DestroyWindow(mWindow);
    if (mStartedVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TColor32 TOffscreenGL::Pixel(int x, int y) const
{
    return Pixels(x, y, 1, 1)[0];
}

std::vector<TColor32> TOffscreenGL::Pixels(int x, int y, int width, int height) const
{
    std::vector<TColor32> rows(static_cast<size_t>(width) * height);
    if (!mContext || width <= 0 || height <= 0)
        return rows;
    std::vector<TColor32> gl(rows.size());
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(x, mHeight - y - height, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, gl.data());
    // GL's rows run from the bottom.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            rows[static_cast<size_t>(r) * width + c] = gl[static_cast<size_t>(height - 1 - r) * width + c];
    return rows;
}
