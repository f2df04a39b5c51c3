// What the drawing benchmarks share: an offscreen screen with the renderer
// on it, the process's CPU time, and the count of C++ allocations (linking
// benchsupport.cpp replaces the global allocation functions with counting
// ones over malloc).
#pragma once

#include <memory>

#include "nblib/assets/assetmanager.h"
#include "tests/support/glcontext.h"

// Allocations made so far.
long nbBenchAllocations();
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
