/*
 * Times one update of a guide behaviour module on a 256-point route, then a plain loop over the
 * same points as its peer. The fixture files the route and the settings under global keys, gives
 * the guide a request that names those keys and the follower, and then activates the module. The
 * timed loop only moves the shared clock and calls Update. Both benchmarks count points as items,
 * so their rates compare per route point.
 */
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module53.h"
#include "character/class/character.h"
#include "engine/navigation/guide_route.h"
#include "engine/navigation/nav_graph.h"
#include "engine/navigation/nav_query.h"
#include "engine/tick/state_runner.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/gait_range.h"

namespace {

constexpr int32_t kPoints = 256;
constexpr uint64_t kRouteKey = 0xbe53;
constexpr uint64_t kSettingsKey = 0xbe54;

// Answers with the straight-line distance, so the benchmark needs no navigation data behind this
// call.
class StraightGuide : public Character {
public:
    float NavigationDistance(const Vec4& point) const override {
        return Distance3(point, transform.position);
    }
};

// A guide bound to a winding 256-point route with its follower a little off it.
struct GuideOnRoute {
    GuideOnRoute() {
        route.info.id = 0x53;
        for (int32_t i = 0; i < kPoints; ++i) {
            const float s = static_cast<float>(i);
            // A sine bend 20 units wide to each side, moving 4 units along z per point: point 10
            // lies at about x 16.8, z 40.
            Route::AddPoint(&route, Vec4{std::sin(s * 0.1f) * 20.0f, 0.0f, s * 4.0f, 1.0f});
        }
        NavGraph::FileNode(NavGraph::GlobalRoutes(), kRouteKey, &route);
        settings.leadOffset = 3.0f;
        settings.leadBandFrontOffset = 5.0f;
        settings.leadBandBackOffset = 1.0f;
        settings.gaitCeilingValue = 2;
        // The settings point into this object's own sets, so they are valid only as long as the
        // fixture.
        for (int32_t g = 0; g < 3; ++g) settings.moveSets[g] = &sets[g];
        NameRegistry::RegisterInGroup(BehaviourModule53::kGuideSettingsGroup, kSettingsKey, &settings);
        clock.elapsed = SecondsToTime(1.0 / 30.0);
        guide.clock = &clock;
        follower.clock = &clock;
        follower.transform.position = Vec4{2.0f, 0.0f, 40.0f, 1.0f};
        guide.transform.position = Vec4{0.0f, 0.0f, 60.0f, 1.0f};
        guide.requestSlot = CreateRequestHolder<ActionRequestHolder>(guide.GetHandle());
        TypedPayload3419 payload{};
        // The route travels as its key cast to a pointer; it is a number to look up and must not
        // be dereferenced.
        TypedPayload3419::Construct(&payload, follower.GetHandle(), reinterpret_cast<void*>(kRouteKey),
                                    kSettingsKey, 0, 0);
        RequestHolder::Assign(guide.requestSlot, &payload);
        module = static_cast<BehaviourModule53*>(BuildBehaviourModule(53));
        module->owner = &guide;
        StateRunner::Init(&module->runner, module, module->GetLargestStateSize(), 0);
        uint64_t value = 0;
        // The request has to be assigned and the runner initialised by now. The value written here
        // is handed on to Activate.
        module->CanActivate(&guide, &value);
        module->Activate(&guide, value, 0);
    }
    ~GuideOnRoute() {
        // The module goes first, while its owner, route and settings still exist. The global
        // entries are cleared next, since they refer to members about to be destroyed.
        delete module;
        NavGraph::Clear(NavGraph::GlobalRoutes());
        NameRegistry::RegisterInGroup(BehaviourModule53::kGuideSettingsGroup, kSettingsKey, nullptr);
        NavQuery::Reset(NavQuery::Global());
    }

    EntityClock clock{0, SecondsToWorldTime(100), 0};
    StraightGuide guide;
    Character follower;
    GuideRoute route;
    GaitMoveSet sets[3] = {{1.0f, 1.0f}, {3.0f, 2.0f}, {6.0f, 3.0f}};
    GuideSettings settings{};
    BehaviourModule53* module = nullptr;
};

void BM_RouteGuideEvaluation(benchmark::State& state) {
    GuideOnRoute setup;
    for (auto _ : state) {
        // Guide and follower share this clock, so one addition moves both on by a thirtieth of a
        // second.
        setup.clock.now += setup.clock.elapsed;
        benchmark::DoNotOptimize(setup.module->Update(&setup.guide));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_RouteGuideEvaluation);

// The plain peer: per point the two straight distances and the nearest point along a
// polyline held in a vector, the work a table refresh cannot do without.
void BM_PlainPolylineRefresh(benchmark::State& state) {
    std::vector<Vec4> points;
    for (int32_t i = 0; i < kPoints; ++i) {
        const float s = static_cast<float>(i);
        // The same formula as the fixture's route, so both benchmarks walk the same shape.
        points.push_back(Vec4{std::sin(s * 0.1f) * 20.0f, 0.0f, s * 4.0f, 1.0f});
    }
    std::vector<float> toFollower(kPoints);
    std::vector<float> toGuide(kPoints);
    const Vec4 follower{2.0f, 0.0f, 40.0f, 1.0f};
    const Vec4 guide{0.0f, 0.0f, 60.0f, 1.0f};
    for (auto _ : state) {
        int32_t nearest = -1;
        float best = FLT_MAX;
        for (int32_t i = 0; i < kPoints; ++i) {
            toFollower[i] = Distance3(points[i], follower);
            toGuide[i] = Distance3(points[i], guide);
            // The strict comparison keeps the earliest point on a tie. With this follower the
            // search ends at point 9, about 14.2 units away; point 10, level with it in z, is 14.8
            // away.
            if (toFollower[i] < best) {
                best = toFollower[i];
                nearest = i;
            }
        }
        benchmark::DoNotOptimize(nearest);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainPolylineRefresh);

}  // namespace

BENCHMARK_MAIN();
