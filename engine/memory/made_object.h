#pragma once

// Small objects made in the current heap and given back to it: the memory is zero-filled and
// the object value-initialised, so a member no constructor sets reads zero; null when the heap
// has no room.

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

template <typename T>
T* MakeZeroed() {
    void* block = MemAlloc(sizeof(T));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    return new (block) T{};
}

// Ends an object MakeZeroed made and frees its memory; null does nothing.
template <typename T>
void FreeMade(T* object) {
    if (object == nullptr) return;
    object->~T();
    MemFree(object, sizeof(T));
}
