#pragma once

// The engine object a character's component layout makes: it moves with its owner.

#include <cstddef>

class LayoutObject {
public:
    virtual ~LayoutObject() = default;

    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    // After the owner's memory moved: `owner` moves by delta when it lay in [oldBegin, oldEnd).
    static void Relocate(LayoutObject* object, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);

    void* owner = nullptr;
};
