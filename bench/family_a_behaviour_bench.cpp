// The family-A behaviour step with its motion controller tick for 512 entities that seek a
// goal, beside a plain loop that turns the same heading and speed targets toward a goal; and
// the neighbour gathering of 512 registered entities beside a plain radius filter over the
// same positions.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_clock.h"
#include "engine/actors/family_a_slot_table.h"
#include "engine/core/services.h"
#include "engine/world/world.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_gather_list.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_motion_controller.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kEntities = 512;
constexpr uint64_t kDefinitionKey = 0xbe4c0001;

// 512 entities, each with a controller in the move state and a seek command carried out.
struct Seekers {
    Seekers() {
        clock.state->frameStepSeconds = 1.0f / 32.0f;
        definition.seekWeight = 1.0f;
        definition.seekAngle = 45.0f;
        NameRegistry::Register(kDefinitionKey, &definition);
        for (int32_t i = 0; i < kEntities; ++i) {
            auto* entity = new FamilyAEntity;
            entity->engineOwned = 1;
            NamedRef::Init(&entity->dataRecord, kDefinitionKey, 0);
            entity->transform.position = {static_cast<float>(i % 32), 0.0f, static_cast<float>(i / 32), 1.0f};
            entity->motionController = FamilyAMotionController::Create(0);
            FamilyAMotionController::Init(entity->motionController, nullptr, entity);
            FamilyAMotionController::SetMode(entity->motionController, FamilyAMotionController::kMoveMode,
                                             0.0f);
            FamilyACommand seek;
            FamilyACommand::Init(&seek);
            seek.kind = FamilyACommand::kPoint;
            seek.target = {16.0f, 0.0f, 40.0f, 1.0f};
            entity->QueueCommand(seek);
            entities.push_back(entity);
        }
    }
    ~Seekers() {
        for (FamilyAEntity* entity : entities) Entity::Destroy(entity);
        NameRegistry::Unregister(kDefinitionKey);
    }
    BenchClock clock;
    FamilyADefinition definition{};
    std::vector<FamilyAEntity*> entities;
};

void BM_FamilyABehaviourStep(benchmark::State& state) {
    Seekers seekers;
    for (auto _ : state) {
        seekers.clock.state->frameCounter += 1;
        for (FamilyAEntity* entity : seekers.entities) entity->UpdateBehaviour();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_FamilyABehaviourStep);

// The peer: plain records whose target heading turns toward a goal and whose speed follows it.
struct PlainSeeker {
    float x, z;
    float heading, speed, targetHeading, targetSpeed;
};

void BM_PlainSeekLoop(benchmark::State& state) {
    std::vector<PlainSeeker> seekers(kEntities);
    for (int32_t i = 0; i < kEntities; ++i)
        seekers[i] =
            PlainSeeker{static_cast<float>(i % 32), static_cast<float>(i / 32), 0.0f, 0.0f, 0.0f, 0.0f};
    for (auto _ : state) {
        for (PlainSeeker& s : seekers) {
            const float dx = 16.0f - s.x;
            const float dz = 40.0f - s.z;
            s.targetHeading = std::atan2(dx, dz);
            s.targetSpeed = std::sqrt(dx * dx + dz * dz) > 0.5f ? 1.0f : 0.0f;
            s.heading += (s.targetHeading - s.heading) * 0.25f;
            s.speed += (s.targetSpeed - s.speed) * 0.25f;
        }
        benchmark::DoNotOptimize(seekers.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_PlainSeekLoop);

constexpr float kNeighbourRadius = 4.0f;

// 512 registered entities on a 32 x 16 grid, each gathering what is within 4 of it.
void BM_FamilyAGatherNear(benchmark::State& state) {
    std::vector<FamilyAEntity*> entities;
    for (int32_t i = 0; i < kEntities; ++i) {
        auto* entity = new FamilyAEntity;
        entity->engineOwned = 1;
        entity->transform.position = {static_cast<float>(i % 32), 0.0f, static_cast<float>(i / 32), 1.0f};
        FamilyARegistry::Register(&entity->registrySlot, entity, 0, 0.5f);
        entities.push_back(entity);
    }
    FamilyAGatherList list;
    int64_t gathered = 0;
    for (auto _ : state) {
        for (FamilyAEntity* entity : entities) {
            gathered +=
                FamilyARegistry::GatherNear(GetFamilyASlotTable(), &list, entity->team, entity->registrySlot,
                                            entity->transform.position, kNeighbourRadius, false, false);
        }
        benchmark::DoNotOptimize(gathered);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
    FamilyARegistry::DestroyAll(GetFamilyARegistry());
}
BENCHMARK(BM_FamilyAGatherNear);

// The peer: for each of the same positions, copy every other position within the radius.
void BM_PlainRadiusFilter(benchmark::State& state) {
    std::vector<Vec4> positions(kEntities);
    for (int32_t i = 0; i < kEntities; ++i)
        positions[i] = {static_cast<float>(i % 32), 0.0f, static_cast<float>(i / 32), 1.0f};
    std::vector<Vec4> found;
    found.reserve(FamilyAGatherList::kCapacity);
    int64_t gathered = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kEntities; ++i) {
            found.clear();
            for (int32_t j = 0; j < kEntities && found.size() < FamilyAGatherList::kCapacity; ++j) {
                if (j != i &&
                    DistanceSquared3(positions[i], positions[j]) < kNeighbourRadius * kNeighbourRadius)
                    found.push_back(positions[j]);
            }
            gathered += static_cast<int64_t>(found.size());
        }
        benchmark::DoNotOptimize(gathered);
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_PlainRadiusFilter);

}  // namespace

BENCHMARK_MAIN();
