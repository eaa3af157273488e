#include <benchmark/benchmark.h>

#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"

namespace {

// A registered heap made current by a scope, as the game allocates in its subsystems.
void AllocFreeThroughHeapScope(benchmark::State& state) {
    const int32_t id = 20;
    HeapRegistry::Register(&id, GetDefaultAllocator());
    HeapScope::Push(&id);
    const size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = MemAlloc(size);
        // Touching the block keeps the pair from being optimised away; passing the pointer
        // itself through DoNotOptimize broke it under the sanitizer build here.
        static_cast<volatile char*>(block)[0] = 1;
        MemFree(block, size);
    }
    HeapScope::Pop();
    HeapRegistry::Register(&id, nullptr);
}
BENCHMARK(AllocFreeThroughHeapScope)->Arg(32)->Arg(4096);

void TempAllocInZoneScope(benchmark::State& state) {
    ZoneRecord zone{"bench", 0, 0};
    for (auto _ : state) {
        ZoneScope scope;
        ZoneScope::Begin(&scope, 1, &zone);
        for (int i = 0; i < 16; ++i) benchmark::DoNotOptimize(TempAlloc(64));
        ZoneScope::End(&scope);
    }
}
BENCHMARK(TempAllocInZoneScope);

}  // namespace

BENCHMARK_MAIN();
