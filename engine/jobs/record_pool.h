#pragma once

// Fixed pools of the job system's records (jobs, counters, fibers) and tickets, sized once:
// taking and giving back allocates nothing and takes no lock.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "engine/core/thread_pointer.h"
#include "engine/jobs/zero_pages.h"

// Each thread's one cache of type `Cache`, where a pool keeps its batches in front of the shared
// store. Found from the thread pointer read anew: a job that waits may go on on another thread,
// and the caller must not keep the previous thread's cache. The thread's first use sets it up
// for the thread's end and notes where it lies from the thread pointer (the same on every
// thread). Another pool of the same type takes the cache over once the pool that had it has
// its batches back.
template <typename Cache>
class ThreadCache {
public:
    template <typename Pool>
    [[gnu::always_inline]] static Cache* For(Pool* pool) {
        if (const intptr_t place = place_.load(std::memory_order_relaxed); place != 0) {
            auto* cache = reinterpret_cast<Cache*>(ThreadPointer() + place);
            if (cache->pool == pool) [[likely]]
                return cache;
        }
        return Claim(pool);
    }

private:
    template <typename Pool>
    [[gnu::noinline]] static Cache* Claim(Pool* pool) {
        [[gnu::tls_model("initial-exec")]] static thread_local Cache cache;
        asm volatile("" ::: "memory");
        if (cache.pool) cache.Release();
        cache.pool = pool;
        place_.store(reinterpret_cast<char*>(&cache) - ThreadPointer(), std::memory_order_relaxed);
        return &cache;
    }

    static inline std::atomic<intptr_t> place_{0};
};

// A fixed array of records. Free records sit in batches on a stack whose head carries a tag,
// so a batch taken and given back meanwhile cannot fool a compare-and-swap; records past the
// high water mark are untouched. With `kBatch` above 1 each thread keeps up to two batches of
// its own in front of the stack, so a thread that kicks and frees jobs seldom touches shared
// memory; a thread that ends gives its records back. Such a pool can look empty while other
// threads hold a batch or so each, so a pool of scarce records (fibers) uses batches of 1.
// A pool must outlive every thread that used it.
template <typename T, int32_t kBatch>
class RecordPool {
public:
    // Reserves room for `capacity` records once; false when the memory cannot be had.
    bool Init(uint32_t capacity) {
        if (records_) return true;
        const size_t bytes = sizeof(T) * capacity + (kBatch + 1) * sizeof(std::atomic<uint32_t>) * capacity;
        void* mapping = MapZeroPages(bytes);
        if (mapping == nullptr) return false;
        records_ = static_cast<T*>(mapping);
        members_ = reinterpret_cast<std::atomic<uint32_t>*>(records_ + capacity);
        nextBatch_ = members_ + static_cast<size_t>(kBatch) * capacity;
        capacity_ = capacity;
        return true;
    }

    uint32_t Capacity() const { return capacity_; }
    uint32_t IndexOf(const T* record) const { return static_cast<uint32_t>(record - records_); }

    // Null when no record is free.
    T* Take() {
        if constexpr (kBatch == 1) {
            T* record = nullptr;
            return TakeBatch(&record) > 0 ? record : nullptr;
        } else {
            Cache* cache = ThreadCache<Cache>::For(this);
            if (cache->count == 0) cache->count = TakeBatch(cache->items);
            return cache->count > 0 ? cache->items[--cache->count] : nullptr;
        }
    }

    void Give(T* record) {
        if constexpr (kBatch == 1) {
            GiveBatch(&record, 1);
        } else {
            Cache* cache = ThreadCache<Cache>::For(this);
            if (cache->count == kCacheSize) {
                GiveBatch(cache->items, kBatch);
                cache->count -= kBatch;
                for (int32_t i = 0; i < cache->count; ++i) cache->items[i] = cache->items[i + kBatch];
            }
            cache->items[cache->count++] = record;
        }
    }

private:
    static constexpr uint64_t kIndexMask = 0xffffffffu;
    static constexpr int32_t kCacheSize = 2 * kBatch;

    struct Cache {
        RecordPool* pool = nullptr;
        int32_t count = 0;
        T* items[kCacheSize];

        // A batch holds at most kBatch records, and the cache up to two batches.
        void Release() {
            for (int32_t given = 0; given < count; given += kBatch)
                pool->GiveBatch(items + given, std::min(kBatch, count - given));
            count = 0;
        }
        ~Cache() {
            if (pool) Release();
        }
    };

    // Fills `out` with up to kBatch free records and returns how many.
    int32_t TakeBatch(T** out) {
        uint64_t head = head_.load(std::memory_order_acquire);
        while ((head & kIndexMask) != 0) {
            const uint32_t first = static_cast<uint32_t>(head & kIndexMask) - 1;
            const uint64_t below = nextBatch_[first].load(std::memory_order_relaxed);
            const uint64_t replacement = (((head >> 32) + 1) << 32) | below;
            if (!head_.compare_exchange_weak(head, replacement, std::memory_order_acquire)) continue;
            const std::atomic<uint32_t>* members = MembersOf(first);
            int32_t count = 0;
            for (; count < kBatch; ++count) {
                const uint32_t link = members[count].load(std::memory_order_relaxed);
                if (link == 0) break;
                out[count] = &records_[link - 1];
            }
            return count;
        }
        uint32_t fresh = fresh_.load(std::memory_order_relaxed);
        uint32_t taken = 0;
        do {
            taken = capacity_ - fresh < kBatch ? capacity_ - fresh : kBatch;
        } while (taken > 0 && !fresh_.compare_exchange_weak(fresh, fresh + taken, std::memory_order_relaxed));
        for (uint32_t i = 0; i < taken; ++i) out[i] = new (&records_[fresh + i]) T();
        return static_cast<int32_t>(taken);
    }

    void GiveBatch(T* const* records, int32_t count) {
        const uint32_t first = IndexOf(records[0]);
        std::atomic<uint32_t>* members = MembersOf(first);
        for (int32_t i = 0; i < count; ++i)
            members[i].store(IndexOf(records[i]) + 1, std::memory_order_relaxed);
        if (count < kBatch) members[count].store(0, std::memory_order_relaxed);
        uint64_t head = head_.load(std::memory_order_relaxed);
        uint64_t replacement;
        do {
            nextBatch_[first].store(static_cast<uint32_t>(head & kIndexMask), std::memory_order_relaxed);
            replacement = (((head >> 32) + 1) << 32) | (first + 1);
        } while (!head_.compare_exchange_weak(head, replacement, std::memory_order_release));
    }

    // A free batch's members sit side by side in the slots of its first record, so taking a
    // batch reads one line instead of following a link through every record's line.
    std::atomic<uint32_t>* MembersOf(uint32_t first) const {
        return members_ + static_cast<size_t>(first) * kBatch;
    }

    T* records_ = nullptr;
    std::atomic<uint32_t>* members_ = nullptr;    // kBatch per record: index + 1, 0 after the last
    std::atomic<uint32_t>* nextBatch_ = nullptr;  // at a batch's first record: the batch below it
    uint32_t capacity_ = 0;
    // On a line of their own: the lines beside a pool hold what idle workers read as they look
    // for work, and a take or give that must win that line back first costs a trip between cores.
    alignas(64) std::atomic<uint32_t> fresh_{0};
    std::atomic<uint64_t> head_{0};  // tag in the high half, the top batch's first index + 1 low
};

// A fixed number of interchangeable tickets, taken and given back in batches: each thread keeps
// up to two batches of its own in front of the shared count, so a thread that takes and gives
// tickets seldom touches it, and a thread that ends gives its tickets back. Like a pool of
// records it can look empty while other threads hold a batch or so each. A pool must outlive
// every thread that used it. A thread keeps one cache per `Tag`: give each pool a tag of its own.
// Batches given back wait on a line of the giver's among a few, apart from the count that takers
// draw on, which gathers them only once it runs low: where one thread kicks what others run, the
// taker's line and each giver's then stay in their own caches instead of passing between them at
// every batch.
template <typename Tag, int32_t kBatch>
class TicketPool {
public:
    // Sets the number of tickets once.
    void Init(uint32_t capacity) {
        if (capacity_ != 0) return;
        capacity_ = capacity;
        free_.store(capacity, std::memory_order_relaxed);
    }

    uint32_t Capacity() const { return capacity_; }

    // False when no ticket is free.
    bool Take() {
        Cache* cache = ThreadCache<Cache>::For(this);
        if (cache->count == 0) cache->count = TakeBatch();
        if (cache->count == 0) return false;
        --cache->count;
        return true;
    }

    void Give() {
        Cache* cache = ThreadCache<Cache>::For(this);
        if (cache->count == kCacheSize) {
            if (cache->stripe < 0)
                cache->stripe =
                    static_cast<int32_t>(nextStripe_.fetch_add(1, std::memory_order_relaxed) % kStripes);
            given_[cache->stripe].count.fetch_add(kBatch, std::memory_order_relaxed);
            cache->count -= kBatch;
        }
        ++cache->count;
    }

private:
    static constexpr int32_t kCacheSize = 2 * kBatch;
    static constexpr uint32_t kStripes = 16;

    struct alignas(64) Stripe {
        std::atomic<int64_t> count{0};
    };

    struct Cache {
        TicketPool* pool = nullptr;
        int32_t count = 0;
        int32_t stripe = -1;  // the line it gives batches back to, picked at its first give

        void Release() {
            pool->free_.fetch_add(count, std::memory_order_relaxed);
            count = 0;
        }
        ~Cache() {
            if (pool) Release();
        }
    };

    int32_t TakeBatch() {
        int64_t free = free_.load(std::memory_order_relaxed);
        for (;;) {
            if (free < kBatch) {
                if (const int64_t gathered = GatherGiven(); gathered > 0) {
                    free = free_.fetch_add(gathered, std::memory_order_relaxed) + gathered;
                    continue;
                }
            }
            const int64_t taken = std::min<int64_t>(free, kBatch);
            if (taken == 0) return 0;
            if (free_.compare_exchange_weak(free, free - taken, std::memory_order_relaxed))
                return static_cast<int32_t>(taken);
        }
    }

    // Takes every batch given back so far off the givers' lines.
    int64_t GatherGiven() {
        int64_t gathered = 0;
        for (Stripe& stripe : given_) {
            if (stripe.count.load(std::memory_order_relaxed) != 0)
                gathered += stripe.count.exchange(0, std::memory_order_relaxed);
        }
        return gathered;
    }

    uint32_t capacity_ = 0;
    alignas(64) std::atomic<int64_t> free_{0};
    alignas(64) std::atomic<uint32_t> nextStripe_{0};
    Stripe given_[kStripes];
};
