// Module 36's stop reasons for a follower among 64 allies (the crowd walk visits each one)
// beside a plain loop over the same 64 positions, and module 42's travel tick on a network of
// 512 route points (16 routes of 32) beside a plain scan for the nearest of those points.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "behaviour/modules/behaviour_module36.h"
#include "behaviour/modules/behaviour_module42.h"
#include "bench/variant_d_world.h"
#include "character/class/behaviour_state_record.h"
#include "engine/navigation/route_network.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/world_answers.h"
#include "navigation/routes/graph_cache.h"
#include "navigation/routes/route_settings.h"
#include "tasks/task_controller.h"

namespace {

constexpr int32_t kAllies = 64;
constexpr int32_t kRoutes = 16;
constexpr int32_t kPointsPerRoute = RouteRecord::kMaxPoints;
constexpr uint64_t kNetwork = 0xbe4c000000000042;

Vec4 AllyAt(int32_t index) {
    const float angle = static_cast<float>(index) * 0.1f;
    return Vec4{20.0f * std::cos(angle), 0.0f, 20.0f * std::sin(angle), 1.0f};
}

// The follower, the distinguished character and 63 allies, all on the follower's team.
struct Allies {
    Allies() : world(Setup()) {
        TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 1, false);
        TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 1, true);
        for (const auto& c : world.characters) {
            c->team = 1;
            positions.push_back(c->transform.position);
        }
        // In contact and near the leader: only the crowd walk is left to decide.
        world.tracker.contactStamp = world.clock.now;
        world.tracker.contactValue = 1.0f;
        BehaviourModule::Init(&module, world.owner, 36);
    }
    ~Allies() { StateRunner::Destroy(&module.runner); }
    static VariantDWorldSetup Setup() {
        VariantDWorldSetup setup;
        setup.characters = kAllies + 1;
        setup.placeAt = &AllyAt;
        setup.ownerTeam = setup.otherTeam = 1;
        return setup;
    }

    VariantDWorld world;
    BehaviourModule36 module;
    std::vector<Vec4> positions;
};

void BM_Module36StopReason64Allies(benchmark::State& state) {
    Allies allies;
    for (auto _ : state) benchmark::DoNotOptimize(allies.module.GetStopReason(allies.world.owner));
}
BENCHMARK(BM_Module36StopReason64Allies);

// The peer: the crowd distance test over the same positions in a plain vector.
void BM_PlainCrowdScan64(benchmark::State& state) {
    Allies allies;
    const Vec4 own = allies.world.owner->transform.position;
    for (auto _ : state) {
        const bool crowded = std::any_of(
            allies.positions.begin() + 1, allies.positions.end(),
            [&](const Vec4& p) { return DistanceSquared3(p, own) < BehaviourModule36::kCrowdRangeSq; });
        benchmark::DoNotOptimize(crowded);
    }
}
BENCHMARK(BM_PlainCrowdScan64);

// A chain of 16 routes along +x, 32 points each, and a traveller at its start.
struct Network {
    Network() {
        for (int32_t r = 0; r < kRoutes; ++r) {
            RouteRecord& record = records.emplace_back();
            RouteData& data = routeData.emplace_back();
            record.id = static_cast<uint32_t>(0xbe40 + r);
            record.key = 0xbe4000 + static_cast<uint64_t>(r);
            for (int32_t i = 0; i < kPointsPerRoute; ++i) {
                const Vec4 p{static_cast<float>(r * (kPointsPerRoute - 1) + i), 0.0f, 0.0f, 1.0f};
                record.points[record.pointCount++] = p;
                points.push_back(p);
            }
            data.routeKey = record.key;
            record.data = &data;
            RouteRegistry::Add(&record);
            carriers.push_back(RouteCarrier{record.id});
        }
        for (const RouteCarrier& c : carriers) entries.push_back({&c, 0, 0});
        definition = {kRoutes, entries.data()};
        NameRegistry::Register(kNetwork, &definition);
        NameRegistry::Register(BehaviourModule42::kDefaultSettingsKey, &settings);
        GetGraphCache()->Reset();
        traveller.transform.position = Vec4{0.5f, 0.0f, 0.0f, 1.0f};
        traveller.scriptId = 0xbe42;
        traveller.behaviourState = &behaviourState;
        behaviourState.routeNetworkKey = kNetwork;
        BehaviourModule::Init(&module, &traveller, 42);
        module.Activate(&traveller, 0, 0);
        StateRunner::Sync(&module.runner);
    }
    ~Network() {
        StateRunner::Destroy(&module.runner);
        TaskControllerBase::Clear(traveller.taskController);
        traveller.behaviourState = nullptr;
        NameRegistry::Unregister(kNetwork);
        NameRegistry::Unregister(BehaviourModule42::kDefaultSettingsKey);
        GetGraphCache()->Reset();
        for (RouteRecord& r : records) RouteRegistry::Remove(&r);
    }

    std::deque<RouteRecord> records;
    std::deque<RouteData> routeData;
    std::deque<RouteCarrier> carriers;
    std::vector<RouteNetworkEntry> entries;
    RouteNetworkDefinition definition{};
    RouteSpeedEntry speed{0.0f, 1, 0x176112caa3b9e8c, 1, {}};
    RouteSpeedTable table{1, &speed};
    RouteSettings settings{30.0f, &table, 1.0f, nullptr};
    std::vector<Vec4> points;
    BehaviourStateRecord behaviourState;
    Character traveller;
    BehaviourModule42 module;
};

void BM_Module42Travel512Points(benchmark::State& state) {
    Network network;
    const Vec4 far{static_cast<float>(kRoutes * (kPointsPerRoute - 1) - 2), 0.0f, 0.0f, 1.0f};
    for (auto _ : state) {
        network.module.destination = far;
        benchmark::DoNotOptimize(network.module.TravelTick(&network.traveller));
    }
}
BENCHMARK(BM_Module42Travel512Points);

// The peer: the nearest of the 512 points to the traveller and to the target.
void BM_PlainNearestOf512(benchmark::State& state) {
    Network network;
    const Vec4 own = network.traveller.transform.position;
    for (auto _ : state) {
        const auto nearest =
            std::min_element(network.points.begin(), network.points.end(), [&](const Vec4& a, const Vec4& b) {
                return DistanceSquared3(a, own) < DistanceSquared3(b, own);
            });
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_PlainNearestOf512);

}  // namespace
BENCHMARK_MAIN();
