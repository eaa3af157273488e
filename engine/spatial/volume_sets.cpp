/*
 * Keeps the boxes of all sets in one flat array, each entry tagged with its set's key, so every
 * query scans the whole store and skips other sets. Nothing here locks, so callers must not let a
 * fill or reset overlap a query. Returned box pointers point into the store itself: after a reset,
 * later additions overwrite what they refer to.
 */
#include "engine/spatial/volume_sets.h"

#include <algorithm>
#include <cmath>

#include "engine/spatial/box_clip.h"

namespace {

struct Entry {
    uint64_t set;
    VolumeBox box;
};

struct Store {
    Entry entries[VolumeSets::kCapacity];
    int32_t count = 0;
};

Store& TheStore() {
    static Store store;
    return store;
}

bool Holds(const VolumeBox& box, const Vec4& p) {
    for (int32_t axis = 0; axis < 3; ++axis)
        if (BoxClip::AxisOf(p, axis) < BoxClip::AxisOf(box.minimum, axis) ||
            BoxClip::AxisOf(p, axis) > BoxClip::AxisOf(box.maximum, axis))
            return false;
    return true;
}

// Sums the squared gap on each axis, where the gap is zero between the two faces. With faces at 0
// and 2, a coordinate of 5 gives max(-5, 0, 3) = 3 and adds 9, while a coordinate of 1 adds
// nothing.
float DistanceSquared(const VolumeBox& box, const Vec4& p) {
    float sum = 0.0f;
    for (int32_t axis = 0; axis < 3; ++axis) {
        const float v = BoxClip::AxisOf(p, axis);
        const float d =
            std::max({BoxClip::AxisOf(box.minimum, axis) - v, 0.0f, v - BoxClip::AxisOf(box.maximum, axis)});
        sum += d * d;
    }
    return sum;
}

bool Crosses(const VolumeBox& box, const Vec4& a, const Vec4& b) {
    // The clip test takes a start and a displacement, not two end points.
    return BoxClip::SegmentMeets(box.minimum, box.maximum, a, b - a);
}

}  // namespace

namespace VolumeSets {

bool Add(uint64_t set, const VolumeBox& box) {
    Store& store = TheStore();
    if (store.count >= kCapacity) return false;
    store.entries[store.count++] = Entry{set, box};
    return true;
}

void Reset() {
    TheStore().count = 0;
}

int32_t CountContaining(uint64_t set, const Vec4& point) {
    const Store& store = TheStore();
    int32_t count = 0;
    for (int32_t i = 0; i < store.count; ++i)
        if (store.entries[i].set == set && Holds(store.entries[i].box, point)) ++count;
    return count;
}

int32_t CollectOverlapping(uint64_t set, const Vec4& point, const VolumeBox** out, int32_t capacity) {
    const Store& store = TheStore();
    int32_t written = 0;
    // The scan stops once the output is full, so a result equal to the capacity may leave further
    // matches unreported.
    for (int32_t i = 0; i < store.count && written < capacity; ++i)
        if (store.entries[i].set == set && Holds(store.entries[i].box, point))
            out[written++] = &store.entries[i].box;
    return written;
}

const VolumeBox* FindNearest(uint64_t set, const Vec4& point) {
    const Store& store = TheStore();
    const VolumeBox* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.entries[i].set != set) continue;
        const float d = DistanceSquared(store.entries[i].box, point);
        // The null test lets the first box of the set in whatever its distance, since best starts
        // at 0. The strict comparison keeps the earliest added box on a tie.
        if (nearest == nullptr || d < best) {
            nearest = &store.entries[i].box;
            best = d;
        }
    }
    return nearest;
}

bool SegmentCrosses(uint64_t set, const Vec4& a, const Vec4& b) {
    const Store& store = TheStore();
    for (int32_t i = 0; i < store.count; ++i)
        if (store.entries[i].set == set && Crosses(store.entries[i].box, a, b)) return true;
    return false;
}

}  // namespace VolumeSets
