#pragma once

// A word one thread waits on until another sets it, once. The waiter goes straight to sleep in
// the kernel, where the standard library's wait first offers its processor a few times: on a busy
// machine each offer may cost it a time slice. The setter calls the kernel only when
// the waiter said it sleeps, so a set that comes first costs one exchange.

#include <atomic>
#include <cstdint>

#include "engine/jobs/futex.h"

class WaitWord {
public:
    // Values from kFirstSetValue up are the setter's to choose.
    static constexpr uint32_t kFirstSetValue = 2;

    // The value set, or 0 while unset.
    uint32_t Value() const {
        const uint32_t value = word_.load(std::memory_order_acquire);
        return value >= kFirstSetValue ? value : 0;
    }

    // Sleeps until the word is set and returns the value.
    uint32_t SleepUntilSet() {
        uint32_t value = kUnset;
        if (!word_.compare_exchange_strong(value, kSleeping, std::memory_order_acquire)) return value;
        while ((value = word_.load(std::memory_order_acquire)) == kSleeping) FutexWait(&word_, kSleeping);
        return value;
    }

    // Sets the word to `value`, at least kFirstSetValue, and wakes the waiter if it sleeps.
    void Set(uint32_t value) {
        if (word_.exchange(value, std::memory_order_acq_rel) == kSleeping) FutexWakeOne(&word_);
    }

private:
    static constexpr uint32_t kUnset = 0;
    static constexpr uint32_t kSleeping = 1;

    std::atomic<uint32_t> word_{kUnset};
};
static_assert(sizeof(WaitWord) == sizeof(uint32_t));
