// Table reads and writes by integer and string key, and string interning.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "nblib/lua/lua.h"
#include "nblib/lua/object.h"
#include "nblib/lua/state.h"

using namespace nbl;

namespace {

// Gives each benchmark a fresh Lua state and closes it when the benchmark function returns.
struct State {
    lua_State* L = lua_open();
    ~State() { lua_close(L); }
    // Stores the new table at the stack top and raises top, so the collector finds it reachable.
    // The two counts are passed to NewTable as its initial sizes.
    Table* Anchored(int narray, int nhash) {
        Table* t = NewTable(L, narray, nhash);
        SetTable(L->top, t);
        IncrTop(L);
        return t;
    }
};

void BM_TableSetInt(benchmark::State& st) {
    State s;
    const int n = static_cast<int>(st.range(0));
    for (auto _ : st) {
        // Emptying the stack unanchors the previous iteration's table, leaving it for the
        // collector.
        lua_settop(s.L, 0);
        // Starting at (0, 0) makes the inserts pay for every growth of the table.
        Table* t = s.Anchored(0, 0);
        for (int i = 1; i <= n; i++) SetNumber(TableSetInt(s.L, t, i), i);
        benchmark::DoNotOptimize(t);
        // Lets the collector run inside the timed loop, so freeing the old tables counts in the
        // time.
        CheckGC(s.L);
    }
    st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_TableSetInt)->Arg(1000)->Arg(100000);

void BM_TableGetInt(benchmark::State& st) {
    State s;
    const int n = 1024;
    Table* t = s.Anchored(0, 0);
    for (int i = 1; i <= n; i++) SetNumber(TableSetInt(s.L, t, i), i);
    double sum = 0;
    for (auto _ : st) {
        // Adding up every value keeps the lookups from being optimized away.
        for (int i = 1; i <= n; i++) sum += TableGetInt(t, i)->n;
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * n);
}
BENCHMARK(BM_TableGetInt);

// Interns field_0 to field_(n-1) and stores each at index i+1 of the anchor table. This keeps
// every key reachable for the whole benchmark.
std::vector<String*> Keys(lua_State* L, Table* anchor, int n) {
    std::vector<String*> keys;
    for (int i = 0; i < n; i++) {
        String* k = NewString(L, ("field_" + std::to_string(i)).c_str());
        SetString(TableSetInt(L, anchor, i + 1), k);
        keys.push_back(k);
    }
    return keys;
}

void BM_TableSetStr(benchmark::State& st) {
    State s;
    Table* anchor = s.Anchored(0, 0);
    auto keys = Keys(s.L, anchor, 256);
    for (auto _ : st) {
        // Slot 1 holds the anchor table with the keys, so only the previous iteration's table
        // above it is dropped.
        lua_settop(s.L, 1);
        Table* t = s.Anchored(0, 0);
        for (size_t i = 0; i < keys.size(); i++) SetNumber(TableSetStr(s.L, t, keys[i]), i);
        benchmark::DoNotOptimize(t);
        CheckGC(s.L);
    }
    st.SetItemsProcessed(st.iterations() * keys.size());
}
BENCHMARK(BM_TableSetStr);

void BM_TableGetStr(benchmark::State& st) {
    State s;
    Table* anchor = s.Anchored(0, 0);
    auto keys = Keys(s.L, anchor, 256);
    Table* t = s.Anchored(0, 0);
    for (size_t i = 0; i < keys.size(); i++) SetNumber(TableSetStr(s.L, t, keys[i]), i);
    double sum = 0;
    for (auto _ : st) {
        for (String* k : keys) sum += TableGetStr(t, k)->n;
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * keys.size());
}
BENCHMARK(BM_TableGetStr);

// Interning text that is already in the table (the common case: names).
void BM_InternExisting(benchmark::State& st) {
    State s;
    Table* anchor = s.Anchored(0, 0);
    // The return is not needed: the anchor keeps the 256 strings alive, so every NewString below
    // meets text that already exists.
    Keys(s.L, anchor, 256);
    std::vector<std::string> texts;
    for (int i = 0; i < 256; i++) texts.push_back("field_" + std::to_string(i));
    for (auto _ : st) {
        for (const std::string& t : texts) benchmark::DoNotOptimize(NewString(s.L, t.data(), t.size()));
    }
    st.SetItemsProcessed(st.iterations() * texts.size());
}
BENCHMARK(BM_InternExisting);

// Interning new strings through the interface, collector included.
void BM_InternNew(benchmark::State& st) {
    State s;
    int i = 0;
    for (auto _ : st) {
        // The counter makes each text differ from all earlier ones. Popping at once leaves each
        // string unreferenced.
        lua_pushfstring(s.L, "text number %d", i++);
        lua_pop(s.L, 1);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_InternNew);

}  // namespace
BENCHMARK_MAIN();
