#pragma once

// Storage that belongs to the running job rather than to its thread. A job that waits is set
// aside while its worker runs other jobs, and it may go on on another worker, so state a job
// keeps for itself across calls (the heap scope stack, the locks it holds) must not live in a
// thread_local. Outside a job the storage is the calling thread's own.
//
// Each job starts with its storage zero-filled: a subsystem's empty state must be all zeros.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <source_location>

#include "engine/core/thread_pointer.h"

using JobLocalSlot = int32_t;

// All slots together fit in this many bytes.
constexpr size_t kJobLocalBytes = 2048;

// Reserves `bytes` (16-byte aligned) in every job's storage. Call once per subsystem, from a
// function-local static, so the slot exists before its first use.
JobLocalSlot RegisterJobLocal(size_t bytes, std::source_location loc = std::source_location::current());

// The running job's (or this thread's) block for `slot`; the answer the inline path does not give.
void* FindJobLocal(JobLocalSlot slot);

namespace job_local_detail {

// Where the inline path finds the running job's storage, noted by the job system as it first
// answers. As offsets from the thread pointer (the same on every thread): this thread's storage,
// and its record of the fiber it runs (null on a thread that runs none). As offsets in the job
// system's records: a host's running fiber (null between fibers), and in a fiber its storage,
// whether that storage is left from the fiber's last job, and how many of its bytes the running
// job has had zeroed. `host` is written last, and is 0 until then: no thread_local lies at the
// thread pointer itself, so the one load the inline path needs anyway tells it the rest is there.
// A line of its own: every allocation reads it, and the job system's counters written beside it
// would take it from every other thread.
struct alignas(64) Places {
    std::atomic<intptr_t> threadLocals{0};
    std::atomic<intptr_t> host{0};
    std::atomic<intptr_t> hostFiber{0};
    std::atomic<intptr_t> fiberLocals{0};
    std::atomic<intptr_t> fiberStale{0};
    std::atomic<intptr_t> fiberZeroed{0};
};
extern Places g_places;

template <typename T>
[[gnu::always_inline]] inline T ReadAt(const char* at, const std::atomic<intptr_t>& place) {
    T value;
    std::memcpy(&value, at + place.load(std::memory_order_relaxed), sizeof(value));
    return value;
}

// A slot given as it is, or as the subsystem publishes it: then read only inside a job, where it
// is needed, so that a thread that runs none does not load it.
[[gnu::always_inline]] inline JobLocalSlot SlotValue(JobLocalSlot slot) {
    return slot;
}
[[gnu::always_inline]] inline JobLocalSlot SlotValue(const std::atomic<JobLocalSlot>& slot) {
    return slot.load(std::memory_order_acquire);
}

// The running job's block for `slot`, or what `own()` gives when no job runs; null before the
// job system has answered once, and while the running job has not had the slot zeroed.
template <typename Slot, typename Own>
[[gnu::always_inline]] inline void* RunningJobLocalOr(const char* thread, const Slot& slot, Own own) {
    const intptr_t hostPlace = g_places.host.load(std::memory_order_acquire);
    if (hostPlace == 0) [[unlikely]]
        return nullptr;
    const char* host;
    std::memcpy(&host, thread + hostPlace, sizeof(host));
    if (!host) return own();
    const auto* fiber = ReadAt<const char*>(host, g_places.hostFiber);
    if (!fiber) return own();
    const JobLocalSlot at = SlotValue(slot);
    // The zeroed bytes end where a slot ends, so a slot that starts inside them lies inside them.
    if (ReadAt<bool>(fiber, g_places.fiberStale) ||
        static_cast<size_t>(at) >= ReadAt<size_t>(fiber, g_places.fiberZeroed)) [[unlikely]]
        return nullptr;
    return ReadAt<unsigned char*>(fiber, g_places.fiberLocals) + at;
}

}  // namespace job_local_detail

// For a subsystem that keeps the state of a thread that runs no job in a thread_local of its own,
// which is found with no load: the running job's block for `slot`, or `own` when no job runs.
// Null when the job system must give it: before it has answered once, and while the running job
// has not had it zeroed. `thread` is the thread pointer its caller has read. `slot` may be the
// atomic the subsystem publishes it in, read only when a job runs.
template <typename Slot>
[[gnu::always_inline]] inline void* FindRunningJobLocalOr(const char* thread, const Slot& slot, void* own) {
    return job_local_detail::RunningJobLocalOr(thread, slot, [own] { return own; });
}

// The running job's (or this thread's) block for `slot`, found inline; null when the job system
// must give it.
[[gnu::always_inline]] inline void* JobLocalFoundInline(JobLocalSlot slot) {
    char* const thread = ThreadPointer();
    return job_local_detail::RunningJobLocalOr(thread, slot, [thread, slot]() -> void* {
        return thread + job_local_detail::g_places.threadLocals.load(std::memory_order_relaxed) + slot;
    });
}

// The running job's (or this thread's) block for `slot`.
[[gnu::always_inline]] inline void* GetJobLocal(JobLocalSlot slot) {
    if (void* block = JobLocalFoundInline(slot)) [[likely]]
        return block;
    return FindJobLocal(slot);
}
