/*
 * Stores taken and reserved places in one array, told apart by a holder of 0. None of the methods
 * lock, so callers keep an OccupancyLockScope alive around both changes and tests.
 */
#include "engine/spatial/occupancy_registry.h"

bool OccupancyRegistry::AddTaken(const Vec4& position, float radius) {
    return AddReserved(position, radius, 0);
}

bool OccupancyRegistry::AddReserved(const Vec4& position, float radius, uint64_t holder) {
    if (count_ >= kCapacity) return false;
    places_[count_++] = {position, radius, holder};
    return true;
}

void OccupancyRegistry::Release(uint64_t holder) {
    // Compacts in place and keeps the order: holders 7, 0, 7, 9 become 0, 9 when 7 is released.
    int32_t kept = 0;
    for (int32_t i = 0; i < count_; ++i) {
        // Holder 0 marks taken places, so releasing 0 removes nothing.
        if (places_[i].holder != holder || holder == 0) places_[kept++] = places_[i];
    }
    count_ = kept;
}

void OccupancyRegistry::Clear() {
    count_ = 0;
}

bool OccupancyRegistry::IsTaken(const OccupancyRegistry* registry, const Vec4& position) {
    if (registry == nullptr) return false;
    for (int32_t i = 0; i < registry->count_; ++i) {
        const Place& place = registry->places_[i];
        if (place.holder == 0 && DistanceSquared3(place.position, position) <= place.radius * place.radius)
            return true;
    }
    return false;
}

bool OccupancyRegistry::IsReserved(const OccupancyRegistry* registry, const Vec4& position, uint64_t holder,
                                   int32_t anyHolder) {
    if (registry == nullptr) return false;
    for (int32_t i = 0; i < registry->count_; ++i) {
        const Place& place = registry->places_[i];
        // Taken places are left to IsTaken, and the asker's own reservation does not block it
        // unless anyHolder is set.
        if (place.holder == 0 || (anyHolder == 0 && place.holder == holder)) continue;
        if (DistanceSquared3(place.position, position) <= place.radius * place.radius) return true;
    }
    return false;
}

OccupancyRegistry* GetOccupancyRegistry() {
    static OccupancyRegistry registry;
    return &registry;
}

OccupancyLockScope::OccupancyLockScope(std::source_location /*loc*/) : registry(GetOccupancyRegistry()) {
    // The mutex is not recursive, so a second scope on the same thread must not be opened inside
    // this one.
    registry->lock.lock();
}

OccupancyLockScope::~OccupancyLockScope() {
    registry->lock.unlock();
}
