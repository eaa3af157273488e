#include "world/threat_feedback.h"

#include <atomic>

#include "engine/jobs/jobs.h"

namespace {

ThreatFeedbackRecord g_record = {};
std::atomic<uint64_t> g_runs{0};

}  // namespace

ThreatFeedbackRecord* ThreatFeedback::GetRecord() {
    return &g_record;
}

void ThreatFeedback::KickJob(ThreatFeedbackRecord* record) {
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &ThreatFeedback::RunJob, 0);
    // Kept on the calling worker: the job is short beside moving the frame's data elsewhere.
    ::KickJob(&descriptor, 1, &record->jobCounter, 3, JobSystem::CurrentWorkerMask(), 1);
}

void ThreatFeedback::WaitJob(ThreatFeedbackRecord* record) {
    if (record->jobCounter != nullptr) WaitAndReleaseCounter(&record->jobCounter);
}

// The controller update and the awareness pulse are added here with the threat measures.
void ThreatFeedback::RunJob(uint64_t) {
    g_runs.fetch_add(1, std::memory_order_relaxed);
}

uint64_t ThreatFeedback::RunsCompleted() {
    return g_runs.load(std::memory_order_relaxed);
}
