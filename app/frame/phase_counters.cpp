/*
 * Starts the frame's jobs and waits for them through global counters that the phases share.
 * StartFrameJob builds a descriptor, adds the prerequisites and kicks one job into the caller's
 * counter slot; WaitFrameCounter later takes the same slot, waits and clears it. The named forms
 * add a trace step while tracing is on. DrainFrameLoopCounters goes through its own list of the
 * counters, so a counter added here needs an entry there too.
 */
#include "app/frame/phase_counters.h"

#include "app/render/frame_handover.h"

#include <string>

#include "app/frame/frame_trace.h"

JobCounter* WorldUpdateCounter = nullptr;
JobCounter* EarlyEngineCounter = nullptr;
JobCounter* StageThreeCounter = nullptr;
JobCounter* StageFiveCounter = nullptr;
JobCounter* PostStageCounter = nullptr;
JobCounter* EngineStageCounter = nullptr;
JobCounter* StageJoinCounter = nullptr;
JobCounter* EntityTickCounter = nullptr;
JobCounter* CharacterPassCounter = nullptr;
JobCounter* EntityFollowUpCounter = nullptr;
JobCounter* Phase3CounterA = nullptr;
JobCounter* Phase3CounterB = nullptr;
JobCounter* Phase4EarlyCounter = nullptr;
JobCounter* LateWorkCounter = nullptr;
JobCounter* EventFlushCounter = nullptr;

void SetJobFlagBit(JobDescriptor* descriptor) {
    // kJobFlagSet is in both the mask and the OR, so a second call leaves the word unchanged.
    descriptor->flags = (descriptor->flags & (kJobFlagTopBits | kJobFlagSet)) | kJobFlagSet;
}

void StartFrameJob(JobEntry entry, uint64_t argument, JobCounter** counter, bool flagSet, uint8_t queue,
                   std::initializer_list<JobCounter*> prerequisites, uint64_t workers,
                   std::source_location loc) {
    // Zeroed so that no field starts undefined; it lives on this stack and is gone once the call
    // returns.
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, entry, argument);
    if (flagSet) SetJobFlagBit(&descriptor);
    for (JobCounter* prerequisite : prerequisites) AddJobPrerequisite(&descriptor, prerequisite);
    KickJob(&descriptor, 1, counter, queue, workers, 1, loc);
}

void StartNamedFrameJob(const char* name, JobEntry entry, uint64_t argument, JobCounter** counter,
                        bool flagSet, uint8_t queue, std::initializer_list<JobCounter*> prerequisites,
                        uint64_t workers, std::source_location loc) {
    // The string is built only with tracing on. The temporary lasts to the end of the statement,
    // so the pointer holds for the call.
    if (FrameStepTraceOn()) TraceFrameStep((std::string("start ") + name).c_str());
    StartFrameJob(entry, argument, counter, flagSet, queue, prerequisites, workers, loc);
}

void WaitFrameCounter(const char* name, JobCounter** counter) {
    if (*counter == nullptr) return;
    if (FrameStepTraceOn()) TraceFrameStep((std::string("wait ") + name).c_str());
    WaitAndReleaseCounter(counter);
}

void DrainFrameLoopCounters() {
    // Jobs that others wait on go last, so a job still waiting for a prerequisite can finish.
    JobCounter** counters[] = {
        &WorldUpdateCounter,   &EarlyEngineCounter, &EntityTickCounter,  &EntityFollowUpCounter,
        &CharacterPassCounter, &StageJoinCounter,   &Phase3CounterA,     &Phase3CounterB,
        &Phase4EarlyCounter,   &LateWorkCounter,    &EventFlushCounter,  &StageThreeCounter,
        &StageFiveCounter,     &PostStageCounter,   &EngineStageCounter, &EngineWorkCounter};
    for (JobCounter** counter : counters) WaitAndReleaseCounter(counter);
    WaitForRenderJobs();
}
