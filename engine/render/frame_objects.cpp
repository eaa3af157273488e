/*
 * Keeps the engine-side state of a frame in file-level globals: step functions add to counters in
 * g_objects, and getters hand out pointers to the live records or the objects registered for a
 * view or member. Two steps run as jobs, kicked through KickEngineJob, whose counter goes back to
 * the caller to wait on. Registered objects are held as plain pointers, so their owners must keep
 * them alive until they are replaced or cleared. The counters that are not atomic need their
 * callers to take turns.
 */
#include "engine/render/frame_objects.h"

#include "engine/core/log.h"
#include "engine/jobs/jobs.h"

namespace {

// 2304 slots, so members 0 to 2303 can be stored; a larger member reads as null and is dropped on
// a set.
constexpr uint32_t kSimulationObjectSlots = 36 * 64;
constexpr uint8_t kEngineWorkQueue = 3;
constexpr int32_t kStatusLogChannel = 2;

EngineFrameObjects g_objects = {};
uint64_t g_frameValue = 0;
EngineStatusRecord g_status = {};
EngineSignalObject* g_signalObject = nullptr;
ViewPlayerRecord* g_viewPlayers[kEngineViewSlots] = {};
EngineCameraObject* g_viewCameras[kEngineViewSlots] = {};
void* g_simulationObjects[kSimulationObjectSlots] = {};
int32_t g_released = 0;

bool InViewRange(int32_t view) {
    return view >= 0 && view < kEngineViewSlots;
}

// Kept to the kicking worker: the job is short beside moving the frame's data to another worker,
// and it runs there as soon as the frame waits for it. Outside the pool, any worker.
JobCounter* KickEngineJob(JobEntry entry) {
    JobDescriptor descriptor = {};
    // The argument is 0 because both job entries ignore it.
    PrepareJob(&descriptor, entry, 0);
    JobCounter* counter = nullptr;
    KickJob(&descriptor, 1, &counter, kEngineWorkQueue, JobSystem::CurrentWorkerMask());
    return counter;
}

void EngineFrameWorkJob(uint64_t) {
    // Runs on a worker while the phases may be counting too, which is why this counter is atomic.
    g_objects.engineWorkRuns++;
}

void EngineStageWorkJob(uint64_t) {
    g_objects.stageWorkRuns++;
}

// A mode value of 6 is the lowest that does not select the two plain views.
// ResetEngineFrameObjectsForTests repeats these values, so change both together.
EngineModeState g_modeState = {6, 0, 0, 0, 0};

}  // namespace

EngineFrameObjects* GetEngineFrameObjects() {
    return &g_objects;
}

uint64_t GetEngineFrameValue() {
    return g_frameValue;
}

void SetEngineFrameValueForTests(uint64_t value) {
    g_frameValue = value;
}

EngineStatusRecord* GetEngineStatusRecord() {
    return &g_status;
}

// Each call is counted and logged, whatever the code, so the caller has to test for
// kEngineStatusSilent first. The code prints as unsigned hex: -1 comes out as 0xffffffff.
void ReportEngineStatus(const EngineStatusRecord* status, const char* first, const char* second, void*) {
    g_objects.statusReports++;
    LogToChannel(kStatusLogChannel, "%s %s: 0x%x", first, second, static_cast<uint32_t>(status->code));
}

void OpenEngineUpdate() {
    g_objects.openUpdates++;
}

void FinishEngineUpdate() {
    // Opening adds one and finishing takes it away, so openUpdates is 0 when calls are paired. The
    // two counters change one after the other, and a reader on another thread can see the moment
    // between them.
    g_objects.openUpdates--;
    g_objects.nestedUpdates++;
}

void EarlyEngineUpdate() {
    g_objects.earlyUpdates++;
}

void PhaseThreeEngineUpdate(uint64_t value) {
    // The value is stored before the count goes up, so a thread that sees the new count also sees
    // this value or a later one.
    g_objects.phaseThreeValue = value;
    g_objects.phaseThreeUpdates++;
}

void PhaseFourEngineUpdate(int32_t which) {
    // The lowest bit picks the counter, which keeps the index in range: 2 counts as 0 and 3 as 1.
    g_objects.phaseFourUpdates[which & 1]++;
}

void LateEngineUpdate(int32_t) {
    g_objects.lateWorkRuns++;
}

void SpreadEngineUpdate(uint64_t argument) {
    g_objects.spreadCalls++;
    g_objects.lastSpreadArgument = argument;
}

void EngineStageEndCall(int32_t which) {
    // Values outside 0 to 3 are ignored here, not folded into range as in PhaseFourEngineUpdate.
    if (which >= 0 && which < 4) g_objects.stageEndCalls[which]++;
}

void EngineStageWindowStep() {
    g_objects.stageWindowSteps++;
}

void EngineRequestCall(int32_t, int32_t) {
    g_objects.requestCalls++;
}

JobCounter* EngineWorkCounter = nullptr;

void StartEngineFrameWork(JobCounter** counter) {
    // Overwriting a counter that is still held would lose the handle its waiter needs for the job
    // already started.
    if (*counter != nullptr) return;
    *counter = KickEngineJob(&EngineFrameWorkJob);
}

JobCounter* KickEngineStageWork() {
    return KickEngineJob(&EngineStageWorkJob);
}

EngineSignalObject* GetEngineSignalObject() {
    return g_signalObject;
}

void SetEngineSignalObject(EngineSignalObject* object) {
    // Stores the pointer without touching the reference count; a caller that wants a reference
    // takes it with RetainEngineObject.
    g_signalObject = object;
}

void RetainEngineObject(EngineSignalObject* object) {
    object->references++;
}

void SignalEngineObject(EngineSignalObject* object, int32_t count) {
    // These two fields are plain integers and the lock is not taken here, so the caller holds
    // object->lock around the call. The signalled flag and waiterCount are left for the caller to
    // handle.
    object->signals++;
    object->lastSignalCount = count;
}

ViewPlayerRecord* GetViewPlayerRecord(int32_t view) {
    return InViewRange(view) ? g_viewPlayers[view] : nullptr;
}

void SetViewPlayerRecord(int32_t view, ViewPlayerRecord* record) {
    // A null record clears the view; an index out of range changes nothing.
    if (InViewRange(view)) g_viewPlayers[view] = record;
}

EngineCameraObject* GetViewCamera(int32_t view) {
    return InViewRange(view) ? g_viewCameras[view] : nullptr;
}

void SetViewCamera(int32_t view, EngineCameraObject* camera) {
    if (InViewRange(view)) g_viewCameras[view] = camera;
}

void* GetSimulationObject(uint32_t member) {
    return member < kSimulationObjectSlots ? g_simulationObjects[member] : nullptr;
}

void SetSimulationObject(uint32_t member, void* object) {
    if (member < kSimulationObjectSlots) g_simulationObjects[member] = object;
}

void ReleaseSimulationObject(void*) {
    // Just counts the call: the object is not touched, and a slot that holds it keeps its pointer
    // until SetSimulationObject replaces it.
    g_released++;
}

int32_t SimulationObjectsReleased() {
    return g_released;
}

void ResetEngineFrameObjectsForTests() {
    // The atomics make the struct impossible to assign as a whole, so each field is cleared by
    // name and a new counter needs its own line here. Engine jobs must have finished first, or a
    // late one counts into the fresh state.
    g_objects.earlyUpdates = 0;
    g_objects.nestedUpdates = 0;
    g_objects.openUpdates = 0;
    g_objects.phaseThreeValue = 0;
    g_objects.phaseThreeUpdates = 0;
    g_objects.phaseFourUpdates[0] = 0;
    g_objects.phaseFourUpdates[1] = 0;
    g_objects.lateWorkRuns = 0;
    g_objects.engineWorkRuns = 0;
    g_objects.stageWorkRuns = 0;
    for (std::atomic<int32_t>& steps : g_objects.cameraSteps) steps = 0;
    g_objects.spreadCalls = 0;
    g_objects.lastSpreadArgument = 0;
    for (int32_t& calls : g_objects.stageEndCalls) calls = 0;
    g_objects.stageWindowSteps = 0;
    g_objects.statusReports = 0;
    g_objects.requestCalls = 0;
    g_frameValue = 0;
    g_status = {};
    // From here on pointers are dropped, not freed; the objects stay with whoever registered them.
    g_signalObject = nullptr;
    for (int32_t i = 0; i < kEngineViewSlots; ++i) {
        g_viewPlayers[i] = nullptr;
        g_viewCameras[i] = nullptr;
    }
    for (void*& object : g_simulationObjects) object = nullptr;
    g_released = 0;
    g_modeState = {6, 0, 0, 0, 0};
}

EngineModeState* GetEngineModeState() {
    return &g_modeState;
}
