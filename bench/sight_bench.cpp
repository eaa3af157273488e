/*
 * Measures how characters find the others they may see. The first pair works on a SightWorld of
 * two hostile teams: one benchmark issues sight rays, traces them as a batch and reads the
 * results, while its peer only sorts hostiles by distance. The second pair needs no characters,
 * just a list of places, and compares a PointGrid rebuilt on every pass with a test of every place
 * against every other. SightWorld fills tables shared by the whole process, so its destructor has
 * to empty them again.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "engine/actors/sight_world.h"
#include "engine/data/named_records.h"
#include "engine/memory/frame_memory.h"
#include "engine/spatial/point_grid.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/variant_selector.h"
#include "tasks/data_record_registry.h"

namespace {

constexpr int32_t kCharacters = 64;

class QuietKnowledge : public ActorKnowledge {
public:
    QuietKnowledge() : ActorKnowledge(0) {}
};

// 64 characters of two hostile teams on a grid, each seeing through one 30 m cone.
struct SightWorld {
    SightWorld() {
        // The three points widen with distance: 0, 15 and 30 ahead with half-widths of 1, 7 and
        // 13.
        for (int32_t i = 0; i < 3; ++i) {
            ViewProfilePoint::Init(&cone[i]);
            cone[i].distance = 15.0f * static_cast<float>(i);
            cone[i].halfWidth = cone[i].up = cone[i].down = 1.0f + 6.0f * static_cast<float>(i);
        }
        profile.primaryView.points = &list;
        profile.secondaryView.points = &list;
        profile.scale = profile.heightScale = profile.heightScaleFactor = 1.0f;
        profile.primaryEnabled = 1;
        // Every cell names the same profile, so whichever cell a selector picks, it sees through
        // the same cone.
        for (auto& row : grid.profiles)
            for (auto& cell : row) cell = &profile;
        NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);
        // Hostility is set once for each direction, so both teams have targets.
        TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, true);
        TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 1, true);
        SightTargetList::Clear();
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters.push_back(std::make_unique<Character>());
            Character* c = characters.back().get();
            // Teams alternate along the row. As a row holds eight, an even number, whole columns
            // share a team: character 10 is on team 1 at x = 6, z = 3.
            c->team = static_cast<uint8_t>(1 + i % 2);
            c->transform.position = {static_cast<float>(i % 8) * 3.0f, 0.0f, static_cast<float>(i / 8) * 3.0f,
                                     1.0f};
            c->knowledge = new QuietKnowledge();
            VariantSelector::Construct(&c->variantSelector, 0);
            VariantSelector::Bind(&c->variantSelector, c);
            SightTargetList::Add(c->GetHandle());
        }
    }
    // The characters go first, while the world, the relations and the registry they were set up
    // with are still in place. The registry is a member of this struct, so its name must be
    // withdrawn before it is destroyed.
    ~SightWorld() {
        characters.clear();
        SightTargetList::Clear();
        TeamRelations::Reset(TeamRelations::GetTable());
        NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
    }

    BenchWorld world;
    ViewProfilePoint cone[3];
    ViewProfilePointList list{3, cone};
    SightProfile profile{};
    VariantRecord grid{};
    // The table takes the address of a pointer to the record, so that pointer needs a home of its
    // own that lasts as long as the table.
    void* gridRecord = &grid;
    DataRecordTable table{1, &kDefaultSightKey, &gridRecord};
    DataRecordRegistry registry{nullptr, nullptr, &table};
    std::vector<std::unique_ptr<Character>> characters;
};

// The issue loop, the trace of the batch and the results loop of one world update.
void BM_SightIssueAndResults64(benchmark::State& state) {
    SightWorld sight;
    WorldEntityManager* m = sight.world.manager();
    for (auto _ : state) {
        // Frame memory is reset at the start of each pass, as for a new frame, so that allocations
        // do not pile up over the iterations.
        FrameMemory::Reset();
        // The three steps must keep this order: every character issues its rays before the one
        // trace, and results are read only after it. The queue is reset at the end so the next
        // pass starts empty.
        for (auto& c : sight.characters) VariantSelector::IssueSightRays(&c->variantSelector, &m->probeQueue);
        ProbeQueue::Trace(&m->probeQueue);
        for (auto& c : sight.characters)
            VariantSelector::ReadSightResults(&c->variantSelector, &m->probeQueue);
        benchmark::DoNotOptimize(m->probeQueue.used);
        ProbeQueue::Reset(&m->probeQueue);
    }
}
BENCHMARK(BM_SightIssueAndResults64);

// The peer: each character picks its five nearest hostiles with std::partial_sort.
void BM_NearestFivePartialSort64(benchmark::State& state) {
    SightWorld sight;
    std::vector<std::pair<float, int32_t>> near;
    near.reserve(kCharacters);
    for (auto _ : state) {
        int64_t total = 0;
        for (const auto& observer : sight.characters) {
            near.clear();
            for (int32_t j = 0; j < kCharacters; ++j) {
                const Character* other = sight.characters[j].get();
                if (other->team == observer->team) continue;
                near.emplace_back(DistanceSquared3(observer->transform.position, other->transform.position),
                                  j);
            }
            // partial_sort needs at least five elements here, and the even split of 64 characters
            // gives each observer 32 hostiles. Pairs compare by distance first and then by index,
            // so ties have a fixed order. For character 0 the nearest is character 1, at a squared
            // distance of 9.
            std::partial_sort(near.begin(), near.begin() + 5, near.end());
            total += near[0].second;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_NearestFivePartialSort64);

// Places as the live scene sets them: copies of eight 60 m apart along x, within 15 m of the
// copy's centre.
std::vector<Vec4> ScenePlaces(int64_t count) {
    // Place 10 is number 2 of copy 1, so it lies at x = 60 + 6 - 10 = 56 and z = 14 - 8 = 6.
    // Neighbours within a copy are 5 m apart, and the nearest places of two copies are at least 39
    // m apart in x, so a reach of 31.2 m stays within one copy.
    std::vector<Vec4> places;
    for (int64_t i = 0; i < count; ++i) {
        const auto at = static_cast<float>(i % 8);
        places.push_back(
            {60.0f * static_cast<float>(i / 8) + 3.0f * at - 10.0f, 0.0f, 14.0f - 4.0f * at, 0.0f});
    }
    return places;
}

// Every character's targets within 31.2 m (the default sight reach with the body-point lift):
// a grid of the listed places queried once per character.
void BM_NearTargetsGrid(benchmark::State& state) {
    const std::vector<Vec4> places = ScenePlaces(state.range(0));
    auto grid = std::make_unique<PointGrid>();
    std::vector<uint32_t> out(PointGrid::kCapacity);
    for (auto _ : state) {
        // Clearing and filling the grid is inside the loop on purpose of the comparison: the
        // queries have to earn back the cost of building it.
        PointGrid::Clear(grid.get(), 16.0f);
        for (const Vec4& place : places) PointGrid::Add(grid.get(), place, 0.0f);
        uint64_t total = 0;
        for (const Vec4& place : places)
            total += PointGrid::Query(grid.get(), place, 31.2f, out.data(), PointGrid::kCapacity);
        benchmark::DoNotOptimize(total);
    }
    state.counters["characters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_NearTargetsGrid)->Arg(32)->Arg(128)->Arg(512);

// The peer: each character tests every place with std::copy_if into a std::vector.
void BM_NearTargetsCopyIf(benchmark::State& state) {
    const std::vector<Vec4> places = ScenePlaces(state.range(0));
    std::vector<Vec4> near;
    near.reserve(places.size());
    for (auto _ : state) {
        uint64_t total = 0;
        for (const Vec4& centre : places) {
            // clear keeps the storage reserved above, so the loop does not allocate.
            near.clear();
            std::copy_if(places.begin(), places.end(), std::back_inserter(near),
                         [&](const Vec4& p) { return DistanceSquared3(p, centre) <= 31.2f * 31.2f; });
            total += near.size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["characters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_NearTargetsCopyIf)->Arg(32)->Arg(128)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
