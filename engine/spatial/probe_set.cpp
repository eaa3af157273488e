/*
 * Keeps a fixed set of spherical regions behind a reader-writer lock and tests points, segments
 * and paths against them. The point tests differ only in the flag they pass to AnyHolds, while
 * TestLine and ClearLength look at regions whatever their flags. Each public call except GetLock
 * takes the lock itself, and the helper InsideLength relies on its caller holding it.
 */
#include "engine/spatial/probe_set.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

struct ProbeSetData {
    RwLock lock;
    ProbeRegion regions[ProbeSet::kCapacity];
    int32_t count = 0;
};

ProbeSetData& Data() {
    static ProbeSetData data;
    return data;
}

// One region must both carry the flag and hold the point. Squared distances avoid a square root,
// and a point exactly on the surface counts as held.
bool AnyHolds(const Vec4& point, uint8_t flag) {
    ProbeSetData& data = Data();
    const RwSharedHold shared(&data.lock);
    for (int32_t i = 0; i < data.count; ++i) {
        const ProbeRegion& region = data.regions[i];
        if ((region.flags & flag) != 0 &&
            DistanceSquared3(region.centre, point) <= region.radius * region.radius)
            return true;
    }
    return false;
}

// The point of the segment from a to b nearest c.
Vec4 NearestOnSegment(const Vec4& a, const Vec4& b, const Vec4& c) {
    const Vec4 ab = b - a;
    const float span = Dot3(ab, ab);
    // A segment of zero length is a single point; returning it avoids a division by zero.
    if (span <= 0.0f) return a;
    const float t = Dot3(c - a, ab) / span;
    return a + ab * (t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t);
}

// How much of the ray from a along the unit direction, up to `reach`, lies inside some region:
// the union of the spans each sphere cuts from it.
float InsideLength(const ProbeSetData& data, const Vec4& a, const Vec4& direction, float reach) {
    // Each region adds at most one span, and Add keeps the count within kCapacity, so the array
    // cannot overflow.
    std::array<std::pair<float, float>, ProbeSet::kCapacity> spans;
    int32_t count = 0;
    for (int32_t i = 0; i < data.count; ++i) {
        const ProbeRegion& region = data.regions[i];
        const Vec4 offset = region.centre - a;
        const float along = Dot3(offset, direction);
        // The squared distance from the centre to the ray's line, which holds only for a unit
        // direction. With radius 5, a centre 5 along and 3 off the line, across is 9, half is 16
        // and h is 4, so the span runs from 1 to 9; a reach of 8 cuts it to 1 to 8.
        const float across = Dot3(offset, offset) - along * along;
        const float half = region.radius * region.radius - across;
        if (half <= 0.0f) continue;
        const float h = std::sqrt(half);
        const float from = std::fmax(along - h, 0.0f);
        const float to = std::fmin(along + h, reach);
        if (to > from) spans[count++] = {from, to};
    }
    // Sorted by start, overlapping spans can be merged in one pass: 1 to 8 gives 7, then 6 to 10
    // adds only the 2 beyond 8, for a total of 9.
    std::sort(spans.begin(), spans.begin() + count);
    float total = 0.0f;
    float end = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float from = std::fmax(spans[i].first, end);
        if (spans[i].second > from) total += spans[i].second - from;
        end = std::fmax(end, spans[i].second);
    }
    return total;
}

}  // namespace

namespace ProbeSet {

RwLock* GetLock() {
    return &Data().lock;
}

bool TestPoint(const Vec4& point, int32_t mode) {
    // Other modes have no flag and hold no point.
    if (mode != 1 && mode != 2) return false;
    return AnyHolds(point, mode == 1 ? ProbeRegion::kModeOne : ProbeRegion::kModeTwo);
}

bool TestRegion(const Vec4& point) {
    return AnyHolds(point, ProbeRegion::kHeld);
}

bool TestArea(const Vec4& point) {
    return AnyHolds(point, ProbeRegion::kArea);
}

bool TestLine(const Vec4& a, const Vec4& b) {
    ProbeSetData& data = Data();
    const RwSharedHold shared(&data.lock);
    for (int32_t i = 0; i < data.count; ++i) {
        const ProbeRegion& region = data.regions[i];
        if (DistanceSquared3(region.centre, NearestOnSegment(a, b, region.centre)) <=
            region.radius * region.radius)
            return true;
    }
    return false;
}

// Returns the covered length, not the free one. Overlapping regions count once within a segment,
// but a path that comes back through a region counts it again.
float ClearLength(const Vec4* points, int32_t count, float length) {
    ProbeSetData& data = Data();
    const RwSharedHold shared(&data.lock);
    float inside = 0.0f;
    float walked = 0.0f;
    for (int32_t i = 1; i < count && walked < length; ++i) {
        const Vec4 a = points[i - 1];
        const float segment = Length3(points[i] - a);
        // Repeated points have no direction, and the division below would fail on a length of 0.
        if (segment <= 0.0f) continue;
        // The last segment is cut at the limit: with segments of 4 and 6 and a length of 6, the
        // reaches are 4 and 2.
        const float reach = std::fmin(segment, length - walked);
        inside += InsideLength(data, a, (points[i] - a) * (1.0f / segment), reach);
        walked += reach;
    }
    return inside;
}

bool Add(const ProbeRegion& region) {
    ProbeSetData& data = Data();
    const RwExclusiveHold exclusive(&data.lock);
    if (data.count >= kCapacity) return false;
    data.regions[data.count++] = region;
    return true;
}

void Reset() {
    ProbeSetData& data = Data();
    const RwExclusiveHold exclusive(&data.lock);
    // The old regions stay in the array but are out of reach, and later adds overwrite them.
    data.count = 0;
}

int32_t Count() {
    ProbeSetData& data = Data();
    const RwSharedHold shared(&data.lock);
    return data.count;
}

}  // namespace ProbeSet
