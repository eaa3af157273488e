#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"
#include "entities/appstate/app_state.h"
#include "gameplay/timed_requests.h"
#include "options/frame_state.h"

// The engine's late work has no stand-in of its own; the job keeps its place in the frame.
void LateEngineWork(uint64_t) {}

void FramePhase4Job(uint64_t) {
    const AppState* app = AppState::Get();
    const FrameState* state = GetFrameState();
    const bool stepping = state != nullptr && state->frameStepSeconds != 0.0f;
    JobCounter* presetJob = nullptr;
    if (app != nullptr && app->presetJobInPhase4 != 0) StartFrameJob(&PresetHandOffJob, 0, &presetJob, true);
    WaitAndReleaseCounter(&EntityFollowUpCounter);
    if ((app == nullptr || app->lateWorkAsync == 0) && stepping) {
        StartFrameJob(&LateEngineWork, 0, &LateWorkCounter, true);
    }
    if (stepping) TimedRequestStep();
    WaitAndReleaseCounter(&presetJob);
}
