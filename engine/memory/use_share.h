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

// Counts that only their owner thread changes and other threads read: a relaxed load and a relaxed
// store do, which x86-64 does in one instruction, a read-modify-write without a lock, where GCC
// makes three of them. Builds the instruction would hide from ThreadSanitizer, and other
// compilers and processors, keep the load and the store.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
constexpr bool kOwnCountsInOneInstruction = true;
#else
constexpr bool kOwnCountsInOneInstruction = false;
#endif

template <typename T>
[[gnu::always_inline]] inline void AddToOwnCount(std::atomic<T>& word, T delta) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    if constexpr (!kOwnCountsInOneInstruction) {
        word.store(word.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    } else if constexpr (sizeof(T) == 4) {
        asm volatile("addl %1, %0" : "+m"(word) : "er"(delta));
    } else {
        asm volatile("addq %1, %0" : "+m"(word) : "er"(delta));
    }
}

// Takes `delta` from the count; whether it fell below 0.
template <typename T>
[[gnu::always_inline]] inline bool TakeFromOwnCount(std::atomic<T>& word, T delta) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    bool below = false;
    if constexpr (!kOwnCountsInOneInstruction) {
        const T value = word.load(std::memory_order_relaxed) - delta;
        word.store(value, std::memory_order_relaxed);
        below = value < 0;
    } else if constexpr (sizeof(T) == 4) {
        asm volatile("subl %2, %0" : "+m"(word), "=@ccl"(below) : "er"(delta));
    } else {
        asm volatile("subq %2, %0" : "+m"(word), "=@ccl"(below) : "er"(delta));
    }
    return below;
}

struct UseShare {
    std::atomic<int64_t> high{0};
    std::atomic<int64_t> room{0};  // the high mark less the share; below 0 only while the mark rises
};

inline int64_t ShareDelta(const UseShare& share) {
    return share.high.load(std::memory_order_relaxed) - share.room.load(std::memory_order_relaxed);
}

// Called by the owner thread only. While the room is below 0 the share reads right, and a peak
// judged from it reads no higher than the use.
inline void AddToShare(UseShare& share, int64_t bytes) {
    if (TakeFromOwnCount(share.room, bytes)) [[unlikely]] {
        const int64_t room = share.room.load(std::memory_order_relaxed);
        share.high.store(share.high.load(std::memory_order_relaxed) - room, std::memory_order_relaxed);
        share.room.store(0, std::memory_order_relaxed);
    }
}

// A share that falls cannot raise its high mark.
inline void TakeFromShare(UseShare& share, int64_t bytes) {
    AddToOwnCount(share.room, bytes);
}

inline void ClearShare(UseShare& share) {
    share.high.store(0, std::memory_order_relaxed);
    share.room.store(0, std::memory_order_relaxed);
}

// The heap's peak as judged from one share, given the heap's whole use `total` now.
inline int64_t PeakFromShare(const UseShare& share, int64_t total) {
    return total + share.room.load(std::memory_order_relaxed);
}
