/*
 * Holds the working parts that phase 7 calls or starts as jobs: counters, the target change event,
 * the frame request, the relation sync and the late passes. The state block, the last uploaded
 * relation table and the run counts live here as file globals and last from frame to frame.
 * UpdateHeldStates and FillFrameStatus write the block, and BuildFrameRequest later turns it into
 * a request. PrepareFrameWorkCounter has to run before LateWorldPassFrameJob, which counts on the
 * counter it makes.
 */
#include "app/frame/phase_7_jobs.h"

#include <algorithm>
#include <cstring>

#include "app/character_reads.h"
#include "app/frame/frame_trace.h"
#include "app/frame/phase_counters.h"
#include "app/frame/world_jobs.h"
#include "character/character_fwd.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/jobs/jobs.h"
#include "engine/render/frame_objects.h"
#include "engine/render/view.h"
#include "engine/spatial/simulation.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/pending_entity_updates.h"
#include "world/world_entity_manager.h"

JobCounter* FrameWorkCounter = nullptr;
uint8_t latchedServiceFlag = 0;

namespace {

FrameStateBlock g_block = {};
// The table as last uploaded, kept once for the whole program and not per target. It starts
// zeroed, so a first table of nothing but zeros counts as unchanged.
EngineRelationTable g_relationCopy = {};
// The counts are atomic because the jobs that raise them run on workers.
PhaseSevenJobRuns g_runs;

// The stage end value of the frame's last simulation stage.
float StageEndValue() {
    Simulation* simulation = GetSimulation();
    // Without a simulation the value is 0, which LateWorldPositionPass treats as a frame with no
    // stage to finish.
    return simulation != nullptr ? simulation->EndStage(kSimulationStageCount - 1) : 0.0f;
}

void AddKey(FrameRequestRecord* request, uint64_t key) {
    // Keys past kMaxKeys are dropped without notice, so the order of the calls decides which ones
    // survive. Duplicates are not filtered and each takes a place.
    if (request->keyCount < FrameRequestRecord::kMaxKeys) request->keys[request->keyCount++] = key;
}

// Any state other than 1 clears the time. With a step of 0.5, the states 1, 1, 0, 1 give 0.5, 1.0,
// 0 and 0.5.
void UpdateHeldTime(uint8_t state, float* time, float stepSeconds) {
    *time = state == 1 ? *time + stepSeconds : 0.0f;
}

}  // namespace

// ---- counters ----

void DrainFrameCounters() {
    if (GetEngineSignalObject() != nullptr) TraceFrameStep("7.signalWait");
    WaitFrameCounter("StageJoinCounter", &StageJoinCounter);
    WaitFrameCounter("EngineStageCounter", &EngineStageCounter);
    WaitFrameCounter("PostStageCounter", &PostStageCounter);
    WaitFrameCounter("CharacterPassCounter", &CharacterPassCounter);
    TracePlaceholderStep("7.workQueueFlush");
}

JobCounter** PrepareFrameWorkCounter(uint64_t frameCounter) {
    const int64_t before = 1 - static_cast<int64_t>(frameCounter);
    if (FrameWorkCounter == nullptr) {
        FrameWorkCounter = CreateCounter(before);
    } else {
        // Adds only the difference to the wanted value. After frame 99 the counter is at -99, so
        // frame 100 adds 0; a jump back to frame 5 wants -4 and adds 95. Reading and adding are
        // two separate steps, so no late pass may be counting at the same time.
        AddToCounter(FrameWorkCounter, before - GetCounterValue(FrameWorkCounter));
    }
    return &FrameWorkCounter;
}

void LateWorldPassFrameJob(uint64_t argument) {
    LateWorldPassJob(argument);
    // The count comes after the pass, so whoever waits for minus the frame counter finds its work
    // complete.
    AddToCounter(FrameWorkCounter, -1);
}

void WaitEventFlush() {
    WaitForCounter(&EventFlushCounter, 0);
}

void ReleaseEventFlush() {
    WaitFrameCounter("EventFlushCounter", &EventFlushCounter);
}

// ---- the player's target change ----

bool PostTargetChange(Character* player, uint64_t target) {
    if (target == LastPostedTargetOf(player)) return false;
    const uint32_t value = EngineRegistry::Value(static_cast<uint32_t>(EntityOf(player)->id));
    EventQueue::PostNamed(GetGlobalMessageQueue(), kTargetChangeEvent, TypedValue::MakeKey(target),
                          TypedValue::MakeKey(LastPostedTargetOf(player)),
                          TypedValue::MakeKey(value, ValueTag::EntityId),
                          TypedValue::MakeKey(0, ValueTag::None));
    // Stored only after posting, because the event carries the previous key as its second value.
    // Going from A to B posts B with A; a second call with B then returns false.
    SetLastPostedTargetOf(player, target);
    return true;
}

// ---- the frame state block ----

FrameStateBlock* GetFrameStateBlock() {
    return &g_block;
}

void FillFrameStatus(FrameStateBlock* block) {
    const EngineFrameInputs* inputs = GetEngineFrameInputs();
    block->statusA = inputs->statusA;
    block->statusB = inputs->statusB;
    block->statusC = inputs->statusC;
}

void UpdateHeldStates(FrameStateBlock* block, uint8_t stateA, uint8_t stateB, float stepSeconds) {
    block->heldStateA = stateA;
    UpdateHeldTime(stateA, &block->heldTimeA, stepSeconds);
    block->heldStateB = stateB;
    UpdateHeldTime(stateB, &block->heldTimeB, stepSeconds);
}

// ---- service 23's frame request ----

void BuildFrameRequest(FrameRequestRecord* request, const FrameStateBlock& block, uint64_t frameNumber) {
    *request = {};
    request->ceiling = kRequestCeiling;
    if (block.statusA == 1) {
        // An idle block asks for a budget only on every 30th frame. Frame 60 gets the idle budget
        // and the lower ceiling; frame 61 keeps the zeros from the reset above and the full
        // ceiling.
        if (frameNumber % kIdleEveryFrames == 0) {
            request->budget = kIdleBudget;
            request->rate = kRequestRate;
            request->frames = kIdleFrames;
            request->ceiling = kIdleCeiling;
        }
    } else {
        request->budget = kActiveBudget;
        request->rate = kRequestRate;
        request->frames = kActiveFrames;
    }
    // This comes last so that it overrides both the idle and the active values. The ceiling is not
    // touched, so on an idle frame 60 it stays at kIdleCeiling.
    if (block.statusC == 1) {
        request->budget = 0;
        request->rate = 0;
        request->frames = 0;
    }
    EngineFrameInputs* inputs = GetEngineFrameInputs();
    if (inputs->namedKeyOn != 0) {
        TraceFrameStep("7.namedKeyCall");
        inputs->namedKeyCalls++;
    }
    // The mode key goes in first, so it has its place before the record keys and extra keys use up
    // the rest.
    AddKey(request, EngineModeFlag != 0 ? kEngineModeRequestKey : kPlainRequestKey);
    // The count is capped to the size of the key array. A negative count passes through and simply
    // gives no loop steps.
    const int32_t records = inputs->recordCount < EngineFrameInputs::kMaxRecords
                                ? inputs->recordCount
                                : EngineFrameInputs::kMaxRecords;
    for (int32_t i = 0; i < records; ++i) {
        if (inputs->recordKeys[i] != 0) AddKey(request, inputs->recordKeys[i]);
    }
    for (uint64_t key : inputs->extraKeys) {
        if (key != 0) AddKey(request, key);
    }
    const AppState* app = AppState::Get();
    if (app != nullptr && app->urgentRequests != 0) request->urgent = 1;
}

// ---- the relation-table synchronisation ----

void SyncRelationTable(RelationSyncTarget* target, int32_t selector) {
    const EngineRelationTable* table = GetServiceRelationTable(selector != 0 ? 6 : 4);
    // The upload is skipped while the bytes are equal. The copy is updated only after an upload,
    // so it stands for what was last handed over.
    if (std::memcmp(table->bytes, g_relationCopy.bytes, sizeof(table->bytes)) != 0) {
        RelationSyncTarget::UploadTable(target, table);
        std::memcpy(g_relationCopy.bytes, table->bytes, sizeof(table->bytes));
    }

    const auto* pairs =
        static_cast<const RelationPairList*>(NamedLists::Find(kRelationPairListKey, kRelationListTypeKey));
    // Unlike the table, the pairs are sent again on every call. A pair that fails the test gets
    // neither a set nor a clear, so this loop leaves its entry on the target alone.
    for (int32_t i = 0; pairs != nullptr && i < pairs->count; ++i) {
        const RelationPairEntry& entry = pairs->entries[i];
        const int32_t a = RelationNames::Resolve(entry.nameA);
        const int32_t b = RelationNames::Resolve(entry.nameB);
        if (!RelationNames::PairTest(a, b)) continue;
        if (entry.flag != 0) {
            RelationSyncTarget::Set(target, entry.id, 0, 0, 0, 0);
        } else {
            RelationSyncTarget::Clear(target, entry.id);
        }
    }

    // Only 1 brings in the groups, although any selector other than 0 chooses the table of service
    // 6. A selector of 2 therefore uses that table and stops here.
    if (selector != 1) return;
    const auto* groups =
        static_cast<const RelationGroupList*>(NamedLists::Find(kRelationGroupListKey, kRelationListTypeKey));
    for (int32_t i = 0; groups != nullptr && i < groups->count; ++i) {
        const RelationGroup& group = groups->groups[i];
        if (!RelationNames::PairTest(RelationNames::Resolve(group.nameA),
                                     RelationNames::Resolve(group.nameB)))
            continue;
        for (int32_t m = 0; m < group.memberCount; ++m) {
            if (group.members[m].record != nullptr)
                RelationSyncTarget::AddRecord(target, group.members[m].record);
        }
    }
}

void ResetRelationTableCopyForTests() {
    g_relationCopy = {};
}

// ---- jobs ----

PhaseSevenJobRuns& GetPhaseSevenJobRuns() {
    return g_runs;
}

void ResetPhaseSevenJobRunsForTests() {
    // The fields are reset one by one because a struct of atomics cannot be assigned as a whole.
    g_runs.timeStepEngineJob = 0;
    g_runs.lateStepsEngineJob = 0;
    g_runs.focusJob = 0;
    g_runs.focusedEntities = 0;
    g_runs.latePositionPass = 0;
}

void TimeStepEngineJob(uint64_t) {
    g_runs.timeStepEngineJob++;
}

void LateStepsEngineJob(uint64_t) {
    g_runs.lateStepsEngineJob++;
}

void FocusEntityJob(uint64_t) {
    // A handle that resolves to nothing is an ordinary case: the run is still counted below, but
    // no entity is.
    if (WorldEntity* entity = FocusEntityHandle.ResolveAndTouch()) {
        entity->OnFocus();
        g_runs.focusedEntities++;
    }
    g_runs.focusJob++;
}

void LateWorldPositionPass(uint64_t) {
    const bool staged = StageEndValue() > 0.0f;
    if (staged) EngineStageEndCall(3);
    // The pending updates are flushed whether or not a stage ended. On a staged frame this happens
    // before the positions below are read, so the pass sees the updated ones.
    FlushPendingEntityUpdates();
    if (staged) {
        WorldEntity* player = GetPlayerCharacter();
        // The reference is the player's position, else that of view 0, else the origin. The last
        // call of the pass also says whether it came from the player.
        Vec4 reference = {};
        if (player != nullptr) {
            reference = player->transform.position;
        } else if (const ViewRecord* view = GetViewRecord(0)) {
            reference = view->position;
        }
        const TrackedEntityRecord* table = GetTrackedEntityTable();
        for (int32_t i = 0; i < kTrackedEntityCount; ++i) {
            const WorldEntity* entity = table[i].handle.Resolve();
            // The player is left out here because its position is handed on as the reference after
            // the loop.
            if (entity == nullptr || entity == player) continue;
            const SyncRecord* sync = Entity::GetSyncRecord(entity);
            // A value of exactly 0.5 still takes the step, and so does an entity without a sync
            // record. Only a value above the limit skips it.
            if (sync != nullptr && sync->value > kLateSyncLimit) continue;
            LatePositionStep(entity->transform.position);
        }
        LateReferencePosition(reference, player != nullptr);
    }
    g_runs.latePositionPass++;
}

// The character population limit joins this job as its own pass.
void PendingActionsJob(uint64_t) {
    if (WorldEntityManager* manager = GetWorldEntityManager()) WorldEntityManager::StepPhase7(manager);
}

void ReportEngineSlots() {
    if (GetEngineFrameInputs()->slotReportOn == 0) return;
    constexpr int32_t kSlotRecords = 128;
    EngineSlotReportRecord records[kSlotRecords];
    std::fill(std::begin(records), std::end(records), EngineSlotReportRecord{-1, 0, -1, 0});
    // The returned count is forced into the array's range, so the loop below never reads past it:
    // a result of 200 is read as 128 and a negative one as 0.
    const int32_t filled = std::clamp(FillEngineSlotReport(records, kSlotRecords), 0, kSlotRecords);
    // With nothing filled the records' start value stands as the smallest.
    int32_t smallest = records[0].second;
    // Record 0 is the starting value, so the loop begins at 1. Second values of 7, 4 and 9 give 4.
    for (int32_t i = 1; i < filled; ++i) smallest = std::min(smallest, records[i].second);
    Log::Begin(2);
    Log::Printf("slot report: %d slots, smallest second value %d", filled, smallest);
}

void LatchServiceFlag() {
    // Once the flag is latched the service is no longer looked up, so a later 0 in its byte cannot
    // undo it.
    if (latchedServiceFlag != 0) return;
    constexpr int32_t kService5Id = 5;
    const auto* service = ServiceLocator::GetAs<EngineStartableService>(kService5Id);
    if (service != nullptr && service->flagByte != 0) latchedServiceFlag = 1;
}
