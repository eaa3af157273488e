/*
 * Holds two fixed-capacity sets of axis-aligned boxes and answers whether a location lies in a set
 * and how much of a polyline runs through it. The public functions take the one lock before
 * touching a set, while the helpers take none and rely on their caller holding it. The lock is not
 * recursive, so code that already holds it must not call the public functions.
 */
#include "engine/navigation/region_sets.h"

#include <algorithm>
#include <cmath>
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

// The share of the segment a to b inside the box: the slab clip of its parameter range.
float ShareInside(const Box& box, const Vec4& a, const Vec4& b) {
    float enter = 0.0f;
    float leave = 1.0f;
    const float from[3] = {a.x, a.y, a.z};
    const float delta[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float low[3] = {box.low.x, box.low.y, box.low.z};
    const float high[3] = {box.high.x, box.high.y, box.high.z};
    for (int32_t axis = 0; axis < 3; ++axis) {
        // A segment that does not move along this axis would divide by zero. It is either outside
        // the slab, which rules out the whole box, or within it, which leaves the range unchanged.
        if (delta[axis] == 0.0f) {
            if (from[axis] < low[axis] || from[axis] > high[axis]) return 0.0f;
            continue;
        }
        float t0 = (low[axis] - from[axis]) / delta[axis];
        float t1 = (high[axis] - from[axis]) / delta[axis];
        // A segment running towards lower coordinates meets the high face first, so the two are
        // put in order.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        // From x 0 to x 10 through a box spanning 2 to 5, enter becomes 0.2 and leave 0.5, a share
        // of 0.3 and so a length of 3.
        leave = std::min(leave, t1);
        if (enter > leave) return 0.0f;
    }
    return leave - enter;
}

}  // namespace

float LengthInside(Set set, const Vec4* points, uint32_t count) {
    if (points == nullptr || count < 2) return 0.0f;
    const std::lock_guard<std::mutex> hold(g_regionLock);
    const BoxSet& boxes = Of(set);
    float length = 0.0f;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const Vec4 d = points[i + 1] - points[i];
        const float segment = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        for (int32_t b = 0; b < boxes.count; ++b)
            length += segment * ShareInside(boxes.boxes[b], points[i], points[i + 1]);
    }
    return length;
}

bool Add(Set set, const Vec4& low, const Vec4& high) {
    const std::lock_guard<std::mutex> hold(g_regionLock);
    BoxSet& boxes = Of(set);
    if (boxes.count >= kCapacity) return false;
    // The corners are stored as given. Low must not exceed high on any axis, or Inside finds no
    // point in the box.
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
    // Dropping the counts is enough, since the loops stop at count and Add overwrites the old
    // boxes.
    g_sets[0].count = 0;
    g_sets[1].count = 0;
}

}  // namespace RegionSets
