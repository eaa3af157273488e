/*
 * Answers a point with the sample of a sphere around it, from one table shared by all callers.
 */
#include "engine/spatial/point_data.h"

#include "engine/sync/locked_table.h"

namespace {

struct Sphere {
    Vec4 centre;
    float radius;
    PointDataSample sample;
};

LockedTable<Sphere, PointData::kCapacity> g_spheres;

}  // namespace

namespace PointData {

bool Add(const Vec4& centre, float radius, const PointDataSample& sample) {
    return g_spheres.Add(Sphere{centre, radius, sample});
}

bool Query(const Vec4& point, PointDataSample* out) {
    return g_spheres.Visit([&](const Sphere& s) {
        const float dx = point.x - s.centre.x, dy = point.y - s.centre.y, dz = point.z - s.centre.z;
        // Comparing squares saves a root, and a point on the surface counts as inside: radius 5
        // holds the offset 3, 4, 0, as 25 is not above 25.
        if (dx * dx + dy * dy + dz * dz > s.radius * s.radius) return false;
        *out = s.sample;
        return true;
    });
}

void Reset() {
    g_spheres.Clear();
}

}  // namespace PointData
