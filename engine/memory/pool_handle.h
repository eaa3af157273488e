#pragma once

// A weak reference to an object inside a pooled block: the pool's record (whose second word
// is the block's base), the object's offset in the block and the generation it had when the
// handle was taken. It resolves only while the object there still has that generation, so a
// handle to an object the pool replaced reads as none.

#include <cstdint>

struct PoolRecord {
    uint64_t tag = 0;
    uint8_t* base = nullptr;
};

// The header every pooled object starts with: its pool and its generation, which the pool
// advances whenever it puts another object in the place.
struct PooledObject {
    const PoolRecord* pool = nullptr;
    int32_t generation = 0;

    static const PoolRecord* GetPoolRecord(const PooledObject* object) { return object->pool; }
};

struct PoolHandle {
    const PoolRecord* pool = nullptr;
    int32_t offset = 0;
    int32_t id = 0;

    // out := the handle of the object (empty for null or an object outside any pool).
    static void FromObject(PoolHandle* out, const PooledObject* object);
    static void Clear(PoolHandle* out) { *out = PoolHandle{}; }
    // The object, or null for an empty handle or one whose object was replaced.
    static PooledObject* Resolve(const PoolHandle& handle);
};
