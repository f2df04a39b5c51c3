/*
 * Replaces the plain and array global operator new with versions over malloc that bump one shared
 * atomic counter per call. A benchmark reads nbBenchAllocations before and after a section and
 * subtracts the two counts.
 */
#include "bench/alloccount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so a null return can only mean failure, which
    // becomes bad_alloc.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace

long nbBenchAllocations()
{
    return gAllocations.load();
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
