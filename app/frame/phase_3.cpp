#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"
#include "entities/appstate/app_state.h"

void FramePhase3Job(uint64_t) {
    const AppState* app = AppState::Get();
    const bool tickInPhase2 = app != nullptr && app->tickEntitiesInPhase2 != 0;
    if (!tickInPhase2) StartCharacterPass();
    if (!tickInPhase2) TickEntitiesUnderWorldLock();
    if (app == nullptr || app->presetJobInPhase4 == 0) RunJobAndWait(&PresetHandOffJob, 0, 0);
}
