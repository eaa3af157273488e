#include "navigation/area_pool.h"

#include <bit>

namespace {

uint64_t SlotBit(uint16_t slot) {
    return uint64_t{1} << slot;
}

}  // namespace

const AreaRecord* AreaPool::Get(const AreaPool* pool, const AreaHandle& handle) {
    return &pool->records[handle.slot % kSlotCount];
}

bool AreaPool::Add(AreaPool* pool, uint32_t id, const Transform& transform, AreaHandle* out) {
    if (pool->occupancy == ~uint64_t{0}) return false;
    const auto slot = static_cast<uint16_t>(std::countr_one(pool->occupancy));
    pool->occupancy |= SlotBit(slot);
    pool->records[slot] = {id, transform};
    *out = {id, slot};
    return true;
}

void AreaPool::Remove(AreaPool* pool, const AreaHandle& handle) {
    if (handle.slot >= kSlotCount) return;
    pool->occupancy &= ~SlotBit(handle.slot);
}

AreaPool* GetAreaPool() {
    static AreaPool pool{};
    return &pool;
}

bool IsAreaHandleValid(const AreaHandle& handle) {
    const AreaPool* pool = GetAreaPool();
    if (handle.slot >= AreaPool::kSlotCount || (pool->occupancy & SlotBit(handle.slot)) == 0) return false;
    return pool->records[handle.slot].id == handle.id;
}
