/*
 * Runs a later stage of the frame, in which FramePhase5Job starts a set of jobs, does lighting,
 * overlay and debug drawing while they run, and waits for them at the points where their work must
 * be done. A PhaseFiveJobs record on its stack carries the counters and the request value from the
 * helper that starts a job to the helper that waits for it, so the order of the helpers matters.
 * Debug text goes through text targets that are made and destroyed within one function. Two atomic
 * counts of typed object walks persist between frames until they are reset.
 */
#include <atomic>
#include <cstdio>

#include "app/frame/developer_pick.h"
#include "app/frame/frame_trace.h"
#include "app/frame/phase_5_jobs.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/statistics_display.h"
#include "engine/core/log.h"
#include "engine/jobs/jobs.h"
#include "engine/render/debug_draw.h"
#include "engine/render/display.h"
#include "engine/render/frame.h"
#include "engine/render/statistics_sources.h"
#include "engine/render/text_target.h"
#include "engine/startup/engine_main.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/types/door/door_registry.h"
#include "gameplay/camera_ray_probe.h"
#include "gameplay/trails/owner_table.h"
#include "platform/lighting_core.h"
#include "platform/loading/progress_screen.h"
#include "platform/loading/screen_fade_overlay.h"
#include "platform/platform_services.h"
#include "world/threat_feedback.h"

Mutex FrameRecordMutex;
uint8_t CameraRayProbeSwitch = 0;

namespace {

// The kinds of text target the phase's drawing makes.
constexpr int32_t kScreenTextKind = 0;
constexpr int32_t kStatisticsTextKind = 4;
constexpr int32_t kWorldTextKind = 9;
constexpr int32_t kTextTargetLockMode = 2;
constexpr int32_t kFirstStatisticsStep = 4;
constexpr int32_t kLastStatisticsStep = 7;
// The log channels whose line counts the statistics job shows, from the last to the first.
constexpr int32_t kCountedLogChannels[] = {7, 6, 5, 4, 3};

// The two counts are independent tallies that order no other memory, so relaxed increments are
// enough; they are atomic so that concurrent increments are not lost.
std::atomic<int64_t> g_typedObjectWalks{0};
std::atomic<int64_t> g_typedObjectsDrawn{0};

// The kind is looked up in the type registry on every call, and the object's type record is then
// tested against the result.
bool IsOfKind(const WorldEntity* object, uint64_t kind) {
    return IsOfClass(object->typeRecord, TypeRegistry::Find(kind));
}

void DrawLogChannelCounts(TextTarget* target) {
    char text[TextLine::kCapacity];
    // snprintf returns the length the full text would need, not the length written, so this value
    // can pass the buffer's size once the text is cut off.
    size_t length = std::snprintf(text, sizeof(text), "log");
    for (int32_t channel : kCountedLogChannels) {
        // Has to come before the next append: with length past the buffer's size, the unsigned
        // subtraction below would wrap to a huge size. The text drawn is then the truncated but
        // still terminated part, such as "log 7:12 6:0" without the remaining channels.
        if (length >= sizeof(text)) break;
        length += std::snprintf(text + length, sizeof(text) - length, " %d:%lld", channel,
                                static_cast<long long>(LogChannelLineCount(channel)));
    }
    TextTarget::DrawText(target, 0.0f, 0.0f, GetEngineStatisticsState().textScale, kDebugColourWhite, text);
}

// Runs with the descriptors' bit 1 set and waits for all eight before anything is drawn.
constexpr uint32_t kEngineJobFlagBit = 0x2;
constexpr int32_t kPhaseFiveEngineJobs = 8;
constexpr uint32_t kStatisticsJobFlags = 3;

// A missing application state counts as the switch being off, so phase 5 then starts the option
// job itself.
bool OptionJobInTick() {
    const AppState* app = AppState::Get();
    return app != nullptr && app->optionJobInTick != 0;
}

// Gives 0 when there is no current frame record, so the jobs that take the value still run, with 0
// as their argument.
uint64_t CurrentRequestValue() {
    const FrameRecord* frame = GetCurrentFrameRecord();
    return frame != nullptr ? frame->requestValue : 0;
}

void EngineStepJob(uint64_t) {}

void RenderFocusJob(uint64_t) {}

void DataServiceTextJob(uint64_t) {}

void StatsServiceTextJob(uint64_t) {}

// The presentation side's template service step, apart from phase 5's own template service job.
void TemplateServiceStepJob(uint64_t) {}

void LightingTextJob(uint64_t) {
    LightingDevices::DrawDebug(GetLightingCore(), nullptr);
}

}  // namespace

void Phase5StatisticsJob(uint64_t) {
    TraceFrameStep("5.statistics");
    FrameRecord* frame = GetCurrentFrameRecord();
    TextTarget target;
    // The target is built on the frame record's own text target when there is a record, and on
    // null otherwise.
    TextTarget::Make(&target, kStatisticsTextKind, frame != nullptr ? frame->textTarget : nullptr);
    TextTarget::Lock(&target, kTextTargetLockMode);
    TracePlaceholderStep("5.statistics.engineDebugDraws");
    const AppState* app = AppState::Get();
    // Hiding the statistics skips just the drawing; the target is still shown, unlocked and
    // destroyed below, which keeps the make and lock calls above balanced. A missing application
    // state counts as not hidden.
    if (app == nullptr || app->statisticsHidden == 0) {
        TraceFrameStep("5.statistics.lines");
        DrawLogChannelCounts(&target);
        const float bottom = DrawFrameStatistics(&target);
        // Stores the value DrawFrameStatistics returned, so that it can be read from the frame
        // record after this job. When the statistics are hidden the field keeps its earlier value.
        if (frame != nullptr) frame->statisticsBottom = bottom;
        for (int32_t step = kFirstStatisticsStep; step <= kLastStatisticsStep; ++step)
            StatisticsEngineStep(step);
    }
    TextTarget::Show(&target);
    TextTarget::Unlock(&target);
    TextTarget::Destroy(&target);
}

void DrawDebugPasses(uint8_t, void* textTarget) {
    TraceFrameStep("5.debugPasses");
    (void)textTarget;
    if (CameraRayProbeSwitch != 0) {
        const Vec4 textPosition = {};
        CameraRayProbe::DebugDraw(&textPosition);
    }
}

bool DrawTypedObject(WorldEntity* object, void* context) {
    auto* target = static_cast<TextTarget*>(context);
    // Counts each object the walk visits, before its kind is tested, so objects matching none of
    // the three kinds are included.
    g_typedObjectsDrawn.fetch_add(1, std::memory_order_relaxed);
    // The three tests are independent rather than exclusive: an object that is of two kinds gets
    // both kinds' drawing.
    if (IsOfKind(object, kTypedObjectKindA)) object->DrawDebugText(target);
    if (IsOfKind(object, kTypedObjectKindB)) object->DrawDebugDetail(target);
    if (IsOfKind(object, kTypedObjectKindC))
        DebugDraw::Text(object->transform.position, object->GetDebugName(), kDebugColourWhite);
    return true;
}

void DrawTypedWorldObjects(uint8_t) {
    TraceFrameStep("5.typedWorldObjects");
    g_typedObjectWalks.fetch_add(1, std::memory_order_relaxed);
    TextTarget text;
    TextTarget::Make(&text, kStatisticsTextKind);
    // The text target is passed as the walk's context, and DrawTypedObject casts it back, so the
    // two must agree on that type.
    ForEachInWorldList(nullptr, WorldGroup::TypedObjects, &DrawTypedObject, &text, 0);
    if (WorldEntity* player = GetPlayerCharacter()) {
        player->DrawDebugText(&text);
        const uint8_t* debugBytes = GetEngineStatisticsState().debugBytes;
        // The player's detail text needs at least one of the three debug bytes to be nonzero,
        // while the plain debug text above is drawn without that test.
        if (debugBytes[0] != 0 || debugBytes[1] != 0 || debugBytes[2] != 0) player->DrawDebugDetail(&text);
        TracePlaceholderStep("5.typedWorldObjects.playerComponent");
        TextTarget::Show(&text);
    }
    TextTarget screen;
    TextTarget world;
    TextTarget::Make(&screen, kScreenTextKind);
    TextTarget::Make(&world, kWorldTextKind);
    TracePlaceholderStep("5.typedWorldObjects.engineSection");
    TextTarget::Destroy(&world);
    TextTarget::Destroy(&screen);
    TextTarget::Destroy(&text);
}

// Runs the eight engine jobs to completion, then the developer drawing when the engine mode is on,
// then the doors and the statistics. The order is strict: each part begins after the one before it
// has returned.
void RunPhase5EngineJobs(uint8_t flag) {
    TraceFrameStep("5.engineJobs");
    // The last descriptor is left as the engine's constructor made it: an empty job.
    const JobEntry entries[kPhaseFiveEngineJobs] = {
        &EngineStepJob,       &RenderFocusJob,         &EngineStepJob,   &DataServiceTextJob,
        &StatsServiceTextJob, &TemplateServiceStepJob, &LightingTextJob, &EngineStepJob};
    JobDescriptor descriptors[kPhaseFiveEngineJobs] = {};
    JobCounter* counters[kPhaseFiveEngineJobs] = {};
    // Starts all eight before waiting for any, so they can overlap. The flag bit is set after
    // PrepareJob and before KickJob, because the job has to be started with it in place.
    for (int32_t i = 0; i < kPhaseFiveEngineJobs; ++i) {
        PrepareJob(&descriptors[i], entries[i], 0);
        descriptors[i].flags |= kEngineJobFlagBit;
        KickJob(&descriptors[i], 1, &counters[i], kFrameJobQueue, FrameJobWorkers(), 1);
    }
    // The descriptors and counters live on this function's stack, so every wait has to finish
    // before it can return.
    for (JobCounter*& counter : counters) WaitAndReleaseCounter(&counter);

    TracePlaceholderStep("5.engineJobs.textTarget");
    if (IsEngineModeOn(0)) {
        TraceFrameStep("5.engineJobs.development");
        OwnerTable::DebugDrawAll(GetOwnerTable());
        // Taking the mutex makes this step wait for any other thread that holds the frame record
        // lock. It is released before the debug passes, so they draw without it.
        FrameRecordMutex.Lock();
        TraceFrameStep("5.engineJobs.finishedFrame");
        FrameRecordMutex.Unlock();
        DrawDebugPasses(flag, nullptr);
    }
    DoorRegistry::DrawDebug(GetDoorRegistry());
    // The statistics run as a job, but the call waits for it, so the frame record's
    // statisticsBottom has been written by the time this returns.
    RunJobAndWait(&Phase5StatisticsJob, 0, kStatisticsJobFlags);
    TraceFrameStep("5.engineJobs.end");
}

namespace {

// The counters of the jobs phase 5 starts, each waited for later in the phase.
struct PhaseFiveJobs {
    JobCounter* eventFlush;
    JobCounter* dataService;
    JobCounter* optionFlags;
    JobCounter* preDraw;
    JobCounter* preDebug;
    JobCounter* viewCount;
    JobCounter* markers;
    JobCounter* renderFlags;
    JobCounter* templateService;
    JobCounter* frameRequest;
    uint64_t
        requestValue;  // the current frame record's, handed to the template service's and frame-request jobs
};

// Starts the jobs that can overlap the lighting and overlay steps. Their counters go into the
// record and must stay there until the matching wait: preDraw and viewCount before the typed
// objects are drawn, preDebug before the engine jobs, the rest in WaitPresentationJobs.
void StartEarlyJobs(PhaseFiveJobs* jobs) {
    StartNamedFrameJob("EventFlushJob", &EventFlushJob, 0, &jobs->eventFlush, false);
    TracePlaceholderStep("5.engineRecordStep");
    StartNamedFrameJob("DataServiceJob", &DataServiceJob, 0, &jobs->dataService, true);
    // With the option job in the tick, the entity tick runs it instead.
    if (!OptionJobInTick())
        StartNamedFrameJob("OptionFlagsJob", &OptionFlagsJob, 0, &jobs->optionFlags, true);
    StartNamedFrameJob("PreDrawEngineJob", &PreDrawEngineJob, 0, &jobs->preDraw, false);
    StartNamedFrameJob("PreDebugEngineJob", &PreDebugEngineJob, 0, &jobs->preDebug, false);
    StartNamedFrameJob("ViewCountEngineJob", &ViewCountEngineJob, 0, &jobs->viewCount, false);
}

void StepLightingAndThreatFeedback() {
    TracePlaceholderStep("5.engineSteps");
    TraceFrameStep("5.lighting");
    LightingDevices::FrameStep(GetLightingCore());
    TraceFrameStep("5.screenFade");
    ScreenFadeOverlay* overlay = GetScreenFadeOverlay();
    // The overlay is updated before it is drawn, so the draw and the screen pass show this frame's
    // state rather than the previous one.
    ScreenFadeOverlay::Update(overlay);
    // Headless, the render side's steps of the overlay and the load's pulse run here.
    ScreenFadeOverlay::Draw(overlay, BackBuffers::Current());
    ScreenFadeOverlay::RunScreenPass(overlay);
    DrawPulse();
    TraceFrameStep("5.threatWait");
    // Blocks until the threat feedback job is done, so the marker and render jobs started next do
    // not overlap it.
    ThreatFeedback::WaitJob(ThreatFeedback::GetRecord());
}

void StartMarkerAndRenderJobs(PhaseFiveJobs* jobs) {
    StartNamedFrameJob("FamilyAMarkerJob", &FamilyAMarkerJob, 0, &jobs->markers, false);
    TracePlaceholderStep("5.service18PerIndex");
    TracePlaceholderStep("5.engineObjectSteps");
    StartNamedFrameJob("RenderFlagsJob", &RenderFlagsJob, 0, &jobs->renderFlags, false);
    TracePlaceholderStep("5.renderSteps");
    TracePlaceholderStep("5.renderSection");
}

void StartTemplateServiceJob(PhaseFiveJobs* jobs) {
    TraceFrameStep("5.frameRecord");
    // Read once and kept in the record, so the template service job and the later frame request
    // job receive the same value even if the current frame record changes in between.
    jobs->requestValue = CurrentRequestValue();
    StartNamedFrameJob("TemplateServiceJob", &TemplateServiceJob, jobs->requestValue, &jobs->templateService,
                       true);
    TracePlaceholderStep("5.clockStep");
}

void RunPickWhenAsked() {
    const DeveloperPick* pick = GetDeveloperPick();
    // Either spawn mode is enough to run the pick; with both at 0 the step does nothing.
    if (pick->spawnModeA == 0 && pick->spawnModeB == 0) return;
    TraceFrameStep("5.developerPick");
    RunDeveloperPick();
}

// The pre-draw and view count jobs must be finished before the typed objects are walked, so both
// waits come ahead of the drawing.
void DrawTypedObjectsWhenReady(PhaseFiveJobs* jobs, uint8_t viewSettingsByte) {
    WaitFrameCounter("PreDrawEngineJob", &jobs->preDraw);
    WaitFrameCounter("ViewCountEngineJob", &jobs->viewCount);
    DrawTypedWorldObjects(viewSettingsByte);
}

void WaitPresentationJobs(PhaseFiveJobs* jobs) {
    WaitFrameCounter("FamilyAMarkerJob", &jobs->markers);
    WaitFrameCounter("RenderFlagsJob", &jobs->renderFlags);
    // This counter is still null when the entity tick runs the option job, because StartEarlyJobs
    // then skipped it.
    WaitFrameCounter("OptionFlagsJob", &jobs->optionFlags);
    TracePlaceholderStep("5.engineObjectSteps");
    // Covers the job that starts the flush, not the flush itself: that one reports through
    // EventFlushCounter, which the next EventFlushJob waits for.
    WaitFrameCounter("EventFlushJob", &jobs->eventFlush);
    TracePlaceholderStep("5.service11Step");
    WaitFrameCounter("DataServiceJob", &jobs->dataService);
    TracePlaceholderStep("5.clockService");
}

void RunDebugJobs(PhaseFiveJobs* jobs, uint8_t viewSettingsByte) {
    WaitFrameCounter("PreDebugEngineJob", &jobs->preDebug);
    RunPhase5EngineJobs(viewSettingsByte);
}

// Has to be called after StartTemplateServiceJob, since it takes both the request value and the
// template service's counter from the record. That counter is passed as a dependency, which makes
// the request job follow the template service job.
void StartFrameRequestEngineJob(PhaseFiveJobs* jobs) {
    StartNamedFrameJob("FrameRequestEngineJob", &FrameRequestEngineJob, jobs->requestValue,
                       &jobs->frameRequest, true, kFrameJobQueue, {jobs->templateService});
}

void RunDangerTriggerInEngineMode() {
    TracePlaceholderStep("5.service18Second");
    if (EngineModeFlag == 0) return;
    TraceFrameStep("5.dangerTrigger");
    RunDangerTrigger();
}

void FinishRequestJobs(PhaseFiveJobs* jobs) {
    TracePlaceholderStep("5.engineObjectSteps");
    // This wait leaves the counter unreleased because the frame request job was given it as a
    // dependency. It is released two steps below, after the request job has been waited for;
    // releasing it here could take it away while that job still refers to it.
    WaitForCounter(&jobs->templateService, 0, 0);
    WaitFrameCounter("FrameRequestEngineJob", &jobs->frameRequest);
    WaitAndReleaseCounter(&jobs->templateService);
}

}  // namespace

void FramePhase5Job(uint64_t) {
    // Every counter starts as null, so a job that was not started leaves a null counter rather
    // than an indeterminate pointer.
    PhaseFiveJobs jobs = {};
    const uint8_t viewSettingsByte = 0;

    StartEarlyJobs(&jobs);
    StepLightingAndThreatFeedback();
    StartMarkerAndRenderJobs(&jobs);
    StartTemplateServiceJob(&jobs);
    RunPickWhenAsked();
    DrawTypedObjectsWhenReady(&jobs, viewSettingsByte);
    WaitPresentationJobs(&jobs);
    RunDebugJobs(&jobs, viewSettingsByte);
    StartFrameRequestEngineJob(&jobs);
    // Closes the per-view job that phase 4 started, so its camera and player step counts are
    // complete before the danger trigger runs.
    WaitFrameCounter("Phase4EarlyCounter", &Phase4EarlyCounter);
    RunDangerTriggerInEngineMode();
    FinishRequestJobs(&jobs);
    TracePlaceholderStep("5.service17End");
}

TypedObjectWalkCounts GetTypedObjectWalkCounts() {
    // The two counts are loaded one after the other, so they belong together only when no walk is
    // in progress.
    return {g_typedObjectWalks.load(), g_typedObjectsDrawn.load()};
}

void ResetTypedObjectWalkCounts() {
    g_typedObjectWalks = 0;
    g_typedObjectsDrawn = 0;
}
