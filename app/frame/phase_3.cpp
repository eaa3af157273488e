#include <new>

#include "app/frame/frame_trace.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"
#include "engine/core/services.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_shortage.h"
#include "engine/players/slot_carriers.h"
#include "engine/render/frame.h"
#include "engine/render/frame_objects.h"
#include "engine/render/frame_view.h"
#include "engine/render/view.h"
#include "engine/spatial/simulation.h"
#include "engine/spatial/stage_world_service.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "events/event_service.h"
#include "navigation/navigation.h"
#include "navigation/perception/dampening_volume_list.h"
#include "navigation/routes/route_system.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kPlainViewsBelowMode = 6;
// The presentation float with one view (or the render mode on) and with a split screen.
constexpr float kSingleViewPresentation = 1.0f;
constexpr float kSplitViewPresentation = 0.5f;

// Runs `step` for each view whose player record exists; the view count is asked after every pass.
template <typename Step>
void ForEachPlayerView(Step step) {
    for (int32_t i = 0; i < FrameViewCount(); ++i) {
        if (ViewPlayerRecord* player = GetViewPlayerRecord(i)) step(player);
    }
}

void MakePhaseThreeObject() {
    ReleaseFramePhaseObject();
    const HeapTag tag = {kStageHeapId, 0};
    void* memory = MemAllocTaggedAligned(kPhaseThreeObjectBytes, &tag, 16);
    if (memory == nullptr) CountSkippedForWantOfMemory(kStageHeapId, kPhaseThreeObjectBytes);
    GetFramePhaseGlobals().phaseThreeObject = memory;
    GetFramePhaseGlobals().phaseThreeObjectNeedsFree =
        memory != nullptr && HeapRegistry::Get(&kStageHeapId) == nullptr;
    TraceFrameStep(memory != nullptr ? "3.objectStep" : "3.objectMissing");
}

void SendViewMessages() {
    FramePhaseGlobals& globals = GetFramePhaseGlobals();
    if (globals.namedMessageGate == 0) return;
    const auto* service19 = ServiceLocator::GetAs<StageWorldService>(kStageWorldServiceId);
    if (service19 == nullptr || service19->record.resolve == nullptr) return;
    const uint64_t message =
        (globals.viewStates[1] & 0xff) != 0 ? kViewByteSetMessage : kViewByteClearMessage;
    for (uint64_t key : globals.messageEntityKeys) {
        if (key == 0) continue;
        WorldEntity* entity = service19->record.resolve(key);
        const EntityHandle handle = EntityHandle::FromEntity(entity);
        if (entity == nullptr || !handle.IsValid()) continue;
        TraceFrameStep("3.viewMessage");
        TypedValue reply;
        SendNamedMessage(&reply, handle, message, EntityHandle::FromEntity(GetSystemEntity()));
    }
}

void ReportEngineStatusStep() {
    TraceFrameStep("3.statusReport");
    const EngineStatusRecord* status = GetEngineStatusRecord();
    if (status->code >= 1 && status->code != kEngineStatusSilent)
        ReportEngineStatus(status, "engine status", "reported by the frame", nullptr);
}

void SetPresentationFlags() {
    FramePhaseGlobals& globals = GetFramePhaseGlobals();
    const bool renderMode = false;  // headless, the render interface never runs its own mode
    const bool single = renderMode || FrameViewCount() < 2;
    globals.presentationFloat = single ? kSingleViewPresentation : kSplitViewPresentation;
    globals.presentationValue = single ? 0 : globals.presentationSource;
}

void StoreViewBytes() {
    FramePhaseGlobals& globals = GetFramePhaseGlobals();
    TraceFrameStep("3.viewBytes");
    globals.viewLowByte = static_cast<uint8_t>(globals.viewStates[1] & 0xff);
    if (FrameRecord* record = GetCurrentFrameRecord()) {
        record->viewBytes[0] = globals.viewLowByte;
        record->viewBytes[1] = GetEngineModeState()->splitViewTest;
    }
}

// The halves of a split pair: both get flag value 2 (primary), only the left one flag value 4
// (mirrored).
void MarkSplitHalf(ViewRecord* half, bool leftHalf) {
    half->primary = 1;
    half->mirrored = leftHalf ? 1 : 0;
}

// The engine's conversion and finish of a view record leave it as it is here, so the renderer
// is handed the records themselves.
void ChooseRenderViews() {
    const EngineModeState* mode = GetEngineModeState();
    ViewRecord* first = GetViewRecord(0);
    ViewRecord* second = GetViewRecord(1);
    if (mode->modeValue < kPlainViewsBelowMode) {
        TraceFrameStep("3.views.plain");
        RendererViews::Set(second, 1);
        RendererViews::Set(first, 0);
        return;
    }
    if (mode->splitViewTest != 0 && first != nullptr && second != nullptr) {
        TraceFrameStep("3.views.split");
        // The split pair is rendered from the first view's record in both halves.
        ViewRecord::Assign(second, first);
        ViewRecord left = {};
        ViewRecord right = {};
        ViewRecord::Assign(&left, first);
        ViewRecord::Assign(&right, second);
        MarkSplitHalf(&left, true);
        MarkSplitHalf(&right, false);
        RendererViews::Set(&left, 0);
        RendererViews::Set(&right, 1);
        return;
    }
    TraceFrameStep(mode->secondViewTest != 0 ? "3.views.second" : "3.views.first");
    if (mode->secondViewTest != 0)
        RendererViews::Set(second, 1);
    else if (mode->firstViewOnlyMain == 0)
        RendererViews::Set(first, 1);
    RendererViews::Set(first, 0);
}

}  // namespace

void PhaseThreeEngineJob(uint64_t value) {
    PhaseThreeEngineUpdate(value);
}

void PhaseThreeViewJob(uint64_t) {
    ForEachPlayerView([](ViewPlayerRecord* player) { player->steps++; });
}

namespace {

void StartPhaseThreeJobs(bool stepping, bool tickInPhase2) {
    TracePlaceholderStep("3.engineSteps");
    if (stepping) TracePlaceholderStep("3.engineObjectStep");
    TraceFrameStep("3.playerEarly");
    ForEachPlayerView([](ViewPlayerRecord* player) { player->earlySteps++; });
    StartNamedFrameJob("Phase3CounterA", &PhaseThreeEngineJob, GetEngineFrameValue(), &Phase3CounterA, true);
    if (!tickInPhase2) StartPhaseCharacterPass();
    StartNamedFrameJob("Phase3CounterB", &PhaseThreeViewJob, 0, &Phase3CounterB, true);
}

void RenewPhaseThreeObject() {
    TraceFrameStep("3.service2Step");
    if (FrameRecord* record = GetCurrentFrameRecord()) {
        if (auto* phaseRecord = static_cast<FramePhaseRecord*>(record->perFrameRecord))
            phaseRecord->viewObject = nullptr;
    }
    TraceFrameStep("3.renderObjectStep");
    MakePhaseThreeObject();
}

void StepLocalPlayers() {
    TracePlaceholderStep("3.engineSteps");
    TracePlaceholderStep("3.engineObjectSteps");
    TracePlaceholderStep("3.localPlayerPosition");
    ForEachPlayerView([](ViewPlayerRecord*) { TracePlaceholderStep("3.playerStep"); });
    SlotCarriers::CheckForPlayer();
    TracePlaceholderStep("3.engineStep");
}

void StepViews(bool tickInPhase2) {
    FramePhaseGlobals& globals = GetFramePhaseGlobals();
    for (int32_t i = 0; i < FrameViewCount(); ++i) {
        const ViewRecord* view = GetViewRecord(i);
        if (!tickInPhase2) TracePlaceholderStep("3.viewTableStep");
        if (i < 8) globals.viewStates[i] = view != nullptr ? view->state : 0;
        TracePlaceholderStep("3.viewStep");
    }
    SendViewMessages();
}

// The entities' own ticks, then the tick scheduler's pass, which runs in special view mode too.
void TickEntitiesInPhaseThree(bool tickInPhase2) {
    if (tickInPhase2) return;
    if (!InSpecialViewMode()) {
        TraceFrameStep("3.entityTick");
        ForEachPlayerView([](ViewPlayerRecord*) { TracePlaceholderStep("3.playerStep"); });
        TickEntitiesUnderWorldLock();
        // The entities' logic components: the classes that do their frame work through one.
        EntityTicker::TickAll();
        TracePlaceholderStep("3.engineStep");
    }
    RunStatePass();
}

// Phase 4 runs the hand-off in parallel instead when the application state asks for it.
void HandOverPresets(const AppState* app) {
    if (app != nullptr && app->presetJobInPhase4 != 0) return;
    TraceFrameStep("3.service11Step");
    StepEffectService();
    TraceFrameStep("run PresetHandOffJob");
    RunJobAndWait(&PresetHandOffJob, 0, 0);
}

// Headless, the controllers and players report nothing, so their targets keep their levels.
void StepControllersAndPlayers() {
    ForEachPlayerView([](ViewPlayerRecord*) { TracePlaceholderStep("3.controllerLevel"); });
    ForEachPlayerView([](ViewPlayerRecord*) { TracePlaceholderStep("3.playerValue"); });
}

void RunGraphCacheAndEventSteps() {
    TraceFrameStep("3.graphCache");
    RouteSystem::FrameStep();
    // Volumes added this frame are published for the next frame's perception.
    TraceFrameStep("3.dampeningVolumes");
    DampeningVolumeList::FrameStep(GetDampeningVolumeList());
    TraceFrameStep("3.eventService");
    EventServiceFrameStep();
}

}  // namespace

void FramePhase3Job(uint64_t) {
    const AppState* app = AppState::Get();
    const FrameState* state = GetFrameState();
    const bool tickInPhase2 = app != nullptr && app->tickEntitiesInPhase2 != 0;
    const bool stepping = state != nullptr && state->frameStepSeconds != 0.0f;

    StartPhaseThreeJobs(stepping, tickInPhase2);
    RenewPhaseThreeObject();
    StepLocalPlayers();
    StepViews(tickInPhase2);
    // The entities that tick below read where the main view looks this frame.
    WriteFrameView(&g_frameView, Camera::Get(0));
    TickEntitiesInPhaseThree(tickInPhase2);
    if (stepping && GetPlayerCharacter() != nullptr) TracePlaceholderStep("3.playerComponentUpdate");
    HandOverPresets(app);
    ReportEngineStatusStep();
    SetPresentationFlags();
    if (!tickInPhase2) StoreViewBytes();
    StepControllersAndPlayers();
    TraceFrameStep("3.service2Step");
    ChooseRenderViews();
    RunGraphCacheAndEventSteps();
    TracePlaceholderStep("3.cameraReference");
    TracePlaceholderStep("3.service19Step");
}
