#pragma once

// A reference into an indexed table: {table pointer, 16-bit index, 16-bit generation}. It
// names nothing when the pointer is null or either index is 0xffff.

#include <cstdint>

struct IndexedHandle {
    static constexpr uint16_t kNone = 0xffff;

    void* pointer = nullptr;
    uint16_t index = kNone;
    uint16_t generation = kNone;

    bool IsValid() const { return pointer != nullptr && index != kNone && generation != kNone; }
};

inline bool operator==(const IndexedHandle& a, const IndexedHandle& b) {
    return a.pointer == b.pointer && a.index == b.index && a.generation == b.generation;
}
inline bool operator!=(const IndexedHandle& a, const IndexedHandle& b) {
    return !(a == b);
}
