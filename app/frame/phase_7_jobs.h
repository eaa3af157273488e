#pragma once

// The jobs and direct calls of frame phase 7: the drain of the frame's stage counters, the
// player's target change, the frame state block with its held states, service 23's frame
// request, the relation-table synchronisation, the late world-position pass and the small
// engine jobs.

#include <atomic>
#include <cstdint>

#include "engine/actors/frame_relations.h"
#include "engine/world/engine_answers.h"
#include "engine/world/entity.h"

class Character;
class WorldEntity;
struct JobCounter;

// ---- counters ----

// The frame's engine work: it counts down by one as each frame's late world pass ends, so once
// frame fc's pass has run its value is -fc. Phase 7 waits for it with minus the frame counter.
extern JobCounter* FrameWorkCounter;
// Made on first use; before frame fc's late pass it is brought to 1 - fc, so a frame counter
// that jumps (a test, a reload) never leaves a wait that cannot be met.
JobCounter** PrepareFrameWorkCounter(uint64_t frameCounter);
// The late world pass of the frame, then its count on FrameWorkCounter.
void LateWorldPassFrameJob(uint64_t argument);

// Ends the stage work of the frame: the engine signal object, then StageJoinCounter,
// EngineStageCounter, PostStageCounter and CharacterPassCounter, each waited for, released
// and cleared when set; then the engine's work queue, which must hold no pending work.
void DrainFrameCounters();
// Waits for EventFlushCounter without releasing it.
void WaitEventFlush();
// Waits for, releases and clears EventFlushCounter.
void ReleaseEventFlush();

// ---- the player's target change ----

constexpr uint64_t kTargetChangeEvent = 0x39448fb22e17e74d;
// Posts the target change event with {t, the last posted target, the registry value of the
// player's id, 0} and keeps t as the last posted target, when t differs from it. True when
// it posted.
bool PostTargetChange(Character* player, uint64_t target);

// ---- the frame state block ----

struct FrameStateBlock {
    uint8_t statusA;
    uint8_t statusB;
    uint8_t statusC;
    uint8_t heldStateA;
    uint8_t heldStateB;
    float heldTimeA;  // seconds the state has held
    float heldTimeB;
    uint8_t engineStatus[2][16];
};
FrameStateBlock* GetFrameStateBlock();
// Status bytes from the engine's status calls.
void FillFrameStatus(FrameStateBlock* block);
// The two held states from their tests; a state's time grows by the frame step while it is 1
// and falls back to 0 otherwise.
void UpdateHeldStates(FrameStateBlock* block, uint8_t stateA, uint8_t stateB, float stepSeconds);

// ---- service 23's frame request ----

constexpr uint32_t kRequestCeiling = 0x1000000;
constexpr uint32_t kIdleBudget = 0x600000;
constexpr uint32_t kIdleCeiling = 0x100000;
constexpr uint32_t kIdleFrames = 4;
constexpr uint32_t kIdleEveryFrames = 30;
constexpr uint32_t kActiveBudget = 0xa00000;
constexpr uint32_t kActiveFrames = 10;
constexpr uint32_t kRequestRate = 100;
constexpr uint64_t kRequestNamedKey = 0xa118f691c4ff268e;
constexpr uint64_t kEngineModeRequestKey = 0x08a94a07b5502cf8;
constexpr uint64_t kPlainRequestKey = 0x08d93e07b5793c56;
// Fills the request from the block's status bytes, the frame number and the engine's keys.
void BuildFrameRequest(FrameRequestRecord* request, const FrameStateBlock& block, uint64_t frameNumber);

// ---- the relation-table synchronisation ----

constexpr uint64_t kRelationPairListKey = 0x43df35b990017c87;
constexpr uint64_t kRelationGroupListKey = 0x86ed5e72bed71a8b;
constexpr uint64_t kRelationListTypeKey = 0x9f9e1b7a6ee9a093;
// Hands the relation table of service 6 (selector not 0) or service 4 to the target when it
// changed since the last call, then the pair list's set and clear calls, and for selector 1
// the members of the group list.
void SyncRelationTable(RelationSyncTarget* target, int32_t selector);
// Empties the kept copy of the table.
void ResetRelationTableCopyForTests();

// ---- jobs ----

// Above this sync value a tracked entity keeps its own position for the late pass.
constexpr float kLateSyncLimit = 0.5f;

struct PhaseSevenJobRuns {
    std::atomic<int32_t> timeStepEngineJob;
    std::atomic<int32_t> lateStepsEngineJob;
    std::atomic<int32_t> focusJob;
    std::atomic<int32_t> focusedEntities;
    std::atomic<int32_t> latePositionPass;
};
PhaseSevenJobRuns& GetPhaseSevenJobRuns();
void ResetPhaseSevenJobRunsForTests();

// Phase 7's slot report: while the engine's switch is on, one log line at level 2 with the
// smallest second value among the records the engine filled.
void ReportEngineSlots();

// Becomes 1 the first frame service 5's flag is seen set, and stays so.
extern uint8_t latchedServiceFlag;
// Latches service 5's flag into latchedServiceFlag; a missing service 5 latches nothing.
void LatchServiceFlag();

// The engine's work of a frame whose clock steps; a paused frame does not start it.
void TimeStepEngineJob(uint64_t argument);
// The engine's work beside the views' late steps, the storage budget and the lighting sync.
void LateStepsEngineJob(uint64_t argument);
// Runs the focus operation of the entity the engine's global focus handle (FocusEntityHandle)
// resolves to.
void FocusEntityJob(uint64_t argument);
void LateWorldPositionPass(uint64_t argument);
// The phase-7 job after the late passes: the world's phase-7 step on service 16.
void PendingActionsJob(uint64_t argument);
