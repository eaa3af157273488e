#pragma once

// A character's item container. Made at spawn; released with the character.

#include <cstddef>

class Inventory {
public:
    virtual ~Inventory() = default;

    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    // Destroys the inventory and returns its memory.
    static void Release(Inventory* inventory) { delete inventory; }
};
