/*
 * Runs phase 7 of a frame as one job: it first waits for the work of earlier phases, then mixes
 * direct steps with jobs that it starts and joins itself. FramePhase7Job reads the clock and hands
 * the step and the frame counter down, so the helpers agree on one frame. FrameWorkCounter ties
 * the helpers together: the late world pass counts it down, and both the pending actions and
 * WaitFrameWork wait for the value it reaches. The calls in FramePhase7Job therefore cannot be
 * reordered freely.
 */
#include "app/character_reads.h"
#include "app/frame/frame_job.h"
#include "app/frame/frame_trace.h"
#include "app/frame/phase_7_jobs.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "character/character_fwd.h"
#include "debug/gameplay_debug_menu.h"
#include "engine/actors/frame_relations.h"
#include "engine/jobs/jobs.h"
#include "engine/render/frame.h"
#include "engine/script/rpc_endpoint.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "events/event_requests.h"
#include "families/entity/family_a_registry.h"
#include "options/frame_state.h"
#include "options/player_slot_frame.h"
#include "options/sphere_volumes.h"
#include "platform/lighting/device_output_set.h"
#include "platform/lighting_core.h"
#include "platform/platform_services.h"
#include "world/threat_feedback.h"

namespace {

constexpr uint64_t kFileStorageFrameBudget = 0x1e00000;

Character* PlayerCharacter() {
    return CastToCharacter(GetPlayerCharacter());
}

// Service 3 reads at most 30 MB a frame while the limiter is on and streaming is not busy.
void SetStorageBudget() {
    const bool limited =
        GetFramePacingSettings().frameLimiterOn != 0 && GetEngineFrameInputs()->storageBusy == 0;
    // One of the two values is written on every call, so a limit set in an earlier frame does not
    // outlast the condition that asked for it.
    StorageBudget::Set(limited ? kFileStorageFrameBudget : StorageBudget::kNoLimit);
    StorageBudget::FrameStep();
}

// The late world pass starts once the previous frame's has counted itself done on the frame's
// engine work counter, and counts itself done there in turn.
void StartLateWorldPass(uint64_t frameCounter) {
    // This must come before StartPendingActions, which uses FrameWorkCounter directly and relies
    // on it having been made here.
    JobCounter** work = PrepareFrameWorkCounter(frameCounter);
    TraceFrameStep("start LateWorldPassJob");
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &LateWorldPassFrameJob, 0);
    SetJobFlagBit(&descriptor);
    descriptor.mode |= kJobModeWaitValue;
    // For frame 100 the job waits for -99, the value the counter is brought to above. The pass
    // then takes it to -100, which the pending actions and WaitFrameWork wait for.
    AddJobPrerequisite(&descriptor, *work, 1 - static_cast<int64_t>(frameCounter));
    // No counter is asked for here, because the end of the pass shows on FrameWorkCounter.
    KickJob(&descriptor, 1, nullptr, kFrameJobQueue, FrameJobWorkers(), 1);
}

// The job has two prerequisites, the late position pass of this frame and FrameWorkCounter at
// minus the frame counter, so the world manager is stepped only after both passes have ended. The
// position pass must already have been started, or there is no counter to pass in.
void StartPendingActions(JobCounter* latePositionPass, uint64_t frameCounter, JobCounter** counter) {
    TraceFrameStep("start PendingActionsJob");
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &PendingActionsJob, 0);
    SetJobFlagBit(&descriptor);
    AddJobPrerequisite(&descriptor, latePositionPass);
    AddJobPrerequisite(&descriptor, FrameWorkCounter, -static_cast<int64_t>(frameCounter));
    descriptor.mode = (descriptor.mode | kJobModeWaitValue) & ~uint32_t{0x8};
    KickJob(&descriptor, 1, counter, kFrameJobQueue, kAllWorkers, 1);
}

// Without a player character the caller's key is left as it was, which is 0 in
// PostPlayerTargetChanges.
void PlayerTargetChange(uint64_t* target) {
    Character* player = PlayerCharacter();
    if (player == nullptr) return;
    TraceFrameStep("7.playerController");
    *target = CurrentTargetKeyOf(player);
    PostTargetChange(player, *target);
}

// After the list step the target may have moved on again; a return to a key already posted
// posts nothing.
void PlayerTargetRecheck(uint64_t target) {
    Character* player = PlayerCharacter();
    if (player == nullptr) return;
    const uint64_t again = CurrentTargetKeyOf(player);
    if (again != target) PostTargetChange(player, again);
}

void FrameRequest(const FrameState* clock) {
    FrameStateBlock* block = GetFrameStateBlock();
    FrameRequestRecord request;
    // Without a clock the frame number is 0, which divides evenly by the idle interval, so an idle
    // block still gets its idle budget.
    BuildFrameRequest(&request, *block, clock != nullptr ? clock->frameCounter : 0);
    TraceFrameStep("7.relationSync");
    SyncRelationTable(GetRelationSyncTarget(), GetEngineFrameInputs()->relationSelector);
    TraceFrameStep("7.frameRequest");
    // A missing clock or a step of exactly 0 counts as paused too. The request is built and
    // submitted either way, and only the flag differs.
    const bool paused =
        GetEngineFrameInputs()->paused != 0 || clock == nullptr || clock->frameStepSeconds == 0.0f;
    SubmitFrameRequest(block, request, paused);
}

}  // namespace

namespace {

// This runs before everything else in the phase, so the steps after it find the stage work, the
// character pass and the event flush ended.
void DrainEarlierPhases() {
    TraceFrameStep("7.clockSteps");
    DrainFrameCounters();
    ReleaseEventFlush();
}

void KickThreatFeedback() {
    TraceFrameStep("7.threatKick");
    // The matching wait is in RunLateServiceSteps, so this job may still be running during all the
    // steps in between.
    ThreatFeedback::KickJob(ThreatFeedback::GetRecord());
    TracePlaceholderStep("7.engineObjectStep");
}

void WaitPhaseThreeAndLateWork() {
    WaitFrameCounter("Phase3CounterA", &Phase3CounterA);
    WaitFrameCounter("Phase3CounterB", &Phase3CounterB);
    TracePlaceholderStep("7.service11Step");
    WaitFrameCounter("LateWorkCounter", &LateWorkCounter);
}

void StepPlayerSlots() {
    if (EngineModeFlag != 0) TracePlaceholderStep("7.windowStep");
    TracePlaceholderStep("7.engineSteps");
    TraceFrameStep("7.playerSlots");
    PlayerSlots::FrameStep(GetPlayerSlotFrameRecord());
    TracePlaceholderStep("7.serviceSteps");
}

// The target is tested again after the engine's list step, which may change it.
void PostPlayerTargetChanges() {
    uint64_t target = 0;
    PlayerTargetChange(&target);
    // Name requests made during service 19's list step wait for the event service's next frame.
    NameRequestDeferral = 1;
    TracePlaceholderStep("7.listStep");
    NameRequestDeferral = 0;
    PlayerTargetRecheck(target);
    TracePlaceholderStep("7.lateServiceSteps");
}

void RunLateStepsBesideTheEngine(const AppState* app) {
    JobCounter* lateSteps = nullptr;
    StartNamedFrameJob("LateStepsEngineJob", &LateStepsEngineJob, 0, &lateSteps, true);
    TracePlaceholderStep("7.viewLateSteps");
    if (app != nullptr && app->timeScaleSync != 0) TracePlaceholderStep("7.service7Step");
    TracePlaceholderStep("7.service6Step");
    TraceFrameStep("7.storageBudget");
    SetStorageBudget();
    TraceFrameStep("7.lightingSync");
    LightingDevices::Sync(GetLightingCore());
    // The counter is local to this function, so the job has to be waited for and its counter
    // released before returning. The steps above run beside it.
    WaitFrameCounter("LateStepsEngineJob", &lateSteps);
    if (EngineModeFlag != 0) TracePlaceholderStep("7.engineModeStep");
}

void UpdateFrameStateBlock(const FrameState* clock) {
    TraceFrameStep("7.status");
    FrameStateBlock* block = GetFrameStateBlock();
    FillFrameStatus(block);
    TraceFrameStep("7.heldStates");
    const EngineFrameInputs* inputs = GetEngineFrameInputs();
    // The clock's step is kept in its own units and is turned into seconds here. With no clock the
    // step is 0, so a state that is held keeps its time without growing.
    const float frameSeconds =
        clock != nullptr ? static_cast<float>(clock->timeStep) * kTimeStepToSeconds : 0.0f;
    UpdateHeldStates(block, inputs->heldTestA, inputs->heldTestB, frameSeconds);
}

void RunLatePasses(float stepSeconds, uint64_t fc) {
    JobCounter* focus = nullptr;
    // The late passes run the entities' own code, which may wait for one another's progress.
    StartNamedFrameJob("FocusEntityJob", &FocusEntityJob, 0, &focus, true, kFrameJobQueue, {}, kAllWorkers);
    TracePlaceholderStep("7.viewControllers");
    TraceFrameStep("7.service5Step");
    LatchServiceFlag();

    JobCounter* timeStep = nullptr;
    // On a paused frame the job is not started and its counter stays null, which the wait further
    // down passes over.
    if (stepSeconds != 0.0f) StartNamedFrameJob("TimeStepEngineJob", &TimeStepEngineJob, 0, &timeStep, false);
    TraceFrameStep("7.familyAMarkers");
    FamilyARegistry::Update(GetFamilyARegistry());

    JobCounter* latePositions = nullptr;
    JobCounter* pendingActions = nullptr;
    StartNamedFrameJob("LateWorldPositionPass", &LateWorldPositionPass, 0, &latePositions, true,
                       kFrameJobQueue, {}, kAllWorkers);
    // This follows the start of the position pass because it takes that pass's counter as a
    // prerequisite.
    StartPendingActions(latePositions, fc, &pendingActions);

    WaitFrameCounter("TimeStepEngineJob", &timeStep);
    TracePlaceholderStep("7.engineStep");
    WaitFrameCounter("FocusEntityJob", &focus);
    // The pending actions job names the position pass's counter as a prerequisite, so it is waited
    // for before that counter is released on the next line.
    WaitFrameCounter("PendingActionsJob", &pendingActions);
    WaitFrameCounter("LateWorldPositionPass", &latePositions);
}

void WaitFrameWork(uint64_t fc) {
    TraceFrameStep("7.frameWork");
    // Frame 100 waits for -100. The counter is waited for but not released, since
    // PrepareFrameWorkCounter uses the same one again next frame, and this wait makes sure no pass
    // is still counting on it by then.
    WaitForCounter(&FrameWorkCounter, -static_cast<int64_t>(fc), 1);
    TracePlaceholderStep("7.engineSteps");
    TracePlaceholderStep("7.renderSteps");
}

void RunLateServiceSteps(float stepSeconds) {
    Character* player = PlayerCharacter();
    if (player != nullptr && stepSeconds != 0.0f) TracePlaceholderStep("7.playerBehaviour");
    TraceFrameStep("7.threatWait");
    // Joins the job started in KickThreatFeedback, before the late services below are stepped.
    ThreatFeedback::WaitJob(ThreatFeedback::GetRecord());
    TraceFrameStep("7.lateServiceSteps");
    GameplayDebugMenu::FrameStep(AppState::Get());
    TraceFrameStep("7.achievements");
    AchievementTracker::FrameStep(GetAchievementTracker());
    TraceFrameStep("7.lighting");
    // The option is applied to the set first, so the update that follows already works with it.
    DeviceOutputSet::SyncWithOption(GetDeviceOutputSet(), GetLightingSyncState());
    DeviceOutputSet::UpdateAll(GetDeviceOutputSet());
    TraceFrameStep("7.developerRequests");
    RpcEndpoint::Serve();
    SphereVolumeSet::Prune(GetSphereVolumeSet());
}

void RunDebugFlagSteps(const FrameState* clock) {
    const uint64_t debugFlags = clock != nullptr ? clock->debugFlagWord : 0;
    // The two bits are tested separately: a word of 3 runs both steps, first -1 and then 1.
    if ((debugFlags & 0x1) != 0) TracePlaceholderStep("7.debugStep -1");
    if ((debugFlags & 0x2) != 0) TracePlaceholderStep("7.debugStep 1");
}

}  // namespace

void FramePhase7Job(uint64_t) {
    FrameState* clock = GetFrameState();
    const AppState* app = AppState::Get();
    const float stepSeconds = clock != nullptr ? clock->frameStepSeconds : 0.0f;

    DrainEarlierPhases();
    // The counter is read once and handed to each helper that starts or waits for frame work, so
    // their targets match. With no clock it is 0: the late pass then waits for 1 and ends at 0.
    const uint64_t fc = clock != nullptr ? clock->frameCounter : 0;
    KickThreatFeedback();
    WaitPhaseThreeAndLateWork();
    StepPlayerSlots();
    PostPlayerTargetChanges();
    RunLateStepsBesideTheEngine(app);
    StartLateWorldPass(fc);
    // The status bytes are filled before FrameRequest, which builds its budget from them.
    UpdateFrameStateBlock(clock);
    FrameRequest(clock);
    RunLatePasses(stepSeconds, fc);
    WaitFrameWork(fc);
    ReportEngineSlots();
    RunLateServiceSteps(stepSeconds);
    RunDebugFlagSteps(clock);
    TraceFrameStep("7.end");
}
