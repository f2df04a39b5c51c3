// What the drawing benchmarks share: an offscreen screen with the renderer
// on it, the process's CPU time, and the count of C++ allocations
// (bench/alloccount.h).
#pragma once

#include <memory>

#include "bench/alloccount.h"
#include "nblib/assets/assetmanager.h"
#include "tests/support/glcontext.h"

// CPU time of the whole process, the rasteriser's threads included.
double nbBenchProcessCpuMs();

// A width x height frame of SDL's offscreen driver with the renderer and
// its display handler set up on it, clipped to the whole frame, and an
// asset registry.
struct TBenchScreen {
    TBenchScreen(int width, int height);
    bool Ready() const { return gl && gl->Ready(); }

    std::unique_ptr<TOffscreenGL> gl;
    std::unique_ptr<TAssetManager> assets;
};
