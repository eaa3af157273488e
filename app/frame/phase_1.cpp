/*
 * Runs the first phase of a frame on one thread and keeps the globals that the phases share.
 * FramePhase1Job binds the slot values, starts the world update and early engine jobs, then steps
 * effects, options, players and the query batch beside a job of its own. It joins that job before
 * it stores the per-frame record and does any release walk. The world update and early engine jobs
 * are left running for phase 2 to wait on. Some helpers here, such as the view count and the
 * effect service step, are also called by later phases.
 */
#include <cstring>
#include <new>

#include "app/frame/frame_record.h"
#include "app/frame/frame_trace.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"
#include "app/render/query_batch.h"
#include "character/core/character_slot_registry.h"
#include "engine/core/services.h"
#include "engine/data/keyed_values.h"
#include "engine/memory/memory.h"
#include "engine/platform/store.h"
#include "engine/render/effect_service.h"
#include "engine/render/frame.h"
#include "engine/render/frame_objects.h"
#include "engine/render/view.h"
#include "engine/spatial/simulation.h"
#include "engine/spatial/stage_notify_service.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/entity_frame_steps.h"
#include "entities/types/definition_preloader.h"
#include "entities/types/entity_request_slots.h"
#include "entities/types/follower_visual_entity.h"
#include "entities/types/ring_spawned_entity.h"
#include "events/sorted_key_vector.h"
#include "gameplay/paired_value_step.h"
#include "options/frame_state.h"
#include "options/option_steps.h"
#include "options/session_state.h"

namespace {

constexpr int32_t kService11Id = 11;
constexpr int32_t kService18Id = 18;

FramePhaseGlobals g_globals = {};
// StoreFramePhaseRecord picks its slot modulo kFrameRecordCount, so a shorter array would be
// written past its end.
static_assert(sizeof(g_globals.phaseRecords) / sizeof(g_globals.phaseRecords[0]) == kFrameRecordCount);

// Keeps one record per frame in a ring and frees the one that held the slot before. If the ring
// had 4 slots, frame 9 would use slot 1 and free the record of frame 5.
void StoreFramePhaseRecord() {
    FrameRecord* frame = GetCurrentFrameRecord();
    const int64_t index = frame != nullptr ? frame->frameIndex : GetFrameNumber();
    // A reference to the slot, so the assignment at the end updates the ring. The index is made
    // unsigned because a negative one would give a negative remainder.
    FramePhaseRecord*& kept = g_globals.phaseRecords[static_cast<uint64_t>(index) % kFrameRecordCount];
    // The old record is freed and the new one allocated under the same pushed heap, which
    // ResetFramePhases pushes as well.
    HeapScope::Push(&kFramePhaseRecordHeap);
    if (kept != nullptr) MemFree(kept, sizeof(FramePhaseRecord));
    void* memory = MemAlloc(sizeof(FramePhaseRecord));
    FramePhaseRecord* record = nullptr;
    if (memory != nullptr) {
        std::memset(memory, 0, sizeof(FramePhaseRecord));
        record = new (memory) FramePhaseRecord{};
        const auto* service18 = ServiceLocator::GetAs<StageNotifyService>(kService18Id);
        record->engineValue = service18 != nullptr ? static_cast<uint32_t>(service18->setUpValue) : 0;
    }
    HeapScope::Pop();
    // When the allocation fails this stores null, so neither the ring nor the current frame is
    // left with the record just freed.
    kept = record;
    if (frame != nullptr) frame->perFrameRecord = record;
}

// Writes the flag in both states, so a true from an earlier frame is replaced once the mode ends.
// Without the table or its records nothing is written.
void WriteEngineModeValue() {
    KeyedValueTable* table = KeyedValueTables::Find(kEngineModeTableKey);
    if (table == nullptr || table->records == nullptr) return;
    table->lock.LockExclusive();
    SortedKeyRecord record = {kEngineModeValueKey, TypedValue::MakeBool(EngineModeFlag != 0)};
    SortedKeyInsertResult result;
    SortedKeyVector::InsertOrAssign(static_cast<SortedKeyVector*>(table->records), &result, record);
    table->lock.UnlockExclusive();
}

bool AnyReleaseByteSet(const ViewRecord* view) {
    return view != nullptr && (view->split != 0 || view->overlay != 0 || view->hidden != 0);
}

}  // namespace

FramePhaseGlobals& GetFramePhaseGlobals() {
    return g_globals;
}

// Gives 0 without an application state, so loops over the views do nothing.
int32_t FrameViewCount() {
    const AppState* app = AppState::Get();
    return app != nullptr ? app->GetViewCount(0) : 0;
}

// Called at the end of stage 7 in phase 2, and again in phase 3 unless the preset hand-off is left
// to phase 4.
void StepEffectService() {
    if (auto* service11 = ServiceLocator::GetAs<EffectService>(kService11Id)) EffectService::Step(service11);
}

void ReleaseFramePhaseObject() {
    // A frame-flipped heap takes the object back at its turnover. Otherwise it came from the
    // default heap (its heap id was not registered), which must take it back even if the id
    // has been registered since.
    if (g_globals.phaseThreeObject != nullptr && g_globals.phaseThreeObjectNeedsFree) {
        HeapScope::Push(GetDefaultAllocator());
        // Size and alignment must match the allocation in MakePhaseThreeObject.
        MemFreeAligned(g_globals.phaseThreeObject, kPhaseThreeObjectBytes, 16);
        HeapScope::Pop();
    }
    // Also forgets an object that was not freed here because its heap takes it back.
    g_globals.phaseThreeObject = nullptr;
    g_globals.phaseThreeObjectNeedsFree = false;
}

// Records and object are released before the globals are overwritten, since the only pointers this
// code keeps for freeing them are in there.
void ResetFramePhases() {
    HeapScope::Push(&kFramePhaseRecordHeap);
    for (FramePhaseRecord*& record : g_globals.phaseRecords) {
        if (record != nullptr) MemFree(record, sizeof(FramePhaseRecord));
        record = nullptr;
    }
    HeapScope::Pop();
    ReleaseFramePhaseObject();
    g_globals = {};
}

// Value i goes under key i, so the key table and both value tables must keep the same order. A
// missing frame state selects the plain values.
void BindSlotValues(FrameValueSlot* slot) {
    const FrameState* state = GetFrameState();
    const uint64_t* values =
        state != nullptr && state->alternateSlotValues != 0 ? kAlternateSlotValues : kSlotValues;
    for (int32_t i = 0; i < 4; ++i) slot->Set(kSlotValueKeys[i], values[i]);
}

// A walked member may have no object; it is then skipped.
void ReleaseWalkedObject(uint32_t member, void*) {
    if (void* object = GetSimulationObject(member)) ReleaseSimulationObject(object);
}

void EarlyEngineJob(uint64_t) {
    EarlyEngineUpdate();
}

// The first object's update stays open while two others are updated; the fourth opens after
// it closes, and both finish in that order.
void PhaseOneEngineJob(uint64_t) {
    OpenEngineUpdate();
    OpenEngineUpdate();
    FinishEngineUpdate();
    FinishEngineUpdate();
}

namespace {

void BindFrameValueSlots(FrameState* state) {
    TraceFrameStep("1.slotValues");
    if (state != nullptr) {
        for (FrameValueSlot& slot : state->valueSlots) BindSlotValues(&slot);
    }
    TracePlaceholderStep("1.clockStep");
    TracePlaceholderStep("1.engineStep");
    TracePlaceholderStep("1.service22Step");
}

// The world update overlaps the rest of this phase and the first stages of phase 2.
void StartWorldUpdateAndEarlyEngineWork() {
    WorldUpdateCounter = nullptr;
    // Waited for in phase 2 between stages 4 and 5, so the steps that follow here may run while
    // the world is still being updated.
    StartNamedFrameJob("WorldUpdateCounter", &WorldUpdateJob, 0, &WorldUpdateCounter, true);
    TracePlaceholderStep("1.engineObjectStep");
    // Phase 2 waits for this one just before the jobs of stage 2.
    StartNamedFrameJob("EarlyEngineCounter", &EarlyEngineJob, 0, &EarlyEngineCounter, false);
    TracePlaceholderStep("1.engineObjectStep");
}

void UpdateTimedEffects() {
    TraceFrameStep("1.timedEffects");
    CharacterSlotRegistry::Update(GetCharacterSlotRegistry());
    UpdateTimedEffectRecords(GetTimedEffectRecord());
    EntityRequestSlots::Update(GetEntityRequestSlots());
    SpawnedEntityRing::DrainShared();
    PreloaderSet::Tick(GetPreloaderSet());
}

void RunRunnerAndOptionSteps() {
    TraceFrameStep("1.engineModeValue");
    WriteEngineModeValue();
    TracePlaceholderStep("1.engineStep");
    TraceFrameStep("1.registeredRunners");
    SyncRegisteredRunners(GetRegisteredRunnerList());
    TracePlaceholderStep("1.service19Step");
    TraceFrameStep("1.optionStep");
    OptionFrameStep(nullptr);
    RefreshSessionState(GetSessionOverlayState());
    TraceFrameStep("1.queuedDestroys");
    FlushQueuedEntityDestroys();
    // Entities that asked to leave go now, under the frame's held deletions like the queue's.
    Entity::FlushRemovalRequests();
}

// One engine update spread over three frames.
void RunSpreadEngineUpdate(const FrameState* state) {
    // With the counter at 9 this passes 3, at 10 and 11 it does nothing, and at 12 it passes 4, so
    // the argument rises by one from run to run.
    if (state == nullptr || state->frameCounter % 3 != 0) return;
    TraceFrameStep("1.everyThirdFrame");
    SpreadEngineUpdate(state->frameCounter / 3);
}

void RunPairedValueStep() {
    TracePlaceholderStep("1.engineObjectSteps");
    TraceFrameStep("1.service31Step");
    StorePlatform::Update(ServiceLocator::GetAs<StorePlatform>(kStoreServiceId));
    TracePlaceholderStep("1.engineObjectSteps");
    TraceFrameStep("1.pairedValues");
    PairedValueStep(GetPairedValueRecord());
}

void StepPlayersAndViews() {
    TraceFrameStep("1.perPlayer");
    // The view count is asked again on every pass, and a view without a player record is skipped.
    for (int32_t i = 0; i < FrameViewCount(); ++i) {
        // PhaseThreeViewJob raises the same count, so it is not a number of frames.
        if (ViewPlayerRecord* player = GetViewPlayerRecord(i)) player->steps++;
    }
    TracePlaceholderStep("1.perView");
}

void TrimFollowersAndBeginQueryBatch() {
    TracePlaceholderStep("1.engineSteps");
    TraceFrameStep("1.followerLists");
    TrimFollowerLists();
    FollowerVisualEntity::EnforceLimits();
    TracePlaceholderStep("1.engineSteps");
    TracePlaceholderStep("1.service18Step");
    TracePlaceholderStep("1.engineStep");
    TracePlaceholderStep("1.viewArray");
    TraceFrameStep("1.queryBatch");
    QueryBatch::BeginFrame(GetQueryBatch());
    TracePlaceholderStep("1.engineSteps");
}

void StorePerFrameRecord() {
    TracePlaceholderStep("1.clockLateStep");
    TracePlaceholderStep("1.renderLate");
    TraceFrameStep("1.perFrameRecord");
    StoreFramePhaseRecord();
    TracePlaceholderStep("1.engineStep");
    // Cleared near the end of the phase, so a request set by an earlier step of this phase is
    // dropped as well.
    if (AppState* app = AppState::Get()) app->frameRequestFlag = 0;
}

void ReleaseWalkedObjectsWhenAsked() {
    // Only view 0 is asked; a missing view counts as no request.
    if (!AnyReleaseByteSet(GetViewRecord(0))) return;
    TraceFrameStep("1.releaseWalk");
    if (Simulation* simulation = GetSimulation())
        WalkSetDifference(simulation, &ReleaseWalkedObject, nullptr);
}

}  // namespace

void FramePhase1Job(uint64_t) {
    FrameState* state = GetFrameState();
    BindFrameValueSlots(state);
    StartWorldUpdateAndEarlyEngineWork();
    UpdateTimedEffects();
    // The counter lives on this stack frame, so its job has to be waited for before the function
    // returns. Until that wait the job overlaps everything from the option steps to the query
    // batch, and new work placed between them must tolerate it.
    JobCounter* phaseJob = nullptr;
    StartNamedFrameJob("phase1Job", &PhaseOneEngineJob, 0, &phaseJob, true);
    RunRunnerAndOptionSteps();
    RunSpreadEngineUpdate(state);
    RunPairedValueStep();
    StepPlayersAndViews();
    TrimFollowersAndBeginQueryBatch();
    WaitFrameCounter("phase1Job", &phaseJob);
    StorePerFrameRecord();
    ReleaseWalkedObjectsWhenAsked();
    TraceFrameStep("1.end");
}
