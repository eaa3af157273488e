#pragma once

// The kernel's wait and wake on a word of this process, for the job system's sleeps: unlike the
// standard library's wait, the wait takes a time limit and goes straight to sleep, and a wake
// reaches any sleeper on the word.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

// Sleeps while `word` holds `value`, for up to `limit` when one is given. It may return early
// (a signal, a wake meant for an earlier value): callers look at the word again.
inline void FutexWait(std::atomic<uint32_t>* word, uint32_t value, const timespec* limit = nullptr) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, value, limit, nullptr, 0);
}

// Wakes one thread that sleeps on `word`, if any does.
inline void FutexWakeOne(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
