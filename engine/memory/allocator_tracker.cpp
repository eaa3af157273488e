/*
 * Until ActionB first runs the baseline is 0, so ActionA reports the heap's whole use as change.
 */
#include "engine/memory/allocator_tracker.h"

#include "engine/core/log.h"
#include "engine/memory/memory.h"

const char* AllocatorTracker::Name() const {
    return allocator_->Name();
}

void AllocatorTracker::ActionB() {
    baseline_.store(allocator_->BytesInUse(), std::memory_order_relaxed);
    actionsB_.fetch_add(1, std::memory_order_relaxed);
}

void AllocatorTracker::ActionA() {
    const size_t inUse = allocator_->BytesInUse();
    // Both become signed before subtracting: 100 in use against a baseline of 150 gives -50, where
    // size_t would wrap.
    const long long change = static_cast<long long>(inUse) - static_cast<long long>(Baseline());
    LogToChannel(1, "tracker %s: %zu bytes in use, %+lld since the baseline", Name(), inUse, change);
    actionsA_.fetch_add(1, std::memory_order_relaxed);
}
