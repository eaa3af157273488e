// The doors' frame work with a full pool: the main tick and the sensing pass of 64 automatic
// doors among 128 moving characters, beside the same distance tests over a std::vector.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/world/world.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_registry.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kCharacters = static_cast<int32_t>(kEntityPoolCapacity);
constexpr int32_t kDoors = 64;

class DoorWorld {
public:
    DoorWorld() {
        DoorRegistry::Init(GetDoorRegistry());
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-40.0f, 40.0f);
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters_.push_back(std::make_unique<Character>());
            Character* c = characters_.back().get();
            c->transform.position = {place(random), 0.0f, place(random), 1.0f};
            snapshots_.emplace_back();
            snapshots_.back().transform = c->transform;
            c->attachedState = &snapshots_.back();
            WorldEntityManager::EnterEntity(world_.manager(), c);
            positions_.push_back(c->transform.position);
        }
        WorldEntityManager::Update(world_.manager());
        for (int32_t i = 0; i < kDoors; ++i) {
            SpawnParams params;
            Transform at;
            at.position = {place(random), 0.0f, place(random), 1.0f};
            SpawnParams::ConstructAt(&params, SwingDoorEntity::kTypeHash, nullptr, at);
            SpawnParams::Init(&params);
            auto* door = SwingDoorEntity::Cast(SpawnEntity(&params));
            door->flags |= SwingDoorEntity::kAutomaticFlag;
            door->pendingCounter = 0;
            doors_.push_back(door);
        }
    }
    ~DoorWorld() {
        for (SwingDoorEntity* door : doors_) Entity::Destroy(door);
        for (auto& c : characters_) c->attachedState = nullptr;
    }
    DoorWorld(const DoorWorld&) = delete;
    DoorWorld& operator=(const DoorWorld&) = delete;

    BenchWorld world_;
    std::vector<std::unique_ptr<Character>> characters_;
    std::deque<CharacterSnapshot> snapshots_;  // stable addresses: the characters point at them
    std::vector<Vec4> positions_;
    std::vector<SwingDoorEntity*> doors_;
};

void BM_DoorMainTicks(benchmark::State& state) {
    DoorWorld world;
    for (auto _ : state)
        for (SwingDoorEntity* door : world.doors_) door->logicComponent->Tick();
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_DoorMainTicks);

void BM_DoorSensingPasses(benchmark::State& state) {
    DoorWorld world;
    for (auto _ : state) {
        for (SwingDoorEntity* door : world.doors_) door->SensingPass();
        benchmark::DoNotOptimize(world.doors_.front()->approachClear);
    }
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_DoorSensingPasses);

// The peer: each door's approach test of every character's position, over a std::vector.
void BM_VectorApproachTests(benchmark::State& state) {
    DoorWorld world;
    for (auto _ : state) {
        int32_t near = 0;
        for (const SwingDoorEntity* door : world.doors_) {
            near += static_cast<int32_t>(
                std::count_if(world.positions_.begin(), world.positions_.end(), [&](const Vec4& p) {
                    const Vec4 local =
                        Transform::InverseRotate(&door->transform, p - door->transform.position);
                    return std::sqrt(local.x * local.x + local.z * local.z) < 3.0f;
                }));
        }
        benchmark::DoNotOptimize(near);
    }
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_VectorApproachTests);

}  // namespace

BENCHMARK_MAIN();
