#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/name_hash.h"

namespace {

void HashName64Bench(benchmark::State& state) {
    const std::string name(static_cast<size_t>(state.range(0)), 'n');
    for (auto _ : state) {
        benchmark::DoNotOptimize(HashName64(name.data(), name.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Short names are the common keys (types, messages); long ones are paths and composed names.
BENCHMARK(HashName64Bench)->Arg(8)->Arg(24)->Arg(256)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
