#pragma once

// The engine objects that the game's frame phases step and the small engine jobs they
// start. Headless, each keeps a count of what was done to it, so a caller can see that a
// frame ran a step and how often; the signal object and the view player records keep the
// state their steps change.

#include <atomic>
#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct JobCounter;

constexpr int32_t kEngineViewSlots = 4;

// The engine's counts of the frame's engine updates. Jobs run beside the phases, so the
// counts they change are atomic.
struct EngineFrameObjects {
    std::atomic<int32_t> earlyUpdates;      // the early engine update of phase 1
    std::atomic<int32_t> nestedUpdates;     // phase 1's own job: four updates, two of them nested
    std::atomic<int32_t> openUpdates;       // updates opened and not yet finished
    std::atomic<uint64_t> phaseThreeValue;  // the value the phase-3 engine job was handed
    std::atomic<int32_t> phaseThreeUpdates;
    std::atomic<int32_t> phaseFourUpdates[2];  // the two engine jobs of phase 4
    std::atomic<int32_t> lateWorkRuns;
    std::atomic<int32_t> engineWorkRuns;  // work started into the frame's engine work counter
    std::atomic<int32_t> stageWorkRuns;   // the stage-5 engine work
    std::atomic<int32_t> cameraSteps[kEngineViewSlots];
    int32_t spreadCalls;  // the update spread over three frames
    uint64_t lastSpreadArgument;
    int32_t stageEndCalls[4];  // the stage-end call with 0, 1, 2 and (the late pass) 3
    int32_t stageWindowSteps;  // the per-stage step made while outside the stage window
    int32_t statusReports;
    int32_t requestCalls;  // the engine object's request call with (0, 1)
};
EngineFrameObjects* GetEngineFrameObjects();

// The engine's value that phase 3 hands its engine job, and the status record it reports.
uint64_t GetEngineFrameValue();
void SetEngineFrameValueForTests(uint64_t value);
struct EngineStatusRecord {
    int32_t code;
    uint32_t words[3];
};
// The code that is never reported: the engine's "nothing to say".
constexpr int32_t kEngineStatusSilent = 0xcf90003;
EngineStatusRecord* GetEngineStatusRecord();
void ReportEngineStatus(const EngineStatusRecord* status, const char* first, const char* second, void* zero);

// The engine's per-frame update of one object, in three calls: Open begins it, Finish ends it.
void OpenEngineUpdate();
void FinishEngineUpdate();
void EarlyEngineUpdate();
void PhaseThreeEngineUpdate(uint64_t value);
void PhaseFourEngineUpdate(int32_t which);
void LateEngineUpdate(int32_t zero);
// The engine's update spread over three frames: called every third frame with frame / 3.
void SpreadEngineUpdate(uint64_t argument);
void EngineStageEndCall(int32_t which);
void EngineStageWindowStep();
void EngineRequestCall(int32_t first, int32_t second);

// An engine step that may start the frame's engine work into *counter; work still held
// there is kept, and nothing new starts until its waiter has cleared it.
void StartEngineFrameWork(JobCounter** counter);
// The frame's engine work as phase 2 starts it, held until the frame's world jobs wait for
// it; the world's interaction job takes it as prerequisite.
extern JobCounter* EngineWorkCounter;
// The engine's stage-5 work, started as a job; its counter is the caller's to wait for.
JobCounter* KickEngineStageWork();

// The engine's global signal object: signalled under its spin lock; the engine's signal
// call wakes it only while nobody waits on it yet.
struct EngineSignalObject {
    SpinLock lock;
    std::atomic<int32_t> references;
    int32_t signalled;
    int32_t waiterCount;
    int32_t signals;  // signal calls made
    int32_t lastSignalCount;
};
// Null unless set.
EngineSignalObject* GetEngineSignalObject();
void SetEngineSignalObject(EngineSignalObject* object);
void RetainEngineObject(EngineSignalObject* object);
void SignalEngineObject(EngineSignalObject* object, int32_t count);

// The player record of a view, when the view has a player: its per-player steps count here.
struct ViewPlayerRecord {
    std::atomic<int32_t> earlySteps;
    std::atomic<int32_t> steps;
    std::atomic<int32_t> subObjectSteps;
    std::atomic<int32_t> tickSteps;  // the entity tick's per-view player step
    const Transform* transform;      // null when the player has none
};
// Null when the view has no player or the index is outside 0..kEngineViewSlots-1.
ViewPlayerRecord* GetViewPlayerRecord(int32_t view);
void SetViewPlayerRecord(int32_t view, ViewPlayerRecord* record);

// The camera object a view renders from, and the engine's main camera list.
struct EngineCameraObject {
    uint8_t inMainList;
    float value;
};
// The value a camera of the main list must have for the early job to step it in the engine mode.
constexpr float kMainCameraValue = 1.0f;
EngineCameraObject* GetViewCamera(int32_t view);
void SetViewCamera(int32_t view, EngineCameraObject* camera);

// The objects of the simulation's sets by member index, and the engine's release call.
void* GetSimulationObject(uint32_t member);
void SetSimulationObject(uint32_t member, void* object);
void ReleaseSimulationObject(void* object);
int32_t SimulationObjectsReleased();

// The engine's mode value and the tests that the frame's phases branch on.
struct EngineModeState {
    int32_t modeValue;          // below 6: the frame renders two plain views
    uint8_t stageStepTest;      // set: the stage-5 step runs in the engine mode
    uint8_t splitViewTest;      // set: the frame renders a split pair
    uint8_t secondViewTest;     // set: the second view is the one rendered with 1
    uint8_t firstViewOnlyMain;  // set: the first view is not also rendered with 1
};
EngineModeState* GetEngineModeState();

// Every count, record, object and pointer above back to its start value.
void ResetEngineFrameObjectsForTests();
