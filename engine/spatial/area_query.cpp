/*
 * Keeps a fixed list of spheres, each under a key, and answers which spheres of one key hold a
 * point. Add appends, Run scans the list from the front, and an area's index is its place in that
 * list. One mutex guards the list and both counters.
 */
#include "engine/spatial/area_query.h"

#include <mutex>

namespace {

// Queries come from the knowledge ticks of several jobs at once.
struct Areas {
    std::mutex mutex;
    AreaQueryArea list[AreaQuery::kCapacity];
    int32_t count = 0;
    uint64_t runs = 0;
    uint64_t found = 0;
};

Areas& TheAreas() {
    // Allocated once and never freed, so no destructor runs at exit while a job may still query.
    static Areas* areas = new Areas();
    return *areas;
}

bool Holds(const AreaQueryArea& area, const Vec4& point) {
    const float dx = point.x - area.centre.x;
    const float dy = point.y - area.centre.y;
    const float dz = point.z - area.centre.z;
    return dx * dx + dy * dy + dz * dz <= area.radius * area.radius;
}

}  // namespace

namespace AreaQuery {

bool Add(uint64_t key, const Vec4& centre, float radius) {
    // Written as a negation so that NaN is refused too.
    if (!(radius > 0.0f)) return false;
    Areas& areas = TheAreas();
    std::lock_guard<std::mutex> hold(areas.mutex);
    if (areas.count >= kCapacity) return false;
    areas.list[areas.count++] = AreaQueryArea{key, centre, radius};
    return true;
}

int32_t Run(uint64_t key, const Vec4& point, AreaQueryResult* out) {
    *out = AreaQueryResult{};
    Areas& areas = TheAreas();
    std::lock_guard<std::mutex> hold(areas.mutex);
    ++areas.runs;
    for (int32_t i = 0; i < areas.count; ++i) {
        if (areas.list[i].key != key || !Holds(areas.list[i], point)) continue;
        // With six matching areas the first four are listed: count is 4 and found is 6.
        if (out->count < AreaQueryResult::kListCapacity) out->areas[out->count++] = static_cast<int16_t>(i);
        ++out->found;
    }
    if (out->found > 0) ++areas.found;
    return out->found;
}

bool AreaAt(int32_t index, AreaQueryArea* out) {
    Areas& areas = TheAreas();
    std::lock_guard<std::mutex> hold(areas.mutex);
    if (index < 0 || index >= areas.count) return false;
    *out = areas.list[index];
    return true;
}

uint64_t RunCount() {
    Areas& areas = TheAreas();
    std::lock_guard<std::mutex> hold(areas.mutex);
    return areas.runs;
}

uint64_t FoundCount() {
    Areas& areas = TheAreas();
    std::lock_guard<std::mutex> hold(areas.mutex);
    return areas.found;
}

void Reset() {
    Areas& areas = TheAreas();
    std::lock_guard<std::mutex> hold(areas.mutex);
    // The old entries stay in the array but are out of reach. Indices kept from before will name
    // whatever is filed next.
    areas.count = 0;
    areas.runs = 0;
    areas.found = 0;
}

}  // namespace AreaQuery
