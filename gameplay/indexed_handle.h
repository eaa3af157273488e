#pragma once

// A reference into an indexed table: {table pointer, 16-bit index, 16-bit generation}. It
// names nothing when the pointer is null or either index is 0xffff.

#include <cstdint>

struct EntityHandle;

// A table that names its records by indexed handles: the record's entity handle for an index
// and generation it still holds, else null.
struct IndexedHandleOwner {
    virtual ~IndexedHandleOwner() = default;
    virtual const EntityHandle* LookUp(uint16_t index, uint16_t generation) const = 0;
};

struct IndexedHandle {
    static constexpr uint16_t kNone = 0xffff;

    void* pointer = nullptr;
    uint16_t index = kNone;
    uint16_t generation = kNone;

    bool IsValid() const { return pointer != nullptr && index != kNone && generation != kNone; }
    // The handle record the owner keeps for it; null for a handle that names nothing. Only a
    // handle whose pointer is an IndexedHandleOwner may be resolved.
    static const EntityHandle* Resolve(const IndexedHandle& handle) {
        if (!handle.IsValid()) return nullptr;
        return static_cast<const IndexedHandleOwner*>(handle.pointer)
            ->LookUp(handle.index, handle.generation);
    }
};

inline bool operator==(const IndexedHandle& a, const IndexedHandle& b) {
    return a.pointer == b.pointer && a.index == b.index && a.generation == b.generation;
}
inline bool operator!=(const IndexedHandle& a, const IndexedHandle& b) {
    return !(a == b);
}
