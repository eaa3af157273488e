#pragma once

// One thread's share of a heap's use, kept apart so that counting a block touches no memory
// another thread writes. The owner thread moves its share into the heap's shared count now
// and then (a flush); a report adds the shares that are not yet flushed. The high mark is
// the highest the share rose since its last flush, which bounds the heap's peak in between:
// exact while one thread makes the use, and off by at most the other threads' unflushed
// shares when several do.

#include <atomic>
#include <cstdint>

struct UseShare {
    std::atomic<int64_t> delta{0};
    std::atomic<int64_t> high{0};
};

// Called by the owner thread only: the loads and stores need no read-modify-write.
inline void AddToShare(UseShare& share, int64_t bytes) {
    const int64_t delta = share.delta.load(std::memory_order_relaxed) + bytes;
    share.delta.store(delta, std::memory_order_relaxed);
    if (delta > share.high.load(std::memory_order_relaxed))
        share.high.store(delta, std::memory_order_relaxed);
}

// A share that falls cannot raise its high mark.
inline void TakeFromShare(UseShare& share, int64_t bytes) {
    share.delta.store(share.delta.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
}

// The heap's peak as judged from one share, given the heap's whole use `total` now.
inline int64_t PeakFromShare(const UseShare& share, int64_t total) {
    return total - share.delta.load(std::memory_order_relaxed) + share.high.load(std::memory_order_relaxed);
}
