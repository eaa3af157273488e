#pragma once

// The heap kinds the registry holds all derive from Heap. Large memory is reserved, never
// committed up front: pages are committed as they are touched.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/memory/address_space.h"
#include "engine/memory/allocator_tracker.h"
#include "engine/memory/memory.h"
#include "engine/sync/sync.h"

// The base of every heap kind: name, flags, statistics, the lock, and the checks that a
// freed block belongs to the heap. The lock is a plain spin lock held for the few
// instructions of one operation; no heap operation re-enters its own heap under it.
class Heap : public Allocator {
public:
    Heap() : Heap(nullptr) {}
    explicit Heap(const char* name) : name_(name) {}
    ~Heap() override;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // A kind with a lock-free fast path overrides these two and falls back to them.
    void* Alloc(size_t size, size_t alignment) override;
    void Free(void* block, size_t size, size_t alignment) override;
    void* Allocate(size_t size, size_t alignment,
                   std::source_location loc = std::source_location::current()) final;

    const char* Name() const override;
    size_t BytesInUse() const override;
    size_t BytesReserved() const override;
    size_t PeakBytesInUse() const override;
    // A kind tells its blocks from others through DoClaims.
    BlockOwnership Claims(const void* block) const final;
    // Asks DoClaims with no further call through the table.
    bool FreeIfMine(void* block, size_t size, size_t alignment) override;

    void Destroy() override;
    void Configure(bool fixedStep, int32_t minimumAlignment, int64_t budget) override;
    bool Check() override;
    void* Query(uintptr_t address) override;
    uint8_t* GetMarkFlag() override { return &mark_; }
    AllocatorTracker* GetTracker() override {
        return tracked_.load(std::memory_order_relaxed) ? &tracker_ : nullptr;
    }
    // Gives the heap its tracker (or takes it away): the heap kinds a developer may watch.
    void SetTracked(bool on) { tracked_.store(on, std::memory_order_relaxed); }

    void SetName(const char* name);
    // Flag A: a failed allocation writes a line naming the heap (log channel 1).
    void SetFlagA(bool on);
    // Flag B: fresh blocks are zero-filled.
    void SetFlagB(bool on);
    bool FlagA() const { return flagA_.load(std::memory_order_relaxed); }
    bool FlagB() const { return flagB_.load(std::memory_order_relaxed); }
    // Closes the heap to new blocks; frees are still taken. Mode 1 also logs what is live.
    void Shutdown(int32_t mode);
    bool IsShutDown() const { return shutDown_.load(std::memory_order_relaxed); }
    bool IsInitialised() const { return Initialised(); }
    bool ConfiguredFixedStep() const;
    // True when `block` lies in memory this heap hands out.
    bool Owns(const void* block) const;

protected:
    // Holds the heap's lock for a scope, so a failed check that throws still releases it.
    class Hold {
    public:
        explicit Hold(const Heap& heap);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const Heap& heap_;
    };

    // Takes a block of `size` bytes (at least 1) aligned to `alignment` (at least the minimum).
    // The base holds the lock around DoAlloc; a kind with a faster path overrides it.
    virtual void* TakeBlock(size_t size, size_t alignment, std::source_location loc);
    // Gives a block back; the base holds the lock, checks ownership and calls DoFree.
    virtual void GiveBlock(void* block);
    // The bytes in use, with the lock held; a kind that counts use elsewhere too adds it.
    virtual size_t UseLocked() const { return BaseUse(); }
    // The bytes the base counts, which a kind may read without the lock, as a block heap's
    // flush does.
    size_t BaseUse() const { return inUse_.load(std::memory_order_relaxed); }
    // The highest use seen, with the lock held.
    virtual size_t PeakLocked() const { return peak_; }
    void RaisePeakLocked(size_t bytes);
    // The call site a block taken through Alloc, which names none, is taken with.
    static const std::source_location kAllocSite;

    // Kind-specific work, called with the lock held. `taken` is the bytes accounted to the block.
    virtual void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) = 0;
    // Returns the bytes given back (0 when the kind keeps them until a turnover).
    virtual size_t DoFree(void* block) = 0;
    virtual bool DoCheck() const { return true; }
    virtual bool DoOwns(const void* block) const;
    // Whether `block` lies in this heap's memory, without the lock: what an initialised heap
    // reads here does not change until it is initialised again.
    virtual bool DoClaims(const void* block) const { return InRange(block, base_, size_); }
    virtual void DoForget() {}

    // Binds the heap to [base, base + size) and clears its statistics. An unlisted range goes into
    // no process-wide table, and no thread is told that a heap changed: for a heap current on no
    // thread, which lives only while one scope pushes it (HeapScope::PushUnlisted).
    void BindRange(void* base, size_t size, bool listed = true);
    // A further range the heap hands blocks out of (the second buffer of a frame heap).
    void AddRange(void* base, size_t size);
    void Unbind();
    void SetBytesInUse(size_t bytes);
    char* RangeBase() const { return base_; }
    size_t RangeSize() const { return size_; }
    bool Initialised() const { return initialised_.load(std::memory_order_acquire); }
    // Initialised, not shut down and without a budget: a block may be taken without asking
    // the shared count first.
    bool OpenWithoutBudget() const {
        return Initialised() && !IsShutDown() && budget_.load(std::memory_order_relaxed) < 0;
    }
    // Open without a budget, without zero-fill and at the least alignment: a block asked for at
    // most that alignment may be handed out as it is, with no other check.
    bool PlainTakes() const { return notPlain_.load(std::memory_order_relaxed) == 0; }

    // The lock and what is written under it fill a cache line's worth of their own, apart from
    // the object's table of virtual calls, which every call through the table reads, and from
    // what the fast paths of every thread read (the range, the state bits, and a kind's own
    // fields after them), so that one thread's locked operation takes neither line from others.
    [[maybe_unused]] char apartFromTable_[64 - sizeof(void*)] = {};
    mutable SpinLock lock_;

private:
    std::atomic<size_t> inUse_{0};  // written under the lock only
    size_t peak_ = 0;
    [[maybe_unused]] char apart_[64 - sizeof(SpinLock) - 2 * sizeof(size_t)] = {};
    std::atomic<const char*> name_;
    char* base_ = nullptr;
    size_t size_ = 0;
    std::atomic<bool> initialised_{false};
    std::atomic<bool> shutDown_{false};
    std::atomic<bool> flagA_{false};
    std::atomic<bool> flagB_{false};
    bool fixedStep_ = false;
    uint8_t mark_ = 0;
    std::atomic<size_t> minimumAlignment_{16};
    std::atomic<int64_t> budget_{-1};
    // One bit for each reason a block may not be handed out plainly (see PlainTakes); each is
    // set and cleared on its own, so changes on several threads never undo each other.
    enum NotPlain : uint32_t {
        kNotBound = 1,
        kShutDown = 2,
        kBudget = 4,
        kZeroFill = 8,
        kRaisedAlignment = 16,
    };
    void MarkNotPlain(uint32_t reason, bool on);
    std::atomic<uint32_t> notPlain_{kNotBound};
    bool listed_ = false;  // its ranges are in the process-wide table
    AllocatorTracker tracker_{this};
    std::atomic<bool> tracked_{false};
};
