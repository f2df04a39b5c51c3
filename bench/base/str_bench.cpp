// The engine string against std::string: copy, append, find.
#include "nblib/base/str.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Cycles through the 23 letters 'a' to 'w' (i = 23 wraps back to 'a'). Neighbouring letters never
// repeat, so the text can never contain "needle" with its "ee".
std::string Text(long n) {
    std::string s;
    for (long i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 23);
    return s;
}

// Copies share the buffer: the cost must not depend on the length.
void BM_StrCopy(benchmark::State& state) {
    // The string is built before the loop, so only the copy inside the loop is timed.
    str s(Text(state.range(0)).c_str());
    for (auto _ : state) {
        str copy(s);
        // Passing the copy's text to DoNotOptimize keeps the compiler from removing the copy as
        // unused.
        benchmark::DoNotOptimize(copy.c_str());
    }
}
// Lengths run from 8 bytes to 1 << 20 = 1,048,576 bytes, so any growth of copy time with length
// shows.
BENCHMARK(BM_StrCopy)->Arg(8)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_StdStringCopy(benchmark::State& state) {
    std::string s = Text(state.range(0));
    for (auto _ : state) {
        std::string copy(s);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdStringCopy)->Arg(8)->Arg(64)->Arg(4096)->Arg(1 << 20);

// Building a text from n pieces of 8 bytes.
void BM_StrAppend(benchmark::State& state) {
    str piece("abcdefgh");
    for (auto _ : state) {
        // A fresh empty string each iteration, so every run grows from nothing: 4096 pieces of 8
        // bytes end at 32,768 bytes.
        str s;
        for (long i = 0; i < state.range(0); ++i)
            s += piece;
        benchmark::DoNotOptimize(s.c_str());
    }
    // An item is one appended piece, so the count is iterations times n.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StrAppend)->Arg(16)->Arg(256)->Arg(4096);

void BM_StdStringAppend(benchmark::State& state) {
    std::string piece("abcdefgh");
    for (auto _ : state) {
        std::string s;
        for (long i = 0; i < state.range(0); ++i)
            s += piece;
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdStringAppend)->Arg(16)->Arg(256)->Arg(4096);

// The same text built with overlay, which doubles its block.
void BM_StrOverlayAppend(benchmark::State& state) {
    for (auto _ : state) {
        str s;
        // The value each overlay call returns becomes the position of the next call. It is cast to
        // int because the position parameter is an int.
        unsigned int at = 0;
        for (long i = 0; i < state.range(0); ++i)
            at = s.overlay(static_cast<int>(at), "abcdefgh", 8, true);
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StrOverlayAppend)->Arg(16)->Arg(256)->Arg(4096);

// A needle found at the end of the text.
void BM_StrFind(benchmark::State& state) {
    // Text never contains the needle, so find must pass over all n letters before matching the
    // tail.
    str hay((Text(state.range(0)) + "needle").c_str());
    str needle("needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.find(needle, 0, 0));
}
BENCHMARK(BM_StrFind)->Arg(64)->Arg(4096);

void BM_StdStringFind(benchmark::State& state) {
    std::string hay = Text(state.range(0)) + "needle";
    std::string needle("needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.find(needle));
}
BENCHMARK(BM_StdStringFind)->Arg(64)->Arg(4096);

void BM_StrFindNoCase(benchmark::State& state) {
    // The tail is upper case and the needle lower case, so a match there depends on kNoCase
    // comparing without case.
    str hay((Text(state.range(0)) + "NEEDLE").c_str());
    str needle("needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(hay.find(needle, str::kNoCase, 0));
}
BENCHMARK(BM_StrFindNoCase)->Arg(64)->Arg(4096);

}  // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
