/*
 * Reads the process CPU clock in milliseconds and sets up an offscreen frame. Its renderer is
 * sized and clipped to that frame, with an asset registry created only once a context exists.
 */
#include "bench/render/benchsupport.h"

#include <cstdlib>
#include <ctime>

#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"

double nbBenchProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Joins seconds and nanoseconds into ms: 2 s and 500,000,000 ns give 2500.0.
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

TBenchScreen::TBenchScreen(int width, int height)
{
    // The driver is set, overwriting any earlier value, before the context is made, since SDL
    // reads it when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    gl = std::make_unique<TOffscreenGL>(width, height);
    // Without a context, assets stays null and the renderer is left untouched, so Ready() is
    // false.
    if (!gl->Ready())
        return;
    assets = std::make_unique<TAssetManager>();
    TRenderer* renderer = TRenderer::GetInstance();
    TGLDisplayHandler::GetInstance()->SetDisplay(static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                                                 false, false, false, false);
    renderer->SetClippingRectangle(
        TURect{0, 0, static_cast<unsigned int>(width), static_cast<unsigned int>(height)});
}
