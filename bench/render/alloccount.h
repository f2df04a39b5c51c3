// The C++ allocations made so far by the benchmark executable: the global
// allocation functions are replaced (alloccount.cpp) with counting ones.
#pragma once

long nbAllocationCount();
