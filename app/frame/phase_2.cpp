#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"
#include "engine/simulation.h"
#include "entities/appstate/app_state.h"

namespace {

// Runs stage k in its common shape; `afterRunner` is the stage's own step before its end.
void RunStage(int32_t stage, void (*afterRunner)(Simulation*) = nullptr) {
    if (stage == 2) WaitAndReleaseCounter(&EarlyEngineCounter);
    Simulation* simulation = GetSimulation();
    SimulationWorld* world = GetSimulationWorld();
    // Services 17 and 19 carry the simulation and its world; without them the stage only ends
    // its prerequisite job.
    if (simulation == nullptr || world == nullptr) return RunStageJobs(stage);
    simulation->BeginStage(stage);
    RunStageJobs(stage);
    if (afterRunner != nullptr) afterRunner(simulation);
    simulation->EndStage(stage);
    world->stageCursor = -1;
}

void OpenStageWindow(Simulation* simulation) {
    simulation->inStageWindow = 1;
}
void CloseStageWindow(Simulation* simulation) {
    simulation->inStageWindow = 0;
}

bool Switch(uint8_t AppState::*field) {
    const AppState* app = AppState::Get();
    return app != nullptr && app->*field != 0;
}

}  // namespace

void RunSimulationStage(int32_t stage) {
    RunStage(stage);
}

void FramePhase2Job(uint64_t) {
    JobCounter* playerJob = nullptr;
    StartFrameJob(&PlayerCharacterJob, 5, &playerJob, true);
    RunStage(0);
    StartFrameJob(&StagePrerequisiteJob, 3, &StageThreeCounter, true);
    RunStage(1);
    RunSimulationStage(2);
    RunStage(3, &OpenStageWindow);
    StartFrameJob(&StagePrerequisiteJob, 5, &StageFiveCounter, true);
    WaitAndReleaseCounter(&playerJob);
    RunStage(4);
    // The world update started in phase 1 ends here at the latest.
    WaitAndReleaseCounter(&WorldUpdateCounter);
    RunStage(5, &CloseStageWindow);

    StartFrameJob(&PostStageJob, 0, &PostStageCounter, true, kLateJobQueue);
    StartFrameJob(&EmptyJoinJob, 0, &StageJoinCounter, true, kFrameJobQueue,
                  {PostStageCounter, EngineStageCounter});
    RunStage(6);
    if (Switch(&AppState::tickEntitiesInPhase2)) {
        StartFrameJob(&TickAllEntitiesJob, 0, &EntityTickCounter, true);
    }
    RunStage(7);
    if (Switch(&AppState::characterPassInPhase2)) StartCharacterPass();
    RunStage(8);
    WaitAndReleaseCounter(&EntityTickCounter);
}
