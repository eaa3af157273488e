#pragma once

// Zone objects: spheres of the world that snapshots refer to by id (a zone reference) or through
// a tracked entity (a tracked reference: the entity's handle and the zone id). A zone answers
// whether a point lies inside it, the distance to its boundary, and a few measures it keeps.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ZoneObject {
    static constexpr int32_t kMeasures = 4;

    Vec4 centre;
    float radius;
    float measures[kMeasures];

    static bool Contains(const ZoneObject* zone, const Vec4& point);
    // The distance from the point to the zone's boundary (inside too).
    static float BoundaryDistance(const ZoneObject* zone, const Vec4& point);
    // Measure `which` (taken modulo the count).
    static float Measure(const ZoneObject* zone, int32_t which);
};

struct ZoneRef {
    uint64_t id;  // 0: none
};

struct TrackedZoneRef {
    EntityHandle handle;
    uint64_t zoneId;
};

namespace Zones {

constexpr int32_t kCapacity = 32;

bool Register(uint64_t id, const ZoneObject* zone);
// The zone of the reference, or null.
const ZoneObject* Resolve(const ZoneRef& ref);
// The zone of a tracked reference while its entity lives, or null.
const ZoneObject* Resolve(const TrackedZoneRef& ref);
// The first registered zone holding the point; the empty reference when none does.
ZoneRef FindAt(const Vec4& point);
void Reset();

}  // namespace Zones
