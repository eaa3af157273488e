#pragma once

// The frame-loop counters: each holds the counter of a job started in one phase until a later
// phase (or the same one) waits for it and stores null. A waiter skips a null counter.

#include <cstdint>
#include <initializer_list>
#include <source_location>

#include "engine/jobs/jobs.h"
#include "engine/render/frame_objects.h"  // EngineWorkCounter

extern JobCounter* WorldUpdateCounter;
extern JobCounter* EarlyEngineCounter;
extern JobCounter* StageThreeCounter;
extern JobCounter* StageFiveCounter;
extern JobCounter* PostStageCounter;
extern JobCounter* EngineStageCounter;
extern JobCounter* StageJoinCounter;
extern JobCounter* EntityTickCounter;
extern JobCounter* CharacterPassCounter;
extern JobCounter* EntityFollowUpCounter;
extern JobCounter* Phase3CounterA;
extern JobCounter* Phase3CounterB;
extern JobCounter* Phase4EarlyCounter;
extern JobCounter* LateWorkCounter;
extern JobCounter* EventFlushCounter;

// Phase jobs run to completion with these flags; the frame job itself with kFrameJobRunFlags.
constexpr uint32_t kPhaseJobFlags = 65;
constexpr uint32_t kFrameJobRunFlags = 69;
constexpr uint8_t kFrameJobQueue = 3;
constexpr uint8_t kLateJobQueue = 4;
constexpr uint64_t kAllWorkers = ~uint64_t{0};

// The workers a frame job runs on unless it says otherwise: the one that kicks it, where the
// frame's data is. Such a job is short beside moving that data to another worker and back, and
// it runs as soon as the frame waits for it. Outside the pool, any worker.
inline uint64_t FrameJobWorkers() {
    return JobSystem::CurrentWorkerMask();
}

// Sets the descriptor's flag bit: keeps the top four bits and bit 0 of the flags word.
void SetJobFlagBit(JobDescriptor* descriptor);

// Starts `entry` as one job into *counter on `workers`. The job begins once every non-null
// prerequisite has reached zero. A job that runs the entities' own code takes kAllWorkers: that
// code may hold its worker until another of the frame's jobs has got on.
void StartFrameJob(JobEntry entry, uint64_t argument, JobCounter** counter, bool flagSet,
                   uint8_t queue = kFrameJobQueue, std::initializer_list<JobCounter*> prerequisites = {},
                   uint64_t workers = FrameJobWorkers(),
                   std::source_location loc = std::source_location::current());

// As StartFrameJob, reporting "start <name>" to the frame step hook first.
void StartNamedFrameJob(const char* name, JobEntry entry, uint64_t argument, JobCounter** counter,
                        bool flagSet, uint8_t queue = kFrameJobQueue,
                        std::initializer_list<JobCounter*> prerequisites = {},
                        uint64_t workers = FrameJobWorkers(),
                        std::source_location loc = std::source_location::current());
// Waits for *counter and clears it, reporting "wait <name>"; a null counter is skipped unreported.
void WaitFrameCounter(const char* name, JobCounter** counter);

// Waits for every counter still held and clears it; tests end a frame's loose work with this.
void DrainFrameLoopCounters();
