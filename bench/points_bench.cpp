/*
 * Times three pieces of work, each beside a peer built on a standard algorithm: the frame update
 * of registered entities, a point test that scores from a value column, and a position test. The
 * first pair runs on Population, which fills the entity registry to capacity; the others run on
 * Candidates, which fills the global point table and a candidate set over it. Both fixtures change
 * global state and clear it in their destructors, so a benchmark builds its own before the timed
 * loop. Throughput is reported per entity or per candidate.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/bench_clock.h"
#include "character/class/character_snapshot.h"
#include "engine/core/services.h"
#include "engine/points/candidate_set.h"
#include "engine/points/point_table.h"
#include "engine/render/proxy_set.h"
#include "engine/render/view.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "options/frame_state.h"
#include "targeting/pointquery/point_tests.h"
#include "targeting/pointquery/position_test.h"

namespace {

// 512 registered family-A entities spread in front of the view, each with its proxy.
struct Population {
    // The proxies are sized once, up front, and the vector never grows, so the addresses stored in
    // the entities stay valid.
    Population() : proxies(FamilyARegistry::kCapacity) {
        *GetViewRecord(0) = ViewRecord{};
        for (int32_t i = 0; i < FamilyARegistry::kCapacity; ++i) {
            // Nothing here deletes the entities one by one; the destructor leaves them to
            // FamilyARegistry::DestroyAll.
            auto* entity = new FamilyAEntity;
            entity->engineOwned = 1;
            FamilyARegistry::Register(&entity->registrySlot, entity, 0, 0.0f);
            RenderProxy::Construct(&proxies[i], 1);
            entity->renderProxy = &proxies[i];
            // Rows of 32 along x, starting at z = 5: entity 33 stands at (1, 0, 6), and 512
            // entities make 16 rows, the last at z = 20.
            entity->transform.position = {static_cast<float>(i % 32), 0.0f, static_cast<float>(i / 32) + 5.0f,
                                          1.0f};
            entities.push_back(entity);
        }
    }
    // This body runs before the members are destroyed, so the proxies still exist while the
    // registry is emptied.
    ~Population() { FamilyARegistry::DestroyAll(GetFamilyARegistry()); }
    BenchClock clock;
    std::vector<RenderProxy> proxies;
    std::vector<FamilyAEntity*> entities;
};

void BM_FamilyARegistryUpdate(benchmark::State& state) {
    Population population;
    for (auto _ : state) {
        // Moves the time on by one step, so an iteration stands for a new frame.
        population.clock.state->time += population.clock.state->timeStep;
        FamilyARegistry::Update(GetFamilyARegistry());
    }
    state.SetItemsProcessed(state.iterations() * FamilyARegistry::kCapacity);
}

// The peer: the same frame steps in one standard loop on this thread.
void BM_FrameStepsInOneLoop(benchmark::State& state) {
    Population population;
    FamilyARegistry* registry = GetFamilyARegistry();
    for (auto _ : state) {
        population.clock.state->time += population.clock.state->timeStep;
        // The proxy set has to be opened and closed by hand around the steps, since this loop
        // doesn't go through FamilyARegistry::Update.
        ProxySet::BeginFrame(&registry->proxySet);
        std::for_each(population.entities.begin(), population.entities.end(), &FamilyAEntity::FrameStep);
        ProxySet::EndFrame(&registry->proxySet);
    }
    state.SetItemsProcessed(state.iterations() * FamilyARegistry::kCapacity);
}

constexpr int32_t kCandidates = 300;

// A candidate set of 300 live points with one value column.
struct Candidates {
    Candidates() {
        // The point table is global, so it is emptied first to keep earlier points out of this
        // set.
        PointTable::Reset(GetPointTable());
        set = std::make_unique<CandidateSet>();
        set->type = 19;
        // The key 0x1234 has to match the one in BM_ColumnPointTest's parameters, which is how the
        // test names this column.
        const int32_t column = CandidateSet::AddColumn(set.get(), 0x1234);
        for (uint16_t i = 0; i < kCandidates; ++i) {
            PointEntry entry{};
            entry.descriptor = 1;
            entry.position = {static_cast<float>(i), 0.0f, 3.0f, 1.0f};
            entry.data.position = entry.position;
            entry.data.hasNavLocation = 1;
            PointTable::SetLevelPoint(GetPointTable(), i, entry);
            // Points are added in order to a new set, so i serves as both the point's number and
            // its place in the set. The value and position are also copied into plain vectors,
            // which gives the peers the same input.
            CandidateSet::Add(set.get(), i, entry.position);
            CandidateSet::SetValue(set.get(), column, i, static_cast<float>(i % 7));
            values.push_back(static_cast<float>(i % 7));
            positions.push_back(entry.position);
        }
    }
    ~Candidates() { PointTable::Reset(GetPointTable()); }
    std::unique_ptr<CandidateSet> set;
    std::vector<float> values;
    std::vector<Vec4> positions;
    CharacterSnapshot snapshot;
};

void BM_ColumnPointTest(benchmark::State& state) {
    Candidates candidates;
    const PointTestParams::Column params{{}, 0x1234, 0.2f, 1.0f, 5.0f};
    for (auto _ : state) {
        PointTests::PointTest720D(&params.header, &candidates.snapshot, candidates.set.get(), 0);
        // Reading a score the test has written keeps the compiler from treating the result as
        // unused.
        benchmark::DoNotOptimize(candidates.set->candidates[kCandidates - 1].score);
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}

// The peer: the same clamped ramp over the same values with the standard transform.
void BM_ColumnRampTransform(benchmark::State& state) {
    Candidates candidates;
    std::vector<float> scores(kCandidates);
    for (auto _ : state) {
        // The ramp falls from 1 to 0.2 as the value goes from 1 to 5, and is flat outside that.
        // The values are i % 7, so 0 and 1 score 1, 3 scores 0.6, and 5 and 6 score 0.2.
        std::transform(candidates.values.begin(), candidates.values.end(), scores.begin(),
                       [](float v) { return RemapClamped(1.0f, 5.0f, 1.0f, 0.2f, v); });
        benchmark::DoNotOptimize(scores.back());
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}

void BM_PositionTestLoop(benchmark::State& state) {
    Candidates candidates;
    auto params = std::make_unique<PositionTestParams>();
    for (auto _ : state) {
        ScorePositionCandidates(&candidates.snapshot, candidates.set.get(), params.get());
        benchmark::DoNotOptimize(candidates.set->candidates[kCandidates - 1].score);
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}

// The peer: the loop's checks of each position with the standard finiteness test.
void BM_PositionChecksTransform(benchmark::State& state) {
    Candidates candidates;
    std::vector<float> scores(kCandidates);
    for (auto _ : state) {
        std::transform(candidates.positions.begin(), candidates.positions.end(), scores.begin(),
                       [](const Vec4& g) {
                           // The finiteness checks reject NaN and infinity, and the bounds reject
                           // coordinates of 100000 or more in size. The candidates run from (0, 0,
                           // 3) to (299, 0, 3), so they all pass and no && stops early: six checks
                           // are paid for per position.
                           const bool usable = std::isfinite(g.x) && std::isfinite(g.y) &&
                                               std::isfinite(g.z) && std::fabs(g.x) < 100000.0f &&
                                               std::fabs(g.y) < 100000.0f && std::fabs(g.z) < 100000.0f;
                           return usable ? 1.0f : 0.0f;
                       });
        benchmark::DoNotOptimize(scores.back());
    }
    state.SetItemsProcessed(state.iterations() * kCandidates);
}

}  // namespace

// Benchmarks run in the order they are registered, so each one is followed directly by its peer in
// the report.
BENCHMARK(BM_FamilyARegistryUpdate);
BENCHMARK(BM_FrameStepsInOneLoop);
BENCHMARK(BM_ColumnPointTest);
BENCHMARK(BM_ColumnRampTransform);
BENCHMARK(BM_PositionTestLoop);
BENCHMARK(BM_PositionChecksTransform);
BENCHMARK_MAIN();
