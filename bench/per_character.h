#pragma once

// The figures a per-character benchmark reports: items per second, and the time each character
// took as its own counter, so rows over different crowd sizes compare directly.

#include <benchmark/benchmark.h>

#include <cstdint>

inline void ReportPerCharacter(benchmark::State& state, int64_t count) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_character"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
