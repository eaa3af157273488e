#pragma once

// Storage that belongs to the running job rather than to its thread. A job that waits is set
// aside while its worker runs other jobs, and it may go on on another worker, so state a job
// keeps for itself across calls (the heap scope stack, the locks it holds) must not live in a
// thread_local. Outside a job the storage is the calling thread's own.
//
// Each job starts with its storage zero-filled: a subsystem's empty state must be all zeros.

#include <cstddef>
#include <cstdint>
#include <source_location>

using JobLocalSlot = int32_t;

// All slots together fit in this many bytes.
constexpr size_t kJobLocalBytes = 2048;

// Reserves `bytes` (16-byte aligned) in every job's storage. Call once per subsystem, from a
// function-local static, so the slot exists before its first use.
JobLocalSlot RegisterJobLocal(size_t bytes, std::source_location loc = std::source_location::current());

// The running job's (or this thread's) block for `slot`.
void* GetJobLocal(JobLocalSlot slot);
