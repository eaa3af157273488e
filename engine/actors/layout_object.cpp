/*
 * Gives the layout object its memory through MemAlloc and MemFree, and keeps its back pointer to
 * the owner right when the owner's memory moves.
 */
#include "engine/actors/layout_object.h"

#include <cstdint>
#include <new>

#include "engine/memory/memory.h"

void* LayoutObject::operator new(size_t size) {
    void* block = MemAlloc(size);
    // This form of operator new must not return null, since the new expression would go on to
    // construct at that address.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void LayoutObject::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

void LayoutObject::Relocate(LayoutObject* object, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // Compared as integers, because ordering pointers into unrelated blocks is not defined by the
    // language.
    const auto at = reinterpret_cast<uintptr_t>(object->owner);
    if (at >= reinterpret_cast<uintptr_t>(oldBegin) && at < reinterpret_cast<uintptr_t>(oldEnd))
        object->owner = reinterpret_cast<void*>(at + delta);
}

LayoutObject* LayoutObject::Construct(void* block, void* owner) {
    if (block == nullptr) return nullptr;
    auto* object = new (block) LayoutObject;
    object->owner = owner;
    return object;
}
