#include <atomic>

#include "engine/jobs/jobs.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"

namespace {

std::atomic<uint64_t> g_flushes{0};

void EventFlushJob(uint64_t) {
    DeferredQueueStore::FlushGlobal();
    g_flushes.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

JobCounter** EventService::StartFlush(EventService*, JobCounter** out, JobCounter** prerequisite) {
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &EventFlushJob, 0);
    if (prerequisite != nullptr) AddJobPrerequisite(&descriptor, *prerequisite);
    *out = nullptr;
    // Kept on the calling worker: the flush is short beside moving the frame's data elsewhere.
    KickJob(&descriptor, 1, out, 3, JobSystem::CurrentWorkerMask(), 1);
    return out;
}

uint64_t EventService::FlushesCompleted() {
    return g_flushes.load(std::memory_order_relaxed);
}
