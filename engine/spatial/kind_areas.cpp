/*
 * Files spheres in one fixed array and counts matches by a linear scan. Every operation holds the
 * same non-recursive mutex, so none may call another while holding it.
 */
#include "engine/spatial/kind_areas.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 64;
struct Area {
    uint64_t group;
    uint64_t kind;
    Vec4 centre;
    float radius;
};
struct Areas {
    std::mutex mutex;
    Area areas[kCapacity] = {};
    int32_t count = 0;
};

Areas& All() {
    static Areas areas;
    return areas;
}

}  // namespace

namespace KindAreas {

bool Add(uint64_t group, uint64_t kind, const Vec4& centre, float radius) {
    const std::lock_guard hold(All().mutex);
    if (All().count >= kCapacity) return false;
    All().areas[All().count++] = Area{group, kind, centre, radius};
    return true;
}

int32_t Count(uint64_t group, uint64_t kind, const Vec4& position, float radius, int32_t most) {
    const std::lock_guard hold(All().mutex);
    int32_t found = 0;
    // The scan ends once the cap is met, so a cap of zero or less counts nothing.
    for (int32_t i = 0; i < All().count && found < most; ++i) {
        const Area& area = All().areas[i];
        if (area.group != group || area.kind != kind) continue;
        const Vec4 d = area.centre - position;
        // Spheres touch when their centres are no farther apart than both radii together: radii 2
        // and 1 still count at distance 3.
        const float reach = area.radius + radius;
        if (Dot3(d, d) <= reach * reach) ++found;
    }
    return found;
}

void Reset() {
    const std::lock_guard hold(All().mutex);
    All().count = 0;
}

}  // namespace KindAreas
