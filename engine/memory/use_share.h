#pragma once

// One thread's share of a heap's use, kept apart so that counting a block touches no memory
// another thread writes. The owner thread moves its share into the heap's shared count now
// and then (a flush); a report adds the shares that are not yet flushed. The high mark is
// the highest the share rose since its last flush, which bounds the heap's peak in between:
// exact while one thread makes the use, and off by at most the other threads' unflushed
// shares when several do.
//
// The share is kept as its high mark and the room left under it, so that taking or giving
// back a block changes one word, and only a block that raises the mark touches the other.

#include <atomic>
#include <cstdint>

struct UseShare {
    std::atomic<int64_t> high{0};
    std::atomic<int64_t> room{0};  // the high mark less the share; never below 0
};

inline int64_t ShareDelta(const UseShare& share) {
    return share.high.load(std::memory_order_relaxed) - share.room.load(std::memory_order_relaxed);
}

// Called by the owner thread only: the loads and stores need no read-modify-write.
inline void AddToShare(UseShare& share, int64_t bytes) {
    const int64_t room = share.room.load(std::memory_order_relaxed) - bytes;
    if (room < 0) [[unlikely]] {
        share.high.store(share.high.load(std::memory_order_relaxed) - room, std::memory_order_relaxed);
        share.room.store(0, std::memory_order_relaxed);
        return;
    }
    share.room.store(room, std::memory_order_relaxed);
}

// A share that falls cannot raise its high mark.
inline void TakeFromShare(UseShare& share, int64_t bytes) {
    share.room.store(share.room.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

inline void ClearShare(UseShare& share) {
    share.high.store(0, std::memory_order_relaxed);
    share.room.store(0, std::memory_order_relaxed);
}

// The heap's peak as judged from one share, given the heap's whole use `total` now.
inline int64_t PeakFromShare(const UseShare& share, int64_t total) {
    return total + share.room.load(std::memory_order_relaxed);
}
