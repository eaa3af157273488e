#include "app/frame/frame_trace.h"
#include "app/frame/phase_5_jobs.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "engine/core/engine_main.h"
#include "engine/world/entity_state.h"
#include "engine/render/frame.h"
#include "engine/jobs/jobs.h"
#include "engine/sync/sync.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "gameplay/camera_ray_probe.h"
#include "gameplay/trail_set.h"
#include "platform/lighting_core.h"
#include "platform/platform_services.h"
#include "world/threat_feedback.h"

Mutex FrameRecordMutex;
uint8_t CameraRayProbeSwitch = 0;

namespace {

// Runs with the descriptors' bit 1 set and waits for all eight before anything is drawn.
constexpr uint32_t kEngineJobFlagBit = 0x2;
constexpr int32_t kPhaseFiveEngineJobs = 8;
constexpr uint32_t kStatisticsJobFlags = 3;

bool OptionJobInTick() {
    const AppState* app = AppState::Get();
    return app != nullptr && app->optionJobInTick != 0;
}

uint64_t CurrentRequestValue() {
    const FrameRecord* frame = GetCurrentFrameRecord();
    return frame != nullptr ? frame->requestValue : 0;
}

void EngineStepJob(uint64_t) {}

void RenderFocusJob(uint64_t) {}

void Service6TextJob(uint64_t) {}

void Service9TextJob(uint64_t) {}

// The presentation side's service-23 step, apart from phase 5's own service-23 job.
void Service23StepJob(uint64_t) {}

void LightingTextJob(uint64_t) {
    LightingDevices::DrawDebug(GetLightingCore(), nullptr);
}

}  // namespace

void Phase5StatisticsJob(uint64_t) {
    TraceFrameStep("5.statistics");
    const AppState* app = AppState::Get();
    if (app != nullptr && app->statisticsHidden != 0) return;
    TraceFrameStep("5.statistics.lines");
}

void DrawDebugPasses(uint8_t, void* textTarget) {
    TraceFrameStep("5.debugPasses");
    (void)textTarget;
    if (CameraRayProbeSwitch != 0) {
        const Vec4 textPosition = {};
        CameraRayProbe::DebugDraw(&textPosition);
    }
}

void DrawTypedWorldObjects(uint8_t) {
    TraceFrameStep("5.typedWorldObjects");
}

void RunPhase5EngineJobs(uint8_t flag) {
    TraceFrameStep("5.engineJobs");
    // The last descriptor is left as the engine's constructor made it: an empty job.
    const JobEntry entries[kPhaseFiveEngineJobs] = {&EngineStepJob,   &RenderFocusJob,  &EngineStepJob,
                                                    &Service6TextJob, &Service9TextJob, &Service23StepJob,
                                                    &LightingTextJob, &EngineStepJob};
    JobDescriptor descriptors[kPhaseFiveEngineJobs] = {};
    JobCounter* counters[kPhaseFiveEngineJobs] = {};
    for (int32_t i = 0; i < kPhaseFiveEngineJobs; ++i) {
        PrepareJob(&descriptors[i], entries[i], 0);
        descriptors[i].flags |= kEngineJobFlagBit;
        KickJob(&descriptors[i], 1, &counters[i], kFrameJobQueue, kAllWorkers, 1);
    }
    for (JobCounter*& counter : counters) WaitAndReleaseCounter(&counter);

    TraceFrameStep("5.engineJobs.textTarget");
    if (IsEngineModeOn(0)) {
        TraceFrameStep("5.engineJobs.development");
        TrailSet::DebugDraw(GetTrailSet());
        FrameRecordMutex.Lock();
        TraceFrameStep("5.engineJobs.finishedFrame");
        FrameRecordMutex.Unlock();
        DrawDebugPasses(flag, nullptr);
    }
    RunJobAndWait(&Phase5StatisticsJob, 0, kStatisticsJobFlags);
    TraceFrameStep("5.engineJobs.end");
}

void FramePhase5Job(uint64_t) {
    JobCounter* eventFlush = nullptr;
    JobCounter* service6 = nullptr;
    JobCounter* optionFlags = nullptr;
    JobCounter* preDraw = nullptr;
    JobCounter* preDebug = nullptr;
    JobCounter* viewCount = nullptr;
    JobCounter* markers = nullptr;
    JobCounter* renderFlags = nullptr;
    JobCounter* service23 = nullptr;
    JobCounter* frameRequest = nullptr;
    const uint8_t viewSettingsByte = 0;

    StartNamedFrameJob("EventFlushJob", &EventFlushJob, 0, &eventFlush, false);
    TraceFrameStep("5.engineRecordStep");
    StartNamedFrameJob("Service6Job", &Service6Job, 0, &service6, true);
    // With the option job in the tick, the entity tick runs it instead.
    if (!OptionJobInTick()) StartNamedFrameJob("OptionFlagsJob", &OptionFlagsJob, 0, &optionFlags, true);
    StartNamedFrameJob("PreDrawEngineJob", &PreDrawEngineJob, 0, &preDraw, false);
    StartNamedFrameJob("PreDebugEngineJob", &PreDebugEngineJob, 0, &preDebug, false);
    StartNamedFrameJob("ViewCountEngineJob", &ViewCountEngineJob, 0, &viewCount, false);
    TraceFrameStep("5.engineSteps");
    TraceFrameStep("5.lighting");
    LightingDevices::FrameStep(GetLightingCore());
    TraceFrameStep("5.threatWait");
    ThreatFeedback::WaitJob(ThreatFeedback::GetRecord());
    StartNamedFrameJob("FamilyAMarkerJob", &FamilyAMarkerJob, 0, &markers, false);
    TraceFrameStep("5.service18PerIndex");
    TraceFrameStep("5.engineObjectSteps");
    StartNamedFrameJob("RenderFlagsJob", &RenderFlagsJob, 0, &renderFlags, false);
    TraceFrameStep("5.renderSteps");
    TraceFrameStep("5.renderSection");
    TraceFrameStep("5.frameRecord");
    const uint64_t requestValue = CurrentRequestValue();
    StartNamedFrameJob("Service23Job", &Service23Job, requestValue, &service23, true);
    TraceFrameStep("5.clockStep");

    WaitFrameCounter("PreDrawEngineJob", &preDraw);
    WaitFrameCounter("ViewCountEngineJob", &viewCount);
    DrawTypedWorldObjects(viewSettingsByte);
    WaitFrameCounter("FamilyAMarkerJob", &markers);
    WaitFrameCounter("RenderFlagsJob", &renderFlags);
    WaitFrameCounter("OptionFlagsJob", &optionFlags);
    TraceFrameStep("5.engineObjectSteps");
    WaitFrameCounter("EventFlushJob", &eventFlush);
    TraceFrameStep("5.service11Step");
    WaitFrameCounter("Service6Job", &service6);
    TraceFrameStep("5.clockService");
    WaitFrameCounter("PreDebugEngineJob", &preDebug);
    RunPhase5EngineJobs(viewSettingsByte);

    StartNamedFrameJob("FrameRequestEngineJob", &FrameRequestEngineJob, requestValue, &frameRequest, true,
                       kFrameJobQueue, {service23});
    WaitFrameCounter("Phase4EarlyCounter", &Phase4EarlyCounter);
    TraceFrameStep("5.service18Second");
    if (EngineModeFlag != 0) {
        TraceFrameStep("5.dangerTrigger");
        RunDangerTrigger();
    }
    TraceFrameStep("5.engineObjectSteps");
    WaitForCounter(&service23, 0, 0);
    WaitFrameCounter("FrameRequestEngineJob", &frameRequest);
    WaitAndReleaseCounter(&service23);
    TraceFrameStep("5.service17End");
}
