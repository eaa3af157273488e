/*
 * Runs the second phase of a frame: simulation stages 0 to 8 in order, with jobs started and
 * joined between them. RunStage gives each stage the same shape and leaves the differences to
 * StageFiveWork and StageEndStep. The world update from phase 1 is joined between stages 4 and 5,
 * and the entity, player and engine work follows stage 5. Job counters are shared with the other
 * phases, so where a counter is set or waited for decides what may overlap.
 */
#include "app/frame/frame_trace.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"
#include "character/character_fwd.h"
#include "character/class/entity_controller.h"
#include "engine/animation/clip_events.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/jobs/jobs.h"
#include "engine/render/frame_objects.h"
#include "engine/spatial/physics_service.h"
#include "engine/spatial/simulation.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"
#include "targeting/pointquery/dynamic_point_pool.h"
#include "targeting/target_requests.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kEngineModeValueWithoutGate = 6;

// Indexed by stage. If the stage count grows beyond these names, the added entries are null and
// would be passed to the trace.
const char* const kStageBeginSteps[kSimulationStageCount] = {"2.stage0", "2.stage1", "2.stage2",
                                                             "2.stage3", "2.stage4", "2.stage5",
                                                             "2.stage6", "2.stage7", "2.stage8"};

// Takes a pointer to the member so that one helper reads any byte switch; without an application
// state it reads as off.
bool Switch(uint8_t AppState::*field) {
    const AppState* app = AppState::Get();
    return app != nullptr && app->*field != 0;
}

bool Stepping() {
    const FrameState* state = GetFrameState();
    // A step of exactly 0 means the clock stands still, and a missing frame state counts the same.
    return state != nullptr && state->frameStepSeconds != 0.0f;
}

// The stage-5 engine step is held back only in the engine mode, outside engine state 6,
// while the engine's own test is false.
void GatedStageStep() {
    const EngineModeState* mode = GetEngineModeState();
    // With the flag set and the test at 0, mode value 5 holds the step back and 6 lets it through.
    // The mode record is read only when the flag is set.
    if (EngineModeFlag != 0 && mode->modeValue != kEngineModeValueWithoutGate && mode->stageStepTest == 0)
        return;
    TracePlaceholderStep("2.gatedStageStep");
}

void RunEffectServiceStep() {
    TraceFrameStep("2.service11Step");
    StepEffectService();
}

void StageFiveTail() {
    TracePlaceholderStep("2.stage5.tail");
    // Between the tail's engine steps and the views': the views see this frame's concealment.
    TraceFrameStep("2.stage5.concealment");
    WorldEntityManager::UpdateAllConcealment();
    for (int32_t i = 0; i < FrameViewCount(); ++i) TracePlaceholderStep("2.stage5.viewSteps");
}

// Every stage in the same shape: begin, the stage runner, its own step, end, the end step.
void RunStage(int32_t stage) {
    // Without a simulation the stage's jobs and end step still run, but the end value is 0, so the
    // work that depends on it is skipped.
    Simulation* simulation = GetSimulation();
    TraceFrameStep(kStageBeginSteps[stage]);
    if (simulation != nullptr) simulation->BeginStage(stage);
    // The physics step of the frame: every body placed, before the broad phase reads them.
    if (stage == kBroadPhaseStage)
        if (PhysicsService* physics = GetPhysicsService())
            PhysicsService::RunStepCallbacks(physics, GetFrameDeltaTime());
    // The early engine job from phase 1 has to be finished before this stage's jobs start.
    if (stage == 2) WaitFrameCounter("EarlyEngineCounter", &EarlyEngineCounter);
    RunStageJobs(stage);
    // The window opens after the jobs of stage 3 and closes after those of stage 5. It is closed
    // before StageEndStep, so the window step is held back at the end of stages 3 and 4 and runs
    // again at the end of 5.
    if (simulation != nullptr && stage == 3) simulation->inStageWindow = 1;
    if (simulation != nullptr && stage == 5) simulation->inStageWindow = 0;
    StageFiveWork(stage);
    const float endValue = simulation != nullptr ? simulation->EndStage(stage) : 0.0f;
    StageEndStep(stage, endValue);
    // Reset last, so the end step still sees the cursor as the stage left it.
    if (SimulationWorld* world = GetSimulationWorld()) world->stageCursor = -1;
}

void SignalStep() {
    EngineSignalObject* signal = GetEngineSignalObject();
    if (signal == nullptr) return;
    TraceFrameStep("2.signal");
    RetainEngineObject(signal);
    SpinLock::Lock(&signal->lock, JobSystem::IsWorkerThread() ? 0 : 1);
    // The flag is written and the waiter count read under one hold of the lock, so no other holder
    // can come between them.
    signal->signalled = 1;
    if (signal->waiterCount == 0) SignalEngineObject(signal, 1);
    SpinLock::Unlock(&signal->lock);
}

}  // namespace

// Stages 3 and 5 are the ones RunStagesZeroToFour starts prerequisite jobs for; null means the
// stage has none.
JobCounter** StagePrerequisiteCounter(int32_t stage) {
    if (stage == 3) return &StageThreeCounter;
    if (stage == 5) return &StageFiveCounter;
    return nullptr;
}

void StageFiveWork(int32_t stage) {
    // RunStage calls this for every stage, between the stage's jobs and its EndStage.
    if (stage != 5) return;
    TracePlaceholderStep("2.stage5.work");
    GatedStageStep();
    TracePlaceholderStep("2.stage5.engineObjectStep");
    TraceFrameStep("2.stateStream");
    if (WorldEntityManager* manager = GetWorldEntityManager())
        WorldEntityManager::KickStateStreamJob(manager);
    // Joined by the join job below and waited for in phase 7.
    EngineStageCounter = KickEngineStageWork();
}

// Stages 3, 4 and 5 make the engine's end call with 0, 1 and 2, but only for a positive end value.
// The tail of stage 5 and the work of stages 6 and 7 do not depend on that value.
void StageEndStep(int32_t stage, float endValue) {
    switch (stage) {
        case 2:
            if (endValue > 0.0f) TracePlaceholderStep("2.stage2.end");
            break;
        case 3:
            if (endValue > 0.0f) EngineStageEndCall(0);
            break;
        case 4:
            if (endValue > 0.0f) EngineStageEndCall(1);
            break;
        case 5:
            if (endValue > 0.0f) {
                TraceFrameStep("2.stage5.end");
                EngineStageEndCall(2);
            }
            StageFiveTail();
            break;
        case 6:
            if (GetPlayerCharacter() != nullptr) TracePlaceholderStep("2.stage6.player");
            break;
        case 7:
            RunEffectServiceStep();
            break;
        default:
            break;
    }
    const Simulation* simulation = GetSimulation();
    if (simulation == nullptr || simulation->inStageWindow == 0) EngineStageWindowStep();
}

void RunSimulationStage(int32_t stage) {
    // The stage indexes the table of step names, so a number outside it must be stopped here.
    if (stage < 0 || stage >= kSimulationStageCount) return;
    RunStage(stage);
}

void StageHookEntityTick(uint64_t) {
    // When the switch is off, phase 3 handles the entity tick instead; it reads the same switch.
    if (Switch(&AppState::tickEntitiesInPhase2))
        StartNamedFrameJob("EntityTickCounter", &TickAllEntitiesJob, 0, &EntityTickCounter, true);
}

void StageHookCharacterPass(uint64_t) {
    if (Switch(&AppState::characterPassInPhase2)) StartPhaseCharacterPass();
}

void StartPhaseCharacterPass() {
    // If the counter is already set, the call still goes on to StartCharacterPass but reports no
    // new start.
    if (CharacterPassCounter == nullptr) TraceFrameStep("start CharacterPassCounter");
    StartCharacterPass();
}

void StageHookClassWalk(uint64_t) {
    // The phase's class walk: the world's presentation gather on service 16.
    TraceFrameStep("2.classWalk");
    WorldEntityManager::GatherPresentation();
}

namespace {

void RunStagesZeroToFour() {
    JobCounter* playerJob = nullptr;
    // Overlaps stages 0 to 3 and is joined before stage 4. The counter is local, so that wait
    // cannot move out of this function.
    StartNamedFrameJob("playerJob", &PlayerCharacterJob, 5, &playerJob, true);
    RunStage(0);
    // Started two stages early, so the preparation for stage 3 runs beside stages 1 and 2. The one
    // for stage 5 likewise overlaps stage 4 and the end of the world update.
    StartNamedFrameJob("StageThreeCounter", &StagePrerequisiteJob, 3, &StageThreeCounter, true);
    RunStage(1);
    RunSimulationStage(2);
    TracePlaceholderStep("2.engineSteps");
    RunStage(3);
    StartNamedFrameJob("StageFiveCounter", &StagePrerequisiteJob, 5, &StageFiveCounter, true);
    WaitFrameCounter("playerJob", &playerJob);
    RunStage(4);
}

// The world update started in phase 1 ends here at the latest.
void FinishWorldUpdate() {
    WaitFrameCounter("WorldUpdateCounter", &WorldUpdateCounter);
    // Clips raise their named events once the world has moved their entities.
    ClipEvents::Step(GetFrameDeltaTime());
    for (int32_t i = 0; i < FrameViewCount(); ++i) {
        if (GetViewPlayerRecord(i) != nullptr) TracePlaceholderStep("2.playerCallbacks");
    }
    SignalStep();
}

void ExpireTargetRequestsOutsideEngineMode() {
    // Requests do not expire while the engine mode is on; the dynamic points below follow the same
    // rule.
    if (EngineModeFlag != 0) return;
    TraceFrameStep("2.targetRequests");
    ExpireTargetRequests(GetTargetRequestRecord());
}

void ExpireDynamicPointsOutsideEngineMode() {
    if (EngineModeFlag != 0) return;
    DynamicPointPool::ExpireStale(GetDynamicPointPool());
}

void KickWorldPhaseTwoJobs() {
    TracePlaceholderStep("2.engineObjectSteps");
    TraceFrameStep("2.phase2Jobs");
    if (WorldEntityManager* manager = GetWorldEntityManager()) WorldEntityManager::KickPhase2Jobs(manager);
}

void StepPlayerCharacter() {
    WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return;
    TraceFrameStep("2.playerPhaseStep");
    const Character* character = CastToCharacter(player);
    if (EntityController* controller = EntityControllerOf(character)) controller->PhaseStep();
    // Marks the update of the player's second component, made only while the clock steps.
    if (Stepping()) TracePlaceholderStep("2.playerComponentUpdate");
}

void StartEngineAndPostStageWork() {
    TraceFrameStep("2.engineWork");
    StartEngineFrameWork(&EngineWorkCounter);
    TracePlaceholderStep("2.engineObjectStep");
    StartNamedFrameJob("PostStageCounter", &PostStageJob, 0, &PostStageCounter, true, kLateJobQueue);
    // The join lists the counters as they stand now, so it must come after the post-stage job is
    // started and after stage 5 has set EngineStageCounter. Waiting for the join then covers both.
    StartNamedFrameJob("StageJoinCounter", &EmptyJoinJob, 0, &StageJoinCounter, true, kFrameJobQueue,
                       {PostStageCounter, EngineStageCounter});
}

void RunStagesSixToEight() {
    TracePlaceholderStep("2.countersStep");
    GatedStageStep();
    RunStage(6);
    TracePlaceholderStep("2.service19Step");
    // Ticking starts only after stage 6 and may overlap stages 7 and 8; the character pass starts
    // one stage later.
    StageHookEntityTick(0);
    RunStage(7);
    StageHookCharacterPass(0);
    TracePlaceholderStep("2.engineStep");
    RunStage(8);
    TracePlaceholderStep("2.engineStep");
}

}  // namespace

// The order carries the dependencies: stage 5 needs the world update finished, and the join job
// needs the counter that stage 5 sets. Post-stage work and the character pass are not waited for
// here.
void FramePhase2Job(uint64_t) {
    TracePlaceholderStep("2.service19Step");
    RunStagesZeroToFour();
    FinishWorldUpdate();
    RunStage(5);
    ExpireTargetRequestsOutsideEngineMode();
    ExpireDynamicPointsOutsideEngineMode();
    StageHookClassWalk(0);
    KickWorldPhaseTwoJobs();
    StepPlayerCharacter();
    StartEngineAndPostStageWork();
    RunStagesSixToEight();
    // Entity ticking started after stage 6 ends with this phase, so phase 3 does not run beside
    // it.
    WaitFrameCounter("EntityTickCounter", &EntityTickCounter);
}
