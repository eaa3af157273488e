#include "engine/spatial/point_data.h"

#include <mutex>

namespace {

struct Sphere {
    Vec4 centre;
    float radius;
    PointDataSample sample;
};

std::mutex g_lock;
Sphere g_spheres[PointData::kCapacity];
int32_t g_count = 0;

}  // namespace

namespace PointData {

bool Add(const Vec4& centre, float radius, const PointDataSample& sample) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_count == kCapacity) return false;
    g_spheres[g_count++] = Sphere{centre, radius, sample};
    return true;
}

bool Query(const Vec4& point, PointDataSample* out) {
    std::lock_guard<std::mutex> guard(g_lock);
    for (int32_t i = 0; i < g_count; ++i) {
        const Sphere& s = g_spheres[i];
        const float dx = point.x - s.centre.x, dy = point.y - s.centre.y, dz = point.z - s.centre.z;
        if (dx * dx + dy * dy + dz * dz > s.radius * s.radius) continue;
        *out = s.sample;
        return true;
    }
    return false;
}

void Reset() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_count = 0;
}

}  // namespace PointData
