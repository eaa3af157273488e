#include "engine/navigation/region_sets.h"

#include <mutex>

namespace RegionSets {
namespace {

struct Box {
    Vec4 low;
    Vec4 high;
};

struct BoxSet {
    Box boxes[kCapacity];
    int32_t count = 0;
};

std::mutex g_regionLock;
BoxSet g_sets[2];

BoxSet& Of(Set set) {
    return g_sets[static_cast<int32_t>(set)];
}

bool Inside(const Box& box, const Vec4& p) {
    return p.x >= box.low.x && p.x <= box.high.x && p.y >= box.low.y && p.y <= box.high.y &&
           p.z >= box.low.z && p.z <= box.high.z;
}

}  // namespace

bool Add(Set set, const Vec4& low, const Vec4& high) {
    const std::lock_guard<std::mutex> hold(g_regionLock);
    BoxSet& boxes = Of(set);
    if (boxes.count >= kCapacity) return false;
    boxes.boxes[boxes.count++] = Box{low, high};
    return true;
}

bool Contains(Set set, const LocationRef& location) {
    if (!LocationRef::IsValid(location)) return false;
    const std::lock_guard<std::mutex> hold(g_regionLock);
    const BoxSet& boxes = Of(set);
    for (int32_t i = 0; i < boxes.count; ++i)
        if (Inside(boxes.boxes[i], location.position)) return true;
    return false;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_regionLock);
    g_sets[0].count = 0;
    g_sets[1].count = 0;
}

}  // namespace RegionSets
