/*
 * Finds the simulation and the stage world through the service locator and does the bookkeeping
 * around their stages. That covers per-stage tallies, the split of a stage's items between two
 * sub-worlds, and walks over bit sets and follow-up lists. The tallies skip a stage number outside
 * the valid range, as it would index past their arrays. Both getters answer null while their
 * service is not registered.
 */
#include "engine/spatial/simulation.h"

#include <new>

#include "engine/core/services.h"
#include "engine/spatial/body_collection.h"
#include "engine/spatial/physics_service.h"
#include "engine/spatial/stage_world_service.h"

namespace {

PhysicsService g_testSimulation;
StageWorldService g_testStageWorld;

// Builds a fresh object in the same storage, so pointers to it stay usable and the type need not
// be assignable.
template <typename T>
void Rebuild(T* object) {
    object->~T();
    new (object) T();
}

bool ValidStage(int32_t stage) {
    return stage >= 0 && stage < kSimulationStageCount;
}

// The kind byte is read through the cast pointer, so the object must be a FollowUpItem or null;
// null and another kind both give null.
FollowUpItem* CastKind(void* object, uint8_t kind) {
    auto* item = static_cast<FollowUpItem*>(object);
    return item != nullptr && item->kind == kind ? item : nullptr;
}

}  // namespace

Simulation* GetSimulation() {
    auto* service = ServiceLocator::GetAs<PhysicsService>(kSimulationServiceId);
    return service != nullptr ? &service->simulation : nullptr;
}

SimulationWorld* GetSimulationWorld() {
    auto* service = ServiceLocator::GetAs<StageWorldService>(kStageWorldServiceId);
    return service != nullptr ? &service->world : nullptr;
}

// Services already registered are kept and only their contents rebuilt. Registration has to come
// first, because Rebuild does not test for the null a getter would give.
void ResetSimulationForTests() {
    if (ServiceLocator::Get(kSimulationServiceId) == nullptr)
        ServiceLocator::Register(kSimulationServiceId, &g_testSimulation, sizeof(g_testSimulation));
    if (ServiceLocator::Get(kStageWorldServiceId) == nullptr)
        ServiceLocator::Register(kStageWorldServiceId, &g_testStageWorld, sizeof(g_testStageWorld));
    Rebuild(GetSimulation());
    Rebuild(GetSimulationWorld());
}

SubWorldWork* SubWorldWork::Construct(void* memory, int32_t index) {
    auto* work = new (memory) SubWorldWork{};
    work->index = index;
    // Outside the valid stages until Prepare sets a real one.
    work->stage = -1;
    return work;
}

void SubWorldBlock::Prepare(SubWorldBlock* block, int32_t stage, void* const* items, uint32_t count) {
    // The first world takes the odd item: 5 items split into 3 and 2, 1 into 1 and 0. Both worlds
    // point into the caller's array, which must stay in place while they use it.
    const uint32_t first = count / 2 + count % 2;
    block->worlds[0].stage = stage;
    block->worlds[0].items = items;
    block->worlds[0].itemCount = first;
    block->worlds[1].stage = stage;
    block->worlds[1].items = items + first;
    block->worlds[1].itemCount = count - first;
}

void Simulation::WalkSetMembers(const uint64_t* set, SetMemberCallback callback, void* context) {
    for (int32_t word = 0; word < kSimulationSetWords; ++word) {
        // Clearing the lowest set bit on each turn visits members in ascending order: if word 1
        // holds binary 1010, the callback gets 65 and 67.
        for (uint64_t bits = set[word]; bits != 0; bits &= bits - 1) {
            callback(static_cast<uint32_t>(word * 64 + __builtin_ctzll(bits)), context);
        }
    }
}

void Simulation::BeginStage(int32_t stage) {
    stagesBegun++;
    if (stage == kBroadPhaseStage) GetBodyCollection()->Step();
}

float Simulation::EndStage(int32_t stage) {
    if (!ValidStage(stage)) return 0.0f;
    return static_cast<float>(itemsDone[stage].load());
}

void Simulation::StagePrerequisite(int32_t stage) {
    if (ValidStage(stage)) prerequisitesRun[stage]++;
}

void Simulation::StagePrerequisiteDone(int32_t stage) {
    if (ValidStage(stage)) prerequisitesDone[stage]++;
}

void Simulation::StageDone(int32_t stage, int32_t) {
    if (ValidStage(stage)) subWorldsDone[stage]++;
}

uint64_t SimulationWorld::StageCall(int32_t stage, void* const*, uint32_t count) {
    // Keeps the count of the latest call, not a sum.
    if (ValidStage(stage)) stageCallCounts[stage] = count;
    return static_cast<uint64_t>(stage);
}

void ForEachInWorldList(SimulationWorld* world, int32_t list, bool (*visit)(void*, void*), void* context,
                        int32_t) {
    if (world == nullptr || list < 0 || list >= SimulationWorld::kFollowUpListCount) return;
    // The count is read again on each turn, so an item the visitor appends to this list is visited
    // too. The visitor answers false to stop.
    for (int32_t i = 0; i < world->followUpCounts[list]; ++i) {
        if (!visit(world->followUps[list][i], context)) return;
    }
}

FollowUpItem* FollowUpCastA(void* object) {
    return CastKind(object, 1);
}
FollowUpItem* FollowUpCastB(void* object) {
    return CastKind(object, 2);
}
FollowUpItem* FollowUpCastC(void* object) {
    return CastKind(object, 3);
}

void FollowUpUpdate(FollowUpItem* item) {
    item->updates++;
}
