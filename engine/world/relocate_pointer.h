#pragma once

// The step every Relocate takes for a pointer it owns: after a block moved from [oldBegin,
// oldEnd), a pointer into it moves by the delta; any other pointer, null included, stays.

#include <cstddef>
#include <cstdint>

inline bool IsInsideBlock(const void* pointer, const void* oldBegin, const void* oldEnd) {
    const auto p = reinterpret_cast<uintptr_t>(pointer);
    return p >= reinterpret_cast<uintptr_t>(oldBegin) && p < reinterpret_cast<uintptr_t>(oldEnd);
}

template <typename T>
void MoveIfInside(T*& pointer, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    if (IsInsideBlock(pointer, oldBegin, oldEnd))
        pointer = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + static_cast<uintptr_t>(delta));
}
