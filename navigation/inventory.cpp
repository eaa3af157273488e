#include "navigation/inventory.h"

#include <new>

#include "engine/memory/memory.h"

void* Inventory::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void Inventory::operator delete(void* block, size_t size) {
    MemFree(block, size);
}
