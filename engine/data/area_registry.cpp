/*
 * Maps 64-bit keys to area pointers under one mutex and tests points against a box by clamping.
 * The lock covers the map alone, so AreaContains reads the box without it.
 */
#include "engine/data/area_registry.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

struct Areas {
    std::mutex mutex;
    std::unordered_map<uint64_t, const NamedArea*> byKey;
};

Areas& GetAreas() {
    // Never destroyed, so calls made while the program shuts down still find a working map.
    static Areas* areas = new Areas;
    return *areas;
}

}  // namespace

namespace DataService {

void RegisterArea(uint64_t key, const NamedArea* area) {
    Areas& areas = GetAreas();
    const std::lock_guard hold(areas.mutex);
    areas.byKey[key] = area;
}

void UnregisterArea(uint64_t key) {
    Areas& areas = GetAreas();
    const std::lock_guard hold(areas.mutex);
    areas.byKey.erase(key);
}

const NamedArea* FindArea(uint64_t key) {
    Areas& areas = GetAreas();
    const std::lock_guard hold(areas.mutex);
    const auto found = areas.byKey.find(key);
    return found != areas.byKey.end() ? found->second : nullptr;
}

bool AreaContains(const NamedArea* area, const Vec4& point, Vec4* closest) {
    const Vec4 low = area->centre - area->halfExtents;
    const Vec4 high = area->centre + area->halfExtents;
    auto clamp = [](float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); };
    *closest = {clamp(point.x, low.x, high.x), clamp(point.y, low.y, high.y), clamp(point.z, low.z, high.z),
                point.w};
    // Clamping returns an inside coordinate unchanged, so exact comparison is right here. With
    // centre 10 and half extent 2, x = 15 clamps to 12 and is outside, while x = 12 counts as
    // inside.
    return closest->x == point.x && closest->y == point.y && closest->z == point.z;
}

void ResetAreas() {
    Areas& areas = GetAreas();
    const std::lock_guard hold(areas.mutex);
    areas.byKey.clear();
}

}  // namespace DataService
