#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "app/platform/collision_group_filter.h"
#include "engine/spatial/body_collection.h"

namespace {

constexpr int32_t kPairs = 10000;
constexpr uint32_t kBodies = 512;

// Bodies on eight layers and a few groups, and 10,000 pairs of them; the filter drops some
// layer pairs so that the kept count is neither all nor none.
struct PairSet {
    PairSet() {
        std::mt19937 random(7);
        for (uint32_t i = 0; i < kBodies; ++i) {
            const CollisionInfoFields fields{i % 8, i % 5, (i + 2) % 5, i % 3 == 0 ? 1u + i % 4 : 0u};
            uint32_t generation = 0;
            collection.Add(Vec4{}, 0.5f, kLayout32.Pack(fields), &generation);
            infos.push_back(kLayout32.Pack(fields));
        }
        for (int32_t i = 0; i < kPairs; ++i)
            pairs.push_back(CollisionPairs::Make(random() % kBodies, random() % kBodies));
        filter.layerMasks[1] &= ~(1u << 6);
        filter.layerMasks[6] &= ~(1u << 1);
        filter.layerMasks[3] = 0x0f;
    }

    BodyCollection collection;
    std::vector<uint32_t> infos;
    std::vector<uint64_t> pairs;
    CollisionGroupFilter filter;
};

// Times `filter` on a fresh copy of the pairs each iteration (the copy is not timed).
template <typename Filter>
void TimeOnCopies(benchmark::State& state, const PairSet& set, Filter&& filter) {
    std::vector<uint64_t> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = set.pairs;
        state.ResumeTiming();
        benchmark::DoNotOptimize(filter(work));
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_FilterPairs10000(benchmark::State& state) {
    PairSet set;
    TimeOnCopies(state, set, [&](std::vector<uint64_t>& work) {
        return set.filter.FilterPairs(&set.collection, work.data(), kPairs);
    });
}
BENCHMARK(BM_FilterPairs10000);

// The standard peer: std::remove_if over the same pairs with the same rule on the infos.
void BM_RemoveIf10000(benchmark::State& state) {
    PairSet set;
    TimeOnCopies(state, set, [&](std::vector<uint64_t>& work) {
        const auto end = std::remove_if(work.begin(), work.end(), [&](uint64_t pair) {
            return !set.filter.Allows(set.infos[CollisionPairs::IndexA(pair)],
                                      set.infos[CollisionPairs::IndexB(pair)]);
        });
        return end - work.begin();
    });
}
BENCHMARK(BM_RemoveIf10000);

}  // namespace

BENCHMARK_MAIN();
