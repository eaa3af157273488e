#pragma once

// Fixed pools of the job system's records (jobs, counters, fibers), sized once: taking and
// giving back a record allocates nothing and takes no lock.

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

// A fixed array of records handed out and taken back without a lock: records past the high
// water mark are untouched, freed ones sit on a stack of indices whose head carries a tag,
// so a record taken and given back meanwhile cannot fool a compare-and-swap.
template <typename T>
class RecordPool {
public:
    // Reserves room for `capacity` records once; false when the memory cannot be had.
    bool Init(uint32_t capacity) {
        if (records_) return true;
        const size_t bytes = sizeof(T) * capacity + sizeof(std::atomic<uint32_t>) * capacity;
        void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) return false;
        records_ = static_cast<T*>(mapping);
        next_ = reinterpret_cast<std::atomic<uint32_t>*>(records_ + capacity);
        capacity_ = capacity;
        return true;
    }

    bool IsReady() const { return records_ != nullptr; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t IndexOf(const T* record) const { return static_cast<uint32_t>(record - records_); }

    // Null when every record is in use.
    T* Take() {
        uint64_t head = head_.load(std::memory_order_acquire);
        while ((head & kIndexMask) != 0) {
            const uint32_t index = static_cast<uint32_t>(head & kIndexMask) - 1;
            const uint64_t next = next_[index].load(std::memory_order_relaxed);
            const uint64_t replacement = (((head >> 32) + 1) << 32) | next;
            if (head_.compare_exchange_weak(head, replacement, std::memory_order_acquire))
                return &records_[index];
        }
        uint32_t fresh = fresh_.load(std::memory_order_relaxed);
        while (fresh < capacity_ &&
               !fresh_.compare_exchange_weak(fresh, fresh + 1, std::memory_order_relaxed)) {
        }
        if (fresh >= capacity_) return nullptr;
        return new (&records_[fresh]) T();
    }

    void Give(T* record) {
        const uint32_t index = IndexOf(record);
        uint64_t head = head_.load(std::memory_order_relaxed);
        uint64_t replacement;
        do {
            next_[index].store(static_cast<uint32_t>(head & kIndexMask), std::memory_order_relaxed);
            replacement = (((head >> 32) + 1) << 32) | (index + 1);
        } while (!head_.compare_exchange_weak(head, replacement, std::memory_order_release));
    }

private:
    static constexpr uint64_t kIndexMask = 0xffffffffu;

    T* records_ = nullptr;
    std::atomic<uint32_t>* next_ = nullptr;  // index + 1 of the next free record, 0 at the end
    uint32_t capacity_ = 0;
    std::atomic<uint32_t> fresh_{0};
    std::atomic<uint64_t> head_{0};  // tag in the high half, index + 1 in the low half
};
