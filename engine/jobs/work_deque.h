#pragma once

// A worker's own queue of jobs, after the well-known work-stealing deque: the worker pushes
// and takes at one end (newest first, so work stays where its data is), other workers take
// from the other end (oldest first). Fixed capacity, no lock; the owner's end and a thief's end
// meet only over the last item, which one compare-and-swap settles.

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

class WorkDeque {
public:
    static constexpr int64_t kCapacity = 1024;

    // False when the memory cannot be had.
    bool Init() {
        if (items_) return true;
        items_.reset(new (std::nothrow) std::atomic<uintptr_t>[kCapacity]);
        return items_ != nullptr;
    }

    // Owner only. False when full.
    bool Push(uintptr_t item) {
        const int64_t bottom = bottom_.load(std::memory_order_relaxed);
        const int64_t top = top_.load(std::memory_order_acquire);
        if (bottom - top >= kCapacity) return false;
        items_[bottom & (kCapacity - 1)].store(item, std::memory_order_relaxed);
        bottom_.store(bottom + 1, std::memory_order_seq_cst);
        return true;
    }

    // Owner only: the newest item. False when empty or when a thief took the last item.
    bool Pop(uintptr_t* item) {
        // The owner's own end is exact and the other end only grows, so this reads empty only
        // when it is.
        if (bottom_.load(std::memory_order_relaxed) <= top_.load(std::memory_order_relaxed)) return false;
        const int64_t bottom = bottom_.load(std::memory_order_relaxed) - 1;
        bottom_.store(bottom, std::memory_order_seq_cst);
        int64_t top = top_.load(std::memory_order_seq_cst);
        if (top > bottom) {
            bottom_.store(bottom + 1, std::memory_order_relaxed);
            return false;
        }
        *item = items_[bottom & (kCapacity - 1)].load(std::memory_order_relaxed);
        if (top < bottom) return true;
        const bool won = top_.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst);
        bottom_.store(bottom + 1, std::memory_order_relaxed);
        return won;
    }

    // Any thread: the oldest item, when at least `leave` + 1 are queued (a thief leaves the
    // owner its newest). False when there are not that many.
    bool Steal(uintptr_t* item, int64_t leave) {
        for (;;) {
            int64_t top = top_.load(std::memory_order_seq_cst);
            const int64_t bottom = bottom_.load(std::memory_order_seq_cst);
            if (bottom - top <= leave) return false;
            const uintptr_t candidate = items_[top & (kCapacity - 1)].load(std::memory_order_relaxed);
            if (top_.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst)) {
                *item = candidate;
                return true;
            }
        }
    }

    // A hint for thieves, which read it without taking anything.
    bool LooksEmpty() const {
        return bottom_.load(std::memory_order_relaxed) <= top_.load(std::memory_order_relaxed);
    }

private:
    std::unique_ptr<std::atomic<uintptr_t>[]> items_;
    alignas(64) std::atomic<int64_t> top_{0};
    alignas(64) std::atomic<int64_t> bottom_{0};
};
