// Module 27's area upkeep for one character among 128 of its area (the walks count, gather and
// choose over 8 areas) beside a plain pass over the same 128 positions and 8 area points.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "behaviour/modules/behaviour_module27.h"
#include "bench/bench_knowledge.h"
#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/class/shared_settings.h"
#include "engine/navigation/nav_mesh.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"

namespace {

// Also the capacity of an area, so any one of them has room for the whole crowd.
constexpr int32_t kCharacters = 128;
constexpr int32_t kAreas = 8;

// Three columns 6 apart, with z growing by 8 an area: area 0 is at x -6, z 0 and area 4 at x 0, z
// 32.
Vec4 AreaAt(int32_t i) {
    return Vec4{static_cast<float>(i % 3) * 6.0f - 6.0f, 0.0f, static_cast<float>(i) * 8.0f, 1.0f};
}

// 128 characters of one coordinator, all in the home area (area 0), their target 80 m ahead.
struct AreaWorld {
    // The area pool, assignments, navigation mesh and coordinator registry are shared by the
    // process, so the first two are emptied before filling. The mesh area covers all eight areas
    // and the target.
    AreaWorld() {
        *GetAreaPool() = AreaPool{};
        AreaAssignment::ClearAssignments();
        NavMesh::AddArea({-100, -1, -100, 1}, {100, 1, 200, 1});
        for (int32_t i = 0; i < kAreas; ++i) {
            AreaHandle handle{};
            AreaPool::Add(GetAreaPool(), static_cast<uint32_t>(i + 1), Transform{AreaAt(i), Quat{}}, &handle);
            Area* area = AreaPool::Edit(GetAreaPool(), handle);
            area->halfExtents = Vec4{4.0f, 4.0f, 4.0f, 0.0f};
            area->capacity = kCharacters;
            handles.push_back(handle);
        }
        // The characters carry this index to name their coordinator, so it is registered before
        // they are made.
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
        knowledge.primary = &target;
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters.push_back(std::make_unique<Character>());
            Character* c = characters.back().get();
            c->clock = &clock;
            c->knowledge = &knowledge;
            c->registryEntry = &entry;
            c->coordinatorIndex = index;
            MemberSet::Add(&coordinator.members, c->GetHandle());
            WorldEntityManager::EnterEntity(world.manager(), c);
            AreaAssignment::AssignArea(c, handles[0]);
        }
        WorldEntityManager::Update(world.manager());
        BehaviourModule::Init(&module, characters[0].get(), 27);
        // Puts the stamp exactly the settle time before the clock's present, so that wait is
        // already over. It is written after Init, so the bench starts from this value whatever
        // Init leaves there.
        module.outsideStamp = clock.now - SecondsToTime(GetSharedSettingsRecord()->areaSettleTime);
    }
    // The runner goes first, while its owner still exists. The characters share one knowledge
    // member, so their pointers to it are cleared before they leave the pool.
    ~AreaWorld() {
        StateRunner::Destroy(&module.runner);
        for (const auto& c : characters) {
            c->knowledge = nullptr;
            WorldEntityManager::RemoveEntity(world.manager(), c.get());
        }
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        AreaAssignment::ClearAssignments();
        *GetAreaPool() = AreaPool{};
        NavMesh::Reset();
    }

    BenchWorld world;
    EntityClock clock{0, GameTime{5000} << 32, 0};
    ActorCoordinator coordinator;
    BenchPrimaryKnowledge knowledge;
    BenchPlacedEntry target{Vec4{0.0f, 0.0f, 80.0f, 1.0f}};
    EventPost entry{};
    std::vector<AreaHandle> handles;
    std::vector<std::unique_ptr<Character>> characters;
    BehaviourModule27 module;
};

void BM_Module27Upkeep128(benchmark::State& state) {
    AreaWorld world;
    Character* self = world.characters[0].get();
    for (auto _ : state) {
        // One character's upkeep is timed, not that of all 128. Nothing is reset between
        // iterations, so a later one starts from the areas and stamps the earlier ones left.
        world.module.AreaUpkeep(self);
        benchmark::DoNotOptimize(self->targetAreaHandle);
    }
}
BENCHMARK(BM_Module27Upkeep128);

// The peer: one pass counting the 128 characters by area and the nearest of 8 area points.
void BM_PlainAreaPass128(benchmark::State& state) {
    AreaWorld world;
    // Zero for everyone repeats the world's start, where all characters are assigned to area 0.
    std::vector<int32_t> assigned(kCharacters, 0);
    std::vector<Vec4> points;
    for (int32_t i = 0; i < kAreas; ++i) points.push_back(AreaAt(i));
    for (auto _ : state) {
        int32_t counts[kAreas] = {};
        for (const int32_t area : assigned) ++counts[area];
        int32_t best = -1;
        float bestDistance = 1.0e9f;
        // Starts at 1 because area 0 is the home area that distances are measured from. Areas 1 to
        // 7 count no characters, so all have room, and area 1 wins: 6 across and 8 along make a
        // distance of 10, against 20 for area 2.
        for (int32_t i = 1; i < kAreas; ++i) {
            const float d = Distance3(points[0], points[static_cast<size_t>(i)]);
            if (counts[i] < kCharacters && d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PlainAreaPass128);

}  // namespace

BENCHMARK_MAIN();
