/*
 * Times the load progress computation on a full data set, beside similar set arithmetic on
 * std::bitset. The first benchmark fills the shared completion data once and then calls the
 * computation repeatedly; the second builds its own sets and leaves the shared data alone.
 */
#include <benchmark/benchmark.h>

#include <bitset>

#include "engine/data/completion_data.h"
#include "platform/loading/load_progress.h"

namespace {

constexpr int32_t kItems = CompletionBits::kBitCount;

// Every category and request set full, half the items done and pending the rest: the
// computation walks whole sets.
void FillCompletionData() {
    // The data is shared by the process, so it is reset before the bits are set.
    CompletionData* data = GetCompletionData();
    CompletionData::Reset(data);
    for (int32_t item = 0; item < kItems; ++item) {
        for (int32_t category = 0; category < 8; ++category) data->categories[category].Set(item);
        data->requested.Set(item);
        (item % 2 == 0 ? data->complete : data->pending).Set(item);
        data->itemBytes[item] = 4096;
    }
    // Twice the sum of the item sizes set above. The 64-bit first operand keeps the product from
    // being computed in 32 bits.
    data->totalBytes = uint64_t{4096} * kItems * 2;
}

void BM_ComputeLoadProgress(benchmark::State& state) {
    FillCompletionData();
    // One block serves all iterations, so what a call leaves in it is there for the next.
    LoadProgressBlock block = {};
    for (auto _ : state) {
        float itemRatio = 0.0f;
        float byteRatio = 0.0f;
        benchmark::DoNotOptimize(ComputeLoadProgress(&block, &itemRatio, &byteRatio));
        benchmark::DoNotOptimize(itemRatio);
    }
}
BENCHMARK(BM_ComputeLoadProgress);

// The same set arithmetic on std::bitset, without the byte sum.
void BM_StdBitsetPeer(benchmark::State& state) {
    std::bitset<kItems> categories[8];
    std::bitset<kItems> requested;
    std::bitset<kItems> complete;
    std::bitset<kItems> pending;
    for (int32_t item = 0; item < kItems; ++item) {
        for (auto& category : categories) category.set(item);
        requested.set(item);
        (item % 2 == 0 ? complete : pending).set(item);
    }
    std::bitset<kItems> previous;
    for (auto _ : state) {
        std::bitset<kItems> wanted =
            categories[0] | categories[1] | categories[2] | categories[3] | categories[5];
        // Category 6 is full, so this adds nothing here, and the categories above already cover
        // all items. Done is then the even items and remaining the odd ones; with eight items the
        // ratio would be 4 / 8 = 0.5.
        wanted |= requested & ~categories[6];
        const std::bitset<kItems> done = wanted & complete;
        const std::bitset<kItems> remaining = (wanted & ~done) & pending;
        // False on the first iteration, when previous is empty, and true afterwards, as the inputs
        // don't change.
        const bool unchanged = remaining == previous;
        previous = remaining;
        benchmark::DoNotOptimize(unchanged);
        benchmark::DoNotOptimize(static_cast<float>(done.count()) / static_cast<float>(wanted.count()));
    }
}
BENCHMARK(BM_StdBitsetPeer);

}  // namespace

BENCHMARK_MAIN();
