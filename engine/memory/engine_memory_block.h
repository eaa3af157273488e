#pragma once

// A block of page units taken for a while.

#include <cstddef>
#include <cstdint>

#include "engine/memory/page_manager.h"

// A block of pages taken from a page manager for a while (the loading screen's memory).
class EngineMemoryBlock {
public:
    EngineMemoryBlock() = default;
    ~EngineMemoryBlock();
    EngineMemoryBlock(const EngineMemoryBlock&) = delete;
    EngineMemoryBlock& operator=(const EngineMemoryBlock&) = delete;

    // Takes `size` bytes, rounded up to `granularity`, aligned to `alignment`.
    bool Create(PageManager* manager, int32_t kind, size_t size, size_t alignment, size_t granularity,
                uint64_t nameKey);
    bool Commit();
    void* Base() const { return base_; }
    size_t Size() const { return size_; }
    bool IsCommitted() const { return committed_; }
    uint64_t NameKey() const { return nameKey_; }
    void Release();
    void Destroy();

private:
    PageManager* manager_ = nullptr;
    void* base_ = nullptr;
    size_t size_ = 0;
    size_t units_ = 0;
    uint64_t nameKey_ = 0;
    bool committed_ = false;
};
