#include <benchmark/benchmark.h>

#include <atomic>

#include "engine/jobs/jobs.h"

namespace {

std::atomic<uint64_t> g_sink{0};

void TinyJob(uint64_t argument) {
    g_sink.fetch_add(argument, std::memory_order_relaxed);
}

void NestedJob(uint64_t depth) {
    if (depth > 0) RunJobAndWait(&NestedJob, depth - 1, 0);
}

void KickAndWait(benchmark::State& state) {
    JobSystem::Start();
    const int32_t count = static_cast<int32_t>(state.range(0));
    JobDescriptor descriptors[64] = {};
    for (int32_t i = 0; i < count; ++i) PrepareJob(&descriptors[i], &TinyJob, 1);
    for (auto _ : state) {
        JobCounter* counter = nullptr;
        KickJob(descriptors, count, &counter, 0, ~0ull);
        WaitAndReleaseCounter(&counter);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(KickAndWait)->Arg(1)->Arg(64);

void NestedRunJobAndWait(benchmark::State& state) {
    JobSystem::Start();
    for (auto _ : state) RunJobAndWait(&NestedJob, static_cast<uint64_t>(state.range(0)), 0);
}
BENCHMARK(NestedRunJobAndWait)->Arg(4);

}  // namespace

BENCHMARK_MAIN();
