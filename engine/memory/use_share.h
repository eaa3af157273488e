#pragma once

// One thread's share of a heap's use, kept apart so that counting a block touches no memory
// another thread writes. The owner thread moves its share into the heap's shared count now
// and then (a flush); a report adds the shares that are not yet flushed. The high mark is
// the highest the share rose since its last flush, which bounds the heap's peak in between:
// exact while one thread makes the use, and off by at most the other threads' unflushed
// shares when several do.
//
// Bytes counted up and bytes counted down are kept apart: a block taken and given back at
// once then adds to two words rather than waiting on one, and the share is their difference.

#include <atomic>
#include <cstdint>

struct UseShare {
    std::atomic<int64_t> up{0};
    std::atomic<int64_t> down{0};
    std::atomic<int64_t> high{0};
};

inline int64_t ShareDelta(const UseShare& share) {
    return share.up.load(std::memory_order_relaxed) - share.down.load(std::memory_order_relaxed);
}

// Called by the owner thread only: the loads and stores need no read-modify-write.
inline void AddToShare(UseShare& share, int64_t bytes) {
    const int64_t up = share.up.load(std::memory_order_relaxed) + bytes;
    share.up.store(up, std::memory_order_relaxed);
    const int64_t delta = up - share.down.load(std::memory_order_relaxed);
    if (delta > share.high.load(std::memory_order_relaxed))
        share.high.store(delta, std::memory_order_relaxed);
}

// A share that falls cannot raise its high mark.
inline void TakeFromShare(UseShare& share, int64_t bytes) {
    share.down.store(share.down.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

inline void ClearShare(UseShare& share) {
    share.up.store(0, std::memory_order_relaxed);
    share.down.store(0, std::memory_order_relaxed);
    share.high.store(0, std::memory_order_relaxed);
}

// The heap's peak as judged from one share, given the heap's whole use `total` now.
inline int64_t PeakFromShare(const UseShare& share, int64_t total) {
    return total - ShareDelta(share) + share.high.load(std::memory_order_relaxed);
}
