// The 12-byte record sort beside std::sort on the same 10,000 records with the same
// comparison function.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "world/tracker/sort.h"

namespace {

constexpr uint32_t kCount = 10000;

// The key is the first eight bytes of a record, copied out with memcpy so that a record need not
// be aligned for uint64_t. The result comes from comparisons because a 64-bit difference would not
// fit in an int.
int CompareKey(const void* a, const void* b) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : (y < x ? 1 : 0);
}

std::vector<Record12> RandomRecords() {
    std::mt19937_64 random(99);
    std::vector<Record12> records(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        // With 10,000 records over 100,000 possible keys, some keys repeat, so both sorts also
        // meet ties.
        const uint64_t key = random() % 100000;
        std::memcpy(records[i].bytes, &key, sizeof key);
        // The last four bytes hold the starting index, which CompareKey ignores, so equal keys may
        // end in a different order in each sort.
        std::memcpy(records[i].bytes + 8, &i, sizeof i);
    }
    return records;
}

void QuickSortRecords12Random(benchmark::State& state) {
    const std::vector<Record12> source = RandomRecords();
    // Allocated once outside the loop, so the timing leaves it out.
    std::vector<uint32_t> stack(size_t{kCount} * kRecords12StackPerRecord);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each round; otherwise later rounds would sort sorted input.
        std::vector<Record12> records = source;
        state.ResumeTiming();
        QuickSortRecords12(records.data(), kCount, CompareKey, stack.data());
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(QuickSortRecords12Random);

void StdSortRecords12Random(benchmark::State& state) {
    const std::vector<Record12> source = RandomRecords();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Record12> records = source;
        state.ResumeTiming();
        std::sort(records.begin(), records.end(),
                  [](const Record12& a, const Record12& b) { return CompareKey(&a, &b) < 0; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(StdSortRecords12Random);

}  // namespace

BENCHMARK_MAIN();
