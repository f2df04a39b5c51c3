// Counting replacements of the global allocation functions, over malloc.
// Linked once into each benchmark executable that reports allocations.
#include "bench/render/alloccount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Threads may allocate at once, so the counter is atomic. Relaxed order is used because only the
// total is read, not its order against other memory.
std::atomic<long> gAllocations{0};
}

long nbAllocationCount()
{
    // A relaxed load can miss allocations still in progress on other threads.
    return gAllocations.load(std::memory_order_relaxed);
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request becomes one byte, so a null from malloc can only mean failure.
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
// Every delete form frees with free to match the malloc in operator new. The sized forms ignore
// the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
