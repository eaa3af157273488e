/*
 * Builds the render side's copy of one game frame. BuildFrameSnapshot runs a fixed sequence of
 * steps over a SnapshotContext, each step reading the engine's live values from SnapshotSources
 * and writing the result into the FrameRecord or into frame memory the record points to. Later
 * steps read fields that earlier ones filled, so the order of the calls matters. SnapshotSources
 * also carries state from one snapshot to the next, such as the last output values and the camera
 * cut counter, and some steps read the previous frame's record. Two jobs run beside the sequence,
 * and the snapshot waits for both before it returns.
 */
#include "app/render/frame_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/frame/frame_record.h"
#include "app/frame/phase_counters.h"
#include "app/render/frame_handover.h"
#include "character/character_fwd.h"
#include "character/class/animation_driver.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/core/time.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/render/debug_draw.h"
#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/pacing.h"
#include "engine/render/snapshot_sources.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "navigation/light_slot_capture.h"
#include "options/frame_state.h"
#include "world/entity_pool.h"
#include "world/team_entity_sets.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kService2Id = 2;
constexpr uint8_t kSnapshotQueue = 3;
constexpr size_t kVectorAlignment = 16;
// One over 2 to the 32nd: turns a 32.32 fixed-point time into seconds. A time step of 2147483648
// becomes 0.5.
constexpr float kTimeStepToSeconds = 1.0f / 4294967296.0f;
constexpr uint32_t kWideOutputMode = 64;
constexpr uint32_t kNoOutputFormat = 240;
constexpr uint32_t kOutputFormat16 = 16;
constexpr int32_t kDetailThree = 3;
constexpr int32_t kWarningLevel = 2;
constexpr int32_t kInterfaceLogLevel = 4;
constexpr int32_t kRenderWorkerCount = 1;
// A priority with every bit set ranks below all others in ChooseMarkedObject, although it is the
// largest unsigned value.
constexpr uint32_t kAllOnes = 0xffffffffu;

// The special view mode, the view-hold byte kept from the frame that set it.
bool g_viewHeld = false;
// Holds a value only while g_viewHeld is true. HoldViewWhilePaused zeroes it on every frame
// without a hold.
Vec4 g_viewHoldSlot = {};

// Copies the bytes of one value into the frame's heap, aligned to 16 or more. The copy is a
// memcpy, so T must be trivially copyable. A failed allocation gives null, and whoever reads the
// record's pointer has to allow for that.
template <typename T>
T* CopyToFrame(int32_t heapId, const T& source, size_t alignment = alignof(T)) {
    void* block = AllocFrameMemory(heapId, sizeof(T), std::max(alignment, kVectorAlignment));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &source, sizeof(T));
    return static_cast<T*>(block);
}

// Gives null for an empty or missing list as well as for a failed allocation. Callers therefore
// derive the stored count from the pointer, so that a null list goes with a count of 0.
template <typename T>
T* CopyArrayToFrame(int32_t heapId, const T* source, int32_t count) {
    if (count <= 0 || source == nullptr) return nullptr;
    void* block = AllocFrameMemory(heapId, sizeof(T) * static_cast<size_t>(count), kVectorAlignment);
    if (block == nullptr) return nullptr;
    std::memcpy(block, source, sizeof(T) * static_cast<size_t>(count));
    return static_cast<T*>(block);
}

EngineStartableService* Service2() {
    return ServiceLocator::GetAs<EngineStartableService>(kService2Id);
}

// Without the service the answer is false, so callers need no null check of their own.
bool SpecialViewMode() {
    const EngineStartableService* service = Service2();
    return service != nullptr && service->specialViewMode != 0;
}

uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Returns the live table entry, not the frame's copy. The index is clamped, so an index below 0
// reads the first table and one past the end reads the last, instead of reading outside the array.
const RenderSettingsBlock& CurrentSettings() {
    SnapshotSources* sources = GetSnapshotSources();
    const int32_t index = std::clamp(sources->settingsIndex, 0, kSettingsTableCount - 1);
    return sources->settingsTable[index];
}

int32_t SettingsIndex() {
    return std::clamp(GetSnapshotSources()->settingsIndex, 0, kSettingsTableCount - 1);
}

// The engine's time of a frame counter, the frame-time stamp of the snapshot.
uint64_t FrameTimeOf(uint64_t counter) {
    // Adding one gives frame 0 the stamp 1, which keeps it apart from 0, the value
    // TakeRenderPathBytes takes as no stamp.
    return counter + 1;
}

// The settings' colour components as the render side takes them.
float LinearColour(float value) {
    // Squares the component: 0.5 becomes 0.25. The sign is lost, so -0.5 gives 0.25 too.
    return value * value;
}

// The working state of one snapshot, living on the stack of BuildFrameSnapshot. The flag modeA
// stays false until CompareCameras sets it, so a step that reads it has to run after that one. The
// two counters belong to the jobs started here: Reconfigure or the late path releases the first,
// Finish the second.
struct SnapshotContext {
    FrameRecord* record;
    const FrameState* clock;
    int64_t n;
    bool early;
    bool modeA;
    JobCounter* capabilityJob;
    JobCounter* workerJob;
};

// The engine's capture list the render workers are registered with.
RenderWorkerContext* GetCaptureContext() {
    static RenderWorkerContext context;
    return &context;
}

// Starts one job on the snapshot queue, open to all workers. The caller owns the counter that
// comes back and has to pass it to WaitAndReleaseCounter.
void StartJob(JobEntry entry, uint64_t argument, JobCounter** counter) {
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, entry, argument);
    KickJob(&descriptor, 1, counter, kSnapshotQueue, kAllWorkers);
}

// ---- the steps of the snapshot ----

void CopyClock(SnapshotContext& c) {
    // Runs first because later steps take the frame step from the record: TakeDetailCount,
    // TakeOutputKind, TakeRecordValues and TakeOutputBytes all test frameStep. Floats go into the
    // narrow words as raw bits through Bits, so a reader has to copy the bits back rather than
    // convert the number.
    FrameRecord* r = c.record;
    const FrameState* clock = c.clock;
    FrameClockBlock& current = r->clockBlocks[0];
    current.wide[0] = clock->frameCounter;
    current.wide[1] = clock->steppedFrameCounter;
    current.wide[2] = static_cast<uint64_t>(clock->timeStep);
    current.wide[3] = static_cast<uint64_t>(clock->time);
    current.wide[4] = static_cast<uint64_t>(clock->realTimeStep);
    current.wide[5] = static_cast<uint64_t>(clock->realTime);
    current.wide[6] = clock->referenceTimeSource;
    current.wide[7] = clock->debugFlagWord;
    current.wide[8] = static_cast<uint64_t>(clock->sessionTime);
    current.narrow[0] = static_cast<uint32_t>(clock->phaseWord);
    current.narrow[1] = Bits(clock->frameStepSeconds);
    current.narrow[2] = Bits(clock->timeScale);
    current.narrow[3] = clock->paused;
    current.narrow[4] = clock->modeByte;
    current.narrow[5] = static_cast<uint32_t>(clock->textVariantMode);
    current.narrow[6] = static_cast<uint32_t>(clock->clickValue);
    current.narrow[7] = static_cast<uint32_t>(clock->frameHoldValue);
    FrameClockBlock& second = r->clockBlocks[1];
    second.wide[0] = static_cast<uint64_t>(clock->fadeStart);
    second.wide[1] = static_cast<uint64_t>(clock->fadeEnd);
    second.narrow[0] = clock->enableFlags;
    second.narrow[1] = clock->readinessBits;
    second.narrow[2] = Bits(clock->baseTimeScale);
    second.narrow[3] = Bits(clock->timeScaleFactor);
    r->clockFloats[0] = clock->frameStepSeconds;
    r->clockFloats[1] = clock->timeScale;
    r->frameStep = clock->frameStepSeconds;
    r->serviceFourOff = RenderStateTest() ? 0 : 1;
}

// Converts the step to seconds and scales it by the view's time factor. While the frame step is
// zero, the last non-zero frame's view step is kept, so the record still carries a usable step
// during a pause. The paused byte comes from the live step instead: with a time step of 0 it is 1,
// even if the kept step is 0.033.
void TakeViewTimeStep(SnapshotContext& c) {
    SnapshotSources* sources = GetSnapshotSources();
    const float step = static_cast<float>(c.clock->timeStep) * kTimeStepToSeconds;
    if (c.clock->frameStepSeconds != 0.0f) sources->keptViewTimeStep = step * sources->viewTimeFactor;
    c.record->viewTimeStep = sources->keptViewTimeStep;
    c.record->paused = sources->viewTimeFactor * step <= 0.0f ? 1 : 0;
}

// Looks for the extra record stamped with this frame's counter among at most four entries. If
// several match, the last one that could be copied wins. The present byte follows the pointer, so
// a failed allocation counts as no record.
void TakeExtraRecord(SnapshotContext& c) {
    SnapshotSources* sources = GetSnapshotSources();
    c.record->extraPayload = nullptr;
    c.record->extraPresent = 0;
    if (sources->extraRecordMode != 1) return;
    const int32_t count = std::clamp(sources->extraRecordCount, 0, 4);
    for (int32_t i = 0; i < count; ++i) {
        const ExtraFrameRecord& extra = sources->extraRecords[i];
        if (extra.frame != c.clock->frameCounter) continue;
        void* block = AllocFrameMemory(kSnapshotHeapId, sizeof(extra.payload), kVectorAlignment);
        if (block == nullptr) continue;
        std::memcpy(block, extra.payload, sizeof(extra.payload));
        c.record->extraPayload = block;
    }
    c.record->extraPresent = c.record->extraPayload != nullptr ? 1 : 0;
}

// Has to run between TakeExtraRecord, whose present byte it tests, and TakePlayerMotion, which
// overwrites viewHoldValue. The value taken on the first held frame is thus the motion left by the
// previous snapshot, and it stays the same until the hold ends.
void HoldViewWhilePaused(SnapshotContext& c) {
    if (c.record->paused != 0 && (SpecialViewMode() || c.record->extraPresent != 0)) {
        if (!g_viewHeld) g_viewHoldSlot = GetSnapshotSources()->viewHoldValue;
        g_viewHeld = true;
    } else {
        g_viewHeld = false;
        g_viewHoldSlot = {};
    }
    c.record->viewHold = g_viewHoldSlot;
    c.record->viewHoldSet = g_viewHeld ? 1 : 0;
}

// Stores the player's motion over the view time step, negated and with w at 0. A motion of (2, 0,
// 0) with a step of 0.5 gives (-1, 0, 0). Without a player the value is zero. The next snapshot's
// HoldViewWhilePaused picks it up from the sources.
void TakePlayerMotion(SnapshotContext& c) {
    Vec4 motion = {};
    if (WorldEntity* player = GetPlayerCharacter()) {
        player->GetMotion(&motion);
        motion = Vec4{-motion.x, -motion.y, -motion.z, 0.0f} * c.record->viewTimeStep;
    }
    GetSnapshotSources()->viewHoldValue = motion;
}

// The frame gets its own copy of the settings, which TakeDetailCount reads here and the next
// frame's CheckDetailThree reads again through the record. If the allocation fails the pointer is
// null, and both of those handle that.
void CopySettings(SnapshotContext& c) {
    SnapshotSources* sources = GetSnapshotSources();
    c.record->frameSettings = CopyToFrame(kSnapshotSettingsHeapId, CurrentSettings());
    c.record->noInterpolation = sources->interpolationOption == 0 ? 1 : 0;
    if (sources->interpolationOption == 1) sources->interpolationState = 2;
    sources->settingsByteCopy = CurrentSettings().engineCopyByte;
}

void CopyViewOptionsAndTables(SnapshotContext& c) {
    SnapshotSources* sources = GetSnapshotSources();
    void* block = AllocFrameMemory(kSnapshotSettingsHeapId, sizeof(ViewOptionsRecord), kVectorAlignment);
    // The record is constructed in the raw block first, so that Assign works on a live object
    // rather than on uninitialised memory.
    c.record->viewOptions =
        block != nullptr ? ViewOptionsRecord::Assign(new (block) ViewOptionsRecord{}, &sources->viewOptions)
                         : nullptr;
    c.record->viewValues = CopyToFrame(kSnapshotSettingsHeapId, sources->viewValues, kVectorAlignment);
    c.record->fixedBlocks[0] = CopyToFrame(kSnapshotHeapId, sources->fixedTable, kVectorAlignment);
    // Cleared explicitly because the optional table may be absent, and the record must not keep a
    // pointer from an earlier use.
    c.record->fixedBlocks[1] = nullptr;
    if (sources->optionalTablePresent != 0)
        c.record->fixedBlocks[1] = CopyToFrame(kSnapshotHeapId, sources->optionalTable, kVectorAlignment);
}

// Works out the output mode in stages, each overriding the one before. With a query of 64 and a
// second output the mode is 7; an output format of 3 then masks it to 7 & 3 = 3. The two override
// bytes together clear it to 0 before the format is applied, so format 16 still gives 16. Format
// 240 leaves the mode unmasked.
void TakeDetailAndOutputBits(SnapshotContext& c) {
    SnapshotSources* sources = GetSnapshotSources();
    const RenderSettingsBlock& settings = CurrentSettings();
    const bool debug =
        sources->debugBytes[0] != 0 || sources->debugBytes[1] != 0 || sources->debugBytes[2] != 0;
    c.record->detailValue = debug ? 0 : sources->viewValues.detailValue;
    uint32_t m = sources->outputModeQuery;
    if (m == kWideOutputMode) m = sources->viewValues.secondOutput != 0 ? 7 : 6;
    if (settings.overrideByte != 0 && settings.secondOverrideByte != 0) m = 0;
    const uint32_t f = sources->outputFormat;
    if (f != kNoOutputFormat) m = f == kOutputFormat16 ? kOutputFormat16 : m & f;
    c.record->outputModeBits = m;
    // Both feature bytes must be set. With only one of them set, both handles are null.
    const bool features = settings.featureBytes[0] != 0 && settings.featureBytes[1] != 0;
    c.record->featureHandles[0] = features ? sources->featureHandles[0] : nullptr;
    c.record->featureHandles[1] = features ? sources->featureHandles[1] : nullptr;
    sources->outputState = settings.outputStateValue;
}

// Gives null if either the view or the memory is missing, so readers of frameView0 and frameView1
// test the pointer first, as TakeRenderPathBytes and TakeRecordValues do.
ViewRecord* CopyView(int32_t heapId, int32_t index) {
    const ViewRecord* view = GetViewRecord(index);
    void* block = AllocFrameMemory(heapId, sizeof(ViewRecord), kVectorAlignment);
    if (view == nullptr || block == nullptr) return nullptr;
    return ViewRecord::Assign(new (block) ViewRecord{}, view);
}

void CopyPostProcess(SnapshotContext& c) {
    c.record->postProcess = CopyToFrame(kSnapshotHeapId, GetSnapshotSources()->postProcess, kVectorAlignment);
}

void CopyLightSlots(SnapshotContext& c) {
    c.record->lightSlots =
        CopyArrayToFrame(kSnapshotHeapId, GetSnapshotSources()->lightSlots, kLightSlotCount);
}

void StampFrameTime(SnapshotContext& c) {
    c.record->frameTimeStamp = FrameTimeOf(c.clock->frameCounter);
}

// The present byte is cleared first and set last, so it is 1 only when all three transforms were
// copied in this snapshot.
void CopyServiceTransforms(SnapshotContext& c) {
    const EngineStartableService* service = Service2();
    c.record->serviceTransformsPresent = 0;
    if (service == nullptr || service->snapshotTransforms == nullptr) return;
    for (int32_t i = 0; i < 3; ++i) c.record->serviceTransforms[i] = service->snapshotTransforms[i];
    c.record->serviceTransformsPresent = 1;
}

// The render worker set-up's argument lives in frame memory: it must outlive the early job.
void StartWorkerSetUp(SnapshotContext& c) {
    // Both blocks are needed. If either allocation fails, no job is started and the record's
    // workerSetup is not written.
    void* workers = AllocFrameMemory(kSnapshotHeapId, sizeof(RenderWorkerSnapshot), kVectorAlignment);
    void* setup = AllocFrameMemory(kSnapshotHeapId, sizeof(RenderWorkerSetup), kVectorAlignment);
    if (workers == nullptr || setup == nullptr) return;
    auto* snapshot = new (workers) RenderWorkerSnapshot{};
    snapshot->settingsValue = kAllLightSlots;
    snapshot->renderValue = static_cast<uint64_t>(c.record->frameIndex);
    // The job gets the record's address, not a copy. In early mode it may run while the later
    // steps of the snapshot are still filling that record.
    snapshot->frame = c.record;
    new (setup)
        RenderWorkerSetup{snapshot, kRenderWorkerCount, GetCaptureContext(), &LightSlotCaptureCallback};
    c.record->workerSetup = setup;
    StartJob(&RenderWorkerSetupJob, reinterpret_cast<uint64_t>(setup), &c.workerJob);
}

// The steps that move forward when the snapshot jobs start early. CopyPostProcess, StampFrameTime,
// CopyLightSlots, CapturePlayerState and StartWorkerSetUp each have a second call under !c.early,
// so that they run once per frame in either mode. A step moved in or out of this list needs its
// counterpart changed as well.
void RunEarlySteps(SnapshotContext& c) {
    CollectHighlightedEntities(c.record);
    CopyPostProcess(c);
    StampFrameTime(c);
    CopyLightSlots(c);
    CopyServiceTransforms(c);
    CapturePlayerState(c.record);
    StartWorkerSetUp(c);
}

// Starts from the settings' values and lets the special view replace the first two floats and the
// factor. The third float stays as the settings gave it, and without the service nothing is
// replaced.
void TakeViewFloats(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    const RenderSettingsBlock& settings = CurrentSettings();
    r->outputSize[0] = kOutputWidth;
    r->outputSize[1] = kOutputHeight;
    for (int32_t i = 0; i < 3; ++i) r->viewFloats[i] = settings.viewFloats[i];
    r->viewFactor = kViewFactor;
    const EngineStartableService* service = Service2();
    if (service == nullptr) return;
    const bool special = service->specialViewMode != 0;
    // In effect this asks whether the special mode is on or viewModeGlobal is non-zero: with the
    // mode off, the comparison is against 0.
    if ((special || sources->viewModeGlobal != (special ? 1 : 0)) && service->viewFloatsApply != 0) {
        r->viewFloats[0] = sources->specialViewValues[0];
        r->viewFloats[1] = service->secondViewFloatZero != 0 ? 0.0f : sources->specialViewValues[1];
        r->viewFactor = kSpecialViewFactor;
    }
}

// Decides whether the view moved smoothly between the two cameras and sets modeA for the steps
// after it. Both directions must agree beyond their thresholds, the positions must lie close
// together and the fields of view must be exactly equal.
void CompareCameras(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    const SnapshotCamera& a = sources->renderCamera;
    const SnapshotCamera& b = sources->viewCamera;
    bool continuous = Dot3(a.directions[0], b.directions[0]) > sources->continuityThresholds[0] &&
                      Dot3(a.directions[1], b.directions[1]) > sources->continuityThresholds[1] &&
                      Distance3(a.position, b.position) < sources->continuityThresholds[2] &&
                      a.fieldOfView == b.fieldOfView;
    // A single non-zero debug byte makes the camera count as not continuous, whatever the
    // comparison said.
    for (uint8_t debug : sources->cameraDebugBytes) continuous = continuous && debug == 0;
    r->cameraContinuous = continuous ? 1 : 0;
    r->cameraValue = sources->cameraValue;

    c.modeA = SpecialViewMode() || sources->fallbackTest != 0;
    r->renderPathA = c.modeA ? 1 : 0;
    std::memcpy(r->cameraPair.matrices, a.matrices, sizeof(a.matrices));
    r->cameraPair.position = {a.position.x, a.position.y, a.position.z, sources->positionW};
    r->cameraPair.direction = {a.directions[0].x, a.directions[0].y, a.directions[0].z, 0.0f};
    r->cameraPair.flag = a.flag;

    // The counter lives in the sources and so carries over from frame to frame. Outside mode A it
    // rests at -1; the first continuous frame in mode A brings it to 0, the next to 1, then 2, and
    // a cut sets it back to 0.
    if (!c.modeA) {
        sources->cameraCutCounter = -1;
    } else if (continuous) {
        sources->cameraCutCounter += 1;
    } else {
        sources->cameraCutCounter = 0;
    }
    r->cameraCutCounter = sources->cameraCutCounter;
}

// Repeats the two direction tests of CompareCameras one by one, because the record keeps each
// result separately. The rate is the change in field of view per second of view time, so
// TakeViewTimeStep has to come first. A change of 0.1 over a step of 0.05 gives 2.
void TakeCameraBytes(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    const SnapshotCamera& a = sources->renderCamera;
    const SnapshotCamera& b = sources->viewCamera;
    r->orientationBytes[0] =
        Dot3(a.directions[0], b.directions[0]) > sources->continuityThresholds[0] ? 1 : 0;
    r->orientationBytes[1] =
        Dot3(a.directions[1], b.directions[1]) > sources->continuityThresholds[1] ? 1 : 0;
    // No time step, no rate: the difference alone would divide by zero.
    r->fieldOfViewRate = r->viewTimeStep != 0.0f ? (a.fieldOfView - b.fieldOfView) / r->viewTimeStep : 0.0f;
}

void TakeEnvironmentAndLighting(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    const EnvironmentRecord& environment = sources->environment[SettingsIndex()];
    r->environmentColours[0] = environment.colours[0];
    const Vec4 offset = {sources->environmentOffset, sources->environmentOffset, sources->environmentOffset,
                         0.0f};
    // The offset has w at 0, so it shifts the three colour components and adds nothing to the
    // fourth.
    r->environmentColours[1] = environment.colours[1] * sources->environmentScale + offset;
    // Height goes into the upper 32 bits and width into the lower. The cast comes before the shift
    // because shifting a 32-bit value by 32 is undefined. A size of 1920 by 1080 would pack to
    // 0x0000043800000780.
    r->outputSizePair = (static_cast<uint64_t>(kOutputHeight) << 32) | kOutputWidth;
    for (int32_t i = 0; i < 2; ++i) {
        // Raised before the copy, so the frame's copy carries the new count.
        sources->lighting[i].refreshes++;
        r->lighting[i] = CopyToFrame(kSnapshotHeapId, sources->lighting[i], kVectorAlignment);
    }
    r->engineRecordCopy = sources->engineValues[0];
    r->clockValues[0] = static_cast<uint32_t>(c.clock->textVariantMode);
    r->clockValues[1] = static_cast<uint32_t>(c.clock->clickValue);
    r->clockByte = c.clock->modeByte;
    r->qualityPair[0] = sources->qualityTable[SettingsIndex()][0];
    r->qualityPair[1] = sources->qualityTable[SettingsIndex()][1];
}

// Normally copies the live shapes. With the switch on and the frame paused it copies the previous
// frame's list instead, and as each paused frame does the same, the shapes from before the pause
// are carried along. Frame 0 has no predecessor and takes the live list.
void TakeExtraShapes(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    int32_t count = std::clamp(sources->extraShapeCount, 0, kSnapshotListCapacity);
    const ExtraShapeRecord* shapes = sources->extraShapes;
    if (sources->extraShapeSwitch != 0 && r->paused != 0 && c.n >= 1) {
        const FrameRecord* previous = GetFrameRecord(c.n - 1);
        count = previous->extraShapeCount;
        shapes = previous->extraShapes;
    }
    r->extraShapes = CopyArrayToFrame(kSnapshotSettingsHeapId, shapes, count);
    r->extraShapeCount = r->extraShapes != nullptr ? count : 0;
    r->extraShapesPresent = r->extraShapes != nullptr ? 1 : 0;
}

// Counts the refresh even if the query is busy. A busy query leaves the record's view count and
// view values as they are. The count is clamped to the view capacity, which bounds the loops over
// views in later steps.
void RunViewQuery(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    sources->drawRefreshes++;
    if (sources->viewQueryBusy != 0) return;
    r->viewCount = std::clamp(sources->activeViews, 0, kSnapshotViewCapacity);
    for (int32_t v = 0; v < r->viewCount; ++v) r->viewValuesPerView[v] = sources->activeViewValues[v];
}

// Must follow RunViewQuery, whose last view value it takes, and come before KeepLitViewEntries and
// TakeRenderPathBytes, which use the light direction and the colours. The intensity is applied
// before squaring: a colour of 0.8 at intensity 0.5 gives 0.4 and then 0.16.
void TakeLight(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    const RenderSettingsBlock& settings = CurrentSettings();
    r->registryEntry = NameRegistry::GetGroup(kRegistryKeys[0], kRegistryKeys[1], 0);
    r->firstFactor = 1.0f;
    for (int32_t i = 0; i < 3; ++i)
        r->colourTriple[i] = LinearColour(settings.colour[i] * settings.intensity);
    const Vec4 d = settings.direction;
    const float squared = Dot3(d, d);
    // A direction whose squared length does not exceed the minimum is too short to normalise
    // reliably, so the negated default direction is used in its place, without being normalised.
    if (squared > sources->lightMinimum) {
        const float inverse = 1.0f / std::sqrt(squared);
        r->lightDirection = {d.x * inverse, d.y * inverse, d.z * inverse, 0.0f};
    } else {
        const Vec4 fallback = sources->defaultLightDirection;
        r->lightDirection = {-fallback.x, -fallback.y, -fallback.z, 0.0f};
    }
    r->lastViewValue = r->viewCount > 0 ? r->viewValuesPerView[r->viewCount - 1] : 0;
}

// With no frame step, a count of 1 is raised to 2, while 0 stays 0 and 3 stays 3. The inputs are
// the record's own copies, so CopySettings and CopyViewOptionsAndTables come first; if either copy
// is missing the count is 0.
void TakeDetailCount(SnapshotContext& c) {
    FrameRecord* r = c.record;
    uint32_t count = ComputeDetailCount(r->viewValues, r->frameSettings);
    if (r->frameStep == 0.0f && count != 0) count = std::max(count, 2u);
    r->detailCount = count;
}

// Each view keeps the entries its query gave that the light reaches, in the query's order.
void KeepLitViewEntries(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    for (int32_t v = 0; v < r->viewCount; ++v) {
        const int32_t given = std::clamp(sources->viewEntryCounts[v], 0, kViewEntryCapacity);
        int32_t kept = 0;
        for (int32_t i = 0; i < given; ++i) {
            const Vec4& entry = sources->viewEntries[v][i];
            // Kept entries are packed towards the front, so the first viewEntryCounts[v] slots are
            // the valid ones. An entry at right angles to the light gives exactly 0 and is
            // dropped.
            if (Dot3(entry, r->lightDirection) > 0.0f) r->viewEntries[v][kept++] = entry;
        }
        r->viewEntryCounts[v] = kept;
    }
    GetSnapshotSources()->viewSteps++;
}

// Copies the pointers, not the objects behind them, so the objects have to live for as long as the
// frame uses the list. The count is cut to the list capacity, and it is 0 when the copy could not
// be made.
void CopyPointerList(int32_t count, void* const* items, int32_t* countOut, void*** listOut) {
    *listOut = CopyArrayToFrame(kSnapshotHeapId, items, std::clamp(count, 0, kSnapshotListCapacity));
    *countOut = *listOut != nullptr ? std::clamp(count, 0, kSnapshotListCapacity) : 0;
}

void CopyItemLists(SnapshotContext& c) {
    const SnapshotSources* sources = GetSnapshotSources();
    for (int32_t i = 0; i < 2; ++i)
        CopyPointerList(sources->itemCounts[i], sources->items[i], &c.record->itemCounts[i],
                        &c.record->itemLists[i]);
}

// Packs eight switches into pathBytes in the order b1 to b8. It needs frameView0, the colours from
// TakeLight and the view count from RunViewQuery.
void TakeRenderPathBytes(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    const RenderSettingsBlock& settings = CurrentSettings();
    r->stampSet = r->frameTimeStamp != 0 ? 1 : 0;
    const float w = r->stampSet != 0 ? -static_cast<float>(r->frameTimeStamp) : settings.stampFloat;
    r->stampValue = w;
    const bool b1 = settings.pathSwitches[0] != 0 && r->frameView0 != nullptr && r->frameView0->farPlane < w;
    const bool b2 = settings.pathSwitches[1] != 0 && sources->settingsTest == 0;
    const float colourLength =
        std::sqrt(r->colourTriple[0] * r->colourTriple[0] + r->colourTriple[1] * r->colourTriple[1] +
                  r->colourTriple[2] * r->colourTriple[2]);
    // The length of the squared colour vector, scaled by the settings, has to pass a threshold,
    // and at least one view must be active.
    const bool b3 = settings.pathValue > sources->pathThresholds[0] &&
                    colourLength * settings.pathScale > sources->pathThresholds[1] && r->viewCount >= 1;
    // The last term adds the case where b1 is set and b3 is not, so b4 is true when b1 or b3 holds
    // or the path float is positive. The override byte below clears b4 and leaves the other seven
    // alone.
    bool b4 = b3 || settings.pathFloat > 0.0f || b3 != b1;
    const AppState* app = AppState::Get();
    // Without an app state this counts as scene value 0, so the byte is set.
    const bool b5 = app == nullptr || app->sceneValue == 0;
    const bool b6 = sources->streamTest != 0;
    if (settings.overrideByte != 0) b4 = false;
    // The two switches share one choice: switch 3 turns b8 on and forces b7 off, so the two are
    // never both set.
    const bool b7 = settings.pathSwitches[2] != 0 && settings.pathSwitches[3] == 0;
    const bool b8 = settings.pathSwitches[3] != 0;
    const bool bytes[8] = {b1, b2, b3, b4, b5, b6, b7, b8};
    for (int32_t i = 0; i < 8; ++i) r->pathBytes[i] = bytes[i] ? 1 : 0;
    r->streamTestByte = b6 ? 1 : 0;
    sources->stateFlagUpdates += sources->stateFollowUpFlag != 0 ? 2 : 1;
}

struct OutputChanges {
    bool c1;
    bool c6;
};

// Compares this frame's output values with the ones the last snapshot left in outputGlobals, then
// stores the new ones, so a changed value is reported once. The comparisons must stay ahead of the
// stores. TakeOutputKind and Reconfigure read the stored stream and mode afterwards as this
// frame's values.
OutputChanges TakeOutputChanges(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    const ViewOptionsRecord& view = sources->viewOptions;
    int32_t* globals = sources->outputGlobals;
    const bool modeChanged = r->output.modeChanged != 0;
    const int32_t stream = static_cast<int32_t>(view.streamState);
    const bool c1 = sources->viewValues.outputValue != globals[0] || modeChanged;
    const bool c5 = stream != globals[1];
    // The two terms with c5 together are true when the stream changed or the output's mode
    // changed.
    const bool c6 =
        view.outputMode != globals[2] || r->noInterpolation != globals[3] || c5 || c5 != modeChanged;
    globals[0] = sources->viewValues.outputValue;
    globals[1] = stream;
    globals[2] = view.outputMode;
    globals[3] = r->noInterpolation;
    r->outputChanges[0] = c1 ? 1 : 0;
    r->outputChanges[1] = c5 ? 1 : 0;
    r->outputChanges[2] = c6 ? 1 : 0;
    // The mask keeps the index between 0 and 7 whatever the mode; a mode of -1 reads entry 7.
    r->outputSlot = sources->outputTable[static_cast<uint32_t>(view.outputMode) & 7u];
    r->serviceTwoByte = SpecialViewMode() ? 1 : 0;
    r->byteTwo =
        sources->extraRecordMode == 0 && CurrentSettings().extraSwitches[0] == 1 && r->serviceTwoByte == 0;
    r->passByte = 1;
    return {c1, c6};
}

// The branches are in order of priority. The output test beats the stream, and any non-zero stream
// beats the mode. Mode 2 beats the missing interpolation, and that in turn beats mode 1. With
// stream 0, mode 1 and noInterpolation set, the kind is therefore 1 and not 3.
void TakeOutputKind(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    const int32_t stream = sources->outputGlobals[1];
    const int32_t mode = sources->outputGlobals[2];
    int32_t kind = 0;
    if (sources->outputTest != 0) {
        kind = 6;
    } else if (stream == 1 || stream == 2) {
        kind = 4;
    } else if (stream != 0) {
        kind = 5;
    } else if (mode == 2) {
        kind = 2;
    } else if (r->noInterpolation != 0) {
        kind = 1;
    } else if (mode == 1) {
        kind = 3;
    }
    r->outputKind = kind;
    // Masking out bit 4 makes kinds 0 and 4 inactive. Kinds 1, 2, 3, 5 and 6 keep a lower bit and
    // are active: 5 & ~4 is 1 and 6 & ~4 is 2.
    r->outputActive = (kind & ~4) != 0 ? 1 : 0;
    r->qualityBytes[0] = sources->qualityTest != 0 && r->frameStep != 0.0f ? 1 : 0;
    if (sources->qualityTest != 0) r->qualityBytes[1] |= sources->qualityOr;
}

void Reconfigure(SnapshotContext& c, const OutputChanges& changes) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    const int32_t stream = sources->outputGlobals[1];
    const bool reconfigure =
        (stream >= 1 && stream <= 3 && changes.c1) || changes.c6 || r->output.reconfigurePending != 0;
    // This wait comes before the early return, so the capability job's counter is released even on
    // frames that change nothing. It also ends the job before UpdateRenderConfiguration runs.
    WaitAndReleaseCounter(&c.capabilityJob);
    if (!reconfigure) return;
    // The previous frame may still be rendering with the present configuration, so its fence has
    // to pass before the configuration changes. Frame 0 has no earlier frame to wait for.
    if (c.n >= 1) WaitForFrameFence(c.n - 1);
    sources->outputRefreshes++;
    UpdateRenderConfiguration(r);
}

// Sets the presentation value that TakeInterfaceBytes and TakeFurtherBytes test next. If the
// settings' presentation byte is off, the value is 2, whatever the view options say.
void TakePresentation(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    r->presentationValue =
        CurrentSettings().presentationByte != 0 ? sources->viewValues.presentationValue : 2;
    r->presentationResult = sources->presentationAnswer;
    r->outputRecord = CopyToFrame(kSnapshotHeapId, sources->outputRecords[0], kVectorAlignment);
    for (int32_t i = 0; i < 3; ++i) r->clockTriple[i] = sources->clockTriple[i];
    r->clockTime = sources->clockTriple[0] + sources->clockTriple[1];
    r->frameTime = FrameTimeOf(c.clock->frameCounter);
    r->frameMarker = r->frameId;
    r->timerValue = sources->timerValue;
    r->overlayPresent = sources->overlayQuery;
}

// Prints the flags as bare 0 or 1, one per line, so their order in the caller's array is the only
// key to reading the log. Begin is called again for every line to set its level.
void LogInterfaceItems(const bool (&items)[12]) {
    Log::Begin(kInterfaceLogLevel);
    Log::Printf("interface bytes");
    for (bool item : items) {
        Log::Begin(kInterfaceLogLevel);
        Log::Printf("  %d", item ? 1 : 0);
    }
    Log::Begin(kInterfaceLogLevel);
    Log::Printf("end of interface bytes");
}

// Decides whether the main interface, and on top of it the secondary one, is drawn. Several
// switches can each turn it off, and m is narrowed step by step. It relies on modeA from
// CompareCameras, the output mode bits, the stream byte from TakeRenderPathBytes and the
// presentation value from TakePresentation.
void TakeInterfaceBytes(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    const RenderSettingsBlock& settings = CurrentSettings();
    const EngineStartableService* service = Service2();
    const int32_t v = r->presentationValue;
    const bool y = c.modeA && service != nullptr && service->viewFloatsApply != 0;
    WorldEntity* player = GetPlayerCharacter();
    // A player who carries the tag and has a valid attached state cancels the settings' switch. A
    // missing player leaves the switch as it is.
    const bool tagged = player != nullptr && HasTag(player, kInterfaceTag) &&
                        player->attachedState != nullptr && player->attachedState->IsValid();
    const bool t = settings.interfaceSwitch != 0 && !tagged;
    const bool h = sources->hideByte != 0;
    const bool q = sources->quietByte != 0;
    const bool d = settings.secondInterfaceSwitch != 0 && r->player.scaledValue <= 0.0f && v == 0;
    // At least one of t, h and y has to be set, and neither q nor d may be.
    const bool shown = !((!t && !h && !y) || q || d);
    bool m = (r->outputModeBits & 2u) != 0 && sources->interfaceOffByte == 0 && shown;
    const bool f = sources->interfaceTest != 0 && v != 0;
    m = m && (y || f);
    m = m && !q && !d;
    // Presentation value 1 with no stream, no y and viewModeGlobal at 0 ends in the else branch
    // and turns the interface off. In the other cases it stays on if the settings do not switch it
    // off and the presentation value is not 0.
    if (v != 1 || r->streamTestByte != 0 || y || y != (sources->viewModeGlobal != 0)) {
        m = m && settings.interfaceOffValue == 0 && v != 0;
    } else {
        m = false;
    }
    r->interfaceMain = m ? 1 : 0;
    r->interfaceSecondary = m && settings.secondaryInterfaceSwitch != 0 ? 1 : 0;
    if (sources->interfaceDebug == 0) return;
    const bool items[12] = {m,
                            r->interfaceSecondary != 0,
                            sources->viewValues.presentationValue == 0,
                            settings.presentationByte != 0,
                            q,
                            f,
                            t,
                            h,
                            y,
                            sources->viewModeGlobal != 0,
                            false,
                            settings.interfaceOffValue != 0};
    LogInterfaceItems(items);
}

// Runs after TakeInterfaceBytes and TakeCameraBytes, whose results feed e6 and e3. The seven flags
// go into furtherBytes in the order e1 to e7.
void TakeFurtherBytes(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    const RenderSettingsBlock& settings = CurrentSettings();
    const RenderViewOptions& view = sources->viewValues;
    bool e1 = view.passByte == 0 || sources->recordFlag != 0;
    if (c.modeA && r->cameraValue == 0.0f) e1 = true;
    const bool e2 = ((sources->engineFlags[0] == 0 && sources->recordFlag != 0) ||
                     (sources->engineFlags[1] == 0 && sources->recordTest != 0)) &&
                    c.n >= 1 && sources->engineFlags[2] != 0 && c.clock->frameStepSeconds != 0.0f;
    const bool e3 = settings.extraValues[0] > 0.0f && r->orientationBytes[0] != 0;
    const bool e4 = sources->recordFlag != 0;
    bool e5 = settings.extraSwitches[1] != 0 && view.passFloat > 0.0f && view.passValue != 0;
    const bool counters = std::any_of(std::begin(sources->engineCounters), std::end(sources->engineCounters),
                                      [](uint8_t counter) { return counter != 0; });
    const float seconds = static_cast<float>(c.clock->time) * kTimeStepToSeconds;
    // Outside mode A, running past the time limit or any non-zero engine counter clears e5, unless
    // the refresh test is on. In mode A neither matters.
    if (!c.modeA && (seconds > sources->timeLimit || counters) && sources->refreshTest == 0) e5 = false;
    // The flags e1 and e5 exclude each other, and e1 wins. This has to stand before e6, which
    // needs the final e5.
    if (e1) e5 = false;
    const bool q = sources->quietByte != 0;
    const bool e6 = settings.extraSwitches[2] != 0 && r->interfaceSecondary != 0 && !q &&
                    r->presentationValue != 0 && e5 && settings.extraSwitches[3] != 0;
    const bool e7 = sources->objectPresent != 0 && sources->objectByte != 0;
    const bool bytes[7] = {e1, e2, e3, e4, e5, e6, e7};
    for (int32_t i = 0; i < 7; ++i) r->furtherBytes[i] = bytes[i] ? 1 : 0;
    r->passValue = 1;
}

// Copies the lists gathered during the frame. The copied counts are cut to the list capacity.
void CopyFrameLists(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    r->engineByte = sources->engineByte;
    r->renderMode = 1;
    sources->frameObjectSteps += 3;
    const int32_t requests = std::clamp(sources->drawRequestCount, 0, kSnapshotListCapacity);
    r->drawRequests = CopyArrayToFrame(kSnapshotHeapId, sources->drawRequests, requests);
    r->drawRequestCount = r->drawRequests != nullptr ? requests : 0;
    // The requests now belong to this frame. Resetting the count lets the next frame collect from
    // the start; without it the same requests would be copied again.
    sources->drawRequestCount = 0;
    ChooseMarkedObject(r);
    sources->objectSteps++;
    for (int32_t i = 0; i < 2; ++i)
        CopyPointerList(sources->objectCounts[i], sources->objects[i], &r->objectListCounts[i],
                        &r->objectLists[i]);
}

// Besides filling the record, this updates two memories in the sources: the view's last position
// and direction, and the settings values compared below. TakeOutputBytes reads recordFloats[1]
// afterwards.
void TakeRecordValues(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    const RenderSettingsBlock& settings = CurrentSettings();
    for (int32_t i = 0; i < 2; ++i) r->recordFloats[i] = sources->recordFloats[i] * sources->recordScales[i];
    r->adaptiveCount = std::max(0, static_cast<int32_t>(settings.extraValues[1]));
    r->engineValues[0] = sources->engineValues[0];
    r->engineValues[1] = sources->engineValues[1];

    bool change = true;
    // The change byte is 0 in one case: outside mode A, with the environment byte set, the camera
    // not continuous and no frame step. In that case the stored view is rewritten only where it
    // differs from the view options' values.
    if (!c.modeA && sources->environmentByte != 0 && r->cameraContinuous == 0) change = r->frameStep != 0.0f;
    r->changeByte = change ? 1 : 0;
    if (r->frameView0 != nullptr) {
        const Vec4 position = r->frameView0->position;
        const Vec4 direction = r->frameView0->forward;
        if (change || !(position == sources->viewValues.position)) sources->viewGlobals[0] = position;
        if (change || !(direction == sources->viewValues.direction)) sources->viewGlobals[1] = direction;
    }
    sources->changeSteps += 3;

    const bool same = settings.memoryTime == sources->memoryTime &&
                      settings.memoryVector == sources->memoryVector &&
                      settings.memoryValue == sources->memoryValue;
    // The new values are stored even if the memory switch is off, so a change made while it is off
    // is not reported later, when the switch comes on.
    if (!same) {
        sources->memoryTime = settings.memoryTime;
        sources->memoryVector = settings.memoryVector;
        sources->memoryValue = settings.memoryValue;
    }
    // The conditional applies to the whole expression: the byte is 1 if the engine flag is set, or
    // if the values changed while the memory switch is on.
    r->memoryByte = sources->engineFlags[0] != 0 || (!same && settings.memorySwitch != 0) ? 1 : 0;
}

// Must run after TakeRecordValues, since recordFloats[1] goes into the value set.
void TakeOutputBytes(SnapshotContext& c) {
    FrameRecord* r = c.record;
    const SnapshotSources* sources = GetSnapshotSources();
    const RenderSettingsBlock& settings = CurrentSettings();
    r->outputBytes[0] = sources->outputEngineBytes[0] != 0 || sources->outputEngineBytes[1] != 0 ||
                                sources->outputEngineBytes[2] != 0
                            ? 1
                            : 0;
    r->outputBytes[1] = r->frameStep < settings.extraValues[2] &&
                                (sources->viewValues.detailSwitch != 0 || settings.extraSwitches[0] != 0)
                            ? 1
                            : 0;
    // A non-zero fourth extra value switches the whole set to zero instead of taking the settings'
    // values.
    if (settings.extraValues[3] != 0.0f) {
        for (float& value : r->outputValueSet) value = 0.0f;
    } else {
        r->outputValueSet[0] = LinearColour(settings.intensity);
        r->outputValueSet[1] = r->recordFloats[1];
        r->outputValueSet[2] = settings.extraValues[0];
        r->outputValueSet[3] = settings.extraValues[1];
        r->outputValueSet[4] = settings.extraValues[2];
    }
    // Capture mode comes last so that it overrides the results above: the first byte goes off, the
    // second goes on and the first two values become 0. The remaining values keep what was chosen
    // before.
    if (sources->captureMode != 0) {
        r->outputBytes[0] = 0;
        r->outputBytes[1] = 1;
        r->outputValueSet[0] = 0.0f;
        r->outputValueSet[1] = 0.0f;
    }
    r->secondOutput = sources->outputRecords[1];
}

// When the settings forbid detail level 3, the detailThree byte is cleared and a warning is
// counted and logged. The detail count itself stays at 3, so readers have to go by the byte.
void CheckDetailThree(SnapshotContext& c) {
    FrameRecord* r = c.record;
    SnapshotSources* sources = GetSnapshotSources();
    r->copiedEngineByte = sources->warningByte;
    r->detailThree = r->detailCount == kDetailThree ? 1 : 0;
    if (r->detailCount == kDetailThree && CurrentSettings().detailThreeAllowed == 0) {
        sources->warnings++;
        Log::Begin(kWarningLevel);
        Log::Printf("detail level 3 is not allowed by the settings; the frame renders without it");
        r->detailThree = 0;
    }
    if (c.n >= 1) {
        // The previous frame's settings pointer is null if its copy could not be allocated, and
        // that counts as no override.
        const RenderSettingsBlock* previous = GetFrameRecord(c.n - 1)->frameSettings;
        r->previousOverride = previous != nullptr && previous->overrideValue != 0 ? 1 : 0;
    }
    const AppState* app = AppState::Get();
    r->serviceZeroOutput = app != nullptr ? app->frameOutputByte : 0;
    sources->captureSteps++;
    sources->overlayCopies++;
}

// In late mode the worker set-up starts here, when the record has been filled. In both modes the
// wait ends the set-up job before BuildFrameSnapshot returns, so that job does not overlap with
// whatever uses the record next.
void Finish(SnapshotContext& c) {
    if (!c.early) StartWorkerSetUp(c);
    WaitAndReleaseCounter(&c.workerJob);
    SnapshotSources* sources = GetSnapshotSources();
    if (sources->allocatorReport == 0) return;
    const int32_t heap75 = 75;
    if (Allocator* heap = HeapRegistry::Get(&heap75)) (void)heap->GetStatistic();
    sources->allocatorReports++;
}

// ---- the player ----

void TakeModelValues(FrameRecord* r) {
    const SnapshotSources* sources = GetSnapshotSources();
    if (sources->modelPresent == 0 || sources->secondObjectPresent == 0) return;
    r->player.point = sources->modelPoint;
    r->player.pointValue = sources->modelValue;
    // No span, no scale: the value would be infinite.
    const float scaled = sources->scaleSpan != 0.0f
                             ? (sources->secondObjectValue - sources->scaleOffset) / sources->scaleSpan
                             : 0.0f;
    r->player.scaledValue = std::max(std::min(scaled, sources->scaleMaximum), 0.0f);
    r->player.settingsValue = CurrentSettings().playerValue;
}

// Writes the bones it finds one after another from slot 0. If the first bone is missing, the
// second lands in slot 0. With no bone found, slot 0 keeps the player's position and slot 1 stays
// zero, as CapturePlayerState set them before the call.
void TakeBones(FrameRecord* r, Character* player) {
    const Skeleton* skeleton = player->GetAnimationDriver()->skeleton;
    const uint64_t bones[2] = {Character::kMarkerBoneName, kSecondPlayerBone};
    int32_t next = 0;
    for (uint64_t name : bones) {
        const int32_t bone = Skeleton::FindBone(skeleton, name);
        Transform transform;
        if (bone < 0 || !Skeleton::GetBoneTransform(skeleton, bone, &transform)) continue;
        r->player.boneBlocks[next++] = transform.position;
    }
}

// Draws the box that CapturePlayerState has just stored, so the centre and axes must be complete
// before the call.
void DrawLinkedBox(const FrameRecord* r) {
    const SnapshotSources* sources = GetSnapshotSources();
    const PlayerCapture& p = r->player;
    Log::Begin(kWarningLevel);
    Log::Printf("player box at (%.2f, %.2f, %.2f)", static_cast<double>(p.boxCentre.x),
                static_cast<double>(p.boxCentre.y), static_cast<double>(p.boxCentre.z));
    Vec4 corners[8];
    // The three low bits of the index choose the signs of the axes. Corner 5, binary 101, is the
    // centre plus the x axis, minus the y axis, plus the z axis.
    for (int32_t i = 0; i < 8; ++i) {
        const float sx = (i & 1) != 0 ? 1.0f : -1.0f;
        const float sy = (i & 2) != 0 ? 1.0f : -1.0f;
        const float sz = (i & 4) != 0 ? 1.0f : -1.0f;
        corners[i] = p.boxCentre + p.boxAxes[0] * sx + p.boxAxes[1] * sy + p.boxAxes[2] * sz;
    }
    DebugDrawStyle params;
    DebugDraw::InitParams(&params);
    params.colour = kBoxDebugColour;
    uint8_t last[4];
    ColorToRGBA8(last, sources->cornerColour);
    for (int32_t i = 0; i < 8; ++i) {
        // Corner 7, with all three signs positive, gets its own colour, which shows how the box is
        // turned. The bytes are packed with the first one lowest, so 0x11, 0x22, 0x33, 0x44 become
        // 0x44332211.
        if (i == 7)
            params.colour =
                (uint32_t{last[3]} << 24) | (uint32_t{last[2]} << 16) | (uint32_t{last[1]} << 8) | last[0];
        DebugDraw::DrawPoint(params, corners[i]);
    }
    // The loop above ends with the corner colour set, so it has to be put back before the edges
    // are drawn.
    params.colour = kBoxDebugColour;
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t bit = 1; bit < 8; bit <<= 1) {
            // An edge joins two corners whose indices differ in one bit. Drawing it only from the
            // corner without the bit gives each of the 12 edges once; corner 0 draws to 1, 2 and
            // 4, and corner 7 draws none.
            if ((i & bit) == 0) DebugDraw::DrawLine(params, corners[i], corners[i | bit]);
        }
    }
}

}  // namespace

// By default the smaller of the settings' count a and the view's count b wins. With a = 2 and b =
// 4 the result is 2, and it becomes 4 if switch 1 alone is set. With a = 4 and b = 2 the result is
// 2, and it becomes 4 if switch 0 or the view's detail switch is set. Switch 2 brings the smaller
// a back even against switch 1. A null argument gives 0.
uint32_t ComputeDetailCount(const RenderViewOptions* view, const RenderSettingsBlock* settings) {
    if (view == nullptr || settings == nullptr) return 0;
    const uint32_t a = settings->detailCount;
    const uint32_t b = view->detailCount;
    const uint32_t base = settings->detailSwitches[0] != 0 || view->detailSwitch != 0 ? a : b;
    uint32_t result = base;
    if (a < b && settings->detailSwitches[1] == 0) result = a;
    if (settings->detailSwitches[2] != 0 && a < b) result = a;
    return result;
}

// Job entry; the argument is not used. In early mode it runs beside the snapshot's steps until
// Reconfigure waits for it, so a step before that point must not rely on the capability,
// capabilityRefresh or outputRestart, all of which may be written here.
void RefreshOutputCapability(uint64_t) {
    SnapshotSources* sources = GetSnapshotSources();
    OutputCapability* capability = GetOutputCapability();
    if (sources->capabilityRefresh != 0) {
        capability->present = sources->capabilityPresent;
        capability->effectiveValue = capability->present != 0 ? sources->capabilityValue : 0;
        sources->capabilityRefresh = 0;
    }
    // The old state is read before it is overwritten, because a restart is requested on the change
    // from inactive to active and not on every active frame.
    const uint8_t wasActive = capability->active;
    capability->active = capability->present != 0 || sources->forcedOutput != 0 ? 1 : 0;
    if (wasActive == 0 && capability->active != 0) sources->outputRestart = 1;
    const int32_t requested = sources->requestedMode;
    // A negative request means that the mode is chosen here: 3 when the output is active,
    // otherwise 0. If the effective value is 0, a negative request falls to the other branch and
    // becomes 0. A request of 2 stays 2.
    if (requested < 0 && capability->effectiveValue != 0) {
        capability->effectiveMode = capability->active != 0 ? 3 : 0;
    } else {
        capability->effectiveMode = std::max(requested, 0);
    }
}

// Takes the highest-priority object of each active entity, then picks the lowest of these. If one
// entity's best is 5 and another's is 2, the object with 2 is chosen. The chosen object's
// description gets the mark bit, which this function sets but does not clear, and the bit shows on
// every object that shares the description.
void ChooseMarkedObject(FrameRecord* record) {
    WorldEntityManager* manager = GetWorldEntityManager();
    MarkableObject* pick = nullptr;
    int64_t pickValue = 0;
    bool picked = false;
    if (manager != nullptr) {
        WalkEntityPool(
            &manager->entityPool, &manager->worldLock, EntityFilter::Default, [&](WorldEntity* entity) {
                if (entity->IsInactive()) return true;
                const AttachedObjectList* list = FindAttachedObjectList(entity);
                if (list == nullptr || list->count <= 0) return true;
                MarkableObject* best = nullptr;
                // An entity whose list holds no usable object still takes part, with this value
                // and a null object, so the result can be null although other entities have
                // objects.
                int64_t bestValue = -1;  // no object: the lowest value
                // The list is walked from the back and an equal value replaces the best so far, so
                // of two equal priorities the one with the lower index wins. The count is cut to
                // the capacity to stay inside the array.
                for (int32_t i = std::min(list->count, AttachedObjectList::kCapacity) - 1; i >= 0; --i) {
                    MarkableObject* object = list->entries[i];
                    if (object == nullptr || object->description == nullptr) continue;
                    const uint32_t priority = object->description->priority;
                    // Signed 64 bits hold the whole range of the 32-bit priority and leave room
                    // for -1 below it.
                    const int64_t value = priority == kAllOnes ? -1 : static_cast<int64_t>(priority);
                    if (best == nullptr || value >= bestValue) {
                        best = object;
                        bestValue = value;
                    }
                }
                // An equal value replaces the pick, so among equal entities the one walked last
                // wins.
                if (!picked || bestValue <= pickValue) {
                    pick = best;
                    pickValue = bestValue;
                    picked = true;
                }
                return true;
            });
    }
    record->chosenObject = pick;
    if (pick != nullptr) pick->description->flags |= kMarkedObjectBit;
}

// Fills the highlight list from up to three places in turn: marked entries carried over from the
// previous frame, the characters of set B and those of set G. The settings' counts act as
// switches: the first opens both sets, the second set B alone and the third set G alone.
void CollectHighlightedEntities(FrameRecord* record) {
    const RenderSettingsBlock& settings = CurrentSettings();
    record->highlightCount = 0;
    // The helper does not check for room. Both loops that call it stop once the list holds four
    // entries, and a new caller has to keep such a limit too.
    auto add = [record](Character* character, uint8_t kind) {
        HighlightEntry& entry = record->highlights[record->highlightCount++];
        entry.object = character;
        Character::GetMarkerBonePosition(character, &entry.position);
        entry.kind = kind;
    };
    if (settings.highlightCounts[0] > 0 || settings.highlightCounts[1] > 0) {
        if (GetSnapshotSources()->highlightCarryOver != 0 && record->frameIndex >= 1) {
            const FrameRecord* previous = GetFrameRecord(record->frameIndex - 1);
            for (int32_t i = 0; i < previous->highlightCount && record->highlightCount < kHighlightCapacity;
                 ++i) {
                if (previous->highlights[i].kind == kHighlightMarked)
                    record->highlights[record->highlightCount++] = previous->highlights[i];
            }
        }
        EntityHandle handles[TeamEntitySet::kCapacity];
        const int32_t count =
            TeamEntitySet::CopyEntries(TeamEntitySets::GetSetB(), handles, TeamEntitySet::kCapacity);
        for (int32_t i = 0; i < count && record->highlightCount <= 3; ++i) {
            CharacterVariantD* character = CharacterVariantD::CastAny(handles[i].Resolve());
            if (character == nullptr) continue;
            add(character, WorldEntity::IsMarked(character) ? kHighlightMarked : kHighlightVariant);
        }
    }
    if (settings.highlightCounts[2] <= 0 && settings.highlightCounts[0] <= 0) return;
    EntityHandle handles[TeamEntitySet::kCapacity];
    const int32_t count =
        TeamEntitySet::CopyEntries(TeamEntitySets::GetSetG(), handles, TeamEntitySet::kCapacity);
    for (int32_t i = 0; i < count && record->highlightCount <= 3; ++i) {
        WorldEntity* entity = handles[i].Resolve();
        // Characters of this variant are left to the set B loop above, so they are not taken from
        // here.
        if (entity == nullptr || CharacterVariantD::CastAny(entity) != nullptr) continue;
        Character* character = Character::CastAny(entity);
        if (character != nullptr && (character->stateFlags & kHighlightStateBit) != 0)
            add(character, kHighlightOther);
    }
}

// Writes defaults first, so that a frame without a player still has zeroed bone blocks and the
// default elapsed value. The previous frame's record supplies the timers to continue from.
void CapturePlayerState(FrameRecord* record) {
    const SnapshotSources* sources = GetSnapshotSources();
    PlayerCapture& p = record->player;
    p.playerValue = sources->playerQuery;
    p.boneBlocks[0] = p.boneBlocks[1] = Vec4{};
    p.elapsed = sources->defaultElapsed;
    Character* player = Character::CastAny(GetPlayerCharacter());
    if (player == nullptr) return;

    const FrameState* clock = GetFrameState();
    const uint64_t t = clock != nullptr ? static_cast<uint64_t>(clock->time) : 0;
    p.kindByte = player->typeKey == kPlayerKindId ? 1 : 0;
    if (record->frameIndex >= 1) {
        const PlayerCapture& q = GetFrameRecord(record->frameIndex - 1)->player;
        // Timers are 32.32 times; their sums wrap as unsigned values rather than overflow.
        if (q.kindByte != 0 && p.kindByte != 0) p.timers[0] = t + q.timers[0];
        if (q.kindByte == 0 && p.kindByte == 0) p.timers[1] = t + q.timers[1];
    }
    TakeModelValues(record);

    const Vec4 forward = Transform::Rotate(&player->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    p.direction = {forward.x, forward.y, forward.z, sources->directionConstant};
    p.operationValues[0] = player->GetRangeFor(0);
    p.operationValues[1] = player->GetRangeFor(1);
    // A fallback for slot 0, which TakeBones overwrites as soon as it finds a bone.
    p.boneBlocks[0] = player->transform.position;
    if (player->clock != nullptr) p.elapsed = player->clock->elapsed;
    TakeBones(record, player);

    p.stateValue = sources->playerStateValue;
    // The linked entity comes first and the carrier is the substitute. With neither, the box
    // fields are not written and nothing is drawn.
    WorldEntity* linked = player->linkedEntity.Resolve();
    if (linked == nullptr) linked = player->carrierHandle.Resolve();
    if (linked == nullptr) return;
    const RenderSettingsBlock& settings = CurrentSettings();
    p.linkedByte = settings.linkedByte;
    const Transform& transform = linked->transform;
    // Each half extent is placed on its own axis and then rotated, so the stored axes carry both
    // direction and size. DrawLinkedBox reaches the corners by adding or subtracting them from the
    // centre.
    p.boxAxes[0] = Transform::Rotate(&transform, Vec4{settings.halfExtents.x, 0.0f, 0.0f, 0.0f});
    p.boxAxes[1] = Transform::Rotate(&transform, Vec4{0.0f, settings.halfExtents.y, 0.0f, 0.0f});
    p.boxAxes[2] = Transform::Rotate(&transform, Vec4{0.0f, 0.0f, settings.halfExtents.z, 0.0f});
    p.boxCentre = transform.position;
    if (settings.boxDebug != 0) DrawLinkedBox(record);
}

// Entry point of the snapshot. It does nothing without a record or a clock, and it gives up before
// writing anything if the record's index is not the current frame counter, since the data would
// end up in another frame's record.
void BuildFrameSnapshot(FrameRecord* record) {
    const FrameState* clock = GetFrameState();
    if (record == nullptr || clock == nullptr) return;
    const int64_t n = static_cast<int64_t>(clock->frameCounter);
    if (!Check(record->frameIndex == n, "record->frameIndex == frameCounter",
               "the snapshot is taken into the record of the frame being made"))
        return;
    record->frameIndex = n;
    const AppState* app = AppState::Get();
    SnapshotContext c = {record, clock,   n,      app != nullptr && app->snapshotJobsEarly != 0,
                         false,  nullptr, nullptr};

    CopyClock(c);
    // Started this soon, the job can run on a worker while the steps below go on; Reconfigure
    // collects it. In late mode it is started and waited for in one place after CompareCameras,
    // with nothing running beside it.
    if (c.early) StartJob(&RefreshOutputCapability, 0, &c.capabilityJob);
    TakeViewTimeStep(c);
    TakeExtraRecord(c);
    HoldViewWhilePaused(c);
    TakePlayerMotion(c);
    CopySettings(c);
    CopyViewOptionsAndTables(c);
    TakeDetailAndOutputBits(c);
    // View 0 is copied before the early steps and well before TakeRenderPathBytes and
    // TakeRecordValues, which compare against its far plane, position and direction.
    record->frameView0 = CopyView(kSnapshotSettingsHeapId, 0);
    if (c.early) RunEarlySteps(c);
    record->frameView1 = CopyView(kSnapshotHeapId, 1);
    TakeViewFloats(c);
    CompareCameras(c);
    if (!c.early) {
        StartJob(&RefreshOutputCapability, 0, &c.capabilityJob);
        WaitAndReleaseCounter(&c.capabilityJob);
    }
    TakeCameraBytes(c);
    TakeEnvironmentAndLighting(c);
    TakeExtraShapes(c);
    RunViewQuery(c);
    TakeLight(c);
    TakeDetailCount(c);
    KeepLitViewEntries(c);
    CopyItemLists(c);
    if (!c.early) CopyPostProcess(c);
    TakeRenderPathBytes(c);
    // The changes have to be taken before TakeOutputKind and Reconfigure, because this call brings
    // outputGlobals up to this frame's values, which both of them read.
    const OutputChanges changes = TakeOutputChanges(c);
    TakeOutputKind(c);
    Reconfigure(c, changes);
    if (!c.early) StampFrameTime(c);
    TakePresentation(c);
    TakeInterfaceBytes(c);
    TakeFurtherBytes(c);
    CopyFrameLists(c);
    if (!c.early) CopyLightSlots(c);
    TakeRecordValues(c);
    TakeOutputBytes(c);
    if (!c.early) CapturePlayerState(record);
    CheckDetailThree(c);
    Finish(c);
}
