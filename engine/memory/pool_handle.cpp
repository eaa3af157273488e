/*
 * Converts between an object's address and its offset from its pool's base, checking the
 * generation on the way back.
 */
#include "engine/memory/pool_handle.h"

void PoolHandle::FromObject(PoolHandle* out, const PooledObject* object) {
    const PoolRecord* pool = object != nullptr ? PooledObject::GetPoolRecord(object) : nullptr;
    if (pool == nullptr || pool->base == nullptr) {
        Clear(out);
        return;
    }
    out->pool = pool;
    out->offset = static_cast<int32_t>(reinterpret_cast<const uint8_t*>(object) - pool->base);
    out->id = object->generation;
}

PooledObject* PoolHandle::Resolve(const PoolHandle& handle) {
    if (handle.pool == nullptr || handle.pool->base == nullptr) return nullptr;
    // The base is read from the record at each call, so a handle follows a block whose base has
    // changed.
    auto* object = reinterpret_cast<PooledObject*>(handle.pool->base + handle.offset);
    return object->generation == handle.id ? object : nullptr;
}
