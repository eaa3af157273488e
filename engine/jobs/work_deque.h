#pragma once

// A worker's own queue of jobs, after the well-known work-stealing deque: the worker pushes
// and takes at one end (newest first, so work stays where its data is), other workers take
// from the other end (oldest first). Fixed capacity, no lock; the owner's end and a thief's end
// meet only over the last item, which one compare-and-swap settles. An item is a few words,
// each kept in an atomic of its own: a thief may read a slot the owner is filling, and then
// loses the compare-and-swap that would have made the torn copy its own. The slots come zero
// from the system, so a worker's queues cost only the pages its jobs reach.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/jobs/zero_pages.h"

template <typename Item>
class WorkDeque {
    static constexpr size_t kWords = sizeof(Item) / sizeof(uint64_t);
    static_assert(sizeof(Item) % sizeof(uint64_t) == 0 && std::is_trivially_copyable_v<Item>);

public:
    static constexpr int64_t kCapacity = 1024;

    WorkDeque() = default;
    WorkDeque(const WorkDeque&) = delete;
    WorkDeque& operator=(const WorkDeque&) = delete;
    ~WorkDeque() { UnmapZeroPages(items_, kCapacity * sizeof(Slot)); }

    // False when the memory cannot be had.
    bool Init() {
        if (items_) return true;
        items_ = static_cast<Slot*>(MapZeroPages(kCapacity * sizeof(Slot)));
        return items_ != nullptr;
    }

    // Owner only. False when full.
    bool Push(const Item& item) { return PushAll(&item, 1) == 1; }

    // Owner only: pushes the first of `items` that fit, in order (the last is the newest), and
    // returns how many. One store of the bottom makes them all visible to thieves; it is
    // sequentially consistent so that a waker reading who is idle after it knows that a looker
    // stopping later sees the items.
    int64_t PushAll(const Item* items, int64_t count) {
        const int64_t bottom = bottom_.load(std::memory_order_relaxed);
        // The top only grows, so the last one read gives no more room than there is; thieves
        // write the top, and reading it anew only when that room is short keeps the push on
        // lines of its own.
        if (kCapacity - (bottom - topSeen_) < count) topSeen_ = top_.load(std::memory_order_acquire);
        const int64_t pushed = std::min(count, kCapacity - (bottom - topSeen_));
        if (pushed <= 0) return 0;
        for (int64_t i = 0; i < pushed; ++i) Store(bottom + i, items[i]);
        bottom_.store(bottom + pushed, std::memory_order_seq_cst);
        return pushed;
    }

    // Owner only: the newest item. False when empty or when a thief took the last item.
    bool Pop(Item* item) {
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
        Load(bottom, item);
        if (top < bottom) return true;
        const bool won = top_.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst);
        bottom_.store(bottom + 1, std::memory_order_relaxed);
        return won;
    }

    // Any thread: the oldest item, when at least `leave` + 1 are queued (a thief leaves the
    // owner its newest). False when there are not that many.
    bool Steal(Item* item, int64_t leave) {
        for (;;) {
            int64_t top = top_.load(std::memory_order_seq_cst);
            const int64_t bottom = bottom_.load(std::memory_order_seq_cst);
            if (bottom - top <= leave) return false;
            Item candidate;
            Load(top, &candidate);
            if (top_.compare_exchange_strong(top, top + 1, std::memory_order_seq_cst)) {
                *item = candidate;
                return true;
            }
        }
    }

    // How many items the queue holds, or more: a steal meanwhile makes it fewer.
    int64_t Size() const {
        return bottom_.load(std::memory_order_relaxed) - top_.load(std::memory_order_relaxed);
    }

    // Owner only: the place of the next push; the newest item, if any, sits one below it.
    int64_t Bottom() const { return bottom_.load(std::memory_order_relaxed); }

    // A hint for thieves, which read it without taking anything.
    bool LooksEmpty() const {
        return bottom_.load(std::memory_order_relaxed) <= top_.load(std::memory_order_relaxed);
    }

private:
    // Plain words reached through atomic references: zero pages hold them with no constructor.
    struct Slot {
        uint64_t words[kWords];
    };

    void Store(int64_t index, const Item& item) {
        uint64_t words[kWords];
        std::memcpy(words, &item, sizeof(Item));
        Slot& slot = items_[index & (kCapacity - 1)];
        for (size_t i = 0; i < kWords; ++i)
            std::atomic_ref<uint64_t>(slot.words[i]).store(words[i], std::memory_order_relaxed);
    }

    // Word by word into the item itself: gathering the words first and copying them on would
    // read back wide what was just written narrow, which the processor cannot forward.
    void Load(int64_t index, Item* item) const {
        Slot& slot = items_[index & (kCapacity - 1)];
        auto* bytes = reinterpret_cast<unsigned char*>(item);
        for (size_t i = 0; i < kWords; ++i) {
            const uint64_t word = std::atomic_ref<uint64_t>(slot.words[i]).load(std::memory_order_relaxed);
            std::memcpy(bytes + i * sizeof(word), &word, sizeof(word));
        }
    }

    Slot* items_ = nullptr;
    alignas(64) std::atomic<int64_t> top_{0};
    alignas(64) std::atomic<int64_t> bottom_{0};
    int64_t topSeen_ = 0;  // the owner's: a top it read
};
