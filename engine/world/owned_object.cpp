/*
 * Ties owned objects to the MemAlloc heap. The virtual destructor makes delete pass the size of
 * the most derived type on to MemFree.
 */
#include "engine/world/owned_object.h"

#include <new>

#include "engine/memory/memory.h"

void OwnedObject::Release(OwnedObject* object) {
    delete object;
}

void* OwnedObject::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void OwnedObject::operator delete(void* block, size_t size) {
    MemFree(block, size);
}
