#include "app/frame/frame_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app_services.h"
#include "app/frame/frame_statistics.h"
#include "app/frame/frame_trace.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/measure/run_mode.h"
#include "app/memory/heap_startup.h"
#include "app/platform/window_input.h"
#include "app/render/frame_handover.h"
#include "engine/core/cpu_pause.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/settings.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/render/debug_draw.h"
#include "engine/render/frame.h"
#include "engine/render/statistics_sources.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"
#include "world/world_controller.h"

namespace {

constexpr int32_t kMarkerHeapId = 7;
constexpr uint64_t kDebugFlagMask = 0x7700;
constexpr uint64_t kDebugFlagShown = 0x4400;
constexpr int32_t kDebugTextChannel = 2;
constexpr int64_t kLatencyWaitFirstFrame = 4;
constexpr const char* kSweepTextFormat = "sweep step %d";
const Vec4 kSweepTextPosition = {40.0f, 80.0f, 0.0f, 0.0f};
constexpr uint32_t kSweepTextColour = 0xffffffffu;

FrameLoopGlobals g_loop = {};
FramePhaseTrace g_trace = {};
float g_frameItems[kFrameSeriesCapacity];
float g_costItems[kFrameSeriesCapacity];
FloatRing g_frameSeries = {0, 0, 0, g_frameItems, kFrameSeriesCapacity};
FloatRing g_costSeries = {0, 0, 0, g_costItems, kFrameSeriesCapacity};
Mutex g_statisticsLock;
int32_t g_settingsGeneration = 0;
int32_t g_lastHandedViewRequest = -1;

AppState* App() {
    return AppState::Get();
}

void AnnouncePhase(int32_t word, uint32_t runFlags) {
    if (FrameState* state = GetFrameState()) state->phaseWord = word;
    if (g_trace.count < FramePhaseTrace::kCapacity) {
        g_trace.phaseWords[g_trace.count] = word;
        g_trace.runFlags[g_trace.count] = runFlags;
        g_trace.count++;
    }
}

int32_t FrameMode() {
    const AppState* app = App();
    if (app == nullptr) return 0;
    if (app->frameModeOne != 0) return 1;
    return app->frameModeTwo != 0 ? 2 : 0;
}

FrameBracketService* FrameBracket() {
    return ServiceLocator::GetAs<FrameBracketService>(kFrameBracketServiceId);
}

void RunPhase(int32_t word, JobEntry entry) {
    AnnouncePhase(word, kPhaseJobFlags);
    RunJobAndWait(entry, 0, kPhaseJobFlags);
}

void AppendSample(FloatRing* ring, float sample) {
    Mutex::Lock(&g_statisticsLock, &g_statisticsLock);
    RingAppend(ring, sample);
    Mutex::Unlock(&g_statisticsLock);
}

void MarkFrameStart(const FrameRecord* record) {
    HeapScope::Push(&kMarkerHeapId);
    FrameMarkers* markers = GetFrameMarkers();
    if (record->frameIndex >= 1) markers->MarkPrevious(GetFrameRecord(record->frameIndex - 1)->frameId);
    markers->Mark(record->frameId, kMarkBeforeInput);
    if (WindowInput* input = GetWindowInput()) input->Update();
    markers->Mark(record->frameId, kMarkAfterInput);
    if ((QueryEngineInputState(kFrameTriggerInput, 0) & 2u) != 0) markers->MarkTrigger(record->frameId);
    const AppState* app = App();
    markers->SetFrameInfo(static_cast<int32_t>(GetFrameNumber()), app != nullptr ? app->stateFlag : 0);
    HeapScope::Pop();
}

// The late engine work, run by phase 4 unless the frame moved it onto its own job.
void StartAsyncWork(JobCounter** counter) {
    const AppState* app = App();
    if (app == nullptr || app->LateWorkAsync() == 0) return;
    StartFrameJob(&FrameAsyncJob, 0, counter, true, kLateJobQueue);
}

// ---- diagnostic sweep ----

void RestoreSweepDefaults() {
    SweepSettings& s = GetSweepSettings();
    s.sweepSettingA = 0;
    s.sweepSettingB = 0;
    s.sweepSettingC = 1;
    SetEngineSwitch(true);
    FramePipelineDepth = 1;
    s.sweepSettingD = 1;
    s.sweepSettingE = 0;
    s.sweepSettingF = 0;
    s.sweepSettingG = 1;
    s.sweepSettingH = 1;
    SetObjectSwitch(nullptr, false, 0);
    s.sweepSettingI = 1;
    s.sweepSettingJ = 0;
}

// The change of one sweep step; false for a step past the table.
bool ApplySweepStep(int64_t step) {
    SweepSettings& s = GetSweepSettings();
    switch (step) {
        case 1:
            s.sweepSettingA = 1;
            return true;
        case 2:
            s.sweepSettingB = 1;
            return true;
        case 3:
            s.sweepSettingC = 0;
            return true;
        case 4:
            SetEngineSwitch(false);
            return true;
        case 5:
            FramePipelineDepth = 0;
            return true;
        case 6:
            s.sweepSettingD = 0;
            return true;
        case 7:
            s.sweepSettingE = 1;
            return true;
        case 8:
            s.sweepSettingF = 1;
            return true;
        case 9:
            s.sweepSettingG = 0;
            return true;
        case 10:
            return true;
        case 11:
            s.sweepSettingH = 0;
            return true;
        case 12:
            SetObjectSwitch(nullptr, true, 0);
            return true;
        default:
            return false;
    }
}

bool SweepInputHeld(int64_t frameNumber) {
    if (frameNumber <= 1) return false;
    const FrameState* state = GetFrameState();
    return state != nullptr && state->valueSlots[0].Get(kSweepInputKey, 0) != 0;
}

// The step number on screen for the frame; the text lives only for this frame's sweep work.
void DrawSweepStep() {
    char text[32];
    std::snprintf(text, sizeof(text), kSweepTextFormat, static_cast<int32_t>(g_loop.sweepStep));
    DebugDraw::Text(kSweepTextPosition, text, kSweepTextColour);
}

void RunDiagnosticSweep() {
    const int64_t n = GetFrameNumber();
    const bool held = SweepInputHeld(n);
    if (g_loop.sweepActive == 0) {
        if (!held) return;
        if (FrameRecord* previous = GetFrameRecord(n - 1)) WaitForCounter(&previous->jobCounter, 0, 0);
        g_loop.sweepStep = 0;
        g_loop.sweepFramesLeft = 0;
        g_loop.sweepActive = 1;
    }
    DrawSweepStep();
    g_loop.sweepFramesLeft -= 1;
    if (g_loop.sweepFramesLeft >= 0) return;
    g_loop.sweepFramesLeft = kSweepStepFrames;
    g_loop.sweepStep += 1;
    RestoreSweepDefaults();
    if (ApplySweepStep(g_loop.sweepStep)) return;
    g_loop.sweepStep = -1;
    g_loop.sweepActive = 0;
}

// ---- frame end ----

float FrameTarget() {
    const FramePacingSettings& pacing = GetFramePacingSettings();
    const AppState* app = App();
    const FrameState* state = GetFrameState();
    float target = 0.0f;
    // A cap of zero or below would ask for an endless frame; it counts as no cap.
    if (pacing.frameLimiterOn == 0) {
        target = kDefaultFrameTarget;
    } else if (app != nullptr && app->frameRateCapOn != 0) {
        target = app->frameRateCap > 0.0f ? kFrameLimiterUnit / app->frameRateCap : 0.0f;
    } else if (state != nullptr && state->rateLimitOn != 0) {
        target = state->rateLimit > 0.0f ? kFrameLimiterUnit / state->rateLimit : 0.0f;
    }
    if (pacing.displayActive != 0 && pacing.refreshFloorOn != 0) {
        const double floor = kFrameLimiterUnitD / GetRefreshRate();
        target = static_cast<float>(std::max(static_cast<double>(target), floor));
    }
    return target;
}

// Tests that run the program on a manual clock give every frame the same length.
float g_fixedFrameSeconds = 0.0f;

// A run given a frame step takes it for every frame; tests' fixed length comes first.
float FixedFrameSeconds() {
    return g_fixedFrameSeconds > 0.0f ? g_fixedFrameSeconds : EngineSettings::Current().frameSeconds;
}

void MeasureFrame() {
    const float fixed = FixedFrameSeconds();
    g_loop.frameSeconds =
        fixed > 0.0f ? fixed : TicksToSeconds(g_loop.frameEndTicks - g_loop.prevFrameEndTicks);
}

// A fixed frame length is the frame's length whatever the wall clock says: waiting for it
// would only slow the run.
void RateCap(float target) {
    if (FixedFrameSeconds() > 0.0f) return;
    if (!(target > 0.0f) || !(target > g_loop.frameSeconds)) return;
    g_loop.rateCapSpins++;
    do {
        g_loop.frameEndTicks = GetTicks();
        MeasureFrame();
        CpuPause();
    } while (target > g_loop.frameSeconds);
}

// The render side stamps these records as it goes; they are read as it writes them.
bool LatencyWaitDone(const FrameRecord* older, const FrameRecord* previous, uint64_t now, float limit2) {
    const uint64_t olderDone = older != nullptr ? LoadRenderStamp(older->renderDoneTicks) : 0;
    if (olderDone != 0 && TicksToSeconds(now - olderDone) >= limit2) return true;
    return previous == nullptr || LoadRenderStamp(previous->renderTakenTicks) == 0 ||
           LoadRenderStamp(previous->renderDoneTicks) != 0;
}

void LatencyWait() {
    const FramePacingSettings& pacing = GetFramePacingSettings();
    const int64_t n = GetFrameNumber();
    if (n < kLatencyWaitFirstFrame || pacing.latencyWaitOff != 0 || pacing.latencyWaitOn == 0) return;
    g_loop.latencyWaits++;
    const int64_t depth = FramePipelineDepth;
    const FrameRecord* older = GetFrameRecord(n - depth - 2);
    const FrameRecord* previous = GetFrameRecord(n - depth - 1);
    const FrameRecord* current = GetFrameRecord(n);
    const float limit1 = (kFrameLimiterUnit + pacing.latencyBudget) * kLatencyFrameFactor;
    const float limit2 = limit1 - pacing.latencyMargin * kLatencyMarginFactor;
    uint64_t now = GetTicks();
    while (TicksToSeconds(now - current->startTicks) < limit1) {
        if (LatencyWaitDone(older, previous, now, limit2)) break;
        SleepMs(1);
        now = GetTicks();
    }
    g_loop.frameEndTicks = GetTicks();
    MeasureFrame();
}

void AddFrameTimeTotals(bool stepping) {
    const uint32_t units = static_cast<uint32_t>(g_loop.frameSeconds * kFrameTimeUnitFactor);
    g_loop.frameTimeTotal += units;
    if (stepping) g_loop.runningFrameTimeTotal += units;
}

FrameRecord* CountedFrameRecord() {
    const FrameState* state = GetFrameState();
    return GetFrameRecord(state != nullptr ? static_cast<int64_t>(state->frameCounter) : GetFrameNumber());
}

void TurnOverPagedHeaps(bool paused) {
    const FrameState* state = GetFrameState();
    const uint64_t counter = state != nullptr ? state->frameCounter : static_cast<uint64_t>(GetFrameNumber());
    FrameRecord* record = CountedFrameRecord();
    for (int32_t id : kPagedFrameHeaps) {
        FrameRecord::RecordHeapUsage(HeapRegistry::Get(&id), 0, &record->heapStatistics);
    }
    for (int32_t id : kPagedFrameHeaps) HeapRegistry::EndFrame(&id, paused, counter + 1);
}

// ---- frame begin ----

void WarmUpRandom() {
    const uint32_t draws = RandomUInt() & 15;
    for (uint32_t i = 0; i < draws; ++i) {
        RandomUInt();
        RandomFloat01();
    }
}

void TakeReferenceTime() {
    const AppState* app = App();
    const FrameState* state = GetFrameState();
    if (state == nullptr) return;
    if (app == nullptr || app->activityCheckOff == 0) g_loop.referenceTime = state->referenceTimeSource;
}

void ShowDebugFlagText() {
    const AppState* app = App();
    const FrameState* state = GetFrameState();
    if (state == nullptr || (app != nullptr && app->debugTextSuppressed != 0)) return;
    if ((state->debugFlagWord & kDebugFlagMask) != kDebugFlagShown) return;
    char text[256] = {};
    const uint64_t frame = state->frameCounter;
    switch (state->debugFlagWord & 0xf) {
        case 1:
            std::snprintf(text, sizeof(text), "debug flags: world (frame %llu)", (unsigned long long)frame);
            break;
        case 8:
            std::snprintf(text, sizeof(text), "debug flags: render (frame %llu)", (unsigned long long)frame);
            break;
        case 2:
            std::snprintf(text, sizeof(text), "debug flags: input (frame %llu)", (unsigned long long)frame);
            break;
        default:
            break;
    }
    if (text[0] != '\0') LogToChannel(kDebugTextChannel, "%s", text);
}

}  // namespace

float TicksToSeconds(uint64_t ticks) {
    uint64_t frequency = GetTickFrequency();
    uint64_t whole = ticks / frequency;
    uint64_t remainder = ticks - whole * frequency;
    return static_cast<float>(remainder) / static_cast<float>(frequency) + static_cast<float>(whole);
}

void FrameJob(uint64_t frameRecord) {
    // Begun by a thread outside the pool, the frame goes over to a worker at once, where its phases
    // run: what the frame's begin writes is then in the cache of the core that reads it next.
    if (!JobSystem::IsWorkerThread()) {
        RunJobAndWait(&FrameJob, frameRecord, kFrameJobRunFlags);
        return;
    }
    FrameRecord* record = reinterpret_cast<FrameRecord*>(frameRecord);
    g_trace.count = 0;
    SetFrameMode(GetFrameModeObject(), FrameMode());
    FrameBracketService* bracket = FrameBracket();
    if (bracket != nullptr) FrameBracketService::Begin(bracket);
    // Phase word 0 covers the frame begin and the first phase; 1 is never written.
    AnnouncePhase(0, kPhaseJobFlags);
    SetCurrentFrameRecord(record);
    g_loop.inFrame = 1;
    record->startTicks = GetTicks();
    if (record->frameIndex == 0) {
        if (const FrameState* state = GetFrameState()) g_loop.referenceTime = state->referenceTimeSource;
    }
    if (g_loop.pendingViewRequest >= 0) {
        g_lastHandedViewRequest = g_loop.pendingViewRequest;
        g_loop.pendingViewRequest = -1;
    }
    MarkFrameStart(record);
    UpdateMeasurementMode();
    FrameBegin(g_loop.frameSeconds);
    // Jobs of the frame use entities they resolved without the world lock, so an entity one
    // of them destroys stays in memory until every job has ended.
    Entity::HoldDeletions();

    RunJobAndWait(&FramePhase1Job, 0, kPhaseJobFlags);
    RunPhase(2, &FramePhase2Job);
    RunPhase(3, &FramePhase3Job);
    RunPhase(4, &FramePhase4Job);
    JobCounter* asyncWork = nullptr;
    StartAsyncWork(&asyncWork);
    RunPhase(5, &FramePhase5Job);
    AnnouncePhase(6, 0);
    FramePhase6();
    WaitAndReleaseCounter(&asyncWork);
    RunPhase(7, &FramePhase7Job);
    Entity::DeleteHeld();  // every job of the frame has ended: the safe point

    AnnouncePhase(8, 0);
    if (FramePipelineDepth == 0) {
        const FrameState* state = GetFrameState();
        const int64_t frame =
            state != nullptr ? static_cast<int64_t>(state->frameCounter) : record->frameIndex;
        JobCounter* renderDone = GetRenderDoneCounter();
        WaitForCounter(&renderDone, -frame, 1);
        record->waitBeginTicks = record->renderWaitBeginTicks;
        record->waitEndTicks = record->renderWaitEndTicks;
    }
    RunDiagnosticSweep();
    FrameEnd();
    GetFrameMarkers()->Mark(record->frameId, kMarkFrameEnd);
    if (bracket != nullptr) FrameBracketService::End(bracket);
}

void FrameBegin(float) {
    if (FrameState* state = GetFrameState()) {
        FrameState::UpdateFrame(state, g_loop.frameSeconds);
        FrameState::UpdatePads(state);
    }
    WarmUpRandom();
    WorldControllerEntity::EnsureSpawned();
    // The controller lives outside the world's pool, so its update is run here, once a frame.
    WorldControllerEntity::UpdateSpawned();
    TakeReferenceTime();
    ShowDebugFlagText();
    if (FrameRecord* record = GetCurrentFrameRecord()) {
        record->settingsChanged = g_settingsGeneration != g_loop.lastSettingsGeneration;
    }
    g_loop.lastSettingsGeneration = g_settingsGeneration;
}

void FrameEnd() {
    const uint64_t t0 = GetTicks();
    g_loop.prevFrameEndTicks = g_loop.frameEndTicks;
    g_loop.frameEndTicks = GetTicks();
    const FrameState* state = GetFrameState();
    // Without a positive snap rate there is no grid: the remainder would throw the frame end
    // back to tick 0.
    const double snapRate = GetFramePacingSettings().snapRate;
    if (state != nullptr && state->snapFrameEnd != 0 && snapRate > 0.0) {
        const double period = static_cast<double>(GetTickFrequency()) / snapRate;
        g_loop.frameEndTicks -=
            static_cast<uint64_t>(std::fmod(static_cast<double>(g_loop.frameEndTicks), period));
    }
    MeasureFrame();
    const uint64_t capStart = g_loop.frameEndTicks;
    RateCap(FrameTarget());
    LatencyWait();
    const bool stepping = state != nullptr && state->frameStepSeconds != 0.0f;
    AddFrameTimeTotals(stepping);

    FrameRecord* counted = CountedFrameRecord();
    counted->endTicks = GetTicks();
    const float busy = TicksToSeconds(counted->endTicks - counted->startTicks) -
                       TicksToSeconds(counted->waitEndTicks - counted->waitBeginTicks) -
                       TicksToSeconds(g_loop.frameEndTicks - capStart);
    AppendSample(&g_frameSeries, busy);
    AppendEngineFrameSeries(counted, g_loop.prevFrameEndTicks);
    RecordFrameMemory(counted);
    SetCurrentFrameRecord(nullptr);
    g_loop.inFrame = 0;
    CheckAllHeaps();

    TurnOverPagedHeaps(!stepping);
    const float cost = TicksToSeconds(GetTicks() - t0) * kCostFactor;
    AppendSample(&g_costSeries, cost);
    EngineFrameEndStep();
}

void FrameAsyncJob(uint64_t) {
    const FrameState* state = GetFrameState();
    const bool stepping = state != nullptr && state->frameStepSeconds != 0.0f;
    if (stepping) StartFrameJob(&LateEngineWork, 0, &LateWorkCounter, false, kLateJobQueue);
    const AppState* app = App();
    if (app == nullptr || app->asyncDeviceStepsOff == 0) TracePlaceholderStep("async.deviceSteps");
    if (stepping) TracePlaceholderStep("async.timedStep");
}

FrameLoopGlobals& GetFrameLoopGlobals() {
    return g_loop;
}

const FramePhaseTrace& GetFramePhaseTrace() {
    return g_trace;
}

FloatRing* GetFrameSeriesA() {
    return &g_frameSeries;
}
FloatRing* GetCostSeriesA() {
    return &g_costSeries;
}
Mutex* GetStatisticsLock() {
    return &g_statisticsLock;
}

void BumpSettingsGeneration() {
    g_settingsGeneration++;
}

void SetPendingViewRequest(int32_t request) {
    g_loop.pendingViewRequest = request;
}

int32_t GetLastHandedViewRequest() {
    return g_lastHandedViewRequest;
}

void SetFixedFrameSecondsForTests(float seconds) {
    g_fixedFrameSeconds = seconds;
}

uint64_t RunTickCount() {
    if (!(FixedFrameSeconds() > 0.0f)) return GetTicks();
    const auto* clock = ServiceLocator::GetAs<FrameState>(kFrameStateServiceId);
    if (clock == nullptr || clock->realTime < 0) return 0;
    // Whole seconds and the 32-bit fraction apart, so neither product overflows.
    const auto elapsed = static_cast<uint64_t>(clock->realTime);
    const uint64_t frequency = GetTickFrequency();
    return (elapsed >> 32) * frequency + (((elapsed & 0xffffffffu) * frequency) >> 32);
}

void ResetFrameLoop() {
    g_fixedFrameSeconds = 0.0f;
    ResetFrameHandOver();
    ResetFrameStatisticsSeries();
    g_loop = {};
    g_trace = {};
    g_frameSeries = {0, 0, 0, g_frameItems, kFrameSeriesCapacity};
    g_costSeries = {0, 0, 0, g_costItems, kFrameSeriesCapacity};
    g_settingsGeneration = 0;
    g_lastHandedViewRequest = -1;
}
