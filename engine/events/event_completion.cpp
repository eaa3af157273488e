/*
 * Creates, signals and frees heap-allocated completions, with an atomic count of those
 * outstanding. Signal ends in Release, so a completion takes exactly one of the two calls.
 */
#include "engine/events/event_completion.h"

#include <atomic>
#include <new>

namespace {

std::atomic<int32_t> g_live{0};

}  // namespace

EventCompletion* EventCompletion::Create() {
    auto* completion = new (std::nothrow) EventCompletion{};
    if (completion != nullptr) g_live.fetch_add(1, std::memory_order_relaxed);
    return completion;
}

void EventCompletion::Signal(EventCompletion* completion, uint64_t /*eventKey*/, bool handled) {
    if (completion == nullptr) return;
    // The callback runs before the release so it can still read the payload, instance and key. It
    // must not signal or release this completion itself.
    if (completion->callback != nullptr) completion->callback(handled, completion);
    Release(completion);
}

void EventCompletion::Release(EventCompletion* completion) {
    if (completion == nullptr) return;
    EventInstanceHandle::Release(&completion->instance);
    delete completion;
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

int32_t EventCompletion::LiveCount() {
    return g_live.load(std::memory_order_relaxed);
}
