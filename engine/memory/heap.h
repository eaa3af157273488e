#pragma once

// The heap kinds the registry holds all derive from Heap. Large memory is reserved, never
// committed up front: pages are committed as they are touched.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <source_location>

#include "engine/memory/memory.h"

// The base of every heap kind: name, flags, statistics, the lock, and the checks that a
// freed block belongs to the heap. Every operation takes the heap's lock.
class Heap : public Allocator {
public:
    Heap() : Heap(nullptr) {}
    explicit Heap(const char* name) : name_(name) {}
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    void* Alloc(size_t size, size_t alignment) final;
    void Free(void* block, size_t size, size_t alignment) final;
    void* Allocate(size_t size, size_t alignment,
                   std::source_location loc = std::source_location::current()) final;

    const char* Name() const override { return name_ ? name_ : "unnamed heap"; }
    size_t BytesInUse() const override;
    size_t BytesReserved() const override;
    size_t PeakBytesInUse() const override;

    void Destroy() override;
    void Configure(bool fixedStep, int32_t minimumAlignment, int64_t budget) override;
    bool Check() override;
    void* Query(uintptr_t address) override;
    uint8_t* GetMarkFlag() override { return &mark_; }

    void SetName(const char* name);
    // Flag A: a failed allocation writes a line naming the heap (log channel 1).
    void SetFlagA(bool on);
    // Flag B: fresh blocks are zero-filled.
    void SetFlagB(bool on);
    bool FlagA() const;
    bool FlagB() const;
    // Closes the heap to new blocks; frees are still taken. Mode 1 also logs what is live.
    void Shutdown(int32_t mode);
    bool IsShutDown() const;
    bool IsInitialised() const;
    bool ConfiguredFixedStep() const;
    // True when `block` lies in memory this heap hands out.
    bool Owns(const void* block) const;

protected:
    // Kind-specific work, called with the lock held. `taken` is the bytes accounted to the block.
    virtual void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) = 0;
    // Returns the bytes given back (0 when the kind keeps them until a turnover).
    virtual size_t DoFree(void* block) = 0;
    virtual bool DoCheck() const { return true; }
    virtual bool DoOwns(const void* block) const;
    virtual void DoForget() {}

    // Binds the heap to [base, base + size) and clears its statistics.
    void BindRange(void* base, size_t size);
    void Unbind();
    void SetBytesInUse(size_t bytes);
    char* RangeBase() const { return base_; }
    size_t RangeSize() const { return size_; }

    mutable std::recursive_mutex mutex_;

private:
    const char* name_;
    char* base_ = nullptr;
    size_t size_ = 0;
    bool initialised_ = false;
    bool shutDown_ = false;
    bool flagA_ = false;
    bool flagB_ = false;
    bool fixedStep_ = false;
    uint8_t mark_ = 0;
    size_t minimumAlignment_ = 16;
    int64_t budget_ = -1;
    size_t inUse_ = 0;
    size_t peak_ = 0;
};
