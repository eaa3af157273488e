/*
 * Borrows one run of page units from a PageManager and gives it back on Release, Destroy or
 * destruction. Create has to succeed before Commit can, and a block that still holds a run refuses
 * another Create.
 */
#include "engine/memory/engine_memory_block.h"

#include <algorithm>

#include "engine/memory/address_space.h"

EngineMemoryBlock::~EngineMemoryBlock() {
    Release();
}

bool EngineMemoryBlock::Create(PageManager* manager, int32_t, size_t size, size_t alignment,
                               size_t granularity, uint64_t nameKey) {
    if (!manager || size == 0 || base_) return false;
    granularity = std::max(granularity, PageManager::kUnitBytes);
    const size_t bytes = AlignUp(size, granularity);
    const size_t units = bytes / PageManager::kUnitBytes;
    // The manager takes its alignment in units, so a request below one unit becomes 1.
    void* base = manager->TakeUnits(units, std::max<size_t>(alignment / PageManager::kUnitBytes, 1));
    if (!base) return false;
    // Members change only once the units are taken, so a failed Create leaves the block empty and
    // ready for another try.
    manager_ = manager;
    base_ = base;
    size_ = bytes;
    units_ = units;
    nameKey_ = nameKey;
    return true;
}

// Pages commit as they are touched; committing marks the block ready for use.
bool EngineMemoryBlock::Commit() {
    committed_ = base_ != nullptr;
    return committed_;
}

// Does nothing to the manager when no run is held, so it can be called twice. The name key
// survives until Destroy.
void EngineMemoryBlock::Release() {
    if (base_) manager_->GiveUnits(base_, units_);
    manager_ = nullptr;
    base_ = nullptr;
    size_ = units_ = 0;
    committed_ = false;
}

void EngineMemoryBlock::Destroy() {
    Release();
    nameKey_ = 0;
}
