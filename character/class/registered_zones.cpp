#include "character/class/registered_zones.h"

#include <algorithm>
#include <mutex>

#include "engine/navigation/nav_path.h"

namespace {

struct ZoneList {
    std::mutex mutex;
    Vec4 spheres[RegisteredZones::kCapacity];
    int32_t count = 0;
};

ZoneList& Zones() {
    static ZoneList list;
    return list;
}

// The squared distance from c to the segment a-b.
float SegmentDistanceSquared(const Vec4& a, const Vec4& b, const Vec4& c) {
    const Vec4 ab = b - a;
    const float length = Dot3(ab, ab);
    const float t = length > 0.0f ? std::clamp(Dot3(c - a, ab) / length, 0.0f, 1.0f) : 0.0f;
    return DistanceSquared3(a + ab * t, c);
}

}  // namespace

bool RegisteredZones::Add(const Vec4& sphere) {
    ZoneList& list = Zones();
    std::lock_guard<std::mutex> hold(list.mutex);
    if (list.count >= kCapacity) return false;
    list.spheres[list.count++] = sphere;
    return true;
}

void RegisteredZones::Reset() {
    ZoneList& list = Zones();
    std::lock_guard<std::mutex> hold(list.mutex);
    list.count = 0;
}

bool IsWithinAnyRegisteredZone(const NavPath* path, const Transform& transform) {
    if (path == nullptr || path->count < 2) return false;
    ZoneList& list = Zones();
    std::lock_guard<std::mutex> hold(list.mutex);
    for (uint32_t i = 1; i < path->count && i < NavPath::kCapacity; ++i) {
        const Vec4 a = Transform::TransformPoint(&transform, path->points[i - 1]);
        const Vec4 b = Transform::TransformPoint(&transform, path->points[i]);
        for (int32_t z = 0; z < list.count; ++z) {
            const Vec4& sphere = list.spheres[z];
            if (SegmentDistanceSquared(a, b, sphere) <= sphere.w * sphere.w) return true;
        }
    }
    return false;
}
