/*
 * Takes modifier storage from MemAlloc, zeroes it, and gives it back to MemFree with its size.
 */
#include "engine/world/modifier_base.h"

#include <cstring>

#include "engine/memory/memory.h"

// Because this is noexcept, a null block makes the new expression skip the constructor and yield
// null.
void* ModifierBase::operator new(size_t size) noexcept {
    void* block = MemAlloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void ModifierBase::operator delete(void* block, size_t size) {
    MemFree(block, size);
}
