/*
 * Allocates, builds and relocates the helper. Construct only fills a block it is given, so a
 * helper later ended with delete must stand in a block from MemAlloc, because delete hands it to
 * MemFree.
 */
#include "engine/actors/layout_helper.h"

#include <cstdint>
#include <new>

#include "engine/memory/memory.h"

void* LayoutHelper::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void LayoutHelper::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

LayoutHelper* LayoutHelper::Construct(void* block, void* owner) {
    if (block == nullptr) return nullptr;
    auto* helper = new (block) LayoutHelper;
    helper->owner = owner;
    return helper;
}

void LayoutHelper::Relocate(LayoutHelper* helper, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto at = reinterpret_cast<uintptr_t>(helper->owner);
    // The end is exclusive: for an old range of 1000 to 1100 and delta 500, an owner at 1040
    // becomes 1540 and one at 1100 stays.
    if (at >= reinterpret_cast<uintptr_t>(oldBegin) && at < reinterpret_cast<uintptr_t>(oldEnd))
        helper->owner = reinterpret_cast<void*>(at + delta);
}
