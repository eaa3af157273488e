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

using JobLocalSlot = int32_t;

// All slots together fit in this many bytes.
constexpr size_t kJobLocalBytes = 2048;

// Reserves `bytes` (16-byte aligned) in every job's storage. Call once per subsystem, from a
// function-local static, so the slot exists before its first use.
JobLocalSlot RegisterJobLocal(size_t bytes, std::source_location loc = std::source_location::current());

// The running job's (or this thread's) block for `slot`; the answer the inline path does not give.
void* FindJobLocal(JobLocalSlot slot);

namespace job_local_detail {

// Where the job system's record of a running job and this thread's own storage sit, as offsets
// from the thread pointer: the same on every thread. 0 until the first FindJobLocal notes them.
extern std::atomic<intptr_t> g_hostPlace;
extern std::atomic<intptr_t> g_threadLocalsPlace;

// The thread pointer, read anew on every call: a job may wait between two calls and go on on
// another thread, and a compiler keeps a thread-local's address across calls. The memory clobber
// keeps the read from moving across any call, a switch of fibers included.
[[gnu::always_inline]] inline char* ThreadPointer() {
    char* pointer = nullptr;
#if defined(__x86_64__)
    asm volatile("movq %%fs:0, %0" : "=r"(pointer) : : "memory");
#elif defined(__aarch64__)
    asm volatile("mrs %0, tpidr_el0" : "=r"(pointer) : : "memory");
#endif
    return pointer;
}

}  // namespace job_local_detail

// This thread's own block for `slot`, found inline, when the thread runs no job; null when it
// runs one, or before the job system has answered once (FindJobLocal gives the block then).
[[gnu::always_inline]] inline void* ThreadJobLocal(JobLocalSlot slot) {
    const intptr_t locals = job_local_detail::g_threadLocalsPlace.load(std::memory_order_acquire);
    char* const thread = job_local_detail::ThreadPointer();
    if (locals == 0 || thread == nullptr) [[unlikely]]
        return nullptr;
    const void* host;
    std::memcpy(&host, thread + job_local_detail::g_hostPlace.load(std::memory_order_relaxed), sizeof(host));
    return host ? nullptr : thread + locals + slot;
}

// The running job's (or this thread's) block for `slot`.
[[gnu::always_inline]] inline void* GetJobLocal(JobLocalSlot slot) {
    if (void* block = ThreadJobLocal(slot)) [[likely]]
        return block;
    return FindJobLocal(slot);
}
