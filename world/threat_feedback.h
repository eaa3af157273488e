#pragma once

// The threat feedback job: phase 7 starts it once per frame and the next frame's phases 5 and
// 7 wait for it through its record's job counter.

#include <cstdint>

#include "engine/world/entity.h"

struct JobCounter;

struct ThreatFeedbackRecord {
    EntityHandle controller;  // the threat-level controller entity, or empty
    uint8_t mode;             // the engine's world mode byte as last seen
    float pulsePhase;
    JobCounter* jobCounter;  // the running threat job, or null
};

namespace ThreatFeedback {
ThreatFeedbackRecord* GetRecord();
// Starts RunJob into the record's job counter (queue 3, all workers).
void KickJob(ThreatFeedbackRecord* record);
// Waits for, releases and clears the record's job counter when it is set.
void WaitJob(ThreatFeedbackRecord* record);
// The job body; the argument is unused.
void RunJob(uint64_t argument);
// Jobs that ran to their end since the process started.
uint64_t RunsCompleted();
}  // namespace ThreatFeedback
