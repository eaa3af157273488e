/*
 * Runs one stage of the frame through FramePhase4Job, which calls the helper steps in a fixed
 * order. Two conditions worked out at its start steer those helpers: whether the frame advances
 * time, and whether the late work is asynchronous. The two engine jobs and the preset hand-off are
 * waited for before the stage returns, while the early per-view job and the late engine work
 * report through shared counters that outlive it. The event service steps last, once the preset
 * hand-off has been waited for.
 */
#include <algorithm>
#include <bit>

#include "app/frame/frame_trace.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/render_views.h"
#include "app/frame/world_jobs.h"
#include "app/render/query_batch.h"
#include "debug/debug_menu_builders.h"
#include "engine/camera/camera_system.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/render/frame.h"
#include "engine/render/frame_objects.h"
#include "engine/script/startup_script.h"
#include "engine/startup/engine_main.h"
#include "engine/world/entity_state.h"
#include "entities/appstate/app_state.h"
#include "entities/types/local_player_instance.h"
#include "events/event_service.h"
#include "gameplay/timed_requests.h"
#include "options/frame_state.h"
#include "options/option_steps.h"
#include "options/unlock_state.h"

namespace {

constexpr int32_t kStatisticsLogLevel = 2;
constexpr int32_t kPoolSlots = 128;
// A pool's line shows its occupancy as a percentage of its 128 slots.
constexpr float kPoolCountScale = 1.0f;
constexpr float kPoolCountCap = 128.0f;
// Turns a slot count into a percentage: 64 occupied slots give 64 * 100 / 128 = 50.0, and the cap
// of 128 keeps the result at 100 or below.
constexpr float kPoolPercentScale = 100.0f / 128.0f;

void LogPoolStatistics() {
    const FramePhaseGlobals& globals = GetFramePhaseGlobals();
    Log::Begin(kStatisticsLogLevel);
    Log::Printf("pool statistics");
    for (const auto& words : globals.statisticsPools) {
        // Each set bit is one occupied slot, so the pool's count is the sum of the bits in its two
        // words.
        const int32_t count = std::popcount(words[0]) + std::popcount(words[1]);
        const float percent =
            std::min(static_cast<float>(count) * kPoolCountScale, kPoolCountCap) * kPoolPercentScale;
        Log::Begin(kStatisticsLogLevel);
        Log::Printf("pool %5.1f%% %d of %d", static_cast<double>(percent), count, kPoolSlots);
    }
    Log::Begin(kStatisticsLogLevel);
    Log::Printf("end of pool statistics");
}

// The engine request runs only when enabled and while neither the render interface nor
// service 0 holds it back; headless, both of the engine object's tests let it through.
void EngineRequestStep(const AppState* app) {
    if (app == nullptr || app->requestEnable == 0) return;
    TraceFrameStep("4.engineRequest");
    EngineRequestCall(0, 1);
}

}  // namespace

void LateEngineWork(uint64_t) {
    LateEngineUpdate(0);
}

// The job argument selects the update: RunPhaseFourEngineJobs starts this body twice, with 0 and
// with 1, so both updates can run side by side.
void PhaseFourEngineJob(uint64_t which) {
    PhaseFourEngineUpdate(static_cast<int32_t>(which));
}

void PerViewEarlyJob(uint64_t) {
    // Both player records are tried whatever the view count is, and a missing record is skipped;
    // the camera loop below follows the view count instead.
    for (int32_t i = 0; i < 2; ++i) {
        if (ViewPlayerRecord* player = GetViewPlayerRecord(i)) player->subObjectSteps++;
    }
    for (int32_t i = 0; i < FrameViewCount(); ++i) {
        const EngineCameraObject* camera = GetViewCamera(i);
        if (camera == nullptr || camera->inMainList == 0) continue;
        // In engine mode just the cameras holding the main camera value are counted; otherwise
        // every camera in the main list is.
        if (EngineModeFlag != 0 && camera->value != kMainCameraValue) continue;
        // The view count may exceed the slots of cameraSteps, so the index is checked before it is
        // used.
        if (i < kEngineViewSlots) GetEngineFrameObjects()->cameraSteps[i]++;
    }
}

namespace {

// With the application state's switch, the preset hand-off runs here beside the phase's jobs.
void StartPresetHandOff(const AppState* app, JobCounter** presetJob) {
    // When the switch is off the caller's counter stays null, and FramePhase4Job still passes it
    // to the wait near its end.
    if (app == nullptr || app->presetJobInPhase4 == 0) return;
    TraceFrameStep("4.service11Step");
    StepEffectService();
    StartNamedFrameJob("presetJob", &PresetHandOffJob, 0, presetJob, true);
}

// Starts both updates before waiting for either, so they can overlap; the statistics are logged
// after both waits.
void RunPhaseFourEngineJobs() {
    JobCounter* first = nullptr;
    JobCounter* second = nullptr;
    StartNamedFrameJob("phase4JobA", &PhaseFourEngineJob, 0, &first, true);
    StartNamedFrameJob("phase4JobB", &PhaseFourEngineJob, 1, &second, true);
    WaitFrameCounter("phase4JobA", &first);
    WaitFrameCounter("phase4JobB", &second);
    if (GetFramePhaseGlobals().poolStatisticsFlag != 0) LogPoolStatistics();
}

void SubmitQueryBatch() {
    SetUpRenderViews(nullptr);
    // The entity follow-up work has to finish before the batch is submitted, or the submission
    // could run alongside it.
    WaitFrameCounter("EntityFollowUpCounter", &EntityFollowUpCounter);
    TraceFrameStep("4.queryBatch");
    QueryBatch::Submit(GetQueryBatch(), GetCurrentFrameRecord(), 0);
    TracePlaceholderStep("4.engineStep");
}

void ApplyOptionsAndStartLateWork(bool lateWorkAsync, bool stepping) {
    TraceFrameStep("4.gameOptions");
    ApplyGameOptions(GetGameOptionsRecord());
    TraceFrameStep("4.unlockState");
    GlobalUnlockState.Update();
    // Started here when the late work is not asynchronous and the frame advances time. Nothing in
    // this stage waits for LateWorkCounter, so the work may still be running when the stage
    // returns.
    if (!lateWorkAsync && stepping)
        StartNamedFrameJob("LateWorkCounter", &LateEngineWork, 0, &LateWorkCounter, true, kLateJobQueue);
}

void RunPlayerAndEventLateSteps(const AppState* app, bool lateWorkAsync, bool stepping) {
    for (int32_t i = 0; i < FrameViewCount(); ++i) {
        if (GetViewPlayerRecord(i) == nullptr) continue;
        TraceFrameStep("4.playerStep");
        LocalPlayerInstances::Step(static_cast<uint32_t>(i));
    }
    if (!lateWorkAsync) {
        if (app == nullptr || app->skipViewDistanceUpdate == 0) TracePlaceholderStep("4.viewDistances");
        if (stepping) TracePlaceholderStep("4.timedStep");
    }
}

void RunRequestAndDeveloperSteps(const AppState* app, bool lateWorkAsync, bool stepping) {
    TraceFrameStep("4.engineSteps");
    EngineRequestStep(app);
    // Without a frame state neither the script nor the cameras run this frame, since both take
    // their frame number from it.
    if (const FrameState* clock = GetFrameState()) {
        StartupScript::RunFrame(clock->frameCounter);
        // The views' cameras take the requests the script made this frame.
        CameraSystem::RunFrame(static_cast<int64_t>(clock->frameCounter));
    }
    TracePlaceholderStep("4.engineSteps");
    if (!lateWorkAsync) TracePlaceholderStep("4.engineArray");
    if (IsEngineModeOn(0)) {
        TraceFrameStep("4.developerMenu");
        DeveloperMenuFrameStep();
    }
    TracePlaceholderStep("4.engineSteps");
    if (stepping) {
        TraceFrameStep("4.timedRequests");
        TimedRequestStep();
    }
    TracePlaceholderStep("4.engineSteps");
}

}  // namespace

void FramePhase4Job(uint64_t) {
    const AppState* app = AppState::Get();
    const FrameState* state = GetFrameState();
    // A missing frame state counts as not stepping, just like a step of exactly 0 seconds, and so
    // holds back the early job, the late work and the timed requests.
    const bool stepping = state != nullptr && state->frameStepSeconds != 0.0f;
    const bool lateWorkAsync = app != nullptr && app->LateWorkAsync() != 0;

    // Started first and not waited for here: phase 5 waits for Phase4EarlyCounter just before its
    // danger trigger, so the job may overlap everything in between.
    if (stepping)
        StartNamedFrameJob("Phase4EarlyCounter", &PerViewEarlyJob, 0, &Phase4EarlyCounter, true,
                           kLateJobQueue);
    JobCounter* presetJob = nullptr;
    StartPresetHandOff(app, &presetJob);
    RunPhaseFourEngineJobs();
    SubmitQueryBatch();
    ApplyOptionsAndStartLateWork(lateWorkAsync, stepping);
    RunPlayerAndEventLateSteps(app, lateWorkAsync, stepping);
    RunRequestAndDeveloperSteps(app, lateWorkAsync, stepping);
    TraceFrameStep("4.end");
    // The counter is a local, so the wait has to come before this function returns.
    WaitFrameCounter("presetJob", &presetJob);
    TraceFrameStep("4.eventService");
    EventService::FrameStep();
}
