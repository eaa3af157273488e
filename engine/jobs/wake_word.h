#pragma once

// A worker's wake-up word: a count that each wake-up raises. The worker sleeps while the word
// still holds the value it read before it last looked for work, for good or for a limited time.
// Both sides call the kernel directly: the standard library's wait cannot be given a limit, and
// its wake-up skips the kernel for a sleeper it did not put to sleep itself.

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/jobs/futex.h"

class WakeWord {
public:
    uint32_t Value() const { return word_.load(std::memory_order_acquire); }

    // Sleeps until the word no longer holds `seen`.
    void SleepWhile(uint32_t seen) {
        while (Value() == seen) FutexWait(&word_, seen);
    }

    // Sleeps until the word no longer holds `seen` or `limit` has passed; true when it changed.
    bool SleepWhileFor(uint32_t seen, std::chrono::nanoseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Value() == seen) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= std::chrono::nanoseconds::zero()) return false;
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            const timespec wait{static_cast<time_t>(seconds.count()),
                                static_cast<long>((left - seconds).count())};
            FutexWait(&word_, seen, &wait);
        }
        return true;
    }

    void Raise() {
        word_.fetch_add(1, std::memory_order_release);
        FutexWakeOne(&word_);
    }

private:
    std::atomic<uint32_t> word_{0};
};
static_assert(sizeof(WakeWord) == sizeof(uint32_t));
