#pragma once

// A bounded multi-producer, multi-consumer FIFO of small copyable items: each cell carries a
// sequence number that says whose turn it is, so producers and consumers claim cells with
// one compare-and-swap each and never take a lock. A producer caught between claiming a cell
// and filling it makes the queue look empty to consumers until it finishes; the job system
// wakes a sleeping worker only after the push returns, so nothing is stranded by that.
// Consumers and lookers read the cells and the head, never the producers' end (only a mark the
// producers move once every few claims): a producer's next claim finds that line still in its
// own cache. An item is kept as words in atomics of their own, so that a consumer may look at
// the oldest item before it takes it. The cells come zero from the system and each keeps its
// sequence less its own index, so a fresh queue writes nothing and touches only the cells used.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/jobs/zero_pages.h"

template <typename Item>
class ReadyQueue {
    static constexpr size_t kWords = sizeof(Item) / sizeof(uint64_t);
    static_assert(sizeof(Item) % sizeof(uint64_t) == 0 && std::is_trivially_copyable_v<Item>);

public:
    ReadyQueue() = default;
    ReadyQueue(const ReadyQueue&) = delete;
    ReadyQueue& operator=(const ReadyQueue&) = delete;
    ~ReadyQueue() { UnmapZeroPages(cells_, (mask_ + 1) * sizeof(Cell)); }

    // Sets the capacity (rounded up to a power of two) once, before any push; false when the
    // memory cannot be had.
    bool Init(uint32_t capacity) {
        if (cells_) return true;
        uint32_t size = 1;
        while (size < capacity) size <<= 1;
        cells_ = static_cast<Cell*>(MapZeroPages(size * sizeof(Cell)));
        if (!cells_) return false;
        mask_ = size - 1;
        return true;
    }

    bool IsReady() const { return cells_ != nullptr; }

    // Read without taking anything: the oldest cell not yet taken holds no item. A cell claimed
    // and not yet filled counts as none; its filling store pairs with this read instead.
    bool LooksEmpty() const {
        uint64_t position = head_.load(std::memory_order_seq_cst);
        for (;;) {
            const uint64_t sequence = SequenceAt(position, std::memory_order_seq_cst);
            const int64_t lag = static_cast<int64_t>(sequence - (position + 1));
            if (lag == 0) return false;
            if (lag < 0) return true;
            position = head_.load(std::memory_order_seq_cst);  // taken meanwhile: the new oldest
        }
    }

    // False when the queue is full.
    bool Push(const Item& item) { return PushAll(&item, 1) == 1; }

    // Pushes the first of `items` that fit, in order, and returns how many: each run of free
    // cells is claimed with one compare-and-swap.
    uint32_t PushAll(const Item* items, uint32_t count) {
        uint32_t pushed = 0;
        while (pushed < count) {
            uint64_t position = tail_.load(std::memory_order_relaxed);
            uint32_t run = 0;
            for (;;) {
                const int64_t lag = FreeRun(position, count - pushed, &run);
                if (lag < 0) {
                    std::atomic_thread_fence(std::memory_order_seq_cst);
                    return pushed;
                }
                if (lag > 0) {
                    position = tail_.load(std::memory_order_relaxed);
                    continue;
                }
                if (tail_.compare_exchange_weak(position, position + run, std::memory_order_relaxed)) break;
            }
            // Written once per kMarkEvery claims, so that consumers reading it seldom take the
            // line from the producers.
            if ((position ^ (position + run)) >= kMarkEvery)
                claimedMark_.store(position + run, std::memory_order_relaxed);
            for (uint32_t i = 0; i < run; ++i) Fill(position + i, items[pushed + i]);
            pushed += run;
        }
        // One fence for the lot puts every filling in the single order of sequentially
        // consistent operations, before whatever the producer reads next: a waker that reads the
        // spinner count after a push knows that a looker stopping later sees the items. A locked
        // store per cell would wait at each for the line that lookers hold.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return pushed;
    }

    // False when the queue is empty. `more`, when given, says whether the next cell held an
    // item as this one was taken: a hint read from the line the taker is on, not the head,
    // which other takers write.
    bool Pop(Item* item, bool* more = nullptr) {
        return PopIf(
            item, [](const Item&) { return true; }, more);
    }

    // Takes the oldest items, up to `most`, with one compare-and-swap when at least `backlog`
    // stand in line, else only the oldest: consumers of a long line then meet at the head a
    // fraction as often. The line is judged by the producers' mark, never by a look at the
    // newest cells, whose lines the producers are about to write. Returns how many, oldest
    // first; `more` as for Pop. As in PopIf, a head unchanged at the compare-and-swap proves
    // that nobody took any of the cells read.
    uint32_t PopRun(Item* items, uint32_t most, uint32_t backlog, bool* more = nullptr) {
        uint64_t position = head_.load(std::memory_order_relaxed);
        uint32_t run = 0;
        for (;;) {
            const uint64_t sequence = SequenceAt(position, std::memory_order_acquire);
            const int64_t lag = static_cast<int64_t>(sequence - (position + 1));
            if (lag < 0) return 0;
            // The mark is read only once there is an item: a look at an empty band reads the
            // lines a single pop reads.
            if (lag == 0) {
                const auto standing =
                    static_cast<int64_t>(claimedMark_.load(std::memory_order_relaxed) - position);
                run = FilledRun(position, standing >= static_cast<int64_t>(backlog) ? most : 1);
            }
            if (lag > 0 || run == 0) {
                position = head_.load(std::memory_order_relaxed);  // taken meanwhile: the new oldest
                continue;
            }
            for (uint32_t i = 0; i < run; ++i) Read(cells_[(position + i) & mask_], &items[i]);
            if (head_.compare_exchange_weak(position, position + run, std::memory_order_relaxed)) break;
        }
        for (uint32_t i = 0; i < run; ++i)
            SetSequence(position + i, position + i + mask_ + 1, std::memory_order_release);
        if (more) *more = SequenceAt(position + run, std::memory_order_relaxed) == position + run + 1;
        return run;
    }

    // Takes the oldest item only if `wanted(item)` says so. False when the queue is empty or
    // the oldest item is not wanted. A compare-and-swap that wins proves that nobody took the
    // cell after it was read, so the item looked at is the item taken.
    template <typename Wanted>
    bool PopIf(Item* item, Wanted&& wanted, bool* more = nullptr) {
        uint64_t position = head_.load(std::memory_order_relaxed);
        for (;;) {
            const uint64_t sequence = SequenceAt(position, std::memory_order_acquire);
            const int64_t lag = static_cast<int64_t>(sequence - (position + 1));
            if (lag == 0) {
                Read(cells_[position & mask_], item);
                if (!wanted(*item)) return false;
                if (head_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) break;
            } else if (lag < 0) {
                return false;
            } else {
                position = head_.load(std::memory_order_relaxed);
            }
        }
        SetSequence(position, position + mask_ + 1, std::memory_order_release);
        if (more) *more = SequenceAt(position + 1, std::memory_order_relaxed) == position + 2;
        return true;
    }

private:
    // Plain words reached through atomic references: zero pages hold them with no constructor.
    struct Cell {
        uint64_t sequence;  // less the cell's index
        uint64_t words[kWords];
    };

    static std::atomic_ref<uint64_t> Word(uint64_t& word) { return std::atomic_ref<uint64_t>(word); }

    uint64_t SequenceAt(uint64_t position, std::memory_order order) const {
        const uint64_t index = position & mask_;
        return Word(cells_[index].sequence).load(order) + index;
    }

    void SetSequence(uint64_t position, uint64_t sequence, std::memory_order order) const {
        const uint64_t index = position & mask_;
        Word(cells_[index].sequence).store(sequence - index, order);
    }

    // How many cells from `position` on, up to `most`, hold an item of this lap.
    uint32_t FilledRun(uint64_t position, uint32_t most) const {
        uint32_t run = 0;
        while (run < most && Filled(position + run)) ++run;
        return run;
    }

    bool Filled(uint64_t position) const {
        return SequenceAt(position, std::memory_order_acquire) == position + 1;
    }

    // How many cells from `position` on, up to `wanted`, are free for this lap (in `run`), or,
    // when the first is not: below zero when it still holds an item (the queue is full), above
    // zero when another producer claimed it first.
    int64_t FreeRun(uint64_t position, uint32_t wanted, uint32_t* run) const {
        *run = 0;
        for (; *run < wanted; ++*run) {
            const uint64_t at = position + *run;
            const uint64_t sequence = SequenceAt(at, std::memory_order_acquire);
            const int64_t lag = static_cast<int64_t>(sequence - at);
            if (lag != 0) return *run > 0 ? 0 : lag;
        }
        return 0;
    }

    void Fill(uint64_t position, const Item& item) const {
        uint64_t words[kWords];
        std::memcpy(words, &item, sizeof(Item));
        Cell& cell = cells_[position & mask_];
        for (size_t i = 0; i < kWords; ++i) Word(cell.words[i]).store(words[i], std::memory_order_relaxed);
        // PushAll's fence orders it against the producer's next reads.
        SetSequence(position, position + 1, std::memory_order_release);
    }

    // Word by word into the item itself, as the worker deque's read.
    static void Read(Cell& cell, Item* item) {
        auto* bytes = reinterpret_cast<unsigned char*>(item);
        for (size_t i = 0; i < kWords; ++i) {
            const uint64_t word = Word(cell.words[i]).load(std::memory_order_relaxed);
            std::memcpy(bytes + i * sizeof(word), &word, sizeof(word));
        }
    }

    static constexpr uint64_t kMarkEvery = 32;
    static_assert((kMarkEvery & (kMarkEvery - 1)) == 0,
                  "a claim crosses a multiple where its high bits change");

    Cell* cells_ = nullptr;
    uint64_t mask_ = 0;
    alignas(64) std::atomic<uint64_t> tail_{0};
    alignas(64) std::atomic<uint64_t> head_{0};
    // Where the producers' claims stood as one of them last crossed a multiple of kMarkEvery: a
    // hint of how long the line is, which the cells themselves confirm.
    alignas(64) std::atomic<uint64_t> claimedMark_{0};
};
