/*
 * Times how one character judges 1024 stimuli, through Perception::CanPerceive and then through a
 * bare distance test. Both benchmarks read the same FullRing, which is built on first use and kept
 * for the whole run. An iteration counts the perceived stimuli, and throughput is reported per
 * stimulus.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "character/class/character.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/perception/dampening_volume_list.h"
#include "navigation/perception/perception.h"

namespace {

// A character and a full ring of 1024 stimuli spread 0 to 40 units ahead of it.
struct FullRing {
    FullRing() {
        descriptor.type = 0x1111;
        descriptor.baseRange = 20.0f;
        descriptor.verticalLimit = 3.0f;
        descriptor.category = 2;
        descriptor.fixedRangeClass = -1;
        descriptor.classCap = -1;
        owner.knowledge = new ActorKnowledge(0);
        PerceptionState::Init(&owner.perception, owner.GetHandle());
        for (int32_t i = 0; i < StimulusRing::kCapacity; ++i) {
            StimulusRecord& r = records.emplace_back();
            r.type = descriptor.type;
            r.source = source.GetHandle();
            r.instigator = r.source;
            r.intensity = 1.0f;
            // x climbs in steps of 40 / 1024, about 0.039, and ends just under 40, so record 512
            // sits at x = 20, the base range.
            r.point = {40.0f * static_cast<float>(i) / StimulusRing::kCapacity, 1.6f, 1.0f, 1.0f};
            // Records point at the descriptor member, so a ring must stay where it was built;
            // GetFullRing hands out a reference for that reason.
            r.descriptor = &descriptor;
        }
    }

    StimulusDescriptor descriptor{};
    Character owner;
    Character source;
    std::vector<StimulusRecord> records;
};

FullRing& GetFullRing() {
    static FullRing ring;
    return ring;
}

void BM_CanPerceiveFullRing(benchmark::State& state) {
    FullRing& ring = GetFullRing();
    DampeningVolumeList::Construct(GetDampeningVolumeList());
    for (auto _ : state) {
        int32_t perceived = 0;
        for (const StimulusRecord& r : ring.records) {
            // Set back to -1 for each record, so a value written for one can't carry over to the
            // next.
            float range = -1.0f;
            perceived += Perception::CanPerceive(&ring.owner.perception, &r, 0, nullptr, &range) ? 1 : 0;
        }
        benchmark::DoNotOptimize(perceived);
    }
    state.SetItemsProcessed(state.iterations() * StimulusRing::kCapacity);
}
BENCHMARK(BM_CanPerceiveFullRing);

// The peer: the bare range test over the same points with std::count_if, no descriptors,
// relations, dampening or light.
void BM_PlainRangeTestFullRing(benchmark::State& state) {
    FullRing& ring = GetFullRing();
    const Vec4 origin{0.0f, 1.6f, 0.0f, 1.0f};
    for (auto _ : state) {
        const auto perceived =
            std::count_if(ring.records.begin(), ring.records.end(), [&](const StimulusRecord& r) {
                // The limit is 20 * 1 = 20. Record 511 lies about 19.99 away and passes, while
                // record 512, at x = 20 and z = 1, lies about 20.02 away and fails, so 512 of the
                // 1024 count.
                return std::sqrt(DistanceSquared3(r.point, origin)) <= r.descriptor->baseRange * r.intensity;
            });
        benchmark::DoNotOptimize(perceived);
    }
    state.SetItemsProcessed(state.iterations() * StimulusRing::kCapacity);
}
BENCHMARK(BM_PlainRangeTestFullRing);

}  // namespace

BENCHMARK_MAIN();
