/*
 * Maps zone ids to zone objects in a small mutex-guarded array and answers sphere tests on them.
 * Both kinds of reference end in the same lookup by id, the tracked one only after its entity's
 * handle resolves. The store keeps bare pointers, so a registered zone must outlive its
 * registration, which ends only with a reset.
 */
#include "engine/spatial/zone.h"

#include <cmath>
#include <mutex>

namespace {

struct ZoneEntry {
    uint64_t id;
    const ZoneObject* zone;
};

struct ZoneStore {
    std::mutex mutex;
    ZoneEntry entries[Zones::kCapacity];
    int32_t count = 0;
};

ZoneStore& Store() {
    static ZoneStore store;
    return store;
}

const ZoneObject* FindZone(uint64_t id) {
    if (id == 0) return nullptr;
    ZoneStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        // If an id was registered twice, the earlier entry wins.
        if (store.entries[i].id == id) return store.entries[i].zone;
    }
    return nullptr;
}

}  // namespace

bool ZoneObject::Contains(const ZoneObject* zone, const Vec4& point) {
    return DistanceSquared3(point, zone->centre) <= zone->radius * zone->radius;
}

float ZoneObject::BoundaryDistance(const ZoneObject* zone, const Vec4& point) {
    // The absolute value serves both sides: with radius 5, points 3 and 7 from the centre are both
    // 2 from the boundary.
    return std::fabs(std::sqrt(DistanceSquared3(point, zone->centre)) - zone->radius);
}

float ZoneObject::Measure(const ZoneObject* zone, int32_t which) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
    // then 3, and 5 gives 1.
    const int32_t i = ((which % kMeasures) + kMeasures) % kMeasures;
    return zone->measures[i];
}

bool Zones::Register(uint64_t id, const ZoneObject* zone) {
    ZoneStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    // Id 0 is refused because it stands for the empty reference that FindAt returns.
    if (store.count >= kCapacity || id == 0) return false;
    store.entries[store.count++] = {id, zone};
    return true;
}

const ZoneObject* Zones::Resolve(const ZoneRef& ref) {
    return FindZone(ref.id);
}

ZoneRef Zones::FindAt(const Vec4& point) {
    ZoneStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i)
        if (ZoneObject::Contains(store.entries[i].zone, point)) return ZoneRef{store.entries[i].id};
    return ZoneRef{0};
}

const ZoneObject* Zones::Resolve(const TrackedZoneRef& ref) {
    return ref.handle.Resolve() != nullptr ? FindZone(ref.zoneId) : nullptr;
}

void Zones::Reset() {
    ZoneStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    store.count = 0;
}
