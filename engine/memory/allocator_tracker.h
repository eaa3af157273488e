#pragma once

// A heap's tracker: what a developer selects in the memory menu to watch one heap. Its
// operations, in the order of their slots: its name, action B (takes the heap's use now as
// the baseline) and action A (logs the heap's use against that baseline).

#include <atomic>
#include <cstddef>
#include <cstdint>

class Allocator;

class AllocatorTracker {
public:
    explicit AllocatorTracker(const Allocator* allocator) : allocator_(allocator) {}
    AllocatorTracker(const AllocatorTracker&) = delete;
    AllocatorTracker& operator=(const AllocatorTracker&) = delete;

    const char* Name() const;
    void ActionB();
    // Writes "tracker <name>: <in use> bytes in use, <change> since the baseline" on channel 1.
    void ActionA();

    size_t Baseline() const { return baseline_.load(std::memory_order_relaxed); }
    int32_t ActionsA() const { return actionsA_.load(std::memory_order_relaxed); }
    int32_t ActionsB() const { return actionsB_.load(std::memory_order_relaxed); }

private:
    const Allocator* allocator_;
    std::atomic<size_t> baseline_{0};
    std::atomic<int32_t> actionsA_{0};
    std::atomic<int32_t> actionsB_{0};
};
