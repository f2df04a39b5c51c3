#include "bench/render/benchsupport.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>

#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"

namespace {
std::atomic<long> gAllocations{0};
}

long nbBenchAllocations()
{
    return gAllocations.load();
}

double nbBenchProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

TBenchScreen::TBenchScreen(int width, int height)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    gl = std::make_unique<TOffscreenGL>(width, height);
    if (!gl->Ready())
        return;
    assets = std::make_unique<TAssetManager>();
    TRenderer* renderer = TRenderer::GetInstance();
    TGLDisplayHandler::GetInstance()->SetDisplay(static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                                                 false, false, false, false);
    renderer->SetClippingRectangle(
        TURect{0, 0, static_cast<unsigned int>(width), static_cast<unsigned int>(height)});
}

// Counting replacements of the global allocation functions, over malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
