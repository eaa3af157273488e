#pragma once

// The frame's phase jobs, run by the frame job in this order with the phase word at 0, 2, 3,
// 4, 5, 6 and 7. Each phase starts its work early and waits for it as late as the frame-loop
// counters allow.

#include <cstddef>
#include <cstdint>

struct JobCounter;

void FramePhase1Job(uint64_t argument);
void FramePhase2Job(uint64_t argument);
void FramePhase3Job(uint64_t argument);
void FramePhase4Job(uint64_t argument);
void FramePhase5Job(uint64_t argument);
// Phase 6 runs on the frame job's own thread: it hands the frame over to the render side.
void FramePhase6();
void FramePhase7Job(uint64_t argument);

// One stage of the staged world simulation with the game layer's additions.
void RunSimulationStage(int32_t stage);
// The counter the stage runner waits for before stages 3 and 5; null for other stages.
JobCounter** StagePrerequisiteCounter(int32_t stage);
// Stage 5's work between its runner and its end; nothing for other stages.
void StageFiveWork(int32_t stage);
// The stage's own end step given its end value, then the step made outside the stage window.
void StageEndStep(int32_t stage, float endValue);
// Job entries with the effect of the phase-2 steps they are named for.
void StageHookEntityTick(uint64_t argument);
void StageHookCharacterPass(uint64_t argument);
void StageHookClassWalk(uint64_t argument);
// Starts the character pass unless this frame's pass is already held in its counter.
void StartPhaseCharacterPass();
// The app state's view count; 0 without an app state.
int32_t FrameViewCount();
// Service 11's per-frame step, when service 11 is registered.
void StepEffectService();
// The object walk callback of phase 1: gives each object it is handed back to the engine.
void ReleaseWalkedObject(uint32_t member, void* context);

// The small jobs that only phases 1 to 4 start.
void EarlyEngineJob(uint64_t argument);
void PhaseOneEngineJob(uint64_t argument);
// The argument is the engine value phase 3 read for it.
void PhaseThreeEngineJob(uint64_t value);
void PhaseThreeViewJob(uint64_t argument);
// The argument says which of phase 4's two engine jobs runs.
void PhaseFourEngineJob(uint64_t which);
void PerViewEarlyJob(uint64_t argument);

// The 64-byte record phase 1 makes each frame for the current frame record.
struct FramePhaseRecord {
    uint32_t engineValue;  // service 18's value
    uint32_t reserved;
    void* viewObject;  // cleared by phase 3
    uint8_t rest[48];
};
static_assert(sizeof(FramePhaseRecord) == 64);
constexpr int32_t kFramePhaseRecordHeap = 85;

// The game layer's globals that phases 3 and 4 read and write.
struct FramePhaseGlobals {
    uint8_t namedMessageGate;        // set: phase 3 messages the two keyed entities
    uint64_t messageEntityKeys[2];   // 0: none
    uint8_t poolStatisticsFlag;      // set: phase 4 logs the two pools' occupancy
    uint64_t statisticsPools[2][2];  // two 64-bit occupancy words per pool
    void* phaseThreeObject;          // the 40-byte object of phase 3, null when none
    bool phaseThreeObjectNeedsFree;  // it came from an ordinary heap, which needs the free
    float presentationFloat;
    int32_t presentationValue;
    int32_t presentationSource;  // the value taken when the frame shows more than one view
    uint8_t viewLowByte;         // the second view's low state byte
    uint16_t viewStates[8];      // the view records' 16-bit values of the frame
    // Phase 1's records by frame record slot: frame memory here is an ordinary heap, so the
    // record of a reused slot is given back.
    FramePhaseRecord* phaseRecords[8];
};
FramePhaseGlobals& GetFramePhaseGlobals();
// Gives phase 3's object back, where its heap does not take it back itself.
void ReleaseFramePhaseObject();
constexpr size_t kPhaseThreeObjectBytes = 40;
// The globals and the records phases 1 and 3 keep back to their start values.
void ResetFramePhases();

// The named messages phase 3 sends, by the second view's low state byte.
constexpr uint64_t kViewByteSetMessage = 0x18621b06148c5109;
constexpr uint64_t kViewByteClearMessage = 0x40269ecd047f8c3b;
// The engine's keyed table phase 1 writes the engine mode into, and the key it writes.
constexpr uint64_t kEngineModeTableKey = 0x7fb43557b54149ce;
constexpr uint64_t kEngineModeValueKey = 0x2d4aedd7ba87001d;
// The late engine work: started by phase 4, or by the frame's asynchronous job.
void LateEngineWork(uint64_t argument);

// The six value slots of service 1 get these four keys each frame, with the first or the
// alternate set of values.
constexpr uint64_t kSlotValueKeys[4] = {0xbc9cb3c066b09942, 0x4cf1e838768d1f03, 0x379c7003c7a8c0d2,
                                        0x28311c8a589d7d8e};
constexpr uint64_t kSlotValues[4] = {0x6d3c6efd4d36d69a, 0xbe238a3b48e83ed1, 0x316c73cca09de54a,
                                     0x74c38a433e33f456};
constexpr uint64_t kAlternateSlotValues[4] = {0x34c475f87faa27f9, 0xcd18772c40194bb8, 0xc9c54080c55e9d89,
                                              0x4e7f1255ad8c6b35};
struct FrameValueSlot;
void BindSlotValues(FrameValueSlot* slot);
