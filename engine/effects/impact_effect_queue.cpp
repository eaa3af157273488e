/*
 * Keeps the latest requests in a fixed ring, with a running total that picks the next place to
 * write. The same total tells how many entries are valid. One mutex guards every queue passed in,
 * not just the global one.
 */
#include "engine/effects/impact_effect_queue.h"

#include <mutex>

namespace {

// Characters take hits on the frame's jobs.
std::mutex g_queueMutex;
ImpactEffectQueue g_queue;

}  // namespace

namespace ImpactEffects {

ImpactEffectQueue* GetQueue() {
    return &g_queue;
}

void Queue(ImpactEffectQueue* queue, const ImpactEffectRequest& request) {
    std::lock_guard<std::mutex> hold(g_queueMutex);
    // The 33rd request finds `queued` at 32, so it goes to index 0, over the oldest.
    queue->recent[queue->queued % ImpactEffectQueue::kKept] = request;
    ++queue->queued;
}

const ImpactEffectRequest* Recent(const ImpactEffectQueue* queue, int32_t i) {
    std::lock_guard<std::mutex> hold(g_queueMutex);
    if (i < 0 || static_cast<uint64_t>(i) >= queue->queued || i >= ImpactEffectQueue::kKept) return nullptr;
    // With 33 queued, i = 0 reads index 32 % 32 = 0 and i = 31 reads index 1, the oldest kept.
    return &queue->recent[(queue->queued - 1 - static_cast<uint64_t>(i)) % ImpactEffectQueue::kKept];
}

void Reset(ImpactEffectQueue* queue) {
    std::lock_guard<std::mutex> hold(g_queueMutex);
    *queue = ImpactEffectQueue{};
}

}  // namespace ImpactEffects
