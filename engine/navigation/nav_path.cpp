#include "engine/navigation/nav_path.h"

#include <cmath>

float NavPath::MeasureAt(const NavPath* path, const Vec4& position) {
    const uint32_t count = path->count < kCapacity ? path->count : kCapacity;
    float along = 0.0f;
    float nearestAlong = 0.0f;
    float nearest = -1.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) along += std::sqrt(DistanceSquared3(path->points[i], path->points[i - 1]));
        const float squared = DistanceSquared3(path->points[i], position);
        if (nearest >= 0.0f && squared >= nearest) continue;
        nearest = squared;
        nearestAlong = along;
    }
    return nearestAlong;
}

bool NavPath::Request(const Vec4& from, const Vec4& to, NavPath* out) {
    out->points[0] = from;
    out->points[1] = to;
    out->count = 2;
    out->flags = 1;
    return true;
}
