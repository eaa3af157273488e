/*
 * Scans the whole point table by index and keeps the nearest point that passes every filter,
 * tightening the distance bound with each hit.
 */
#include "engine/points/point_object_search.h"

#include "engine/sync/sync.h"

namespace {

bool IsFree(const PointEntry* entry) {
    return (entry->descriptor & (PointEntry::kBlocked | PointEntry::kExcluded)) == 0;
}

}  // namespace

namespace PointObjectSearch {

bool FindNearest(PointTable* table, const Vec4& position, uint8_t kindFilter, PointObjectHit* out) {
    if (table == nullptr) return false;
    // Starting at the squared radius, 100, lets one comparison serve both range and nearness.
    float best = kRadius * kRadius;
    bool found = false;
    // The dynamic points change under their lock; the level points only at level load.
    RwSharedHold hold(&table->dynamicLock);
    for (int32_t index = 0; index < PointTable::kCount; ++index) {
        const PointEntry* entry = PointTable::Find(table, static_cast<uint16_t>(index));
        if (entry == nullptr || !IsFree(entry)) continue;
        if (kindFilter != 0 && PointEntry::Kind(entry) != kindFilter) continue;
        const Vec4 d = entry->position - position;
        const float distance = Dot3(d, d);
        // An equal distance passes, so a point exactly 10 away counts and the higher index wins a
        // tie.
        if (distance > best) continue;
        // The object lookup is a linear search, so it runs only for points that passed the cheaper
        // tests.
        const PointObject* object = entry->objectId != 0 ? PointObjects::Find(entry->objectId) : nullptr;
        if (!PointObject::IsValid(object)) continue;
        best = distance;
        *out = PointObjectHit{static_cast<uint16_t>(index), entry, object};
        found = true;
    }
    return found;
}

}  // namespace PointObjectSearch
