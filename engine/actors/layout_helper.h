#pragma once

// The helper object a character's layout carries beside its layout object: built for its owner
// in a block the caller allocates, it moves with its owner and goes with it.

#include <cstddef>

class LayoutHelper {
public:
    virtual ~LayoutHelper() = default;

    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // Builds the helper in the zero-filled block for its owner; null for a null block.
    static LayoutHelper* Construct(void* block, void* owner);
    // After the owner's memory moved: `owner` moves by delta when it lay in [oldBegin, oldEnd).
    static void Relocate(LayoutHelper* helper, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    void* owner = nullptr;
};
