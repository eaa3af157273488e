#include <benchmark/benchmark.h>

#include <cmath>
#include <future>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "bench/nav_floor_world.h"
#include "character/class/character.h"
#include "engine/jobs/jobs.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/path_service.h"
#include "engine/spatial/spatial.h"
#include "engine/world/placement_table.h"
#include "knowledge/event_tracker.h"
#include "navigation/nav_agent.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/pursuit_job.h"

namespace {

constexpr float kFloor = NavFloorWorld::kFloor;
constexpr int32_t kBoxes = 16;

// A 48 by 48 floor with 16 boxes of the level standing on it, `pursuers` characters on its
// south side after as many targets on its north side, every one with an agent and placement.
class PursuitWorld {
public:
    explicit PursuitWorld(int32_t pursuers) {
        for (int32_t i = 0; i < kBoxes; ++i) {
            const float x = 4.0f + static_cast<float>(i % 4) * 12.0f;
            const float z = 12.0f + static_cast<float>(i / 4) * 7.0f;
            SpatialScene::AddBox({x, -1, z, 1}, {x + 2, 2, z + 2, 1}, {nullptr, 0, 1});
        }
        trackers_.resize(static_cast<size_t>(pursuers));
        states_.resize(static_cast<size_t>(pursuers));
        for (int32_t i = 0; i < pursuers; ++i) {
            Character* target = Add(2.0f + static_cast<float>(i) * 1.4f, 44.0f);
            Character* pursuer = Add(2.0f + static_cast<float>(i) * 1.4f, 3.0f);
            states_[i].location = LocationRef::FromPoint(target->transform.position);
            target->attachedState = &states_[i];
            trackers_[i].tracked = target->GetHandle();
            pursuer->eventTracker = &trackers_[i];
            pursuer->indexedRecordIndex = PlacementTable::AddRecord({});
            pursuer->pursuitGoal = states_[i].location;
            pairs_.push_back({pursuer, target});
        }
    }
    // A record for the pair, as the tracker's rebuild fills it.
    PursuitRecord RecordOf(size_t pair, CharacterTracker* tracker) const {
        PursuitRecord record;
        record.owner = tracker;
        record.pursuer = pairs_[pair].first->GetHandle();
        record.target = pairs_[pair].second->GetHandle();
        record.goal = pairs_[pair].first->pursuitGoal;
        return record;
    }
    size_t Pairs() const { return pairs_.size(); }

private:
    Character* Add(float x, float z) { return floor_.Add(x, z); }
    std::vector<EventTracker> trackers_;
    std::vector<AttachedStateB> states_;
    std::vector<std::pair<Character*, Character*>> pairs_;
    // Last, so its characters let go of the trackers and states above before they go.
    NavFloorWorld floor_;
};

// One frame's step of the pipeline with 32 pursuers: harvest, rebuild when the cycle is done,
// launch three; the late pass's wait for the jobs ends the frame.
void BM_StepPursuits32(benchmark::State& state) {
    PursuitWorld world(32);
    auto tracker = std::make_unique<CharacterTracker>();
    CharacterTracker::Init(tracker.get());
    for (auto _ : state) {
        CharacterTracker::StepPursuits(tracker.get());
        CharacterTracker::WaitForPursuitJobs(tracker.get());
    }
    CharacterTracker::WaitForAllJobs(tracker.get());
    state.SetItemsProcessed(state.iterations() * CharacterTracker::kMaxPursuitLaunches);
}
BENCHMARK(BM_StepPursuits32)->UseRealTime();

// The peer: the same three jobs a frame, each on a thread of std::async, the frame waiting for
// their futures.
void BM_StdAsyncPursuits32(benchmark::State& state) {
    PursuitWorld world(32);
    auto tracker = std::make_unique<CharacterTracker>();
    std::vector<PursuitRecord> records;
    for (size_t i = 0; i < world.Pairs(); ++i) records.push_back(world.RecordOf(i, tracker.get()));
    size_t next = 0;
    for (auto _ : state) {
        std::future<void> jobs[CharacterTracker::kMaxPursuitLaunches];
        for (auto& job : jobs) {
            PursuitRecord* r = &records[next++ % records.size()];
            job = std::async(std::launch::async, [r] { ComputePursuit(r->owner, r); });
        }
        for (auto& job : jobs) job.get();
    }
    state.SetItemsProcessed(state.iterations() * CharacterTracker::kMaxPursuitLaunches);
}
BENCHMARK(BM_StdAsyncPursuits32)->UseRealTime();

// One pursuit job across the floor past its 16 boxes: two rays, a path search of the floor.
void BM_ComputePursuit16Boxes(benchmark::State& state) {
    PursuitWorld world(1);
    auto tracker = std::make_unique<CharacterTracker>();
    CharacterTracker::Init(tracker.get());
    PursuitRecord record = world.RecordOf(0, tracker.get());
    for (auto _ : state) {
        ComputePursuit(tracker.get(), &record);
        benchmark::DoNotOptimize(record.result.flags);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputePursuit16Boxes);

// The path search alone, beside a textbook A* over the same grid with std::priority_queue:
// the standard peer of the search inside the job.
void BM_FindPathAcrossTheFloor(benchmark::State& state) {
    PursuitWorld world(1);
    const PursuitRecord record = world.RecordOf(0, nullptr);
    const Character* pursuer = Character::Cast(record.pursuer.Resolve());
    PathRequest request;
    PathObject path;
    for (auto _ : state) {
        PathService::FindPath(PathService::Get(), pursuer->navAgent.index, &request, record.goal, &path);
        benchmark::DoNotOptimize(path.length);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindPathAcrossTheFloor);

void BM_StdAStarAcrossTheFloor(benchmark::State& state) {
    PursuitWorld world(1);
    const PursuitRecord record = world.RecordOf(0, nullptr);
    const Vec4 from = Character::Cast(record.pursuer.Resolve())->transform.position;
    const Vec4 to = record.goal.position;
    const int32_t side = static_cast<int32_t>(kFloor);
    const auto cell = [side](const Vec4& p) {
        return static_cast<int32_t>(p.z) * side + static_cast<int32_t>(p.x);
    };
    for (auto _ : state) {
        std::vector<float> cost(static_cast<size_t>(side * side), 1e30f);
        std::vector<int32_t> parent(static_cast<size_t>(side * side), -1);
        std::priority_queue<std::pair<float, int32_t>, std::vector<std::pair<float, int32_t>>, std::greater<>>
            open;
        const int32_t start = cell(from);
        const int32_t goal = cell(to);
        cost[start] = 0.0f;
        open.push({0.0f, start});
        while (!open.empty()) {
            const auto [f, at] = open.top();
            open.pop();
            if (at == goal) break;
            const int32_t x = at % side;
            const int32_t z = at / side;
            for (int32_t dz = -1; dz <= 1; ++dz) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx;
                    const int32_t nz = z + dz;
                    if ((dx == 0 && dz == 0) || nx < 0 || nz < 0 || nx >= side || nz >= side) continue;
                    const int32_t next = nz * side + nx;
                    const float through = cost[at] + std::sqrt(static_cast<float>(dx * dx + dz * dz));
                    if (through >= cost[next]) continue;
                    cost[next] = through;
                    parent[next] = at;
                    const float h = std::hypot(static_cast<float>(goal % side - nx),
                                               static_cast<float>(goal / side - nz));
                    open.push({through + h, next});
                }
            }
        }
        benchmark::DoNotOptimize(parent[goal]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdAStarAcrossTheFloor);

}  // namespace

BENCHMARK_MAIN();
