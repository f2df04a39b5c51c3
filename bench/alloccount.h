// The C++ allocations made so far by a benchmark program: alloccount.cpp,
// linked into it, replaces the global allocation functions with counting
// ones over malloc.
#pragma once

long nbBenchAllocations();
