#pragma once

// The engine object a character's component layout makes: it moves with its owner.

#include <cstddef>

class LayoutObject {
public:
    virtual ~LayoutObject() = default;

    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // Builds the object in the zero-filled block for its owner; null for a null block.
    static LayoutObject* Construct(void* block, void* owner);

    // After the owner's memory moved: `owner` moves by delta when it lay in [oldBegin, oldEnd).
    static void Relocate(LayoutObject* object, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    void* owner = nullptr;
};
