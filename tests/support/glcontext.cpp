#include "tests/support/glcontext.h"

#include "nblib/platform/glformat.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// Keeps the GL driver's libraries loaded for the life of the process, so
// that what they keep until exit is reported under their own names (and can
// be told apart from the program's own leaks) rather than as an unknown
// module after they were unloaded.
int PinDriver(dl_phdr_info* info, size_t, void*)
{
    char const* name = info->dlpi_name;
    if (name && (strstr(name, "_dri.so") || strstr(name, "gallium") || strstr(name, "mesa") ||
                 strstr(name, "libLLVM")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

// What the GL driver and SDL keep until the process ends, for drawing tests
// built with the sanitizers (read by the leak checker at exit).
extern "C" char const* __lsan_default_suppressions()
{
    return "leak:_dri.so\nleak:libgallium\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libLLVM\nleak:libSDL2\n";
}

// The GL driver's modules keep dynamic thread-local blocks that the leak
// checker cannot always walk at exit (it then crashes in its own tracer); the
// blocks are the driver's, so they are not tracked.
extern "C" char const* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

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
    nbRequestGLFormat();
    mWindow = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!mWindow)
        return;
    mContext = SDL_GL_CreateContext(mWindow);
    if (mContext) {
        SDL_GL_MakeCurrent(mWindow, mContext);
        dl_iterate_phdr(PinDriver, nullptr);
        // The driver may hand a new surface an earlier test's memory: every
        // test starts from black.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(mWindow);
        glClear(GL_COLOR_BUFFER_BIT);
    }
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

void TOffscreenGL::Swap()
{
    if (mContext)
        SDL_GL_SwapWindow(mWindow);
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
