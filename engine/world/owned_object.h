#pragma once

// An object an entity owns outright and lets go of when it is destroyed: Release ends the
// object and gives its memory back to the heap it came from.

#include <cstddef>

class OwnedObject {
public:
    virtual ~OwnedObject() = default;

    // Destroys the object; null does nothing.
    static void Release(OwnedObject* object);

    // Owned objects live in the current heap (MemAlloc / MemFree with their size).
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
};
