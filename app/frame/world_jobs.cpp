#include "app/frame/world_jobs.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/frame/phase_5_jobs.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "camera/camera_level_stepper.h"
#include "engine/actors/signal_board.h"
#include "engine/animation/anim_graph_player.h"
#include "engine/animation/animation_update.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/value_override.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_shortage.h"
#include "engine/memory/zone_scope.h"
#include "engine/render/frame.h"
#include "engine/render/frame_objects.h"
#include "engine/render/view.h"
#include "engine/spatial/box_query.h"
#include "engine/spatial/point_query_service.h"
#include "engine/spatial/simulation.h"
#include "engine/startup/build_objects.h"
#include "engine/tick/tick_scheduler.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/types/door/door_registry.h"
#include "families/event_family.h"
#include "gameplay/trails/owner_table.h"
#include "navigation/area_records.h"
#include "options/frame_state.h"
#include "options/player_slots.h"
#include "tasks/option_step.h"
#include "world/door_path_checks.h"
#include "world/entity_pool.h"
#include "world/tracker/character_tracker.h"
#include "world/world_entity_manager.h"

namespace {

// As many doors as the walk takes from the door registry each frame.
constexpr int32_t kDoorWalkCapacity = 256;

constexpr int32_t kStageThree = 3;
constexpr int32_t kStageFive = 5;

uint8_t g_viewHighByte = 0;

// Each view gets the engine's view step; view 0's state value is kept (0 without a view).
uint16_t StepViews(EngineTickState* tick) {
    uint16_t firstState = 0;
    for (int32_t i = 0; i < FrameViewCount(); ++i) {
        ViewRecord* view = GetViewRecord(i);
        if (view == nullptr) continue;
        EngineViewStep(view, tick->viewTable[std::min(i, 1)]);
        if (i == 0) firstState = view->state;
    }
    return firstState;
}

void StepViewPlayers() {
    for (int32_t i = 0; i < FrameViewCount(); ++i) {
        if (ViewPlayerRecord* player = GetViewPlayerRecord(i)) player->tickSteps++;
    }
}

// Stage memory lives until heap 18 turns over; without that heap the stage gets none. A block
// the heap could not give is counted: the stage goes on without it.
void* StageAlloc(size_t size, size_t alignment) {
    Allocator* heap = HeapRegistry::Get(&kStageHeapId);
    if (heap == nullptr) return nullptr;
    void* block = heap->Alloc(size, alignment);
    if (block == nullptr) CountSkippedForWantOfMemory(kStageHeapId, size);
    return block;
}

// Copies up to `capacity` items of stage list k; the caller holds the world's recursive lock.
uint32_t CopyStageList(const SimulationWorld* world, int32_t stage, void** items, uint32_t capacity) {
    uint32_t taken = 0;
    for (const StageNode* node = world->stageLists[stage]; node != nullptr && taken < capacity;
         node = node->next) {
        items[taken++] = node->item;
        __builtin_prefetch(node->item);
        __builtin_prefetch(static_cast<const char*>(node->item) + 64);
        __builtin_prefetch(static_cast<const char*>(node->item) + 128);
    }
    return taken;
}

JobCounter** StagePrerequisiteCounterOf(int32_t stage) {
    if (stage == kStageThree) return &StageThreeCounter;
    if (stage == kStageFive) return &StageFiveCounter;
    return nullptr;
}

void KickSubWorldJobs(int32_t stage, SubWorldBlock* block, uint64_t stageValue) {
    auto* descriptors = static_cast<JobDescriptor*>(StageAlloc(2 * sizeof(JobDescriptor), 64));
    auto* arguments = static_cast<StageJobArgument*>(StageAlloc(2 * sizeof(StageJobArgument), 16));
    if (descriptors == nullptr || arguments == nullptr) return;
    int32_t prepared = 0;
    for (SubWorldWork& world : block->worlds) {
        if (!world.HasWork()) continue;
        arguments[prepared] = {stage, block, &world, stageValue};
        JobDescriptor* descriptor = new (&descriptors[prepared]) JobDescriptor{};
        PrepareJob(descriptor, &StageWorkJob, reinterpret_cast<uint64_t>(&arguments[prepared]));
        descriptor->flags |= kJobFlagSet;
        ++prepared;
    }
    if (prepared == 0) return;
    JobCounter* counter = nullptr;
    KickJob(descriptors, prepared, &counter, kFrameJobQueue, FrameJobWorkers(), 1);
    WaitAndReleaseCounter(&counter);
}

}  // namespace

void WorldUpdateJob(uint64_t) {
    // Last frame's point queries are answered before anyone reads their results.
    PointQueryService::Deliver();
    BoxQueryService::Deliver();
    AreaRecords::FrameStep(GetAreaRecords());
    // The graphs play on before anyone reads where they stand this frame.
    Entity::AdvanceAnimations(GetFrameDeltaTime());
    if (WorldEntityManager* manager = GetWorldEntityManager()) WorldEntityManager::Update(manager);
    FillDoorPathChecks(GetWorldEntityManager());
    // Every character's situation, then its option step, on this frame's world.
    RunSituationStep();
    // The world update's perception has read last frame's signals.
    SignalBoard::Clear();
    OwnerTable::Update(GetOwnerTable());
}

namespace {

// After every entity ticked (and so registered its node callbacks for the frame), each
// animated one is posed.
void PoseAnimatedEntities(WorldEntityManager* manager) {
    const float step = GetFrameDeltaTime();
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    while (!it.AtEnd()) {
        if (WorldEntity* entity = EntityPoolIterator::Deref(&it)->ResolveAndTouch())
            AnimationUpdate::PoseEntity(entity, step);
        EntityPoolIterator::Advance(&it);
    }
}

}  // namespace

void TickEntitiesUnderWorldLock() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr || InSpecialViewMode()) return;
    Lock::Lock(&manager->worldLock);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
    while (!it.AtEnd()) {
        if (WorldEntity* entity = EntityPoolIterator::Deref(&it)->ResolveAndTouch()) entity->FrameUpdate();
        EntityPoolIterator::Advance(&it);
    }
    // The doors live outside the pool: the registry hands the walk its list.
    WorldEntity* doors[kDoorWalkCapacity];
    const int32_t doorCount = DoorRegistry::CopyDoors(GetDoorRegistry(), doors, kDoorWalkCapacity);
    for (int32_t i = 0; i < doorCount; ++i) doors[i]->FrameUpdate();
    PoseAnimatedEntities(manager);
    // Started under the lock: it runs after the walk, beside the rest of the frame.
    StartFrameJob(&EntityFollowUpJob, 0, &EntityFollowUpCounter, false);
    Lock::Unlock(&manager->worldLock);
}

void RunStatePass() {
    const FrameState* clock = GetFrameState();
    if (clock == nullptr) return;
    TickScheduler::RunPass(clock->frameCounter);
    // Timed overrides run out with the game's time, not the wall clock.
    ValueOverride::Update(clock->frameStepSeconds);
}

void TickAllEntitiesJob(uint64_t) {
    EngineTickState* tick = GetEngineTickState();
    if (tick->tickGate != 0) tick->gateSteps += 2;
    const uint16_t firstViewState = StepViews(tick);
    if (!InSpecialViewMode()) {
        StepViewPlayers();
        TickEntitiesUnderWorldLock();
        // The entities' logic components: the classes that do their frame work through one.
        EntityTicker::TickAll();
    }
    RunStatePass();
    tick->afterWalkFirst++;
    tick->afterWalkSecond[0]++;

    const uint8_t high = static_cast<uint8_t>(firstViewState >> 8);
    g_viewHighByte = high;
    FrameRecord* record = GetCurrentFrameRecord();
    if (record != nullptr) {
        record->viewBytes[0] = high;
        record->viewBytes[1] = tick->secondViewByte;
    }
    if (tick->viewOptions.firstTest != 0) tick->afterWalkSecond[1]++;

    const uint8_t stepByte = tick->stepByte;
    uint8_t copy[sizeof(tick->record)];
    std::memcpy(copy, tick->record, sizeof(copy));
    JobCounter* optionJob = nullptr;
    const AppState* app = AppState::Get();
    if (app != nullptr && app->optionJobInTick != 0) StartFrameJob(&OptionFlagsJob, 0, &optionJob, true);
    std::memcpy(tick->recordCopy, copy, sizeof(copy));
    tick->recordSteps++;
    tick->lastStepByte = stepByte;
    tick->lastFrameRecord = record;
    if (optionJob != nullptr) WaitAndReleaseCounter(&optionJob);
}

uint8_t TickViewHighByte() {
    return g_viewHighByte;
}

bool FollowUpObject(void* object, void*) {
    if (FollowUpItem* a = FollowUpCastA(object)) {
        FollowUpUpdate(a);
    } else if (FollowUpItem* b = FollowUpCastB(object)) {
        FollowUpUpdate(b);
    } else if (FollowUpItem* c = FollowUpCastC(object)) {
        FollowUpUpdate(c);
    }
    return true;
}

void EntityFollowUpJob(uint64_t) {
    SimulationWorld* world = GetSimulationWorld();
    if (world == nullptr) return;
    for (int32_t list = 0; list < SimulationWorld::kFollowUpListCount; ++list) {
        ForEachInWorldList(world, list, &FollowUpObject, nullptr, 0);
    }
}

void PostStageJob(uint64_t) {
    if (WorldEntityManager* manager = GetWorldEntityManager()) WorldEntityManager::StepPhase2(manager);
    AreaRecords::PostStage(GetAreaRecords());
    PlayerSlots::PostStage();
    AreaRecords::PostStageLate(GetAreaRecords());
}

void CharacterPassJob(uint64_t) {
    WaitAndReleaseCounter(&EngineWorkCounter);
    WorldTracking::CharacterPass(GetCharacterTracker());
}

// The world entity manager's late pass; it starts with the character tracker's job wait, which runs
// alone while service 16 is missing.
void LateWorldPassJob(uint64_t) {
    if (WorldEntityManager* manager = GetWorldEntityManager()) return WorldEntityManager::LatePass(manager);
    CharacterTracker::WaitForAllJobs(GetCharacterTracker());
}

void PresetHandOffJob(uint64_t) {
    CameraLevelStepper::Step();
    EventFamily::FrameStep(GetEventFamily());
    StepEffectService();
}

void ViewPlayersJob(uint64_t) {
    StepViewPlayers();
}

void PlayerCharacterJob(uint64_t) {
    if (WorldEntity* player = GetPlayerCharacter()) player->RunEngineStep();
}

void StagePrerequisiteJob(uint64_t stage) {
    if (Simulation* simulation = GetSimulation()) simulation->StagePrerequisite(static_cast<int32_t>(stage));
}

void EmptyJoinJob(uint64_t) {}

void StartCharacterPass() {
    if (CharacterPassCounter != nullptr) return;
    StartFrameJob(&CharacterPassJob, 0, &CharacterPassCounter, true, kFrameJobQueue,
                  {EngineWorkCounter, PostStageCounter});
}

void StageWorkJob(uint64_t argument) {
    const auto* job = reinterpret_cast<const StageJobArgument*>(argument);
    Simulation* simulation = GetSimulation();
    if (simulation == nullptr) return;
    simulation->itemsDone[job->stage] += job->subWorld->itemCount;
    job->subWorld->stageValue = job->stageValue;
    if (job->subWorld->detached == 0) simulation->StageDone(job->stage, 0);
}

void RunStageJobs(int32_t stage) {
    Simulation* simulation = GetSimulation();
    SimulationWorld* world = GetSimulationWorld();
    JobCounter** prerequisite = StagePrerequisiteCounterOf(stage);
    if (stage < 0 || stage >= kSimulationStageCount) return;
    // Services 17 and 19 carry the simulation and its world; without them the stage has no work,
    // but its prerequisite job still ends here.
    if (simulation == nullptr || world == nullptr) return WaitAndReleaseCounter(prerequisite);
    void* blockMemory = StageAlloc(sizeof(SubWorldBlock), 16);
    SubWorldBlock* block = nullptr;
    if (blockMemory != nullptr) {
        block = new (blockMemory) SubWorldBlock;
        SubWorldWork::Construct(&block->worlds[0], 0);
        SubWorldWork::Construct(&block->worlds[1], 1);
    }
    world->stageBlocks[stage] = block;
    simulation->SetStage(stage);

    ZoneRecord zone = {"stage", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    const uint32_t capacity = world->StageEntityCount();
    void** items = capacity > 0 ? static_cast<void**>(StageAlloc(capacity * sizeof(void*), 16)) : nullptr;
    uint32_t taken = 0;
    if (items != nullptr) {
        GlobalLock::Lock(&world->lock);
        taken = CopyStageList(world, stage, items, capacity);
        GlobalLock::Unlock(&world->lock);
    }
    const uint64_t stageValue = world->StageCall(stage, items, taken);
    if (block != nullptr) SubWorldBlock::Prepare(block, stage, items, taken);
    ZoneScope::End(&scope);

    WaitAndReleaseCounter(prerequisite);
    simulation->StagePrerequisiteDone(stage);
    if (block != nullptr) KickSubWorldJobs(stage, block, stageValue);

    world->EndOfStage(stage);
    simulation->SetStage(-1);
    simulation->EndOfStageStep();
}
